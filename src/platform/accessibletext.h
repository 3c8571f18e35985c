#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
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
// one implements Qt's public interfaces whole. Nor can it hand Qt's the rest:
// Qt keeps one interface for each widget, the first factory's that answers,
// so while this one answers for the field none of Qt's is made for it. The
// methods come in three groups.
class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface
{
public:
    explicit TEditAccessible(TEdit *edit);
    ~TEditAccessible() override;

    // Qt's line edit interface restated on QLineEdit's public API, as Qt 6.4
    // and 6.8 answer: caret, selection, scrolling, the number of characters.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = selectionIndex == 0 ? lineEdit()->selectionStart() : 0;
        *endOffset = selectionIndex == 0 ? lineEdit()->selectionEnd() : 0;
    }
    int selectionCount() const override { return lineEdit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            lineEdit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override { return lineEdit()->cursorPosition(); }
    void setCursorPosition(int position) override { lineEdit()->setCursorPosition(position); }
    int characterCount() const override { return int(lineEdit()->text().size()); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        lineEdit()->setCursorPosition(endIndex);
        lineEdit()->setCursorPosition(startIndex);
    }

    // Workarounds for Qt's text questions, wrong in Qt 6.4.2 and 6.8.2 alike:
    // - textAtOffset at the end of the text never returns for a word (Orca asks
    //   it on Ctrl+Left at the end of a field), characters are cut between the
    //   halves of a surrogate pair after Thai letters, and the neighbours of
    //   the first and last units are {-1, -1}; here TextUnit answers them;
    // - attributes gives an empty run at every offset, {offset, offset}, and
    //   Orca cuts the line it reads at every run; here one run covers the text,
    //   and says its language (the field's locale), which Qt's says nowhere.
    // The test qtStillNeedsTheWorkarounds tells when a Qt does these itself.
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
    // Here the text is read as it is and the boxes and offsets come from the
    // field's own display; below that length they restate Qt's. Every change
    // goes through TEdit::SetText, so that a text growing long is never laid
    // out whole (QLineEdit::setText, which Qt's interface calls, lays it out
    // once). And a read-only field is not called editable (Qt's says both).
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
    QLineEdit *lineEdit() const { return static_cast<QLineEdit *>(widget()); }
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
