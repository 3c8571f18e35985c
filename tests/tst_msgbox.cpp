#include "guitest.h"

#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

// The message box with texts of every length: laid out whole, scrolled when
// taller than the screen allows, with the OK button always in reach.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void laidOutAsOneText_data();
    void laidOutAsOneText();
    void scrollsOnlyWhenTaller();
    void longTextStaysOnScreen();
    void keysScrollWhileOKHasTheFocus_data();
    void keysScrollWhileOKHasTheFocus();
    void paintsEachLineOnce();
};

namespace {

constexpr int Width = 300;

int maxTextHeight()
{
    return QGuiApplication::primaryScreen()->geometry().height() * 3 / 4;
}

QString lines(int count, const QString &first = u"first"_s)
{
    QString text = first;
    for (int i = 2; i <= count; ++i)
        text += u"\r\nline "_s + QString::number(i);
    return text;
}

// What a widget paints of a part of itself, on white.
QImage rendered(QWidget &widget, QRect part = {})
{
    if (part.isNull()) {
        widget.resize(widget.sizeHint());
        part = widget.rect();
    }
    QImage image(part.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    widget.render(&image, {}, QRegion(part), QWidget::DrawChildren);
    return image;
}

} // namespace

// However a text is cut into pieces to be laid out, it comes out as Qt lays out
// the whole text at once: the same lines, the same pixels.
void TestMessageBox::laidOutAsOneText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one long word")
        << u'\'' + QString(5000, u'7') + u"' is not a valid integer value"_s;
    QString words;
    while (words.size() < 9000)
        words += u"слово и ещё "_s;
    QTest::newRow("words") << words;
    QTest::newRow("lines of every length")
        << QString(3000, u'x') + u"\r\n\r\nкоротко\r"_s + QString(2100, u'y') + u"\n end"_s;
    QString wide;
    while (wide.size() < 6000)
        wide += u"😀漢字"_s;
    QTest::newRow("surrogates and wide characters") << wide;
    QTest::newRow("empty") << QString();
}

void TestMessageBox::laidOutAsOneText()
{
    QFETCH(QString, text);
    TMessageText message(text, Width);

    QString shown = text;
    shown.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    shown.replace(u'\r', QChar::LineSeparator).replace(u'\n', QChar::LineSeparator);
    QTextLayout whole(shown, message.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    whole.setTextOption(option);
    qreal y = 0;
    qreal width = 0;
    whole.beginLayout();
    for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
        line.setLineWidth(Width);
        line.setPosition({0, y});
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    whole.endLayout();
    QCOMPARE(message.sizeHint(), QSize(int(std::ceil(width)), int(std::ceil(y))));
    if (message.sizeHint().isEmpty())
        return; // nothing to paint

    QImage expected(message.sizeHint(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setPen(message.palette().color(QPalette::WindowText));
        whole.draw(&painter, {0, 0});
    }
    QCOMPARE(rendered(message), expected);
}

void TestMessageBox::scrollsOnlyWhenTaller()
{
    // The most lines that still fit, and one more.
    int fitting = 1;
    while (TMessageText(lines(fitting + 1), Width).sizeHint().height() <= maxTextHeight())
        ++fitting;
    for (const int count : {1, fitting, fitting + 1}) {
        AnswerBoxes([&] { ShowMessage(lines(count)); },
                    [&](TMessageForm *box) {
                        const auto *view = box->findChild<QScrollArea *>();
                        const auto *label = box->findChild<TMessageText *>(u"Message"_s);
                        QCOMPARE(view != nullptr, count > fitting);
                        // Never cut short: the whole text is there, in view or not.
                        QCOMPARE(label->height(), label->sizeHint().height());
                        if (view)
                            QCOMPARE(view->viewport()->height(), maxTextHeight());
                        box->accept();
                    });
    }
}

void TestMessageBox::longTextStaysOnScreen()
{
    const QString text =
        u'\'' + QString(200'000, u'7') + u"' is not a valid integer value .Попробуй ещё."_s;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QList<SeenBox> boxes =
        AnswerBoxes([&] { ShowMessage(text); },
                    [&](TMessageForm *box) {
                        QVERIFY(screen.contains(box->frameGeometry()));
                        const auto *ok = box->findChild<QPushButton *>(u"OK"_s);
                        QVERIFY(ok->isVisible());
                        QVERIFY(box->rect().contains(QRect(ok->mapTo(box, QPoint()), ok->size())));
                        QTRY_COMPARE(box->focusWidget(), ok);
                        const auto *view = box->findChild<QScrollArea *>();
                        QVERIFY(view);
                        // The view stands beside no other control and above the button.
                        QVERIFY(view->geometry().bottom() < ok->geometry().top());
                        QVERIFY(view->verticalScrollBar()->isVisible());
                        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
                    });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].Text, text);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Keys sent to OK, the focus, and where they leave the view: "step" a line
// down, "page" a view's height down, "end" at the bottom, "top" at the top.
void TestMessageBox::keysScrollWhileOKHasTheFocus_data()
{
    using Keys = QList<QPair<int, int>>;
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("where");
    const int none = Qt::NoModifier;
    QTest::newRow("Down") << Keys{{Qt::Key_Down, none}} << u"step"_s;
    QTest::newRow("Down Down Up") << Keys{{Qt::Key_Down, none},
                                          {Qt::Key_Down, none},
                                          {Qt::Key_Up, none}}
                                  << u"step"_s;
    QTest::newRow("Up at the top") << Keys{{Qt::Key_Up, none}} << u"top"_s;
    QTest::newRow("Page Down") << Keys{{Qt::Key_PageDown, none}} << u"page"_s;
    QTest::newRow("keypad Page Down") << Keys{{Qt::Key_PageDown, Qt::KeypadModifier}} << u"page"_s;
    QTest::newRow("Page Down, Page Up")
        << Keys{{Qt::Key_PageDown, none}, {Qt::Key_PageUp, none}} << u"top"_s;
    QTest::newRow("End") << Keys{{Qt::Key_End, none}} << u"end"_s;
    QTest::newRow("End, Down") << Keys{{Qt::Key_End, none}, {Qt::Key_Down, none}} << u"end"_s;
    QTest::newRow("End, Home") << Keys{{Qt::Key_End, none}, {Qt::Key_Home, none}} << u"top"_s;
    QTest::newRow("Ctrl+End") << Keys{{Qt::Key_End, Qt::ControlModifier}} << u"end"_s;
    QTest::newRow("Shift+End scrolls nothing")
        << Keys{{Qt::Key_End, Qt::ShiftModifier}} << u"top"_s;
    QTest::newRow("Alt+Down scrolls nothing") << Keys{{Qt::Key_Down, Qt::AltModifier}} << u"top"_s;
}

void TestMessageBox::keysScrollWhileOKHasTheFocus()
{
    using Keys = QList<QPair<int, int>>;
    QFETCH(Keys, keys);
    QFETCH(QString, where);
    const QList<SeenBox> boxes = AnswerBoxes(
        [&] { ShowMessage(lines(500)); },
        [&](TMessageForm *box) {
            const auto *ok = box->findChild<QPushButton *>(u"OK"_s);
            const auto *label = box->findChild<TMessageText *>(u"Message"_s);
            const QScrollBar *bar = box->findChild<QScrollArea *>()->verticalScrollBar();
            QCOMPARE(bar->value(), 0);
            QTRY_COMPARE(box->focusWidget(), ok);
            for (const auto &[key, modifiers] : keys)
                QTest::keyClick(box->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            const QHash<QString, int> expected = {{u"top"_s, 0},
                                                  {u"step"_s, label->LineHeight()},
                                                  {u"page"_s, maxTextHeight()},
                                                  {u"end"_s, bar->maximum()}};
            QCOMPARE(bar->value(), expected.value(where));
            QCOMPARE(bar->maximum(), label->height() - maxTextHeight());
            QCOMPARE(box->focusWidget(), ok);
            QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// A text taller than the view: its first line shows alone at the top, never with
// another line painted over it, and the last one alone at the end.
void TestMessageBox::paintsEachLineOnce()
{
    const QString text = lines(400, u"Ж"_s) + u"\r\nЖ"_s;
    AnswerBoxes([&] { ShowMessage(text); },
                [&](TMessageForm *box) {
                    auto *label = box->findChild<TMessageText *>(u"Message"_s);
                    const QScrollBar *bar = box->findChild<QScrollArea *>()->verticalScrollBar();
                    TMessageText alone(u"Ж"_s, Width);
                    alone.setAutoFillBackground(label->autoFillBackground());
                    alone.resize(label->width(), label->LineHeight());
                    const QImage expected = rendered(alone, alone.rect());
                    QCOMPARE(rendered(*label, alone.rect()), expected);
                    QTRY_VERIFY(box->focusWidget());
                    QTest::keyClick(box->focusWidget(), Qt::Key_End);
                    // The last line is the bottom one of the view.
                    QCOMPARE(bar->value() + maxTextHeight(), label->height());
                    QCOMPARE(rendered(*label, alone.rect().translated(0, label->height() -
                                                                             label->LineHeight())),
                             expected);
                    box->accept();
                });
}

ZORVEL_GUI_TEST_MAIN(TestMessageBox)
#include "tst_msgbox.moc"
