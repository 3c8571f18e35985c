#pragma once

// QCOMPARE as QTest's, but a failing comparison of two texts shows them as
// text: QTest prints every character outside ASCII as a \u escape, so that a
// Russian text could not be read. Where the expected value comes from the
// oracle, the failure says where in tests/oracle.json it stands, which is
// where a change the program meant is made. Included by guitest.h and the
// tests of the logic; not by the oracle, which the fuzz targets share without
// Qt Test.

#include "oracle.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTest>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace compare {

// A text as a person reads it: in quotes, with CR, LF and tab as \r, \n, \t.
inline QByteArray Shown(QStringView text)
{
    QString shown = text.toString();
    shown.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    shown.replace(u'\r', QStringLiteral("\\r"))
        .replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\t', QStringLiteral("\\t"));
    return '"' + shown.toUtf8() + '"';
}

// A text that may be missing (a cell's reading), as text or as "no text".
inline QByteArray ShownOrNone(const QString *text)
{
    return text ? Shown(QStringView(*text)) : QByteArray("no text");
}

// The oracle's texts that an expected text holds, by their keys in the file:
// a template's words in braces stand for any text, and a text that lies within
// another one found is left out ("Квадрат {cell}" within a cell's message).
inline QStringList OracleKeysIn(QStringView want)
{
    struct Known
    {
        QString Key;
        QStringList Pieces;
    };
    static const QList<Known> known = [] {
        static const QRegularExpression word(QStringLiteral("\\{[a-z_]+\\}"));
        QList<Known> texts;
        const auto add = [&](const QString &key, const QString &text) {
            const QStringList pieces = text.split(word, Qt::SkipEmptyParts);
            qsizetype letters = 0;
            for (const QString &piece : pieces)
                letters += piece.size();
            if (letters >= 4)
                texts.append({key, pieces});
        };
        const QJsonObject data = oracle::Data();
        for (auto section = data.begin(); section != data.end(); ++section) {
            const QJsonObject entries = section.value().toObject();
            for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
                const QString key = section.key() + u'.' + entry.key();
                if (entry.value().isString())
                    add(key, entry.value().toString());
                for (const QJsonValue item : entry.value().toArray())
                    add(key, item.toString());
                const QJsonObject named = entry.value().toObject();
                for (auto item = named.begin(); item != named.end(); ++item)
                    add(key + u'.' + item.key(), item.value().toString());
            }
        }
        for (const oracle::Reading &reading : oracle::Readings)
            add(QStringLiteral("readings (cell %1, count %2)").arg(reading.Cell).arg(reading.Count),
                reading.Text);
        return texts;
    }();
    const auto holds = [&](const Known &text) {
        qsizetype from = 0;
        for (const QString &piece : text.Pieces)
            if ((from = want.indexOf(piece, from)) < 0)
                return false;
            else
                from += piece.size();
        return true;
    };
    QList<const Known *> found;
    for (const Known &text : known)
        if (holds(text))
            found << &text;
    QStringList keys;
    for (const Known *text : found) {
        const bool within = std::ranges::any_of(found, [&](const Known *other) {
            return other != text && std::ranges::all_of(text->Pieces, [&](const QString &piece) {
                       return std::ranges::any_of(other->Pieces, [&](const QString &larger) {
                           return larger.contains(piece);
                       });
                   });
        });
        if (!within && !keys.contains(text->Key))
            keys << text->Key;
    }
    return keys;
}

// The oracle's texts in an expected value, as a line of the failure, or
// nothing for a value of the test's own.
inline QByteArray OracleLine(const char *expectedText, const QString *want)
{
    const QStringList keys = want ? OracleKeysIn(*want) : QStringList();
    if (keys.isEmpty() && !QByteArray(expectedText).contains("oracle::"))
        return {};
    QByteArray line = QByteArray("\n   Of ") + OracleFile + ", the expected value holds";
    if (!keys.isEmpty())
        line += ": " + keys.join(u", "_s).toUtf8();
    return line;
}

inline bool Differ(const QByteArray &got, const QByteArray &want, const char *actualText,
                   const char *expectedText, const char *file, int line,
                   const QByteArray &oracleLine,
                   const QByteArray &heading = "Compared values are not the same")
{
    const QByteArray message = heading + "\n   Actual   (" + QByteArray(actualText) + "): " + got +
                               "\n   Expected (" + QByteArray(expectedText) + "): " + want +
                               oracleLine;
    QTest::qFail(message.constData(), file, line);
    return false;
}

// The text a cell's reading holds, or none.
inline const QString *TextOf(const std::optional<QString> &text)
{
    return text ? &*text : nullptr;
}
inline const QString *TextOf(const QString &text)
{
    return &text;
}
inline const QString *TextOf(std::nullopt_t)
{
    return nullptr;
}

template <class T>
constexpr bool IsOptionalText = std::is_same_v<std::decay_t<T>, std::optional<QString>>;

template <class Actual, class Expected>
bool Compare(const Actual &actual, const Expected &expected, const char *actualText,
             const char *expectedText, const char *file, int line)
{
    if constexpr (std::is_convertible_v<const Actual &, QStringView> &&
                  std::is_convertible_v<const Expected &, QStringView>) {
        const QStringView got(actual), want(expected);
        if (got == want)
            return true;
        const QString wanted = want.toString();
        return Differ(Shown(got), Shown(want), actualText, expectedText, file, line,
                      OracleLine(expectedText, &wanted));
    } else if constexpr (IsOptionalText<Actual> || IsOptionalText<Expected>) {
        const QString *got = TextOf(actual), *want = TextOf(expected);
        if (got && want ? *got == *want : got == want)
            return true;
        return Differ(ShownOrNone(got), ShownOrNone(want), actualText, expectedText, file, line,
                      OracleLine(expectedText, want));
    } else if constexpr (std::is_same_v<std::decay_t<Actual>, QStringList> &&
                         std::is_same_v<std::decay_t<Expected>, QStringList>) {
        // The boxes that came against those expected: the first that differs,
        // or the first one missing or too many.
        for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
            const QString *got = i < actual.size() ? &actual[i] : nullptr;
            const QString *want = i < expected.size() ? &expected[i] : nullptr;
            if (got && want && *got == *want)
                continue;
            return Differ(ShownOrNone(got), ShownOrNone(want), actualText, expectedText, file, line,
                          OracleLine(expectedText, want),
                          "Compared lists differ at index " + QByteArray::number(i) + " (" +
                              QByteArray::number(actual.size()) + " against " +
                              QByteArray::number(expected.size()) + ")");
        }
        return true;
    } else {
        // QTest's own message, with the oracle's file after the expected
        // value's name: "Expected (oracle::Count, from tests/oracle.json)".
        const QByteArray oracle = OracleLine(expectedText, nullptr);
        const QByteArray named = oracle.isEmpty()
                                     ? QByteArray(expectedText)
                                     : QByteArray(expectedText) + ", from " + OracleFile;
        return QTest::qCompare(actual, expected, actualText, named.constData(), file, line);
    }
}

} // namespace compare

// A text inside a list, a pair or any other container, as text too.
inline char *toString(const QString &text)
{
    return qstrdup(compare::Shown(text).constData());
}

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                                 \
    do {                                                                                           \
        if (!compare::Compare(actual, expected, #actual, #expected, __FILE__, __LINE__))           \
            return;                                                                                \
    } while (false)
