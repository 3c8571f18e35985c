#pragma once

// What the program must show, for the QtTest tests and the fuzz targets: the
// texts it says, the picture's colours and the cells' geometry, named by their
// role. The facts stand in tests/oracle.json, which the tests of the real
// program read as well (tests/e2e/oracle.py); they state what a user sees and
// never ask the program, and the string table and the window are held
// against them. A failing comparison names the file (tests/compare.h).

#include "oracle_json.h"

#include <QByteArray>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;

namespace oracle {

// The file as a whole; one that does not parse ends the test, naming it.
inline const QJsonObject &Data()
{
    static const QJsonObject data = [] {
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray(OracleJson, sizeof OracleJson - 1), &error);
        if (!document.isObject())
            qFatal("%s: %s at offset %d", OracleFile, qPrintable(error.errorString()),
                   int(error.offset));
        return document.object();
    }();
    return data;
}

// A value under its section and key; a missing one ends the test, naming it.
inline QJsonValue At(const char *section, const char *key)
{
    const QJsonValue value = Data()[QLatin1String(section)][QLatin1String(key)];
    if (value.isUndefined())
        qFatal("%s has no %s.%s", OracleFile, section, key);
    return value;
}

inline QString Text(const char *section, const char *key)
{
    return At(section, key).toString();
}

// A text with its words in braces filled in: Fill(u"{cell}: {count}"_s, {{u"cell", u"5"_s}, ...}).
inline QString Fill(QString text, std::initializer_list<std::pair<QStringView, QString>> words)
{
    for (const auto &[word, value] : words)
        text.replace(u'{' + word.toString() + u'}', value);
    return text;
}

inline QPoint PointOf(const QJsonValue &value)
{
    return {value[0].toInt(), value[1].toInt()};
}

// The messages of the date checks: a range, then the try-again suffix.
inline const QString DayRange = Text("texts", "day_range");
inline const QString MonthRange = Text("texts", "month_range");
inline const QString YearRange = Text("texts", "year_range");
inline const QString TryAgain = Text("texts", "try_again");

// A field's text that is no integer, as the check says it.
inline QString NotAnInteger(const QString &text)
{
    return Fill(Text("texts", "not_an_integer"), {{u"text", text}});
}

inline QString Arrival(int number)
{
    return Fill(Text("texts", "arrival"), {{u"number", QString::number(number)}});
}

// The controls' accessible names and hints, by object name.
inline QString Name(const char *control)
{
    return At("window", "names")[QLatin1String(control)].toString();
}

inline QString Hint(const char *control)
{
    return At("window", "hints")[QLatin1String(control)].toString();
}

// What screen readers are told of the square: the keys that read its cells,
// which end the picture's description and come with the first Run's
// announcement.
inline const QString CellKeys = Text("square", "cell_keys");
inline const QString EmptySquare = Text("square", "empty") + u". "_s + CellKeys;

// The counts row by row, as the picture's description and the announcement
// give them.
inline QString Rows(const std::array<std::uint8_t, 9> &counts)
{
    QString rows;
    for (int i = 0; i < 9; ++i)
        rows += (i == 0 ? u""_s : i % 3 == 0 ? u"; "_s : u" "_s) + QString::number(counts[i]);
    return Fill(Text("square", "rows"), {{u"rows", rows}});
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
inline const std::array<QString, 9> Titles = [] {
    std::array<QString, 9> titles;
    const QJsonArray shown = At("square", "titles").toArray();
    for (qsizetype i = 0; i < 9; ++i)
        titles[i] = shown[i].toString();
    return titles;
}();

// A cell as screen readers name it, without its count.
inline QString CellName(int cell)
{
    const QString &title = Titles[cell - 1];
    return Fill(Text("square", title.isEmpty() ? "cell_name" : "cell_name_titled"),
                {{u"cell", QString::number(cell)}, {u"title", title}});
}

// A cell's message around its reading.
inline QString CellMessage(int cell, int shown, const QString &reading)
{
    return Fill(Text("square", "cell_message"), {{u"cell", QString::number(cell)},
                                                 {u"title", Titles[cell - 1]},
                                                 {u"count", QString::number(shown)},
                                                 {u"reading", reading}});
}

// The readings the tests look at, by string id, as the user must read them.
struct Reading
{
    std::uint16_t Id;
    int Cell, Count;
    QString Text;
};
inline const QList<Reading> Readings = [] {
    QList<Reading> readings;
    for (const QJsonValue reading : Data()[u"readings"_s].toArray()) {
        QStringList lines;
        for (const QJsonValue line : reading[u"lines"_s].toArray())
            lines << line.toString();
        readings.append({std::uint16_t(reading[u"id"_s].toInt()), reading[u"cell"_s].toInt(),
                         reading[u"count"_s].toInt(), lines.join(u"\r\n"_s)});
    }
    return readings;
}();

// The reading under an id; the id must be one of the table's.
inline QString ReadingText(std::uint16_t id)
{
    const auto found = std::ranges::find(Readings, id, &Reading::Id);
    if (found == Readings.end())
        qFatal("%s has no reading %d", OracleFile, int(id));
    return found->Text;
}

// A colour of the picture, opaque. A failing comparison shows it by its role
// and as #rrggbb ("count #008000"), not as the number 4278222848.
struct Colour
{
    std::uint32_t Rgb;

    bool operator==(const Colour &) const = default;
};

// The picture's colours, by role.
inline Colour ColourOf(const char *role)
{
    return {0xFF000000u | At("colours", role).toString().mid(1).toUInt(nullptr, 16)};
}
inline const Colour Background = ColourOf("background");
inline const Colour GridLine = ColourOf("grid line");
inline const Colour CellNumber = ColourOf("cell number");
inline const Colour Count = ColourOf("count");

inline QString Shown(Colour colour)
{
    const QString rgb = u'#' + QString::number(colour.Rgb & 0xFFFFFFu, 16).rightJustified(6, u'0');
    const QJsonObject roles = Data()[u"colours"_s].toObject();
    for (auto role = roles.begin(); role != roles.end(); ++role)
        if (role.value().toString() == rgb)
            return role.key() + u' ' + rgb;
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
inline const QSize PictureSize = [] {
    const QPoint size = PointOf(At("geometry", "picture"));
    return QSize(size.x(), size.y());
}();
inline const int CellWidth = PictureSize.width() / 3;
inline const int CellHeight = PictureSize.height() / 3;
inline const std::array<int, 4> GridXs = {0, CellWidth, 2 * CellWidth, 3 * CellWidth};
inline const std::array<int, 4> GridYs = {0, CellHeight, 2 * CellHeight, 3 * CellHeight};

// Where each cell's number and count are drawn: their boxes' top-left corners.
struct CellPlace
{
    QPoint Number, Count;
};
inline const std::array<CellPlace, 9> CellPlaces = [] {
    std::array<CellPlace, 9> places;
    const QJsonArray shown = At("geometry", "cell_places").toArray();
    for (qsizetype i = 0; i < 9; ++i)
        places[i] = {PointOf(shown[i][u"number"_s]), PointOf(shown[i][u"count"_s])};
    return places;
}();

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
inline const std::pair<int, std::array<std::uint8_t, 9>> InitialResult = [] {
    const QJsonValue date = At("window", "initial_date");
    for (const QJsonValue result : Data()[u"results"_s].toArray()) {
        if (result[u"date"_s] != date)
            continue;
        std::array<std::uint8_t, 9> counts{};
        for (qsizetype i = 0; i < 9; ++i)
            counts[i] = std::uint8_t(result[u"counts"_s][i].toInt());
        return std::pair(result[u"arrival"_s].toInt(), counts);
    }
    qFatal("%s has no result for window.initial_date", OracleFile);
}();
inline const std::array<std::uint8_t, 9> InitialCounts = InitialResult.second;
inline const QString InitialArrival = Arrival(InitialResult.first);

} // namespace oracle
