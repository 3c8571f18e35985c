#include "sysutils.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

Exception::Exception(QString message) : FMessage(std::move(message)) {}

const char *Exception::what() const noexcept
{
    if (FUtf8.isNull()) {
        try {
            FUtf8 = FMessage.toUtf8();
        } catch (const std::bad_alloc &) {
            return "out of memory for the error's message";
        }
    }
    return FUtf8.constData();
}

namespace {

constexpr char16_t Blank = u' ';

std::optional<int> digitValue(char16_t c, int base)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16) {
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
    }
    return std::nullopt;
}

// Reads the digits from pos to the end; nullopt for no digits, a foreign
// character, or a value above limit. Stops at the first fault, so the cost is
// linear in the length of the text.
std::optional<std::uint64_t> readDigits(QStringView text, qsizetype pos, int base,
                                        std::uint64_t limit)
{
    if (pos >= text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const auto digit = digitValue(text[pos].unicode(), base);
        if (!digit)
            return std::nullopt;
        value = value * base + *digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

std::optional<int> fromHex(QStringView text, qsizetype digitsFrom)
{
    const auto bits = readDigits(text, digitsFrom, 16, UINT32_MAX);
    if (!bits)
        return std::nullopt;
    return static_cast<int>(static_cast<std::uint32_t>(*bits));
}

std::optional<int> parseInteger(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == Blank)
        ++pos;
    if (pos == text.size())
        return std::nullopt;

    bool negative = false;
    switch (text[pos].unicode()) {
    case u'$':
    case u'x':
    case u'X':
        return fromHex(text, pos + 1);
    case u'0':
        if (pos + 1 < text.size() && (text[pos + 1] == u'x' || text[pos + 1] == u'X'))
            return fromHex(text, pos + 2);
        break;
    case u'-':
        negative = true;
        [[fallthrough]];
    case u'+':
        ++pos;
        break;
    }
    const auto magnitude = readDigits(text, pos, 10, negative ? 2147483648u : 2147483647u);
    if (!magnitude)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(*magnitude);
    return static_cast<int>(negative ? -value : value);
}

} // namespace

int StrToInt(QStringView text)
{
    if (const auto value = parseInteger(text))
        return *value;
    QString message;
    message.reserve(text.size() + 32);
    message += u'\'';
    message += text;
    message += u"' is not a valid integer value";
    throw EConvertError(message);
}

QString IntToStr(int value)
{
    return QString::number(value);
}

QStringView Copy(QStringView text, qsizetype index, qsizetype count)
{
    // mid clips the piece to the text; a negative count would take all the rest.
    return count > 0 ? text.mid(std::max<qsizetype>(index, 1) - 1, count) : QStringView();
}
