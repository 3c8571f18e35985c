#include "guitest.h"

#include "platform/controls.h"
#include "platform/graphics.h"
#include "platform/guard.h"
#include "platform/sysutils.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void init() { FailOnConnectionWarnings(); }
    void titleFromFileName_data();
    void titleFromFileName();
    void errorBoxText_data();
    void errorBoxText();
    void guardReportsEscapingErrors_data();
    void guardReportsEscapingErrors();
    void eventsCatchTheirHandlersErrors_data();
    void eventsCatchTheirHandlersErrors();
    void oneErrorBoxAtATime();
    void lastNetUnderEventDelivery();
    void messageBox();
    void messageBoxClosesWith_data();
    void messageBoxClosesWith();
    void messageBoxWraps();
    void messageBoxKeepsHugeTextsOnScreen();
    void messageBoxIsAnAlert();
    void messageBoxWaitsForTheKeyThatOpensIt_data();
    void messageBoxWaitsForTheKeyThatOpensIt();
    void imageRegions();
    void imageRegionPress();
    void imageRegionPressWhileABoxIsUp();
    void imageRegionPressAfterTheImageIsGone();
    void lineToLeavesOutItsEnd();
    void textOutFillsItsBox();
    void fontSizesInPoints();
    void drawsInOneInstalledFace_data();
    void drawsInOneInstalledFace();
    void redrawnAtAScaleAsIfDrawnThere_data();
    void redrawnAtAScaleAsIfDrawnThere();
    void drawingOnAPictureOfNoPixels();
    void editKeyHook();
    void editTakesAnyLength();
    void editSelectsOnFocus_data();
    void editSelectsOnFocus();
    void selectNext();
};

void TestPlatform::titleFromFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("Windows name") << u"C:\\Programs\\ZORVEL.EXE"_s << u"Zorvel"_s;
    QTest::newRow("installed") << u"/usr/bin/Zorvel"_s << u"Zorvel"_s;
    QTest::newRow("first keeps its case") << u"/opt/zorvel"_s << u"zorvel"_s;
    QTest::newRow("cut at the first dot") << u"/tmp/My.Prog.exe"_s << u"My"_s;
    QTest::newRow("Cyrillic") << u"/tmp/ЗОРВЕЛ.exe"_s << u"Зорвел"_s;
    QTest::newRow("dot first") << u"/tmp/.hidden"_s << QString();
}

void TestPlatform::titleFromFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TitleFromFileName(QString(path).replace(u'\\', u'/')), title);
}

void TestPlatform::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << u"'-' is not a valid integer value"_s
                            << u"'-' is not a valid integer value."_s;
    QTest::newRow("Cyrillic letter") << u"Ошибка"_s << u"Ошибка."_s;
    QTest::newRow("digit") << u"code 7"_s << u"code 7."_s;
    QTest::newRow("colon") << u"see:"_s << u"see:."_s;
    QTest::newRow("question mark") << u"why?"_s << u"why?."_s;
    QTest::newRow("slash") << u"a/"_s << u"a/."_s;
    QTest::newRow("full stop") << u"done."_s << u"done."_s;
    QTest::newRow("comma") << u"a,"_s << u"a,"_s;
    QTest::newRow("hyphen") << u"a-"_s << u"a-"_s;
    QTest::newRow("parenthesis") << u"(a)"_s << u"(a)"_s;
    QTest::newRow("exclamation") << u"a!"_s << u"a!"_s;
    QTest::newRow("quote") << u"'a'"_s << u"'a'"_s;
    QTest::newRow("blank") << u"a "_s << u"a "_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestPlatform::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void TestPlatform::guardReportsEscapingErrors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("conversion error") << 0 << u"'x' is not a valid integer value."_s;
    QTest::newRow("standard exception") << 1 << u"vector."_s;
    QTest::newRow("anything else") << 2 << u"Unknown error."_s;
}

void TestPlatform::guardReportsEscapingErrors()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    bool after = false;
    const QList<SeenBox> boxes = AnswerBoxes([&] {
        Guarded([&] {
            if (kind == 0)
                StrToInt(u"x"_s);
            else if (kind == 1)
                throw std::out_of_range("vector");
            else
                throw 42;
            after = true;
        });
    });
    QVERIFY(!after);
    QCOMPARE(boxes, (QList<SeenBox>{{Application->Title(), shown, true}}));
}

namespace {

// A control of each kind, one of whose events has a handler that throws on
// its first call; raise() sends the control the input that raises the event.
struct ThrowingEvent
{
    std::function<void(TForm &window, std::function<void()> handler)> Attach;
    std::function<void(TForm &window)> Raise;
};

// Collects what is written to stderr while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        FSaved = dup(STDERR_FILENO);
        FFile = std::tmpfile();
        dup2(fileno(FFile), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
        std::fclose(FFile);
    }
    QByteArray Text() const
    {
        std::fflush(stderr);
        QByteArray text;
        std::rewind(FFile);
        char buffer[256];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, FFile))
            text.append(buffer, qsizetype(n));
        return text;
    }

private:
    int FSaved = -1;
    std::FILE *FFile = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(ThrowingEvent)

void TestPlatform::eventsCatchTheirHandlersErrors_data()
{
    QTest::addColumn<ThrowingEvent>("event");
    QTest::newRow("button click") << ThrowingEvent{
        [](TForm &window, std::function<void()> handler) {
            auto *button = new TButton(&window);
            button->OnClick = [handler](QObject *) { handler(); };
        },
        [](TForm &window) { QTest::mouseClick(window.findChild<TButton *>(), Qt::LeftButton); }};
    QTest::newRow("key in a field")
        << ThrowingEvent{[](TForm &window, std::function<void()> handler) {
                             auto *edit = new TEdit(&window);
                             edit->OnKeyPress = [handler](QObject *, QChar &) { handler(); };
                         },
                         [](TForm &window) {
                             auto *edit = window.findChild<TEdit *>();
                             edit->setFocus();
                             QTest::keyClick(edit, Qt::Key_7);
                         }};
    QTest::newRow("mouse on a picture") << ThrowingEvent{
        [](TForm &window, std::function<void()> handler) {
            auto *image = new TImage(&window);
            image->resize(20, 20);
            image->OnMouseDown = [handler](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                           int) { handler(); };
        },
        [](TForm &window) {
            ClickAt(window.findChild<TImage *>(), {5, 5});
        }};
    QTest::newRow("form created") << ThrowingEvent{
        [](TForm &window, std::function<void()> handler) {
            window.OnCreate = [handler](QObject *) { handler(); };
        },
        [](TForm &window) { window.DoCreate(); }};
}

void TestPlatform::eventsCatchTheirHandlersErrors()
{
    QFETCH(ThrowingEvent, event);
    TForm window;
    int calls = 0;
    event.Attach(window, [&] {
        if (++calls == 1)
            StrToInt(u"x"_s);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const StderrCapture stderrText;
    const QList<SeenBox> boxes = AnswerBoxes([&] { event.Raise(window); });
    // Caught by the control's own guard: nothing reached the net under Qt's
    // event delivery, which would have said so on stderr.
    QCOMPARE(stderrText.Text(), QByteArray());
    QCOMPARE(boxes, (QList<SeenBox>{
                        {Application->Title(), u"'x' is not a valid integer value."_s, true}}));
    // The control goes on working: the next event reaches the handler again.
    QCOMPARE(AnswerBoxes([&] { event.Raise(window); }), QList<SeenBox>());
    QCOMPARE(calls, 2);
}

void TestPlatform::oneErrorBoxAtATime()
{
    // While the error box shows, a second error (here from a timer's handler)
    // goes to stderr instead of a second box on top of the first.
    int secondRan = 0;
    const QList<SeenBox> boxes = AnswerBoxes([] { Guarded([] { StrToInt(u"first"_s); }); },
                                             [&](TMessageForm *box) {
                                                 if (secondRan++ == 0) {
                                                     Guarded([] { StrToInt(u"second"_s); });
                                                     return; // answered on the watcher's next round
                                                 }
                                                 QTest::keyClick(box, Qt::Key_Return);
                                             });
    QCOMPARE(TextsOf(boxes).first(), u"'first' is not a valid integer value."_s);
    for (const QString &text : TextsOf(boxes))
        QCOMPARE(text, u"'first' is not a valid integer value."_s);
    QVERIFY(secondRan >= 2);

    // Once it is closed, the next error has its box again.
    QCOMPARE(TextsOf(AnswerBoxes([] { Guarded([] { StrToInt(u"third"_s); }); })),
             QStringList{u"'third' is not a valid integer value."_s});
}

namespace {

// An object whose own event handling throws, outside every handler's guard.
class TThrowingObject : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("thrown in event delivery");
        return QObject::event(event);
    }
};

} // namespace

void TestPlatform::lastNetUnderEventDelivery()
{
    TThrowingObject object;
    QEvent event(QEvent::User);
    QCOMPARE(TextsOf(AnswerBoxes([&] { QCoreApplication::sendEvent(&object, &event); })),
             QStringList{u"thrown in event delivery."_s});

    // With a box already showing, the net only writes to stderr.
    int rounds = 0;
    const QList<SeenBox> boxes = AnswerBoxes([] { ShowMessage(u"open"_s); },
                                             [&](TMessageForm *box) {
                                                 if (rounds++ == 0) {
                                                     QEvent again(QEvent::User);
                                                     QCoreApplication::sendEvent(&object, &again);
                                                     return;
                                                 }
                                                 QTest::keyClick(box, Qt::Key_Return);
                                             });
    for (const QString &text : TextsOf(boxes))
        QCOMPARE(text, u"open"_s);
}

void TestPlatform::messageBox()
{
    const QString text = u"<b>Жирный?</b> &amp; \t 😀 漢字\r\nвторая строка"_s;
    TMessageForm *seen = nullptr;
    const QList<SeenBox> boxes =
        AnswerBoxes([&] { ShowMessage(text); },
                    [&](TMessageForm *box) {
                        seen = box;
                        const auto *ok = box->findChild<QPushButton *>();
                        QVERIFY(ok && ok->text() == u"OK" && ok->isDefault());
                        QCOMPARE(box->findChildren<QPushButton *>().size(), 1);
                        const auto *label = box->findChild<QLabel *>(u"Message"_s);
                        QCOMPARE(label->textFormat(), Qt::PlainText);
                        // Two lines, the CR LF never shown as a character.
                        QVERIFY(label->height() > 2 * label->fontMetrics().height() - 2);
                        QVERIFY(label->height() < 3 * label->fontMetrics().height());
                        QTest::mouseClick(const_cast<QPushButton *>(ok), Qt::LeftButton);
                    });
    QVERIFY(seen);
    QCOMPARE(boxes, (QList<SeenBox>{{Application->Title(), text, false}}));
}

void TestPlatform::messageBoxWaitsForTheKeyThatOpensIt_data()
{
    // A key down as the box is asked for; whether it comes from the keyboard
    // (with a scan code; QTest's keys have none) and a click after it.
    QTest::addColumn<int>("key");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<bool>("clickAfter");
    QTest::addColumn<bool>("waits");
    QTest::newRow("a key of the keyboard") << int(Qt::Key_5) << 14u << false << true;
    QTest::newRow("a Cyrillic letter") << 0x41F << 41u << false << true;
    QTest::newRow("a key a test sends") << int(Qt::Key_5) << 0u << false << false;
    QTest::newRow("a modifier") << int(Qt::Key_Control) << 37u << false << false;
    QTest::newRow("a click after the key") << int(Qt::Key_5) << 14u << true << false;
}

void TestPlatform::messageBoxWaitsForTheKeyThatOpensIt()
{
    // A box that a key of the keyboard opens shows once the key is up again,
    // and the window takes no other input meanwhile; any other box at once.
    QFETCH(int, key);
    QFETCH(quint32, scanCode);
    QFETCH(bool, clickAfter);
    QFETCH(bool, waits);
    QWidget window;
    auto *edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, scanCode, 0, 0);
    QApplication::sendEvent(edit, &press);
    if (clickAfter)
        ClickAt(edit, {2, 2});
    bool shownAtFirstTurn = false;
    QTimer::singleShot(0, [&] {
        const QWidget *box = QApplication::activeModalWidget();
        shownAtFirstTurn = box && box->isVisible();
        if (!waits)
            return;
        QKeyEvent other(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, 53, 0, 0, u"x"_s);
        QApplication::sendEvent(edit, &other);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, scanCode, 0, 0);
        QApplication::sendEvent(edit, &release);
    });
    QCOMPARE(TextsOf(AnswerBoxes([] { ShowMessage(u"box"_s); })), QStringList{u"box"_s});
    QCOMPARE(shownAtFirstTurn, !waits);
    QCOMPARE(edit->text(), QString());
}

void TestPlatform::messageBoxClosesWith_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Space on OK") << int(Qt::Key_Space);
    QTest::newRow("close box") << 0;
}

void TestPlatform::messageBoxClosesWith()
{
    QFETCH(int, key);
    const QList<SeenBox> boxes = AnswerBoxes([&] { ShowMessage(u"x"_s); },
                                             [&](TMessageForm *box) {
                                                 QWidget *target =
                                                     box->focusWidget() ? box->focusWidget() : box;
                                                 if (key)
                                                     QTest::keyClick(target, Qt::Key(key));
                                                 else
                                                     box->close();
                                             });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestPlatform::messageBoxWraps()
{
    QString words;
    for (int i = 0; i < 300; ++i)
        words += u"слово "_s;
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    AnswerBoxes([&] { ShowMessage(words); },
                [&](TMessageForm *box) {
                    const auto *label = box->findChild<QLabel *>(u"Message"_s);
                    QVERIFY(label->width() <= half);
                    QVERIFY(label->width() > half - 100);
                    QVERIFY(label->height() > 5 * label->fontMetrics().height());
                    box->accept();
                });
}

void TestPlatform::messageBoxKeepsHugeTextsOnScreen()
{
    const QString huge = u'\'' + QString(1'000'000, u'0') + u"' is not a valid integer value"_s;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QList<SeenBox> boxes = AnswerBoxes([&] { ShowMessage(huge); },
                                       [&](TMessageForm *box) {
                                           QVERIFY(box->width() <= screen.width());
                                           QVERIFY(box->height() <= screen.height());
                                           box->accept();
                                       });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].Text, huge); // read out whole, though not all of it fits
}

void TestPlatform::messageBoxIsAnAlert()
{
    const QString text = u"Квадрат 1 ().\r\n5 - Диктатор, самодур."_s;
    AnswerBoxes([&] { ShowMessage(text); },
                [&](TMessageForm *box) {
                    QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(box);
                    QCOMPARE(alert->role(), QAccessible::AlertMessage);
                    QCOMPARE(alert->text(QAccessible::Name), Application->Title());
                    QCOMPARE(alert->text(QAccessible::Description), text);
                    box->accept();
                });
}

namespace {

// A window with a picture away from its corner, and two regions that count
// their presses.
struct RegionFixture
{
    RegionFixture()
    {
        window->resize(300, 220);
        image->setGeometry(20, 30, 208, 169);
        image->SetRegions({
            {QRect(0, 0, 69, 56), u"Первая"_s, [this] { presses << 1; }},
            {QRect(69, 56, 69, 56), u"Вторая: 3"_s, [this] { presses << 2; }},
        });
        window->show();
    }
    QAccessibleInterface *region(int index) const
    {
        return QAccessible::queryAccessibleInterface(image)->child(index);
    }
    void press(int index) const
    {
        region(index)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    std::unique_ptr<TForm> window = std::make_unique<TForm>();
    TImage *image = new TImage(window.get());
    QList<int> presses;
};

} // namespace

void TestPlatform::imageRegions()
{
    RegionFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(f.image);
    QCOMPARE(picture->childCount(), 2);
    QCOMPARE(picture->child(2), nullptr);
    QCOMPARE(picture->child(-1), nullptr);

    const struct
    {
        QString Name;
        QRect Rect;
    } expected[] = {{u"Первая"_s, {0, 0, 69, 56}}, {u"Вторая: 3"_s, {69, 56, 69, 56}}};
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface *region = picture->child(i);
        QVERIFY(region && region->isValid());
        QCOMPARE(picture->child(i), region); // the same one every time
        QCOMPARE(region->text(QAccessible::Name), expected[i].Name);
        QCOMPARE(region->role(), QAccessible::PushButton);
        QCOMPARE(region->parent(), picture);
        QCOMPARE(picture->indexOfChild(region), i);
        const QRect onScreen(f.image->mapToGlobal(expected[i].Rect.topLeft()),
                             expected[i].Rect.size());
        QCOMPARE(region->rect(), onScreen);
        QCOMPARE(picture->childAt(onScreen.center().x(), onScreen.center().y()), region);
        QVERIFY(!region->state().focusable);
        QVERIFY(!region->state().invisible);
        QCOMPARE(region->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
    }
    const QPoint outside = f.image->mapToGlobal(QPoint(150, 10));
    QCOMPARE(picture->childAt(outside.x(), outside.y()), nullptr);

    // The places follow the window; a new name is read at once.
    f.window->move(f.window->pos() + QPoint(40, 25));
    QTRY_COMPARE(f.region(1)->rect().topLeft(), f.image->mapToGlobal(QPoint(69, 56)));
    f.image->SetRegionName(1, u"Вторая: 4"_s);
    QCOMPARE(f.region(1)->text(QAccessible::Name), u"Вторая: 4"_s);
    f.window->hide();
    QVERIFY(f.region(0)->state().invisible);
}

void TestPlatform::imageRegionPress()
{
    RegionFixture f;
    // The call returns before the press runs, so that a screen reader waiting
    // for its answer is never held up by a box the press opens.
    f.press(1);
    QCOMPARE(f.presses, QList<int>());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.presses, QList<int>{2});

    f.region(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.presses, QList<int>{2});

    // An error that escapes the press goes to the general error box.
    f.image->SetRegions({{QRect(0, 0, 10, 10), u"x"_s, [] { StrToInt(u"x"_s); }}});
    const QList<SeenBox> boxes = AnswerBoxes([&] {
        f.press(0);
        QCoreApplication::sendPostedEvents();
    });
    QCOMPARE(boxes, (QList<SeenBox>{
                        {Application->Title(), u"'x' is not a valid integer value."_s, true}}));
}

void TestPlatform::imageRegionPressWhileABoxIsUp()
{
    RegionFixture f;
    // Like a click, a press does nothing while a box holds the window, and is
    // not kept for later either.
    AnswerBoxes([&] { ShowMessage(u"x"_s); },
                [&](TMessageForm *box) {
                    f.press(0);
                    QCoreApplication::sendPostedEvents();
                    box->accept();
                });
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.presses, QList<int>());
    f.press(0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.presses, QList<int>{1});
}

void TestPlatform::imageRegionPressAfterTheImageIsGone()
{
    auto f = std::make_unique<RegionFixture>();
    f->press(0);
    f->window.reset();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f->presses, QList<int>());
}

void TestPlatform::lineToLeavesOutItsEnd()
{
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(clWhite);
    TCanvas canvas(picture);
    canvas.MoveTo(2, 1);
    canvas.LineTo(2, 5); // vertical
    canvas.LineTo(7, 5); // horizontal, from where the last one ended
    canvas.MoveTo(0, 9);
    canvas.LineTo(3, 6); // diagonal
    canvas.MoveTo(8, 0);
    canvas.LineTo(30, 0); // runs off the picture

    QStringList rows;
    for (int y = 0; y < 10; ++y) {
        QString row;
        for (int x = 0; x < 10; ++x)
            row += picture.pixel(x, y) == clBlack.rgb() ? u'#' : u'.';
        rows << row;
    }
    QCOMPARE(rows, (QStringList{
                       u"........##"_s,
                       u"..#......."_s,
                       u"..#......."_s,
                       u"..#......."_s,
                       u"..#......."_s,
                       u"..#####..."_s,
                       u".........."_s,
                       u"..#......."_s,
                       u".#........"_s,
                       u"#........."_s,
                   }));
}

void TestPlatform::textOutFillsItsBox()
{
    QImage picture(100, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    TCanvas canvas(picture);
    canvas.Font.Size = 35;
    canvas.Font.Color = clGreen;
    canvas.TextOut(10, 5, u"7"_s);

    const QFontMetrics metrics(canvas.QtFont());
    const QRect box(10, 5, metrics.horizontalAdvance(u"7"_s), metrics.height());
    QSet<QRgb> inside;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (box.contains(x, y))
                inside.insert(pixel);
            else
                QCOMPARE(pixel, QColor(Qt::red).rgb()); // only the box changes
        }
    }
    QCOMPARE(inside, (QSet<QRgb>{clWhite.rgb(), clGreen.rgb()}));
}

void TestPlatform::fontSizesInPoints()
{
    QCOMPARE(PointsToPixels(8), 11);
    QCOMPARE(PointsToPixels(35), 47);
    QImage picture(1, 1, QImage::Format_RGB32);
    TCanvas canvas(picture);
    QCOMPARE(canvas.QtFont().pixelSize(), 11);
    QCOMPARE(canvas.QtFont().styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
}

// The window and the picture each name one face, installed as an outline
// font: the face asked for, or the first installed of its stand-ins. A face
// that is not installed, or stand-ins named after it, would have Qt look
// through every installed family as the window starts.
void TestPlatform::drawsInOneInstalledFace_data()
{
    QTest::addColumn<QString>("face");
    for (const char *face : {"MS Sans Serif", "Liberation Sans", "DejaVu Sans", "No Such Face"})
        QTest::newRow(face) << QString::fromLatin1(face);
}

void TestPlatform::drawsInOneInstalledFace()
{
    QFETCH(QString, face);
    const auto usable = [](const QString &name) {
        return QFontDatabase::families().contains(name) && QFontDatabase::isSmoothlyScalable(name);
    };
    QImage picture(1, 1, QImage::Format_RGB32);
    TCanvas canvas(picture);
    canvas.Font.Name = face;
    TForm window;
    window.setFont(QFont(face, 8));
    for (const QFont &font : {canvas.QtFont(), window.font()}) {
        QCOMPARE(font.families().size(), 1);
        const QString used = font.families().front();
        QVERIFY2(usable(used), qPrintable(used));
        if (usable(face))
            QCOMPARE(used, face);
    }
}

void TestPlatform::redrawnAtAScaleAsIfDrawnThere_data()
{
    QTest::addColumn<qreal>("scale");
    for (qreal scale : {1.25, 1.5, 2.0, 3.0})
        QTest::newRow(qPrintable(QString::number(scale))) << scale;
}

// A picture drawn at one scale and drawn again at another is, pixel for pixel,
// the picture drawn there: every call with the font it was made with, and
// nothing from before the last fill of the whole picture.
void TestPlatform::redrawnAtAScaleAsIfDrawnThere()
{
    QFETCH(qreal, scale);
    const auto drawOn = [](TCanvas &canvas) {
        canvas.MoveTo(3, 3);
        canvas.LineTo(40, 30); // gone with the fill below
        canvas.FillRect({0, 0, 60, 50});
        canvas.MoveTo(19, 0);
        canvas.LineTo(19, 50);
        canvas.LineTo(0, 50);
        canvas.MoveTo(59, 49);
        canvas.LineTo(59, 10);
        canvas.Font.Color = clOlive;
        canvas.TextOut(2, 2, u"1"_s);
        canvas.Font.Size = 35;
        canvas.Font.Color = clGreen;
        canvas.TextOut(21, 1, u"47"_s);
        canvas.FillRect({25, 20, 7, 9});
        canvas.Font = TFont{};
        canvas.TextOut(3, 30, u"9"_s);
    };
    QImage there, redrawn;
    TCanvas atScale(there, {60, 50}, scale);
    atScale.Redraw(scale);
    drawOn(atScale);
    TCanvas atOne(redrawn, {60, 50}, 1);
    atOne.Redraw(1);
    drawOn(atOne);
    atOne.Redraw(scale);
    QCOMPARE(redrawn.size(), QSize(60, 50) * scale);
    // The colours drawn above, which are the platform's and not the program's.
    const auto drawn = [](const QColor &colour) { return oracle::Colour{colour.rgb()}; };
    QCOMPARE(coloursIn(redrawn),
             (oracle::Colours{drawn(clBlack), drawn(clWhite), drawn(clOlive), drawn(clGreen)}));
    QCOMPARE(redrawn, there);
}

// An image laid out at no size has a picture of no pixels: what is drawn on it
// draws nothing and says nothing, at any scale.
void TestPlatform::drawingOnAPictureOfNoPixels()
{
    QTest::failOnWarning(QRegularExpression(u"."_s));
    QImage picture;
    TCanvas canvas(picture, {}, 1);
    canvas.Redraw(1);
    canvas.FillRect({0, 0, 10, 10});
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 0);
    canvas.TextOut(0, 0, u"1"_s);
    canvas.Redraw(2);
    QVERIFY(picture.isNull());
}

void TestPlatform::editKeyHook()
{
    TForm window;
    auto *edit = new TEdit(&window);
    window.show();
    QList<QChar> heard;
    edit->OnKeyPress = [&](QObject *sender, QChar &key) {
        QCOMPARE(sender, edit);
        heard << key;
        if (key == u'x')
            key = QChar(0); // swallowed
        else if (key == u'a')
            key = u'b'; // replaced
    };
    edit->setFocus();
    QTest::keyClicks(edit, u"1x2a"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), u"12b"_s);
    QCOMPARE(heard, (QList<QChar>{u'1', u'x', u'2', u'a', u'\r'}));
}

void TestPlatform::editTakesAnyLength()
{
    TEdit edit;
    const QString longText(100'000, u'7');
    edit.setText(longText);
    QCOMPARE(edit.text(), longText);
}

void TestPlatform::editSelectsOnFocus_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("selected");
    QTest::newRow("Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("set by the program") << int(Qt::OtherFocusReason) << true;
    QTest::newRow("mouse click") << int(Qt::MouseFocusReason) << false;
}

void TestPlatform::editSelectsOnFocus()
{
    QFETCH(int, reason);
    QFETCH(bool, selected);
    TForm window;
    auto *first = new TEdit(&window);
    auto *second = new TEdit(&window);
    second->setText(u"1978"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    second->setCursorPosition(2);
    second->setFocus(Qt::FocusReason(reason));
    QCOMPARE(second->selectedText(), selected ? u"1978"_s : QString());
}

void TestPlatform::selectNext()
{
    // A window with a container in the middle of its tab order and a disabled control.
    TForm window;
    auto *a = new TEdit(&window);
    auto *group = new TGroupBox(&window);
    group->setLayout(new QVBoxLayout);
    auto *b = new TButton(group);
    auto *c = new TButton(group);
    auto *d = new TEdit(&window);
    auto *off = new TEdit(&window);
    off->setEnabled(false);
    QWidget::setTabOrder(a, b);
    QWidget::setTabOrder(b, c);
    QWidget::setTabOrder(c, off);
    QWidget::setTabOrder(off, d);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const auto step = [&window](QWidget *from, bool forward) {
        from->setFocus();
        window.SelectNext(forward);
        return QApplication::focusWidget();
    };
    QCOMPARE(step(a, true), b); // into the container
    QCOMPARE(step(c, true), d); // the disabled one is passed over
    QCOMPARE(step(d, true), a); // wraps
    QCOMPARE(step(a, false), d);
    QCOMPARE(step(b, false), a); // out of the container
    QVERIFY(!group->hasFocus());
}

ZORVEL_GUI_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
