// The units of a field's text that a screen reader asks for, on any text: each
// answer lies in the text, the unit at an offset holds it, the neighbours touch
// it, no answer splits a surrogate pair, and the units at successive offsets
// cover the text without gaps. Every call returns (a loop would time out).

#include "fuzzinput.h"

#include "platform/accessibletext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr QAccessible::TextBoundaryType Boundaries[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

bool splitsPair(const QString &text, int offset)
{
    return offset > 0 && offset < text.size() && text[offset - 1].isHighSurrogate() &&
           text[offset].isLowSurrogate();
}

QByteArray where(const QString &text, QAccessible::TextBoundaryType boundary, int offset,
                 TTextSpan span)
{
    return fuzzinput::describe(text) + "\nboundary " + QByteArray::number(int(boundary)) +
           " offset " + QByteArray::number(offset) + ": " + QByteArray::number(span.Start) + ".." +
           QByteArray::number(span.End);
}

void checkOffset(const QString &text, QAccessible::TextBoundaryType boundary, int offset)
{
    const int length = int(text.size());
    const TTextSpan at = TextUnit(text, offset, boundary, TTextSide::At);
    const TTextSpan before = TextUnit(text, offset, boundary, TTextSide::Before);
    const TTextSpan after = TextUnit(text, offset, boundary, TTextSide::After);
    for (const TTextSpan span : {at, before, after}) {
        if (span.Start < 0 || span.Start > span.End || span.End > length)
            fuzzinput::fail("an answer outside the text", where(text, boundary, offset, span));
        if (splitsPair(text, span.Start) || splitsPair(text, span.End))
            fuzzinput::fail("an answer splits a surrogate pair",
                            where(text, boundary, offset, span));
    }
    if (at.Start > offset || offset > at.End || (offset < length && offset == at.End))
        fuzzinput::fail("the unit at an offset does not hold it",
                        where(text, boundary, offset, at));
    const int head = at.Start < at.End ? at.Start : length;
    if (head > 0 ? before.End != head || before.Start >= before.End : (before != TTextSpan{0, 0}))
        fuzzinput::fail("the unit before does not touch", where(text, boundary, offset, before));
    if (at.End < length ? after.Start != at.End || after.Start >= after.End
                        : (after != TTextSpan{length, length}))
        fuzzinput::fail("the unit after does not touch", where(text, boundary, offset, after));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzinput::decode(data, size);
    const int length = int(text.size());
    for (const auto boundary : Boundaries) {
        // Each answer takes linear time, so only the offsets near both ends.
        for (int offset = 0; offset <= length; ++offset) {
            if (offset == 48 && length - 16 > offset)
                offset = length - 16;
            checkOffset(text, boundary, offset);
        }
        for (const int outside : {-1, -2, length + 1})
            if (TextUnit(text, outside, boundary, TTextSide::At) != TTextSpan{})
                fuzzinput::fail("an answer for an offset outside the text",
                                where(text, boundary, outside, {}));
        if (length > 512)
            continue;
        int covered = 0;
        while (covered < length) {
            const TTextSpan unit = TextUnit(text, covered, boundary, TTextSide::At);
            if (unit.Start != covered || unit.End <= covered)
                fuzzinput::fail("the units leave a gap", where(text, boundary, covered, unit));
            covered = unit.End;
        }
    }
    return 0;
}
