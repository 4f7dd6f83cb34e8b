// The report engine as a reader of its PDFs sees it: the title once, page headers and
// column headers on every page, "Page n/N", groups with their sums and counts, master
// records on their own pages, word wrap, formats, the empty report, French text, and a
// file that only replaces the previous one when it is complete.

#include "printing/PdfText.h"
#include "printing/Report.h"
#include "printing/ReportRenderer.h"
#include "store/StoreError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace printing;
using support::pdfLines;
using support::pdfPages;
using support::pdfText;

namespace {

// A report over rows given in memory: (group, label, amount, date).
class ListReport : public Report
{
public:
    // The layout handed out by layout(); tests edit it directly before rendering to add groups,
    // totals or blocks.
    ReportLayout l;
    // Each row holds group, label, amount and date, in the same order as the four columns.
    std::vector<Row> data;
    // Counts the calls to open() over every source that rows() hands out, so it counts passes over
    // the data.
    int opened = 0;

    ListReport()
    {
        l.title = QStringLiteral("Relevé des opérations");
        l.subtitle = QStringLiteral("{period}");
        // Only Libellé carries the true flag, and longTextWrapsOrIsCut relies on it being the one
        // column that wraps while Groupe is cut.
        l.columns = {{QStringLiteral("Groupe"), 1},
                     {QStringLiteral("Libellé"), 4, CellFormat::Text, true},
                     {QStringLiteral("Montant"), 1.2, CellFormat::Amount},
                     {QStringLiteral("Date"), 1.2, CellFormat::Date}};
        // The page header starts with this firm name and ends with the expanded period "du
        // 01/01/2024 au 31/01/2024".
        parameters().set(QStringLiteral("firm"), QStringLiteral("Cabinet Hébert & Fils"));
        parameters().setPeriod(QDate(2024, 1, 1), QDate(2024, 1, 31));
    }

    ReportLayout layout() const override { return l; }

    std::unique_ptr<RowSource> rows() override
    {
        // Counts the passes: each reads the rows from the start again.
        struct Counting : ListRowSource {
            int *opened;
            Counting(std::vector<Row> r, int *o) : ListRowSource(std::move(r)), opened(o) {}
            void open() override
            {
                ++*opened;
                ListRowSource::open();
            }
        };
        // Each source gets a copy of data taken at this call, so rows added afterwards only reach
        // sources made later.
        return std::make_unique<Counting>(data, &opened);
    }

    void addRows(const QString &group, int count, double amount = 1.0)
    {
        // Labels are zero-padded to three digits, such as "ligne A-007", so that rowsOn's pattern
        // matches each one exactly once.
        for (int i = 0; i < count; ++i)
            data.push_back({group, QStringLiteral("ligne %1-%2").arg(group).arg(i + 1, 3, 10, QLatin1Char('0')), amount,
                            QDate(2024, 1, 15)});
    }
};

// How many detail rows a page shows ("ligne X-nnn").
int rowsOn(const QString &pageText)
{
    // Matches "ligne", a group name with no spaces, a hyphen and three digits. Header or footer
    // text never has this shape, so the count is detail rows only.
    return int(pageText.count(QRegularExpression(QStringLiteral("ligne \\S+-\\d{3}"))));
}

}  // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void cellFormats_data();
    void cellFormats();
    void parametersAreExpandedOnce();

    void headersRepeatOnEveryPageAndPagesAreNumbered();
    void groupFootersCarrySumsAndCounts();
    void masterRecordsStartOnTheirOwnNumberedPages();
    void optionalBlockWithoutValuesIsLeftOut();
    void longTextWrapsOrIsCut();
    void emptyReportSaysSo();
    void frenchAccentsAndEuroSignReadBack();
    void failedRenderingKeepsThePreviousFile();

private:
    QString render(Report &report, RenderSummary *summary = nullptr);
    QTemporaryDir m_dir;
    // Numbers the output files so each render in a run writes its own report1.pdf, report2.pdf and
    // so on.
    int m_files = 0;
};

void TestReportEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

QString TestReportEngine::render(Report &report, RenderSummary *summary)
{
    const QString path = m_dir.filePath(QStringLiteral("report%1.pdf").arg(++m_files));
    const RenderSummary s = renderToPdf(report, path);
    if (summary)
        *summary = s;
    return path;
}

// --- Values and parameters ------------------------------------------------------------------

void TestReportEngine::cellFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("blankZero");
    QTest::addColumn<QString>("expected");

    // QTest columns need a registered type, so formats travel as int and are turned back into
    // CellFormat in cellFormats.
    const int amount = int(CellFormat::Amount), date = int(CellFormat::Date), integer = int(CellFormat::Integer);
    QTest::newRow("amount two decimals") << QVariant(1234.5) << amount << false << "1234.50";
    // 0.125 is exact in binary, a true tie, and rounds to the even 0.12 rather than 0.13.
    QTest::newRow("amount half to even") << QVariant(0.125) << amount << false << "0.12";
    QTest::newRow("amount negative, tie to even") << QVariant(-12.355) << amount << false << "-12.36";
    // -0.004 rounds to -0.00, which must print without the minus sign.
    QTest::newRow("amount rounding to zero has no sign") << QVariant(-0.004) << amount << false << "0.00";
    QTest::newRow("empty amount is zero") << QVariant() << amount << false << "0.00";
    // blankZero empties only an exact zero; 0.01 in the next row still prints.
    QTest::newRow("zero left blank") << QVariant(0.0) << amount << true << "";
    QTest::newRow("non-zero kept when blanking zeros") << QVariant(0.01) << amount << true << "0.01";
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << date << false << "05/03/2024";
    QTest::newRow("date-time keeps the day") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(23, 59))) << date << false
                                             << "05/03/2024";
    // ISO text such as stored date-times are read as dates, keeping only the day.
    QTest::newRow("stored date-time text") << QVariant(QStringLiteral("2024-12-31T10:00:00")) << date << false
                                           << "31/12/2024";
    QTest::newRow("no date") << QVariant(QString()) << date << false << "";
    QTest::newRow("whole number from a double") << QVariant(42.0) << integer << false << "42";
    // An empty whole number prints nothing, while an empty amount prints "0.00".
    QTest::newRow("empty whole number") << QVariant() << integer << false << "";
}

void TestReportEngine::cellFormats()
{
    QFETCH(QVariant, value);
    QFETCH(int, format);
    QFETCH(bool, blankZero);
    Column c;
    c.format = CellFormat(format);
    c.blankZero = blankZero;
    QTEST(formatCell(value, c), "expected");
}

void TestReportEngine::parametersAreExpandedOnce()
{
    ReportParameters p;
    // The value contains "{du}" on purpose: it must come out as written, showing expansion does
    // not run again on substituted text.
    p.set(QStringLiteral("firm"), QStringLiteral("Le {du} cabinet"));
    p.setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
    // A value that looks like a name stays as it is; an unknown name is left in place.
    QCOMPARE(p.expand(QStringLiteral("{firm} : {period} {inconnu}")),
             QStringLiteral("Le {du} cabinet : du 01/02/2024 au 29/02/2024 {inconnu}"));
}

// --- Pages ----------------------------------------------------------------------------------

void TestReportEngine::headersRepeatOnEveryPageAndPagesAreNumbered()
{
    // A first run learns how many rows the first two pages hold; the second prints just
    // enough for a third page.
    ListReport probe;
    // 400 rows must cover at least two pages. The check then requires page 2 to hold more rows
    // than page 1, which also carries the title.
    probe.addRows(QStringLiteral("A"), 400);
    const QString probeFile = render(probe);
    const int onFirst = rowsOn(pdfText(probeFile, 1));
    const int onSecond = rowsOn(pdfText(probeFile, 2));
    QVERIFY2(onFirst > 10 && onSecond > onFirst, qPrintable(QStringLiteral("%1 %2").arg(onFirst).arg(onSecond)));
    QCOMPARE(probe.opened, 2);   // measured, then painted: two passes over the rows

    ListReport report;
    // Two full pages plus three rows, so exactly three rows spill onto page 3 if the pages fill as
    // in the probe.
    report.addRows(QStringLiteral("A"), onFirst + onSecond + 3);
    RenderSummary summary;
    const QString file = render(report, &summary);
    QCOMPARE(summary.pages, 3);
    QCOMPARE(pdfPages(file), 3);
    QCOMPARE(summary.rows, onFirst + onSecond + 3);

    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(file, page);
        const QStringList lines = pdfLines(text);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Cabinet Hébert & Fils")), qPrintable(lines.first()));
        QVERIFY(lines.first().endsWith(QStringLiteral("du 01/01/2024 au 31/01/2024")));
        QVERIFY2(text.contains(QStringLiteral("Page %1/3").arg(page)), qPrintable(text.right(200)));
        QVERIFY(lines.contains(QStringLiteral("Groupe Libellé Montant Date")));
        // The title is printed once, on the first page (the page header names it on each).
        QCOMPARE(lines.count(QStringLiteral("Relevé des opérations")), page == 1 ? 1 : 0);
    }
    QCOMPARE(rowsOn(pdfText(file, 3)), 3);
    // Every row printed once, in order.
    const QString all = pdfText(file);
    // The last label is padded the same way addRows pads it, so with 3 rows past two pages of,
    // say, 40 and 45 it looks for "ligne A-088".
    QVERIFY(all.indexOf(QStringLiteral("ligne A-001")) < all.indexOf(QStringLiteral("ligne A-%1").arg(onFirst + onSecond + 3, 3, 10, QLatin1Char('0'))));
    QCOMPARE(rowsOn(all), onFirst + onSecond + 3);
}

void TestReportEngine::groupFootersCarrySumsAndCounts()
{
    ListReport report;
    // Index 2 is Montant: Groupe is 0 and Libellé is 1.
    report.l.summedColumns = {2};
    GroupLevel g;
    // Rows are pushed already sorted by group, and a new group starts when this key changes from
    // one row to the next.
    g.key = [](const Row &r) { return r.at(0).toString(); };
    g.header = [](const Row &r) { return QStringLiteral("Groupe %1").arg(r.at(0).toString()); };
    g.footer = [](const Row &r, int count) { return QStringLiteral("Total %1 (%2 lignes)").arg(r.at(0).toString()).arg(count); };
    report.l.groups = {g};
    report.l.grandTotal = [](int count) { return QStringLiteral("Total général (%1 lignes)").arg(count); };
    // Tenths that doubles cannot hold exactly: the sums are exact all the same.
    report.addRows(QStringLiteral("A"), 3, 0.1);
    report.addRows(QStringLiteral("B"), 10, 0.7);
    report.data.push_back({QStringLiteral("C"), QStringLiteral("avoir"), -2.005, QDate(2024, 1, 20)});

    const QStringList lines = pdfLines(pdfText(render(report)));
    QVERIFY(lines.contains(QStringLiteral("Groupe A")));
    QVERIFY(lines.contains(QStringLiteral("Total A (3 lignes) 0.30")));
    QVERIFY(lines.contains(QStringLiteral("Total B (10 lignes) 7.00")));
    // The footer text does not make "lignes" singular, so a one-row group reads "1 lignes". The
    // total -2.005 is a tie at two decimals and rounds to the even -2.00.
    QVERIFY(lines.contains(QStringLiteral("Total C (1 lignes) -2.00")));   // -2.005 to even
    // 0.3 + 7 − 2.005 = 5.295, a tie between 5.29 and 5.30; the even digit gives 5.30.
    QVERIFY(lines.contains(QStringLiteral("Total général (14 lignes) 5.30")));   // 0.3 + 7 - 2.005 = 5.295
    // Each footer follows its group's last row.
    QVERIFY(lines.indexOf(QStringLiteral("Total A (3 lignes) 0.30")) < lines.indexOf(QStringLiteral("Groupe B")));
}

void TestReportEngine::masterRecordsStartOnTheirOwnNumberedPages()
{
    ListReport report;
    GroupLevel client;
    client.key = [](const Row &r) { return r.at(0).toString(); };
    client.header = [](const Row &r) { return QStringLiteral("Client %1").arg(r.at(0).toString()); };
    client.blocks = [](const Row &r) {
        KeyValueBlock identity{QStringLiteral("Identité"),
                               {{QStringLiteral("Nom"), QStringLiteral("DUPONT %1").arg(r.at(0).toString())},
                                {QStringLiteral("Ville"), QStringLiteral("Saint-Étienne")}}};
        return std::vector<KeyValueBlock>{identity};
    };
    // Each group starts a new page, and "Page n/N" counts only that group's pages.
    client.startsNewPage = true;
    client.numbersPagesOfGroup = true;
    report.l.groups = {client};
    report.addRows(QStringLiteral("A"), 2);
    report.addRows(QStringLiteral("B"), 150);   // more than a page
    report.addRows(QStringLiteral("C"), 1);

    RenderSummary summary;
    const QString file = render(report, &summary);
    QVERIFY(summary.pages >= 4);
    // A's 2 rows and C's 1 row each fit on one page, so every page but those two belongs to B.
    const int pagesOfB = summary.pages - 2;

    const QString first = pdfText(file, 1);
    QVERIFY(first.contains(QStringLiteral("Client A")));
    QVERIFY(!first.contains(QStringLiteral("Client B")));
    QVERIFY(first.contains(QStringLiteral("Page 1/1")));
    const QStringList firstLines = pdfLines(first);
    QVERIFY(firstLines.contains(QStringLiteral("Identité")));
    // With the block left at its defaults, both entries share a single line.
    QVERIFY(firstLines.contains(QStringLiteral("Nom : DUPONT A Ville : Saint-Étienne")));
    // The column headers come under the master record's blocks.
    QVERIFY(firstLines.indexOf(QStringLiteral("Nom : DUPONT A Ville : Saint-Étienne"))
            < firstLines.indexOf(QStringLiteral("Groupe Libellé Montant Date")));

    const QString second = pdfText(file, 2);
    QVERIFY(second.contains(QStringLiteral("Client B")));
    QVERIFY(second.contains(QStringLiteral("Page 1/%1").arg(pagesOfB)));
    const QString third = pdfText(file, 3);
    QVERIFY(!third.contains(QStringLiteral("Client B")));
    QVERIFY(pdfLines(third).contains(QStringLiteral("Groupe Libellé Montant Date")));   // headers again
    QVERIFY(third.contains(QStringLiteral("Page 2/%1").arg(pagesOfB)));

    const QString last = pdfText(file, summary.pages);
    QVERIFY(last.contains(QStringLiteral("Client C")));
    QVERIFY(!last.contains(QStringLiteral("ligne B-")));
    QVERIFY(last.contains(QStringLiteral("Page 1/1")));
}

void TestReportEngine::optionalBlockWithoutValuesIsLeftOut()
{
    ListReport report;
    // The fields are title, entries, number of entry columns and an optional flag. Conjoint has
    // only empty or blank values, where two spaces count as no value, so it is dropped. Contrat
    // has one value, so it prints along with its empty entry.
    report.l.introBlocks = {
        {QStringLiteral("Conjoint"), {{QStringLiteral("Nom"), QString()}, {QStringLiteral("Prénom"), QStringLiteral("  ")}}, 2, true},
        {QStringLiteral("Contrat"), {{QStringLiteral("N° police"), QStringLiteral("AN00042")}, {QStringLiteral("Compagnie"), QString()}}, 1, true},
    };
    report.addRows(QStringLiteral("A"), 1);
    const QStringList lines = pdfLines(pdfText(render(report)));
    QVERIFY(!lines.contains(QStringLiteral("Conjoint")));
    QVERIFY(lines.contains(QStringLiteral("Contrat")));
    QVERIFY(lines.contains(QStringLiteral("N° police : AN00042")));
    QVERIFY(lines.contains(QStringLiteral("Compagnie :")));   // one column: one entry a line
}

void TestReportEngine::longTextWrapsOrIsCut()
{
    ListReport report;
    // Narrowing Groupe makes the long group name too wide to fit. Since this column does not wrap,
    // the value is cut and ends with an ellipsis.
    report.l.columns[0].width = 0.6;   // "Groupe" is not wrapped: long values are cut
    const QString words = QStringLiteral("Règlement de la prime annuelle de l'assurance habitation "
                                         "multirisque du client avec ses garanties vol incendie dégât des eaux "
                                         "et responsabilité civile fin");
    report.data.push_back({QStringLiteral("UNGROUPETRESTRESLONG"), words, 10.0, QDate(2024, 1, 2)});
    report.data.push_back({QStringLiteral("X"), QStringLiteral("suivante"), 1.0, QDate(2024, 1, 3)});
    const QString text = pdfText(render(report));

    // Every word of the wrapped cell is printed, over several lines, before the next row.
    const QString joined = pdfLines(text).join(QLatin1Char(' '));
    for (const QString &w : words.split(QLatin1Char(' ')))
        QVERIFY2(joined.contains(w), qPrintable(w + QLatin1Char('\n') + text));
    // "fin" is the last word of the wrapped cell, and it must come before the next row.
    QVERIFY(text.indexOf(QStringLiteral("fin")) < text.indexOf(QStringLiteral("suivante")));
    QVERIFY(!text.contains(QStringLiteral("UNGROUPETRESTRESLONG")));
    QVERIFY(text.contains(QStringLiteral("…")));
}

void TestReportEngine::emptyReportSaysSo()
{
    ListReport report;
    // A grand total is set only to check that it is left out when there are no rows.
    report.l.grandTotal = [](int count) { return QStringLiteral("Total (%1)").arg(count); };
    RenderSummary summary;
    const QString file = render(report, &summary);
    QCOMPARE(summary.pages, 1);
    QCOMPARE(summary.rows, 0);
    const QString text = pdfText(file);
    QVERIFY(text.contains(QStringLiteral("Relevé des opérations")));
    QVERIFY(text.contains(QStringLiteral("Aucune donnée à imprimer sur cette période")));
    QVERIFY(text.contains(QStringLiteral("Page 1/1")));
    // No column header is printed when there are no rows, so "Montant" appears nowhere.
    QVERIFY(!text.contains(QStringLiteral("Montant")));   // no column headers
    QVERIFY(!text.contains(QStringLiteral("Total (0)")));
}

void TestReportEngine::frenchAccentsAndEuroSignReadBack()
{
    ListReport report;
    // Œ, the en dash and € lie outside Latin-1, and they must still read back unchanged.
    const QString french = QStringLiteral("Œuvre à Noël : élève, garçon, ÉTÉ, naïf, où, déjà – 12 €");
    report.data.push_back({QStringLiteral("É"), french, 12.0, QDate(2024, 12, 25)});
    const QString text = pdfText(render(report));
    QVERIFY2(pdfLines(text).join(QLatin1Char(' ')).contains(french), qPrintable(text));
}

void TestReportEngine::failedRenderingKeepsThePreviousFile()
{
    // Rows that fail half way, as a query whose database goes away.
    class Failing : public ListReport
    {
    public:
        std::unique_ptr<RowSource> rows() override
        {
            struct Source : RowSource {
                int n = 0;
                // Resetting on open() makes every pass start again from the first row, so the
                // failure comes on the 51st row of whichever pass reads that far.
                void open() override { n = 0; }
                bool next(Row &row) override
                {
                    if (++n > 50)
                        throw store::StoreError(store::StoreError::Engine, QStringLiteral("base inaccessible"));
                    row = {QStringLiteral("A"), QStringLiteral("ligne"), 1.0, QDate(2024, 1, 1)};
                    return true;
                }
            };
            return std::make_unique<Source>();
        }
    } report;

    const QString path = m_dir.filePath(QStringLiteral("journal.pdf"));
    {
        // A complete earlier file that a failed render must leave untouched.
        QFile previous(path);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("version précédente");
    }
    QVERIFY_THROWS_EXCEPTION(store::StoreError, renderToPdf(report, path));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(kept.readAll()), QStringLiteral("version précédente"));
    // No temporary file left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("journal*")}, QDir::Files), QStringList{"journal.pdf"});
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
