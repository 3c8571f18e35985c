#include "guitest.h"

#include "platform/accessibletext.h"
#include "platform/controls.h"
#include "platform/longtext.h"

#include <QAccessible>
#include <QLibrary>
#include <QLineEdit>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <climits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Boundary = QAccessible::TextBoundaryType;

constexpr Boundary AllBoundaries[] = {QAccessible::CharBoundary,     QAccessible::WordBoundary,
                                      QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                      QAccessible::LineBoundary,     QAccessible::NoBoundary};

// Texts for the properties every answer keeps: scripts, blanks, punctuation,
// surrogate pairs, combining marks, emoji sequences, broken surrogates.
const QStringList PropertyTexts = {
    QString(),
    u"10"_s,
    u"1978"_s,
    u"год 😀 年"_s,
    u"  7 "_s,
    u" "_s,
    u"Раз. Два? Три"_s,
    u"e\u0301te\u0301"_s,
    u"👍🏽 ok 👨‍👩‍👧"_s,
    u"🇷🇺🇩🇪"_s,
    u"שלום עולם"_s,
    u"مرحبا بالعالم"_s,
    u"สวัสดีครับ"_s,
    u"สวัสดี😀"_s,
    u"年年年 年"_s,
    u"a,b;c...d--e"_s,
    u"\t\r\n\u2028x"_s,
    QString(QChar(0xD83D)) + u"a"_s + QString(QChar(0xDE00)) + QString(QChar(0xD83D)),
};

QString spanText(const QString &text, TTextSpan span)
{
    return span.Start < 0 ? QString() : text.mid(span.Start, span.End - span.Start);
}

bool splitsPair(const QString &text, int offset)
{
    return offset > 0 && offset < text.size() && text[offset - 1].isHighSurrogate() &&
           text[offset].isLowSurrogate();
}

} // namespace

char *toString(const TTextSpan &span)
{
    return qstrdup(QByteArray::number(span.Start) + ".." + QByteArray::number(span.End));
}

class TestAccessibleText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fieldsGetTheInterface();
    void units_data();
    void units();
    void unitProperties();
    void specialAndOutsideOffsets();
    void longTexts();
    void attributeRunHoldsEveryOffset();
    void caretAndSelection();
    void editing();
    void editedTextTakesOnlyItsOwnSize_data();
    void editedTextTakesOnlyItsOwnSize();
    void characterBoxes();
    void longFieldReadAsItIs();
    void qtStillNeedsTheWorkarounds();

private:
    QAccessibleTextInterface *text() const { return FAccessible->textInterface(); }
    QAccessibleEditableTextInterface *editable() const
    {
        return FAccessible->editableTextInterface();
    }

    std::unique_ptr<TForm> FWindow;
    TEdit *FEdit = nullptr;
    QAccessibleInterface *FAccessible = nullptr;
};

void TestAccessibleText::init()
{
    FWindow = std::make_unique<TForm>();
    FWindow->resize(200, 60);
    // The program's window font, whatever the system's default (Qt's
    // offscreen platform on Windows takes a monospaced one).
    FWindow->setFont(QFont(u"MS Sans Serif"_s, 8));
    auto *label = new TLabel(FWindow.get());
    label->setText(u"&День:"_s);
    FEdit = new TEdit(FWindow.get());
    FEdit->setGeometry(56, 20, 25, 21);
    label->setBuddy(FEdit);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FAccessible = QAccessible::queryAccessibleInterface(FEdit);
    QVERIFY(FAccessible);
}

void TestAccessibleText::cleanup()
{
    FWindow.reset();
    FEdit = nullptr;
    FAccessible = nullptr;
}

void TestAccessibleText::fieldsGetTheInterface()
{
    QVERIFY(dynamic_cast<TEditAccessible *>(FAccessible));
    QCOMPARE(FAccessible->role(), QAccessible::EditableText);
    QVERIFY(text());
    QVERIFY(editable());
    // The name comes from the buddy label, without its "&"; one given to the
    // field itself goes first.
    QCOMPARE(FAccessible->text(QAccessible::Name), u"День:"_s);
    FEdit->setAccessibleName(u"День"_s);
    QCOMPARE(FAccessible->text(QAccessible::Name), u"День"_s);
    FEdit->setToolTip(u"Ввод дня рождения"_s);
    QCOMPARE(FAccessible->text(QAccessible::Description), u"Ввод дня рождения"_s);
    FEdit->setText(u"10"_s);
    QCOMPARE(FAccessible->text(QAccessible::Value), u"10"_s);

    const QAccessible::State state = FAccessible->state();
    QVERIFY(state.editable);
    QVERIFY(state.focusable);
    QVERIFY(state.selectableText);
    QVERIFY(!state.readOnly);
    QVERIFY(!state.multiLine);
    QVERIFY(!state.passwordEdit);
    FEdit->setFocus();
    QVERIFY(FAccessible->state().focused);

    // Only the fields: other widgets keep Qt's own interfaces.
    QVERIFY(!dynamic_cast<TEditAccessible *>(QAccessible::queryAccessibleInterface(FWindow.get())));

    QAccessibleActionInterface *actions = FAccessible->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::setFocusAction()});
    FEdit->clearFocus();
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(FEdit->hasFocus());
}

void TestAccessibleText::units_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<TTextSpan>("before");
    QTest::addColumn<TTextSpan>("at");
    QTest::addColumn<TTextSpan>("after");

    const int c = QAccessible::CharBoundary;
    const int w = QAccessible::WordBoundary;
    const int s = QAccessible::SentenceBoundary;
    const int l = QAccessible::LineBoundary;
    const int p = QAccessible::ParagraphBoundary;
    const int n = QAccessible::NoBoundary;
    const auto row = [](const char *name, const QString &content, int boundary, int offset,
                        TTextSpan before, TTextSpan at, TTextSpan after) {
        QTest::newRow(name) << content << boundary << offset << before << at << after;
    };
    const QString ten = u"10"_s;
    row("10 char 0", ten, c, 0, {0, 0}, {0, 1}, {1, 2});
    row("10 char 1", ten, c, 1, {0, 1}, {1, 2}, {2, 2});
    row("10 char at end", ten, c, 2, {1, 2}, {2, 2}, {2, 2});
    row("10 word 0", ten, w, 0, {0, 0}, {0, 2}, {2, 2});
    row("10 word at end", ten, w, 2, {0, 0}, {0, 2}, {2, 2});
    row("10 line 1", ten, l, 1, {0, 0}, {0, 2}, {2, 2});
    row("10 paragraph at end", ten, p, 2, {0, 0}, {0, 2}, {2, 2});
    row("10 no boundary", ten, n, 0, {0, 0}, {0, 2}, {2, 2});

    // г о д ␠ 😀(two code units) ␠ 年
    const QString mixed = u"год 😀 年"_s;
    row("mixed char in a pair", mixed, c, 5, {3, 4}, {4, 6}, {6, 7});
    row("mixed char before a pair", mixed, c, 6, {4, 6}, {6, 7}, {7, 8});
    row("mixed word 2", mixed, w, 2, {0, 0}, {0, 4}, {4, 7});
    row("mixed word on the blank", mixed, w, 3, {0, 0}, {0, 4}, {4, 7});
    row("mixed word emoji", mixed, w, 5, {0, 4}, {4, 7}, {7, 8});
    row("mixed word ideograph", mixed, w, 7, {4, 7}, {7, 8}, {8, 8});
    row("mixed word at end", mixed, w, 8, {4, 7}, {7, 8}, {8, 8});
    row("mixed sentence", mixed, s, 4, {0, 0}, {0, 8}, {8, 8});
    row("mixed line at end", mixed, l, 8, {0, 0}, {0, 8}, {8, 8});

    const QString blanks = u"  7 "_s;
    row("blanks before the word", blanks, w, 1, {0, 0}, {0, 2}, {2, 4});
    row("blanks the word", blanks, w, 2, {0, 2}, {2, 4}, {4, 4});
    row("blanks word at end", blanks, w, 4, {0, 2}, {2, 4}, {4, 4});
    row("blanks char at end", blanks, c, 4, {3, 4}, {4, 4}, {4, 4});
    row("blanks only", u"   "_s, w, 1, {0, 0}, {0, 3}, {3, 3});

    const QString sentences = u"Раз. Два? Три"_s;
    row("sentence first", sentences, s, 4, {0, 0}, {0, 5}, {5, 10});
    row("sentence second", sentences, s, 5, {0, 5}, {5, 10}, {10, 13});
    row("sentence at end", sentences, s, 13, {5, 10}, {10, 13}, {13, 13});
    row("words with punctuation", sentences, w, 9, {0, 5}, {5, 10}, {10, 13});

    row("combining mark", u"e\u0301x"_s, c, 1, {0, 0}, {0, 2}, {2, 3});
    row("skin tone", u"👍🏽 ok"_s, c, 2, {0, 0}, {0, 4}, {4, 5});
    row("comma between words", u"a,b"_s, w, 1, {0, 0}, {0, 2}, {2, 3});
    // Qt's own boundaries fall inside the emoji's pair after Thai text.
    row("Thai then emoji", u"สวัสดี😀"_s, c, 7, {4, 6}, {6, 8}, {8, 8});

    for (const int boundary : {c, w, s, l, p, n})
        row(qPrintable(u"empty %1"_s.arg(boundary)), QString(), boundary, 0, {0, 0}, {0, 0},
            {0, 0});
}

void TestAccessibleText::units()
{
    QFETCH(QString, content);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(TTextSpan, before);
    QFETCH(TTextSpan, at);
    QFETCH(TTextSpan, after);

    FEdit->setText(content);
    const auto type = Boundary(boundary);
    const struct
    {
        TTextSpan Want;
        QString (QAccessibleTextInterface::*Ask)(int, Boundary, int *, int *) const;
    } questions[] = {{before, &QAccessibleTextInterface::textBeforeOffset},
                     {at, &QAccessibleTextInterface::textAtOffset},
                     {after, &QAccessibleTextInterface::textAfterOffset}};
    for (const auto &question : questions) {
        int start = -3;
        int end = -3;
        const QString got = (text()->*question.Ask)(offset, type, &start, &end);
        QCOMPARE((TTextSpan{start, end}), question.Want);
        QCOMPARE(got, spanText(content, question.Want));
    }
}

// For every text, kind and offset from 0 to the length: the unit at the offset
// holds it, the units follow one another without gaps and cover the text, the
// neighbours before and after touch the unit, no answer splits a surrogate pair.
void TestAccessibleText::unitProperties()
{
    for (const QString &content : PropertyTexts) {
        const int length = int(content.size());
        for (const Boundary boundary : AllBoundaries) {
            const auto ask = [&](int offset, TTextSide side) {
                return TextUnit(content, offset, boundary, side);
            };
            const auto where = [&](int offset) {
                return u"boundary %1 in %2 at %3"_s.arg(int(boundary))
                    .arg(content)
                    .arg(offset)
                    .toUtf8();
            };
            int covered = 0;
            for (int offset = 0; offset <= length; ++offset) {
                const TTextSpan at = ask(offset, TTextSide::At);
                const TTextSpan before = ask(offset, TTextSide::Before);
                const TTextSpan after = ask(offset, TTextSide::After);
                QVERIFY2(at.Start <= offset && offset <= at.End, where(offset).constData());
                if (offset < length)
                    QVERIFY2(offset < at.End, where(offset).constData());
                else if (boundary == QAccessible::CharBoundary || length == 0)
                    QVERIFY2((at == TTextSpan{length, length}), where(offset).constData());
                else
                    QVERIFY2(at.Start < at.End && at.End == length, where(offset).constData());
                if (boundary != QAccessible::CharBoundary &&
                    boundary != QAccessible::WordBoundary &&
                    boundary != QAccessible::SentenceBoundary)
                    QVERIFY2((at == TTextSpan{0, length}), where(offset).constData());

                const TTextSpan head = at.Start < at.End ? at : TTextSpan{length, length};
                if (head.Start == 0)
                    QVERIFY2((before == TTextSpan{0, 0}), where(offset).constData());
                else
                    QVERIFY2(before.Start < before.End && before.End == head.Start &&
                                 ask(before.Start, TTextSide::At) == before,
                             where(offset).constData());
                if (at.End == length)
                    QVERIFY2((after == TTextSpan{length, length}), where(offset).constData());
                else
                    QVERIFY2(after.Start == at.End && after.Start < after.End &&
                                 ask(after.Start, TTextSide::At) == after,
                             where(offset).constData());
                for (const TTextSpan span : {at, before, after})
                    QVERIFY2(!splitsPair(content, span.Start) && !splitsPair(content, span.End),
                             where(offset).constData());

                if (offset == covered && offset < length) {
                    QVERIFY2(at.Start == covered, where(offset).constData());
                    covered = at.End;
                }
            }
            QVERIFY2(covered == length, where(covered).constData());
        }
    }
}

void TestAccessibleText::specialAndOutsideOffsets()
{
    FEdit->setText(u"год 😀 年"_s);
    FEdit->setCursorPosition(5);
    int start = 0;
    int end = 0;
    for (const Boundary boundary : AllBoundaries) {
        // -1 asks about the end of the text, -2 about the caret.
        for (const auto &[special, meaning] : {std::pair{-1, 8}, std::pair{-2, 5}}) {
            int wantStart = 0;
            int wantEnd = 0;
            const QString want = text()->textAtOffset(meaning, boundary, &wantStart, &wantEnd);
            QCOMPARE(text()->textAtOffset(special, boundary, &start, &end), want);
            QCOMPARE((TTextSpan{start, end}), (TTextSpan{wantStart, wantEnd}));
            text()->textBeforeOffset(meaning, boundary, &wantStart, &wantEnd);
            text()->textBeforeOffset(special, boundary, &start, &end);
            QCOMPARE((TTextSpan{start, end}), (TTextSpan{wantStart, wantEnd}));
        }
        for (const int outside : {-3, -100, INT_MIN, 9, 100, INT_MAX}) {
            QCOMPARE(text()->textAtOffset(outside, boundary, &start, &end), QString());
            QCOMPARE((TTextSpan{start, end}), TTextSpan{});
            QCOMPARE(text()->textBeforeOffset(outside, boundary, &start, &end), QString());
            QCOMPARE((TTextSpan{start, end}), TTextSpan{});
            QCOMPARE(text()->textAfterOffset(outside, boundary, &start, &end), QString());
            QCOMPARE((TTextSpan{start, end}), TTextSpan{});
        }
    }
}

// A million characters: the answers near the ends and in the middle.
void TestAccessibleText::longTexts()
{
    const int n = 1'000'000;
    const QString words = u"1978 "_s.repeated(n / 5);
    const QString oneWord(n, u'7');
    const QString blanks(n, u' ');
    for (const int offset : {0, 1, 4, 5, n / 2 + 3, n - 1}) {
        const int word = offset - offset % 5;
        QCOMPARE(TextUnit(words, offset, QAccessible::WordBoundary, TTextSide::At),
                 (TTextSpan{word, word + 5}));
        QCOMPARE(TextUnit(oneWord, offset, QAccessible::WordBoundary, TTextSide::At),
                 (TTextSpan{0, n}));
        QCOMPARE(TextUnit(blanks, offset, QAccessible::WordBoundary, TTextSide::Before),
                 (TTextSpan{0, 0}));
        QCOMPARE(TextUnit(oneWord, offset, QAccessible::CharBoundary, TTextSide::After),
                 (offset + 1 < n ? TTextSpan{offset + 1, offset + 2} : TTextSpan{n, n}));
        QCOMPARE(TextUnit(words, offset, QAccessible::SentenceBoundary, TTextSide::At),
                 (TTextSpan{0, n}));
    }
    QCOMPARE(TextUnit(words, n, QAccessible::WordBoundary, TTextSide::At), (TTextSpan{n - 5, n}));
    QCOMPARE(TextUnit(blanks, n, QAccessible::WordBoundary, TTextSide::At), (TTextSpan{0, n}));

    // And through the field, where the end of the text is asked for most.
    FEdit->setText(words);
    int start = 0;
    int end = 0;
    QCOMPARE(text()->textAtOffset(n, QAccessible::WordBoundary, &start, &end), u"1978 "_s);
    QCOMPARE((TTextSpan{start, end}), (TTextSpan{n - 5, n}));
    QCOMPARE(text()->textBeforeOffset(-1, QAccessible::CharBoundary, &start, &end), u" "_s);
    QCOMPARE(text()->characterCount(), n);
}

void TestAccessibleText::attributeRunHoldsEveryOffset()
{
    // The run says the field's language, as its locale gives it.
    FEdit->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    for (const QString &content : {u"10"_s, u"1978"_s, u"abc"_s, u"год 😀 年"_s, QString()}) {
        FEdit->setText(content);
        const int length = int(content.size());
        int start = -3;
        int end = -3;
        for (int offset = 0; offset <= length; ++offset) {
            QCOMPARE(text()->attributes(offset, &start, &end), u"language:ru-RU;"_s);
            QCOMPARE((TTextSpan{start, end}), (TTextSpan{0, length}));
        }
        for (const int outside : {-1, length + 1, INT_MAX}) {
            text()->attributes(outside, &start, &end);
            QCOMPARE((TTextSpan{start, end}), TTextSpan{});
        }
    }
    FEdit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    int start = 0;
    int end = 0;
    QCOMPARE(text()->attributes(0, &start, &end), u"language:de-DE;"_s);
}

void TestAccessibleText::caretAndSelection()
{
    FEdit->setText(u"год 😀 年"_s);
    text()->setCursorPosition(3);
    QCOMPARE(text()->cursorPosition(), 3);
    QCOMPARE(FEdit->cursorPosition(), 3);
    QCOMPARE(text()->selectionCount(), 0);

    int start = 0;
    int end = 0;
    text()->setSelection(0, 1, 6);
    QCOMPARE(FEdit->selectedText(), u"од 😀"_s);
    QCOMPARE(text()->selectionCount(), 1);
    text()->selection(0, &start, &end);
    QCOMPARE((TTextSpan{start, end}), (TTextSpan{1, 6}));
    text()->selection(1, &start, &end);
    QCOMPARE((TTextSpan{start, end}), (TTextSpan{0, 0}));
    text()->setSelection(1, 0, 2); // a line edit has one selection only
    QCOMPARE(FEdit->selectedText(), u"од 😀"_s);

    text()->removeSelection(0);
    QCOMPARE(text()->selectionCount(), 0);
    QVERIFY(!FEdit->hasSelectedText());
    text()->addSelection(4, 8);
    QCOMPARE(FEdit->selectedText(), u"😀 年"_s);
    // Selected backwards, the caret stays at the start.
    text()->setSelection(0, 6, 1);
    text()->selection(0, &start, &end);
    QCOMPARE((TTextSpan{start, end}), (TTextSpan{1, 6}));
    QCOMPARE(text()->cursorPosition(), 1);

    FEdit->setText(u"1234567890"_s.repeated(20));
    text()->scrollToSubstring(150, 160);
    QCOMPARE(FEdit->cursorPosition(), 150);
    QCOMPARE(text()->text(148, 152), u"9012"_s);
    QCOMPARE(text()->text(5, 2), QString());
}

void TestAccessibleText::editing()
{
    FEdit->setText(u"10"_s);
    editable()->insertText(1, u"2"_s);
    QCOMPARE(FEdit->text(), u"120"_s);
    editable()->deleteText(0, 1);
    QCOMPARE(FEdit->text(), u"20"_s);
    editable()->replaceText(0, 2, u"год 😀"_s);
    QCOMPARE(FEdit->text(), u"год 😀"_s);
    QCOMPARE(text()->characterCount(), 6);
    // A screen reader's "set the text contents": everything replaced.
    editable()->replaceText(0, text()->characterCount(), u"1978"_s);
    QCOMPARE(FEdit->text(), u"1978"_s);
    FAccessible->setText(QAccessible::Value, u"12"_s);
    QCOMPARE(FEdit->text(), u"12"_s);
    QCOMPARE(FAccessible->text(QAccessible::Value), u"12"_s);
    QCOMPARE(text()->text(0, text()->characterCount()), u"12"_s);

    // Offsets from the ends of the int range: no overflow, nothing outside the text.
    QCOMPARE(text()->text(INT_MIN, INT_MAX), u"12"_s);
    editable()->replaceText(INT_MIN, INT_MAX, u"x"_s);
    editable()->deleteText(INT_MIN, INT_MAX);
    editable()->insertText(INT_MIN, u"x"_s);
    editable()->insertText(3, u"x"_s);
    editable()->insertText(INT_MAX, u"x"_s);
    QCOMPARE(FEdit->text(), u"12"_s);
    editable()->replaceText(1, INT_MAX, u"x"_s);
    QCOMPARE(FEdit->text(), u"1x"_s);
    editable()->deleteText(1, INT_MAX);
    QCOMPARE(FEdit->text(), u"1"_s);
    QVERIFY(text()->characterRect(INT_MAX).isNull());
}

void TestAccessibleText::editedTextTakesOnlyItsOwnSize_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("replaced") << 0 << u"1978"_s;
    QTest::newRow("deleted") << 1 << u"12"_s;
    QTest::newRow("inserted into") << 2 << u"12x"_s;
}

// A long text replaced or cut down through the interface leaves the field a
// text that holds no room for what has gone (set the text contents, as screen
// readers and automation tools do, kept 20 MB of ten million characters).
void TestAccessibleText::editedTextTakesOnlyItsOwnSize()
{
    QFETCH(int, operation);
    QFETCH(QString, expected);
    const QString content = u"12"_s + u"Пример текста "_s.repeated(10000);
    FEdit->setText(content);
    const int all = text()->characterCount();
    switch (operation) {
    case 0:
        editable()->replaceText(0, all, u"1978"_s);
        break;
    case 1:
        editable()->deleteText(2, all);
        break;
    default:
        editable()->deleteText(2, all);
        editable()->insertText(2, u"x"_s);
    }
    QCOMPARE(FEdit->text(), expected);
    QVERIFY2(FEdit->text().capacity() < 1000,
             qPrintable(u"room for %1 characters"_s.arg(FEdit->text().capacity())));
}

// Each character's box, as a line edit of Qt's gives it: one after the other
// from the field's top-left corner, as high as the font, as wide as the
// character; nothing outside the text.
void TestAccessibleText::characterBoxes()
{
    const QPoint corner = FEdit->mapToGlobal(QPoint(0, 0));
    const QFontMetrics metrics(FEdit->font());
    for (const QString &content : {u"10"_s, u"1978"_s, u"год 年"_s}) {
        FEdit->setText(content);
        int x = corner.x();
        for (int offset = 0; offset < content.size(); ++offset) {
            const QRect box = text()->characterRect(offset);
            QVERIFY(qAbs(box.left() - x) <= 1);
            QCOMPARE(box.top(), corner.y());
            QCOMPARE(box.height(), metrics.height());
            QCOMPARE(box.width(), metrics.horizontalAdvance(content.mid(offset, 1)));
            x = box.left() + box.width();
        }
        for (const int outside : {-1, int(content.size()), INT_MAX})
            QVERIFY(text()->characterRect(outside).isNull());
    }
    // The field keeps no stale layout: a new text gets new boxes.
    FEdit->setText(u"1"_s);
    const int one = text()->characterRect(0).width();
    FEdit->setText(u"Ш"_s);
    QCOMPARE(text()->characterRect(0).width(), metrics.horizontalAdvance(u"Ш"_s));
    QVERIFY(one != metrics.horizontalAdvance(u"Ш"_s));
    FEdit->setText(u"Ш1"_s);
    QVERIFY(qAbs(text()->characterRect(1).left() - corner.x() -
                 metrics.horizontalAdvance(u"Ш"_s)) <= 1);
}

// A text too long for Qt's own display is shown by the field itself, with
// Qt's line edit told to show nothing: a screen reader still reads the text
// as it is, never as a password, with boxes where the field shows it.
void TestAccessibleText::longFieldReadAsItIs()
{
    FEdit->setGeometry(0, 20, 200, 21);
    const QString content = u"1978 "_s.repeated(TLongText::LongFrom / 5 + 1);
    const int length = int(content.size());
    FEdit->setText(content);
    QVERIFY(FEdit->LongTextBox(0));

    QCOMPARE(FAccessible->text(QAccessible::Value), content);
    QCOMPARE(text()->characterCount(), length);
    QCOMPARE(text()->text(5, 9), u"1978"_s);
    int start = 0;
    int end = 0;
    QCOMPARE(text()->textAtOffset(7, QAccessible::WordBoundary, &start, &end), u"1978 "_s);
    QCOMPARE((TTextSpan{start, end}), (TTextSpan{5, 10}));
    const QAccessible::State state = FAccessible->state();
    QVERIFY(state.editable);
    QVERIFY(!state.passwordEdit);

    // The caret is at the end, in view: the box of a character there lies in
    // the field and gives back its offset; the first character is out of view,
    // before the field.
    const QRect field(FEdit->mapToGlobal(QPoint(0, 0)), FEdit->size());
    const int last = length - 3;
    const QRect box = text()->characterRect(last);
    QVERIFY(!box.isEmpty());
    QVERIFY2(
        field.contains(box),
        qPrintable(u"%1,%2 %3x%4"_s.arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    // As with Qt's own boxes, the box is measured from the field's corner and
    // the offset from where the text is drawn, a frame and margin further on.
    QVERIFY(qAbs(text()->offsetAtPoint(QPoint(box.left() + 1, box.center().y())) - last) <= 1);
    const QRect first = text()->characterRect(0);
    QVERIFY(!first.isEmpty());
    QVERIFY(first.right() < field.left());

    editable()->insertText(0, u"x"_s);
    QCOMPARE(FEdit->text(), u"x"_s + content);
    editable()->replaceText(0, 5, u"12"_s);
    QCOMPARE(FEdit->text(), u"12"_s + content.mid(4));
    editable()->deleteText(0, 2);
    QCOMPARE(FEdit->text(), content.mid(4));
    FAccessible->setText(QAccessible::Value, u"10"_s);
    QCOMPARE(FEdit->text(), u"10"_s);
    QVERIFY(!FEdit->LongTextBox(0));
}

// What Qt gets wrong itself, asked of a plain line edit with Qt's own
// interface. Once a Qt passes one of these, its workaround can go.
void TestAccessibleText::qtStillNeedsTheWorkarounds()
{
    auto *plain = new QLineEdit(FWindow.get());
    QAccessibleTextInterface *qts = QAccessible::queryAccessibleInterface(plain)->textInterface();
    QVERIFY(qts);
    QVERIFY(!dynamic_cast<TEditAccessible *>(QAccessible::queryAccessibleInterface(plain)));

    plain->setText(u"10 20"_s);
    int start = 0;
    int end = 0;
    qts->attributes(1, &start, &end);
    QEXPECT_FAIL("", "Qt 6.4.2 and 6.8.2 give an empty attribute run at every offset", Continue);
    QCOMPARE((TTextSpan{start, end}), (TTextSpan{0, 5}));

    const QString thai = u"สวัสดี😀"_s;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, thai);
    graphemes.setPosition(7);
    // Qt breaks Thai text with libthai where it finds one (Linux has it,
    // Windows not), and that cut is the fault.
    if (QLibrary(u"thai"_s, 0).load())
        QEXPECT_FAIL("", "Qt 6.4.2 and 6.8.2 cut the emoji's surrogate pair after Thai letters",
                     Continue);
    QVERIFY(!graphemes.isAtBoundary());
}

ZORVEL_GUI_TEST_MAIN(TestAccessibleText)
#include "tst_accessibletext.moc"
