#include "catalogue.h"
#include "platform/resstrings.h"

#include <QTest>

namespace {

// The selection table as it reads on paper: "id/shown", "Косяк" or "-" for nothing;
// columns are the counts 0 to 5 and then 6 and above.
const char *const Expected[9][7] = {
    {"-", "65358/1", "65359/2", "65328/3", "65329/4", "65330/5", "-"},
    {"65331/0", "65332/1", "65333/2", "65334/3", "65335/4", "-", "-"},
    {"65336/0", "65337/1", "65338/2", "65339/3", "65339/3", "-", "-"},
    {"65340/0", "65341/1", "65342/2", "65342/3", "65342/3", "-", "-"},
    {"65343/0", "65312/1", "65313/2", "65314/3", "65314/4", "-", "-"},
    {"65315/0", "65316/1", "65317/2", "65318/3", "65319/4", "-", "-"},
    {"65320/0", "65321/1", "65322/2", "65323/3", "65324/4", "-", "-"},
    {"65325/0", "65326/1", "65327/2", "65296/3", "65297/4", "-", "-"},
    {"Косяк", "65298/1", "65299/2", "65300/3", "65301/4", "65301/4", "Косяк"},
};

const QString Titles[9] = {
    QString(),           u"биоэнергия"_qs, u"порядочность"_qs,   u"здоровье"_qs, u"интуиция"_qs,
    u"заземлённость"_qs, u"талант"_qs,     u"обязательность"_qs, u"ум"_qs,
};

std::optional<QString> expectedMessage(int cell, int countClass)
{
    const QString entry = QString::fromUtf8(Expected[cell - 1][countClass]);
    if (entry == u"-")
        return std::nullopt;
    if (entry == u"Косяк")
        return entry;
    const auto parts = entry.split(u'/');
    return u"Квадрат "_qs + QString::number(cell) + u" ("_qs + Titles[cell - 1] + u").\r\n"_qs +
           parts[1] + u" - "_qs + LoadResString(parts[0].toUShort());
}

} // namespace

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
             expectedMessage(cell, countClass));
}

void TestCatalogue::workedExamples_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("cell 2, count 3")
        << 2 << 3 << u"Квадрат 2 (биоэнергия).\r\n3 - Вы хороший экстрасенс."_qs;
    QTest::newRow("cell 1, count 2") << 1 << 2 << u"Квадрат 1 ().\r\n2 - Близкий к эгоизму."_qs;
    QTest::newRow("cell 1, count 5") << 1 << 5 << u"Квадрат 1 ().\r\n5 - Диктатор, самодур."_qs;
    QTest::newRow("cell 4, count 4")
        << 4 << 4
        << u"Квадрат 4 (здоровье).\r\n3 - Очень здоровый человек или\r\nобладает повышенным темпераментом."_qs;
    QTest::newRow("cell 9, count 5")
        << 9 << 5
        << u"Квадрат 9 (ум).\r\n4 - Человеку открыта истина в соединении с\r\nредкостным умом, но отличают\r\nгрубость, немилосердие."_qs;
    QTest::newRow("cell 9, count 0") << 9 << 0 << u"Косяк"_qs;
    QTest::newRow("cell 9, count 255") << 9 << 255 << u"Косяк"_qs;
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
    QCOMPARE(message->split(u"\r\n"_qs).size(), 14);
}

void TestCatalogue::squareTextWithEmptyReading()
{
    QCOMPARE(SquareText(3, u"порядочность", 0, QString()), u"Квадрат 3 (порядочность).\r\n0 - "_qs);
    QCOMPARE(SquareText(255, QStringView(), 255, u"x"_qs), u"Квадрат 255 ().\r\n255 - x"_qs);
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
