#include "resstrings.h"

#include <algorithm>
#include <string>

QString LoadResString(std::uint16_t id)
{
    const auto entry = std::ranges::find(ResStringTable, id, &TResString::Id);
    if (entry == ResStringTable.end())
        return {};
    // The table lives as long as the program: its texts are handed out without a copy.
    const auto length = qsizetype(std::char_traits<char16_t>::length(entry->Text));
    return QString::fromRawData(reinterpret_cast<const QChar *>(entry->Text),
                                std::min(length, MaxResStringLength));
}
