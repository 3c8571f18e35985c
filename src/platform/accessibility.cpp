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
#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Orca 43 (Debian 12) says nothing of a box that a click opens: a cell's box
// comes up as the button goes down, and by the time Orca handles that press
// (its onMouseButton, from its event queue) Qt's bridge has told it that the
// main window is no longer active and the box is; Orca then takes the box for
// the window clicked in and moves there without a word ("Changing
// locusOfFocus ... to [alert | Zorvel]. Notify: False"), so that the box's
// own activation is ignored and its focus event brings "OK" alone. A box
// opened from the keyboard, and Orca 48, are not affected.
//
// So a box that comes up while a mouse button is down is told of once the
// button is up again and the event loop has gone round once: until then
// screen readers see the window clicked in as the active one and the focus
// where it was; then they are told of both windows' activation and of the
// focus in the box, as for a box opened from the keyboard. The box itself is
// on the screen, active and taking keys from the press on; only what screen
// readers are told waits. Qt's bridge tells of a window's activation from the
// spontaneous WindowActivate and WindowDeactivate events it watches on the
// application (QSpiApplicationAdaptor); while a box is held, those reach
// their windows as events the program sends itself, which the bridge passes
// over, and the box's focus events wait.
class THeldBox : public QObject
{
public:
    // A button held down longer than this is no click: the box is told of anyway.
    static constexpr int HoldLimit = 1000;  // ms
    static constexpr int ReleaseCheck = 10; // ms between looks at the mouse buttons
    // Orca handles the press from its queue, after what came before it: with
    // mouse review on, the pointer's arrival on the cell kept Orca 43 busy for
    // up to 0.2 s after the release. The box is told of this long after it.
    static constexpr int AfterRelease = 300; // ms

    static bool Holding() { return Held && Held->FBox && Held->FBox->isVisible(); }
    static bool IsOwner(const QWidget *window) { return Holding() && window == Held->FOwner; }
    static bool IsBox(const QWidget *window) { return Holding() && window == Held->FBox; }
    // Told of while the box's activation is: as a window, whose activation
    // Qt's bridge tells of (it does for the role Window alone).
    static bool Activating(const QWidget *window) { return Held && Held->FActivating == window; }

    static void Hold(QWidget *box)
    {
        delete Held;
        Held = new THeldBox(box);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool activation =
            event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
        if (!activation || !event->spontaneous() || !Holding() || !watched->isWidgetType())
            return false;
        // Sent anew, it is no longer spontaneous: the window takes it, the bridge does not.
        QCoreApplication::sendEvent(watched, event);
        return true;
    }

private:
    explicit THeldBox(QWidget *box) : QObject(box), FBox(box), FOwner(QApplication::activeWindow())
    {
        // The filter installed last is asked first, before the bridge's.
        qApp->installEventFilter(this);
        auto *check = new QTimer(this);
        check->setInterval(ReleaseCheck);
        connect(check, &QTimer::timeout, this, [this, check] {
            FHeldFor += ReleaseCheck;
            if (QGuiApplication::mouseButtons() != Qt::NoButton && FHeldFor < HoldLimit)
                return;
            check->stop();
            QTimer::singleShot(AfterRelease, this, [this] { tell(); });
        });
        check->start();
    }

    ~THeldBox() override
    {
        if (Held == this)
            Held = nullptr;
    }

    void tell()
    {
        qApp->removeEventFilter(this);
        const QPointer<QWidget> box = FBox;
        const QPointer<QWidget> owner = FOwner;
        if (box && box->isVisible()) {
            FBox = nullptr;
            QAccessible::State activeChanged;
            activeChanged.active = true;
            if (owner) {
                QAccessibleStateChangeEvent changed(owner, activeChanged);
                QAccessible::updateAccessibility(&changed);
            }
            FActivating = box;
            QAccessibleStateChangeEvent changed(box, activeChanged);
            QAccessible::updateAccessibility(&changed);
            FActivating = nullptr;
            if (QWidget *focus = box->focusWidget(); focus && focus->hasFocus()) {
                QAccessibleEvent focused(focus, QAccessible::Focus);
                QAccessible::updateAccessibility(&focused);
            }
        }
        deleteLater();
        Held = nullptr;
    }

    static inline THeldBox *Held = nullptr;

    QPointer<QWidget> FBox;
    QPointer<QWidget> FOwner; // the window active as the box came up
    const QWidget *FActivating = nullptr;
    int FHeldFor = 0;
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

// While a box is held back (THeldBox), the window it was opened in stays the
// active one for screen readers and the box is not yet active.
class TWindowAccessible : public QAccessibleWidget
{
public:
    TWindowAccessible(QWidget *window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

    QAccessible::Role role() const override
    {
        return THeldBox::Activating(widget()) ? QAccessible::Window : QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (THeldBox::IsOwner(widget()))
            state.active = true;
        else if (THeldBox::IsBox(widget()))
            state.active = false;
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
// A box that comes up while a mouse button is down is held back (THeldBox):
// its focus waits.
bool heard(QAccessibleEvent *event)
{
    QObject *source = event->object();
    if (event->type() == QAccessible::Alert && source && source->isWidgetType() &&
        QGuiApplication::mouseButtons() != Qt::NoButton)
        THeldBox::Hold(static_cast<QWidget *>(source));
    if (event->type() == QAccessible::Focus && source && source->isWidgetType() &&
        THeldBox::IsBox(static_cast<QWidget *>(source)->window()))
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
