#include "graphics.h"

#include "guard.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>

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

void TCanvas::MoveTo(int X, int Y)
{
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
    // Bresenham, so that every pixel is exactly the pen's and the last one is left out.
    int x = FPenPos.x();
    int y = FPenPos.y();
    const int dx = std::abs(X - x);
    const int dy = -std::abs(Y - y);
    const int sx = x < X ? 1 : -1;
    const int sy = y < Y ? 1 : -1;
    int err = dx + dy;
    const QRgb pen = clBlack.rgb();
    while (x != X || y != Y) {
        if (FPicture.rect().contains(x, y))
            FPicture.setPixel(x, y, pen);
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
    FPenPos = {X, Y};
    changed();
}

QFont TCanvas::QtFont() const
{
    QFont font;
    font.setFamilies(WithFallbackFaces(Font.Name));
    font.setPixelSize(PointsToPixels(Font.Size));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void TCanvas::TextOut(int X, int Y, const QString &Text)
{
    const QFont font = QtFont();
    const QFontMetrics metrics(font);
    const QRect box(X, Y, metrics.horizontalAdvance(Text), metrics.height());

    QPainter painter(&FPicture);
    painter.setFont(font);
    painter.fillRect(box, clWhite);
    painter.setPen(Font.Color);
    painter.drawText(X, Y + metrics.ascent(), Text);
    changed();
}

void TCanvas::FillRect(const QRect &rect)
{
    QPainter(&FPicture).fillRect(rect, clWhite);
    changed();
}

void TCanvas::changed() const
{
    if (OnChange)
        OnChange();
}

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TCanvas &TImage::Canvas()
{
    if (!FCanvas) {
        FPicture = QImage(size(), QImage::Format_RGB32);
        FPicture.fill(clWhite);
        FCanvas = std::make_unique<TCanvas>(FPicture);
        FCanvas->OnChange = [this] { update(); };
    }
    return *FCanvas;
}

void TImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!FPicture.isNull())
        painter.drawImage(0, 0, FPicture);
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    Fire(OnMouseDown, this, event->button(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}
