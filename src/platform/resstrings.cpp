#include "resstrings.h"

#include <algorithm>

QString LoadResString(std::uint16_t id)
{
    const auto entry = std::ranges::find(ResStringTable, id, &TResString::Id);
    if (entry == ResStringTable.end())
        return {};
    return QString::fromUtf16(entry->Text).left(MaxResStringLength);
}
