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
#include "xutils.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The selection table, one row per cell, one column per count from 0 to 5 and
// a last one for 6 and above: "<reading id>/<shown number>", "-" for no
// message, "K" for the bare "Косяк".
constexpr std::string_view Selection[9][7] = {
    {"-", "65358/1", "65359/2", "65328/3", "65329/4", "65330/5", "-"},
    {"65331/0", "65332/1", "65333/2", "65334/3", "65335/4", "-", "-"},
    {"65336/0", "65337/1", "65338/2", "65339/3", "65339/3", "-", "-"},
    {"65340/0", "65341/1", "65342/2", "65342/3", "65342/3", "-", "-"},
    {"65343/0", "65312/1", "65313/2", "65314/3", "65314/4", "-", "-"},
    {"65315/0", "65316/1", "65317/2", "65318/3", "65319/4", "-", "-"},
    {"65320/0", "65321/1", "65322/2", "65323/3", "65324/4", "-", "-"},
    {"65325/0", "65326/1", "65327/2", "65296/3", "65297/4", "-", "-"},
    {"K", "65298/1", "65299/2", "65300/3", "65301/4", "65301/4", "K"},
};

constexpr std::string_view Titles[9] = {
    "",       "биоэнергия",     "порядочность", "здоровье", "интуиция", "заземлённость",
    "талант", "обязательность", "ум",
};

std::optional<QString> expectedMessage(int cell, int count)
{
    const std::string_view entry = Selection[cell - 1][count < 6 ? count : 6];
    if (entry == "-")
        return std::nullopt;
    if (entry == "K")
        return QString::fromUtf8("Косяк");

    const auto slash = entry.find('/');
    std::uint16_t id = 0;
    std::from_chars(entry.data(), entry.data() + slash, id);
    const std::string_view shown = entry.substr(slash + 1);
    const QString reading = LoadResString(id);
    if (reading.isEmpty())
        fuzzinput::fail("a reading named by the selection table is missing",
                        QByteArray::number(id));

    std::string frame = "Квадрат " + std::to_string(cell) + " (" + std::string(Titles[cell - 1]) +
                        ").\r\n" + std::string(shown) + " - ";
    return QString::fromUtf8(frame.data(), static_cast<qsizetype>(frame.size())) + reading;
}

void checkCell(int cell, int count)
{
    const auto got = CellMessage(static_cast<std::uint8_t>(cell), static_cast<std::uint8_t>(count));
    // Cells outside 1 to 9 are never asked for; they only must not crash.
    if (cell < 1 || cell > 9)
        return;
    const auto expected = expectedMessage(cell, count);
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
