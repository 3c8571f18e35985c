#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

#include <memory>

class QObject;
class QTextLayout;
class TEdit;

// A stretch of a text in UTF-16 offsets, from Start up to (not including) End.
// {-1, -1} stands for an offset that lies outside the text.
struct TTextSpan
{
    int Start = -1;
    int End = -1;

    bool operator==(const TTextSpan &) const = default;
};

// Which unit a question about an offset wants: the one before the unit at the
// offset, the unit at it, or the one after.
enum class TTextSide
{
    Before,
    At,
    After
};

// The unit of a single-line text that a screen reader asks for at an offset
// from 0 to the length of the text, inclusive.
//
// The units of each kind cover the whole text without gaps:
// - characters: user-perceived characters (a surrogate pair, a letter with its
//   combining marks, an emoji sequence are each one);
// - words: each runs from the start of a word to the start of the next, so it
//   takes the blanks and punctuation after it; blanks before the first word are
//   a unit of their own;
// - sentences: as Unicode cuts them;
// - lines, paragraphs and no boundary: the whole text, since the field has one line.
//
// The unit at an offset holds the offset: Start <= offset < End, except at the
// end of the text, where a character question answers with nothing there
// ({length, length}) and every other kind with the last unit. Where no unit
// lies before or after, the answer is empty at the start ({0, 0}) or at the
// end ({length, length}). An empty text answers {0, 0} at offset 0. Every
// answer takes time linear in the length of the text at most.
TTextSpan TextUnit(const QString &text, int offset, QAccessible::TextBoundaryType boundary,
                   TTextSide side);

// What screen readers see of a TEdit: its text, caret and selection, the
// units of its text at any offset, and editing.
//
// Qt's own interface for a line edit (QAccessibleLineEdit) is private, so this
// one implements Qt's public interfaces whole. Neither can it be wrapped: the
// interface a factory gives is the field's one interface in Qt's cache, and Qt
// makes no second one for the same field. The methods come in three groups.
class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface
{
public:
    explicit TEditAccessible(TEdit *edit);
    ~TEditAccessible() override;

    // Qt's line edit interface restated on QLineEdit's public API, as Qt 6.4
    // and 6.8 answer: caret, selection, scrolling, the number of characters.
    void *interface_cast(QAccessible::InterfaceType t) override;
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    int characterCount() const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    // Workarounds for Qt's text questions, wrong in Qt 6.4.2 and 6.8.2 alike:
    // - textAtOffset at the end of the text never returns for a word (Orca asks
    //   it on Ctrl+Left at the end of a field), characters are cut between the
    //   halves of a surrogate pair after Thai letters, and the neighbours of
    //   the first and last units are {-1, -1}; here TextUnit answers them;
    // - attributes gives an empty run at every offset, {offset, offset}, and
    //   Orca splits the value into words at every run; here one run covers it.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // The long text: above TLongText::LongFrom characters the field is in Qt's
    // NoEcho mode, where Qt's interface reads the text as shown, that is
    // nothing, calls the field a password field and has no character boxes.
    // Here the text is read as it is, the boxes and offsets come from the
    // field's own display, and every change goes through TEdit::SetText, so
    // that a text growing long is never laid out whole (QLineEdit::setText,
    // which Qt's interface calls, lays it out once). Below that length the
    // boxes and offsets restate Qt's.
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QAccessible::State state() const override;
    QString text(int startOffset, int endOffset) const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    TEdit *edit() const;
    QString unitText(int offset, QAccessible::TextBoundaryType boundaryType, TTextSide side,
                     int *startOffset, int *endOffset) const;
    const QTextLayout &layout() const;

    // The field's text laid out as it paints it, kept while text and font stay.
    mutable std::unique_ptr<QTextLayout> FLayout;
    mutable QString FLayoutText;
};

// Gives every TEdit the interface above; installed once with
// QAccessible::installFactory.
QAccessibleInterface *EditAccessibleFactory(const QString &className, QObject *object);
