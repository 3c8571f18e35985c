#include "catalogue.h"

#include "platform/resstrings.h"
#include "platform/sysutils.h"

const std::array<QStringView, 8> SquareTitles = {
    u"биоэнергия",    u"порядочность", u"здоровье",       u"интуиция",
    u"заземлённость", u"талант",       u"обязательность", u"ум",
};

namespace {

// What a cell says for one count class.
struct Choice
{
    enum Kind : std::uint8_t
    {
        Nothing,
        Reading,
        Kosyak
    };
    Kind What = Nothing;
    std::uint16_t ReadingId = 0;
    // The number the message shows before the reading: as designed, not always
    // the count (cell 3 shows 3 for a count of 4).
    std::uint8_t Shown = 0;
};

// A reading, by its string id, with the number shown before it.
constexpr Choice R(std::uint16_t id, std::uint8_t shown)
{
    return {Choice::Reading, id, shown};
}
constexpr Choice None{};
constexpr Choice Kosyak{Choice::Kosyak};

// Columns: counts 0, 1, 2, 3, 4, 5, and 6 or more.
constexpr int CountClasses = 7;
constexpr Choice Selection[9][CountClasses] = {
    /* 1 */ {None, R(65358, 1), R(65359, 2), R(65328, 3), R(65329, 4), R(65330, 5), None},
    /* 2 */ {R(65331, 0), R(65332, 1), R(65333, 2), R(65334, 3), R(65335, 4), None, None},
    /* 3 */ {R(65336, 0), R(65337, 1), R(65338, 2), R(65339, 3), R(65339, 3), None, None},
    /* 4 */ {R(65340, 0), R(65341, 1), R(65342, 2), R(65342, 3), R(65342, 3), None, None},
    /* 5 */ {R(65343, 0), R(65312, 1), R(65313, 2), R(65314, 3), R(65314, 4), None, None},
    /* 6 */ {R(65315, 0), R(65316, 1), R(65317, 2), R(65318, 3), R(65319, 4), None, None},
    /* 7 */ {R(65320, 0), R(65321, 1), R(65322, 2), R(65323, 3), R(65324, 4), None, None},
    /* 8 */ {R(65325, 0), R(65326, 1), R(65327, 2), R(65296, 3), R(65297, 4), None, None},
    /* 9 */ {Kosyak, R(65298, 1), R(65299, 2), R(65300, 3), R(65301, 4), R(65301, 4), Kosyak},
};

} // namespace

std::optional<QString> CellMessage(std::uint8_t cell, std::uint8_t count)
{
    if (cell < 1 || cell > 9)
        return std::nullopt;
    const Choice &choice = Selection[cell - 1][std::min<int>(count, CountClasses - 1)];
    switch (choice.What) {
    case Choice::Reading: {
        const QStringView title = cell == 1 ? QStringView() : SquareTitles[cell - 2];
        return SquareText(cell, title, choice.Shown, LoadResString(choice.ReadingId));
    }
    case Choice::Kosyak:
        return QStringLiteral("Косяк");
    case Choice::Nothing:
        break;
    }
    return std::nullopt;
}

QString SquareText(std::uint8_t cell, QStringView title, std::uint8_t shown, const QString &reading)
{
    QString text;
    text.reserve(32 + title.size() + reading.size());
    text += u"Квадрат ";
    text += IntToStr(cell);
    text += u" (";
    text += title;
    text += u").";
    text += u"\r\n";
    text += IntToStr(shown);
    text += u" - ";
    text += reading;
    return text;
}
