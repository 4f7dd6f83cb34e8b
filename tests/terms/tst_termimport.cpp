// Import of an insurer's term file: the description read and checked, fixed-width lines
// decoded and cut in characters, edit masks and fraction codes, the lines in error left
// unticked, and the import into the month's run (from the routine and from ardo-admin).

#include "terms/TermFixture.h"

#include "support/AdminRun.h"

#include "store/IniFile.h"
#include "store/StoreError.h"
#include "terms/TermImport.h"
#include "terms/ui/ImportDialogs.h"
#include "terms/ui/QuittancementDlg.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace termfixture;

namespace {

// The layout of the test insurer: policy 1-6 (zero-padded by its mask), name 7-26,
// net 27-36, premium 37-46 plus fees 47-54 (both into PRIME_TTC), commission 55-62,
// fraction code 63, bonus 64-69, index 70-77. CHAMPS10 is not used (and would be refused).
const char *const layout = R"([COMMON]
NbChamps=10
NbSkipLine=2

[CHAMPS1]
Use=1
Type=A
Start=1
Size=6
Format=!000000;0; 
Zone=NUM_POLICE

[CHAMPS2]
Use=1
Type=A
Start=7
Size=20
Zone=NOM

[CHAMPS3]
Use=1
Type=N
Start=27
Size=10
Zone=PRIME_NETTE

[champs4]
use=1
type=n
start=37
size=10
zone=prime_ttc

[CHAMPS5]
Use=1
Type=N
Start=47
Size=8
Zone=PRIME_TTC

[CHAMPS6]
Use=1
Type=N
Start=55
Size=8
Zone=COMMISSION

[CHAMPS7]
Use=1
Type=A
Start=63
Size=1
Zone=FRAC

[CHAMPS8]
Use=1
Type=N
Start=64
Size=6
Zone=BONUS

[CHAMPS9]
Use=1
Type=N
Start=70
Size=8
Zone=INDIC

[CHAMPS10]
Use=0
Start=0
Zone=AILLEURS
)";

// rightJustified does not truncate, so a value longer than its width would push every later field
// out of place.
QString right(const QString &text, int width) { return text.rightJustified(width, QLatin1Char(' ')); }

// One line of the test insurer's file.
QString row(const QString &policy, const QString &nom, const QString &net, const QString &ttc, const QString &fees,
            const QString &commission, const QString &fraction, const QString &bonus, const QString &index)
{
    // The widths add up to 77 characters (6+20+10+10+8+8+1+6+8), matching the layout's last field,
    // which ends at 77.
    return policy.leftJustified(6, QLatin1Char(' ')) + nom.leftJustified(20, QLatin1Char(' ')) + right(net, 10)
           + right(ttc, 10) + right(fees, 8) + right(commission, 8) + fraction.leftJustified(1, QLatin1Char(' '))
           + right(bonus, 6) + right(index, 8);
}

QString header()
{
    return QStringLiteral("COMPAGNIE ABC - TERME 06/2026\r\nPOLICE NOM DU SOUSCRIPTEUR   NETTE  TTC ...\r\n");
}

terms::ImportDescription description(const QString &text = QString::fromUtf8(layout))
{
    // parseImportDescription throws store::StoreError on a layout it refuses, which is what the
    // refusedDescriptions test expects.
    return terms::parseImportDescription(store::IniFile::fromText(text));
}

QString lineSummary(const terms::ImportLine &l)
{
    // Nine fields joined with "|". The fraction is printed as a number of terms, and the tick as S
    // or -.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(l.policy, l.nom, l.netPremium.toString(), l.premium.toString(), l.commission.toString(), l.bonus.toString(),
             l.index.toString(), QString::number(l.fraction), l.ticked ? QStringLiteral("S") : QStringLiteral("-"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QVERIFY returns from this void helper on failure, so a file that cannot be opened ends the
    // helper without writing.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A firm whose June run holds one line of each kind the import tests need: untouched, already
// ticked, and validated.
struct ImportFirm : TermFirm {
    // Every call in the import tests names the run through this month.
    terms::RunMonth june{6, 2026};

    // Policies 000101 and 000102 (ABC) and 000104 (XYZ) fall due in June; 000103 in July.
    // 000102's line is ticked already; 000104's line is validated.
    ImportFirm()
    {
        PolicyRow p;
        p.nextTerm = QStringLiteral("2026-06-15");
        for (const char *number : {"000101", "000102", "000103", "000104"}) {
            p.number = QLatin1String(number);
            // 000103 falls due in July, so June's run has no line for it. 000104 is the only XYZ
            // policy.
            p.month = p.number == QLatin1String("000103") ? 7 : 6;
            p.company = p.number == QLatin1String("000104") ? QStringLiteral("XYZ") : QStringLiteral("ABC");
            policy(p);
        }
        prepare(6, 2026);
        // saveLine is given the line's own amounts with the tick set to true. 000102 becomes
        // ticked without any value changing.
        const int second = lineId(QStringLiteral("000102"));
        const std::optional<terms::TermLine> l = terms::readLine(db, june, second);
        terms::saveLine(db, june, second, {l->netPremium, l->premium, l->commission, l->bonus, l->index, true});
        // Ticking and validating XYZ alone validates 000104's line. That writes the single COMPTA
        // row the import tests later count.
        terms::tickLines(db, june, {QStringLiteral("XYZ")}, true);
        terms::validateRun(db, {june, {QStringLiteral("XYZ")}, terms::NotEntrusted::Ignore, {}});
    }

    int lineId(const QString &policy)
    {
        // NUM_SERIE identifies the line within the run's QUITERM table.
        return db.scalar(QStringLiteral("SELECT NUM_SERIE FROM %1 WHERE NUM_POLICE = ?").arg(june.table("QUITERM")), {policy})
            .toInt();
    }

    // "NUM_POLICE|PRIME_NETTE|PRIME_TTC|COMMISSION|NETCIE|POURCEN_AUGM|BONUS|INDIC|S|VALIDE" by policy.
    QStringList runLines()
    {
        QStringList out;
        // The amounts go through Money, so they show two decimals. POURCEN_AUGM is formatted to
        // two decimals, and INDIC is printed as stored. That is why the prepared "102.5" sits
        // beside an imported "104.50". COALESCE turns missing flags into 0.
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE, PRIME_NETTE, PRIME_TTC, COMMISSION, NETCIE, POURCEN_AUGM,"
                                             " BONUS, INDIC, COALESCE(S, 0), COALESCE(VALIDE, 0) FROM %1 ORDER BY NUM_POLICE")
                                  .arg(june.table("QUITERM")));
        while (q.next()) {
            QStringList v{q.value(0).toString()};
            for (int i = 1; i <= 4; ++i)
                v << store::Money::fromDouble(q.value(i).toDouble()).toString();
            v << QString::number(q.value(5).toDouble(), 'f', 2) << store::Money::fromDouble(q.value(6).toDouble()).toString()
              << q.value(7).toString() << q.value(8).toString() << q.value(9).toString();
            out << v.join(QLatin1Char('|'));
        }
        return out;
    }
};

// The file of the import tests: 101 and 102 are in the run, 103 is a known policy not
// due this month, 104 has only a validated line, 999 is unknown.
QString termFile()
{
    // The file uses CRLF line ends and ends with an empty line, which yields no import line. 101's
    // fees use a decimal comma, 102 and the later rows have no fees, and 103 has the fraction code
    // X.
    return header() + row(QStringLiteral("101"), QStringLiteral("DUPONT HÉLÈNE"), QStringLiteral("90.00"),
                          QStringLiteral("110.00"), QStringLiteral("5,50"), QStringLiteral("13.20"), QStringLiteral("3"),
                          QStringLiteral("0.90"), QStringLiteral("104.5"))
           + QStringLiteral("\r\n")
           + row(QStringLiteral("102"), QStringLiteral("DURAND"), QStringLiteral("1"), QStringLiteral("2"),
                 QStringLiteral(""), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))
           + QStringLiteral("\r\n")
           + row(QStringLiteral("103"), QStringLiteral("LEFÈVRE"), QStringLiteral("70"), QStringLiteral("88.8"),
                 QStringLiteral(""), QStringLiteral("8"), QStringLiteral("X"), QStringLiteral("1.05"), QStringLiteral("100"))
           + QStringLiteral("\r\n")
           + row(QStringLiteral("104"), QStringLiteral("MARTIN"), QStringLiteral("1"), QStringLiteral("1"),
                 QStringLiteral(""), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))
           + QStringLiteral("\r\n")
           + row(QStringLiteral("999"), QStringLiteral("INCONNU"), QStringLiteral("1"), QStringLiteral("1"),
                 QStringLiteral(""), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))
           + QStringLiteral("\r\n\r\n");
}

}  // namespace

// Covers the description parser, the line reader and the import, then the same import through the
// command line and the two import screens.
class TestTermImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void refusedDescriptions_data();
    void refusedDescriptions();
    void editMasks_data();
    void editMasks();
    void fractionCodes_data();
    void fractionCodes();
    void readingLines_data();
    void readingLines();
    void samePolicyTwiceShowsBothUnticked();
    void fileInWindows1252OrUtf8_data();
    void fileInWindows1252OrUtf8();
    void importIntoTheRun();
    void tickedLineInErrorIsRefusedWhole();
    void descriptionsOfTheFirm();
    void importFromTheCommandLine();
    void commandLineFaults_data();
    void commandLineFaults();
    void descriptionScreen();
    void importScreen();
    void importButtonFollowsTheRun();
};

// "section" replaces CHAMPS3 key by key. The keys in "common" are set over those in COMMON, and
// the other keys there stay.
void TestTermImport::refusedDescriptions_data()
{
    QTest::addColumn<QString>("section");   // replaces CHAMPS3 of the layout
    QTest::addColumn<QString>("common");    // replaces COMMON of the layout when given
    QTest::addColumn<QString>("message");

    const QString prefix = QStringLiteral("Description de fichier terme incorrecte, section ");
    QTest::newRow("start 0") << QStringLiteral("Use=1\nType=N\nStart=0\nSize=10\nZone=PRIME_NETTE") << QString()
                             << prefix + QStringLiteral("[CHAMPS3] : Start doit valoir au moins 1 (lu : 0).");
    // A missing Start reads as 0 and gets the same message as an explicit 0.
    QTest::newRow("start missing") << QStringLiteral("Use=1\nType=N\nSize=10\nZone=PRIME_NETTE") << QString()
                                   << prefix + QStringLiteral("[CHAMPS3] : Start doit valoir au moins 1 (lu : 0).");
    QTest::newRow("size negative") << QStringLiteral("Use=1\nType=N\nStart=27\nSize=-2\nZone=PRIME_NETTE") << QString()
                                   << prefix + QStringLiteral("[CHAMPS3] : Size doit valoir au moins 1 (lu : -2).");
    QTest::newRow("start not a number") << QStringLiteral("Use=1\nType=N\nStart=vingt\nSize=10\nZone=PRIME_NETTE")
                                        << QString()
                                        << prefix + QStringLiteral("[CHAMPS3] : Start « vingt » n'est pas un nombre entier.");
    QTest::newRow("unknown zone")
        << QStringLiteral("Use=1\nType=N\nStart=27\nSize=10\nZone=PRIME_HT") << QString()
        << prefix
               + QStringLiteral("[CHAMPS3] : zone « PRIME_HT » inconnue (attendu : NUM_POLICE, PRIME_NETTE, PRIME_TTC, "
                                "COMMISSION, BONUS, INDIC, NOM, FRAC).");
    QTest::newRow("empty zone") << QStringLiteral("Use=1\nType=N\nStart=27\nSize=10") << QString()
                                << prefix
                                       + QStringLiteral("[CHAMPS3] : zone «  » inconnue (attendu : NUM_POLICE, PRIME_NETTE, "
                                                        "PRIME_TTC, COMMISSION, BONUS, INDIC, NOM, FRAC).");
    // A name field read as a number is refused, because NOM takes only text.
    QTest::newRow("numeric name") << QStringLiteral("Use=1\nType=N\nStart=27\nSize=10\nZone=NOM") << QString()
                                  << prefix + QStringLiteral("[CHAMPS3] : le type N ne convient pas à la zone NOM.");
    // NbChamps=9 leaves out CHAMPS10, so only the NbSkipLine value can cause the refusal.
    QTest::newRow("skip not a number") << QString() << QStringLiteral("NbChamps=9\nNbSkipLine=deux")
                                       << prefix + QStringLiteral("[COMMON] : NbSkipLine « deux » n'est pas un nombre entier.");
    QTest::newRow("skip negative") << QString() << QStringLiteral("NbChamps=9\nNbSkipLine=-1")
                                   << prefix + QStringLiteral("[COMMON] : NbSkipLine ne peut être négatif.");
    // With no field read, nothing gives NUM_POLICE.
    QTest::newRow("no policy field") << QString() << QStringLiteral("NbChamps=0")
                                     << prefix + QStringLiteral("[COMMON] : aucun champ utilisé ne donne la zone NUM_POLICE.");
}

void TestTermImport::refusedDescriptions()
{
    QFETCH(QString, section);
    QFETCH(QString, common);
    QFETCH(QString, message);
    store::IniFile ini = store::IniFile::fromText(QString::fromUtf8(layout));
    if (!section.isEmpty()) {
        // CHAMPS3 is removed and then rebuilt from the row's keys, each "key=value" split at its
        // first "=".
        ini.removeSection(u"CHAMPS3");
        for (const QString &kv : section.split(QLatin1Char('\n'))) {
            const qsizetype eq = kv.indexOf(QLatin1Char('='));
            QVERIFY(ini.setValue(QStringLiteral("CHAMPS3"), kv.left(eq), kv.mid(eq + 1)));
        }
    }
    if (!common.isEmpty())
        for (const QString &kv : common.split(QLatin1Char('\n'))) {
            const qsizetype eq = kv.indexOf(QLatin1Char('='));
            QVERIFY(ini.setValue(QStringLiteral("COMMON"), kv.left(eq), kv.mid(eq + 1)));
        }
    // The parser must throw. Reaching QFAIL means the description was accepted.
    try {
        terms::parseImportDescription(ini);
        QFAIL("the description was accepted");
    } catch (const store::StoreError &e) {
        QCOMPARE(e.text(), message);
    }
}

// The masks follow the row names. "!" aligns right, a 0 after the first ";" inserts the mask's
// literals and a 1 keeps those already in the value, "\" escapes a literal, ">" and "<" change
// case until "<>", and "_" becomes a space in the result.
void TestTermImport::editMasks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("right aligned") << QStringLiteral("!000000;0; ") << QStringLiteral("123") << QStringLiteral("   123");
    QTest::newRow("left aligned") << QStringLiteral("000000;0; ") << QStringLiteral("123") << QStringLiteral("123   ");
    QTest::newRow("too long is cut") << QStringLiteral("0000;0;_") << QStringLiteral("123456") << QStringLiteral("1234");
    QTest::newRow("literals inserted") << QStringLiteral("00/00/0000;0;_") << QStringLiteral("15062026")
                                       << QStringLiteral("15/06/2026");
    QTest::newRow("literals kept from the value") << QStringLiteral("!99/99/9999;1;_") << QStringLiteral("15/06/2026")
                                                  << QStringLiteral("15/06/2026");
    // "A" is escaped and "-" is a literal. The two digits of 42 fill two of the three places, and
    // the one left is blank.
    QTest::newRow("escaped literal") << QStringLiteral("\\A-000;0") << QStringLiteral("42") << QStringLiteral("A-42 ");
    QTest::newRow("case") << QStringLiteral(">LL<ll;0") << QStringLiteral("abCD") << QStringLiteral("ABcd");
    QTest::newRow("no case change after <>") << QStringLiteral(">L<>L;0") << QStringLiteral("ab") << QStringLiteral("Ab");
    QTest::newRow("underscore is a space") << QStringLiteral("00_00;0") << QStringLiteral("1234") << QStringLiteral("12 34");
    // An empty value still fills every place of the mask with blanks.
    QTest::newRow("empty value") << QStringLiteral("!000;0; ") << QString() << QStringLiteral("   ");
}

void TestTermImport::editMasks()
{
    QFETCH(QString, mask);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(terms::applyEditMask(mask, value), expected);
}

void TestTermImport::fractionCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("terms");
    // Codes 1, 2, 3, 4, 6 and 7 map to the numbers of terms listed. Every other code, including
    // "12" and an empty one, gives 0.
    const QList<QPair<const char *, int>> codes{{"1", 1}, {"2", 2}, {"3", 4}, {"4", 12}, {"5", 0}, {"6", 6}, {"7", 3},
                                                {"8", 0}, {"9", 0}, {"0", 0}, {"12", 0}, {"X", 0}, {"", 0}};
    // QTest needs a name for each row, so the empty code is named "empty".
    for (const auto &[code, n] : codes)
        QTest::newRow(*code ? code : "empty") << QString::fromLatin1(code) << n;
}

void TestTermImport::fractionCodes()
{
    QFETCH(QString, code);
    QFETCH(int, terms);
    QCOMPARE(terms::fractionFromCode(code), terms);
}

void TestTermImport::readingLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("error");

    // The policy comes out as 000101 and the name upper-cased. Premium 110.00 and fees 5,50 both
    // go to PRIME_TTC: 110.00 + 5.50 = 115.50. The lower-case [champs4] section and its keys are
    // read like the others. Fraction code 3 gives 4.
    QTest::newRow("two sections add into the premium, comma decimals")
        << row(QStringLiteral("101"), QStringLiteral("dupont"), QStringLiteral("90,10"), QStringLiteral("110.00"),
               QStringLiteral("5,50"), QStringLiteral("13.2"), QStringLiteral("3"), QStringLiteral("0,9"),
               QStringLiteral("104.5"))
        << QStringLiteral("000101|DUPONT|90.10|115.50|13.20|0.90|104.50|4|-") << QString();
    // Blank bonus and index fields read as 0.00. The unknown fraction code X gives 0 without an
    // error.
    QTest::newRow("negative amount, unknown fraction code")
        << row(QStringLiteral("7"), QString(), QStringLiteral("-12.5"), QStringLiteral("-12.5"), QString(), QStringLiteral("0"),
               QStringLiteral("X"), QString(), QString())
        << QStringLiteral("000007||-12.50|-12.50|0.00|0.00|0.00|0|-") << QString();
    // The unreadable premium becomes 0.00, and the error names the zone and the section. The other
    // fields are still read.
    QTest::newRow("unreadable amount")
        << row(QStringLiteral("101"), QStringLiteral("DUPONT"), QStringLiteral("90.00"), QStringLiteral("1O0.00"),
               QString(), QStringLiteral("13"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))
        << QStringLiteral("000101|DUPONT|90.00|0.00|13.00|1.00|1.00|1|-")
        << QStringLiteral("Montant illisible pour PRIME_TTC (CHAMPS4) : « 1O0.00 ».");
    QTest::newRow("thousands separator is unreadable")
        << row(QStringLiteral("101"), QStringLiteral("DUPONT"), QStringLiteral("1 200,00"), QStringLiteral("1"), QString(),
               QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))
        << QStringLiteral("000101|DUPONT|0.00|1.00|0.00|1.00|1.00|1|-")
        << QStringLiteral("Montant illisible pour PRIME_NETTE (CHAMPS3) : « 1 200,00 ».");
    // Only 12 characters remain, so every amount field beyond them reports its own shortage, in
    // field order. The one-character fraction field adds no message and reads 0.
    QTest::newRow("line cut before the amounts")
        << QStringLiteral("000101DUPONT")
        << QStringLiteral("000101|DUPONT|0.00|0.00|0.00|0.00|0.00|0|-")
        << QStringLiteral("Ligne trop courte pour PRIME_NETTE (CHAMPS3). Ligne trop courte pour PRIME_TTC (CHAMPS4). "
                          "Ligne trop courte pour PRIME_TTC (CHAMPS5). Ligne trop courte pour COMMISSION (CHAMPS6). "
                          "Ligne trop courte pour BONUS (CHAMPS8). Ligne trop courte pour INDIC (CHAMPS9).");
    // A blank policy field leaves the number empty and sets the one error of this row.
    QTest::newRow("no policy number")
        << row(QString(), QStringLiteral("DUPONT"), QStringLiteral("1"), QStringLiteral("1"), QString(), QStringLiteral("1"),
               QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))
        << QStringLiteral("|DUPONT|1.00|1.00|1.00|1.00|1.00|1|-") << QStringLiteral("Numéro de police absent.");
}

void TestTermImport::readingLines()
{
    QFETCH(QString, line);
    QFETCH(QString, summary);
    QFETCH(QString, error);
    // The data line has no line end after it. It is still read, and it is numbered 3 because the
    // header takes two lines.
    const QList<terms::ImportLine> lines = terms::readTermLines(description(), (header() + line).toUtf8());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).lineNumber, 3);
    QCOMPARE(lineSummary(lines.at(0)), summary);
    QCOMPARE(lines.at(0).error, error);
}

void TestTermImport::samePolicyTwiceShowsBothUnticked()
{
    ImportFirm f;
    // "101" and "000101" come out as the same number, so the file names the policy twice.
    const QString one = row(QStringLiteral("101"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), QString(),
                            QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    const QString two = row(QStringLiteral("000101"), QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("2"),
                            QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    // Here the lines end with LF alone, where termFile uses CRLF.
    QList<terms::ImportLine> lines =
        terms::readTermLines(description(), (header() + one + QStringLiteral("\n") + two + QStringLiteral("\n")).toUtf8());
    // 000101 is in the run, yet nothing is preselected. Both copies are marked in error and left
    // unticked, and each keeps its own amounts.
    QCOMPARE(terms::preselectLines(f.db, f.june, lines), 0);
    QCOMPARE(lines.size(), 2);
    for (const terms::ImportLine &l : lines) {
        QCOMPARE(l.policy, QStringLiteral("000101"));
        QVERIFY(!l.ticked);
        QCOMPARE(l.error, QStringLiteral("Police présente plusieurs fois dans le fichier (lignes 3, 4)."));
    }
    QCOMPARE(lines.at(1).premium.toString(), QStringLiteral("2.00"));
}

void TestTermImport::fileInWindows1252OrUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // toLatin1 gives the single-byte encoding of these accented letters. The reader must accept it
    // as well as UTF-8, with or without a byte-order mark.
    QTest::newRow("windows-1252") << termFile().toLatin1();
    QTest::newRow("utf-8") << termFile().toUtf8();
    QTest::newRow("utf-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF") + termFile().toUtf8();
}

void TestTermImport::fileInWindows1252OrUtf8()
{
    QFETCH(QByteArray, bytes);
    ImportFirm f;
    QList<terms::ImportLine> lines = terms::readTermLines(description(), bytes);
    // Only 000101 and 000102 are preselected, the two with open lines in the run. 000104's only
    // line is validated, 000103 is due in July, and 000999 is unknown.
    QCOMPARE(terms::preselectLines(f.db, f.june, lines), 2);
    QStringList seen;
    for (const terms::ImportLine &l : lines)
        seen << QString::number(l.lineNumber) + QLatin1Char(':') + lineSummary(l) + (l.error.isEmpty() ? "" : " " + l.error);
    // Accented names take one character whatever their encoding: the amounts after them
    // are read in their place.
    QCOMPARE(seen, (QStringList{QStringLiteral("3:000101|DUPONT HÉLÈNE|90.00|115.50|13.20|0.90|104.50|4|S"),
                                QStringLiteral("4:000102|DURAND|1.00|2.00|3.00|1.00|1.00|1|S"),
                                QStringLiteral("5:000103|LEFÈVRE|70.00|88.80|8.00|1.05|100.00|0|-"),
                                QStringLiteral("6:000104|MARTIN|1.00|1.00|0.00|1.00|1.00|1|-"),
                                QStringLiteral("7:000999|INCONNU|1.00|1.00|0.00|1.00|1.00|1|-")}));
}

void TestTermImport::importIntoTheRun()
{
    ImportFirm f;
    QList<terms::ImportLine> lines = terms::readTermLines(description(), termFile().toLatin1());
    terms::preselectLines(f.db, f.june, lines);
    // Ticking every line sends the reader's whole output to the import, including the lines the
    // run lacks.
    for (terms::ImportLine &l : lines)
        l.ticked = true;   // the user ticks the lines the run does not hold as well
    const QStringList before = f.runLines();
    // The prepared lines carry the fixture's amounts. 000102 is ticked, and 000104 is ticked and
    // validated.
    QCOMPARE(before, (QStringList{QStringLiteral("000101|80.00|100.00|12.00|88.00|0.00|0.95|102.5|0|0"),
                                  QStringLiteral("000102|80.00|100.00|12.00|88.00|0.00|0.95|102.5|1|0"),
                                  QStringLiteral("000104|80.00|100.00|12.00|88.00|0.00|0.95|102.5|1|1")}));

    const terms::ImportResult r = terms::importLines(f.db, f.june, lines);
    // Two lines are imported (000101 updated, 000103 added). The one added is 000103, and the one
    // unchanged is 000102, which was already ticked.
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.added, 1);
    QCOMPARE(r.unchanged, 1);
    // 000104 has only a validated line and 000999 is no known policy, so neither can be added.
    QCOMPARE(r.messages, (QStringList{QStringLiteral("Impossible d'ajouter la police n°000104"),
                                      QStringLiteral("Impossible d'ajouter la police n°000999")}));
    // The message counts imported lines only. In the rows checked next, NETCIE is the premium less
    // the commission (115.50 − 13.20 = 102.30, 88.80 − 8.00 = 80.80). POURCEN_AUGM is the change
    // against a previous premium of 100, giving 15.50 and −11.20.
    QCOMPARE(terms::importedMessage(r.imported), QStringLiteral("2 terme(s) importé(s)"));
    // 000101 takes the file's values and is ticked; 000102 was ticked and stays as it was;
    // 000103 is added (its previous premium 100) then updated; the validated line of 000104
    // is untouched and no second line is made for it.
    QCOMPARE(f.runLines(), (QStringList{QStringLiteral("000101|90.00|115.50|13.20|102.30|15.50|0.90|104.50|1|0"),
                                        QStringLiteral("000102|80.00|100.00|12.00|88.00|0.00|0.95|102.5|1|0"),
                                        QStringLiteral("000103|70.00|88.80|8.00|80.80|-11.20|1.05|100.00|1|0"),
                                        QStringLiteral("000104|80.00|100.00|12.00|88.00|0.00|0.95|102.5|1|1")}));
    QCOMPARE(support::count(f.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")), 1);   // 000104's receipt only
}

void TestTermImport::tickedLineInErrorIsRefusedWhole()
{
    ImportFirm f;
    const QString good = row(QStringLiteral("101"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"), QString(),
                             QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    // The premium of 103's line is unreadable. The error quotes it upper-cased, as « ABC ».
    const QString bad = row(QStringLiteral("103"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("abc"), QString(),
                            QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    QList<terms::ImportLine> lines =
        terms::readTermLines(description(), (header() + good + QStringLiteral("\n") + bad).toLatin1());
    // Only 101 is preselected, because 103 is in error and has no line in June's run.
    QCOMPARE(terms::preselectLines(f.db, f.june, lines), 1);
    // Ticking the line in error by hand reaches importLines with a line the screen would refuse to
    // tick.
    lines[1].ticked = true;
    const QStringList before = f.runLines();
    try {
        // The import is all or nothing. The exception leaves the run as before, even for 101's
        // good line.
        terms::importLines(f.db, f.june, lines);
        QFAIL("a line in error was imported");
    } catch (const store::StoreError &e) {
        QCOMPARE(e.text(), QStringLiteral("La ligne 4 du fichier (police 000103) est en erreur et ne peut être importée : "
                                             "Montant illisible pour PRIME_TTC (CHAMPS4) : « ABC »."));
    }
    QCOMPARE(f.runLines(), before);
}

void TestTermImport::descriptionsOfTheFirm()
{
    TermFirm f;
    const QString root = f.firm.dataRoot();
    QVERIFY(QDir(root).mkpath(QStringLiteral("desc")));
    // Only .ini files inside "desc" count, whatever the case of the extension. Names are listed
    // without it, the .txt file is skipped, and secret.ini outside the folder is not seen.
    writeFile(root + QStringLiteral("/desc/Cie ABC.ini"), QByteArray(layout));
    writeFile(root + QStringLiteral("/desc/xyz.INI"), QByteArray(layout));
    writeFile(root + QStringLiteral("/desc/lisez-moi.txt"), "rien");
    writeFile(root + QStringLiteral("/secret.ini"), QByteArray(layout));
    QCOMPARE(terms::importDescriptions(root), (QStringList{QStringLiteral("Cie ABC"), QStringLiteral("xyz")}));
    // A name is found whatever its case, with or without its extension.
    QCOMPARE(terms::readImportDescription(root, QStringLiteral("cie abc")).skipLines, 2);
    QCOMPARE(terms::readImportDescription(root, QStringLiteral("xyz.ini")).fields.size(), 10);
    // Names that climb out of the folder or give an absolute path are refused before any file is
    // read.
    for (const QString &name : {QStringLiteral("../secret"), QStringLiteral("..\\secret"), QStringLiteral("/etc/passwd")}) {
        try {
            terms::readImportDescription(root, name);
            QFAIL(qPrintable(name + QStringLiteral(" was read")));
        } catch (const store::StoreError &e) {
            QCOMPARE(e.text(), QStringLiteral("Nom de description incorrect : « %1 ».").arg(name));
        }
    }
}

void TestTermImport::importFromTheCommandLine()
{
    ImportFirm f;
    const QString root = f.firm.dataRoot();
    QVERIFY(QDir(root).mkpath(QStringLiteral("desc")));
    writeFile(root + QStringLiteral("/desc/ABC.ini"), QByteArray(layout));
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("terme.txt"));
    writeFile(file, termFile().toLatin1());

    const support::AdminRun r = support::runAdmin({QStringLiteral("term"), root, QStringLiteral("import"), QStringLiteral("--month"),
                                                   QStringLiteral("06/2026"), QStringLiteral("--desc"), QStringLiteral("ABC"),
                                                   QStringLiteral("--file"), file});
    QCOMPARE(r.exitCode, 0);
    // Of the 5 lines, 101 and 102 are in the run. 103, 104 (whose only line is validated) and 999
    // are outside it. Only 101 is imported, and 102, already ticked, is left as it was.
    QCOMPARE(r.out, QStringLiteral("Fichier %1 lu avec la description ABC : 5 ligne(s), 2 dans le quittancement, 3 hors "
                                   "quittancement, 0 en erreur.\n"
                                   "1 terme(s) importé(s), 1 ligne(s) déjà cochée(s) laissée(s) telle(s) quelle(s).\n")
                        .arg(file));
    QCOMPARE(r.err, QString());
    QCOMPARE(f.runLines().at(0), QStringLiteral("000101|90.00|115.50|13.20|102.30|15.50|0.90|104.50|1|0"));
    // The run still holds 000101, 000102 and 000104.
    QCOMPARE(f.runLines().size(), 3);   // nothing added without a user to tick it
}

void TestTermImport::commandLineFaults_data()
{
    // The words follow "term DIR import --month 06/2026 --file PATH".
    QTest::addColumn<QStringList>("words");   // after "term DIR import --month 06/2026"
    QTest::addColumn<QString>("file");        // content of the term file
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("changed");        // whether the run was written

    const QString bad = header()
                        + row(QStringLiteral("101"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("7"), QString(),
                              QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"))
                        + QStringLiteral("\n")
                        + row(QStringLiteral("102"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("?"), QString(),
                              QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"));
    // The command line imports the readable lines and then fails on the line in error. The run is
    // written even though the exit code is 1.
    QTest::newRow("line in error") << QStringList{QStringLiteral("--desc"), QStringLiteral("ABC")} << bad
                                   << QStringLiteral("ligne 4 (police 000102) : Montant illisible pour PRIME_TTC (CHAMPS4) : "
                                                     "« ? ».\nardo-admin : 1 ligne(s) en erreur n'ont pas été importées.\n")
                                   << true;
    QTest::newRow("no description") << QStringList{} << termFile()
                                    << QStringLiteral("ardo-admin : indiquez la description du fichier (--desc NOM).\n")
                                    << false;
    // Only the start of the message is compared, because the folder's path follows it.
    QTest::newRow("unknown description")
        << QStringList{QStringLiteral("--desc"), QStringLiteral("AUTRE")} << termFile()
        << QStringLiteral("ardo-admin : La description « AUTRE.ini » n'existe pas dans le dossier ") << false;
    // BAD.ini is the layout with CHAMPS2's Size set to 0 by the test itself.
    QTest::newRow("refused description")
        << QStringList{QStringLiteral("--desc"), QStringLiteral("BAD")} << termFile()
        << QStringLiteral("ardo-admin : Description de fichier terme incorrecte, section [CHAMPS2] : Size doit valoir au "
                          "moins 1 (lu : 0).\n")
        << false;
    QTest::newRow("companies do not apply")
        << QStringList{QStringLiteral("--desc"), QStringLiteral("ABC"), QStringLiteral("--companies"), QStringLiteral("ABC")}
        << termFile() << QStringLiteral("ardo-admin : l'option --companies ne s'applique pas à « import ».\n") << false;
}

void TestTermImport::commandLineFaults()
{
    QFETCH(QStringList, words);
    QFETCH(QString, file);
    QFETCH(QString, err);
    QFETCH(bool, changed);
    ImportFirm f;
    const QString root = f.firm.dataRoot();
    QVERIFY(QDir(root).mkpath(QStringLiteral("desc")));
    writeFile(root + QStringLiteral("/desc/ABC.ini"), QByteArray(layout));
    // "Size=20" appears only in CHAMPS2, so the replacement changes that one field.
    writeFile(root + QStringLiteral("/desc/BAD.ini"), QByteArray(layout).replace("Size=20", "Size=0"));
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("terme.txt"));
    writeFile(path, file.toLatin1());
    // The run is saved before the command, so "changed" can be checked on its lines.
    const QStringList before = f.runLines();

    const support::AdminRun r = support::runAdmin(QStringList{QStringLiteral("term"), root, QStringLiteral("import"),
                                                              QStringLiteral("--month"), QStringLiteral("06/2026"),
                                                              QStringLiteral("--file"), path}
                                                  + words);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    // Every row must exit with 1. Only the line-in-error row may have written to the run.
    QCOMPARE(f.runLines() != before, changed);
}

void TestTermImport::descriptionScreen()
{
    TermFirm f;
    const QString root = f.firm.dataRoot();
    {
        // The scope destroys this dialog before the "desc" folder exists.
        terms::ui::TImportTermeCieDlg empty(root);
        QCOMPARE(empty.ListeDesc->count(), 0);
        QVERIFY(!empty.ButtonOk->isEnabled());   // no "desc" folder: nothing to choose
        QCOMPARE(empty.LabelVide->text(), QStringLiteral("Aucune description de fichier terme (.ini) dans le dossier %1.")
                                              .arg(QDir(root).filePath(QStringLiteral("desc"))));
        QVERIFY(!empty.LabelVide->isHidden());
    }
    QVERIFY(QDir(root).mkpath(QStringLiteral("desc")));
    // XYZ is written before ABC, yet the list shows ABC first.
    writeFile(root + QStringLiteral("/desc/XYZ.ini"), QByteArray(layout));
    writeFile(root + QStringLiteral("/desc/ABC.ini"), QByteArray(layout));
    terms::ui::TImportTermeCieDlg dlg(root);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Terme Compagnie"));
    QCOMPARE(dlg.ListeDesc->count(), 2);
    QVERIFY(dlg.LabelVide->isHidden());
    QCOMPARE(dlg.ListeDesc->item(0)->text(), QStringLiteral("ABC"));
    // Row 1 is XYZ. OK must accept the dialog and return that name.
    dlg.ListeDesc->setCurrentRow(1);
    dlg.show();
    QTest::mouseClick(dlg.ButtonOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.selectedDescription(), QStringLiteral("XYZ"));
}

void TestTermImport::importScreen()
{
    ImportFirm f;
    QList<terms::ImportLine> lines = terms::readTermLines(
        description(), (termFile() + row(QStringLiteral("105"), QStringLiteral("ERREUR"), QStringLiteral("1"),
                                         QStringLiteral("x"), QString(), QStringLiteral("0"), QStringLiteral("1"),
                                         QStringLiteral("1"), QStringLiteral("1")))
                           .toLatin1());
    terms::preselectLines(f.db, f.june, lines);
    terms::ui::TImportQuittancementDlg dlg(f.db, f.june, lines);
    QStringList errors, infos;
    // These hooks stand in for the message boxes, so the calls are collected as "title: message".
    dlg.showError = [&](const QString &title, const QString &m) { errors << title + QStringLiteral(": ") + m; };
    dlg.showInformation = [&](const QString &title, const QString &m) { infos << title + QStringLiteral(": ") + m; };
    QStringList listed;
    // Prints nothing. It walks the report's rows and keeps the policy (value 0) and the reason
    // (value 9) of each.
    dlg.showReport = [&](printing::Report &report) {
        QCOMPARE(report.layout().subtitle, QStringLiteral("Quittances décochées"));
        std::unique_ptr<printing::RowSource> rows = report.rows();
        rows->open();
        printing::Row r;
        while (rows->next(r))
            listed << r.value(0).toString() + QLatin1Char(' ') + r.value(9).toString();
    };
    // Returning 2 picks the listing of unticked lines without showing the question.
    dlg.askListing = [] { return 2; };   // "Décochées"
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Importation Terme"));

    const auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < dlg.model()->rowCount(); ++r)
            out << dlg.model()->index(r, c).data().toString();
        return out;
    };
    // The grid is ordered by policy, so 000105 comes before 000999 even though the file had 999
    // first.
    QCOMPARE(column(terms::ui::ImportLinesModel::Policy),
             (QStringList{"000101", "000102", "000103", "000104", "000105", "000999"}));
    // The ticks come from preselectLines: only 000101 and 000102.
    QCOMPARE(column(terms::ui::ImportLinesModel::Ticked), (QStringList{"Vrai", "Vrai", "Faux", "Faux", "Faux", "Faux"}));
    // Button 2 sorts by PRIME_TTC and button 0 goes back to policy order.
    QCOMPARE(dlg.sortButtons.size(), 9);
    dlg.sortButtons.at(2)->click();   // PRIME_TTC
    // 0.00 is 105's unreadable premium, then 104 and 999 at 1.00, 102 at 2.00, and 103 and 101.
    QCOMPARE(column(terms::ui::ImportLinesModel::Premium), (QStringList{"0.00", "1.00", "1.00", "2.00", "88.80", "115.50"}));
    dlg.sortButtons.at(0)->click();
    QCOMPARE(column(terms::ui::ImportLinesModel::Policy).first(), QStringLiteral("000101"));

    // The line in error keeps its tick off, even with "Tout cocher"; its reason is its tip.
    QTest::mouseClick(dlg.ButtonToutCocher, Qt::LeftButton);
    // Tout cocher ticks every line except 105, the one in error.
    QCOMPARE(column(terms::ui::ImportLinesModel::Ticked), (QStringList{"Vrai", "Vrai", "Vrai", "Vrai", "Faux", "Vrai"}));
    const QModelIndex errorTick = dlg.model()->index(4, terms::ui::ImportLinesModel::Ticked);
    QCOMPARE(dlg.model()->index(4, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Montant illisible pour PRIME_TTC (CHAMPS4) : « X »."));
    // The error tick also refuses a direct setData, not only the button.
    QVERIFY(!dlg.model()->setData(errorTick, Qt::Checked, Qt::CheckStateRole));
    // Space on a tick of the grid unticks the line: 000999 (unknown) is left out.
    dlg.grid()->setFocus();
    dlg.grid()->setCurrentIndex(dlg.model()->index(5, terms::ui::ImportLinesModel::Ticked));
    // After the policy sort, row 5 is 000999. Space on its tick cell unticks it.
    QTest::keyClick(dlg.grid(), Qt::Key_Space);
    QCOMPARE(column(terms::ui::ImportLinesModel::Ticked), (QStringList{"Vrai", "Vrai", "Vrai", "Vrai", "Faux", "Faux"}));

    // The listing holds the unticked lines, 105 with its reason and 999 with none.
    QTest::mouseClick(dlg.ButtonImprimer, Qt::LeftButton);
    QCOMPARE(listed, (QStringList{QStringLiteral("000105 Montant illisible pour PRIME_TTC (CHAMPS4) : « X »."),
                                  QStringLiteral("000999 ")}));

    // 000104 cannot be added and is reported through showError. 101 and 103 are imported, 102 is
    // left as it was, and the unticked 105 and 999 are skipped.
    QTest::mouseClick(dlg.ButtonImporter, Qt::LeftButton);
    QCOMPARE(errors, (QStringList{QStringLiteral("Importation Terme: Impossible d'ajouter la police n°000104")}));
    QCOMPARE(infos, (QStringList{QStringLiteral("Rapport d'Importation : 2 terme(s) importé(s)")}));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The run now has a fourth line, 000103's, with the same values as in importIntoTheRun.
    QCOMPARE(f.runLines().size(), 4);
    QCOMPARE(f.runLines().at(2), QStringLiteral("000103|70.00|88.80|8.00|80.80|-11.20|1.05|100.00|1|0"));
}

void TestTermImport::importButtonFollowsTheRun()
{
    ImportFirm f;
    terms::ui::TQuittancementDlg dlg(f.db);
    // The import button waits for an open run, and opening June enables it.
    QVERIFY(!dlg.ButtonImportQuittancement->isEnabled());
    QVERIFY(dlg.openMonth(f.june));
    QVERIFY(dlg.ButtonImportQuittancement->isEnabled());
    QCOMPARE(dlg.ButtonImportQuittancement->text(), QStringLiteral("Importation..."));
}

QTEST_MAIN(TestTermImport)
#include "tst_termimport.moc"
