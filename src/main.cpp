#include "main.h"

#include "catalogue.h"
#include "keys.h"
#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/graphics.h"
#include "platform/guard.h"
#include "platform/sysutils.h"
#include "xutils.h"

#include <QShortcut>

#include <functional>

using namespace Qt::StringLiterals;

TDigitCounts DigitCounts{};
bool SquareReady = false;
TfmZorvel *fmZorvel = nullptr;

namespace {

const QString AboutText = u"Zorvel\r\n© Разработчики Zorvel, декабрь 2026"_s;

// What screen readers hear of the picture besides its rows.
const QString EmptySquareText = u"Пустой квадрат 3 на 3"_s;
const QString CellKeysText = u"Клавиши с Ctrl+1 по Ctrl+9 показывают текст квадратов"_s;

// The colours of the cells' numbers and counts; the grid is drawn with the
// canvas's black pen on its white ground.
const QColor &NumberColour = clOlive;
const QColor &CountColour = clGreen;

// The square, in the picture's pixels, cells 1 to 9 row by row. Two tables
// are written as designed and derive from nothing: where the digits stand, and
// what a press selects. The grid, and with it each cell's square that keys and
// screen readers use, is a third of the picture (gridStep).

// Where each cell's number and count stand: their boxes' top-left corners.
struct CellPlace
{
    int NumberX, NumberY;
    int CountX, CountY;
};
constexpr CellPlace CellPlaces[9] = {
    {5, 5, 20, 1},     {75, 5, 90, 1},     {145, 5, 160, 1},
    {5, 60, 20, 57},   {75, 60, 90, 57},   {145, 60, 160, 57},
    {5, 115, 20, 113}, {75, 115, 90, 113}, {145, 115, 160, 113},
};

// What a press selects; each box includes its edges. Neighbours share their
// grid line, but x = 69 belongs to no box of the top row.
struct HitBox
{
    int Left, Top, Right, Bottom;
};
constexpr HitBox HitBoxes[9] = {
    {0, 0, 68, 56},    {70, 0, 138, 56},    {138, 0, 207, 56},
    {0, 56, 69, 112},  {69, 56, 138, 112},  {138, 56, 207, 112},
    {0, 112, 69, 168}, {69, 112, 138, 168}, {138, 112, 207, 168},
};

// The grid's step: a third of the picture, rounded down (69 by 56).
QSize gridStep(const QSize &picture)
{
    return {picture.width() / 3, picture.height() / 3};
}

QString describeCounts(const TDigitCounts &counts)
{
    QString text = u"Ряды:"_s;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            text += u' ' + IntToStr(counts[row * 3 + col]);
        if (row < 2)
            text += u';';
    }
    return text;
}

// A cell as screen readers name it: its number, its title, and its count once
// there is one.
QString cellName(std::uint8_t cell, bool withCount)
{
    QString name = u"Квадрат "_s + IntToStr(cell);
    if (cell >= 2)
        name += u" ("_s + SquareTitles[cell - 2].toString() + u')';
    if (withCount)
        name += u": "_s + IntToStr(DigitCounts[cell - 1]);
    return name;
}

} // namespace

TfmZorvel::TfmZorvel(QWidget *parent) : TForm(parent)
{
    setupUi(this);
    OnCreate = std::bind_front(&TfmZorvel::FormCreate, this);
    bnRun->OnClick = std::bind_front(&TfmZorvel::bnRunClick, this);
    bnAbout->OnClick = std::bind_front(&TfmZorvel::bnAboutClick, this);
    for (TEdit *edit : {edDay, edMonth, edYear})
        edit->OnKeyPress = std::bind_front(&TfmZorvel::edKeyPress, this);
    Image1->OnMouseDown = std::bind_front(&TfmZorvel::MouseDownAll, this);

    // Each cell of the square, for screen readers: it presses the cell's
    // centre, which lies in that cell's hit box alone, as its key does.
    QList<TImageRegion> cells;
    for (std::uint8_t cell = 1; cell <= 9; ++cell)
        cells.append(
            {cellRect(cell), cellName(cell, false), [this, cell] { CellShortCut(Image1, cell); }});
    Image1->SetRegions(cells);

    // The window's own keys, each row's shortcuts with its handler (keys.cpp).
    for (const TWindowKey &row : WindowKeys) {
        for (qsizetype which = 0; which < row.Shortcuts.size(); ++which) {
            auto *key =
                new QShortcut(row.Shortcuts[which], this, nullptr, nullptr, Qt::WindowShortcut);
            key->setAutoRepeat(false);
            connect(key, &QShortcut::activated, this, [this, key, which, handler = row.Handler] {
                Guarded([&] { handler(*this, key, which); });
            });
        }
    }

    // Where a screen reader user asks for help: «Пуск», whose description
    // Where Am I reads, names the keys that read the cells, after its hint.
    // Its focus says it too, the other controls' do not.
    bnRun->setAccessibleDescription(bnRun->toolTip() + u". "_s + CellKeysText);
}

void TfmZorvel::bnAboutClick(QObject *)
{
    ShowMessage(AboutText);
}

void TfmZorvel::FormCreate(QObject *)
{
    SquareReady = false;
    drawEmptySquare();
    describeSquare();
}

void TfmZorvel::bnRunClick(QObject *)
{
    const struct
    {
        DateField Field;
        TEdit *Edit;
    } checks[] = {{DateField::Day, edDay}, {DateField::Month, edMonth}, {DateField::Year, edYear}};
    for (const auto &check : checks) {
        if (const auto problem = CheckDateField(check.Field, check.Edit->text())) {
            ShowMessage(*problem);
            check.Edit->SetFocus();
            return;
        }
    }

    // A conversion error leaves here, before anything has changed.
    const SquareResult result =
        ComputeSquare(edDay->text(), edMonth->text(), edYear->text(), DigitCounts);

    lbPrihod->SetCaption(u"Ты пришёл на землю в "_s + IntToStr(result.Arrival) + u"-й раз"_s);
    // Each Run draws on a fresh square, so no digit of an earlier count remains.
    drawEmptySquare();
    drawCounts();
    const bool firstSquare = !SquareReady;
    SquareReady = true;
    describeSquare();
    // The focus stays on Run; a screen reader says what the window now shows,
    // and with the first square the keys that read its cells, which work from
    // now on.
    QString said = lbPrihod->text() + u". "_s + describeCounts(DigitCounts);
    if (firstSquare)
        said += u". "_s + CellKeysText;
    Announce(this, said);
}

void TfmZorvel::edKeyPress(QObject *, QChar &Key)
{
    // The key came to the field that has the focus: the move starts there.
    if (Key == u'\r') {
        SelectNext(true);
        Key = QChar(0);
    }
}

void TfmZorvel::MouseDownAll(QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (!SquareReady || Button != Qt::LeftButton)
        return;
    for (std::uint8_t cell = 1; cell <= 9; ++cell) {
        const HitBox &box = HitBoxes[cell - 1];
        if (!PtInBox(X, Y, box.Left, box.Top, box.Right, box.Bottom))
            continue;
        if (const auto message = CellMessage(cell, DigitCounts[cell - 1]))
            ShowMessage(*message);
    }
}

void TfmZorvel::CellShortCut(QObject *, std::uint8_t Cell)
{
    const QPoint centre = cellRect(Cell).center();
    MouseDownAll(Image1, Qt::LeftButton, Qt::NoModifier, centre.x(), centre.y());
}

// Cell k's square: from its grid lines up to the next ones. Its centre lies in
// the cell's hit box alone.
QRect TfmZorvel::cellRect(std::uint8_t cell) const
{
    const QSize step = gridStep(Image1->size());
    return {QPoint((cell - 1) % 3 * step.width(), (cell - 1) / 3 * step.height()), step};
}

void TfmZorvel::describeSquare()
{
    const QString state = SquareReady ? describeCounts(DigitCounts) : EmptySquareText;
    Image1->setAccessibleDescription(state + u". "_s + CellKeysText);
    for (std::uint8_t cell = 1; cell <= 9; ++cell)
        Image1->SetRegionName(cell - 1, cellName(cell, SquareReady));
}

void TfmZorvel::drawEmptySquare()
{
    TCanvas &canvas = Image1->Canvas();
    const int width = Image1->width();
    const int height = Image1->height();
    const QSize step = gridStep(Image1->size());
    canvas.FillRect({0, 0, width, height});

    for (int x = 0; x <= width; x += step.width()) {
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, height);
    }
    for (int y = 0; y <= height; y += step.height()) {
        canvas.MoveTo(0, y);
        canvas.LineTo(width, y);
    }

    canvas.Font = TFont{};
    canvas.Font.Color = NumberColour;
    for (int cell = 1; cell <= 9; ++cell) {
        const CellPlace &place = CellPlaces[cell - 1];
        canvas.TextOut(place.NumberX, place.NumberY, IntToStr(cell));
    }
}

void TfmZorvel::drawCounts()
{
    TCanvas &canvas = Image1->Canvas();
    canvas.Font.Name = u"MS Sans Serif"_s;
    canvas.Font.Size = 35;
    canvas.Font.Color = CountColour;
    for (int cell = 1; cell <= 9; ++cell) {
        const CellPlace &place = CellPlaces[cell - 1];
        canvas.TextOut(place.CountX, place.CountY, IntToStr(DigitCounts[cell - 1]));
    }
}
