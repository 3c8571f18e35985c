#include "accessibility.h"

#include "msgbox.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Screen readers hear a message box as an alert, with its whole text.
QAccessibleInterface *alertFactory(const QString &, QObject *object)
{
    if (auto *box = qobject_cast<TMessageForm *>(object))
        return new QAccessibleWidget(box, QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    QAccessible::installFactory(alertFactory);
}
