#pragma once

// The cell readings' selection table as it reads on paper, and the message a
// cell must give by it: shared by the catalogue's tests and its fuzz target,
// which hold CellMessage against it, and the window's tests.

#include "oracle.h"
#include "platform/resstrings.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace selection {

// One row per cell, one column per count from 0 to 5 and a last one for 6 and
// above: "<reading id>/<shown number>", "Косяк", or "-" for no message.
inline const char *const Table[9][7] = {
    {"-", "65358/1", "65359/2", "65328/3", "65329/4", "65330/5", "-"},
    {"65331/0", "65332/1", "65333/2", "65334/3", "65335/4", "-", "-"},
    {"65336/0", "65337/1", "65338/2", "65339/3", "65339/3", "-", "-"},
    {"65340/0", "65341/1", "65342/2", "65342/3", "65342/3", "-", "-"},
    {"65343/0", "65312/1", "65313/2", "65314/3", "65314/4", "-", "-"},
    {"65315/0", "65316/1", "65317/2", "65318/3", "65319/4", "-", "-"},
    {"65320/0", "65321/1", "65322/2", "65323/3", "65324/4", "-", "-"},
    {"65325/0", "65326/1", "65327/2", "65296/3", "65297/4", "-", "-"},
    {"Косяк", "65298/1", "65299/2", "65300/3", "65301/4", "65301/4", "Косяк"},
};

// The message of a cell (1 to 9) at a count, or nothing; its reading as the
// string table holds it, or as readingOf gives it.
inline std::optional<QString> ExpectedMessage(int cell, int count,
                                              QString (*readingOf)(std::uint16_t) = LoadResString)
{
    const QString entry = QString::fromUtf8(Table[cell - 1][std::min(count, 6)]);
    if (entry == u"-")
        return std::nullopt;
    if (entry == u"Косяк")
        return entry;
    const auto parts = entry.split(u'/');
    return oracle::CellMessage(cell, parts[1].toInt(), readingOf(parts[0].toUShort()));
}

} // namespace selection
