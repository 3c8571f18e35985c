#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// A mouse button pressed over a control, at (X, Y) in the control's pixels.
using TMouseEvent = std::function<void(QObject *Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clOlive{128, 128, 0};
inline const QColor clGreen{0, 128, 0};

// The resolution the program is laid out for: font sizes in points become
// pixels at this rate, and nothing is scaled.
inline constexpr int PixelsPerInch = 96;

// Character height in pixels of a font size in points, rounded to the nearest pixel.
int PointsToPixels(qreal points);

// A face followed by the faces that stand in for it where it is missing;
// the faces in front that are not installed are left out.
QStringList WithFallbackFaces(const QString &face);

// Font of a canvas: face name, size in points and colour.
struct TFont
{
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;
    QColor Color = QColor(Qt::black);
};

// Drawing surface over a picture: a black one-pixel pen, a white brush and a font.
class TCanvas
{
public:
    explicit TCanvas(QImage &picture) : FPicture(picture) {}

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

    QFont QtFont() const;

private:
    void changed() const;

    QImage &FPicture;
    QPoint FPenPos;
};

// A picture area: keeps a picture of its own size and shows it unscaled.
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr);

    // The surface of the picture; the first use creates the white picture.
    TCanvas &Canvas();
    const QImage &Picture() const { return FPicture; }

    TMouseEvent OnMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage FPicture;
    std::unique_ptr<TCanvas> FCanvas;
};
