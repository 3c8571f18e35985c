#include "guitest.h"

#include "main.h"
#include "oracle.h"
#include "platform/graphics.h"
#include "selection.h"

#include <QAccessible>
#include <QLocale>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

using oracle::InitialArrival;
using oracle::InitialCounts;

// A cell's message after a Run with the form's initial date.
QString initialMessage(int cell)
{
    return *selection::ExpectedMessage(cell, InitialCounts[cell - 1], oracle::ReadingText);
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void layout();
    void accessibility();
    void squareCells();
    void cellPressActions_data();
    void cellPressActions();
    void cellKeys_data();
    void cellKeys();
    void cellKeysBeforeRun();
    void pressesBeforeRunShowNothing();
    void keyboard_data();
    void keyboard();
    void enterInFieldInsertsNothing();
    void buttonKeys_data();
    void buttonKeys();
    void runWithInitialDate();
    void failingField_data();
    void failingField();
    void calculationError_data();
    void calculationError();
    void secondRunLeavesNoRemnant();
    void clicks_data();
    void clicks();
    void clicksOnCellsWithoutReadings();
    void failedRunKeepsSquareSelectable();
    void about();
    void glyphsAndIcon_data();
    void glyphsAndIcon();
    void hintTimings();

private:
    template <class T>
    T *control(const char *name) const
    {
        return FindControl<T>(form, name);
    }
    QWidget *widget(const QString &name) const
    {
        return name == u"fmZorvel" ? form : form->findChild<QWidget *>(name);
    }
    QImage picture() const { return control<TImage>("Image1")->grab().toImage(); }
    void setDate(const QString &day, const QString &month, const QString &year);
    QList<SeenBox> run();
    QList<SeenBox> pressImage(int x, int y, Qt::MouseButton button = Qt::LeftButton,
                              Qt::KeyboardModifiers modifiers = {});

    TfmZorvel *form = nullptr;
};

void TestWindow::init()
{
    FailOnConnectionWarnings();
    Application->CreateForm(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
}

void TestWindow::cleanup()
{
    delete form;
    form = nullptr;
}

void TestWindow::setDate(const QString &day, const QString &month, const QString &year)
{
    control<TEdit>("edDay")->setText(day);
    control<TEdit>("edMonth")->setText(month);
    control<TEdit>("edYear")->setText(year);
}

QList<SeenBox> TestWindow::run()
{
    return AnswerBoxes([&] { control<TButton>("bnRun")->click(); });
}

QList<SeenBox> TestWindow::pressImage(int x, int y, Qt::MouseButton button,
                                      Qt::KeyboardModifiers modifiers)
{
    auto *image = control<TImage>("Image1");
    return AnswerBoxes([&] { ClickAt(image, {x, y}, button, modifiers); });
}

void TestWindow::startState()
{
    QCOMPARE(control<TEdit>("edDay")->text(), u"10"_s);
    QCOMPARE(control<TEdit>("edMonth")->text(), u"12"_s);
    QCOMPARE(control<TEdit>("edYear")->text(), u"1978"_s);
    QCOMPARE(QApplication::focusWidget(), control<TEdit>("edDay"));
    QCOMPARE(control<TEdit>("edDay")->selectedText(), u"10"_s);
    QCOMPARE(control<TLabel>("lbPrihod")->text(), QString());
    QVERIFY(!SquareReady);

    const QImage image = picture();
    QCOMPARE(image.size(), oracle::PictureSize);
    QCOMPARE(coloursIn(image, image.rect()),
             (oracle::Colours{oracle::GridLine, oracle::Background, oracle::CellNumber}));
    for (int line : oracle::GridXs)
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(ColourAt(image, line, y), oracle::GridLine);
    for (int line : oracle::GridYs)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(ColourAt(image, x, line), oracle::GridLine);
    for (int cell = 1; cell <= 9; ++cell) {
        QVERIFY2(coloursIn(image, oracle::NumberArea(cell)).contains(oracle::CellNumber),
                 "cell number missing");
        QCOMPARE(coloursIn(image, oracle::CountArea(cell)), oracle::Colours{oracle::Background});
    }
}

void TestWindow::layout()
{
    QCOMPARE(form->windowTitle(), oracle::Text("window", "title"));
    QCOMPARE(form->size(), QSize(441, 180));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    const struct
    {
        const char *Name;
        QPoint Place;
        QSize Size; // empty: sized to its text
        const char *Hint;
    } controls[] = {
        {"Image1", {224, 8}, {208, 169}, "Нажмите на квадратик, чтобы прочитать текст"},
        {"GroupBox1", {8, 8}, {209, 169}, ""},
        {"Label1", {8, 32}, {}, ""},
        {"Label2", {8, 72}, {}, ""},
        {"Label3", {8, 112}, {}, ""},
        {"lbPrihod", {8, 144}, {}, ""},
        {"edDay", {56, 32}, {25, 21}, "Ввод дня рождения"},
        {"edMonth", {56, 72}, {25, 21}, "Ввод месяца рождения"},
        {"edYear", {56, 112}, {41, 21}, "Ввод года рождения"},
        {"bnRun", {112, 32}, {83, 25}, "Жми - для подсчёта"},
        {"bnAbout", {112, 112}, {83, 25}, "О программе"},
        {"bbClose", {112, 72}, {83, 25}, "Уйти"},
    };
    for (const auto &c : controls) {
        const QWidget *w = control<QWidget>(c.Name);
        QCOMPARE(w->pos(), c.Place);
        QCOMPARE(w->size(), c.Size.isEmpty() ? w->sizeHint() : c.Size);
        QCOMPARE(w->toolTip(), QString::fromUtf8(c.Hint));
    }
    QCOMPARE(control<TButton>("bnRun")->text(), u"&Пуск"_s);
    QCOMPARE(control<TButton>("bbClose")->text(), u"&Закрыть"_s);
    QCOMPARE(control<TButton>("bnAbout")->text(), u"&О программе"_s);
    QCOMPARE(control<TBitBtn>("bbClose")->iconSize(), QSize(18, 18));
    QCOMPARE(control<TGroupBox>("GroupBox1")->title(), oracle::Text("window", "group_title"));
    QCOMPARE(control<TLabel>("Label1")->text(), oracle::Name("Label1"));
    QCOMPARE(control<TLabel>("Label2")->text(), oracle::Name("Label2"));
    QCOMPARE(control<TLabel>("Label3")->text(), oracle::Name("Label3"));
    QCOMPARE(form->font().pixelSize(), 11);

    // The tab stops, in the window's tab order.
    QStringList order;
    for (QWidget *w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
    QCOMPARE(order, (QStringList{u"edDay"_s, u"edMonth"_s, u"edYear"_s, u"bnRun"_s, u"bnAbout"_s,
                                 u"bbClose"_s}));
}

void TestWindow::accessibility()
{
    const auto name = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    QCOMPARE(name(control<TEdit>("edDay")), oracle::Name("edDay"));
    QCOMPARE(name(control<TEdit>("edMonth")), oracle::Name("edMonth"));
    QCOMPARE(name(control<TEdit>("edYear")), oracle::Name("edYear"));
    QCOMPARE(name(control<TButton>("bnRun")), oracle::Name("bnRun"));
    QCOMPARE(name(control<TButton>("bbClose")), oracle::Name("bbClose"));
    QCOMPARE(name(control<TButton>("bnAbout")), oracle::Name("bnAbout"));
    // Russian whatever the system's language: the window, the application (so
    // every box it shows), and the fields' texts as screen readers are told.
    QCOMPARE(form->locale().name(), u"ru_RU"_s);
    QCOMPARE(QLocale().name(), u"ru_RU"_s);
    int start = 0;
    int end = 0;
    QCOMPARE(QAccessible::queryAccessibleInterface(control<TEdit>("edDay"))
                 ->textInterface()
                 ->attributes(0, &start, &end),
             u"language:ru-RU;"_s);

    // «Пуск» names the keys that read the cells after its hint, where Where
    // Am I finds them; the other controls' descriptions are their hints.
    const auto description = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
    };
    QCOMPARE(description(control<TButton>("bnRun")),
             oracle::Hint("bnRun") + u". "_s + oracle::CellKeys);
    for (const char *other : {"edDay", "edMonth", "edYear", "bnAbout"}) {
        QWidget *w = form->findChild<QWidget *>(QLatin1StringView(other));
        QCOMPARE(description(w), w->toolTip());
    }

    auto *image = control<TImage>("Image1");
    auto *picture = QAccessible::queryAccessibleInterface(image);
    QCOMPARE(picture->text(QAccessible::Name), u"Квадрат"_s);
    QCOMPARE(picture->text(QAccessible::Description), oracle::EmptySquare);
    run();
    QCOMPARE(picture->text(QAccessible::Description), oracle::Square(oracle::InitialCounts));
}

void TestWindow::squareCells()
{
    // A cell's name: its number, its title, and its count once there is one.
    const auto name = oracle::CellName;
    const std::array<int, 9> tenCounts = {10, 0, 0, 1, 0, 0, 0, 0, 3}; // "011.11.1914"
    auto *image = control<TImage>("Image1");
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(image);
    QCOMPARE(picture->childCount(), 9);
    const auto names = [&] {
        QStringList seen;
        for (int i = 0; i < picture->childCount(); ++i)
            seen << picture->child(i)->text(QAccessible::Name);
        return seen;
    };
    QStringList before, initial, tens;
    for (int cell = 1; cell <= 9; ++cell) {
        before << name(cell);
        initial << name(cell) + u": "_s + QString::number(InitialCounts[cell - 1]);
        tens << name(cell) + u": "_s + QString::number(tenCounts[cell - 1]);
    }

    QCOMPARE(names(), before);
    for (int i = 0; i < 9; ++i) {
        QAccessibleInterface *cell = picture->child(i);
        QCOMPARE(cell->role(), QAccessible::PushButton);
        const QRect place = oracle::Cell(i + 1);
        QCOMPARE(cell->rect(), QRect(image->mapToGlobal(place.topLeft()), place.size()));
        const QPoint centre = cell->rect().center();
        QCOMPARE(picture->childAt(centre.x(), centre.y()), cell);
    }

    run();
    QCOMPARE(names(), initial);
    setDate(u"011"_s, u"11"_s, u"1914"_s);
    run();
    QCOMPARE(names(), tens);
    // A failed Run keeps the square, and its names.
    setDate(u"0"_s, u"12"_s, u"1978"_s);
    QCOMPARE(run().size(), 1);
    QCOMPARE(names(), tens);
}

void TestWindow::cellPressActions_data()
{
    QTest::addColumn<int>("cell");
    for (int cell = 1; cell <= 9; ++cell)
        QTest::addRow("cell %d", cell) << cell;
}

void TestWindow::cellPressActions()
{
    QFETCH(int, cell);
    QAccessibleInterface *region =
        QAccessible::queryAccessibleInterface(control<TImage>("Image1"))->child(cell - 1);
    const auto press = [&] {
        return AnswerBoxes([&] {
            region->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(QApplication::activeModalWidget(), nullptr); // not yet: the call returns first
            QCoreApplication::sendPostedEvents();
        });
    };
    QCOMPARE(press(), QList<SeenBox>()); // before the first Run, as a click

    run();
    const QList<SeenBox> pressed = press();
    QCOMPARE(TextsOf(pressed), QStringList{initialMessage(cell)});
    const QPoint centre = control<TImage>("Image1")->mapFromGlobal(region->rect().center());
    QCOMPARE(pressed, pressImage(centre.x(), centre.y()));
}

void TestWindow::cellKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("selectionStart"); // in a field: -1 for the whole text selected by Tab
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("cell"); // 0: nothing shows

    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+1 in edDay, all selected")
        << u"edDay"_s << -1 << 0 << int(Qt::Key_1) << ctrl << 1;
    QTest::newRow("Ctrl+5 in edMonth, caret inside")
        << u"edMonth"_s << 1 << 0 << int(Qt::Key_5) << ctrl << 5;
    QTest::newRow("Ctrl+9 in edYear, part selected")
        << u"edYear"_s << 1 << 2 << int(Qt::Key_9) << ctrl << 9;
    QTest::newRow("Ctrl+4 in edYear, caret at the end")
        << u"edYear"_s << 4 << 0 << int(Qt::Key_4) << ctrl << 4;
    QTest::newRow("Ctrl+2 on bnRun") << u"bnRun"_s << 0 << 0 << int(Qt::Key_2) << ctrl << 2;
    QTest::newRow("Ctrl+7 on bnAbout") << u"bnAbout"_s << 0 << 0 << int(Qt::Key_7) << ctrl << 7;
    QTest::newRow("Ctrl+3 on bbClose") << u"bbClose"_s << 0 << 0 << int(Qt::Key_3) << ctrl << 3;
    QTest::newRow("Ctrl+6 on bnRun") << u"bnRun"_s << 0 << 0 << int(Qt::Key_6) << ctrl << 6;
    QTest::newRow("keypad Ctrl+8 in edDay")
        << u"edDay"_s << -1 << 0 << int(Qt::Key_8) << int(ctrl | Qt::KeypadModifier) << 8;
    QTest::newRow("Ctrl+0 in edMonth") << u"edMonth"_s << 1 << 0 << int(Qt::Key_0) << ctrl << 0;
    QTest::newRow("Ctrl+0 on bnRun") << u"bnRun"_s << 0 << 0 << int(Qt::Key_0) << ctrl << 0;
}

void TestWindow::cellKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, cell);

    run();
    QWidget *start = widget(focus);
    auto *field = qobject_cast<TEdit *>(start);
    if (field && selectionStart >= 0) {
        start->setFocus(Qt::MouseFocusReason);
        if (selectionLength)
            field->setSelection(selectionStart, selectionLength);
        else
            field->setCursorPosition(selectionStart);
    } else {
        start->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(QApplication::focusWidget(), start);
    const auto where = [&] {
        return field ? QList<int>{field->selectionStart(), int(field->selectedText().size()),
                                  field->cursorPosition()}
                     : QList<int>{};
    };
    const QList<int> before = where();

    const QList<SeenBox> boxes = AnswerBoxes(
        [&] { QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
    QCOMPARE(TextsOf(boxes), cell ? QStringList{initialMessage(cell)} : QStringList{});
    // The window's focus stays put; that it comes back with the window after a
    // box is the desktop's part, tested on a real one.
    QCOMPARE(form->focusWidget(), start);
    QCOMPARE(where(), before);
    QCOMPARE(control<TEdit>("edDay")->text(), u"10"_s);
    QCOMPARE(control<TEdit>("edMonth")->text(), u"12"_s);
    QCOMPARE(control<TEdit>("edYear")->text(), u"1978"_s);
    QCOMPARE(control<TLabel>("lbPrihod")->text(), InitialArrival);
    QVERIFY(form->isVisible());

    // The same boxes as a click at the cell's centre.
    if (cell) {
        const QPoint centre = oracle::CellCentre(cell);
        QCOMPARE(boxes, pressImage(centre.x(), centre.y()));
    }
}

void TestWindow::cellKeysBeforeRun()
{
    auto *day = control<TEdit>("edDay");
    for (QWidget *start : {static_cast<QWidget *>(day), widget(u"bnAbout"_s)}) {
        start->setFocus(Qt::TabFocusReason);
        for (int digit = 1; digit <= 9; ++digit) {
            const QList<SeenBox> boxes = AnswerBoxes(
                [&] { QTest::keyClick(start, Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier); });
            QCOMPARE(boxes, QList<SeenBox>());
        }
        QCOMPARE(QApplication::focusWidget(), start);
        if (start == day)
            QCOMPARE(day->selectedText(), u"10"_s);
    }
    QCOMPARE(day->text(), u"10"_s);
    QVERIFY(!SquareReady);
}

void TestWindow::pressesBeforeRunShowNothing()
{
    for (const QPoint at : {QPoint(30, 20), QPoint(138, 56), QPoint(207, 168)})
        QCOMPARE(pressImage(at.x(), at.y()), QList<SeenBox>());
}

void TestWindow::keyboard_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");

    const int none = Qt::NoModifier;
    QTest::newRow("Enter in edDay") << u"edDay"_s << int(Qt::Key_Return) << none << u"edMonth"_s;
    QTest::newRow("Enter in edMonth")
        << u"edMonth"_s << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << u"edYear"_s;
    QTest::newRow("Enter in edYear") << u"edYear"_s << int(Qt::Key_Return) << none << u"bnRun"_s;
    QTest::newRow("Tab from edDay") << u"edDay"_s << int(Qt::Key_Tab) << none << u"edMonth"_s;
    QTest::newRow("Tab from edYear") << u"edYear"_s << int(Qt::Key_Tab) << none << u"bnRun"_s;
    QTest::newRow("Tab from bnRun") << u"bnRun"_s << int(Qt::Key_Tab) << none << u"bnAbout"_s;
    QTest::newRow("Tab from bnAbout") << u"bnAbout"_s << int(Qt::Key_Tab) << none << u"bbClose"_s;
    QTest::newRow("Tab from bbClose") << u"bbClose"_s << int(Qt::Key_Tab) << none << u"edDay"_s;
    QTest::newRow("Shift+Tab from edDay")
        << u"edDay"_s << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << u"bbClose"_s;
    QTest::newRow("Shift+Tab from bnRun")
        << u"bnRun"_s << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << u"edYear"_s;
    QTest::newRow("Right on bnRun") << u"bnRun"_s << int(Qt::Key_Right) << none << u"bnAbout"_s;
    QTest::newRow("Down on bnAbout") << u"bnAbout"_s << int(Qt::Key_Down) << none << u"bbClose"_s;
    QTest::newRow("Right on bbClose wraps")
        << u"bbClose"_s << int(Qt::Key_Right) << none << u"edDay"_s;
    QTest::newRow("Left on bnRun") << u"bnRun"_s << int(Qt::Key_Left) << none << u"edYear"_s;
    QTest::newRow("Up on bnAbout") << u"bnAbout"_s << int(Qt::Key_Up) << none << u"bnRun"_s;
    QTest::newRow("Right in a field moves the caret")
        << u"edDay"_s << int(Qt::Key_Right) << none << u"edDay"_s;
    QTest::newRow("Esc in a field") << u"edDay"_s << int(Qt::Key_Escape) << none << u"edDay"_s;
    QTest::newRow("Esc on a button") << u"bnRun"_s << int(Qt::Key_Escape) << none << u"bnRun"_s;
}

void TestWindow::keyboard()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);

    QWidget *start = widget(from);
    start->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), start);

    const QList<SeenBox> boxes = AnswerBoxes(
        [&] { QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
    QCOMPARE(boxes, QList<SeenBox>());
    QCOMPARE(QApplication::focusWidget(), widget(to));
    QVERIFY(form->isVisible());
    QCOMPARE(control<TLabel>("lbPrihod")->text(), QString()); // nothing ran
    if (auto *field = qobject_cast<TEdit *>(widget(to)); field && to != from)
        QCOMPARE(field->selectedText(), field->text());
}

void TestWindow::enterInFieldInsertsNothing()
{
    auto *day = control<TEdit>("edDay");
    day->setFocus(Qt::MouseFocusReason);
    day->setCursorPosition(1);
    QTest::keyClick(day, Qt::Key_Return);
    QCOMPARE(day->text(), u"10"_s);
    // Other characters reach the field unchanged: letters, signs, anything.
    auto *month = control<TEdit>("edMonth");
    month->clear();
    QTest::keyClicks(month, u"a+ $-"_s);
    QCOMPARE(month->text(), u"a+ $-"_s);
}

void TestWindow::buttonKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("result"); // "run", "about", "close" or "nothing"

    const int none = Qt::NoModifier;
    const int alt = Qt::AltModifier;
    const int altShift = Qt::AltModifier | Qt::ShiftModifier;
    QTest::newRow("Enter on bnRun") << u"bnRun"_s << int(Qt::Key_Return) << none << u"run"_s;
    QTest::newRow("Space on bnRun") << u"bnRun"_s << int(Qt::Key_Space) << none << u"run"_s;
    QTest::newRow("Enter on bnAbout") << u"bnAbout"_s << int(Qt::Key_Return) << none << u"about"_s;
    QTest::newRow("Enter on bbClose") << u"bbClose"_s << int(Qt::Key_Return) << none << u"close"_s;
    QTest::newRow("Space on bbClose") << u"bbClose"_s << int(Qt::Key_Space) << none << u"close"_s;
    QTest::newRow("Alt+П in a field") << u"edDay"_s << 0x41F << alt << u"run"_s;
    QTest::newRow("Alt+Shift+П in a field") << u"edYear"_s << 0x41F << altShift << u"run"_s;
    QTest::newRow("Alt+О in a field") << u"edMonth"_s << 0x41E << alt << u"about"_s;
    QTest::newRow("Alt+З on a button") << u"bnRun"_s << 0x417 << alt << u"close"_s;
    // Where the window manager leaves Alt+F4 to the window (none at all, twm).
    QTest::newRow("Alt+F4 in a field") << u"edYear"_s << int(Qt::Key_F4) << alt << u"close"_s;
    QTest::newRow("Alt+F4 on a button") << u"bnAbout"_s << int(Qt::Key_F4) << alt << u"close"_s;
    QTest::newRow("F4 alone") << u"edDay"_s << int(Qt::Key_F4) << none << u"nothing"_s;
    QTest::newRow("П alone on a button") << u"bnAbout"_s << 0x41F << none << u"run"_s;
    QTest::newRow("О alone on a button")
        << u"bnRun"_s << 0x41E << int(Qt::ShiftModifier) << u"about"_s;
    QTest::newRow("П alone in a field") << u"edDay"_s << 0x41F << none << u"nothing"_s;
    QTest::newRow("Alt with another letter") << u"edDay"_s << 0x416 << alt << u"nothing"_s;
    QTest::newRow("Ctrl+П on a button")
        << u"bnAbout"_s << 0x41F << int(Qt::ControlModifier) << u"nothing"_s;
}

void TestWindow::buttonKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, result);

    QWidget *start = widget(focus);
    start->setFocus(Qt::TabFocusReason);
    const QList<SeenBox> boxes =
        AnswerBoxes([&] { PressKey(start, key, Qt::KeyboardModifiers(modifiers)); });

    QCOMPARE(control<TLabel>("lbPrihod")->text(), result == u"run" ? InitialArrival : QString());
    QCOMPARE(boxes.size(), result == u"about" ? 1 : 0);
    if (result == u"about")
        QVERIFY(boxes[0].Text.startsWith(u"Zorvel\r\n"));
    QCOMPARE(form->isVisible(), result != u"close");
}

void TestWindow::runWithInitialDate()
{
    QCOMPARE(run(), QList<SeenBox>());
    QCOMPARE(control<TLabel>("lbPrihod")->text(), InitialArrival);
    QCOMPARE(control<TLabel>("lbPrihod")->size(), control<TLabel>("lbPrihod")->sizeHint());
    QCOMPARE(DigitCounts, InitialCounts);
    QVERIFY(SquareReady);

    const QImage image = picture();
    QCOMPARE(coloursIn(image, image.rect()), (oracle::Colours{oracle::GridLine, oracle::Background,
                                                              oracle::CellNumber, oracle::Count}));
    for (int cell = 1; cell <= 9; ++cell) {
        QVERIFY(coloursIn(image, oracle::NumberArea(cell)).contains(oracle::CellNumber));
        QCOMPARE(coloursIn(image, oracle::CountArea(cell)),
                 (oracle::Colours{oracle::Background, oracle::Count}));
    }
    // The text boxes are filled white and the glyphs drawn without antialiasing.
    QCOMPARE(coloursIn(image, {20, 1, 20, 40}),
             (oracle::Colours{oracle::Background, oracle::Count}));
}

void TestWindow::failingField_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");

    using oracle::NotAnInteger, oracle::TryAgain;
    const QString dayRange = oracle::DayRange + TryAgain;
    QTest::newRow("day 0") << u"0"_s << u"12"_s << u"1978"_s << dayRange << u"edDay"_s;
    QTest::newRow("day 32") << u"32"_s << u"12"_s << u"1978"_s << dayRange << u"edDay"_s;
    QTest::newRow("day and month wrong")
        << u"abc"_s << u"13"_s << u"1978"_s << NotAnInteger(u"abc"_s) + TryAgain << u"edDay"_s;
    QTest::newRow("empty day") << QString() << u"12"_s << u"1978"_s << NotAnInteger({}) + TryAgain
                               << u"edDay"_s;
    QTest::newRow("month 13") << u"10"_s << u"13"_s << u"1978"_s << oracle::MonthRange + TryAgain
                              << u"edMonth"_s;
    QTest::newRow("year 1890") << u"10"_s << u"12"_s << u"1890"_s << oracle::YearRange + TryAgain
                               << u"edYear"_s;
    QTest::newRow("trailing blank")
        << u"10"_s << u"12"_s << u"1978 "_s << NotAnInteger(u"1978 "_s) + TryAgain << u"edYear"_s;
    QTest::newRow("markup stays text") << u"<b>1</b>"_s << u"12"_s << u"1978"_s
                                       << NotAnInteger(u"<b>1</b>"_s) + TryAgain << u"edDay"_s;
}

void TestWindow::failingField()
{
    QFETCH(QString, day);
    QFETCH(QString, month);
    QFETCH(QString, year);
    QFETCH(QString, message);
    QFETCH(QString, field);

    run(); // an earlier square that must survive the failure
    const QImage before = picture();
    control<TButton>("bnRun")->setFocus(Qt::TabFocusReason);
    setDate(day, month, year);

    const QList<SeenBox> boxes = run();
    QCOMPARE(boxes, (QList<SeenBox>{{Application->Title(), message, false}}));
    auto *failing = qobject_cast<TEdit *>(widget(field));
    QCOMPARE(form->focusWidget(), failing);
    QTRY_COMPARE(QApplication::focusWidget(), failing);
    QCOMPARE(failing->selectedText(), failing->text());
    QCOMPARE(control<TEdit>("edDay")->text(), day);
    QCOMPARE(control<TLabel>("lbPrihod")->text(), InitialArrival);
    QCOMPARE(DigitCounts, InitialCounts);
    QVERIFY(SquareReady);
    QCOMPARE(picture(), before);
}

void TestWindow::calculationError_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative W3") << u"9"_s << u"2000"_s << u"'-' is not a valid integer value."_s;
    QTest::newRow("leading blank")
        << u" 7"_s << u"2000"_s << u"' ' is not a valid integer value."_s;
    QTest::newRow("plus sign") << u"+7"_s << u"2000"_s << u"'+' is not a valid integer value."_s;
    QTest::newRow("hex day") << u"$1F"_s << u"2000"_s << u"'$' is not a valid integer value."_s;
    QTest::newRow("0x year") << u"7"_s << u"0x7D0"_s << u"'x' is not a valid integer value."_s;
}

void TestWindow::calculationError()
{
    QFETCH(QString, day);
    QFETCH(QString, year);
    QFETCH(QString, message);

    run();
    const QImage before = picture();
    auto *month = control<TEdit>("edMonth");
    month->setFocus(Qt::TabFocusReason);
    setDate(day, u"1"_s, year);

    QCOMPARE(run(), (QList<SeenBox>{{Application->Title(), message, true}}));
    QCOMPARE(form->focusWidget(), month);
    QCOMPARE(control<TLabel>("lbPrihod")->text(), InitialArrival);
    QCOMPARE(DigitCounts, InitialCounts);
    QCOMPARE(picture(), before);

    // The window goes on working.
    setDate(u"1"_s, u"1"_s, u"2000"_s);
    QCOMPARE(run(), QList<SeenBox>());
    QCOMPARE(control<TLabel>("lbPrihod")->text(), oracle::Arrival(7));
}

void TestWindow::secondRunLeavesNoRemnant()
{
    setDate(u"011"_s, u"11"_s, u"1914"_s); // a count of 10 in cell 1
    run();
    const QImage tenInCellOne = picture();
    setDate(u"10"_s, u"12"_s, u"1978"_s);
    run();
    const QImage second = picture();
    QVERIFY(second != tenInCellOne);

    TfmZorvel *fresh = nullptr;
    Application->CreateForm(fresh);
    fresh->show();
    AnswerBoxes([&] { fresh->findChild<TButton *>(u"bnRun"_s)->click(); });
    const QImage firstRun = fresh->findChild<TImage *>(u"Image1"_s)->grab().toImage();
    delete fresh;
    QCOMPARE(second, firstRun);
}

void TestWindow::clicks_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("cells");

    const int left = Qt::LeftButton;
    const int none = Qt::NoModifier;
    QTest::newRow("inside cell 1") << 30 << 20 << left << none << QList{1};
    QTest::newRow("first pixel") << 0 << 0 << left << none << QList{1};
    QTest::newRow("inside cell 5") << 100 << 80 << left << none << QList{5};
    QTest::newRow("last pixel") << 207 << 168 << left << none << QList{9};
    QTest::newRow("right edge of cell 1") << 68 << 20 << left << none << QList{1};
    QTest::newRow("left edge of cell 2") << 70 << 20 << left << none << QList{2};
    QTest::newRow("gap at the top") << 69 << 0 << left << none << QList<int>{};
    QTest::newRow("gap in the middle") << 69 << 30 << left << none << QList<int>{};
    QTest::newRow("gap at the bottom") << 69 << 55 << left << none << QList<int>{};
    QTest::newRow("line x=138, top row") << 138 << 20 << left << none << QList{2, 3};
    QTest::newRow("line y=56") << 30 << 56 << left << none << QList{1, 4};
    QTest::newRow("line x=69, middle row") << 69 << 80 << left << none << QList{4, 5};
    QTest::newRow("line y=112") << 100 << 112 << left << none << QList{5, 8};
    QTest::newRow("x=69 on y=56") << 69 << 56 << left << none << QList{4, 5};
    QTest::newRow("crossing 138, 56") << 138 << 56 << left << none << QList{2, 3, 5, 6};
    QTest::newRow("crossing 138, 112") << 138 << 112 << left << none << QList{5, 6, 8, 9};
    QTest::newRow("crossing 69, 112") << 69 << 112 << left << none << QList{4, 5, 7, 8};
    QTest::newRow("with Shift, Ctrl and Alt")
        << 30 << 20 << left << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)
        << QList{1};
    QTest::newRow("right button") << 30 << 20 << int(Qt::RightButton) << none << QList<int>{};
    QTest::newRow("middle button") << 138 << 56 << int(Qt::MiddleButton) << none << QList<int>{};
}

void TestWindow::clicks()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, cells);

    run();
    QList<SeenBox> expected;
    for (int cell : cells)
        expected.append({Application->Title(), initialMessage(cell), false});
    QCOMPARE(pressImage(x, y, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers)), expected);
}

void TestWindow::clicksOnCellsWithoutReadings()
{
    setDate(u"011"_s, u"11"_s, u"1914"_s); // counts 10, 0, 0 / 1, 0, 0 / 0, 0, 3
    run();
    QCOMPARE(pressImage(30, 20), QList<SeenBox>()); // a count of 10 says nothing
    QCOMPARE(TextsOf(pressImage(40, 56)),
             QStringList{oracle::CellMessage(4, 1, oracle::ReadingText(65341))});

    setDate(u"1"_s, u"1"_s, u"2000"_s); // no nine
    run();
    QCOMPARE(TextsOf(pressImage(180, 140)), QStringList{u"Косяк"_s});
}

void TestWindow::failedRunKeepsSquareSelectable()
{
    run();
    control<TEdit>("edDay")->setText(u"0"_s);
    QCOMPARE(run().size(), 1);
    QCOMPARE(TextsOf(pressImage(30, 20)), QStringList{initialMessage(1)});
}

void TestWindow::about()
{
    const QList<SeenBox> boxes =
        AnswerBoxes([&] { control<TButton>("bnAbout")->click(); },
                    [](TMessageForm *box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].Caption, Application->Title());
    QCOMPARE(boxes[0].Caption, TitleFromFileName(QCoreApplication::applicationFilePath()));
    QVERIFY(!boxes[0].StopIcon);
    const QStringList lines = boxes[0].Text.split(u"\r\n"_s);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], u"Zorvel"_s);
    QVERIFY(lines[1].contains(u"2026"));
    QCOMPARE(control<TLabel>("lbPrihod")->text(), QString());
}

void TestWindow::glyphsAndIcon_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("glyph");
    QTest::newRow("enabled") << true << u":/res/close.png"_s;
    QTest::newRow("disabled") << false << u":/res/close-disabled.png"_s;
}

// The pictures are built into the program and drawn where they belong.
void TestWindow::glyphsAndIcon()
{
    QFETCH(bool, enabled);
    QFETCH(QString, glyph);
    const QImage picture(glyph);
    QCOMPARE(picture.size(), QSize(18, 18));
    auto *close = control<TBitBtn>("bbClose");
    close->setEnabled(enabled);
    QVERIFY(containsImage(close->grab().toImage(), picture));
    close->setEnabled(true);

    const QImage icon(u":/res/zorvel.png"_s);
    QCOMPARE(icon.size(), QSize(16, 16));
    QCOMPARE(form->windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
             icon.convertToFormat(QImage::Format_ARGB32));
}

void TestWindow::hintTimings()
{
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
}

ZORVEL_GUI_TEST_MAIN(TestWindow)
#include "tst_window.moc"
