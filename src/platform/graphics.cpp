#include "graphics.h"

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

QStringList WithFallbackFaces(const QString &face)
{
    // Asking for a face that is not installed sends Qt on a slow search for a
    // stand-in, once for every script it meets: start at the first one that is.
    static QHash<QString, QStringList> known;
    if (const auto found = known.constFind(face); found != known.cend())
        return *found;
    QStringList faces = {face, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList installed = QFontDatabase::families();
    while (faces.size() > 1 && !installed.contains(faces.front(), Qt::CaseInsensitive))
        faces.removeFirst();
    faces.append(QStringLiteral("sans-serif"));
    known.insert(face, faces);
    return faces;
}

namespace {

// The picture's size in device pixels, rounded as Qt rounds a widget's size
// and as the edges of boxes are rounded.
QSize deviceSize(QSize size, qreal scale)
{
    return size * scale;
}

// Device pixels across a one-pixel pen: the same for every line, so that no
// line of the grid comes out thinner than another.
int penWidth(qreal scale)
{
    return std::max(1, int(std::lround(scale)));
}

} // namespace

TCanvas::TCanvas(QImage &picture, QSize size, qreal scale)
    : FPicture(picture), FSize(size), FScale(scale)
{
}

void TCanvas::MoveTo(int X, int Y)
{
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    Drawing line{Drawing::Kind::Line, FPenPos, {X, Y}, {}, {}, {}};
    draw(line);
    FDrawings.push_back(std::move(line));
    FPenPos = {X, Y};
    changed();
}

void TCanvas::TextOut(int X, int Y, const QString &Text)
{
    Drawing text{Drawing::Kind::Text, {X, Y}, {}, {}, Text, Font};
    draw(text);
    FDrawings.push_back(std::move(text));
    changed();
}

void TCanvas::FillRect(const QRect &rect)
{
    // What a fill of the whole picture covers can never show again.
    if (rect.contains(QRect({}, FSize)))
        FDrawings.clear();
    Drawing fill{Drawing::Kind::Fill, {}, {}, rect, {}, {}};
    draw(fill);
    FDrawings.push_back(std::move(fill));
    changed();
}

void TCanvas::changed() const
{
    if (OnChange)
        OnChange();
}

void TCanvas::Redraw(qreal scale)
{
    FScale = scale;
    FPicture = QImage(deviceSize(FSize, scale), QImage::Format_RGB32);
    FPicture.fill(clWhite);
    for (const Drawing &drawing : FDrawings)
        draw(drawing);
}

QFont TCanvas::QtFont() const
{
    QFont font;
    font.setFamilies(WithFallbackFaces(Font.Name));
    font.setPixelSize(PointsToPixels(Font.Size));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void TCanvas::draw(const Drawing &drawing)
{
    switch (drawing.What) {
    case Drawing::Kind::Fill:
        fillDevice({place(drawing.Area.left()), place(drawing.Area.top()),
                    place(drawing.Area.right() + 1) - place(drawing.Area.left()),
                    place(drawing.Area.bottom() + 1) - place(drawing.Area.top())},
                   clWhite.rgb());
        break;
    case Drawing::Kind::Line:
        drawLine(drawing.From, drawing.To);
        break;
    case Drawing::Kind::Text:
        drawText(drawing.From, drawing.Text, drawing.Font);
        break;
    }
}

// Where a pixel's pen dot begins in device pixels. The pen is as wide for every
// line (penWidth), so on a scale such as 1.5 it may reach a device pixel into
// the next pixel.
int TCanvas::device(int coordinate) const
{
    return int(std::floor(coordinate * FScale));
}

// Where a box that begins at a pixel begins in device pixels: the nearest one,
// which stays clear of a pen dot on the pixel before at every scale.
int TCanvas::place(int coordinate) const
{
    return int(std::floor(coordinate * FScale + 0.5));
}

void TCanvas::fillDevice(const QRect &area, QRgb colour)
{
    const QRect clipped = area.intersected(FPicture.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(FPicture.scanLine(y));
        std::fill(row + clipped.left(), row + clipped.right() + 1, colour);
    }
}

void TCanvas::drawLine(QPoint from, QPoint to)
{
    const QRgb pen = clBlack.rgb();
    const int width = penWidth(FScale);
    // A straight line is one band of the pen's width, whatever the scale.
    if (from.x() == to.x() || from.y() == to.y()) {
        if (from == to)
            return;
        // The end point is left out.
        const QPoint last = to - QPoint((to.x() > from.x()) - (to.x() < from.x()),
                                        (to.y() > from.y()) - (to.y() < from.y()));
        const int left = device(std::min(from.x(), last.x()));
        const int top = device(std::min(from.y(), last.y()));
        const int right = device(std::max(from.x(), last.x())) + width;
        const int bottom = device(std::max(from.y(), last.y())) + width;
        fillDevice({left, top, right - left, bottom - top}, pen);
        return;
    }
    // Bresenham, so that every pixel is exactly the pen's and the last one is
    // left out; each pixel a square big enough that the line has no gaps.
    const int block = std::max(width, int(std::ceil(FScale)));
    int x = from.x();
    int y = from.y();
    const int dx = std::abs(to.x() - x);
    const int dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1;
    const int sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    while (x != to.x() || y != to.y()) {
        fillDevice({device(x), device(y), block, block}, pen);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void TCanvas::drawText(QPoint at, const QString &text, const TFont &font)
{
    // The face at the device's own size, not the small one enlarged.
    QFont face;
    face.setFamilies(WithFallbackFaces(font.Name));
    face.setPixelSize(std::max(1, int(std::lround(PointsToPixels(font.Size) * FScale))));
    face.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(face);
    const QPoint origin(place(at.x()), place(at.y()));
    const QRect box(origin, QSize(metrics.horizontalAdvance(text), metrics.height()));

    QPainter painter(&FPicture);
    painter.setFont(face);
    painter.fillRect(box, clWhite);
    painter.setPen(font.Color);
    painter.drawText(origin.x(), origin.y() + metrics.ascent(), text);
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
    // The picture's pixel under the device pixel pressed: where its middle lies,
    // so that a press on either half of a line that is two device pixels wide
    // is a press on that line.
    // A device pixel at the picture's far edge may reach past its last pixel:
    // a press inside the image is a press on one of its pixels.
    const qreal scale = devicePixelRatioF();
    const auto pixel = [scale](qreal at, int size) {
        const int p = int(std::floor((std::round(at * scale) + 0.5) / scale));
        return at >= 0 && at < size ? std::clamp(p, 0, size - 1) : p;
    };
    // Qt hands a widget a press from the screen rounded to whole pixels; the
    // window's own place of it keeps the device pixel, and the image stands at
    // whole pixels of the window.
    QPointF pressed = event->position();
    if (pressed == QPointF(pressed.toPoint()))
        pressed += event->scenePosition() - QPointF(event->scenePosition().toPoint());
    const QPoint at(pixel(pressed.x(), width()), pixel(pressed.y(), height()));
    Fire(OnMouseDown, this, event->button(), event->modifiers(), at.x(), at.y());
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
