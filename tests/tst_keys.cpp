// The window's keys, the table that declares them (keys.h) and the docs that
// tell them: README.md's key table and the key lists of the two man pages. A
// key added to one and not to the others fails here.

#include "guitest.h"
#include "keys.h"
#include "main.h"

#include <QFile>
#include <QRegularExpression>
#include <QShortcut>

namespace {

QStringList linesOf(const QString &path)
{
    QFile file(QStringLiteral(ZORVEL_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// The rows of README.md's table under "## Keys", without its heading row.
QList<QStringList> readmeRows()
{
    QList<QStringList> rows;
    const QStringList lines = linesOf(u"README.md"_s);
    qsizetype at = lines.indexOf(u"## Keys"_s);
    if (at < 0)
        return rows;
    while (++at < lines.size() && !lines[at].startsWith(u'|'))
        ;
    for (at += 2; at < lines.size() && lines[at].startsWith(u'|'); ++at) {
        QString row = lines[at].trimmed();
        row = row.mid(1, row.size() - 2);
        QStringList cells;
        for (const QString &cell : row.split(u'|'))
            cells << cell.trimmed();
        rows << cells;
    }
    return rows;
}

// The tags of the man page's key list (the section named heading): each item's
// first line as the page shows it.
QStringList manKeys(const QString &page, const QString &heading)
{
    QStringList tags;
    const QStringList lines = linesOf(page);
    qsizetype at = lines.indexOf(u".SH "_s + heading);
    if (at < 0)
        return tags;
    static const QRegularExpression word(u"\"([^\"]*)\"|(\\S+)"_s);
    for (++at; at + 1 < lines.size() && !lines[at].startsWith(u".SH "_s); ++at) {
        if (lines[at] != u".TP"_s)
            continue;
        const QString tag = lines[at + 1];
        QString shown;
        // .B and .BR: the arguments after the macro, joined.
        for (auto match = word.globalMatch(tag.section(u' ', 1)); match.hasNext();) {
            const auto piece = match.next();
            shown += piece.hasCaptured(1) ? piece.captured(1) : piece.captured(2);
        }
        tags << shown.replace(u"\\-"_s, u"-"_s);
    }
    return tags;
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void windowMakesTheShortcutsOfTheTable();
    void accessLettersAreTheTables();
    void readmeTellsTheTable();
    void manPagesListTheTable_data();
    void manPagesListTheTable();
};

void TestKeys::windowMakesTheShortcutsOfTheTable()
{
    TfmZorvel *form = nullptr;
    Application->CreateForm(form);
    QStringList made, declared;
    for (const QShortcut *shortcut : form->findChildren<QShortcut *>())
        made << shortcut->key().toString();
    for (const TWindowKey &key : WindowKeys) {
        for (QKeyCombination shortcut : key.Shortcuts)
            declared << QKeySequence(shortcut).toString();
        // A shortcut with nothing to call would end the program at its press.
        QVERIFY2(key.Shortcuts.isEmpty() || key.Handler,
                 qPrintable(u"the key table's row "_s + key.Keys.toString() +
                            u" has shortcuts and no Handler"_s));
    }
    delete form;
    QCOMPARE(made.join(u", "_s), declared.join(u", "_s));
}

// The buttons' access letters, from their captions, are the table's Alt keys
// and its letters alone.
void TestKeys::accessLettersAreTheTables()
{
    TfmZorvel *form = nullptr;
    Application->CreateForm(form);
    QStringList letters;
    for (const TButton *button : form->findChildren<TButton *>())
        if (!button->AccessLetter().isNull())
            letters << QString(button->AccessLetter().toUpper());
    delete form;
    letters.sort();

    static const QRegularExpression altLetter(u"^Alt\\+(\\S)$"_s);
    QStringList withAlt, alone;
    for (const TWindowKey &key : WindowKeys) {
        const QString keys = key.Keys.toString();
        if (keys.endsWith(u" alone"_s)) {
            alone = keys.chopped(6).split(u", "_s);
            continue;
        }
        for (const QString &name : keys.split(u", "_s))
            if (const auto match = altLetter.match(name); match.hasMatch())
                withAlt << match.captured(1);
    }
    withAlt.sort();
    alone.sort();
    QCOMPARE(withAlt.join(u", "_s), letters.join(u", "_s));
    QCOMPARE(alone.join(u", "_s), letters.join(u", "_s));
}

void TestKeys::readmeTellsTheTable()
{
    QList<QStringList> declared;
    for (const TWindowKey &key : WindowKeys)
        declared << QStringList{key.Keys.toString(), key.Where.toString(), key.Does.toString()};
    const QList<QStringList> told = readmeRows();
    QVERIFY2(!told.isEmpty(), "README.md has no key table under \"## Keys\"");
    for (qsizetype i = 0; i < std::max(told.size(), declared.size()); ++i) {
        const QString readme = i < told.size() ? told[i].join(u" | "_s) : u"(no row)"_s;
        const QString table = i < declared.size() ? declared[i].join(u" | "_s) : u"(no key)"_s;
        QCOMPARE(readme, table);
    }
}

void TestKeys::manPagesListTheTable_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("russian");
    QTest::newRow("en") << u"packaging/man/zorvel.1.in"_s << u"KEYS"_s << false;
    QTest::newRow("ru") << u"packaging/man/zorvel.ru.1.in"_s << u"КЛАВИШИ"_s << true;
}

void TestKeys::manPagesListTheTable()
{
    QFETCH(QString, page);
    QFETCH(QString, heading);
    QFETCH(bool, russian);
    QStringList declared;
    for (const TWindowKey &key : WindowKeys)
        if (const QStringView name = russian ? key.ManKeysRu : key.ManKeys; !name.isEmpty())
            declared << name.toString();
    const QStringList listed = manKeys(page, heading);
    QVERIFY2(!listed.isEmpty(), qPrintable(page + u" has no section "_s + heading));
    QCOMPARE(listed.join(u"; "_s), declared.join(u"; "_s));
}

ZORVEL_GUI_TEST_MAIN(TestKeys)

#include "tst_keys.moc"
