#include "xutils.h"

#include "platform/sysutils.h"

bool PtInBox(int X, int Y, int Left, int Top, int Right, int Bottom)
{
    return X >= Left && Y >= Top && X <= Right && Y <= Bottom;
}

std::uint8_t DigitAt(const QString &text, qsizetype position)
{
    return static_cast<std::uint8_t>(StrToInt(Copy(text, position, 1)));
}
