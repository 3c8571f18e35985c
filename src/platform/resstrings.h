#pragma once

#include <QString>

#include <cstdint>
#include <span>

// The program's string table, looked up by number: Qt's translations look a
// text up by its source text instead.

// One entry; Text is null-terminated and lives as long as the program.
struct TResString
{
    std::uint16_t Id;
    const char16_t *Text;
};

// The string table compiled into the program (defined with the resources).
extern const std::span<const TResString> ResStringTable;

// Longest text a look-up hands out; longer entries are cut.
inline constexpr qsizetype MaxResStringLength = 1023;

// The text stored under id, or the empty text where there is none.
QString LoadResString(std::uint16_t id);
