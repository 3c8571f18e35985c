#pragma once

// QCOMPARE as QTest's, but a failing comparison of two texts shows them as
// text: QTest prints every character outside ASCII as a \u escape, so that a
// Russian text could not be read. Included by guitest.h and the tests of the
// logic; not by the oracle, which the fuzz targets share without Qt Test.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QTest>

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

inline bool Differ(const QByteArray &got, const QByteArray &want, const char *actualText,
                   const char *expectedText, const char *file, int line)
{
    const QByteArray message = "Compared values are not the same\n   Actual   (" +
                               QByteArray(actualText) + "): " + got + "\n   Expected (" +
                               QByteArray(expectedText) + "): " + want;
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
        return Differ(Shown(got), Shown(want), actualText, expectedText, file, line);
    } else if constexpr (IsOptionalText<Actual> || IsOptionalText<Expected>) {
        const QString *got = TextOf(actual), *want = TextOf(expected);
        if (got && want ? *got == *want : got == want)
            return true;
        return Differ(ShownOrNone(got), ShownOrNone(want), actualText, expectedText, file, line);
    } else {
        return QTest::qCompare(actual, expected, actualText, expectedText, file, line);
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
