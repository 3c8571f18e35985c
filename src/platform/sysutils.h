#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <exception>

// Text services and error classes the program's units are written against,
// where Qt's own conversions read or write otherwise.

// Base of every error the program raises; carries the message shown to the user.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString &Message() const noexcept { return FMessage; }
    // The message in UTF-8, made at the first call: a message that quotes a
    // long text is not held twice while only Message() is read.
    const char *what() const noexcept override;

private:
    QString FMessage;
    mutable QByteArray FUtf8;
};

// A text that is not an integer.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A value outside its accepted range.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// A whole text as a signed 32-bit integer: leading spaces, then an optionally
// signed decimal number, or "$", "x", "X", "0x" or "0X" with up to 32 bits of
// hexadecimal digits. Anything else raises EConvertError "'<text>' is not a
// valid integer value". Not QString::toInt, which trims white space of every
// kind at both ends, reads a leading 0 as octal, knows no "$" or "x" and
// refuses hexadecimal above INT_MAX.
int StrToInt(QStringView text);

QString IntToStr(int value);

// At most count characters from the 1-based position index, as a view into
// text; a position outside the text or a count below 1 gives the empty text.
QStringView Copy(QStringView text, qsizetype index, qsizetype count);
