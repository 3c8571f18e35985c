#include "calc.h"
#include "oracle.h"
#include "platform/sysutils.h"

#include <QTest>

#include "compare.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DateField)
Q_DECLARE_METATYPE(TDigitCounts)

namespace {

using oracle::DayRange, oracle::MonthRange, oracle::YearRange, oracle::TryAgain;
const auto notInteger = oracle::NotAnInteger;

} // namespace

class TestCalc : public QObject
{
    Q_OBJECT

private slots:
    void checkDateField_data();
    void checkDateField();
    void computeSquare_data();
    void computeSquare();
    void computeSquareErrors_data();
    void computeSquareErrors();
    void computeSquareLongText();
};

void TestCalc::checkDateField_data()
{
    QTest::addColumn<DateField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: the check passes

    const auto pass = QString();
    QTest::newRow("day 10") << DateField::Day << u"10"_s << pass;
    QTest::newRow("month 12") << DateField::Month << u"12"_s << pass;
    QTest::newRow("year 1978") << DateField::Year << u"1978"_s << pass;
    QTest::newRow("day 1") << DateField::Day << u"1"_s << pass;
    QTest::newRow("day 31") << DateField::Day << u"31"_s << pass;
    QTest::newRow("day 031") << DateField::Day << u"031"_s << pass;
    QTest::newRow("day +31") << DateField::Day << u"+31"_s << pass;
    QTest::newRow("day $1F") << DateField::Day << u"$1F"_s << pass;
    QTest::newRow("day x1F") << DateField::Day << u"x1F"_s << pass;
    QTest::newRow("day 0X1F") << DateField::Day << u"0X1F"_s << pass;
    QTest::newRow("day leading blank") << DateField::Day << u" 10"_s << pass;
    QTest::newRow("month 1") << DateField::Month << u"1"_s << pass;
    QTest::newRow("year 1891") << DateField::Year << u"1891"_s << pass;
    QTest::newRow("year 2050") << DateField::Year << u"2050"_s << pass;

    QTest::newRow("day 0") << DateField::Day << u"0"_s << DayRange + TryAgain;
    QTest::newRow("day 32") << DateField::Day << u"32"_s << DayRange + TryAgain;
    QTest::newRow("day -5") << DateField::Day << u"-5"_s << DayRange + TryAgain;
    QTest::newRow("day $20") << DateField::Day << u"$20"_s << DayRange + TryAgain;
    QTest::newRow("day hex -1") << DateField::Day << u"$FFFFFFFF"_s << DayRange + TryAgain;
    QTest::newRow("month 0") << DateField::Month << u"0"_s << MonthRange + TryAgain;
    QTest::newRow("month 13") << DateField::Month << u"13"_s << MonthRange + TryAgain;
    QTest::newRow("year 1890") << DateField::Year << u"1890"_s << YearRange + TryAgain;
    QTest::newRow("year 2051") << DateField::Year << u"2051"_s << YearRange + TryAgain;
    QTest::newRow("year min int") << DateField::Year << u"-2147483648"_s << YearRange + TryAgain;

    QTest::newRow("empty day") << DateField::Day << QString() << notInteger({}) + TryAgain;
    QTest::newRow("year abc") << DateField::Year << u"abc"_s << notInteger(u"abc"_s) + TryAgain;
    QTest::newRow("trailing blank")
        << DateField::Day << u"10 "_s << notInteger(u"10 "_s) + TryAgain;
    QTest::newRow("year too big") << DateField::Year << u"2147483648"_s
                                  << notInteger(u"2147483648"_s) + TryAgain;
    QTest::newRow("sign before prefix")
        << DateField::Day << u"-$1F"_s << notInteger(u"-$1F"_s) + TryAgain;
    QTest::newRow("Cyrillic and emoji")
        << DateField::Month << u"май 😀"_s << notInteger(u"май 😀"_s) + TryAgain;
    QTest::newRow("markup kept") << DateField::Month << u"<b>12</b>"_s
                                 << notInteger(u"<b>12</b>"_s) + TryAgain;
}

void TestCalc::checkDateField()
{
    QFETCH(DateField, field);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(CheckDateField(field, text), shown.isEmpty() ? std::nullopt : std::optional(shown));
}

void TestCalc::computeSquare_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QList<int>>("w"); // W1..W4
    QTest::addColumn<QString>("digits");
    QTest::addColumn<TDigitCounts>("counts");
    QTest::addColumn<int>("arrival");

    QTest::newRow("initial date") << u"10"_s << u"12"_s << u"1978"_s << QList{29, 11, 27, 9}
                                  << u"101219782911279"_s << TDigitCounts{5, 3, 0, 0, 0, 0, 2, 1, 3}
                                  << 14;
    QTest::newRow("adjacent zeros")
        << u"1"_s << u"1"_s << u"2000"_s << QList{4, 4, 2, 2} << u"1120004422"_s
        << TDigitCounts{2, 3, 0, 2, 0, 0, 0, 0, 0} << 7;
    QTest::newRow("zero W3") << u"3"_s << u"1"_s << u"2000"_s << QList{6, 6, 0, 0}
                             << u"3120006600"_s << TDigitCounts{1, 1, 1, 0, 0, 2, 0, 0, 0} << 5;
    QTest::newRow("day with leading zero")
        << u"05"_s << u"12"_s << u"1978"_s << QList{33, 6, 33, 6} << u"05121978336336"_s
        << TDigitCounts{2, 1, 4, 0, 1, 2, 1, 1, 1} << 13;
    QTest::newRow("same day without zero")
        << u"5"_s << u"12"_s << u"1978"_s << QList{33, 6, 23, 5} << u"5121978336235"_s
        << TDigitCounts{2, 2, 3, 0, 2, 1, 1, 1, 1} << 13;
    QTest::newRow("two leading zeros")
        << u"005"_s << u"12"_s << u"1978"_s << QList{33, 6, 33, 6} << u"005121978336336"_s
        << TDigitCounts{2, 1, 4, 0, 1, 2, 1, 1, 1} << 13;
    QTest::newRow("two-digit W4") << u"1"_s << u"1"_s << u"1891"_s << QList{21, 3, 19, 10}
                                  << u"1118912131910"_s << TDigitCounts{7, 1, 1, 0, 0, 0, 0, 1, 2}
                                  << 12;
    QTest::newRow("count of ten") << u"011"_s << u"11"_s << u"1914"_s << QList{19, 10, 19, 10}
                                  << u"01111191419101910"_s
                                  << TDigitCounts{10, 0, 0, 1, 0, 0, 0, 0, 3} << 14;
    QTest::newRow("largest arrival")
        << u"011"_s << u"11"_s << u"1897"_s << QList{29, 11, 29, 11} << u"01111189729112911"_s
        << TDigitCounts{9, 2, 0, 0, 0, 0, 1, 1, 3} << 16;
}

void TestCalc::computeSquare()
{
    QFETCH(QString, day);
    QFETCH(QString, month);
    QFETCH(QString, year);
    QFETCH(QList<int>, w);
    QFETCH(QString, digits);
    QFETCH(TDigitCounts, counts);
    QFETCH(int, arrival);

    TDigitCounts filled;
    filled.fill(99); // every entry must be rewritten
    const SquareResult r = ComputeSquare(day, month, year, filled);
    QCOMPARE((QList{r.W1, r.W2, r.W3, r.W4}), w);
    QCOMPARE(r.Digits, digits);
    QCOMPARE(filled, counts);
    QCOMPARE(r.Arrival, arrival);
}

void TestCalc::computeSquareErrors_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("message");

    QTest::newRow("negative W3") << u"9"_s << u"1"_s << u"2000"_s << notInteger(u"-"_s);
    QTest::newRow("leading blank") << u" 7"_s << u"1"_s << u"2000"_s << notInteger(u" "_s);
    QTest::newRow("plus sign") << u"+7"_s << u"1"_s << u"2000"_s << notInteger(u"+"_s);
    QTest::newRow("dollar") << u"$1F"_s << u"1"_s << u"2000"_s << notInteger(u"$"_s);
    QTest::newRow("0x year") << u"1"_s << u"1"_s << u"0x7D0"_s << notInteger(u"x"_s);
    QTest::newRow("0X month") << u"1"_s << u"0XC"_s << u"2000"_s << notInteger(u"X"_s);
    QTest::newRow("first fault wins") << u" 7"_s << u"1"_s << u"$7D0"_s << notInteger(u" "_s);
    QTest::newRow("month before year") << u"7"_s << u"+1"_s << u"$7D0"_s << notInteger(u"+"_s);
    QTest::newRow("emoji") << u"1"_s << u"1"_s << u"😀"_s << notInteger(u"\xD83D"_s);
    QTest::newRow("empty day") << QString() << u"1"_s << u"2000"_s << notInteger(QString());
}

void TestCalc::computeSquareErrors()
{
    QFETCH(QString, day);
    QFETCH(QString, month);
    QFETCH(QString, year);
    QFETCH(QString, message);

    TDigitCounts counts{5, 3, 0, 0, 0, 0, 2, 1, 3};
    const TDigitCounts before = counts;
    try {
        ComputeSquare(day, month, year, counts);
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), message);
    }
    QCOMPARE(counts, before);
}

void TestCalc::computeSquareLongText()
{
    const QString day = QString(1'000'000, u'0') + u"10"_s;
    QCOMPARE(CheckDateField(DateField::Day, day), std::nullopt);
    TDigitCounts counts{};
    const SquareResult r = ComputeSquare(day, u"12"_s, u"1978"_s, counts);
    // The first character of the day is now "0", so W3 = W1 = 29.
    QCOMPARE(r.W3, 29);
    QCOMPARE(r.Digits.size(), 1'000'000 + 16);
    QCOMPARE(counts, (TDigitCounts{7, 3, 0, 0, 0, 0, 1, 1, 3}));
    QCOMPARE(r.Arrival, 15);
}

QTEST_APPLESS_MAIN(TestCalc)
#include "tst_calc.moc"
