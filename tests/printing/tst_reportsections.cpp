// Master records with their sections, as a reader of the PDF sees them: each record's
// blocks then its detail lists in order, each list with its title and column heads (also
// without rows), its rows and its total; a record per page when asked, the page header
// naming the record, and "Page n/N" counted over the whole run.

#include "printing/PdfText.h"
#include "printing/Report.h"
#include "printing/ReportRenderer.h"
#include "store/StoreError.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace printing;
using support::pdfLines;
using support::pdfPages;
using support::pdfText;

namespace {

// Records "name" with, per record, a list of (label, amount) lines and a list of notes.
class SheetReport : public Report
{
public:
    // One master record: its name, its (label, amount) lines and its notes.
    struct Record {
        QString name;
        std::vector<std::pair<QString, double>> lines;
        QStringList notes;
    };
    std::vector<Record> records;
    // Copied into master.startsNewPage on each call to layout().
    bool newPagePerRecord = true;
    // Extra copies of the Notes list, added after the record's own two lists so tests can reach or
    // pass MaxDetailLists.
    int extraLists = 0;

    ReportLayout layout() const override
    {
        ReportLayout l;
        l.title = QStringLiteral("Fiches d'essai");
        // {user} is filled in by render(), which sets that parameter before every rendering.
        l.footerLeft = QStringLiteral("Imprimé par {user}");
        l.master.startsNewPage = newPagePerRecord;
        // Every page's header names the record being printed, including pages that continue a long
        // list.
        l.master.pageHeader = [](const Row &r) { return QStringLiteral("Fiche %1").arg(r.value(0).toString()); };
        l.master.blocks = [](const Row &r) {
            KeyValueBlock b;
            b.entries = {{QStringLiteral("Nom"), r.value(0).toString()}};
            return std::vector<KeyValueBlock>{b};
        };
        DetailList lines;
        lines.title = QStringLiteral("Lignes");
        lines.columns = {{QStringLiteral("Libellé"), 3}, {QStringLiteral("Montant"), 1, CellFormat::Amount}};
        lines.summedColumns = {1};
        lines.total = [](int count) { return QStringLiteral("Total : %1 ligne(s)").arg(count); };
        // Called with each master row, whose only value is the record's name. It collects the
        // lines of every record with that name, so two records sharing a name would share their
        // lines.
        lines.rows = [this](const Row &master) {
            std::vector<Row> rows;
            for (const Record &rec : records)
                if (rec.name == master.value(0).toString())
                    for (const auto &[label, amount] : rec.lines)
                        rows.push_back({label, amount});
            return std::make_unique<ListRowSource>(std::move(rows));
        };
        DetailList notes;
        notes.title = QStringLiteral("Notes");
        notes.columns = {{QStringLiteral("Note"), 1}};
        notes.rows = [this](const Row &master) {
            std::vector<Row> rows;
            for (const Record &rec : records)
                if (rec.name == master.value(0).toString())
                    for (const QString &n : rec.notes)
                        rows.push_back({n});
            return std::make_unique<ListRowSource>(std::move(rows));
        };
        // The order here is the print order: Lignes, then Notes, then any extras.
        l.master.details = {lines, notes};
        for (int i = 0; i < extraLists; ++i)
            l.master.details.push_back(notes);
        return l;
    }

    // One master row per record, holding only its name; the detail lists find the rest from it.
    std::unique_ptr<RowSource> rows() override
    {
        std::vector<Row> rows;
        for (const Record &r : records)
            rows.push_back({r.name});
        return std::make_unique<ListRowSource>(std::move(rows));
    }
};

}  // namespace

class TestReportSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachRecordPrintsItsBlocksThenItsLists();
    void listWithoutRowsKeepsItsTitleAndHeads();
    void recordsStartOnNewPagesNumberedOverTheRun_data();
    void recordsStartOnNewPagesNumberedOverTheRun();
    void longListRunsOnWithItsHeadsAndRecordName();
    void noRecordSaysSo();
    void moreListsThanAllowedAreRefused();

private:
    QString render(Report &report, RenderSummary *summary = nullptr);
    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestReportSections::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

QString TestReportSections::render(Report &report, RenderSummary *summary)
{
    const QString path = m_dir.filePath(QStringLiteral("sheet%1.pdf").arg(++m_files));
    report.parameters().set(QStringLiteral("user"), QStringLiteral("Mme Dubois"));
    const RenderSummary s = renderToPdf(report, path);
    if (summary)
        *summary = s;
    return path;
}

void TestReportSections::eachRecordPrintsItsBlocksThenItsLists()
{
    SheetReport report;
    report.newPagePerRecord = false;
    // DURAND has two lines and one note, and MARTIN has one line and no notes, so his Notes list
    // shows only its title and head.
    report.records = {{QStringLiteral("DURAND"), {{QStringLiteral("loyer"), 10.5}, {QStringLiteral("gaz"), 2.25}}, {"rappel"}},
                      {QStringLiteral("MARTIN"), {{QStringLiteral("eau"), 7}}, {}}};
    RenderSummary summary;
    const QStringList lines = pdfLines(pdfText(render(report, &summary)));
    // The row count is the number of master records, 2, not the number of detail lines.
    QCOMPARE(summary.rows, 2);
    QCOMPARE(summary.pages, 1);

    // In order: the record's block, its lines with their total, its notes; then the next.
    const QStringList expected{"Nom : DURAND", "Lignes", "Libellé Montant", "loyer 10.50", "gaz 2.25",
                               "Total : 2 ligne(s) 12.75", "Notes", "Note", "rappel",
                               "Nom : MARTIN", "Lignes", "Libellé Montant", "eau 7.00", "Total : 1 ligne(s) 7.00",
                               "Notes", "Note"};
    int at = 0;
    // Each line is searched for only after the previous match, which checks the order while
    // allowing other lines in between.
    for (const QString &e : expected) {
        const int found = int(lines.indexOf(e, at));
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("%1 missing after line %2 in\n%3").arg(e).arg(at).arg(lines.join('\n'))));
        at = found + 1;
    }
    // Each record's lists carry only its own rows.
    QCOMPARE(lines.count(QStringLiteral("rappel")), 1);
    QVERIFY(lines.first().startsWith(QStringLiteral("Fiche DURAND")));
    QVERIFY(lines.last().startsWith(QStringLiteral("Imprimé par Mme Dubois")));
    QVERIFY(lines.last().endsWith(QStringLiteral("Page 1/1")));
}

void TestReportSections::listWithoutRowsKeepsItsTitleAndHeads()
{
    SheetReport report;
    // A record with no lines and no notes must still print both titles, both heads and a zero
    // total.
    report.records = {{QStringLiteral("VIDE"), {}, {}}};
    const QStringList lines = pdfLines(pdfText(render(report)));
    QVERIFY(lines.contains(QStringLiteral("Lignes")));
    QVERIFY(lines.contains(QStringLiteral("Libellé Montant")));
    QVERIFY(lines.contains(QStringLiteral("Total : 0 ligne(s) 0.00")));
    QVERIFY(lines.contains(QStringLiteral("Notes")));
    QVERIFY(lines.contains(QStringLiteral("Note")));
}

void TestReportSections::recordsStartOnNewPagesNumberedOverTheRun_data()
{
    QTest::addColumn<bool>("newPage");
    QTest::addColumn<int>("pages");
    QTest::newRow("a page per record") << true << 3;
    QTest::newRow("records run on") << false << 1;
}

void TestReportSections::recordsStartOnNewPagesNumberedOverTheRun()
{
    QFETCH(bool, newPage);
    QFETCH(int, pages);
    SheetReport report;
    report.newPagePerRecord = newPage;
    report.records = {{QStringLiteral("ALPHA"), {{QStringLiteral("a1"), 1}}, {}},
                      {QStringLiteral("BRAVO"), {{QStringLiteral("b1"), 2}}, {}},
                      {QStringLiteral("CHARLIE"), {{QStringLiteral("c1"), 3}}, {}}};
    const QString file = render(report);
    QCOMPARE(pdfPages(file), pages);
    const QStringList names{"ALPHA", "BRAVO", "CHARLIE"};
    for (int page = 1; page <= pages; ++page) {
        const QStringList lines = pdfLines(pdfText(file, page));
        // Page n's header names the nth record. When records run on, only page 1 is checked, and
        // it names the first record.
        QVERIFY2(lines.first().startsWith(QStringLiteral("Fiche %1").arg(names.at(page - 1))), qPrintable(lines.first()));
        QVERIFY(lines.last().endsWith(QStringLiteral("Page %1/%2").arg(page).arg(pages)));
        if (newPage) {
            // Only its own record on the page, its own line under it.
            QVERIFY(lines.contains(QStringLiteral("Nom : %1").arg(names.at(page - 1))));
            QCOMPARE(lines.filter(QStringLiteral("Nom : ")).size(), 1);
            // On page 2, for example, this expects "b1 2.00", BRAVO's single line.
            QVERIFY(lines.contains(QStringLiteral("%1 %2.00").arg(names.at(page - 1).left(1).toLower() + "1").arg(page)));
        }
    }
    // The title only once, at the top of the first page.
    QCOMPARE(pdfLines(pdfText(file)).count(QStringLiteral("Fiches d'essai")), 1);
}

void TestReportSections::longListRunsOnWithItsHeadsAndRecordName()
{
    SheetReport report;
    SheetReport::Record longOne{QStringLiteral("LONGUE"), {}, {}};
    // 150 lines must run past two pages for this test, as the check on pages requires.
    for (int i = 1; i <= 150; ++i)
        longOne.lines.push_back({QStringLiteral("ligne %1").arg(i, 3, 10, QLatin1Char('0')), 1.0});
    report.records = {longOne, {QStringLiteral("SUIVANTE"), {{QStringLiteral("seule"), 4}}, {}}};
    RenderSummary summary;
    const QString file = render(report, &summary);
    QVERIFY(summary.pages >= 3);
    // Every page but the last belongs to LONGUE, and each must repeat the column heads and the
    // record's name.
    for (int page = 1; page < summary.pages; ++page) {
        const QStringList lines = pdfLines(pdfText(file, page));
        QVERIFY2(lines.first().startsWith(QStringLiteral("Fiche LONGUE")), qPrintable(lines.first()));
        QVERIFY(lines.contains(QStringLiteral("Libellé Montant")));
        QVERIFY(lines.last().endsWith(QStringLiteral("Page %1/%2").arg(page).arg(summary.pages)));
    }
    const QStringList last = pdfLines(pdfText(file, summary.pages));
    QVERIFY(last.first().startsWith(QStringLiteral("Fiche SUIVANTE")));
    // The total counts all 150 lines of 1.00 across the pages.
    QVERIFY(pdfLines(pdfText(file)).contains(QStringLiteral("Total : 150 ligne(s) 150.00")));
}

void TestReportSections::noRecordSaysSo()
{
    SheetReport report;
    const QStringList lines = pdfLines(pdfText(render(report)));
    QVERIFY(lines.contains(QStringLiteral("Aucune donnée à imprimer sur cette période")));
    // With no record at all, not even a list title is printed.
    QVERIFY(!lines.contains(QStringLiteral("Lignes")));
}

void TestReportSections::moreListsThanAllowedAreRefused()
{
    SheetReport report;
    report.records = {{QStringLiteral("TROP"), {}, {}}};
    // SheetReport already has two lists, so MaxDetailLists − 1 extras makes one list more than
    // allowed. That must throw and leave no file behind. MaxDetailLists − 2 extras reaches the
    // limit exactly and renders.
    report.extraLists = MasterSections::MaxDetailLists - 1;   // two lists of its own
    const QString path = m_dir.filePath(QStringLiteral("refused.pdf"));
    QVERIFY_THROWS_EXCEPTION(store::StoreError, renderToPdf(report, path));
    QVERIFY(!QFile::exists(path));
    report.extraLists = MasterSections::MaxDetailLists - 2;
    renderToPdf(report, path);
    QVERIFY(QFile::exists(path));
}

QTEST_MAIN(TestReportSections)
#include "tst_reportsections.moc"
