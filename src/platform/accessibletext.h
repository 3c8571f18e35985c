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

// The unit of a one-line text before, at or after an offset (0 to the length):
// characters as the user perceives them (a surrogate pair, a letter with its
// marks, an emoji sequence); words, each with the blanks and punctuation after
// it (blanks before the first word are a unit); sentences as Unicode cuts
// them; for lines, paragraphs and no boundary the whole text. The unit at an
// offset holds it, except at the end: a character is {length, length} there,
// any other kind the last unit. No unit before or after is {0, 0} at the start
// and {length, length} at the end. Linear in the length of the text at most.
TTextSpan TextUnit(const QString &text, int offset, QAccessible::TextBoundaryType boundary,
                   TTextSide side);

// What screen readers see of a TEdit. Qt's interface for a line edit
// (QAccessibleLineEdit) is private, and Qt makes one interface per widget, so
// this one implements Qt's public interfaces whole, in three groups.
class TEditAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface
{
public:
    explicit TEditAccessible(TEdit *edit);
    ~TEditAccessible() override;

    // As Qt's interface answers, on QLineEdit's public API: caret, selection,
    // scrolling, the number of characters.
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

    // Qt's answers are wrong in Qt 6.4.2 and 6.8.2: at the end of the text
    // textAtOffset finds no word (Orca asks there on Ctrl+Left), a surrogate
    // pair after Thai letters is cut in two, the neighbours of the first and
    // last units are {-1, -1}, and attributes gives an empty run at every
    // offset, where Orca cuts the line it reads. TextUnit answers instead, and
    // one run covers the text and says its language (the field's locale),
    // which Qt's says nowhere. They can go once the test
    // qtStillNeedsTheWorkarounds fails with every Qt the program builds with.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Above TLongText::LongFrom characters the field is in Qt's NoEcho mode,
    // where Qt's interface reads nothing, calls it a password field and has no
    // character boxes: here the text, boxes and offsets come from the field's
    // own display. Changes go through TEdit::setText, so that a text growing
    // long is never laid out whole. A read-only field is not called editable
    // (Qt's interface says both). Goes with the long-text display.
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
