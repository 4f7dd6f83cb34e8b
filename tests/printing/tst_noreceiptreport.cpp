// The printed list of new policies without receipt: the routine's policies for the days
// asked, with their client, counted at the end; and the preview the list's
// "Imprimer..." opens.

#include "policies/NoReceiptReport.h"
#include "policies/ui/NoReceiptPrint.h"
#include "printing/PdfText.h"
#include "printing/ReportRenderer.h"
#include "support/ModalAnswers.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QtTest>

using support::pdfLines;
using support::pdfText;
using support::sql;

namespace {

// Each client's file number is 500 plus its client number, so client 2 is printed as 502 at the
// start of its row in the list checked below.
void addClient(store::Database &db, int number, const QString &nom, const QString &prenom)
{
    sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NUM_DOSSIER, NOM, PRENOM) VALUES (?, ?, ?, ?)"),
        {number, 500 + number, nom, prenom});
}

// The effect date is always the day after the made date and the fraction is always 12, which is
// why the expected row ends "20/05/2024 21/05/2024 … 12". The situation defaults to ENCO, and only
// AN00004 is given another.
void addPolicy(store::Database &db, const QString &number, int client, const QDate &made,
               const QString &situation = QStringLiteral("ENCO"))
{
    sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, SITUATION, DATE_REALI, DATE_EFFET,"
                           " FRACTION, COMPAGNIE) VALUES (?, ?, ?, ?, ?, 12, 'AXA')"),
        {number, client, situation, made.toString(Qt::ISODate), made.addDays(1).toString(Qt::ISODate)});
}

// A fixed reference day keeps the windows the same on every run: 10 days back from 20/05/2024
// starts the period on 10/05/2024, as the "ten days" row expects.
const QDate Today(2024, 5, 20);

}  // namespace

class TestNoReceiptReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsTheNewPoliciesOfTheDaysAsked_data();
    void listsTheNewPoliciesOfTheDaysAsked();
    void printButtonOpensThePreview();

private:
    // Holds the PDFs written by the tests; QTemporaryDir deletes it with its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

void TestNoReceiptReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A QSKIP in initTestCase skips every test function of the class, not only this one.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

// AN00001 (made 10 days back) falls inside a 10-day window, and AN00003 (11 days back) only inside
// an 11-day one. With one day, only AN00002 (made today) is left. The listed order is the expected
// print order, latest made first.
void TestNoReceiptReport::listsTheNewPoliciesOfTheDaysAsked_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("countLine");
    QTest::addColumn<QString>("period");
    QTest::newRow("ten days") << 10 << QStringList{"AN00002", "AN00001"} << "2 polices sans quittance"
                              << "Polices réalisées du 10/05/2024 au 20/05/2024 (10 jours)";
    QTest::newRow("eleven days") << 11 << QStringList{"AN00002", "AN00001", "AN00003"} << "3 polices sans quittance"
                                 << "Polices réalisées du 09/05/2024 au 20/05/2024 (11 jours)";
    QTest::newRow("one day") << 1 << QStringList{"AN00002"} << "1 police sans quittance"
                             << "Polices réalisées du 19/05/2024 au 20/05/2024 (1 jour)";
}

void TestNoReceiptReport::listsTheNewPoliciesOfTheDaysAsked()
{
    QFETCH(int, days);
    QFETCH(QStringList, listed);
    TestFirm firm;
    store::Database &db = firm.db();
    // The first PDF line must start with this name, as checked after rendering.
    sql(db, QStringLiteral("UPDATE codes_cab.INFOS_CAB SET NOM = 'Cabinet Émile Noël'"));
    addClient(db, 1, QStringLiteral("LEFÈVRE"), QStringLiteral("Zoé"));
    addClient(db, 2, QStringLiteral("MARTIN"), QStringLiteral("Jérôme"));
    addPolicy(db, QStringLiteral("AN00001"), 1, Today.addDays(-10));
    addPolicy(db, QStringLiteral("AN00002"), 2, Today);
    addPolicy(db, QStringLiteral("AN00003"), 1, Today.addDays(-11));
    // Although it was made today and falls inside every window, a policy in situation RESI must
    // never be listed.
    addPolicy(db, QStringLiteral("AN00004"), 1, Today, QStringLiteral("RESI"));
    addPolicy(db, QStringLiteral("AN00005"), 2, Today);
    // A COMPTA row for AN00005 must keep it out of the list, even though it was made today in
    // situation ENCO.
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE) VALUES ('AN00005')"));

    policies::NoReceiptReport report(db, days, Today);
    const QString file = m_dir.filePath(QStringLiteral("sans-quittance-%1.pdf").arg(days));
    // The render's row count must match the number of policies expected in the list, before the
    // text is even read.
    QCOMPARE(printing::renderToPdf(report, file).rows, listed.size());
    const QString text = pdfText(file);
    const QStringList lines = pdfLines(text);
    QVERIFY(lines.first().startsWith(QStringLiteral("Cabinet Émile Noël")));
    QVERIFY(lines.contains(QStringLiteral("Affaires nouvelles sans quittance")));
    QFETCH(QString, period);
    QVERIFY2(lines.contains(period), qPrintable(text));
    // Latest made first; the client's names and file number beside each.
    int last = -1;
    for (const QString &number : listed) {
        const int at = text.indexOf(number);
        QVERIFY2(at > last, qPrintable(number));
        last = at;
    }
    for (const char *absent : {"AN00004", "AN00005"})
        QVERIFY(!text.contains(QLatin1String(absent)));
    // A full row reads: file number, policy, company, made date, effect date, client name and
    // first name, fraction.
    QVERIFY(lines.contains(QStringLiteral("502 AN00002 AXA 20/05/2024 21/05/2024 MARTIN Jérôme 12")));
    // The count closes the list, just above the page footer.
    QFETCH(QString, countLine);
    // The line before the last is the count, and the last line is the page footer.
    QCOMPARE(lines.at(lines.size() - 2), countLine);
    QVERIFY(lines.last().endsWith(QStringLiteral("Page 1/1")));
}

void TestNoReceiptReport::printButtonOpensThePreview()
{
    TestFirm firm;
    store::Database &db = firm.db();
    addClient(db, 1, QStringLiteral("LEFÈVRE"), QStringLiteral("Zoé"));
    addPolicy(db, QStringLiteral("AN00001"), 1, QDate::currentDate());
    // Stays at -1 if no preview dialog reaches the handler, which makes the final comparison fail.
    int pages = -1;
    // The handler reads the preview's page count from the widget inside the dialog, then closes
    // the modal so that printNoReceiptList can return.
    support::ModalAnswers answers({[&pages](QWidget *w) {
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(w))
            if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                pages = widget->pageCount();
        w->close();
    }});
    // No reference day is passed here, so the policy above is made on the real current date to
    // fall inside the 10 days.
    policies::printNoReceiptList(db, nullptr, 10);
    // One title is recorded per modal shown, so exactly one preview must open.
    QCOMPARE(answers.titles, QStringList{QStringLiteral("Aperçu – Affaires nouvelles sans quittance")});
    QCOMPARE(pages, 1);
}

QTEST_MAIN(TestNoReceiptReport)
#include "tst_noreceiptreport.moc"
