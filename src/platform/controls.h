#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class TLongText;

// The events a handler can be given: the control that raised it comes first.
using TNotifyEvent = std::function<void(QObject *Sender)>;
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;

// Moves the focus from the given control to the next (or previous) tab stop of
// the window's tab order, wrapping at the ends. With a container, only the tab
// stops inside it take part. Returns false when no control can take the focus.
bool SelectNext(QWidget *from, bool forward, QWidget *container = nullptr);

// A top-level window built from a form description.
class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBorderIcons BorderIcons READ BorderIcons WRITE setBorderIcons)
    Q_PROPERTY(TPosition Position READ Position WRITE setPosition)

public:
    enum TBorderIcon
    {
        biSystemMenu = 1,
        biMinimize = 2,
        biMaximize = 4
    };
    Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
    Q_FLAG(TBorderIcons)
    enum TPosition
    {
        poDesigned,
        poScreenCenter
    };
    Q_ENUM(TPosition)

    explicit TForm(QWidget *parent = nullptr);

    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void setBorderIcons(TBorderIcons icons);
    TPosition Position() const { return FPosition; }
    void setPosition(TPosition position) { FPosition = position; }

    // Runs OnCreate once the form's controls exist; called by the application.
    void DoCreate();

    TNotifyEvent OnCreate;

protected:
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool pressAccelerator(QKeyEvent *event);
    void useWindowFont();

    TBorderIcons FBorderIcons = {biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    bool FShown = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TForm::TBorderIcons)

// A single-line text field. Takes any text of any length, and stays as quick
// at any length (a long text is shown by TLongText); selects its whole text
// when it gets the focus other than by a mouse click.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

    void SetFocus();
    // Replaces the whole text, of any length (setText() lays a long text out
    // whole once before the field shows it itself).
    void SetText(const QString &text);

    // While the field shows a long text itself: the box of the character at
    // the offset and the offset at a point of the field, as a line edit of
    // Qt's gives them; nothing while Qt's line edit shows the text.
    std::optional<QRect> LongTextBox(int offset) const;
    std::optional<int> LongTextOffsetAt(const QPoint &point) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The text is being selected or deselected because the field takes or
    // leaves the focus.
    bool SelectingForFocus() const { return FSelectingOnFocus; }

    // Each typed character (Enter as carriage return, code 13) before the field
    // sees it; a handler that sets Key to 0 swallows it.
    TKeyPressEvent OnKeyPress;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void selectWhole();
    QRect textRect() const;
    void passOn(QKeyEvent *event);

    // Still the window's focus while another window is active.
    bool FFocusWhileAway = false;
    bool FSelectingOnFocus = false;
    TLongText *FLongText;
};

// A push button: a click, Space, or Enter while focused presses it; so do its
// access letter with Alt and, while a button has the focus, the letter alone.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    // The underlined letter of the caption, or a null character.
    QChar AccessLetter() const;

    TNotifyEvent OnClick;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A button with a glyph.
class TBitBtn : public TButton
{
    Q_OBJECT
    Q_PROPERTY(TBitBtnKind Kind READ Kind WRITE setKind)

public:
    enum TBitBtnKind
    {
        bkCustom,
        bkClose
    };
    Q_ENUM(TBitBtnKind)

    explicit TBitBtn(QWidget *parent = nullptr);

    TBitBtnKind Kind() const { return FKind; }
    // Of the Close kind the button closes its window; its glyph is its icon.
    void setKind(TBitBtnKind kind);

protected:
    bool event(QEvent *event) override;

private:
    TBitBtnKind FKind = bkCustom;
};

// One line of static text, sized to its text.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr);

    void SetCaption(const QString &caption);

protected:
    bool event(QEvent *event) override;
};

// A frame with a caption that holds other controls; never a tab stop.
class TGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit TGroupBox(QWidget *parent = nullptr);
};
