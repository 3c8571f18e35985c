#include "catalogue.h"
#include "platform/resstrings.h"
#include "selection.h"

#include <QTest>

#include "compare.h"

using namespace Qt::StringLiterals;

using oracle::Titles;
using selection::ExpectedMessage;

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void titles();
    void everyCellAndCount_data();
    void everyCellAndCount();
    void workedExamples_data();
    void workedExamples();
    void longestReadingComesOutWhole();
    void squareTextWithEmptyReading();
    void answersDoNotDependOnEarlierCalls();
    void cellsOutsideTheSquareSayNothing();
};

void TestCatalogue::titles()
{
    for (int i = 0; i < 8; ++i)
        QCOMPARE(SquareTitles[i].toString(), Titles[i + 1]);
}

void TestCatalogue::everyCellAndCount_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("countClass");
    for (int cell = 1; cell <= 9; ++cell) {
        for (int count : {0, 1, 2, 3, 4, 5, 6, 7, 10, 255}) {
            const QByteArray name =
                "cell " + QByteArray::number(cell) + ", count " + QByteArray::number(count);
            QTest::newRow(name.constData()) << cell << count << std::min(count, 6);
        }
    }
}

void TestCatalogue::everyCellAndCount()
{
    QFETCH(int, cell);
    QFETCH(int, count);
    QFETCH(int, countClass);
    QCOMPARE(CellMessage(std::uint8_t(cell), std::uint8_t(count)),
             ExpectedMessage(cell, countClass));
}

void TestCatalogue::workedExamples_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("cell 2, count 3")
        << 2 << 3 << u"Квадрат 2 (биоэнергия).\r\n3 - Вы хороший экстрасенс."_s;
    QTest::newRow("cell 1, count 2") << 1 << 2 << u"Квадрат 1 ().\r\n2 - Близкий к эгоизму."_s;
    QTest::newRow("cell 1, count 5") << 1 << 5 << u"Квадрат 1 ().\r\n5 - Диктатор, самодур."_s;
    QTest::newRow("cell 4, count 4")
        << 4 << 4
        << u"Квадрат 4 (здоровье).\r\n3 - Очень здоровый человек или\r\nобладает повышенным темпераментом."_s;
    QTest::newRow("cell 9, count 5")
        << 9 << 5
        << u"Квадрат 9 (ум).\r\n4 - Человеку открыта истина в соединении с\r\nредкостным умом, но отличают\r\nгрубость, немилосердие."_s;
    QTest::newRow("cell 9, count 0") << 9 << 0 << u"Косяк"_s;
    QTest::newRow("cell 9, count 255") << 9 << 255 << u"Косяк"_s;
}

void TestCatalogue::workedExamples()
{
    QFETCH(int, cell);
    QFETCH(int, count);
    QFETCH(QString, message);
    QCOMPARE(CellMessage(std::uint8_t(cell), std::uint8_t(count)), message);
}

void TestCatalogue::longestReadingComesOutWhole()
{
    const auto message = CellMessage(7, 2);
    QVERIFY(message);
    QVERIFY(message->startsWith(u"Квадрат 7 (талант).\r\n2 - Это очень сильный знак."));
    QVERIFY(message->endsWith(u"С детства нужно\r\nпрививать чувство альтруизма."));
    QCOMPARE(message->split(u"\r\n"_s).size(), 14);
}

void TestCatalogue::squareTextWithEmptyReading()
{
    QCOMPARE(SquareText(3, u"порядочность", 0, QString()), u"Квадрат 3 (порядочность).\r\n0 - "_s);
    QCOMPARE(SquareText(255, QStringView(), 255, u"x"_s), u"Квадрат 255 ().\r\n255 - x"_s);
}

void TestCatalogue::answersDoNotDependOnEarlierCalls()
{
    const auto first = CellMessage(3, 4);
    for (int cell = 1; cell <= 9; ++cell)
        CellMessage(std::uint8_t(cell), 2);
    QCOMPARE(CellMessage(3, 4), first);
    QCOMPARE(CellMessage(3, 4), CellMessage(3, 3));
}

void TestCatalogue::cellsOutsideTheSquareSayNothing()
{
    for (int cell : {0, 10, 255})
        QCOMPARE(CellMessage(std::uint8_t(cell), 1), std::nullopt);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
