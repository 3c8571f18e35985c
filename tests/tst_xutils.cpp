#include "platform/sysutils.h"
#include "xutils.h"

#include <QTest>

#include <climits>

using namespace Qt::StringLiterals;

class TestXUtils : public QObject
{
    Q_OBJECT

private slots:
    void ptInBox_data();
    void ptInBox();
    void digitAt_data();
    void digitAt();
    void digitAtRefuses_data();
    void digitAtRefuses();
};

void TestXUtils::ptInBox_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inside");
    // The box (70, 0) to (138, 56): cell 2 of the square.
    QTest::newRow("top-left corner") << 70 << 0 << true;
    QTest::newRow("bottom-right corner") << 138 << 56 << true;
    QTest::newRow("top-right corner") << 138 << 0 << true;
    QTest::newRow("bottom-left corner") << 70 << 56 << true;
    QTest::newRow("inside") << 100 << 20 << true;
    QTest::newRow("left of it") << 69 << 20 << false;
    QTest::newRow("right of it") << 139 << 20 << false;
    QTest::newRow("above it") << 100 << -1 << false;
    QTest::newRow("below it") << 100 << 57 << false;
    QTest::newRow("far away") << INT_MIN << INT_MAX << false;
}

void TestXUtils::ptInBox()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, inside);
    QCOMPARE(PtInBox(x, y, 70, 0, 138, 56), inside);
}

void TestXUtils::digitAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("value");
    QTest::newRow("first") << u"1978"_s << 1 << 1;
    QTest::newRow("last") << u"1978"_s << 4 << 8;
    QTest::newRow("zero") << u"05"_s << 1 << 0;
    QTest::newRow("nine") << u"9"_s << 1 << 9;
}

void TestXUtils::digitAt()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, value);
    QCOMPARE(int(DigitAt(text, position)), value);
}

void TestXUtils::digitAtRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    QTest::newRow("minus") << u"-6"_s << 1 << u"'-' is not a valid integer value"_s;
    QTest::newRow("blank") << u"1 2"_s << 2 << u"' ' is not a valid integer value"_s;
    QTest::newRow("dollar") << u"$1F"_s << 1 << u"'$' is not a valid integer value"_s;
    QTest::newRow("hex digit") << u"$1F"_s << 3 << u"'F' is not a valid integer value"_s;
    QTest::newRow("Cyrillic") << u"1я"_s << 2 << u"'я' is not a valid integer value"_s;
}

void TestXUtils::digitAtRefuses()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, message);
    try {
        DigitAt(text, position);
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), message);
    }
}

QTEST_APPLESS_MAIN(TestXUtils)
#include "tst_xutils.moc"
