#pragma once

// What the program must show, each fact once, for the QtTest tests: the texts
// it says, the picture's colours and the cells' geometry, named by their role.
// It states what a user sees and never asks the program; the string table and
// the window are held against it.

#include <QDebug>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace oracle {

// The messages of the date checks: a range, then the try-again suffix.
inline const QString DayRange = u"Диапазон дня выходит за 1>X>31"_s;
inline const QString MonthRange = u"Диапазон месяца выходит за 1>X>12"_s;
inline const QString YearRange = u"Диапазон года выходит за 1890>X>2050"_s;
inline const QString TryAgain = u" .Попробуй ещё."_s;

// A field's text that is no integer, as the check says it.
inline QString NotAnInteger(const QString &text)
{
    return u'\'' + text + u"' is not a valid integer value"_s;
}

inline QString Arrival(int number)
{
    return u"Ты пришёл на землю в "_s + QString::number(number) + u"-й раз"_s;
}

// What screen readers are told of the square: the keys that read its cells,
// which end the picture's description and come with the first Run's
// announcement.
inline const QString CellKeys = u"Клавиши с Ctrl+1 по Ctrl+9 показывают текст квадратов"_s;
inline const QString EmptySquare = u"Пустой квадрат 3 на 3. "_s + CellKeys;

// The counts row by row, as the picture's description and the announcement
// give them.
inline QString Rows(const std::array<std::uint8_t, 9> &counts)
{
    QString rows = u"Ряды:"_s;
    for (int i = 0; i < 9; ++i)
        rows += (i && i % 3 == 0 ? u"; "_s : u" "_s) + QString::number(counts[i]);
    return rows;
}

// The picture's description after a Run.
inline QString Square(const std::array<std::uint8_t, 9> &counts)
{
    return Rows(counts) + u". "_s + CellKeys;
}

// What a Run announces: the sentence and the rows, and with the window's first
// square the keys.
inline QString Announcement(int arrival, const std::array<std::uint8_t, 9> &counts, bool first)
{
    return Arrival(arrival) + u". "_s + Rows(counts) + (first ? u". "_s + CellKeys : QString());
}

// The cells' titles; cell 1 has none.
inline const QString Titles[9] = {
    QString(),          u"биоэнергия"_s, u"порядочность"_s,   u"здоровье"_s, u"интуиция"_s,
    u"заземлённость"_s, u"талант"_s,     u"обязательность"_s, u"ум"_s,
};

// A cell's message around its reading.
inline QString CellMessage(int cell, int shown, const QString &reading)
{
    return u"Квадрат "_s + QString::number(cell) + u" ("_s + Titles[cell - 1] + u").\r\n"_s +
           QString::number(shown) + u" - "_s + reading;
}

// The readings the tests look at, by string id, as the user must read them.
struct Reading
{
    std::uint16_t Id;
    QStringView Text;
};
inline constexpr auto Readings = std::to_array<Reading>({
    // cell 1, count 5
    {65330, u"Диктатор, самодур."},
    // cell 1, count 1
    {65358, u"Утончённый эгоист."},
    // cell 2, count 3
    {65334, u"Вы хороший экстрасенс."},
    // cell 3, count 0
    {65336, u"Это очень аккуратный и пунктуальный человек.\r\n"
            u"Выделяется среди окружающих своим разговором."},
    // cell 3, count 2, typing errors kept
    {65338, u"Способность к наукам(замечачательые математики,\r\n"
            u"физики, химики."},
    // cell 4, count 0
    {65340, u"Этот человек очень болен\r\n"
            u"(особенно при расчёте 2)"},
    // cell 4, count 1
    {65341, u"Болеть будет не очень, в основном по старости."},
    // cell 5, count 0, double blank kept
    {65343, u"Неоткрытый канал при рождении.\r\n"
            u"Эти люди всегда стараются что-то предпринять,\r\n"
            u"что-то сделать, всегда в раздумьях,\r\n"
            u"в эксперименте, в расчётах. Жизненный опыт\r\n"
            u"показывает  что этим человеком будет\r\n"
            u"сделано много ошибок. Этим людям тяжело жить.\r\n"
            u"Всё что им даётся они пробиваю своей головой."},
    // cell 6, count 0
    {65315, u"Человек пришёл в этот мир пролучить профессию,\r\n"
            u"физический труд неободим, но он его\r\n"
            u"не любит."},
    // cell 7, count 2, the longest
    {65322, u"Это очень сильный знак. Особенно, если\r\n"
            u"развить его силу полностью.\r\n"
            u"Человек музыкальный. Имеет художественный\r\n"
            u"вкус, может рисовать.\r\n"
            u"Если в расчёте есть 1 и 2, то его эгоизм\r\n"
            u"будеть руководить его талантом, он никому\r\n"
            u"не нужен. Челоек ходит по лезвию бритвы\r\n"
            u"наделён всем - и хорошим, и плохим. Для\r\n"
            u"него не будет закрытых дверей. Если будет\r\n"
            u"привлекаться к судебной ответственности, то ему\r\n"
            u"обязательно помогут выиграть процесс или\r\n"
            u"вытянут из долговой ямы. С детства нужно\r\n"
            u"прививать чувство альтруизма."},
    // cell 8, count 1
    {65326, u"Человек с развитым чувством ответственности."},
    // cell 9, count 1
    {65298, u"Человек обязательно должен развивать другую девятку."},
    // cell 9, count 3
    {65300, u"Человек умный от природы, всё ему даётся."},
});

// The reading under an id; the id must be one of the table's.
inline QString ReadingText(std::uint16_t id)
{
    const auto found = std::ranges::find(Readings, id, &Reading::Id);
    Q_ASSERT(found != Readings.end());
    return found->Text.toString();
}

// A colour of the picture, opaque. A failing comparison shows it by its role
// and as #rrggbb ("count #008000"), not as the number 4278222848.
struct Colour
{
    std::uint32_t Rgb;

    bool operator==(const Colour &) const = default;
};

constexpr Colour Rgb(int red, int green, int blue)
{
    return {0xFF000000u | std::uint32_t(red) << 16 | std::uint32_t(green) << 8 |
            std::uint32_t(blue)};
}

// The picture's colours, by role.
inline constexpr Colour Background = Rgb(255, 255, 255);
inline constexpr Colour GridLine = Rgb(0, 0, 0);
inline constexpr Colour CellNumber = Rgb(128, 128, 0);
inline constexpr Colour Count = Rgb(0, 128, 0);

inline QString Shown(Colour colour)
{
    const QString rgb = u'#' + QString::number(colour.Rgb & 0xFFFFFFu, 16).rightJustified(6, u'0');
    const struct
    {
        Colour Value;
        const char *Role;
    } roles[] = {{Background, "background"},
                 {GridLine, "grid line"},
                 {CellNumber, "cell number"},
                 {Count, "count"}};
    for (const auto &role : roles)
        if (role.Value == colour)
            return QString::fromLatin1(role.Role) + u' ' + rgb;
    return rgb;
}

inline QDebug operator<<(QDebug debug, Colour colour)
{
    QDebugStateSaver saver(debug);
    return debug.noquote() << Shown(colour);
}

inline char *toString(const Colour &colour)
{
    return qstrdup(Shown(colour).toUtf8().constData());
}

inline size_t qHash(Colour colour, size_t seed = 0) noexcept
{
    return ::qHash(colour.Rgb, seed);
}

using Colours = QSet<Colour>;

// The picture and its cells, in the picture's pixels, cells 1 to 9 row by row.
// The places of the digits are the designed table; the grid, and each cell's
// square from its lines up to the next, are a third of the picture: lines at
// x = 0, 69, 138, 207 and y = 0, 56, 112, 168.
inline constexpr QSize PictureSize{208, 169};
inline constexpr int CellWidth = PictureSize.width() / 3;
inline constexpr int CellHeight = PictureSize.height() / 3;
inline constexpr std::array<int, 4> GridXs = {0, CellWidth, 2 * CellWidth, 3 * CellWidth};
inline constexpr std::array<int, 4> GridYs = {0, CellHeight, 2 * CellHeight, 3 * CellHeight};

// Where each cell's number and count are drawn: their boxes' top-left corners.
struct CellPlace
{
    QPoint Number, Count;
};
inline constexpr std::array<CellPlace, 9> CellPlaces = {{
    {{5, 5}, {20, 1}},
    {{75, 5}, {90, 1}},
    {{145, 5}, {160, 1}},
    {{5, 60}, {20, 57}},
    {{75, 60}, {90, 57}},
    {{145, 60}, {160, 57}},
    {{5, 115}, {20, 113}},
    {{75, 115}, {90, 113}},
    {{145, 115}, {160, 113}},
}};

// Cell k's square of the grid.
inline QRect Cell(int cell)
{
    return {GridXs[(cell - 1) % 3], GridYs[(cell - 1) / 3], CellWidth, CellHeight};
}

// The point a cell's key presses: the middle of its square.
inline QPoint CellCentre(int cell)
{
    return Cell(cell).center();
}

// Around cell k's number, as tall as the digit at 96 dpi.
inline QRect NumberArea(int cell)
{
    return {CellPlaces[cell - 1].Number, QSize(12, 12)};
}

// Around cell k's count, inside its cell: clear of grid lines and of the number.
inline QRect CountArea(int cell)
{
    return {CellPlaces[cell - 1].Count + QPoint(0, 1), QSize(45, 50)};
}

// The form's initial date and what a Run with it shows.
inline constexpr std::array<std::uint8_t, 9> InitialCounts = {5, 3, 0, 0, 0, 0, 2, 1, 3};
inline const QString InitialArrival = Arrival(14);

} // namespace oracle
