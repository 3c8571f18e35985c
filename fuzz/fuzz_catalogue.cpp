// CellMessage against the selection table, and PtInBox against what a box
// must do: hold its corners and edges, hold a point exactly when the point is
// its own nearest point in the box, lose a point one step past any edge, and
// hold nothing when empty, at any coordinates, the ends of int included.
//
// Input: six little-endian 32-bit integers for PtInBox (missing bytes are
// zero), then any number of (cell, count) byte pairs for CellMessage. Before
// the first input every cell and count is checked once, so the whole table is
// covered whatever the corpus holds; the pairs then ask in arbitrary orders,
// which must not matter.

#include "fuzzinput.h"

#include "catalogue.h"
#include "platform/resstrings.h"
#include "selection.h"
#include "xutils.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

void checkCell(int cell, int count)
{
    const auto got = CellMessage(static_cast<std::uint8_t>(cell), static_cast<std::uint8_t>(count));
    // Cells outside 1 to 9 are never asked for; they only must not crash.
    if (cell < 1 || cell > 9)
        return;
    const auto expected = selection::ExpectedMessage(cell, count);
    if (got != expected)
        fuzzinput::fail(
            "CellMessage disagrees with the selection table",
            "cell " + QByteArray::number(cell) + ", count " + QByteArray::number(count) + "\ngot " +
                (got ? fuzzinput::describe(*got) : QByteArray("nothing")) + "\nexpected " +
                (expected ? fuzzinput::describe(*expected) : QByteArray("nothing")));
}

std::int32_t int32At(const std::uint8_t *data, std::size_t size, std::size_t at)
{
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (at + i < size)
            bits |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

bool inBox(std::int64_t x, std::int64_t y, std::int64_t left, std::int64_t top, std::int64_t right,
           std::int64_t bottom)
{
    return PtInBox(static_cast<int>(x), static_cast<int>(y), static_cast<int>(left),
                   static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
}

bool isInt(std::int64_t n)
{
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

void checkBox(std::int64_t x, std::int64_t y, std::int64_t left, std::int64_t top,
              std::int64_t right, std::int64_t bottom)
{
    const auto failBox = [&](const char *what, std::int64_t px, std::int64_t py) {
        QByteArray args;
        for (const auto n : {px, py, left, top, right, bottom})
            args += QByteArray::number(n) + ' ';
        fuzzinput::fail(what, "X Y Left Top Right Bottom: " + args);
    };
    const bool got = inBox(x, y, left, top, right, bottom);
    if (left > right || top > bottom) {
        if (got || inBox(left, top, left, top, right, bottom) ||
            inBox(right, bottom, left, top, right, bottom))
            failBox("an empty box holds a point", x, y);
        return;
    }
    for (const auto &[cx, cy] :
         {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
        if (!inBox(cx, cy, left, top, right, bottom))
            failBox("a box does not hold its corner", cx, cy);
    const std::int64_t nearestX = std::clamp(x, left, right);
    const std::int64_t nearestY = std::clamp(y, top, bottom);
    if (!inBox(nearestX, nearestY, left, top, right, bottom))
        failBox("a box does not hold the point of it nearest to another", nearestX, nearestY);
    if (got != (nearestX == x && nearestY == y))
        failBox(got ? "a box holds a point outside it" : "a box does not hold a point inside it", x,
                y);
    // One step past each edge, where that is still an int.
    const std::pair<std::int64_t, std::int64_t> beyond[] = {
        {left - 1, nearestY}, {right + 1, nearestY}, {nearestX, top - 1}, {nearestX, bottom + 1}};
    for (const auto &[bx, by] : beyond)
        if (isInt(bx) && isInt(by) && inBox(bx, by, left, top, right, bottom))
            failBox("a box holds a point one step past its edge", bx, by);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    for (int cell = 0; cell <= 255; ++cell) {
        for (int count = 0; count <= 255; ++count)
            checkCell(cell, count);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::array<std::int64_t, 6> v{};
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = int32At(data, size, 4 * i);
    const auto [x, y, left, top, right, bottom] = v;
    checkBox(x, y, left, top, right, bottom);

    for (std::size_t at = 24; at + 1 < size; at += 2)
        checkCell(data[at], data[at + 1]);
    return 0;
}
