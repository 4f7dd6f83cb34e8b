// A result written out: CSV and .xlsx read back as a spreadsheet would, the printed PDF
// read as text, and the command line that writes them.

#include "QuarvelFixture.h"
#include "printing/PdfText.h"
#include "quarvel/QueryBuilder.h"
#include "quarvel/ResultExport.h"
#include "quarvel/ResultRows.h"
#include "quarvel/StateFile.h"
#include "store/ReadOnlyConnection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quarvel;
using namespace quarvelTest;

namespace {

// The cells of the first sheet, one line per row: "A2=s:P1|C2=n:38047" (s a text, n a number).
QStringList workbookCells(const QString &path)
{
    // Python reads the .xlsx as a zip. Shared-string cells are looked up by index, inline and
    // formula strings are joined, and other cells become numbers, printed as integers when whole:
    // 500.5 stays "500.5" and 1.0 becomes "1". Empty cells have no element, so they are absent
    // from the line.
    static const char *script = R"(
import sys, zipfile, xml.etree.ElementTree as ET
m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).iter(m + 'si'):
        shared.append(''.join(t.text or '' for t in si.iter(m + 't')))
for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(m + 'row'):
    cells = []
    for c in row.iter(m + 'c'):
        t = c.get('t'); v = c.find(m + 'v')
        if t == 's':
            cells.append(c.get('r') + '=s:' + shared[int(v.text)])
        elif t in ('inlineStr', 'str'):
            cells.append(c.get('r') + '=s:' + ''.join(x.text or '' for x in c.iter(m + 't')) + (v.text if v is not None else ''))
        else:
            n = float(v.text)
            cells.append(c.get('r') + '=n:' + (str(int(n)) if n == int(n) else str(n)))
    print('|'.join(cells))
)";
    QProcess p;
    // If python3 is missing or the script fails, standard output is empty and the list comes back
    // empty, which makes the size checks fail.
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class TestQuarvelExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFirm> m_firm;
    // Holds the state file, the exports and any files the fault cases name. Everything is removed
    // when the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the state file written once in initTestCase and reused by every command-line test.
    QString m_state;

    // Five columns and an ascending sort on the policy number, so rows always come P1 to P4 and
    // the exports can be compared line by line.
    static QueryDefinition policies()
    {
        QueryDefinition d;
        d.name = QStringLiteral("Polices du cabinet");
        addColumns(d, {"polices.polices.num_police", "polices.polices.risque", "polices.polices.date_reali",
                       "polices.polices.prime_ttc_an", "polices.polices.num_client"});
        addSorts(d, {"polices.polices.num_police asc"});
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Checked before filePath is used, because an invalid temporary directory would give paths
        // in no usable folder.
        QVERIFY(m_dir.isValid());
        m_firm = std::make_unique<TestFirm>();
        fillFirm(m_firm->db());
        m_state = m_dir.filePath(QStringLiteral("polices.esx"));
        QVERIFY(writeStateFile(m_state, policies()).ok);
    }

    void csvReadsBackTheRows()
    {
        QueryDefinition d = policies();
        store::ReadOnlyConnection connection(m_firm->dataRoot(), m_firm->settings());
        ResultRows rows(connection, buildQuery(d));
        const QString file = m_dir.filePath(QStringLiteral("polices.csv"));
        // The 3 shows up as three decimals: 500.5 is written "500,500", with a comma. Dates are
        // written day/month/year, and P4's missing date becomes an empty field between two
        // semicolons.
        const ExportResult result = exportCsv(rows, file, 3);
        QVERIFY(result.ok);
        QCOMPARE(result.rows, 4);
        QCOMPARE(readAll(file), QByteArray("\xEF\xBB\xBF"
                                           "num_police;risque;date_reali;prime_ttc_an;num_client\r\n"
                                           "P1;AUTO;01/03/2004;500,500;1\r\n"
                                           "P2;HABITATION;15/06/2003;200,250;1\r\n"
                                           "P3;AUTO;10/01/2005;300,000;2\r\n"
                                           "P4;SANTE;;100,000;3\r\n"));
    }

    void xlsxHoldsNumbersAndDates()
    {
        QueryDefinition d = policies();
        store::ReadOnlyConnection connection(m_firm->dataRoot(), m_firm->settings());
        ResultRows rows(connection, buildQuery(d));
        const QString file = m_dir.filePath(QStringLiteral("polices.xlsx"));
        const ExportResult result = exportXlsx(rows, file, 3);
        QVERIFY(result.ok);
        QCOMPARE(result.rows, 4);
        const QStringList cells = workbookCells(file);
        // One header row plus the four policy rows. Row 4 (P3) is checked by the command-line test
        // instead.
        QCOMPARE(cells.size(), 5);
        QCOMPARE(cells[0], QStringLiteral("A1=s:num_police|B1=s:risque|C1=s:date_reali|D1=s:prime_ttc_an|E1=s:num_client"));
        QCOMPARE(cells[1], QStringLiteral("A2=s:P1|B2=s:AUTO|C2=n:38047|D2=n:500.5|E2=n:1"));
        QCOMPARE(cells[2], QStringLiteral("A3=s:P2|B3=s:HABITATION|C3=n:37787|D3=n:200.25|E3=n:1"));
        // P4's missing date writes no cell at all, so C5 is absent rather than empty.
        QCOMPARE(cells[4], QStringLiteral("A5=s:P4|B5=s:SANTE|D5=n:100|E5=n:3"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void commandLineWritesEachFormat_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("file");
        QTest::newRow("csv") << "--csv" << "sortie.csv";
        QTest::newRow("xlsx") << "--xlsx" << "sortie.xlsx";
        QTest::newRow("pdf") << "--pdf" << "sortie.pdf";
    }

    void commandLineWritesEachFormat()
    {
        QFETCH(QString, option);
        QFETCH(QString, file);
        const QString out = m_dir.filePath(file);
        // Snapshot of the data folder. Comparing it after the run shows the program changed
        // nothing there, whatever the output format.
        const auto before = fileHashes(m_firm->dataRoot());
        const Run run = runQuarvel({QStringLiteral("--run"), m_state, option, out, QStringLiteral("--root"), m_firm->dataRoot()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(fileHashes(m_firm->dataRoot()), before);
        if (option == QLatin1String("--csv")) {
            // With an output file, the row count message goes to standard error and not to
            // standard output.
            QCOMPARE(run.err.trimmed(), QStringLiteral("4 ligne(s) écrite(s) dans %1.").arg(out));
            QVERIFY(readAll(out).contains("P3;AUTO;10/01/2005;300,000;2\r\n"));
        } else if (option == QLatin1String("--xlsx")) {
            QCOMPARE(workbookCells(out).value(3), QStringLiteral("A4=s:P3|B4=s:AUTO|C4=n:38362|D4=n:300|E4=n:2"));
        } else {
            const QString text = support::pdfText(out);
            QVERIFY2(text.contains(QStringLiteral("Etat - Polices du cabinet")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("num_police")));
            QVERIFY(text.contains(QStringLiteral("HABITATION")));
            // The last line: the row count under the texts and dates, the total of the
            // premiums and of the client numbers.
            const QStringList lines = text.split(QLatin1Char('\n'));
            bool totals = false;
            for (const QString &line : lines) {
                const QStringList words = line.simplified().split(QLatin1Char(' '));
                // Worked totals: premiums 500.5 + 200.25 + 300 + 100 = 1100.750, and client
                // numbers 1 + 1 + 2 + 3 = 7.000. Each of the three text and date columns shows the
                // row count, 4.
                if (words == QStringList{"4", "4", "4", "1100.750", "7.000"})
                    totals = true;
            }
            QVERIFY2(totals, qPrintable(text));
        }
    }

    void commandLineWithoutOutputPrintsTheRows()
    {
        const Run run = runQuarvel({QStringLiteral("--run"), m_state, QStringLiteral("--root"), m_firm->dataRoot()});
        QCOMPARE(run.exitCode, 0);
        // With no output option, the rows go to standard output in the same semicolon and CRLF
        // form as the CSV file.
        QVERIFY(run.out.startsWith(QStringLiteral("num_police;risque;date_reali;prime_ttc_an;num_client\r\nP1;AUTO;")));
    }

    void commandLineFaults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Usage errors exit with 2. Failures while running (a missing file or folder, a refused
        // query) exit with 1.
        QTest::newRow("no state") << QStringList{"--csv", "x.csv"} << 2 << "Aucun état à exécuter (--run).";
        QTest::newRow("unknown argument") << QStringList{"--run", "a.esx", "--html", "x"} << 2 << "Argument inconnu : --html";
        QTest::newRow("two outputs") << QStringList{"--run", "a.esx", "--csv", "a", "--pdf", "b"} << 2
                                     << "Une seule sortie à la fois : --csv, --xlsx ou --pdf.";
        QTest::newRow("a missing value") << QStringList{"--run"} << 2 << "Valeur manquante après --run";
        QTest::newRow("a missing state file") << QStringList{"--run", "@/absent.esx", "--root", "@root"} << 1
                                              << "Le fichier « absent.esx » est introuvable.";
        // The state file is missing here too, yet the expected message names the data folder, so
        // the folder is checked before the state file.
        QTest::newRow("an unreachable data root") << QStringList{"--run", "@/absent.esx", "--root", "@/nulle-part"} << 1
                                                  << "Le dossier des données « @/nulle-part » est inaccessible.";
    }

    void commandLineFaults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        for (QString &a : arguments)
            a.replace(QStringLiteral("@root"), m_firm->dataRoot()).replace(QLatin1Char('@'), m_dir.path());
        message.replace(QLatin1Char('@'), m_dir.path());
        const Run run = runQuarvel(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Only the first line of standard error is compared, so any further detail the program
        // prints does not matter.
        QCOMPARE(run.err.split(QLatin1Char('\n')).value(0), message);
    }

    void aQueryTheEngineRefusesFailsWithItsMessage()
    {
        // A state file naming a field the tables no longer have loads; running it fails.
        const QString file = m_dir.filePath(QStringLiteral("perime.esx"));
        // The state file lists a single column, polices.polices.champ_disparu, a field absent from
        // the table. Loading it succeeds and the run fails, with exit code 1.
        QVERIFY(writeBytes(file, "[SELECT]\nCount=1\nDBN0=polices\nTBN0=polices\nFDN0=champ_disparu\n"));
        const Run run = runQuarvel({QStringLiteral("--run"), file, QStringLiteral("--root"), m_firm->dataRoot()});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(), QStringLiteral("Erreur : Champ inconnu : polices.champ_disparu"));
    }
};

QTEST_GUILESS_MAIN(TestQuarvelExport)
#include "tst_quarvelexport.moc"
