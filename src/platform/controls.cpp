#include "controls.h"

#include "graphics.h"
#include "guard.h"
#include "longtext.h"
#include "system.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QIconEngine>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>
#include <climits>

namespace {

// The key's letter in upper case: Qt names a letter key by its capital.
QChar keyLetter(const QKeyEvent *event)
{
    const int key = event->key();
    if (key <= 0 || key > 0xFFFF || !QChar(char16_t(key)).isLetter())
        return {};
    return QChar(char16_t(key)).toUpper();
}

} // namespace

// TForm

TForm::TForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setBorderIcons(FBorderIcons);
}

void TForm::setBorderIcons(TBorderIcons icons)
{
    FBorderIcons = icons;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (icons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (icons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
}

bool TForm::SelectNext(bool forward)
{
    return focusNextPrevChild(forward);
}

void TForm::DoCreate()
{
    useWindowFont();
    // Qt gives some kinds of control a font of the system's own (on Windows
    // the line edits take the theme's editor font), and that wins over the
    // window's; every control of the window is in the window's font.
    for (QWidget *control : findChildren<QWidget *>()) {
        if (!QApplication::font(control).isCopyOf(QApplication::font()))
            control->setFont(font());
    }
    CallHandler(OnCreate, this);
}

// The form description gives its font in points; the window uses it in pixels.
void TForm::useWindowFont()
{
    QFont pixelFont = font();
    if (pixelFont.pointSizeF() > 0)
        pixelFont.setPixelSize(PointsToPixels(pixelFont.pointSizeF()));
    pixelFont.setFamily(InstalledFace(pixelFont.family()));
    setFont(pixelFont);
}

bool TForm::event(QEvent *event)
{
    // The form description sets the font before it creates the controls; taking
    // the window's font at once spares every control a layout in the other one.
    if (event->type() == QEvent::FontChange && font().pointSizeF() > 0)
        useWindowFont();
    if (event->type() == QEvent::KeyPress && pressAccelerator(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::event(event);
}

bool TForm::pressAccelerator(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods & ~(Qt::AltModifier | Qt::ShiftModifier))
        return false;
    // Without Alt the letter alone counts only while a button has the focus.
    if (!(mods & Qt::AltModifier) && !qobject_cast<TButton *>(focusWidget()))
        return false;
    const QChar letter = keyLetter(event);
    if (letter.isNull())
        return false;
    for (TButton *button : findChildren<TButton *>()) {
        if (button->isVisible() && button->isEnabled() && button->AccessLetter() == letter) {
            button->click();
            return true;
        }
    }
    return false;
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FShown) {
        FShown = true;
        if (FPosition == poScreenCenter)
            CentreOnScreen(this);
        ActivateWhenShown(this);
        // The first tab stop takes the focus as if tabbed into, its text selected.
        if (!focusWidget())
            SelectNext(true);
    }
}

// TEdit

TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent), FLongText(new TLongText(this, [this] { return textRect(); }))
{
    setMaxLength(INT_MAX);
    // Qt 6.4 and 6.8 tell screen readers of a caret move only while no text is
    // selected, so a screen reader's caret stays behind on Shift+End, Shift with
    // an arrow or a drag: such a move is told here. (The selection made as the
    // field takes the focus Qt tells itself.) Can go once Qt tells these moves
    // itself; the e2e test_caret listens to what a screen reader hears.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
        if (!FSelectingOnFocus && hasSelectedText() && QAccessible::isActive()) {
            QAccessibleTextCursorEvent moved(this, position);
            QAccessible::updateAccessibility(&moved);
        }
    });
}

void TEdit::setText(const QString &text)
{
    FLongText->SwitchOnBeforeGrowing(text.size() - this->text().size());
    QLineEdit::setText(text);
}

std::optional<QRect> TEdit::LongTextBox(int offset) const
{
    if (!FLongText->Active())
        return std::nullopt;
    return FLongText->CharacterBox(offset);
}

std::optional<int> TEdit::LongTextOffsetAt(const QPoint &point) const
{
    if (!FLongText->Active())
        return std::nullopt;
    return FLongText->OffsetAt(point);
}

// The rectangle inside the frame and the margins that the text is drawn in.
QRect TEdit::textRect() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this) - textMargins();
}

void TEdit::paintEvent(QPaintEvent *event)
{
    if (!FLongText->Active()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    FLongText->Paint(painter);
}

void TEdit::mousePressEvent(QMouseEvent *event)
{
    FLongText->Active() ? FLongText->MousePress(event) : QLineEdit::mousePressEvent(event);
}

void TEdit::mouseMoveEvent(QMouseEvent *event)
{
    FLongText->Active() ? FLongText->MouseMove(event) : QLineEdit::mouseMoveEvent(event);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    FLongText->Active() ? FLongText->MouseRelease(event) : QLineEdit::mouseReleaseEvent(event);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    FLongText->Active() ? FLongText->MouseDoubleClick(event)
                        : QLineEdit::mouseDoubleClickEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent *event)
{
    FLongText->OwnsUndo() ? FLongText->ContextMenu(event) : QLineEdit::contextMenuEvent(event);
}

QVariant TEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (FLongText->Active()) {
        if (QVariant answer = FLongText->InputMethodQuery(query); answer.isValid())
            return answer;
    }
    return QLineEdit::inputMethodQuery(query);
}

void TEdit::passOn(QKeyEvent *event)
{
    if (!FLongText->KeyPress(event))
        QLineEdit::keyPressEvent(event);
}

void TEdit::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
    selectWhole();
}

// Selects the whole text unless it is selected already: a selection made
// again would be heard again.
void TEdit::selectWhole()
{
    if (hasSelectedText() && selectionStart() == 0 && selectedText().size() == text().size())
        return;
    FSelectingOnFocus = true;
    selectAll();
    FSelectingOnFocus = false;
}

void TEdit::focusInEvent(QFocusEvent *event)
{
    FSelectingOnFocus = true;
    QLineEdit::focusInEvent(event);
    FSelectingOnFocus = false;
    const bool returning = FLeftWithWindow && (event->reason() == Qt::ActiveWindowFocusReason ||
                                               event->reason() == Qt::PopupFocusReason);
    FLeftWithWindow = false;
    // Coming back to the window keeps the caret where it was; a click places it.
    if (!returning && event->reason() != Qt::MouseFocusReason)
        selectWhole();
}

void TEdit::focusOutEvent(QFocusEvent *event)
{
    FLeftWithWindow =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    FSelectingOnFocus = true;
    QLineEdit::focusOutEvent(event);
    FSelectingOnFocus = false;
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt with a letter is for the window's buttons, never text for the field.
    if (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    QChar key;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = QChar(u'\r');
    else if (event->text().size() == 1)
        key = event->text().front();
    else {
        passOn(event);
        return;
    }

    const QChar typed = key;
    CallHandler(OnKeyPress, this, key);
    if (key.isNull())
        event->accept();
    else if (key != typed) {
        if (!FLongText->Type(QString(key)))
            insert(QString(key));
    } else
        passOn(event);
}

// TButton

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] { CallHandler(OnClick, this); });
}

namespace {

// A caption as it reads and its underlined letter: an "&" marks the letter
// after it, "&&" stands for a plain "&".
struct TCaption
{
    QString Text;
    QChar Letter;
};

TCaption readCaption(const QString &caption)
{
    TCaption read;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (++i == caption.size())
                break;
            if (caption[i] != u'&' && read.Letter.isNull())
                read.Letter = caption[i].toUpper();
        }
        read.Text += caption[i];
    }
    return read;
}

} // namespace

QChar TButton::AccessLetter() const
{
    return readCaption(text()).Letter;
}

QString TButton::CaptionText() const
{
    return readCaption(text()).Text;
}

bool TButton::event(QEvent *event)
{
    // The window presses buttons by their access letters itself (in either case,
    // and without Alt while a button has the focus), so Qt's own shortcut goes.
    if (event->type() == QEvent::Polish)
        setShortcut(QKeySequence());
    return QPushButton::event(event);
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        click();
    else
        QPushButton::keyPressEvent(event);
}

// TBitBtn

namespace {

// A glyph is pixel art: at any scale it is drawn from the largest of its
// copies that is no larger than the size wanted (or the smallest), enlarged
// by repeating pixels, never by blending them. Qt would shrink the 2x copy
// smoothly at 1.5 and blur it.
class TGlyphEngine : public QIconEngine
{
public:
    explicit TGlyphEngine(QIcon glyph) : FGlyph(std::move(glyph)) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return devicePixmap(size, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // Qt 6.8 changed what it asks for: the size in logical pixels, with the
        // scale beside it; Qt 6.4 to 6.7 ask for the size already multiplied
        // by the scale. The older branch goes once Qt 6.8 is the oldest Qt the
        // program builds with (Debian 12 has 6.4).
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        const QSize device = size * scale;
#else
        const QSize device = size;
#endif
        QPixmap shown = devicePixmap(device, mode, state);
        shown.setDevicePixelRatio(scale);
        return shown;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device()->devicePixelRatioF();
        QPixmap shown = devicePixmap(rect.size() * scale, mode, state);
        shown.setDevicePixelRatio(scale);
        painter->drawPixmap(rect.topLeft(), shown);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return FGlyph.actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return FGlyph.availableSizes(mode, state);
    }

    QIconEngine *clone() const override
    {
        return new TGlyphEngine(FGlyph);
    }

private:
    // The glyph at `size` device pixels.
    QPixmap devicePixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) const
    {
        QList<QSize> copies = FGlyph.availableSizes(mode, state);
        if (copies.isEmpty())
            copies = FGlyph.availableSizes(QIcon::Normal, state);
        if (copies.isEmpty())
            return FGlyph.pixmap(size, 1, mode, state);
        std::ranges::sort(copies, {}, &QSize::width);
        QSize from = copies.front();
        for (const QSize &copy : std::as_const(copies))
            if (copy.width() <= size.width() && copy.height() <= size.height())
                from = copy;
        const QPixmap copy = FGlyph.pixmap(from, 1, mode, state);
        if (copy.size() == size)
            return copy;
        return copy.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }

    QIcon FGlyph;
};

} // namespace

TBitBtn::TBitBtn(QWidget *parent) : TButton(parent) {}

bool TBitBtn::event(QEvent *event)
{
    // The form description has given the glyph by now.
    if (event->type() == QEvent::Polish && !icon().isNull())
        setIcon(QIcon(new TGlyphEngine(icon())));
    return TButton::event(event);
}

void TBitBtn::setKind(TBitBtnKind kind)
{
    if (kind == FKind)
        return;
    FKind = kind;
    if (kind != bkClose)
        return;
    setIconSize({18, 18});
    connect(this, &QAbstractButton::clicked, this, [this] { window()->close(); });
}

// TLabel

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString &caption)
{
    setText(caption);
    resize(sizeHint());
}

bool TLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        resize(sizeHint());
    return QLabel::event(event);
}
