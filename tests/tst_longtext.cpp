// A date field with a long text, which it shows and edits itself, against a
// line edit of Qt's with the same text: every key does the same to the text,
// the cursor and the selection.

#include "guitest.h"

#include "platform/controls.h"
#include "platform/longtext.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Words, blanks, punctuation, Cyrillic, digits and a surrogate pair.
QString longText(qsizetype length)
{
    const QString piece = u"Пример текста, 12 ab-cd  (x.y) 😀 "_s;
    QString text;
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

struct TKey
{
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    QString Text = {};
};

using TKeys = QList<TKey>;

const TKey Ctrl(Qt::Key key)
{
    return {key, Qt::ControlModifier};
}

const TKey Shift(Qt::Key key)
{
    return {key, Qt::ShiftModifier};
}

} // namespace

Q_DECLARE_METATYPE(TKeys)

class TstLongText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysDoAsQtsLineEdit_data();
    void keysDoAsQtsLineEdit();
    void showsItselfOnlyWhileLong();
    void bigEditUndoneUntilTheNextEdit();
    void undoAndRedoAtLength();
    void cursorShownAtAnyLength();
    void inputMethodsSeeTheTextAroundTheCursor();

private:
    void press(QWidget *widget, const TKeys &keys);

    std::unique_ptr<QWidget> FWindow;
    TEdit *FEdit = nullptr;
    QLineEdit *FOracle = nullptr;
};

void TstLongText::init()
{
    FailOnConnectionWarnings();
    FWindow = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(FWindow.get());
    FEdit = new TEdit;
    FOracle = new QLineEdit;
    FOracle->setMaxLength(INT_MAX);
    layout->addWidget(FEdit);
    layout->addWidget(FOracle);
    FWindow->resize(300, 40);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
}

void TstLongText::cleanup()
{
    FWindow.reset();
}

void TstLongText::press(QWidget *widget, const TKeys &keys)
{
    widget->setFocus();
    for (const TKey &key : keys) {
        if (!key.Text.isEmpty()) {
            for (const QChar c : key.Text)
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        } else
            QTest::keyClick(widget, key.Key, key.Modifiers);
    }
}

void TstLongText::keysDoAsQtsLineEdit_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<TKeys>("keys");

    const int end = 5000;
    QTest::newRow("right, left") << 10 << TKeys{{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Left}};
    QTest::newRow("over a surrogate pair")
        << 33 << TKeys{{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Left}, {Qt::Key_Backspace}};
    QTest::newRow("select by characters")
        << 20 << TKeys{Shift(Qt::Key_Right), Shift(Qt::Key_Right), Shift(Qt::Key_Left)};
    QTest::newRow("right from a selection")
        << 20 << TKeys{Shift(Qt::Key_Left), Shift(Qt::Key_Left), {Qt::Key_Right}};
    QTest::newRow("left from a selection")
        << 20 << TKeys{Shift(Qt::Key_Right), Shift(Qt::Key_Right), {Qt::Key_Left}};
    QTest::newRow("words forward") << 0
                                   << TKeys{Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right),
                                            Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right)};
    QTest::newRow("words back from the end")
        << end
        << TKeys{Ctrl(Qt::Key_Left), Ctrl(Qt::Key_Left), Ctrl(Qt::Key_Left), Ctrl(Qt::Key_Left)};
    QTest::newRow("select words") << 40
                                  << TKeys{{Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
                                           {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
                                           {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier}};
    QTest::newRow("delete, backspace") << 100 << TKeys{{Qt::Key_Delete}, {Qt::Key_Backspace}};
    QTest::newRow("delete words") << 100 << TKeys{Ctrl(Qt::Key_Delete), Ctrl(Qt::Key_Backspace)};
    QTest::newRow("home, end, typed")
        << 50 << TKeys{{Qt::Key_Home}, {{}, {}, u"7"_s}, {Qt::Key_End}, {{}, {}, u"год"_s}};
    QTest::newRow("typed over a selection")
        << 60 << TKeys{Shift(Qt::Key_Right), Shift(Qt::Key_Right), {{}, {}, u"x"_s}};
    QTest::newRow("undo, redo") << 70
                                << TKeys{{{}, {}, u"abc"_s},
                                         {Qt::Key_Backspace},
                                         Ctrl(Qt::Key_Z),
                                         Ctrl(Qt::Key_Z),
                                         {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}};
    const TKey redo = {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
    QTest::newRow("backspaces undone and redone as one")
        << 70
        << TKeys{
               {Qt::Key_Backspace}, {Qt::Key_Backspace}, {Qt::Key_Backspace}, Ctrl(Qt::Key_Z), redo,
               Ctrl(Qt::Key_Z)};
    QTest::newRow("deletes, then typed")
        << 70 << TKeys{{Qt::Key_Delete}, {Qt::Key_Delete}, {{}, {}, u"xy"_s},
                       Ctrl(Qt::Key_Z),  Ctrl(Qt::Key_Z),  redo};
    QTest::newRow("typed over a selection, undone")
        << 60
        << TKeys{Shift(Qt::Key_Right), Shift(Qt::Key_Right), {{}, {}, u"qw"_s}, Ctrl(Qt::Key_Z)};
    QTest::newRow("selection deleted, typed, undone")
        << 60 << TKeys{Shift(Qt::Key_Left), Shift(Qt::Key_Left), {Qt::Key_Delete},
                       {{}, {}, u"7"_s},    Ctrl(Qt::Key_Z),     redo};
    QTest::newRow("word deleted, undone") << 104 << TKeys{Ctrl(Qt::Key_Backspace), Ctrl(Qt::Key_Z)};
    QTest::newRow("cut, undone, redone") << 80
                                         << TKeys{Shift(Qt::Key_Right), Shift(Qt::Key_Right),
                                                  Ctrl(Qt::Key_X), Ctrl(Qt::Key_Z), redo};
    QTest::newRow("typed around a cursor move") << 70 << TKeys{{{}, {}, u"ab"_s},
                                                               {Qt::Key_Left},
                                                               {{}, {}, u"c"_s},
                                                               Ctrl(Qt::Key_Z),
                                                               Ctrl(Qt::Key_Z),
                                                               redo,
                                                               redo};
    QTest::newRow("pasted, typed, undone")
        << 90 << TKeys{Shift(Qt::Key_Left), Shift(Qt::Key_Left), Ctrl(Qt::Key_C), {Qt::Key_End},
                       Ctrl(Qt::Key_V),     {{}, {}, u"5"_s},    Ctrl(Qt::Key_Z), Ctrl(Qt::Key_Z)};
    QTest::newRow("undone past the start, a new edit drops the redo")
        << 70 << TKeys{{{}, {}, u"a"_s}, Ctrl(Qt::Key_Z), Ctrl(Qt::Key_Z), {{}, {}, u"b"_s}, redo,
                       Ctrl(Qt::Key_Z)};
    QTest::newRow("cut, paste") << 80
                                << TKeys{Shift(Qt::Key_Right),
                                         Shift(Qt::Key_Right),
                                         Ctrl(Qt::Key_X),
                                         {Qt::Key_End},
                                         Ctrl(Qt::Key_V)};
    QTest::newRow("copy, paste") << 90
                                 << TKeys{Shift(Qt::Key_Left),
                                          Shift(Qt::Key_Left),
                                          Ctrl(Qt::Key_C),
                                          {Qt::Key_Home},
                                          Ctrl(Qt::Key_V)};
    QTest::newRow("select all, typed") << 0 << TKeys{Ctrl(Qt::Key_A), {{}, {}, u"10"_s}};
    // Edits of more characters at once than the field keeps as Qt does.
    QTest::newRow("all deleted, undone, redone, undone")
        << 0 << TKeys{Ctrl(Qt::Key_A), {Qt::Key_Delete}, Ctrl(Qt::Key_Z), redo, Ctrl(Qt::Key_Z)};
    QTest::newRow("all deleted, typed, undone twice") << 0
                                                      << TKeys{Ctrl(Qt::Key_A),
                                                               {Qt::Key_Backspace},
                                                               Ctrl(Qt::Key_Z),
                                                               {{}, {}, u"5"_s},
                                                               Ctrl(Qt::Key_Z)};
    QTest::newRow("all copied, pasted at the end, undone, redone, undone")
        << 0 << TKeys{Ctrl(Qt::Key_A), Ctrl(Qt::Key_C), {Qt::Key_End},
                      Ctrl(Qt::Key_V), Ctrl(Qt::Key_Z), redo,
                      Ctrl(Qt::Key_Z)};
    QTest::newRow("all cut, undone")
        << 0 << TKeys{Ctrl(Qt::Key_A), Ctrl(Qt::Key_X), Ctrl(Qt::Key_Z)};
}

void TstLongText::keysDoAsQtsLineEdit()
{
    QFETCH(int, start);
    QFETCH(TKeys, keys);
    const QString text = longText(5000);
    FEdit->setText(text);
    FOracle->setText(text);
    for (QLineEdit *edit : {static_cast<QLineEdit *>(FEdit), FOracle})
        edit->setCursorPosition(start);
    QVERIFY(FEdit->LongTextBox(0).has_value());
    // The field's clipboard and the oracle's are the same: each starts empty.
    QGuiApplication::clipboard()->clear();
    press(FEdit, keys);
    const QString field = FEdit->text();
    const int fieldCursor = FEdit->cursorPosition();
    const int fieldStart = FEdit->selectionStart();
    const int fieldLength = FEdit->selectionLength();
    const QString fieldClip = QGuiApplication::clipboard()->text();
    QGuiApplication::clipboard()->clear();
    press(FOracle, keys);
    QCOMPARE(field, FOracle->text());
    QCOMPARE(fieldCursor, FOracle->cursorPosition());
    QCOMPARE(fieldStart, FOracle->selectionStart());
    QCOMPARE(fieldLength, FOracle->selectionLength());
    QCOMPARE(fieldClip, QGuiApplication::clipboard()->text());
}

void TstLongText::showsItselfOnlyWhileLong()
{
    // Typed past the length where the field takes over, then back below half of it.
    FEdit->setText(longText(TLongText::LongFrom - 1));
    FEdit->end(false);
    QVERIFY(!FEdit->LongTextBox(0));
    press(FEdit, {{{}, {}, u"12"_s}});
    QVERIFY(FEdit->LongTextBox(0));
    QCOMPARE(FEdit->text(), longText(TLongText::LongFrom - 1) + u"12"_s);
    FEdit->setSelection(10, int(FEdit->text().size()) - 10 - 1000);
    press(FEdit, {{Qt::Key_Delete}});
    QVERIFY(!FEdit->LongTextBox(0));
    QCOMPARE(FEdit->text().size(), 1010);
    QCOMPARE(FEdit->cursorPosition(), 10);
}

void TstLongText::bigEditUndoneUntilTheNextEdit()
{
    // Ten thousand characters pasted at once undo and redo as one step while
    // they are the last edit; a key typed after them ends that, as it ends
    // the history before them, so that the field keeps no record of the paste.
    const TKey redo = {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
    FEdit->setText(u"10"_s);
    FEdit->end(false);
    press(FEdit, {{{}, {}, u"7"_s}});
    QGuiApplication::clipboard()->setText(longText(10000));
    press(FEdit, {Ctrl(Qt::Key_V)});
    QCOMPARE(FEdit->text(), u"107"_s + longText(10000));
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), u"107"_s);
    QCOMPARE(FEdit->cursorPosition(), 3);
    press(FEdit, {redo});
    QCOMPARE(FEdit->text(), u"107"_s + longText(10000));
    QCOMPARE(FEdit->cursorPosition(), 10003);
    press(FEdit, {{{}, {}, u"8"_s}});
    QCOMPARE(FEdit->text(), u"107"_s + longText(10000) + u"8"_s);
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), u"107"_s + longText(10000));
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), u"107"_s + longText(10000));
}

void TstLongText::undoAndRedoAtLength()
{
    // Ten million characters, undone and redone in the field's own history
    // without handing the text to Qt's display; an undo that makes the text
    // short again stays in that history, and redo brings the long text back.
    const QString text = longText(10000000);
    FEdit->setText(text);
    FEdit->setCursorPosition(5000000);
    const TKey redo = {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
    press(FEdit, {{{}, {}, u"ab"_s}, {Qt::Key_Backspace}});
    QCOMPARE(FEdit->text().size(), text.size() + 1);
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text().mid(5000000, 3), u"ab"_s + text[5000000]);
    QCOMPARE(FEdit->cursorPosition(), 5000002);
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), text);
    QCOMPARE(FEdit->cursorPosition(), 5000000);
    QVERIFY(FEdit->LongTextBox(0));
    QVERIFY(FEdit->displayText().isEmpty());
    press(FEdit, {redo, redo});
    QCOMPARE(FEdit->text().mid(5000000, 2), u"a"_s + text[5000000]);
    QCOMPARE(FEdit->cursorPosition(), 5000001);

    // All of it deleted, then brought back selected, deleted again and back.
    FEdit->setText(text);
    press(FEdit, {Ctrl(Qt::Key_A), {Qt::Key_Delete}});
    QVERIFY(FEdit->text().isEmpty());
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), text);
    QCOMPARE(FEdit->selectedText().size(), text.size());
    QVERIFY(FEdit->displayText().isEmpty());
    press(FEdit, {redo});
    QVERIFY(FEdit->text().isEmpty());
    press(FEdit, {Ctrl(Qt::Key_Z), {Qt::Key_End}, {{}, {}, u"7"_s}});
    QCOMPARE(FEdit->text(), text + u"7"_s);
    QVERIFY(FEdit->displayText().isEmpty());

    // Four thousand characters removed from a text of 5,000, which leaves it
    // short: undone, redone and undone again.
    const QString middle = longText(5000);
    FEdit->setText(middle);
    FEdit->setSelection(500, 4000);
    press(FEdit, {{Qt::Key_Delete}});
    QVERIFY(!FEdit->LongTextBox(0));
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), middle);
    QCOMPARE(FEdit->selectedText(), middle.mid(500, 4000));
    press(FEdit, {redo});
    QCOMPARE(FEdit->text(), middle.left(500) + middle.mid(4500));
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), middle);
    // A key typed by Qt's own display hands undo back to Qt's history, which
    // undoes the key with the removal before it, as its own grouping has it.
    FEdit->setSelection(500, 4000);
    press(FEdit, {{Qt::Key_Delete}, {{}, {}, u"9"_s}});
    QCOMPARE(FEdit->text(), middle.left(500) + u"9"_s + middle.mid(4500));
    press(FEdit, {Ctrl(Qt::Key_Z)});
    QCOMPARE(FEdit->text(), middle);
}

void TstLongText::cursorShownAtAnyLength()
{
    // Wherever the cursor goes in a text of a million characters, the field
    // shows the text around it, with the cursor inside the field.
    FEdit->setText(longText(1000000));
    FEdit->setFocus();
    for (const TKeys &keys :
         {TKeys{{Qt::Key_Home}}, TKeys{{Qt::Key_End}}, TKeys{Ctrl(Qt::Key_Left)},
          TKeys{{Qt::Key_Home}, Ctrl(Qt::Key_Right), Ctrl(Qt::Key_Right)}}) {
        press(FEdit, keys);
        const QRect box = *FEdit->LongTextBox(std::max(0, FEdit->cursorPosition() - 1));
        QVERIFY2(box.right() <= FEdit->width() && box.left() >= 0,
                 qPrintable(u"the character before the cursor at %1, %2 wide"_s.arg(box.x()).arg(
                     box.width())));
        const QImage shown = FEdit->grab().toImage();
        int inked = 0;
        for (int x = 0; x < shown.width(); ++x)
            inked += qGray(shown.pixel(x, shown.height() / 2)) < 100;
        QVERIFY2(inked > 0, "no text shown");
    }
}

void TstLongText::inputMethodsSeeTheTextAroundTheCursor()
{
    // The stretch around the cursor, with the cursor's place in it, rather than
    // a million characters at each question.
    const QString text = longText(1000000);
    FEdit->setText(text);
    FEdit->setFocus();
    FEdit->setSelection(500000, -10);
    const QString around = FEdit->inputMethodQuery(Qt::ImSurroundingText).toString();
    const int cursor = FEdit->inputMethodQuery(Qt::ImCursorPosition).toInt();
    const int anchor = FEdit->inputMethodQuery(Qt::ImAnchorPosition).toInt();
    QVERIFY(around.size() <= 4096);
    QCOMPARE(around.mid(cursor, 100), text.mid(FEdit->cursorPosition(), 100));
    QCOMPARE(around.mid(cursor, anchor - cursor), FEdit->selectedText());
    QCOMPARE(FEdit->inputMethodQuery(Qt::ImTextBeforeCursor).toString() +
                 FEdit->inputMethodQuery(Qt::ImTextAfterCursor).toString(),
             around);
    QVERIFY(
        FEdit->rect().contains(FEdit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
}

ZORVEL_GUI_TEST_MAIN(TstLongText)
#include "tst_longtext.moc"
