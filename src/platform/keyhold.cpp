#include "keyhold.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Orca (48 and later on X11) reads the keys from the X server itself. As it
// handles a key press it asks the program whether its window is still active;
// where the answer comes after a box that the key opened has taken the
// activation, Orca moves to the box, speaks it, and then, for the same press,
// stops its own speech. The program answers at once while it is not busy with
// that key: the box waits for the key's release.
constexpr int LongestWait = 1000; // ms a box waits for a key held down

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

class TKeyWatch : public QObject
{
public:
    void Wait()
    {
        if (!FDown || FWaiting)
            return;
        QEventLoop loop;
        FWaiting = &loop;
        QTimer::singleShot(LongestWait, &loop, &QEventLoop::quit);
        loop.exec();
        FWaiting = nullptr;
        FDown = false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            if (FWaiting)
                return true;
            // Keys that come from the keyboard have a scan code; those a test
            // sends itself (QTest) have none, and no release is on its way.
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (!key->isAutoRepeat() && key->nativeScanCode() != 0 && !isModifier(key->key())) {
                FDown = true;
                FKey = key->key();
                FScanCode = key->nativeScanCode();
            }
            return false;
        }
        case QEvent::KeyRelease: {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (FDown && !key->isAutoRepeat() &&
                (key->nativeScanCode() == FScanCode || key->key() == FKey)) {
                FDown = false;
                if (FWaiting)
                    FWaiting->quit();
                return false;
            }
            return FWaiting != nullptr;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // A click after a key is no longer that key's doing.
            if (FWaiting)
                return true;
            FDown = false;
            return false;
        case QEvent::ApplicationDeactivate:
            // The release goes to another program.
            FDown = false;
            if (FWaiting)
                FWaiting->quit();
            return false;
        default:
            return false;
        }
    }

private:
    bool FDown = false;
    int FKey = 0;
    quint32 FScanCode = 0;
    QPointer<QEventLoop> FWaiting;
};

TKeyWatch *Watch = nullptr;

} // namespace

void WatchHeldKeys()
{
    if (Watch)
        return;
    Watch = new TKeyWatch;
    Watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(Watch);
}

void WaitForHeldKey()
{
    if (Watch)
        Watch->Wait();
}
