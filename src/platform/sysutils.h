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
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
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

// Not QString::toInt, which trims white space of every kind at both ends,
// reads a leading 0 as octal (base 0), knows no "$" or "x" prefix and refuses
// 32-bit hexadecimal above INT_MAX.
// Converts a whole text to a signed 32-bit integer: leading spaces, then either
// an optionally signed decimal number or one of the prefixes "$", "x", "X", "0x",
// "0X" with up to 32 bits of hexadecimal digits. Anything else raises
// EConvertError "'<text>' is not a valid integer value".
int StrToInt(QStringView text);

// Decimal text of a value, without leading zeros: QString::number, under the
// name the program's units call.
QString IntToStr(int value);

// QStringView::mid counted from 1: the piece of text starting at the 1-based
// position index, at most count characters long; positions outside the text
// and counts below 1 give the empty text. The piece
// is a view into text and lives as long as text does.
QStringView Copy(QStringView text, qsizetype index, qsizetype count);
