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

// A top-level window built from a form description. What Qt's QWidget does not:
// the border icons and the centred place as properties of the description; a
// font given in points used in pixels, so that the layout, fixed in pixels,
// holds at any DPI the desktop reports; a creation handler run once the
// controls exist; and the buttons' access letters in either case, and alone
// while a button has the focus (Qt's mnemonics take Alt and the letter's own
// case only).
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
    // Moves the focus from the window's focus control (from the window itself
    // while none has it) to the next or previous tab stop, wrapping at the
    // ends; false when no control can take it. Qt's own tab-order search,
    // which Qt keeps protected (QWidget::focusNextPrevChild): a field's Enter
    // moves with it.
    bool SelectNext(bool forward);

    TNotifyEvent OnCreate;

protected:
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

// A single-line text field. What Qt's QLineEdit does not: any length (Qt's
// limit is 32,767 characters) and as quick at any length (Qt lays a line out
// whole at every key: TLongText shows a long text); the whole text selected
// when the program gives the field the focus or the window is first shown
// (Qt selects only on Tab, Shift+Tab and a shortcut); a caret moved while
// selecting told to screen readers (Qt 6.4 and 6.8 tell a caret move only
// without a selection); Alt with a letter left to the window; and a hook that
// sees each typed character first.
class TEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent = nullptr);

    void SetFocus();
    // Replaces the whole text, of any length: a long one goes straight to the
    // long-text display. It hides QLineEdit::setText, which would lay a long
    // text out whole once; only a call through a QLineEdit pointer reaches that.
    void setText(const QString &text);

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

    // The focus left with the window (another window became active), so that
    // its return keeps the caret where it was.
    bool FLeftWithWindow = false;
    bool FSelectingOnFocus = false;
    TLongText *FLongText;
};

// A push button. What Qt's QPushButton does not: Enter presses a focused
// button that is no default button (Qt presses only a default or auto-default
// one, and such a button would take Enter from the fields too). Space, the
// arrow keys and a click are Qt's own; the access letters are the window's.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    // The underlined letter of the caption, or a null character.
    QChar AccessLetter() const;
    // The caption as it reads: an "&" marks the next letter, "&&" stands for "&".
    QString CaptionText() const;

    TNotifyEvent OnClick;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A button with a glyph. What Qt does not: a glyph enlarged at a high scale by
// repeating its pixels (Qt shrinks the next larger copy smoothly and blurs
// it), and the Close kind, which closes its window.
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

// One line of static text, sized to its text: Qt's label keeps the size it was
// given unless a layout resizes it, and the window has no layout.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent = nullptr);

    void SetCaption(const QString &caption);

protected:
    bool event(QEvent *event) override;
};

// A frame with a caption that holds other controls: Qt's own group box, no tab
// stop unless it is made checkable.
using TGroupBox = QGroupBox;
