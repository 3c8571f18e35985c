#include "resstrings.h"

#include <algorithm>

QString LoadResString(std::uint16_t id)
{
    const auto entry = std::ranges::find(ResStringTable, id, &TResString::Id);
    if (entry == ResStringTable.end())
        return {};
    // The table lives as long as the program: its texts are handed out without a copy.
    const QStringView text = QStringView(entry->Text).left(MaxResStringLength);
    return QString::fromRawData(text.data(), text.size());
}
