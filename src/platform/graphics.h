#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// A mouse button pressed over a control, at (X, Y) in the control's pixels.
using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clOlive{128, 128, 0};
inline const QColor clGreen{0, 128, 0};

// The resolution the program is laid out for: font sizes in points become
// pixels at this rate. On a denser screen Qt scales the whole window, these
// pixels included.
inline constexpr int PixelsPerInch = 96;

// Character height in pixels of a font size in points, rounded to the nearest pixel.
int PointsToPixels(qreal points);

// The face to draw in: the one asked for where it is installed as an outline
// font, else the first installed of those that stand in for it.
QString InstalledFace(const QString &face);

// Font of a canvas: face name, size in points and colour.
struct TFont
{
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;
    QColor Color = QColor(Qt::black);
};

// In Qt 6.4 and 6.8 a painter scaled to the screen draws a one-pixel pen one
// or two device pixels wide by where the line falls (at 1.5, and at 2 on the
// picture's edge), and scales a face of 11 pixels to 16.5 rather than draw the
// face of 17; and nothing draws a picture again at a new scale (a QPicture
// replays its calls through that same scaled painter). So the calls are kept,
// and drawn with QPainter in device pixels. This can go once a scaled
// QPainter draws a pen of one pixel equally wide wherever it falls, and fonts
// at the device's size.
//
// Drawing surface over a picture: a black one-pixel pen, a white brush and a font.
// Coordinates are the picture's own pixels; with a scale above 1 the picture
// holds that many device pixels per pixel and everything is drawn at that
// resolution, fonts included.
class TCanvas
{
public:
    explicit TCanvas(QImage &picture) : TCanvas(picture, picture.size(), 1) {}
    // picture: size pixels at scale device pixels each, white.
    TCanvas(QImage &picture, QSize size, qreal scale);

    TFont Font;
    // Called after each drawing call, so that whoever shows the picture redraws.
    std::function<void()> OnChange;

    void MoveTo(int X, int Y);
    // A straight line from the current position to (X, Y), (X, Y) itself excluded.
    void LineTo(int X, int Y);
    // Fills the text's box (as wide as the text, as high as the font's character
    // cells) white, then draws the text in the font's colour.
    void TextOut(int X, int Y, const QString &Text);
    void FillRect(const QRect &rect);

    // The font as the canvas draws it at a scale of 1.
    QFont QtFont() const;

    qreal Scale() const { return FScale; }
    // Draws everything drawn since the last fill of the whole picture again, into
    // a fresh white picture at another scale.
    void Redraw(qreal scale);

private:
    // A drawing call: paints with the painter at the scale given.
    using Call = std::function<void(QPainter &painter, qreal scale)>;
    void draw(Call call);

    QImage &FPicture;
    QSize FSize;
    qreal FScale = 1;
    QPoint FPenPos;
    std::vector<Call> FCalls;
};

// A part of a picture with a name of its own, for screen readers: they see it as
// a child of the picture, at its place on the screen, and can press it.
struct TImageRegion
{
    QRect Rect; // in the picture's pixels
    QString Name;
    std::function<void()> OnPress;
};

// What Qt does not do: a QLabel shows a picture, but gives screen readers no
// parts of it to find and press, and a press on it loses the device pixel (see
// mousePressEvent).
//
// A picture area: keeps a picture of its own size and shows it unscaled, drawn
// at the screen's own resolution.
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr);

    // The surface of the picture; the first use creates the white picture.
    TCanvas &Canvas();
    // The picture in device pixels, Canvas().Scale() of them per pixel.
    const QImage &Picture() const { return FPicture; }

    TMouseEvent OnMouseDown;

    const QList<TImageRegion> &Regions() const { return FRegions; }
    // Sets the regions once, before the picture is first shown.
    void SetRegions(const QList<TImageRegion> &regions);
    // Renames a region and tells screen readers.
    void SetRegionName(qsizetype index, const QString &name);
    // Runs a region's OnPress inside the guard, as a click would; like a click,
    // it does nothing while a modal box holds the window.
    void PressRegion(qsizetype index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage FPicture;
    std::unique_ptr<TCanvas> FCanvas;
    QList<TImageRegion> FRegions;
};
