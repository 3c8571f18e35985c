#pragma once

// How the fuzz targets turn their input bytes into texts.
//
// An input whose first byte is 0x00 is raw UTF-16: the remaining bytes are read
// as little-endian code units (an odd last byte is dropped), so that every code
// unit, lone surrogates included, can reach the code. Any other input is UTF-8
// as a whole (invalid sequences turn into U+FFFD), which keeps the seed files
// readable.
//
// Targets that need several texts split the decoded input on the line feed
// (U+000A); the last text takes the rest, further line feeds included, and
// missing texts are empty.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzinput {

inline QString decode(const std::uint8_t *data, std::size_t size)
{
    if (size > 0 && data[0] == 0x00) {
        QString text;
        text.reserve(static_cast<qsizetype>((size - 1) / 2));
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text += QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline std::vector<QString> split(const QString &text, std::size_t count)
{
    std::vector<QString> parts;
    qsizetype from = 0;
    while (parts.size() + 1 < count) {
        const qsizetype at = text.indexOf(u'\n', from);
        if (at < 0)
            break;
        parts.push_back(text.mid(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.mid(from));
    parts.resize(count);
    return parts;
}

// A text for a failure report: the UTF-8 form and every code unit in hex,
// since the interesting inputs are often unprintable.
inline QByteArray describe(QStringView text)
{
    QByteArray out = '"' + text.toUtf8() + "\" [";
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += QByteArray::number(text[i].unicode(), 16).rightJustified(4, '0');
    }
    return out + ']';
}

// Reports a broken property and stops the run, so libFuzzer records the input.
[[noreturn]] inline void fail(const char *what, const QByteArray &detail)
{
    std::fprintf(stderr, "\n*** %s\n%s\n", what, detail.constData());
    std::abort();
}

} // namespace fuzzinput
