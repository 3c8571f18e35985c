// What a failing comparison says of the oracle: the entries of tests/oracle.json
// that an expected text holds, so that a change the program meant is made
// there; none for a text of the test's own.

#include "oracle.h"

#include <QTest>

#include "compare.h"

using namespace Qt::StringLiterals;

class TestCompare : public QObject
{
    Q_OBJECT

private slots:
    void oracleEntriesOfAnExpectedText_data();
    void oracleEntriesOfAnExpectedText();
};

void TestCompare::oracleEntriesOfAnExpectedText_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("a cell's message: its frame, title and reading, not the cell's name")
        << oracle::CellMessage(2, 3, oracle::ReadingText(65334))
        << QStringList{u"square.cell_message"_s, u"square.titles"_s,
                       u"readings (cell 2, count 3)"_s};
    QTest::newRow("a reading alone")
        << oracle::ReadingText(65343) << QStringList{u"readings (cell 5, count 0)"_s};
    QTest::newRow("a range message with the try-again suffix")
        << oracle::DayRange + oracle::TryAgain
        << QStringList{u"texts.day_range"_s, u"texts.try_again"_s};
    QTest::newRow("a template's words filled in")
        << oracle::Arrival(14) << QStringList{u"texts.arrival"_s};
    QTest::newRow("a text of the test's own") << u"12"_s << QStringList{};
    QTest::newRow("a reading changed from the oracle's")
        << oracle::ReadingText(65334).replace(u'.', u'!') << QStringList{};
}

void TestCompare::oracleEntriesOfAnExpectedText()
{
    QFETCH(QString, expected);
    QFETCH(QStringList, entries);
    QStringList found = compare::OracleKeysIn(expected);
    found.sort();
    entries.sort();
    QCOMPARE(found, entries);
}

QTEST_APPLESS_MAIN(TestCompare)

#include "tst_compare.moc"
