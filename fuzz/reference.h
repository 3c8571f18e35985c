#pragma once

// A second, deliberately plain reading of the text-to-integer rules, kept apart
// from the library's parser so that the two can be held against each other.
// It works on a std::string of the ASCII text, checks each rule in turn and
// compares digit strings instead of accumulating a value that might overflow.

#include <QString>
#include <QStringView>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

inline constexpr std::string_view DecimalDigits = "0123456789";
inline constexpr std::string_view HexDigits = "0123456789abcdefABCDEF";

// The digits without their leading zeros; "0" stays "0".
inline std::string withoutLeadingZeros(std::string digits)
{
    const auto first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() - 1 : first);
    return digits;
}

inline bool onlyOf(std::string_view text, std::string_view allowed)
{
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

inline std::optional<std::int32_t> StrToInt(QStringView text)
{
    // No rule accepts a character outside ASCII, so such a text is refused
    // before it is narrowed.
    std::string s;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        s += static_cast<char>(c.unicode());
    }

    // 1. Leading blanks, and only blanks, are skipped.
    const auto start = s.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    std::string rest = s.substr(start);

    // 2a. Hexadecimal: a prefix, then at least one hex digit, at most 32 bits.
    std::optional<std::string> hex;
    if (rest.starts_with("0x") || rest.starts_with("0X"))
        hex = rest.substr(2);
    else if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
        hex = rest.substr(1);
    if (hex) {
        if (hex->empty() || !onlyOf(*hex, HexDigits))
            return std::nullopt;
        const std::string digits = withoutLeadingZeros(*hex);
        if (digits.size() > 8)
            return std::nullopt;
        std::uint32_t bits = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        return static_cast<std::int32_t>(bits);
    }

    // 2b. Decimal: an optional sign, then at least one digit, within 32 bits.
    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    if (rest.empty() || !onlyOf(rest, DecimalDigits))
        return std::nullopt;
    const std::string digits = withoutLeadingZeros(rest);
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return std::nullopt;
    std::int64_t magnitude = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// The message of a refused text: the text exactly as given, in quotes.
inline QString NotAnInteger(QStringView text)
{
    return QString::fromUtf8("'") + text.toString() +
           QString::fromUtf8("' is not a valid integer value");
}

} // namespace reference
