#pragma once

#include <QString>

#include <cstdint>

// The box includes its edges.
bool PtInBox(int X, int Y, int Left, int Top, int Right, int Bottom);

// The digit at the 1-based position; any other character raises
// EConvertError naming it.
std::uint8_t DigitAt(const QString &text, qsizetype position);
