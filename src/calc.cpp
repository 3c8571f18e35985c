#include "calc.h"

#include "platform/resstrings.h"
#include "platform/sysutils.h"
#include "xutils.h"

namespace {

struct FieldRange
{
    int Min;
    int Max;
    std::uint16_t MessageId;
};

constexpr FieldRange Ranges[] = {
    {1, 31, 65354},     // day
    {1, 12, 65355},     // month
    {1891, 2050, 65356} // year
};

constexpr std::uint16_t TryAgainId = 65357;

const FieldRange &rangeOf(DateField field)
{
    return Ranges[static_cast<int>(field)];
}

std::int32_t digitSum(const QString &text)
{
    // Unsigned, so that no text, however long, makes the sum undefined.
    std::uint32_t sum = 0;
    for (qsizetype i = 1; i <= text.size(); ++i)
        sum += DigitAt(text, i);
    return static_cast<std::int32_t>(sum);
}

} // namespace

std::optional<QString> CheckDateField(DateField field, const QString &text)
{
    try {
        const FieldRange &range = rangeOf(field);
        const int value = StrToInt(text);
        if (value < range.Min || value > range.Max)
            throw ERangeError(LoadResString(range.MessageId));
        return std::nullopt;
    } catch (const Exception &e) {
        // Made at its own size: the message may quote ten megabytes.
        const QString again = LoadResString(TryAgainId);
        QString message;
        message.reserve(e.Message().size() + again.size());
        message.append(e.Message()).append(again);
        return message;
    }
}

SquareResult ComputeSquare(const QString &day, const QString &month, const QString &year,
                           TDigitCounts &counts)
{
    SquareResult r;
    const QString joined = day + month + year;
    r.W1 = digitSum(joined);
    r.W2 = digitSum(IntToStr(r.W1));
    const int firstDayDigit = DigitAt(day, 1);
    r.W3 = r.W1 - 2 * firstDayDigit;
    r.W4 = digitSum(IntToStr(r.W3));
    r.Digits = joined + IntToStr(r.W1) + IntToStr(r.W2) + IntToStr(r.W3) + IntToStr(r.W4);

    counts.fill(0);
    for (const QChar c : std::as_const(r.Digits)) {
        if (c != u'0') {
            ++counts[c.unicode() - u'1'];
            ++r.Arrival;
        }
    }
    return r;
}
