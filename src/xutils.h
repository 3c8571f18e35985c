#pragma once

#include <QString>

#include <cstdint>

// True when Left <= X <= Right and Top <= Y <= Bottom: the box includes its edges.
bool PtInBox(int X, int Y, int Left, int Top, int Right, int Bottom);

// Value of the digit at the 1-based position of text; any other character
// raises EConvertError naming that character.
std::uint8_t DigitAt(const QString &text, qsizetype position);
