#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The three fields of a date of birth, in the order they are checked.
enum class DateField
{
    Day,
    Month,
    Year
};

// How often each digit 1 to 9 occurs; entry d - 1 is for digit d.
using TDigitCounts = std::array<std::uint8_t, 9>;

struct SquareResult
{
    std::int32_t W1 = 0;
    std::int32_t W2 = 0;
    std::int32_t W3 = 0;
    std::int32_t W4 = 0;
    QString Digits;           // the date texts and W1..W4, joined
    std::int32_t Arrival = 0; // characters of Digits other than "0"
};

// Checks one field's text: nothing when it is an integer in the field's range,
// otherwise the text to show ("<reason> .Попробуй ещё.").
std::optional<QString> CheckDateField(DateField field, const QString &text);

// Computes the square from the texts as typed. Raises EConvertError for a
// character that is not a digit (or a negative third working number) before
// touching counts; on success rewrites all nine counts.
SquareResult ComputeSquare(const QString &day, const QString &month, const QString &year,
                           TDigitCounts &counts);
