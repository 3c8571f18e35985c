#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// Titles of cells 2 to 9; entry i belongs to cell i + 2. Cell 1 has none.
extern const std::array<QStringView, 8> SquareTitles;

// The message for a cell (1 to 9) with the given count: the framed reading,
// the bare "Косяк", or nothing when the cell says nothing for that count.
std::optional<QString> CellMessage(std::uint8_t cell, std::uint8_t count);

// "Квадрат <cell> (<title>).\r\n<shown> - <reading>"
QString SquareText(std::uint8_t cell, QStringView title, std::uint8_t shown,
                   const QString &reading);
