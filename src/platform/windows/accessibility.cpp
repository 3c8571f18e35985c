// Screen readers on Windows hear Qt's UI Automation bridge. What the AT-SPI
// bus needs on Linux is not needed here: UI Automation is asked in the
// screen's device pixels already, and it is no bus that a screen reader can
// restart under the program.
//
// One thing the bridge leaves out (Qt 6.8, QWindowsUiaMainProvider::
// notifyStateChange): it raises a window's opening for the role Window alone,
// so a message box (an alert) comes up unannounced and Narrator reads only the
// focused OK. Here a box's activation is raised as its window's opening, on
// the box itself; every event goes to Qt's bridge as before. It can go once
// Qt raises WindowOpened for dialogs and alerts.

#include "system.h"

#include <QAccessible>
#include <QWindow>

#include <windows.h>

#include <uiautomation.h>

const bool SystemReadsHelpText = true;

namespace {

// UI Automation's functions, looked up as Qt's bridge looks them up: an older
// Windows or Wine (8) lacks some, and a program linked to them would not start.
template <class Function>
Function *automation(const char *name)
{
    static const HMODULE core = ::LoadLibraryW(L"UIAutomationCore.dll");
    return core ? reinterpret_cast<Function *>(
                      reinterpret_cast<void (*)()>(::GetProcAddress(core, name)))
                : nullptr;
}

void raiseOpened(QAccessibleInterface *window)
{
    static auto *listening =
        automation<decltype(::UiaClientsAreListening)>("UiaClientsAreListening");
    static auto *hostProvider =
        automation<decltype(::UiaHostProviderFromHwnd)>("UiaHostProviderFromHwnd");
    static auto *raise = automation<decltype(::UiaRaiseAutomationEvent)>("UiaRaiseAutomationEvent");
    const QWindow *shown = window->window();
    if (!shown || !listening || !hostProvider || !raise || !listening())
        return;
    IRawElementProviderSimple *provider = nullptr;
    if (SUCCEEDED(hostProvider(reinterpret_cast<HWND>(shown->winId()), &provider)) && provider) {
        raise(provider, UIA_Window_WindowOpenedEventId);
        provider->Release();
    }
}

void notify(QAccessibleEvent *event)
{
    // An update handler takes the place of Qt's bridge: the event goes there.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(notify);
    if (event->type() != QAccessible::StateChanged ||
        !static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().active)
        return;
    QAccessibleInterface *window = event->accessibleInterface();
    if (window && window->state().active &&
        (window->role() == QAccessible::AlertMessage || window->role() == QAccessible::Dialog))
        raiseOpened(window);
}

} // namespace

void WatchAccessibilityBus(bool (*)(QAccessibleEvent *))
{
    QAccessible::installUpdateHandler(notify);
}
