// The window on a scaled screen: run with QT_SCALE_FACTOR set to one of the
// scales below. The window keeps its layout in its own pixels, and everything
// is drawn at the screen's resolution.

#include "guitest.h"

#include "main.h"
#include "oracle.h"
#ifndef Q_OS_WIN
#include "platform/atspi/accessiblebus.h"
#endif
#include "platform/graphics.h"

#include <QAccessible>
#include <QWindow>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What a scale looks like in device pixels.
struct Expected
{
    qreal Scale;
    QSize Window;    // the client area
    QSize Picture;   // Image1
    int Lines[2][4]; // first device pixel of each grid line, across and down
    int LineWidth;
    const char *Glyph; // the Close glyph drawn for this scale, if one is
    int GlyphSize;
};

const Expected Scales[] = {
    {2, {882, 360}, {416, 338}, {{0, 138, 276, 414}, {0, 112, 224, 336}}, 2, "@2x", 36},
    {1.5, {662, 270}, {312, 254}, {{0, 103, 207, 310}, {0, 84, 168, 252}}, 2, nullptr, 36},
};

const Expected *expected()
{
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    for (const Expected &e : Scales)
        if (e.Scale == scale)
            return &e;
    qFatal("run with QT_SCALE_FACTOR at 2 or 1.5");
}

oracle::Colour at(const QImage &image, int x, int y)
{
    return ColourAt(image, x, y);
}

// The rows that hold pixels of the colour inside area: their count.
int heightOf(const QImage &image, const QRect &area, oracle::Colour colour)
{
    int top = INT_MAX, bottom = INT_MIN;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (at(image, x, y) == colour) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom < top ? 0 : bottom - top + 1;
}

} // namespace

class TestScale : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowKeepsItsLayout();
    void pictureIsDrawnAtTheScreensResolution();
    void gridLinesAreOneWidth();
    void digitsAreDrawnAtTheScreensResolution();
    void clicks_data();
    void clicks();
    void glyphsAndIcon_data();
    void glyphsAndIcon();
    void pictureFollowsAChangeOfScale();
#ifndef Q_OS_WIN
    // The AT-SPI bus's own: Qt's UI Automation bridge tells device pixels itself.
    void screenReadersAreToldDevicePixels();
#endif

private:
    template <class T>
    T *control(const char *name) const
    {
        return FindControl<T>(form, name);
    }
    // The image as painted, in device pixels.
    QImage shown() const
    {
        QImage painted =
            control<TImage>("Image1")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        painted.setDevicePixelRatio(1);
        return painted;
    }
    void run();

    TfmZorvel *form = nullptr;
    const Expected *scale = expected();
};

void TestScale::init()
{
    Application->CreateForm(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(form->devicePixelRatioF(), scale->Scale);
}

void TestScale::cleanup()
{
    delete form;
    form = nullptr;
}

void TestScale::run()
{
    const QList<SeenBox> boxes = AnswerBoxes([&] { control<TButton>("bnRun")->click(); });
    QCOMPARE(boxes.size(), 0);
    QCOMPARE(control<TLabel>("lbPrihod")->text(), u"Ты пришёл на землю в 14-й раз"_s);
}

// Places, sizes and the font stay in the window's own pixels; only the device
// pixels grow.
void TestScale::windowKeepsItsLayout()
{
    QCOMPARE(form->size(), QSize(441, 180));
    QCOMPARE(form->grab().size(), scale->Window);
    QCOMPARE(form->font().pixelSize(), 11);
    const auto *image = control<TImage>("Image1");
    QCOMPARE(image->geometry(), QRect(224, 8, 208, 169));
    QCOMPARE(control<TEdit>("edDay")->geometry(), QRect(56, 32, 25, 21));
    QCOMPARE(control<TButton>("bnRun")->geometry(), QRect(112, 32, 83, 25));
}

// The picture holds the device pixels of the image's whole area and is shown
// pixel for pixel, not resampled.
void TestScale::pictureIsDrawnAtTheScreensResolution()
{
    auto *image = control<TImage>("Image1");
    QCOMPARE(image->Picture().size(), scale->Picture);
    QCOMPARE(shown(), image->Picture());
    QCOMPARE(coloursIn(shown()),
             (oracle::Colours{oracle::GridLine, oracle::Background, oracle::CellNumber}));
    run();
    QCOMPARE(shown(), image->Picture());
    QCOMPARE(coloursIn(shown()), (oracle::Colours{oracle::GridLine, oracle::Background,
                                                  oracle::CellNumber, oracle::Count}));
}

// Every grid line stands where the scale puts it, black over its whole length,
// and all of them are equally wide; before and after a Run.
void TestScale::gridLinesAreOneWidth()
{
    for (bool afterRun : {false, true}) {
        if (afterRun)
            run();
        const QImage image = shown();
        for (int vertical = 0; vertical < 2; ++vertical) {
            const int length = vertical ? image.width() : image.height();
            const int across = vertical ? image.height() : image.width();
            for (int first : scale->Lines[vertical]) {
                const auto pixel = [&](int a, int b) {
                    return vertical ? at(image, b, a) : at(image, a, b);
                };
                for (int a = first; a < first + scale->LineWidth; ++a)
                    for (int b = 0; b < length; ++b)
                        QCOMPARE(pixel(a, b), oracle::GridLine);
                // Beside the line, inside the picture, the cells' white begins.
                for (int a : {first - 1, first + scale->LineWidth}) {
                    if (a < 0 || a >= across)
                        continue;
                    int black = 0;
                    for (int b = 0; b < length; ++b)
                        black += pixel(a, b) == oracle::GridLine;
                    QVERIFY2(black < length / 2, qPrintable(u"line at %1 is wider"_s.arg(first)));
                }
            }
        }
    }
}

// The faces are drawn at the device's own size: as tall as the scale makes
// them, and with detail that an enlarged small picture cannot have.
void TestScale::digitsAreDrawnAtTheScreensResolution()
{
    // The same digits in a picture at the window's own resolution.
    QImage small(208, 169, QImage::Format_RGB32);
    small.fill(oracle::Background.Rgb);
    TCanvas plain(small);
    plain.Font.Color = QColor::fromRgb(oracle::CellNumber.Rgb);
    plain.TextOut(5, 5, u"1"_s);
    plain.Font.Size = 35;
    plain.Font.Color = QColor::fromRgb(oracle::Count.Rgb);
    plain.TextOut(20, 1, u"5"_s);
    const int numberHeight = heightOf(small, {0, 0, 69, 56}, oracle::CellNumber);
    const int countHeight = heightOf(small, {0, 0, 69, 56}, oracle::Count);
    QVERIFY(numberHeight > 5 && countHeight > 25);

    run();
    const QImage image = control<TImage>("Image1")->Picture();
    const QRect cell1(0, 0, int(69 * scale->Scale), int(56 * scale->Scale));
    QVERIFY(std::abs(heightOf(image, cell1, oracle::CellNumber) - numberHeight * scale->Scale) <=
            2);
    QVERIFY(std::abs(heightOf(image, cell1, oracle::Count) - countHeight * scale->Scale) <= 2);

    if (scale->Scale == 2) {
        // A doubled picture is made of uniform two by two blocks.
        bool detail = false;
        for (int y = 0; !detail && y + 1 < cell1.height(); y += 2)
            for (int x = 0; !detail && x + 1 < cell1.width(); x += 2) {
                const oracle::Colour c = at(image, x, y);
                detail = at(image, x + 1, y) != c || at(image, x, y + 1) != c ||
                         at(image, x + 1, y + 1) != c;
            }
        QVERIFY2(detail, "the digits are a doubled small picture");
    }
}

void TestScale::clicks_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QList<int>>("cells");
    // Presses in the window's own pixels select what they select unscaled.
    QTest::newRow("inside cell 1") << QPointF(30, 20) << QList{1};
    QTest::newRow("first pixel") << QPointF(0, 0) << QList{1};
    QTest::newRow("last pixel") << QPointF(207, 168) << QList{9};
    QTest::newRow("last of cell 1") << QPointF(68, 20) << QList{1};
    QTest::newRow("top-row gap") << QPointF(69, 20) << QList<int>{};
    QTest::newRow("first of cell 2") << QPointF(70, 20) << QList{2};
    QTest::newRow("shared line") << QPointF(100, 112) << QList{5, 8};
    QTest::newRow("crossing") << QPointF(138, 56) << QList{2, 3, 5, 6};
    // The device pixels of a line belong to that line's pixel.
    const qreal s = expected()->Scale;
    QTest::newRow("gap, first device pixel") << QPointF(std::floor(69 * s) / s, 20) << QList<int>{};
    // The picture's last device pixels, though one may lie past the middle of
    // its last pixel.
    const int lastX = int(std::ceil(208 * s)) - 1, lastY = int(std::ceil(169 * s)) - 1;
    QTest::newRow("last device pixel") << QPointF(lastX / s, lastY / s) << QList{9};
    if (s == 2) {
        QTest::newRow("gap, second device pixel") << QPointF(139 / s, 20) << QList<int>{};
        QTest::newRow("crossing, last device pixel")
            << QPointF(277 / s, 113 / s) << QList{2, 3, 5, 6};
    }
}

void TestScale::clicks()
{
    QFETCH(QPointF, at);
    QFETCH(QList<int>, cells);
    run();
    auto *image = control<TImage>("Image1");
    const QList<SeenBox> boxes = AnswerBoxes([&] {
        const QPointF global = image->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(image, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, {}, {});
        QApplication::sendEvent(image, &release);
    });
    QList<int> seen;
    for (const SeenBox &box : boxes)
        seen << box.Text.mid(8, 1).toInt(); // "Квадрат N ..."
    QCOMPARE(seen, cells);
}

void TestScale::glyphsAndIcon_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("glyph");
    QTest::newRow("enabled") << true << u":/res/close"_s;
    QTest::newRow("disabled") << false << u":/res/close-disabled"_s;
}

// The Close glyph drawn for the scale stands in the button pixel for pixel,
// not the small one enlarged; at a scale with no copy of its own (1.5) it is
// the 1x glyph with its pixels repeated, never a copy reduced and blurred. The
// icon has its copies for dense screens.
void TestScale::glyphsAndIcon()
{
    QFETCH(bool, enabled);
    QFETCH(QString, glyph);
    auto *close = control<TBitBtn>("bbClose");
    QCOMPARE(close->iconSize(), QSize(18, 18));
    const QSize copy(scale->GlyphSize, scale->GlyphSize);
    QVERIFY(close->icon().availableSizes(enabled ? QIcon::Normal : QIcon::Disabled).contains(copy));
    close->setEnabled(enabled);
    if (scale->Glyph) {
        const QImage picture(glyph + QString::fromLatin1(scale->Glyph) + u".png"_s);
        QCOMPARE(picture.size(), copy);
        QVERIFY(containsImage(close->grab().toImage(), picture));
    } else {
        // No copy drawn for this scale: the 1x glyph stands enlarged by
        // repeated pixels, with no colour of its own blended in.
        const QImage small(glyph + u".png"_s);
        const QSize device = small.size() * scale->Scale;
        QVERIFY(containsImage(close->grab().toImage(),
                              small.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
    close->setEnabled(true);

    const QImage icon(u":/res/zorvel@2x.png"_s);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(form->windowIcon()
                 .pixmap(QSize(16, 16), 2)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32),
             icon.convertToFormat(QImage::Format_ARGB32));
}

// Moved to a screen of another scale, the picture is drawn anew there, with
// everything drawn so far.
void TestScale::pictureFollowsAChangeOfScale()
{
    run();
    TCanvas &canvas = control<TImage>("Image1")->Canvas();
    const QImage before = control<TImage>("Image1")->Picture();
    canvas.Redraw(1);
    const QImage unscaled = control<TImage>("Image1")->Picture();
    QCOMPARE(unscaled.size(), QSize(208, 169));
    QCOMPARE(at(unscaled, 69, 100), oracle::GridLine);
    QCOMPARE(at(unscaled, 70, 100), oracle::Background);
    QCOMPARE(coloursIn(unscaled), (oracle::Colours{oracle::GridLine, oracle::Background,
                                                   oracle::CellNumber, oracle::Count}));
    // The next paint finds the screen's scale again.
    QCOMPARE(shown(), before);
}

#ifndef Q_OS_WIN
// Screen readers are told places in device pixels: the window and the picture
// as large as they are drawn, each cell from the grid line before it to the
// line after, and a point at a cell's middle as drawn finds that cell.
void TestScale::screenReadersAreToldDevicePixels()
{
    QWindow *window = form->windowHandle();
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(form);
    QCOMPARE(DeviceExtents(frame).size(), scale->Window);
    QAccessibleInterface *picture =
        QAccessible::queryAccessibleInterface(control<TImage>("Image1"));
    const QRect onDevice = DeviceExtents(picture);
    QCOMPARE(onDevice.size(), scale->Picture);
    QCOMPARE(picture->childCount(), 9);
    const auto &lines = scale->Lines;
    const int width = scale->LineWidth;
    for (int cell = 0; cell < 9; ++cell) {
        const int col = cell % 3, row = cell / 3;
        QAccessibleInterface *region = picture->child(cell);
        const QRect r = DeviceExtents(region).translated(-onDevice.topLeft());
        QCOMPARE(r.topLeft(), QPoint(lines[0][col], lines[1][row]));
        QCOMPARE(r.bottomRight() + QPoint(1, 1), QPoint(lines[0][col + 1], lines[1][row + 1]));
        const QPoint middle =
            onDevice.topLeft() + QPoint((lines[0][col] + width + lines[0][col + 1]) / 2,
                                        (lines[1][row] + width + lines[1][row + 1]) / 2);
        const QPoint logical = FromDevicePixels(middle, window);
        QCOMPARE(picture->childAt(logical.x(), logical.y()), region);
        // Round the way there and back: a cell's first device pixel is in it.
        const QPoint first =
            FromDevicePixels(onDevice.topLeft() + r.topLeft() + QPoint(width, width), window);
        QVERIFY(region->rect().contains(first));
    }
}
#endif

ZORVEL_GUI_TEST_MAIN(TestScale)
#include "tst_scale.moc"
