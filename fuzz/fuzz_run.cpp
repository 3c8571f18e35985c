// The Run command's path without a window: any three texts go through the
// three field checks in order and, when all pass, through ComputeSquare.
//
// Held:
// - each check passes or fails exactly as the conversion rules and the field's
//   range say, with the exact text to show;
// - ComputeSquare after passed checks either raises EConvertError naming one
//   character and leaves the counts exactly as they were, or yields a digit
//   string of digits only, counts that match it and an arrival number equal to
//   the sum of the counts, within the bounds that accepted dates allow.
// ComputeSquare is also called on the raw texts, checked or not: it must not
// crash on any text, and must keep the same all-or-nothing rule for the counts.

#include "fuzzinput.h"
#include "reference.h"

#include "calc.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>

namespace {

struct FieldRule
{
    DateField Field;
    std::int32_t Min;
    std::int32_t Max;
    const char *RangeMessage;
};

constexpr std::array<FieldRule, 3> Fields = {{
    {DateField::Day, 1, 31, "Диапазон дня выходит за 1>X>31"},
    {DateField::Month, 1, 12, "Диапазон месяца выходит за 1>X>12"},
    {DateField::Year, 1891, 2050, "Диапазон года выходит за 1890>X>2050"},
}};

constexpr const char *TryAgain = " .Попробуй ещё.";

std::optional<QString> expectedCheck(const FieldRule &rule, const QString &text)
{
    const auto value = reference::StrToInt(text);
    if (!value)
        return reference::NotAnInteger(text) + QString::fromUtf8(TryAgain);
    if (*value < rule.Min || *value > rule.Max)
        return QString::fromUtf8(rule.RangeMessage) + QString::fromUtf8(TryAgain);
    return std::nullopt;
}

// The square worked out step by step on plain integers and std::string.
struct ExpectedSquare
{
    std::optional<QString> Error;
    std::int64_t W1 = 0, W2 = 0, W3 = 0, W4 = 0;
    QString Digits;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::int64_t digitSum(const std::string &digits)
{
    std::int64_t sum = 0;
    for (const char c : digits)
        sum += c - '0';
    return sum;
}

ExpectedSquare expectedSquare(const QString &day, const QString &month, const QString &year)
{
    ExpectedSquare r;
    const QString joined = day + month + year;
    for (const QChar c : joined) {
        if (!isDigit(c)) {
            r.Error = reference::NotAnInteger(QString(c));
            return r;
        }
        r.W1 += c.unicode() - u'0';
    }
    r.W2 = digitSum(std::to_string(r.W1));
    if (day.isEmpty()) {
        // The first character of an empty day is the empty text.
        r.Error = reference::NotAnInteger(QString());
        return r;
    }
    r.W3 = r.W1 - 2 * (day[0].unicode() - u'0');
    if (r.W3 < 0) {
        r.Error = reference::NotAnInteger(u"-");
        return r;
    }
    r.W4 = digitSum(std::to_string(r.W3));
    r.Digits = joined + QString::number(r.W1) + QString::number(r.W2) + QString::number(r.W3) +
               QString::number(r.W4);
    return r;
}

QByteArray describeTexts(const QString &day, const QString &month, const QString &year)
{
    return "day " + fuzzinput::describe(day) + "\nmonth " + fuzzinput::describe(month) + "\nyear " +
           fuzzinput::describe(year);
}

QByteArray describeCounts(const TDigitCounts &counts)
{
    QByteArray out;
    for (const auto c : counts)
        out += QByteArray::number(c) + ' ';
    return out;
}

// Runs ComputeSquare on the texts and holds it against the worked-out square.
// Yields the result when it succeeded.
std::optional<SquareResult> checkSquare(const QString &day, const QString &month,
                                        const QString &year, TDigitCounts &counts)
{
    const TDigitCounts before = counts;
    const ExpectedSquare expected = expectedSquare(day, month, year);
    const QByteArray texts = describeTexts(day, month, year);

    std::optional<SquareResult> result;
    try {
        result = ComputeSquare(day, month, year, counts);
    } catch (const EConvertError &e) {
        if (counts != before)
            fuzzinput::fail("ComputeSquare changed the counts and then raised",
                            texts + "\nbefore " + describeCounts(before) + "\nafter " +
                                describeCounts(counts));
        if (!expected.Error)
            fuzzinput::fail("ComputeSquare raised for texts of digits",
                            texts + "\nmessage " + fuzzinput::describe(e.Message()));
        if (e.Message() != *expected.Error)
            fuzzinput::fail("ComputeSquare raised with another message",
                            texts + "\nmessage " + fuzzinput::describe(e.Message()) +
                                "\nexpected " + fuzzinput::describe(*expected.Error));
        return std::nullopt;
    }

    if (expected.Error)
        fuzzinput::fail("ComputeSquare passed texts it should refuse",
                        texts + "\nexpected " + fuzzinput::describe(*expected.Error));
    const SquareResult &r = *result;
    if (r.W1 != expected.W1 || r.W2 != expected.W2 || r.W3 != expected.W3 || r.W4 != expected.W4)
        fuzzinput::fail("ComputeSquare gave other working numbers",
                        texts + "\ngot " + QByteArray::number(r.W1) + ' ' +
                            QByteArray::number(r.W2) + ' ' + QByteArray::number(r.W3) + ' ' +
                            QByteArray::number(r.W4));
    if (r.Digits != expected.Digits)
        fuzzinput::fail("ComputeSquare gave another digit string",
                        texts + "\ngot " + fuzzinput::describe(r.Digits));

    std::array<std::int64_t, 10> occurrences{};
    for (const QChar c : r.Digits) {
        if (!isDigit(c))
            fuzzinput::fail("the digit string holds a character that is not a digit",
                            texts + "\ngot " + fuzzinput::describe(r.Digits));
        ++occurrences[c.unicode() - u'0'];
    }
    const std::int64_t nonZero = r.Digits.size() - occurrences[0];
    if (r.Arrival != nonZero)
        fuzzinput::fail("the arrival number is not the number of non-zero digits",
                        texts + "\narrival " + QByteArray::number(r.Arrival));
    for (int d = 1; d <= 9; ++d) {
        // Eight-bit counts: only texts far beyond any date can make them wrap.
        if (counts[d - 1] != static_cast<std::uint8_t>(occurrences[d]))
            fuzzinput::fail("a count does not match the digit string",
                            texts + "\ncounts " + describeCounts(counts));
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto texts = fuzzinput::split(fuzzinput::decode(data, size), 3);
    const QString &day = texts[0];
    const QString &month = texts[1];
    const QString &year = texts[2];

    // Counts left by some earlier Run, different for every input.
    TDigitCounts counts;
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = static_cast<std::uint8_t>(size > 0 ? data[(i * 7) % size] + i : i);

    // ComputeSquare alone, on whatever the texts are.
    {
        TDigitCounts unchecked = counts;
        checkSquare(day, month, year, unchecked);
    }

    // The Run command: the first failing check ends it.
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        const auto shown = CheckDateField(Fields[i].Field, texts[i]);
        const auto expected = expectedCheck(Fields[i], texts[i]);
        if (shown != expected)
            fuzzinput::fail("CheckDateField disagrees with the rules",
                            "field " + QByteArray::number(static_cast<int>(i)) + ' ' +
                                fuzzinput::describe(texts[i]) + "\nshown " +
                                (shown ? fuzzinput::describe(*shown) : QByteArray("nothing")));
        if (shown)
            return 0;
    }

    const auto r = checkSquare(day, month, year, counts);
    if (!r)
        return 0;

    // Texts that passed the checks and the calculation hold, besides leading
    // zeros, only the digits of a real date, which bounds everything.
    const int sum = std::accumulate(counts.begin(), counts.end(), 0);
    const int largest = *std::max_element(counts.begin(), counts.end());
    if (r->Arrival != sum || r->Arrival > 16 || largest > 10 || r->W1 < 4 || r->W1 > 48)
        fuzzinput::fail("a square of an accepted date is out of bounds",
                        describeTexts(day, month, year) + "\narrival " +
                            QByteArray::number(r->Arrival) + "\ncounts " + describeCounts(counts));
    return 0;
}
