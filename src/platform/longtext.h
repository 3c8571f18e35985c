#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPainter;
class QTextLayout;

// Qt 6.4 and 6.8 lay a QLineEdit's whole text out at every change and every
// paint, the cursor's blink included (QWidgetLineControl::redoTextLayout,
// QLineEdit::paintEvent), so 100,000 typed characters took minutes. Above
// LongFrom characters the field goes into Qt's NoEcho mode, which keeps Qt's
// text, cursor, selection, undo and editing but lays out nothing, and this
// shows the stretch in view and edits it; below half of LongFrom, Qt shows it
// again. Can go once Qt's line edit lays out only the text in view.
class TLongText : public QObject
{
public:
    // textRect gives the rectangle inside the field's frame and margins that
    // the text is drawn in, as QLineEdit's own paintEvent finds it.
    TLongText(QLineEdit *edit, std::function<QRect()> textRect);
    ~TLongText() override;

    // Texts longer than this are shown by TLongText.
    static constexpr qsizetype LongFrom = 4096;

    bool Active() const;
    // Before a text of the given length replaces or joins the field's text.
    void Prepare(qsizetype incoming);

    void Paint(QPainter &painter);
    bool KeyPress(QKeyEvent *event);
    void MousePress(QMouseEvent *event);
    void MouseMove(QMouseEvent *event);
    void MouseRelease(QMouseEvent *event);
    void MouseDoubleClick(QMouseEvent *event);
    void ContextMenu(QContextMenuEvent *event);

    // The offset of the text nearest to a point of the field.
    int OffsetAt(const QPoint &point) const;
    // The box of the character at the offset, in the field's coordinates;
    // outside the field for a character out of view.
    QRect CharacterBox(int offset) const;
    // Where the cursor is drawn, in the field's coordinates.
    QRect CursorBox() const;
    // An input method's question about the text, answered with the stretch
    // around the cursor (Qt's line edit hands out the whole text); an invalid
    // value for a question that Qt's line edit answers as it is.
    QVariant InputMethodQuery(Qt::InputMethodQuery query) const;

private:
    void textChanged();
    void cursorMoved();
    void setActive(bool active);
    void ensureCursorVisible();
    int startShowingAtRightEdge(int offset) const;
    const QTextLayout &shown() const;
    QString shownText(qsizetype from, qsizetype length) const;
    qreal xOf(int offset) const;
    int anchor() const;
    void moveTo(int position, bool mark);
    void removeTo(int position);
    void copy(int mode) const;
    void cut();
    void undoOrRedo(bool undo);
    void replaceSelection(const QString &text);

    QLineEdit *FEdit;
    std::function<QRect()> FTextRect;
    // The first character shown at the left of the text's rectangle.
    int FFirst = 0;
    // The stretch of text laid out for showing, from FFirst.
    mutable std::unique_ptr<QTextLayout> FShown;
    mutable QString FShownOf;
    mutable int FShownFirst = -1;
    bool FCursorOn = true;
    QTimer FBlink;
    int FPressAnchor = -1;
    qint64 FLastDoubleClick = 0;
    bool FSwitching = false;
};
