#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPainter;
class QTextLayout;

// The text with start to end (offsets inside it) replaced by inserted, in a
// string of its own size: QString's replace, remove and insert cut a text
// down in place and keep its whole capacity, so that ten million characters
// replaced by two still took 20 MB.
QString Spliced(const QString &text, qsizetype start, qsizetype end, QStringView inserted);

// Qt 6.4 and 6.8 lay a QLineEdit's whole text out at every change and every
// paint, the cursor's blink included (QWidgetLineControl::redoTextLayout,
// QLineEdit::paintEvent), so 100,000 typed characters took minutes. Above
// LongFrom characters the field goes into Qt's NoEcho mode, which keeps Qt's
// text, cursor, selection and editing but lays out nothing, and this shows the
// stretch in view and edits it; below half of LongFrom, Qt shows it again. Can
// go once Qt's line edit lays out only the text in view.
//
// Qt's undo belongs to its normal display (in NoEcho mode it clears the field)
// and edits the whole text a character at a time: 0.5 to 1.4 s at ten million
// characters. Once the text grows long, undo and redo use this class's own
// history, grouped as Qt groups its own (a run of typing, of Backspace or of
// Delete, a paste, a removed selection with what was typed over it), until Qt's
// line edit itself makes an edit.
class TLongText : public QObject
{
public:
    // textRect gives the rectangle inside the field's frame and margins that
    // the text is drawn in, as QLineEdit's own paintEvent finds it.
    TLongText(QLineEdit *edit, std::function<QRect()> textRect);
    ~TLongText() override;

    // Texts longer than this are shown by TLongText.
    static constexpr qsizetype LongFrom = 4096;
    // How long an edit of more than LongFrom characters at once (a big paste,
    // clearing a long text) stays undoable after it was last done or undone,
    // unless a new edit comes first, in milliseconds.
    static constexpr int KeepBigEditFor = 5000;

    bool Active() const;
    // Undo and redo are this class's (the text is long, or was made short by
    // an undo or an edit of this class's), not Qt's.
    bool OwnsUndo() const;
    // Called before an edit that changes the text's length by growth (less
    // than 0 where it shrinks): switches the long-text display on where the
    // text will then be longer than LongFrom.
    void SwitchOnBeforeGrowing(qsizetype growth);

    void Paint(QPainter &painter);
    bool KeyPress(QKeyEvent *event);
    // Types text at the cursor as a key would; false while Qt shows the text.
    bool Type(const QString &text);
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
    // What an edit did, for grouping: the keys whose runs undo as one.
    enum class TEditKind
    {
        Other,
        Typing,
        Backspace,
        Delete,
        RemoveSelection
    };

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
    void removeTo(int position, TEditKind kind);
    void copy(int mode) const;
    void cut();
    void undoOrRedo(bool undo);
    bool canUndo() const;
    bool canRedo() const;

    void replaceSelection(const QString &text, TEditKind kind = TEditKind::Other);
    void replace(int start, int end, const QString &text, TEditKind kind);
    void replaceRange(int start, int end, const QString &text);
    void replaceWhole(int start, int end, const QString &text);
    void setWhole(const QString &text, int cursor);

    // One step of the history: at Pos, Removed was replaced by Inserted; the
    // cursor and the anchor of the selection before it; Big for an edit of
    // more than LongFrom characters at once.
    struct TEditRecord
    {
        int Pos;
        QString Removed;
        QString Inserted;
        TEditKind Kind;
        int Cursor;
        int Anchor;
        bool Big = false;
    };
    void record(TEditRecord edit);
    void forgetHistory();
    void forgetBigEdit();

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
    // Once the edits of a long text pause, what they freed goes back to the system.
    QTimer FGiveBack;
    // A big edit's time to be undone.
    QTimer FForgetBigEdit;
    int FPressAnchor = -1;
    qint64 FLastDoubleClick = 0;
    bool FSwitching = false;
    // The history: the first FDone records are done, the rest undone.
    std::vector<TEditRecord> FHistory;
    std::size_t FDone = 0;
    // An edit of this class's own is under way.
    bool FEditing = false;
    // Qt has announced a user's edit (textEdited before textChanged).
    bool FEdited = false;
    // A short text as it last was, with the cursor and the anchor then: an
    // edit of Qt's that makes the text long is found from it.
    QString FShort;
    bool FShortKnown = true;
    int FCursor = 0;
    int FAnchor = 0;
};
