#include "graphics.h"

#include "devicepixels.h"
#include "guard.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

int PointsToPixels(qreal points)
{
    return int(std::lround(points * PixelsPerInch / 72.0));
}

QString InstalledFace(const QString &face)
{
    // Asking for a face that is not installed sends Qt on a slow search for a
    // stand-in, once for every script it meets; so does naming stand-ins
    // after an installed face (Qt then asks the system for all of its own at
    // once, a look at every installed family: 25 ms under Wine). One face that
    // is installed, with the system's stand-ins looked up only for a character
    // it lacks, spares both.
    static QHash<QString, QString> known;
    if (const auto found = known.constFind(face); found != known.cend())
        return *found;
    // Windows has MS Sans Serif only as a bitmap font, which a scaled screen
    // would blur: there it is the outline face Windows made in its place.
    const QString faces[] = {face, QStringLiteral("Microsoft Sans Serif"),
                             QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList installed = QFontDatabase::families();
    const auto usable = std::find_if(std::begin(faces), std::end(faces), [&](const QString &name) {
        return installed.contains(name, Qt::CaseInsensitive) &&
               QFontDatabase::isSmoothlyScalable(name);
    });
    return *known.insert(face, usable != std::end(faces) ? *usable : QStringLiteral("sans-serif"));
}

namespace {

// The picture's size in device pixels, rounded as Qt rounds a widget's size
// and as the edges of boxes are rounded.
QSize deviceSize(QSize size, qreal scale)
{
    return size * scale;
}

// Device pixels across a one-pixel pen: the same for every line, so that no
// line of the grid comes out thinner than another. A pixel's pen dot begins
// at its DevicePixel, so on a scale such as 1.5 it may reach a device pixel
// into the next pixel; a box that begins at a pixel begins at its DeviceEdge,
// which stays clear of a pen dot on the pixel before at every scale.
int penWidth(qreal scale)
{
    return std::max(1, int(std::lround(scale)));
}

// A canvas font's face at `scale` device pixels per pixel: the face of that
// size, not the small one enlarged.
QFont faceAt(const TFont &font, qreal scale)
{
    QFont face;
    face.setFamily(InstalledFace(font.Name));
    face.setPixelSize(std::max(1, int(std::lround(PointsToPixels(font.Size) * scale))));
    face.setStyleStrategy(QFont::NoAntialias);
    return face;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

TCanvas::TCanvas(QImage &picture, QSize size, qreal scale)
    : FPicture(picture), FSize(size), FScale(scale)
{
}

void TCanvas::draw(Call call)
{
    // A picture of no pixels takes no painter.
    if (!FPicture.isNull()) {
        QPainter painter(&FPicture);
        call(painter, FScale);
    }
    FCalls.push_back(std::move(call));
    if (OnChange)
        OnChange();
}

void TCanvas::Redraw(qreal scale)
{
    FScale = scale;
    FPicture = QImage(deviceSize(FSize, scale), QImage::Format_RGB32);
    FPicture.fill(clWhite);
    if (FPicture.isNull())
        return;
    QPainter painter(&FPicture);
    for (const Call &call : FCalls)
        call(painter, scale);
}

void TCanvas::MoveTo(int X, int Y)
{
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    const QPoint from = FPenPos, to(X, Y);
    FPenPos = to;
    draw([from, to](QPainter &painter, qreal scale) {
        if (from == to)
            return;
        const int width = penWidth(scale);
        const QPoint step(sign(to.x() - from.x()), sign(to.y() - from.y()));
        if (step.x() && step.y()) {
            painter.setPen(QPen(clBlack, width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(DevicePixel(from.x(), scale), DevicePixel(from.y(), scale),
                             DevicePixel(to.x(), scale), DevicePixel(to.y(), scale));
            return;
        }
        // A straight line is one band of the pen's width from the pen dot of its
        // first pixel to that of its last; the end point is left out.
        const QPoint last = to - step;
        const QPoint topLeft(DevicePixel(std::min(from.x(), last.x()), scale),
                             DevicePixel(std::min(from.y(), last.y()), scale));
        const QPoint end(DevicePixel(std::max(from.x(), last.x()), scale) + width,
                         DevicePixel(std::max(from.y(), last.y()), scale) + width);
        painter.fillRect(QRect(topLeft, end - QPoint(1, 1)), clBlack);
    });
}

void TCanvas::TextOut(int X, int Y, const QString &Text)
{
    draw([at = QPoint(X, Y), Text, font = Font](QPainter &painter, qreal scale) {
        const QFont face = faceAt(font, scale);
        const QFontMetrics metrics(face);
        const QPoint origin(DeviceEdge(at.x(), scale), DeviceEdge(at.y(), scale));
        painter.fillRect(QRect(origin, QSize(metrics.horizontalAdvance(Text), metrics.height())),
                         clWhite);
        painter.setFont(face);
        painter.setPen(font.Color);
        painter.drawText(origin.x(), origin.y() + metrics.ascent(), Text);
    });
}

void TCanvas::FillRect(const QRect &rect)
{
    // What a fill of the whole picture covers can never show again.
    if (rect.contains(QRect({}, FSize)))
        FCalls.clear();
    draw([rect](QPainter &painter, qreal scale) {
        const QPoint topLeft(DeviceEdge(rect.left(), scale), DeviceEdge(rect.top(), scale));
        const QPoint end(DeviceEdge(rect.right() + 1, scale), DeviceEdge(rect.bottom() + 1, scale));
        if (end.x() > topLeft.x() && end.y() > topLeft.y())
            painter.fillRect(QRect(topLeft, end - QPoint(1, 1)), clWhite);
    });
}

QFont TCanvas::QtFont() const
{
    return faceAt(Font, 1);
}

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TCanvas &TImage::Canvas()
{
    if (!FCanvas) {
        FCanvas = std::make_unique<TCanvas>(FPicture, size(), devicePixelRatioF());
        FCanvas->Redraw(devicePixelRatioF());
        FCanvas->OnChange = [this] { update(); };
    }
    return *FCanvas;
}

void TImage::paintEvent(QPaintEvent *)
{
    // On another screen, or after the desktop's scale changed, the picture is
    // drawn anew at the new resolution.
    if (FCanvas && FCanvas->Scale() != devicePixelRatioF())
        FCanvas->Redraw(devicePixelRatioF());
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (FPicture.isNull())
        return;
    // Device pixel for device pixel: the picture's pixels over the same width
    // and height of the image's own.
    const qreal scale = FCanvas ? FCanvas->Scale() : 1;
    painter.drawImage(QRectF(0, 0, FPicture.width() / scale, FPicture.height() / scale), FPicture,
                      QRectF(FPicture.rect()));
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    // Qt 6 rounds a press to whole pixels before a child widget gets it
    // (QWidgetWindow::handleMouseEvent passes position().toPoint()), so at 150 %
    // a press on one device pixel of a line could land beside it. The window's
    // own place of the press keeps the device pixel, and the image stands at
    // whole pixels of the window. Can go once Qt hands the point on unrounded.
    //
    // The picture's pixel under the device pixel pressed: where its middle lies,
    // so that a press on either half of a line that is two device pixels wide
    // is a press on that line.
    // A device pixel at the picture's far edge may reach past its last pixel:
    // a press inside the image is a press on one of its pixels.
    const qreal scale = devicePixelRatioF();
    const auto pixel = [scale](qreal at, int size) {
        const int p = LogicalPixel(int(std::round(at * scale)), scale);
        return at >= 0 && at < size ? std::clamp(p, 0, size - 1) : p;
    };
    QPointF pressed = event->position();
    if (pressed == QPointF(pressed.toPoint()))
        pressed += event->scenePosition() - QPointF(event->scenePosition().toPoint());
    const QPoint at(pixel(pressed.x(), width()), pixel(pressed.y(), height()));
    CallHandler(OnMouseDown, this, event->button(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void TImage::SetRegions(const QList<TImageRegion> &regions)
{
    FRegions = regions;
}

void TImage::SetRegionName(qsizetype index, const QString &name)
{
    if (index < 0 || index >= FRegions.size() || FRegions[index].Name == name)
        return;
    FRegions[index].Name = name;
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    renamed.setChild(int(index));
    QAccessible::updateAccessibility(&renamed);
}

void TImage::PressRegion(qsizetype index)
{
    if (index < 0 || index >= FRegions.size() || !FRegions[index].OnPress)
        return;
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != window())
        return;
    // A copy: the handler may set new regions.
    const std::function<void()> press = FRegions[index].OnPress;
    Guarded(press);
}
