#include "accessibleimage.h"

#include "graphics.h"
#include "system.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <vector>

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// The names of an interface's objects from the application down, as Qt's
// bridges join them into an automation id (a nameless object by its class).
QString objectPath(QAccessibleInterface *accessible)
{
    QString path;
    for (; accessible; accessible = accessible->parent()) {
        const QObject *object = accessible->object();
        if (!object)
            continue;
        const QString name = object->objectName().isEmpty()
                                 ? QString::fromLatin1(object->metaObject()->className())
                                 : object->objectName();
        path = path.isEmpty() ? name : name + u'.' + path;
    }
    return path;
}
#endif

// A region of a picture: no object of its own, so no interface Qt would make.
class TImageRegionAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TImageRegionAccessible(TImage *image, qsizetype index) : FImage(image), FIndex(index) {}

    bool isValid() const override { return FImage && FIndex < FImage->Regions().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FImage ? FImage->window()->windowHandle() : nullptr; }

    QAccessibleInterface *parent() const override
    {
        return FImage ? QAccessible::queryAccessibleInterface(FImage.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return region().Name;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Qt 6.8's bridges tell automation tools an element by the names of
        // its objects (UI Automation's AutomationId, AT-SPI's accessible id):
        // with no object of its own, every region would have the picture's.
        if (kind == QAccessible::Identifier)
            return objectPath(parent()) + u'.' + QString::number(FIndex + 1);
#endif
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect place = region().Rect;
        return {FImage->mapToGlobal(place.topLeft()), place.size()};
    }

    // Orca reads a push button by its name, also in flat review.
    QAccessible::Role role() const override
    {
        return QAccessible::PushButton;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !FImage->isVisible();
        state.disabled = !FImage->isEnabled();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() ? QStringList{pressAction()} : QStringList{};
    }
    QStringList keyBindingsForAction(const QString &) const override
    {
        return {};
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction() || !isValid())
            return;
        // The screen reader waits for this call to return, and a press may open
        // a modal box: press once the call has been answered, as Qt's own buttons
        // do (animateClick).
        QMetaObject::invokeMethod(
            FImage.data(),
            [image = FImage, index = FIndex] {
                if (image)
                    image->PressRegion(index);
            },
            Qt::QueuedConnection);
    }

private:
    const TImageRegion &region() const
    {
        return FImage->Regions()[FIndex];
    }

    QPointer<TImage> FImage;
    qsizetype FIndex;
};

// QAccessibleWidget counts child widgets only: the picture has its regions.
class TImageAccessible : public QAccessibleWidget
{
public:
    explicit TImageAccessible(TImage *image) : QAccessibleWidget(image) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Help && SystemReadsHelpText)
            return QAccessibleWidget::text(QAccessible::Description);
        return QAccessibleWidget::text(t);
    }

    ~TImageAccessible() override
    {
        for (const QAccessible::Id id : FRegionIds)
            QAccessible::deleteAccessibleInterface(id);
    }

    // QAccessibleObject::childAt finds a region by its place on the screen.
    int childCount() const override { return int(image()->Regions().size()); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // One interface per region for the picture's life: screen readers keep
        // hold of the ids they were given.
        while (FRegionIds.size() <= std::size_t(index)) {
            auto *region = new TImageRegionAccessible(image(), qsizetype(FRegionIds.size()));
            FRegionIds.push_back(QAccessible::registerAccessibleInterface(region));
        }
        return QAccessible::accessibleInterface(FRegionIds[std::size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (std::size_t i = 0; i < FRegionIds.size(); ++i) {
            if (QAccessible::accessibleInterface(FRegionIds[i]) == child)
                return int(i) < childCount() ? int(i) : -1;
        }
        return -1;
    }

private:
    TImage *image() const { return static_cast<TImage *>(widget()); }

    mutable std::vector<QAccessible::Id> FRegionIds;
};

} // namespace

QAccessibleInterface *ImageAccessibleFactory(const QString &className, QObject *object)
{
    if (className == u"TImage" && object && object->isWidgetType())
        return new TImageAccessible(static_cast<TImage *>(object));
    return nullptr;
}
