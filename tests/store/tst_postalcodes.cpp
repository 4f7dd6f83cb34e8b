/*
 * Tests store::PostalCodes, a list of towns and postal codes read from two text files.
 * cp_villes.lst holds alternating town and code lines, and index_cp.lst holds one line per pair
 * giving its position in postal-code order. Before every slot, init writes a twelve-pair fixture
 * into a fresh temporary directory and loads it into m_list; slots needing other data write their
 * own directory and load it into the same m_list, which a failed load leaves empty. Entries are
 * positions in town order, ranks are positions in code order, and entryByCode and codeRank convert
 * between the two.
 */
#include <QtTest>

#include "store/PostalCodes.h"

using store::PostalCodes;
using Match = PostalCodes::Match;

// Registers Match with Qt's metatype system so it can serve as a QTest data column type.
Q_DECLARE_METATYPE(PostalCodes::Match)

namespace {

// Sorted by town; the index lists them by postal code, then town.
//   0 ABBEVILLE 80100           6 LYON 69002
//   1 AIX-EN-PROVENCE 13090     7 NEUVECELLE 74500
//   2 AIX-EN-PROVENCE 13100     8 PARIS 75001
//   3 ÉVIAN-LES-BAINS 74500     9 SAINT-DENIS 93200
//   4 EVRY 91000               10 SAINT-DENIS 97400
//   5 LYON 69001               11 ZUYDCOOTE 59123
const QStringList fixturePairs{
    "ABBEVILLE", "80100", "AIX-EN-PROVENCE", "13090", "AIX-EN-PROVENCE", "13100",
    "ÉVIAN-LES-BAINS", "74500", "EVRY", "91000", "LYON", "69001", "LYON", "69002",
    "NEUVECELLE", "74500", "PARIS", "75001", "SAINT-DENIS", "93200", "SAINT-DENIS", "97400",
    "ZUYDCOOTE", "59123",
};
// Each line is a position in fixturePairs. The first, 1, is AIX-EN-PROVENCE 13090, the lowest
// code, and the last, 10, is SAINT-DENIS 97400, the highest. There are twelve lines for twelve
// pairs, and each position appears once.
const QStringList fixtureIndex{"1", "2", "11", "5", "6", "3", "7", "8", "0", "4", "9", "10"};

// Returns true only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every line, the last one included, is followed by the newline, so each file ends with a line
// break.
QByteArray joinLines(const QStringList &lines, const char *newline = "\n")
{
    QByteArray out;
    for (const QString &line : lines)
        out += line.toUtf8() + newline;
    return out;
}

// Writes both files under lower-case names; other cases are tested separately.
bool writeList(const QString &folder, const QStringList &pairLines, const QStringList &indexLines)
{
    return writeFile(folder + "/cp_villes.lst", joinLines(pairLines))
        && writeFile(folder + "/index_cp.lst", joinLines(indexLines));
}

// An unreadable file reads as an empty array, which then fails the comparison that follows.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Walks ranks 0 to count()-1 and maps each rank to its entry, giving the codes in the order the
// index sets.
QStringList codesInCodeOrder(const PostalCodes &list)
{
    QStringList codes;
    for (int rank = 0; rank < list.count(); ++rank)
        codes.append(list.code(list.entryByCode(rank)));
    return codes;
}

} // namespace

class TestPostalCodes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void loadsTheListInBothOrders();
    void brokenIndexIsFatal_data();
    void brokenIndexIsFatal();
    void townWithoutPostalCodeIsFatal();
    void missingFileIsFatal();
    void filesAreFoundWhateverTheCaseOfTheirNames();
    void oldSystemFilesAreRead();
    void listSortedByOtherRulesIsSortedAgain();

    void townPrefixSearch_data();
    void townPrefixSearch();
    void codePrefixSearch_data();
    void codePrefixSearch();

    void checkTypedTown_data();
    void checkTypedTown();
    void checkTypedCode_data();
    void checkTypedCode();
    void neighboursAtBothEndsOfTheList();
    void codesOfATownAndTownsOfACode();

    void writeDeliversSortedFilesThatLoad();
    void writeRefusesWhatTheFilesCannotHold();
    void moreThan65535Entries();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    PostalCodes m_list;
};

// A new QTemporaryDir for each slot keeps the slots' files apart; reset deletes the previous
// directory together with its files.
void TestPostalCodes::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(writeList(m_dir->path(), fixturePairs, fixtureIndex));
    QString error;
    QVERIFY2(m_list.load(m_dir->path(), &error), qPrintable(error));
}

// Entries follow town order. Within one postal code the index orders by town, so 74500 gives
// ÉVIAN-LES-BAINS at rank 5 and NEUVECELLE at rank 6. The final loop checks that codeRank and
// entryByCode undo each other for every entry.
void TestPostalCodes::loadsTheListInBothOrders()
{
    QCOMPARE(m_list.count(), 12);
    QCOMPARE(m_list.town(0), QStringLiteral("ABBEVILLE"));
    QCOMPARE(m_list.town(3), QStringLiteral("ÉVIAN-LES-BAINS"));
    QCOMPARE(m_list.code(3), QStringLiteral("74500"));
    QCOMPARE(m_list.town(11), QStringLiteral("ZUYDCOOTE"));
    QCOMPARE(codesInCodeOrder(m_list),
             (QStringList{"13090", "13100", "59123", "69001", "69002", "74500", "74500", "75001",
                          "80100", "91000", "93200", "97400"}));
    // Same postal code: by town.
    QCOMPARE(m_list.town(m_list.entryByCode(5)), QStringLiteral("ÉVIAN-LES-BAINS"));
    QCOMPARE(m_list.town(m_list.entryByCode(6)), QStringLiteral("NEUVECELLE"));
    for (int entry = 0; entry < m_list.count(); ++entry)
        QCOMPARE(m_list.entryByCode(m_list.codeRank(entry)), entry);
}

// Each row breaks the index differently, yet all must give the single message from
// indexMismatchMessage. The faults are a line count that differs from the pair count (even when
// the extra line names a real pair), a position outside 0 to 11, text that is not a plain integer,
// and a position named twice, which leaves another position unnamed.
void TestPostalCodes::brokenIndexIsFatal_data()
{
    QTest::addColumn<QStringList>("index");

    QStringList shorter = fixtureIndex;
    shorter.removeLast();
    QStringList longer = fixtureIndex;
    longer.append("12");
    QStringList longerValid = fixtureIndex;
    longerValid.append("0");
    auto replaced = [](int line, const QString &value) {
        QStringList index = fixtureIndex;
        index[line] = value;
        return index;
    };

    QTest::newRow("one line short") << shorter;
    QTest::newRow("one line more") << longer;
    QTest::newRow("one line more naming a pair") << longerValid;
    QTest::newRow("empty index") << QStringList();
    QTest::newRow("position past the list") << replaced(0, "12");
    QTest::newRow("negative position") << replaced(0, "-1");
    QTest::newRow("not an integer") << replaced(4, "6a");
    QTest::newRow("decimal") << replaced(4, "6.0");
    QTest::newRow("blank line inside") << replaced(4, "");
    QTest::newRow("pair named twice") << replaced(0, "2");
    QTest::newRow("beyond 16 bits") << replaced(0, "65537");
}

// Although init loaded twelve pairs, the failed load must empty m_list, so findTown finds nothing
// and returns -1.
void TestPostalCodes::brokenIndexIsFatal()
{
    QFETCH(QStringList, index);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeList(dir.path(), fixturePairs, index));
    QString error;
    QVERIFY(!m_list.load(dir.path(), &error));
    QCOMPARE(error, QStringLiteral(
        "Erreur fatale : l'indexe des codes postaux ne comporte pas le bon nombre d'enregistrements"));
    QCOMPARE(PostalCodes::indexMismatchMessage(), error);
    QCOMPARE(m_list.count(), 0);
    QCOMPARE(m_list.findTown(u"paris"), -1);
}

// Dropping the last line leaves ZUYDCOOTE without its code line and gives an odd line count, so
// the load must fail.
void TestPostalCodes::townWithoutPostalCodeIsFatal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList pairs = fixturePairs;
    pairs.removeLast();
    QVERIFY(writeList(dir.path(), pairs, fixtureIndex));
    QString error;
    QVERIFY(!m_list.load(dir.path(), &error));
    QVERIFY2(error.startsWith("Erreur fatale"), qPrintable(error));
    QVERIFY(m_list.isEmpty());
}

// Only the pair file is written, and the error must name the missing index file.
void TestPostalCodes::missingFileIsFatal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("cp_villes.lst"), joinLines(fixturePairs)));
    QString error;
    QVERIFY(!m_list.load(dir.path(), &error));
    QVERIFY2(error.startsWith("Erreur fatale") && error.contains("index_cp.lst"), qPrintable(error));
}

// Both names differ in case from the ones writeList uses, and load must still find them.
void TestPostalCodes::filesAreFoundWhateverTheCaseOfTheirNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("CP_VILLES.LST"), joinLines(fixturePairs)));
    QVERIFY(writeFile(dir.filePath("Index_CP.lst"), joinLines(fixtureIndex)));
    QString error;
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.count(), 12);
}

void TestPostalCodes::oldSystemFilesAreRead()
{
    // Windows-1252, CRLF, a final blank line, spaces around the positions.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // There are three pairs here: the trailing empty lines must not count as a fourth pair, or the
    // check against the three index lines would fail.
    QVERIFY(writeFile(dir.filePath("cp_villes.lst"),
                      "ABBEVILLE\r\n80100\r\n\xC9VIAN-LES-BAINS\r\n74500\r\nS\xC8TE\r\n34200\r\n\r\n"));
    // Positions 2, 1, 0 put SÈTE 34200 first in code order and ABBEVILLE 80100 last.
    QVERIFY(writeFile(dir.filePath("index_cp.lst"), "2\r\n 1 \r\n0\r\n\r\n"));
    QString error;
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.count(), 3);
    QCOMPARE(m_list.town(1), QStringLiteral("ÉVIAN-LES-BAINS"));
    QCOMPARE(m_list.town(2), QStringLiteral("SÈTE"));
    QCOMPARE(codesInCodeOrder(m_list), (QStringList{"34200", "74500", "80100"}));
}

void TestPostalCodes::listSortedByOtherRulesIsSortedAgain()
{
    // Sorted by character codes, "É" lands after "Z": a binary search would miss it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file order puts ÉVIAN-LES-BAINS last, but after loading it is entry 1, between ABBEVILLE
    // and EVRY. The index is written against file positions and must still map each code to its
    // own town: rank 0 is file position 2, ZUYDCOOTE.
    QVERIFY(writeList(dir.path(),
                      {"ABBEVILLE", "80100", "EVRY", "91000", "ZUYDCOOTE", "59123", "ÉVIAN-LES-BAINS", "74500"},
                      {"2", "3", "0", "1"}));
    QString error;
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.town(1), QStringLiteral("ÉVIAN-LES-BAINS"));
    QCOMPARE(m_list.code(1), QStringLiteral("74500"));  // each town keeps its postal code
    QCOMPARE(m_list.findTown(u"evi"), 1);
    QCOMPARE(m_list.checkTown(u"évian-les-bains").match, Match::Single);
    QCOMPARE(codesInCodeOrder(m_list), (QStringList{"59123", "74500", "80100", "91000"}));
    QCOMPARE(m_list.town(m_list.entryByCode(0)), QStringLiteral("ZUYDCOOTE"));
}

// findTown ignores case and accents and returns the first entry whose town starts with the prefix.
// With no match it returns the entry that would follow in town order, or the last entry when the
// prefix sorts past the end. So m lands on NEUVECELLE, entry 7, just after the LYON twins, and
// aix-en-provencf lands on ÉVIAN-LES-BAINS, entry 3, just after the AIX twins.
void TestPostalCodes::townPrefixSearch_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("entry");

    QTest::newRow("empty selects the first") << "" << 0;
    QTest::newRow("first town") << "a" << 0;
    QTest::newRow("first of a town listed twice") << "aix" << 1;
    QTest::newRow("lower case, no accent") << "ev" << 3;
    QTest::newRow("accent typed") << "Év" << 3;
    QTest::newRow("accent in the list, none typed") << "evian-les" << 3;
    QTest::newRow("past the accented town") << "evr" << 4;
    QTest::newRow("whole town") << "Evry" << 4;
    QTest::newRow("first of the last twin") << "saint-" << 9;
    QTest::newRow("none: the entry that would follow") << "m" << 7;
    QTest::newRow("none between twins") << "aix-en-provencf" << 3;
    QTest::newRow("none: past the end gives the last") << "zz" << 11;
    QTest::newRow("last town") << "ZUYDCOOTE" << 11;
}

void TestPostalCodes::townPrefixSearch()
{
    QFETCH(QString, prefix);
    QFETCH(int, entry);
    QCOMPARE(m_list.findTown(prefix), entry);
}

// findCode searches in code order and returns a rank, not an entry; the town column checks what
// that rank maps to. 745 gives rank 5, the first of the two 74500 towns, and 99 is past every
// code, so it gives the last rank, 11, SAINT-DENIS 97400.
void TestPostalCodes::codePrefixSearch_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("rank");
    QTest::addColumn<QString>("town");

    QTest::newRow("empty selects the first") << "" << 0 << "AIX-EN-PROVENCE";
    QTest::newRow("department") << "69" << 3 << "LYON";
    QTest::newRow("first town of a code") << "745" << 5 << "ÉVIAN-LES-BAINS";
    QTest::newRow("whole code") << "75001" << 7 << "PARIS";
    QTest::newRow("none: the entry that would follow") << "6" << 3 << "LYON";
    QTest::newRow("none: before the first") << "0" << 0 << "AIX-EN-PROVENCE";
    QTest::newRow("none: past the end gives the last") << "99" << 11 << "SAINT-DENIS";
}

void TestPostalCodes::codePrefixSearch()
{
    QFETCH(QString, prefix);
    QFETCH(int, rank);
    QFETCH(QString, town);
    QCOMPARE(m_list.findCode(prefix), rank);
    QCOMPARE(m_list.town(m_list.entryByCode(rank)), town);
}

// checkTown compares the whole typed town after trimming blanks and folding case and accents.
// Single means one entry matched. Several means the town has more than one code, and entry is the
// first of them. Unknown covers an incomplete or absent town and still returns the entry where the
// prefix search lands, so entry is never negative.
void TestPostalCodes::checkTypedTown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Match>("match");
    QTest::addColumn<QString>("code");  // of the entry found

    QTest::newRow("first entry, single") << "Abbeville" << Match::Single << "80100";
    QTest::newRow("last entry, single") << "zuydcoote" << Match::Single << "59123";
    QTest::newRow("accents and case ignored") << "evian-les-bains" << Match::Single << "74500";
    QTest::newRow("spaces around") << "  Paris " << Match::Single << "75001";
    QTest::newRow("two postal codes") << "Aix-en-Provence" << Match::Several << "13090";
    QTest::newRow("two postal codes, in the middle") << "LYON" << Match::Several << "69001";
    QTest::newRow("two postal codes, near the end") << "saint-denis" << Match::Several << "93200";
    QTest::newRow("incomplete") << "Evian" << Match::Unknown << "74500";
    QTest::newRow("unknown") << "Marseille" << Match::Unknown << "74500";
    QTest::newRow("unknown past the end") << "Zzz" << Match::Unknown << "59123";
    QTest::newRow("nothing typed") << "" << Match::Unknown << "80100";
}

void TestPostalCodes::checkTypedTown()
{
    QFETCH(QString, typed);
    QFETCH(Match, match);
    QFETCH(QString, code);
    const PostalCodes::Check check = m_list.checkTown(typed);
    QCOMPARE(check.match, match);
    QVERIFY(check.entry >= 0);
    QCOMPARE(m_list.code(check.entry), code);
}

// checkCode does the same for a typed code, in code order. 74500 is held by two towns and returns
// ÉVIAN-LES-BAINS, the first by town. 7450 is only a prefix, so it gives Unknown at that same
// entry, and 99999 gives the last.
void TestPostalCodes::checkTypedCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Match>("match");
    QTest::addColumn<QString>("town");  // of the entry found

    QTest::newRow("first code, single") << "13090" << Match::Single << "AIX-EN-PROVENCE";
    QTest::newRow("last code, single") << "97400" << Match::Single << "SAINT-DENIS";
    QTest::newRow("single in the middle") << "75001" << Match::Single << "PARIS";
    QTest::newRow("two towns") << "74500" << Match::Several << "ÉVIAN-LES-BAINS";
    QTest::newRow("incomplete") << "7450" << Match::Unknown << "ÉVIAN-LES-BAINS";
    QTest::newRow("unknown") << "99999" << Match::Unknown << "SAINT-DENIS";
}

void TestPostalCodes::checkTypedCode()
{
    QFETCH(QString, typed);
    QFETCH(Match, match);
    QFETCH(QString, town);
    const PostalCodes::Check check = m_list.checkCode(typed);
    QCOMPARE(check.match, match);
    QVERIFY(check.entry >= 0);
    QCOMPARE(m_list.town(check.entry), town);
}

void TestPostalCodes::neighboursAtBothEndsOfTheList()
{
    // Twins at the very start and the very end: the missing neighbour beyond the edge
    // must not make the town look single.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // After writing, AAA's two entries are entries 0 and 1 and CCC's are 3 and 4, so each twin has
    // a neighbour on one side only. The entry returned for ccc must be the first one, 3.
    QVERIFY(PostalCodes::write(dir.path(), {{"AAA", "01000"}, {"AAA", "01001"}, {"BBB", "01002"},
                                           {"CCC", "01003"}, {"CCC", "01004"}}));
    QString error;
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.checkTown(u"aaa").match, Match::Several);
    QCOMPARE(m_list.checkTown(u"bbb").match, Match::Single);
    QCOMPARE(m_list.checkTown(u"ccc").match, Match::Several);
    QCOMPARE(m_list.checkTown(u"ccc").entry, 3);

    // The twin codes 02000 and 02002 sit at the two ends of the code order. Within 02002, V sorts
    // before W, so checkCode returns V.
    QVERIFY(PostalCodes::write(dir.path(), {{"X", "02000"}, {"Y", "02000"}, {"Z", "02001"}, {"W", "02002"},
                                           {"V", "02002"}}));
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.checkCode(u"02000").match, Match::Several);
    QCOMPARE(m_list.checkCode(u"02001").match, Match::Single);
    QCOMPARE(m_list.checkCode(u"02002").match, Match::Several);
    QCOMPARE(m_list.town(m_list.checkCode(u"02002").entry), QStringLiteral("V"));

    // A one-entry list has no neighbour at all, and both checks must still give Single.
    QVERIFY(PostalCodes::write(dir.path(), {{"SEULE", "03000"}}));
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.checkTown(u"Seule").match, Match::Single);
    QCOMPARE(m_list.checkCode(u"03000").match, Match::Single);
}

// Both lookups need the whole town or code, and the town lookup folds case and accents, so Aix and
// 745 give empty lists. Codes come back in code order and towns in town order.
void TestPostalCodes::codesOfATownAndTownsOfACode()
{
    QCOMPARE(m_list.codesOfTown(u"aix-en-provence"), (QStringList{"13090", "13100"}));
    QCOMPARE(m_list.codesOfTown(u"Évry"), QStringList{"91000"});
    QCOMPARE(m_list.codesOfTown(u"Aix"), QStringList());
    QCOMPARE(m_list.townsOfCode(u"74500"), (QStringList{"ÉVIAN-LES-BAINS", "NEUVECELLE"}));
    QCOMPARE(m_list.townsOfCode(u"59123"), QStringList{"ZUYDCOOTE"});
    QCOMPARE(m_list.townsOfCode(u"745"), QStringList());
}

void TestPostalCodes::writeDeliversSortedFilesThatLoad()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An existing file under another case of its name is replaced, not doubled.
    QVERIFY(writeFile(dir.filePath("CP_VILLES.LST"), "ancien\n"));
    QVERIFY(PostalCodes::write(dir.path(), {{"Paris", "75001"}, {"Évian-les-Bains", "74500"},
                                           {"Abbeville", "80100"}, {"Paris", "75002"}}));
    QCOMPARE(readFile(dir.filePath("CP_VILLES.LST")),
             QStringLiteral("Abbeville\n80100\nÉvian-les-Bains\n74500\nParis\n75001\nParis\n75002\n").toUtf8());
    QCOMPARE(readFile(dir.filePath("index_cp.lst")), QByteArray("1\n2\n3\n0\n"));
    // The pair file keeps the name it already had, so the directory holds exactly two files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"CP_VILLES.LST", "index_cp.lst"}));

    QString error;
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.count(), 4);
    QCOMPARE(m_list.checkTown(u"paris").match, Match::Several);
}

// Empty towns or codes, and line breaks inside either, would break the one-value-per-line format.
// Each call must therefore fail and leave no file at all, even when a valid pair comes before the
// empty town.
void TestPostalCodes::writeRefusesWhatTheFilesCannotHold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!PostalCodes::write(dir.path(), {{"Paris", "75001"}, {"", "75002"}}));
    QVERIFY(!PostalCodes::write(dir.path(), {{"Paris", ""}}));
    QVERIFY(!PostalCodes::write(dir.path(), {{"Paris\nLyon", "75001"}}));
    QVERIFY(!PostalCodes::write(dir.path(), {{"Paris", "75001\r"}}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// Pair i joins town VILLE (69999 - i) with code i, both zero-padded, so town order is the reverse
// of code order. The last entry, VILLE 69999, has code 00000, and the last rank, code 69999,
// belongs to VILLE 00000. Entry 65536 lies past what 16 bits can count.
void TestPostalCodes::moreThan65535Entries()
{
    QList<PostalCodes::Pair> pairs;
    for (int i = 0; i < 70000; ++i)
        pairs.append({QStringLiteral("VILLE %1").arg(69999 - i, 5, 10, QLatin1Char('0')),
                      QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(PostalCodes::write(dir.path(), pairs));
    QString error;
    QVERIFY2(m_list.load(dir.path(), &error), qPrintable(error));
    QCOMPARE(m_list.count(), 70000);
    QCOMPARE(m_list.town(69999), QStringLiteral("VILLE 69999"));
    QCOMPARE(m_list.code(69999), QStringLiteral("00000"));
    QCOMPARE(m_list.town(m_list.entryByCode(69999)), QStringLiteral("VILLE 00000"));
    QCOMPARE(m_list.checkTown(u"ville 65536").entry, 65536);
    QCOMPARE(m_list.checkCode(u"69999").match, Match::Single);
}

QTEST_APPLESS_MAIN(TestPostalCodes)
#include "tst_postalcodes.moc"
