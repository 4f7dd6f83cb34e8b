// The journal printout ("Edition des journaux..."): the lines of one journal over whole
// days, its totals, every journal on its own pages, the dialog that chooses and previews
// it, and `ardo-admin report` writing it to PDF.

#include "ledger/JournalEntries.h"
#include "ledger/JournalReport.h"
#include "ledger/ui/JournalPrintDlg.h"
#include "printing/PdfText.h"
#include "printing/ReportRegistry.h"
#include "printing/ReportRenderer.h"
#include "receipts/BooksFixture.h"
#include "support/AdminRun.h"
#include "support/ModalAnswers.h"

#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QtTest>

using namespace books;
using support::pdfLines;
using support::pdfText;

namespace {

// Posts one entry through the ledger with code REC, its standard label and means "C"; the amount
// text goes through eur.
void enter(Books &b, const char *journal, const char *account, const char *side, const char *amount, const QDateTime &when)
{
    ledger::EntryInput in;
    in.journal = QString::fromLatin1(journal);
    in.account = QString::fromLatin1(account);
    in.side = QString::fromLatin1(side);
    in.amount = eur(amount);
    in.code = QStringLiteral("REC");
    in.label = ledger::operationLabel(in.code);
    in.valueDate = when;
    in.means = QStringLiteral("C");
    ledger::enterEntry(b.db, in);
}

// Times default to 10:00, so only the edge-of-period entries give an explicit hour.
QDateTime at(int y, int m, int d, int h = 10, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// March 2024 in the first bank journal: a receipt of 100.00 from DUPONT and a payment of
// 25.50 to MARTIN late on the last day; around it, lines outside the period or journal.
void fillMarch(Books &b)
{
    // An accent and an ampersand in the firm's name check that the header prints them unchanged.
    b.sql("UPDATE codes_cab.INFOS_CAB SET NOM = 'Cabinet Lefèvre & Associés'");
    enter(b, Bank, ClientA, "R", "100.00", at(2024, 3, 15));
    // 23:30 on the 31st must still count, so the period has to run to the end of its last day.
    enter(b, Bank, ClientB, "D", "25.50", at(2024, 3, 31, 23, 30));
    // One minute before the period, the day after it and another journal: none of these must
    // print.
    enter(b, Bank, ClientA, "R", "666.00", at(2024, 2, 29, 23, 59));
    enter(b, Bank, ClientA, "R", "777.00", at(2024, 4, 1, 0, 0));
    enter(b, Bank2, ClientB, "R", "555.00", at(2024, 3, 20));
}


using Run = support::AdminRun;
using support::runAdmin;

}  // namespace

class TestJournalReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Skips every test when pdftotext is missing, since each check reads the PDF back through it.
    void initTestCase();

    void journalOfThePeriodWithItsTotals();
    void everyJournalOnItsOwnPages();
    void periodWithoutLinesPrintsTheEmptyText();

    void dialogTicksOneJournalAtATime();
    void dialogSaysWhenThePeriodHasNoLine();
    void dialogPreviewsTheChosenJournal();

    void commandListsTheReports();
    void commandWritesThePdf();
    void commandRefusesWhatItCannotPrint_data();
    void commandRefusesWhatItCannotPrint();

private:
    QTemporaryDir m_dir;
};

void TestJournalReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void TestJournalReport::journalOfThePeriodWithItsTotals()
{
    Books b;
    fillMarch(b);
    ledger::JournalReport report(b.db, QString::fromLatin1(Bank), QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Each of the two March entries in this journal gives two lines, its account's and the bank's
    // counterpart, which makes 4.
    QCOMPARE(report.lineCount(), 4);   // two entries, each with its line on the bank

    const QString file = m_dir.filePath(QStringLiteral("mars.pdf"));
    const printing::RenderSummary summary = printing::renderToPdf(report, file);
    QCOMPARE(summary.rows, 4);
    QCOMPARE(summary.pages, 1);
    const QString text = pdfText(file);
    const QStringList lines = pdfLines(text);

    // The first non-blank line starts with the firm name set in fillMarch.
    QVERIFY2(lines.first().startsWith(QStringLiteral("Cabinet Lefèvre & Associés")), qPrintable(lines.first()));
    QVERIFY(lines.contains(QStringLiteral("Journal de Banque 51200001 – BANQUE POPULAIRE")));
    QVERIFY(lines.contains(QStringLiteral("du 01/03/2024 au 31/03/2024")));
    QVERIFY(lines.contains(QStringLiteral("N° série Date règ. N° Compte Nom Code Libellé Obs Débit Crédit V")));
    // The line late on the last day is in; the days around and the other journal are not.
    QVERIFY(text.contains(QStringLiteral("31/03/2024")));
    QVERIFY(text.contains(QStringLiteral("MARTIN")));
    // These amounts, and the other bank's name, belong only to entries outside the period or
    // journal.
    for (const char *outside : {"666.00", "777.00", "555.00", "CREDIT MUTUEL"})
        QVERIFY2(!text.contains(QLatin1String(outside)), outside);
    // By value date: DUPONT's entry before MARTIN's.
    QVERIFY(text.indexOf(QStringLiteral("DUPONT")) < text.indexOf(QStringLiteral("MARTIN")));
    // 100.00 + 25.50 = 125.50 appears on both sides, because each entry's bank line balances its
    // account line over the 4 lines.
    QVERIFY(lines.contains(QStringLiteral("Total du journal 51200001 (4 écritures) 125.50 125.50")));
    QVERIFY(text.contains(QStringLiteral("Page 1/1")));
    QVERIFY(!text.contains(QStringLiteral("Total général")));   // one journal: its own total only
}

void TestJournalReport::everyJournalOnItsOwnPages()
{
    Books b;
    fillMarch(b);
    // An empty journal code prints every journal. Only the two journals with March lines take a
    // page each, so there are 2 pages.
    ledger::JournalReport report(b.db, QString(), QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QString file = m_dir.filePath(QStringLiteral("tous.pdf"));
    QCOMPARE(printing::renderToPdf(report, file).pages, 2);

    const QString first = pdfText(file, 1);
    const QString second = pdfText(file, 2);
    QVERIFY(first.contains(QStringLiteral("BANQUE POPULAIRE")) && !first.contains(QStringLiteral("555.00")));
    QVERIFY(second.contains(QStringLiteral("Journal de Banque 51200002 – CREDIT MUTUEL")));
    QVERIFY(second.contains(QStringLiteral("555.00")));
    // Each journal numbers its own pages.
    QVERIFY(first.contains(QStringLiteral("Page 1/1")) && second.contains(QStringLiteral("Page 1/1")));
    QVERIFY(pdfLines(second).contains(QStringLiteral("Total du journal 51200002 (2 écritures) 555.00 555.00")));
    // The grand total follows the last journal: 4 + 2 = 6 lines and 125.50 + 555.00 = 680.50 on
    // each side.
    QVERIFY(pdfLines(second).contains(QStringLiteral("Total général (6 écritures) 680.50 680.50")));
}

void TestJournalReport::periodWithoutLinesPrintsTheEmptyText()
{
    Books b;
    fillMarch(b);
    ledger::JournalReport report(b.db, QString::fromLatin1(Bank), QDate(2024, 5, 1), QDate(2024, 5, 31));
    // No entry of fillMarch falls in May.
    QCOMPARE(report.lineCount(), 0);
    const QString file = m_dir.filePath(QStringLiteral("mai.pdf"));
    QCOMPARE(printing::renderToPdf(report, file).rows, 0);
    QVERIFY(pdfText(file).contains(QStringLiteral("Aucune donnée à imprimer sur cette période")));
}

// --- The dialog ------------------------------------------------------------------------------

void TestJournalReport::dialogTicksOneJournalAtATime()
{
    Books b;
    ledger::TImpJournauxBanque dlg(b.db);
    QListWidget *list = dlg.journalList();
    // The count of 5 is the number of journals in the Books fixture.
    QCOMPARE(list->count(), 5);
    // On opening, the first journal is ticked and both dates are today.
    QCOMPARE(dlg.chosenJournal(), QString::fromLatin1(Bank));   // the first, on opening
    QCOMPARE(dlg.from(), QDate::currentDate());
    QCOMPARE(dlg.to(), QDate::currentDate());

    // Ticking a third item makes it the chosen journal; the count below checks that the first one
    // was unticked.
    list->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(dlg.chosenJournal(), list->item(2)->data(Qt::UserRole).toString());
    int ticked = 0;
    for (int i = 0; i < list->count(); ++i)
        ticked += list->item(i)->checkState() == Qt::Checked;
    QCOMPARE(ticked, 1);
}

void TestJournalReport::dialogSaysWhenThePeriodHasNoLine()
{
    Books b;
    fillMarch(b);
    ledger::TImpJournauxBanque dlg(b.db);
    dlg.show();
    // Dates typed as text in day/month/year order, as a user would enter them.
    dlg.fromEdit()->setText(QStringLiteral("01/05/2024"));
    dlg.toEdit()->setText(QStringLiteral("31/05/2024"));
    // Each modal window that opens is recorded and closed at once, so the click returns.
    support::ModalAnswers answers({[](QWidget *w) { w->close(); }});
    QTest::mouseClick(dlg.previewButton(), Qt::LeftButton);
    // The only modal shown is the no-entries message, and the title check below confirms no
    // preview opened.
    QCOMPARE(answers.messages, QStringList{ledger::noEntriesMessage()});
    QVERIFY(!answers.titles.contains(QStringLiteral("Aperçu – Journal de Banque 51200001 – BANQUE POPULAIRE")));
}

void TestJournalReport::dialogPreviewsTheChosenJournal()
{
    Books b;
    fillMarch(b);
    ledger::TImpJournauxBanque dlg(b.db);
    dlg.show();
    dlg.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 31));
    dlg.chooseJournal(QString::fromLatin1(Bank2));
    int previewPages = -1;
    // Reads the page count from the preview's widget before closing it, to prove the report was
    // painted.
    support::ModalAnswers answers({[&previewPages](QWidget *w) {
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w)) {
            // The preview painted the report: one page for this journal.
            if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                previewPages = widget->pageCount();
        }
        w->close();
    }});
    QTest::mouseClick(dlg.previewButton(), Qt::LeftButton);
    // The preview's title names the chosen second journal, not the first one ticked on opening.
    QCOMPARE(answers.titles, QStringList{QStringLiteral("Aperçu – Journal de Banque 51200002 – CREDIT MUTUEL")});
    QCOMPARE(previewPages, 1);
}

// --- ardo-admin report -----------------------------------------------------------------------

void TestJournalReport::commandListsTheReports()
{
    Books b;
    // With no report name, the command lists the registry's reports, and each name must appear on
    // its output.
    const Run run = runAdmin({QStringLiteral("report"), b.firm.dataRoot()});
    QCOMPARE(run.exitCode, 0);
    const QStringList names = printing::reportRegistry().names();
    QVERIFY(names.contains(ledger::JournalReport::reportName()));
    for (const QString &name : names)
        QVERIFY2(run.out.contains(name), qPrintable(run.out));
}

void TestJournalReport::commandWritesThePdf()
{
    Books b;
    fillMarch(b);
    const QString file = m_dir.filePath(QStringLiteral("cli.pdf"));
    // "--from" in day/month/year and "--to" in ISO form must both parse. No journal is named, so
    // every journal prints and the grand total is expected.
    const Run run = runAdmin({QStringLiteral("report"), b.firm.dataRoot(), QStringLiteral("JournalBanque"),
                              QStringLiteral("--from"), QStringLiteral("01/03/2024"), QStringLiteral("--to"),
                              QStringLiteral("2024-03-31"), QStringLiteral("--pdf"), file});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString text = pdfText(file);
    QVERIFY(text.contains(QStringLiteral("du 01/03/2024 au 31/03/2024")));
    QVERIFY(pdfLines(text).contains(QStringLiteral("Total général (6 écritures) 680.50 680.50")));
    // Only cli.pdf matches the prefix, so writing the PDF leaves no other file beside it.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("cli*")}, QDir::Files), QStringList{"cli.pdf"});
}

void TestJournalReport::commandRefusesWhatItCannotPrint_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");
    // Each row gives the words after the data root and the text expected on the error output.
    QTest::newRow("unknown report") << QStringList{"Inconnu", "--pdf", "x.pdf"} << "état inconnu : Inconnu";
    QTest::newRow("no file") << QStringList{"JournalBanque"} << "indiquez le fichier PDF";
    // February has no 31st, so the date is refused rather than rolled over.
    QTest::newRow("bad date") << QStringList{"JournalBanque", "--from", "31/02/2024", "--pdf", "x.pdf"}
                              << "date incorrecte : 31/02/2024";
    QTest::newRow("period backwards") << QStringList{"JournalBanque", "--from", "02/03/2024", "--to", "01/03/2024",
                                                     "--pdf", "x.pdf"}
                                      << "la période se termine avant de commencer.";
    QTest::newRow("file without report") << QStringList{"--pdf", "x.pdf"} << "indiquez le nom de l'état";
}

void TestJournalReport::commandRefusesWhatItCannotPrint()
{
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    Books b;
    // x.pdf becomes a path inside the temporary directory, so the check at the end looks where the
    // command would have written.
    for (QString &w : words)
        if (w == QLatin1String("x.pdf"))
            w = m_dir.filePath(QStringLiteral("refused.pdf"));
    const Run run = runAdmin(QStringList{QStringLiteral("report"), b.firm.dataRoot()} + words);
    // Each refusal must exit with 1, print its message and create no file.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("refused.pdf"))));
}

QTEST_MAIN(TestJournalReport)
#include "tst_journalreport.moc"
