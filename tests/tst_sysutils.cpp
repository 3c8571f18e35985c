#include "platform/sysutils.h"

#include <QTest>

#include "compare.h"

using namespace Qt::StringLiterals;

class TestSysUtils : public QObject
{
    Q_OBJECT

private slots:
    void strToIntAccepts_data();
    void strToIntAccepts();
    void strToIntRefuses_data();
    void strToIntRefuses();
    void strToIntLongTexts();
    void intToStr_data();
    void intToStr();
    void copy_data();
    void copy();
    void exceptionKeepsItsMessage();
};

void TestSysUtils::strToIntAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << u"10"_s << 10;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("minus zero") << u"-0"_s << 0;
    QTest::newRow("plus sign") << u"+31"_s << 31;
    QTest::newRow("minus sign") << u"-5"_s << -5;
    QTest::newRow("leading zeros") << u"007"_s << 7;
    QTest::newRow("many leading zeros") << u"00000000000000000000031"_s << 31;
    QTest::newRow("leading blanks") << u"   10"_s << 10;
    QTest::newRow("blank then sign") << u" -12"_s << -12;
    QTest::newRow("decimal max") << u"2147483647"_s << 2147483647;
    QTest::newRow("decimal min") << u"-2147483648"_s << int(-2147483648LL);
    QTest::newRow("decimal max, zero padded") << u"+0002147483647"_s << 2147483647;
    QTest::newRow("dollar") << u"$1F"_s << 31;
    QTest::newRow("x lower") << u"x1F"_s << 31;
    QTest::newRow("X upper") << u"X1f"_s << 31;
    QTest::newRow("0x") << u"0x1F"_s << 31;
    QTest::newRow("0X") << u"0X1F"_s << 31;
    QTest::newRow("hex 32") << u"$20"_s << 32;
    QTest::newRow("hex lower digits") << u"$abcdef"_s << 0xabcdef;
    QTest::newRow("hex after blanks") << u"  $10"_s << 16;
    QTest::newRow("hex signed max") << u"$7FFFFFFF"_s << 2147483647;
    QTest::newRow("hex sign bit") << u"$80000000"_s << int(-2147483648LL);
    QTest::newRow("hex all ones") << u"$FFFFFFFF"_s << -1;
    QTest::newRow("hex zero padded") << u"0x000000000FFFFFFFF"_s << -1;
    QTest::newRow("hex zero") << u"$0"_s << 0;
}

void TestSysUtils::strToIntAccepts()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text), value);
}

void TestSysUtils::strToIntRefuses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << u"   "_s;
    QTest::newRow("sign only") << u"-"_s;
    QTest::newRow("plus only") << u"+"_s;
    QTest::newRow("dollar only") << u"$"_s;
    QTest::newRow("x only") << u"x"_s;
    QTest::newRow("0x only") << u"0x"_s;
    QTest::newRow("blank after sign") << u"- 5"_s;
    QTest::newRow("trailing blank") << u"10 "_s;
    QTest::newRow("leading tab") << u"\t10"_s;
    QTest::newRow("leading no-break space") << u"\u00A010"_s;
    QTest::newRow("decimal point") << u"1.0"_s;
    QTest::newRow("exponent") << u"1e3"_s;
    QTest::newRow("letters") << u"abc"_s;
    QTest::newRow("double sign") << u"--5"_s;
    QTest::newRow("non-hex after prefix") << u"$1G"_s;
    QTest::newRow("sign before dollar") << u"-$1F"_s;
    QTest::newRow("sign before 0x") << u"-0x1F"_s;
    QTest::newRow("plus before x") << u"+x1F"_s;
    QTest::newRow("blank after prefix") << u"$ 1"_s;
    QTest::newRow("decimal above max") << u"2147483648"_s;
    QTest::newRow("decimal below min") << u"-2147483649"_s;
    QTest::newRow("decimal far above") << u"99999999999999999999"_s;
    QTest::newRow("hex above 32 bits") << u"$100000000"_s;
    QTest::newRow("hex digits in decimal") << u"1F"_s;
    QTest::newRow("Arabic-Indic digits") << u"\u0661\u0662"_s;
    QTest::newRow("full-width digits") << u"\uFF11\uFF10"_s;
    QTest::newRow("superscript two") << u"\u00B2"_s;
    QTest::newRow("Cyrillic") << u"десять"_s;
    QTest::newRow("CJK") << u"十"_s;
    QTest::newRow("emoji") << u"1😀"_s;
    QTest::newRow("NUL inside") << QString::fromUtf16(u"1\0"
                                                      "2",
                                                      3);
    QTest::newRow("control characters") << u"\r\n\x1b"_s;
    QTest::newRow("percent sign") << u"%s%1"_s;
}

void TestSysUtils::strToIntRefuses()
{
    QFETCH(QString, text);
    try {
        StrToInt(text);
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), u'\'' + text + u"' is not a valid integer value"_s);
    }
}

void TestSysUtils::strToIntLongTexts()
{
    const QString zeros(1'000'000, u'0');
    QCOMPARE(StrToInt(zeros + u"10"_s), 10);
    QCOMPARE(StrToInt(QString(1'000'000, u' ') + u"$1F"_s), 31);

    const QString nines(1'000'000, u'9');
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(nines));
    try {
        StrToInt(nines);
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message().size(), nines.size() + 31);
    }
}

void TestSysUtils::intToStr_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << u"0"_s;
    QTest::newRow("positive") << 29 << u"29"_s;
    QTest::newRow("negative") << -6 << u"-6"_s;
    QTest::newRow("min") << int(-2147483648LL) << u"-2147483648"_s;
    QTest::newRow("max") << 2147483647 << u"2147483647"_s;
}

void TestSysUtils::intToStr()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(IntToStr(value), text);
}

void TestSysUtils::copy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("piece");
    QTest::newRow("first") << u"1978"_s << 1 << 1 << u"1"_s;
    QTest::newRow("last") << u"1978"_s << 4 << 1 << u"8"_s;
    QTest::newRow("middle") << u"1978"_s << 2 << 2 << u"97"_s;
    QTest::newRow("past end") << u"1978"_s << 5 << 1 << QString();
    QTest::newRow("count clipped") << u"1978"_s << 3 << 10 << u"78"_s;
    QTest::newRow("index below 1") << u"1978"_s << 0 << 2 << u"19"_s;
    QTest::newRow("zero count") << u"1978"_s << 1 << 0 << QString();
    QTest::newRow("negative count") << u"1978"_s << 2 << -1 << QString();
    QTest::newRow("index far past end") << u"1978"_s << 1000000 << 5 << QString();
    QTest::newRow("empty text") << QString() << 1 << 1 << QString();
    QTest::newRow("Cyrillic") << u"ёж"_s << 2 << 1 << u"ж"_s;
}

void TestSysUtils::copy()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, piece);
    QCOMPARE(Copy(text, index, count).toString(), piece);
}

void TestSysUtils::exceptionKeepsItsMessage()
{
    const QString message = u"Ошибка 😀 \r\n\t 漢字 <b>&amp;</b>"_s;
    const ERangeError e(message);
    QCOMPARE(e.Message(), message);
    QCOMPARE(QString::fromUtf8(e.what()), message);
    const Exception &base = e;
    QCOMPARE(base.Message(), message);
}

QTEST_APPLESS_MAIN(TestSysUtils)
#include "tst_sysutils.moc"
