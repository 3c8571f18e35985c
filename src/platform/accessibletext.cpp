#include "accessibletext.h"

#include "controls.h"
#include "longtext.h"
#include "system.h"

#include <QFontMetrics>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool coversWholeText(QAccessible::TextBoundaryType boundary)
{
    return boundary != QAccessible::CharBoundary && boundary != QAccessible::WordBoundary &&
           boundary != QAccessible::SentenceBoundary;
}

char32_t codePointAt(const QString &text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

// What a word is made of: letters, digits, marks and pictographs (emoji among
// them). Blanks, punctuation and other symbols go with the word before them.
bool formsWords(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// The length from start to end, for offsets from anywhere in the int range.
int lengthBetween(int start, int end)
{
    return int(std::clamp<qint64>(qint64(end) - start, INT_MIN, INT_MAX));
}

// Tells where units of one kind start inside a text (never at 0 or the end:
// those are asked about by nobody).
class TUnitStarts
{
public:
    TUnitStarts(const QString &text, QAccessible::TextBoundaryType boundary)
        : FText(text), FWords(boundary == QAccessible::WordBoundary),
          FFinder(boundary == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                  : FWords                              ? QTextBoundaryFinder::Word
                                                        : QTextBoundaryFinder::Sentence,
                  text)
    {
    }

    bool operator()(int position)
    {
        // QTextBoundaryFinder puts a grapheme boundary between the halves of
        // a surrogate pair after Thai letters (Qt 6.4.2 and 6.8.2: at 7 in
        // "สวัสดี😀"); a character is never cut.
        if (FText[position].isLowSurrogate() && FText[position - 1].isHighSurrogate())
            return false;
        FFinder.setPosition(position);
        if (!FFinder.isAtBoundary())
            return false;
        return !FWords || formsWords(codePointAt(FText, position));
    }

private:
    const QString &FText;
    bool FWords;
    QTextBoundaryFinder FFinder;
};

} // namespace

TTextSpan TextUnit(const QString &text, int offset, QAccessible::TextBoundaryType boundary,
                   TTextSide side)
{
    const int length = int(std::min<qsizetype>(text.size(), INT_MAX));
    if (offset < 0 || offset > length)
        return {};
    if (length == 0)
        return {0, 0};

    TTextSpan at{0, length};
    if (coversWholeText(boundary)) {
        if (side == TTextSide::Before)
            return {0, 0};
        if (side == TTextSide::After)
            return {length, length};
        return at;
    }

    // Every search goes one way and stops at an end of the text.
    TUnitStarts isStart(text, boundary);
    const auto startAtOrBefore = [&](int position) {
        while (position > 0 && !isStart(position))
            --position;
        return position;
    };
    const auto nextStart = [&](int position) {
        ++position;
        while (position < length && !isStart(position))
            ++position;
        return position;
    };

    if (offset < length)
        at = {startAtOrBefore(offset), nextStart(offset)};
    else if (boundary == QAccessible::CharBoundary)
        at = {length, length};
    else
        at = {startAtOrBefore(length - 1), length};

    switch (side) {
    case TTextSide::Before:
        if (at.Start == 0)
            return {0, 0};
        return {startAtOrBefore(at.Start - 1), at.Start};
    case TTextSide::After:
        if (at.End == length)
            return {length, length};
        return {at.End, nextStart(at.End)};
    case TTextSide::At:
        break;
    }
    return at;
}

// TEditAccessible: Qt's line edit interface, restated.

TEditAccessible::TEditAccessible(TEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
{
    addControllingSignal(u"textChanged(const QString&)"_s);
    addControllingSignal(u"returnPressed()"_s);
}

TEditAccessible::~TEditAccessible() = default;

TEdit *TEditAccessible::edit() const
{
    return static_cast<TEdit *>(widget());
}

// The length without overflow, from offsets anywhere in the int range: Qt's
// own subtracts them in int (Qt 5 and 6 alike).
void TEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        edit()->setSelection(startOffset, lengthBetween(startOffset, endOffset));
}

// Workarounds for Qt's text questions.

QString TEditAccessible::unitText(int offset, QAccessible::TextBoundaryType boundaryType,
                                  TTextSide side, int *startOffset, int *endOffset) const
{
    const QString content = edit()->text();
    // By convention -2 asks about the caret and -1 about the end of the text.
    if (offset == -2)
        offset = cursorPosition();
    else if (offset == -1)
        offset = int(content.size());
    const TTextSpan unit = TextUnit(content, offset, boundaryType, side);
    *startOffset = unit.Start;
    *endOffset = unit.End;
    if (unit.Start < 0)
        return {};
    return content.mid(unit.Start, unit.End - unit.Start);
}

QString TEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int *startOffset, int *endOffset) const
{
    return unitText(offset, boundaryType, TTextSide::Before, startOffset, endOffset);
}

QString TEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    return unitText(offset, boundaryType, TTextSide::After, startOffset, endOffset);
}

QString TEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                      int *startOffset, int *endOffset) const
{
    return unitText(offset, boundaryType, TTextSide::At, startOffset, endOffset);
}

QString TEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // No formatting: one run, all of the text, at every offset in it, in the
    // field's language (IAccessible2's attribute, which Qt's AT-SPI bridge
    // hands on as AT-SPI's "language").
    const int length = characterCount();
    if (offset < 0 || offset > length) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = length;
    return u"language:"_s + widget()->locale().name().replace(u'_', u'-') + u';';
}

// The long text.

QString TEditAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value && !edit()->text().isEmpty())
        return edit()->text();
    if (t == QAccessible::Help && SystemReadsHelpText)
        return QAccessibleWidget::text(QAccessible::Description);
    return QAccessibleWidget::text(t);
}

void TEditAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t == QAccessible::Value)
        edit()->setText(text);
    else
        QAccessibleWidget::setText(t, text);
}

QAccessible::State TEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (edit()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    state.selectableText = true;
    return state;
}

QString TEditAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return {};
    return edit()->text().mid(startOffset, qsizetype(endOffset) - startOffset);
}

// Below TLongText::LongFrom, Qt's boxes restated: the character's place in the
// line as the field lays it out (Qt's own layout is private), measured from
// the field's top-left corner and its top text margin. Screen readers sort
// what they review into lines by these boxes; at the field's top the value is
// read on the line of its label.
const QTextLayout &TEditAccessible::layout() const
{
    const QString content = edit()->text();
    if (FLayout && FLayoutText.isSharedWith(content) && FLayout->font() == edit()->font())
        return *FLayout;

    // Laid out as the field lays out what it shows: one line, control
    // characters and line breaks shown as blanks.
    QString shown = content;
    for (QChar &c : shown) {
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter)
            c = u' ';
    }
    auto laidOut = std::make_unique<QTextLayout>(shown, edit()->font());
    QTextOption option;
    option.setTextDirection(edit()->layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    laidOut->setTextOption(option);
    laidOut->setCacheEnabled(true);
    laidOut->beginLayout();
    laidOut->createLine();
    laidOut->endLayout();
    FLayout = std::move(laidOut);
    FLayoutText = content;
    return *FLayout;
}

QRect TEditAccessible::characterRect(int offset) const
{
    if (offset < 0 || offset >= characterCount())
        return {};
    if (const std::optional<QRect> shown = edit()->LongTextBox(offset))
        return shown->translated(edit()->mapToGlobal(QPoint()));
    const QString ch = text(offset, offset + 1);
    const QFontMetrics metrics(edit()->font());
    QRect box(int(layout().lineAt(0).cursorToX(offset)), edit()->textMargins().top(),
              metrics.horizontalAdvance(ch), metrics.height());
    box.moveTo(edit()->mapToGlobal(box.topLeft()));
    return box;
}

int TEditAccessible::offsetAtPoint(const QPoint &point) const
{
    if (const std::optional<int> shown = edit()->LongTextOffsetAt(edit()->mapFromGlobal(point)))
        return *shown;
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

namespace {

// The text with startOffset to endOffset replaced in a string of its own size
// (QString's own edits of a copy of the field's whole text keep its capacity,
// so that ten million characters replaced by two kept 20 MB for as long as
// the field kept the result). A start outside the text changes nothing
// (QString's insert would pad the text with blanks up to it); an end beyond
// it is the text's end.
QString spliced(const QString &text, int startOffset, int endOffset, QStringView inserted)
{
    if (startOffset < 0 || startOffset > text.size())
        return text;
    return Spliced(text, startOffset, std::clamp<qsizetype>(endOffset, startOffset, text.size()),
                   inserted);
}

} // namespace

void TEditAccessible::deleteText(int startOffset, int endOffset)
{
    edit()->setText(spliced(edit()->text(), startOffset, endOffset, {}));
}

void TEditAccessible::insertText(int offset, const QString &text)
{
    edit()->setText(spliced(edit()->text(), offset, offset, text));
}

void TEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    edit()->setText(spliced(edit()->text(), startOffset, endOffset, text));
}

QAccessibleInterface *EditAccessibleFactory(const QString &className, QObject *object)
{
    if (className != u"TEdit")
        return nullptr;
    if (auto *edit = qobject_cast<TEdit *>(object))
        return new TEditAccessible(edit);
    return nullptr;
}
