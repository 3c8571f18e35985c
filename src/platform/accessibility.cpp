#include "accessibility.h"

#include "accessibleimage.h"
#include "accessibletext.h"
#include "controls.h"
#include "msgbox.h"
#include "system.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Orca 43 (Debian 12) says nothing of a box that a click opens: a cell's box
// comes up as the button goes down, and when Orca handles that press (its
// onMouseButton, from its event queue, after whatever came before it) it has
// often already been told that the main window is no longer active; it then
// takes the box for the window clicked in, moves there without a word
// ("Changing locusOfFocus ... to [alert | Zorvel]. Notify: False") and
// ignores the box's own activation, so that the box's focus brings "OK" alone.
// Orca 48, and a box opened from the keyboard, are not affected.
//
// So while a box that came up during a press is up, the window clicked in is
// not told to have lost its activation: Orca sees the click in an active
// window, whenever it gets to it, and the box's activation that follows as a
// window of its own that comes up, which it reads out whole. The box itself is
// up, active and told of at once; only the other window's deactivation goes
// untold, and its activation is told again as usual once the box has gone.
// Qt's bridge tells of a window's deactivation from the spontaneous
// WindowDeactivate event it watches on the application (QSpiApplicationAdaptor)
// and from the accessible state change: that event reaches its window here as
// one the program sends itself, which the bridge passes over, and the state
// change is not heard.
class TPressedBox : public QObject
{
public:
    // The window the box was opened in, while it stays active for screen readers.
    static const QWidget *Owner()
    {
        return Pressed && Pressed->FBox && Pressed->FBox->isVisible() ? Pressed->FOwner.data()
                                                                      : nullptr;
    }

    static void Opened(QWidget *box)
    {
        delete Pressed;
        Pressed = new TPressedBox(box);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowDeactivate || !event->spontaneous() || !Owner() ||
            watched != Owner())
            return false;
        // Sent anew, it is no longer spontaneous: the window takes it, the bridge does not.
        QCoreApplication::sendEvent(watched, event);
        return true;
    }

private:
    explicit TPressedBox(QWidget *box) : QObject(box), FBox(box), FOwner(pressedWindow(box))
    {
        // The filter installed last is asked first, before the bridge's.
        qApp->installEventFilter(this);
    }

    ~TPressedBox() override
    {
        if (Pressed == this)
            Pressed = nullptr;
    }

    // The window that was pressed: the active one, or where a press that made
    // it active has not yet been told to be (the window manager activates a
    // window as it is clicked), the one under the pointer.
    static QWidget *pressedWindow(const QWidget *box)
    {
        if (QWidget *active = QApplication::activeWindow(); active && active != box)
            return active;
        const QPoint pointer = QCursor::pos();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != box && window->isVisible() && window->frameGeometry().contains(pointer))
                return window;
        }
        return nullptr;
    }

    static inline TPressedBox *Pressed = nullptr;

    QPointer<QWidget> FBox;
    QPointer<QWidget> FOwner; // the window active as the box came up
};

// Where screen readers read a control's help text (SystemReadsHelpText), a
// button's is its hint, as its description is: Qt's own interface for buttons
// (private to Qt) takes the help text from What's This alone, which would also
// show the hint in a What's This window on Shift+F1. The rest is told as Qt
// tells it of a push button: the caption without its "&", the access letter,
// pressed and default, and the press action, answered once the screen reader's
// call has returned.
class TButtonAccessible : public QAccessibleWidget
{
public:
    explicit TButtonAccessible(TButton *button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(u"clicked()"_s);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            if (const QString name = widget()->accessibleName(); !name.isEmpty())
                return name;
            return button()->CaptionText();
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        case QAccessible::Help:
            return QAccessibleWidget::text(QAccessible::Description);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.defaultButton = button()->isDefault();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    // The button's own shortcut: the window, not the button, takes the access letters.
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == pressAction() ? QStringList{button()->shortcut().toString()} : QStringList{};
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (widget()->isEnabled())
            button()->animateClick();
    }

private:
    TButton *button() const { return static_cast<TButton *>(widget()); }
};

// Qt names an empty label after the group box it sits in (QAccessibleDisplay
// falls back on QAccessibleWidget's name, which is the box's title), so a
// screen reader would read the title a second time where the window shows
// nothing: a label named by its own text alone. QAccessibleDisplay is private
// to Qt, so its buddy relation is restated here.
class TLabelAccessible : public QAccessibleWidget
{
public:
    explicit TLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? label()->text() : name;
    }

    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if ((match & QAccessible::Labelled) && label()->buddy()) {
            if (QAccessibleInterface *buddy =
                    QAccessible::queryAccessibleInterface(label()->buddy()))
                related.push_back({buddy, QAccessible::Labelled});
        }
        return related;
    }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
};

// Qt relates a label only to its buddy: the text of a message box labels the
// box. Screen readers then read it once, as the box's text; as a label of no
// control they would read it as well as the box's description, which holds
// the same text.
class TMessageTextAccessible : public TLabelAccessible
{
public:
    using TLabelAccessible::TLabelAccessible;

    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = TLabelAccessible::relations(match);
        if (match & QAccessible::Labelled) {
            if (QAccessibleInterface *box =
                    QAccessible::queryAccessibleInterface(widget()->window()))
                related.push_back({box, QAccessible::Labelled});
        }
        return related;
    }
};

// Qt has no interface for a plain QObject: the notification TAnnouncement is.
class TAnnouncementAccessible : public QAccessibleObject
{
public:
    explicit TAnnouncementAccessible(TAnnouncement *announcement) : QAccessibleObject(announcement)
    {
    }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<TAnnouncement *>(object())->Text() : QString();
    }
};

// The window a box was opened in by a press stays active for screen readers
// while the box is up (TPressedBox).
class TWindowAccessible : public QAccessibleWidget
{
public:
    TWindowAccessible(QWidget *window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget() == TPressedBox::Owner())
            state.active = true;
        return state;
    }
};

QAccessibleInterface *platformFactory(const QString &className, QObject *object)
{
    if (!object)
        return nullptr;
    // Qt asks once for each class of the object's, the most derived first.
    if (className == u"TAnnouncement")
        return new TAnnouncementAccessible(static_cast<TAnnouncement *>(object));
    // Qt makes an alert of a QMessageBox only, any other QDialog a dialog:
    // screen readers hear a message box as an alert, with its whole text.
    if (className == u"TMessageForm")
        return new TWindowAccessible(static_cast<TMessageForm *>(object),
                                     QAccessible::AlertMessage);
    if (className == u"TMessageText")
        return new TMessageTextAccessible(static_cast<TMessageText *>(object));
    if (className == u"TLabel")
        return new TLabelAccessible(static_cast<TLabel *>(object));
    if (className == u"TButton" && SystemReadsHelpText)
        return new TButtonAccessible(static_cast<TButton *>(object));
    // Qt's factory gives a plain QWidget, a top-level one too, the role Client,
    // a filler over AT-SPI: a window with a frame and a title.
    if (className == u"TForm")
        return new TWindowAccessible(static_cast<TForm *>(object), QAccessible::Window);
    return nullptr;
}

// Qt reports every change of a field's selection, also the one the field makes
// as it takes or leaves the focus; that one is not heard on its own: the
// screen reader says it with the field it moves to ("12 selected"), and the
// field it leaves has nothing more to say.
//
// A box that comes up while a mouse button is down leaves the window it was
// opened in active for screen readers (TPressedBox).
bool heard(QAccessibleEvent *event)
{
    QObject *source = event->object();
    if (event->type() == QAccessible::Alert && source && source->isWidgetType() &&
        QGuiApplication::mouseButtons() != Qt::NoButton)
        TPressedBox::Opened(static_cast<QWidget *>(source));
    if (event->type() == QAccessible::StateChanged && source && source == TPressedBox::Owner() &&
        static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active)
        return false;
    if (event->type() != QAccessible::TextSelectionChanged)
        return true;
    const auto *edit = qobject_cast<const TEdit *>(event->object());
    return !edit || !edit->SelectingForFocus();
}

} // namespace

void InstallAccessibility()
{
    QAccessible::installFactory(platformFactory);
    QAccessible::installFactory(ImageAccessibleFactory);
    QAccessible::installFactory(EditAccessibleFactory);
    WatchAccessibilityBus(heard);
}

TAnnouncement::TAnnouncement(QWidget *window) : QObject(window)
{
    setObjectName(u"Announcement"_s);
}

void TAnnouncement::Say(const QString &text)
{
    FText = text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt 6.8 and later: an announcement of the window's, which screen readers
    // speak whatever has the focus (object:announcement over AT-SPI).
    QAccessibleAnnouncementEvent announced(parent(), text);
    QAccessible::updateAccessibility(&announced);
#else
    // Qt 6.4 to 6.7 have no announcements: a notification that comes into view
    // is spoken whatever has the focus. It leaves first, so that each
    // announcement is a new arrival, and its new name is told before it
    // shows: a screen reader that keeps names (Orca 48) would read the old.
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

void Announce(QWidget *source, const QString &text)
{
    QWidget *window = source ? source->window() : nullptr;
    if (!window)
        return;
    auto *announcement = window->findChild<TAnnouncement *>(QString(), Qt::FindDirectChildrenOnly);
    if (!announcement)
        announcement = new TAnnouncement(window);
    announcement->Say(text);
}
