// CellMessage and PtInBox against their definitions.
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

#include <array>
#include <cstddef>
#include <cstdint>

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
    const bool expected = left <= x && x <= right && top <= y && y <= bottom;
    const bool got =
        PtInBox(static_cast<int>(x), static_cast<int>(y), static_cast<int>(left),
                static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
    if (got != expected) {
        QByteArray args;
        for (const auto n : v)
            args += QByteArray::number(n) + ' ';
        fuzzinput::fail("PtInBox disagrees with Left <= X <= Right and Top <= Y <= Bottom",
                        "X Y Left Top Right Bottom: " + args + "\ngot " +
                            QByteArray(got ? "true" : "false"));
    }

    for (std::size_t at = 24; at + 1 < size; at += 2)
        checkCell(data[at], data[at + 1]);
    return 0;
}
