#include "oracle.h"
#include "platform/resstrings.h"

#include <QTest>

#include "compare.h"

#include <set>

using namespace Qt::StringLiterals;

namespace {

// The ids the program uses: the readings and the messages of the date checks.
std::set<std::uint16_t> usedIds()
{
    std::set<std::uint16_t> ids;
    for (int id = 65296; id <= 65301; ++id)
        ids.insert(std::uint16_t(id));
    for (int id = 65312; id <= 65343; ++id)
        ids.insert(std::uint16_t(id));
    for (int id = 65354; id <= 65359; ++id)
        ids.insert(std::uint16_t(id));
    return ids;
}

} // namespace

class TestResStrings : public QObject
{
    Q_OBJECT

private slots:
    void exactTexts_data();
    void exactTexts();
    void everyUsedIdHasItsText();
    void otherIdsAreEmpty();
    void linesBreakWithCrLf();
};

void TestResStrings::exactTexts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("day range") << 65354 << oracle::DayRange;
    QTest::newRow("month range") << 65355 << oracle::MonthRange;
    QTest::newRow("year range") << 65356 << oracle::YearRange;
    QTest::newRow("try again") << 65357 << oracle::TryAgain;
    for (const oracle::Reading &reading : oracle::Readings)
        QTest::addRow("reading %d", reading.Id) << int(reading.Id) << reading.Text;
}

void TestResStrings::exactTexts()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QCOMPARE(LoadResString(std::uint16_t(id)), text);
}

void TestResStrings::everyUsedIdHasItsText()
{
    std::set<std::uint16_t> stored;
    for (const TResString &entry : ResStringTable)
        QVERIFY2(stored.insert(entry.Id).second, "an id is stored twice");
    QCOMPARE(stored, usedIds());
    for (const std::uint16_t id : usedIds())
        QVERIFY(!LoadResString(id).isEmpty());

    const QString longest = LoadResString(65322);
    QCOMPARE(longest.size(), 507);
    QCOMPARE(longest.count(u"\r\n"), 12);
}

void TestResStrings::otherIdsAreEmpty()
{
    const std::set<std::uint16_t> used = usedIds();
    for (int id = 0; id <= 65535; ++id) {
        if (!used.contains(std::uint16_t(id)))
            QVERIFY2(LoadResString(std::uint16_t(id)).isEmpty(), qPrintable(QString::number(id)));
    }
}

void TestResStrings::linesBreakWithCrLf()
{
    for (const TResString &entry : ResStringTable) {
        const QString text = LoadResString(entry.Id);
        QString rest = text;
        rest.remove(u"\r\n"_s);
        QVERIFY2(!rest.contains(u'\r') && !rest.contains(u'\n'),
                 qPrintable(QString::number(entry.Id)));
        QVERIFY(!text.endsWith(u"\r\n"_s));
    }
}

QTEST_APPLESS_MAIN(TestResStrings)
#include "tst_resstrings.moc"
