// The business lists of the "Impression" menu on one small firm: for each kind, the rows
// and the totals a user reads, the CSV holding the same rows as the PDF; the periods the
// dialog proposes, the companies and introducers it offers, its buttons with every company
// unticked, and `ardo-admin report` with its options and --csv.

#include "printing/PdfText.h"
#include "printing/ReportCsv.h"
#include "printing/ReportRenderer.h"
#include "sheets/BusinessLists.h"
#include "sheets/ui/ImpressionDlg.h"
#include "support/AdminRun.h"
#include "support/Screenshots.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace sheets;
using support::pdfLines;
using support::pdfText;
using support::sql;

namespace {

// Inserts one policy with the same premium in PRIME_TTC_AN and PRIME_TTC_FRA. situation, nextTerm
// and collection are QVariant so a case can store NULL, as P4's situation, P5's next term and P3's
// collection do.
void policy(store::Database &db, const QString &number, int client, const QString &name, const QVariant &situation,
            const QString &company, const QString &effect, const QVariant &nextTerm, int fraction, const QVariant &collection,
            const QString &introducer, double premium)
{
    sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, SITUATION, COMPAGNIE, DATE_EFFET,"
                           " QUITERM, FRACTION, ENC_CONFIE, APPORTEUR, PRIME_TTC_AN, PRIME_TTC_FRA)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {number, client, name, situation, company, effect, nextTerm, fraction, collection, introducer, premium, premium});
}

// Inserts a receipt line; day is the payment timestamp for DATE_JOUR and stays NULL on unpaid
// ones.
void receipt(store::Database &db, const QString &policy, const QString &code, const QString &company, const QString &account,
             const QString &due, double total, double paid, double left, const QString &situation, const QString &entrusted,
             const QVariant &day = QVariant())
{
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, CODE, CIE, NUM_COMPTE, ECHEANCE, TOT_DEBIT, PAYE,"
                           " NET_CLIENT, SITUATION, CONFIE, DATE_JOUR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {policy, code, company, account, due, total, paid, left, situation, entrusted, day});
}

// Inserts a settled receipt on account 41100001 with code TE and TOT_DEBIT 100. commission goes to
// CIO_TOT, and the expected introducer amounts are percentages of it.
void settled(store::Database &db, const QString &policy, const QString &company, const QString &due, double commission)
{
    sql(db, QStringLiteral("INSERT INTO compta.COMPTAR (NUM_POLICE, CODE, CIE, NUM_COMPTE, ECHEANCE, CIO_TOT, TOT_DEBIT)"
                           " VALUES (?, 'TE', ?, '41100001', ?, ?, 100)"),
        {policy, company, due, commission});
}

// Inserts an OD accounting movement; date may carry a time, as the 17:00 one on 15 June does.
void movement(store::Database &db, const QString &account, const QString &date, const QString &label, double debit,
              double credit)
{
    sql(db, QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT)"
                           " VALUES (?, ?, 'OD', ?, ?, ?)"),
        {account, date, label, debit, credit});
}

// The firm every case reads; "today" is 15/06/2024.
void fillFirm(store::Database &db)
{
    // Only AXA and GAN get a label here; MMA appears only on P5 and on receipt PX, written there
    // as 'mma '.
    for (const auto &[code, label] : {std::pair{"AXA", "Axa France"}, std::pair{"GAN", "Gan Assurances"}})
        sql(db, QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES (?, ?)"), {code, label});
    // File numbers 7, 3 and 12 are out of client order, so the file-number list must sort them to
    // 3, 7, 12.
    sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NUM_DOSSIER, NOM, PRENOM, NUM_COMPTE) VALUES"
                           " (1, 7, 'DURAND', 'Luc', '41100001'), (2, 3, 'MARTIN', 'Eve', '41100002'),"
                           " (3, 12, 'PETIT', 'Paul', '41100003')"));

    // For new business from 1 to 15 June, P1 and P3 start inside the period; so does P2, but it is
    // cancelled (Resi), which leaves 100 + 50 = 150.
    policy(db, "P1", 1, "DURAND", "ENCO", "AXA", "2024-06-10", "2024-06-20", 1, "O", "jean", 100);
    policy(db, "P2", 2, "MARTIN", "Resi", "GAN", "2024-06-02", "2024-06-05", 12, "O", "PAUL", 200);
    // P3's company is in lower case and its collection is NULL, yet the GAN filter and the default
    // without-receipt list must both still find it.
    policy(db, "P3", 2, "MARTIN", "ENCO", "gan", "2024-06-12", "2024-06-25", 4, QVariant(), "", 50);
    // P4 has ENC_CONFIE N and a term on 10 June; it is expected only when direct debits are kept.
    policy(db, "P4", 1, "DURAND", QVariant(), "AXA", "2024-05-01", "2024-06-10", 2, "N", "", 80);
    policy(db, "P5", 3, "PETIT", "RESI", "MMA", "2020-01-01", QVariant(), 1, "O", "PAUL", 300);
    // P6's term on 18 June has a receipt due that day, so it is not expected among policies
    // without receipt. P7 is monthly (fraction 12) and is expected only when monthly ones are
    // kept.
    policy(db, "P6", 3, "PETIT", "ENCO", "AXA", "2022-01-01", "2024-06-18", 1, "O", "", 10);
    policy(db, "P7", 3, "PETIT", "ENCO", "AXA", "2022-01-01", "2024-06-12", 12, "O", "", 12);
    // Terminations: P5 has two, on 1 March and 3 June, and only the latest counts, so a March
    // window finds nothing. P1's MODI is not a termination.
    sql(db, QStringLiteral("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, DATE_EFFET, CODE_SITUATION) VALUES"
                           " ('P2', 1, '2024-06-04', 'resi'), ('P5', 1, '2024-03-01', 'RESI'), ('P5', 2, '2024-06-03', 'RESI'),"
                           " ('P1', 1, '2024-06-11', 'MODI')"));
    // Retrocession rate and number of years per introducer; the empty code is not expected among
    // the dialog's introducer choices.
    sql(db, QStringLiteral("INSERT INTO polices.APPORTEURS (CODE, LIBELLE, POURCENTAGE, NB_RETROCESSION) VALUES"
                           " ('JEAN', 'Jean Bon', 0.1, 2), ('PAUL', 'Paul Ho', 0.25, 1), ('', 'Sans code', 0.5, 9)"));

    // For January to 15 June, the positive entrusted receipts with money left are P1's 100 and 20
    // and PX's 40. P3's -20 is a refund, P3's 60 is not entrusted, and P4's and P6's due dates
    // fall outside the period.
    receipt(db, "P1", "TE", "AXA", "41100001", "2024-02-01", 100, 0, 100, "I", "O");
    receipt(db, "P1", "TE", "AXA", "41100001", "2024-03-01", 50, 30, 20, "a", "o", "2024-03-05T10:00:00");
    receipt(db, "P3", "RB", "gan", "41100002", "2024-04-01", -20, 0, -20, "W", "O");
    // P2 is paid at 18:30 on 15 June, so a period ending that day must include the whole day.
    receipt(db, "P2", "TE", "GAN", "41100002", "2024-05-01", 80, 80, 0, "R", "O", "2024-06-15T18:30:00");
    receipt(db, "P3", "TE", "GAN", "41100002", "2024-05-15", 60, 0, 60, "I", "N");
    receipt(db, "PX", "TE", "mma ", "41100003", "2024-06-01", 40, 0, 40, "I", "O");
    receipt(db, "P4", "TE", "AXA", "41100001", "2023-12-31", 70, 0, 70, "I", "O");
    receipt(db, "P6", "TE", "AXA", "41100003", "2024-06-18", 10, 0, 10, "I", "O");

    // For 41100001, only the D deposit of 15 is expected to show; neither the U one nor the 1000
    // with no account is expected.
    sql(db, QStringLiteral("INSERT INTO compta.ACOMPTES (NUM_COMPTE, MONTANT, SITUATION) VALUES"
                           " ('41100001', 15, 'D'), ('41100001', 99, 'U'), (NULL, 1000, 'D'), ('41100002', 5, 'd')"));

    // 20 of commission for P1 at JEAN's 0.1 and 30 for P2 at PAUL's 0.25 give the expected 2.00
    // and 7.50; P5's 50 is not expected in the list.
    settled(db, "P1", "AXA", "2024-04-01", 20);
    settled(db, "P2", "GAN", "2024-05-01", 30);
    settled(db, "P5", "MMA", "2024-02-01", 50);

    // Within January to 15 June these lines give 20 and 30 of commission, 45.50 of telephone and
    // 100 of fees. The 2023 commission lies before every period used, and the client-account line
    // is expected in none of these lists.
    movement(db, "70600001", "2024-02-01", "Commission AXA", 0, 20);
    movement(db, "70600002", "2024-06-15T17:00:00", "Commission GAN", 0, 30);
    movement(db, "70600001", "2023-12-31", "Commission ancienne", 0, 99);
    movement(db, "62600000", "2024-03-01", "Téléphone", 45.5, 0);
    movement(db, "70800000", "2024-04-01", "Honoraires", 0, 100);
    movement(db, "41100001", "2024-04-01", "Client", 10, 0);

    // The chart of a new firm is replaced by three accounts.
    sql(db, QStringLiteral("DELETE FROM compta.NCOMPTE"));
    // Only 51200000 and 70600001 are expected in the accounts list, with totals of 5 debit, 20
    // credit and -15 balance.
    sql(db, QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, LIB1, DEBIT, CREDIT, SOLDE) VALUES"
                           " ('41100001', 'DURAND', 10, 0, 10), ('70600001', 'Commissions AXA', 0, 20, -20),"
                           " ('51200000', 'Banque', 5, 0, 5)"));
}

// Reads a written CSV as lines split on CRLF and drops the empty piece after the last terminator.
// An unreadable file yields an empty list, which then fails the callers' size checks.
QStringList csvLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

class TestBusinessLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listRowsAndTotals_data();
    void listRowsAndTotals();
    void fileNumbersEndWithFreeNumbers();
    void periodsProposed_data();
    void periodsProposed();
    void companiesAndIntroducersOffered();
    void requestsRefused_data();
    void requestsRefused();
    void listsFollowTheUsersRights_data();
    void listsFollowTheUsersRights();
    void dialogNeedsATickedCompany();
    void dialogSaysWhenNothingToPrint();
    void adminReportWritesCsvAndPdf();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestFirm> m_firm;
};

// The PDF checks read text through pdftotext, so the whole case is skipped when it is not
// installed. The firm is built and filled once and shared by every test.
void TestBusinessLists::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    m_firm = std::make_unique<TestFirm>();
    fillFirm(m_firm->db());
}

// Each row sets a list kind and period, a company filter, and one option string routed by the
// kind's flags. It also gives the CSV column to read from each data row, the values expected there
// in order, and one total line the PDF must show.
void TestBusinessLists::listRowsAndTotals_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("companies");   // "*": every company, no filter
    QTest::addColumn<QString>("option");          // account, introducer, or "mensuels"/"prelevements" kept
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("total");           // a line of the PDF

    const QDate june1(2024, 6, 1), june15(2024, 6, 15), jan1(2024, 1, 1), june30(2024, 6, 30);
    const QStringList all{"*"};
    auto k = [](ListKind kind) { return int(kind); };

    QTest::newRow("new business, cancelled ones of any case left out")
        << k(ListKind::NewBusiness) << june1 << june15 << all << "" << 0 << QStringList{"P1", "P3"} << "Total : 2 polices 150.00";
    QTest::newRow("new business of one company")
        << k(ListKind::NewBusiness) << june1 << june15 << QStringList{"AXA"} << "" << 0 << QStringList{"P1"} << "Total : 1 police 100.00";
    QTest::newRow("new business, company codes ignore case")
        << k(ListKind::NewBusiness) << june1 << june15 << QStringList{"GAN"} << "" << 0 << QStringList{"P3"} << "Total : 1 police 50.00";
    QTest::newRow("terminated once each, with their latest termination")
        << k(ListKind::Terminated) << june1 << june15 << all << "" << 0 << QStringList{"P5", "P2"} << "Total : 2 polices 500.00";
    QTest::newRow("terminated, an earlier termination replaced by the latest")
        << k(ListKind::Terminated) << QDate(2024, 3, 1) << QDate(2024, 3, 31) << all << "" << 0 << QStringList{}
        << "Aucune donnée à imprimer sur cette période";
    QTest::newRow("terminated of one company")
        << k(ListKind::Terminated) << june1 << june15 << QStringList{"GAN"} << "" << 0 << QStringList{"P2"} << "Total : 1 police 200.00";
    // 100 + 50 + 40 = 190 billed, 30 paid and 160 left, from P1's two receipts and PX's one.
    QTest::newRow("unpaid positive, entrusted, by account")
        << k(ListKind::UnpaidPositive) << jan1 << june15 << all << "" << 3 << QStringList{"P1", "P1", "PX"}
        << "Total général : 3 quittances 190.00 30.00 160.00";
    // Column 10 repeats the account's deposits on each of its receipt rows: 15.00 for both rows of
    // 41100001, empty for PX.
    QTest::newRow("unpaid positive, deposits of the account beside its receipts")
        << k(ListKind::UnpaidPositive) << jan1 << june15 << all << "" << 10 << QStringList{"15.00", "15.00", ""}
        << "Total 41100001 : 2 quittances 150.00 30.00 120.00";
    QTest::newRow("unpaid positive of one account")
        << k(ListKind::UnpaidPositive) << jan1 << june15 << all << "41100003" << 3 << QStringList{"PX"}
        << "Total général : 1 quittance 40.00 0.00 40.00";
    // Adds P3's -20 refund: 190 - 20 = 170 billed and 160 - 20 = 140 left.
    QTest::newRow("unpaid of every sign, by company")
        << k(ListKind::Unpaid) << jan1 << june15 << all << "" << 3 << QStringList{"P1", "P1", "P3", "PX"}
        << "Total général : 4 quittances 170.00 30.00 140.00";
    QTest::newRow("unpaid of one company, its refund included")
        << k(ListKind::Unpaid) << jan1 << june15 << QStringList{"gan"} << "" << 3 << QStringList{"P3"}
        << "Total GAN : 1 quittance -20.00 0.00 -20.00";
    // P1's 50 with 30 paid, plus P2's 80 fully paid, give 130 and 110.
    QTest::newRow("paid, the last day's evening included")
        << k(ListKind::Paid) << jan1 << june15 << all << "" << 3 << QStringList{"P1", "P2"} << "Total : 2 quittances 130.00 110.00";
    QTest::newRow("paid of one account")
        << k(ListKind::Paid) << jan1 << june15 << all << "41100002" << 3 << QStringList{"P2"} << "Total : 1 quittance 80.00 80.00";
    // 20 × 0.1 = 2.00 and 30 × 0.25 = 7.50 give 9.50 on 50.00 of commission.
    QTest::newRow("retroceded while the policy's years last")
        << k(ListKind::IntroducerCommissions) << jan1 << june15 << all << "" << 1 << QStringList{"P1", "P2"}
        << "Total général : 2 lignes 50.00 9.50";
    QTest::newRow("retroceded to one introducer, code of any case")
        << k(ListKind::IntroducerCommissions) << jan1 << june15 << all << "paul" << 7 << QStringList{"25.00"}
        << "Total PAUL : 1 ligne 30.00 7.50";
    // 20 + 30 credited with no debit, so the balance is 0 - 50 = -50.
    QTest::newRow("commissions received")
        << k(ListKind::CommissionsReceived) << jan1 << june15 << all << "" << 3 << QStringList{"Commission AXA", "Commission GAN"}
        << "Total général : 2 lignes 0.00 50.00 -50.00";
    QTest::newRow("expenses")
        << k(ListKind::Expenses) << jan1 << june15 << all << "" << 3 << QStringList{"Téléphone"}
        << "Total général : 1 ligne 45.50 0.00 45.50";
    QTest::newRow("income")
        << k(ListKind::Income) << jan1 << june15 << all << "" << 3 << QStringList{"Commission AXA", "Commission GAN", "Honoraires"}
        << "Total général : 3 lignes 0.00 150.00 -150.00";
    // P1 and P3 fall due on 20 and 25 June with no receipt. Rows are expected in due-date order,
    // so a kept P7 (12 June) or P4 (10 June) comes first and adds 12 or 80 to the 150.
    QTest::newRow("without receipt, monthly and direct debit ignored")
        << k(ListKind::PoliciesWithoutReceipt) << june1 << june30 << all << "" << 0 << QStringList{"P1", "P3"}
        << "Total : 2 polices 150.00";
    QTest::newRow("without receipt, monthly ones kept")
        << k(ListKind::PoliciesWithoutReceipt) << june1 << june30 << all << "mensuels" << 0 << QStringList{"P7", "P1", "P3"}
        << "Total : 3 polices 162.00";
    QTest::newRow("without receipt, direct debits kept")
        << k(ListKind::PoliciesWithoutReceipt) << june1 << june30 << all << "prelevements" << 0 << QStringList{"P4", "P1", "P3"}
        << "Total : 3 polices 230.00";
    // 5 debit and 20 credit give -15; the 411 client account is left out.
    QTest::newRow("accounts other than clients'")
        << k(ListKind::Accounts) << QDate() << QDate() << all << "" << 0 << QStringList{"51200000", "70600001"}
        << "Total : 2 comptes 5.00 20.00 -15.00";
}

// Builds a request from the row and writes the report to CSV and PDF. It then checks the CSV
// header and key column, and the PDF's title, rows and total.
void TestBusinessLists::listRowsAndTotals()
{
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, companies);
    QFETCH(QString, option);
    QFETCH(int, keyColumn);
    QFETCH(QStringList, keys);
    QFETCH(QString, total);

    ListRequest r;
    r.kind = ListKind(kind);
    r.from = from;
    r.to = to;
    // For * the companies field stays unset, meaning no filter; an empty list would mean none
    // ticked, which requestError refuses for kinds that use companies.
    if (companies != QStringList{"*"})
        r.companies = companies;
    if (listKindInfo(r.kind).usesAccount)
        r.account = option;
    if (listKindInfo(r.kind).usesIntroducer)
        r.introducer = option;
    // Both ignore flags stay true except in the row that names one of them, matching the dialog's
    // default ticks.
    r.ignoreMonthly = option != QLatin1String("mensuels");
    r.ignoreDirectDebit = option != QLatin1String("prelevements");

    BusinessListReport report(m_firm->db(), r);
    const QString csv = m_dir.filePath(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
    const QString pdf = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    // writeReportCsv returns the number of data rows with the header excluded, so it must equal
    // the expected key count.
    QCOMPARE(printing::writeReportCsv(report, csv), keys.size());
    printing::renderToPdf(report, pdf);

    const QStringList lines = csvLines(csv);
    QCOMPARE(lines.size(), keys.size() + 1);
    QStringList captions;
    for (const printing::Column &c : report.layout().columns)
        captions << c.caption;
    // The header is the layout's captions joined with semicolons, in column order.
    QCOMPARE(lines.first(), captions.join(QLatin1Char(';')));
    QStringList found;
    for (const QString &line : lines.mid(1))
        found << line.split(QLatin1Char(';')).value(keyColumn);
    QCOMPARE(found, keys);

    // The PDF shows the same rows, in the same order, and the totals.
    const QStringList printed = pdfLines(pdfText(pdf));
    QVERIFY2(printed.contains(QString::fromUtf8(listKindInfo(r.kind).title)), qPrintable(printed.join('\n')));
    // at moves past each match, so the rows must appear in the PDF in CSV order. Empty cells are
    // dropped, since they print nothing, and the remaining cells are looked for as one
    // space-joined line.
    qsizetype at = 0;
    for (const QString &line : lines.mid(1)) {
        QStringList cells;
        for (const QString &cell : line.split(QLatin1Char(';')))
            if (!cell.isEmpty())
                cells << cell;
        const qsizetype where = printed.indexOf(cells.join(QLatin1Char(' ')), at);
        QVERIFY2(where >= 0, qPrintable(QStringLiteral("%1 not printed in\n%2").arg(cells.join(' '), printed.join('\n'))));
        at = where + 1;
    }
    QVERIFY2(printed.contains(total), qPrintable(printed.join('\n')));
}

// File numbers in use come sorted, 3, 7, 12, and then FreeFileNumbers blank lines follow, starting
// from 13, the number after the highest one used; 512 is expected on the last CSV line and in the
// PDF.
void TestBusinessLists::fileNumbersEndWithFreeNumbers()
{
    ListRequest r;
    r.kind = ListKind::FileNumbers;
    BusinessListReport report(m_firm->db(), r);
    const QString csv = m_dir.filePath(QStringLiteral("dossiers.csv"));
    QCOMPARE(printing::writeReportCsv(report, csv), 3 + FreeFileNumbers);
    const QStringList lines = csvLines(csv);
    QCOMPARE(lines.mid(0, 5), (QStringList{"N° dossier;N° client;Nom;Prénom", "3;2;MARTIN;Eve", "7;1;DURAND;Luc",
                                           "12;3;PETIT;Paul", "13;;;"}));
    QCOMPARE(lines.last(), QStringLiteral("512;;;"));
    const QString pdf = m_dir.filePath(QStringLiteral("dossiers.pdf"));
    const printing::RenderSummary s = printing::renderToPdf(report, pdf);
    QCOMPARE(s.rows, 3 + FreeFileNumbers);
    QVERIFY(pdfLines(pdfText(pdf, s.pages)).contains(QStringLiteral("512")));
}

void TestBusinessLists::periodsProposed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // The dialog is given this date as today, so the proposed periods do not depend on the clock.
    const QDate today(2024, 6, 15);
    QTest::newRow("new business: today") << int(ListKind::NewBusiness) << today << today;
    QTest::newRow("terminated: today") << int(ListKind::Terminated) << today << today;
    QTest::newRow("unpaid: from 1 January") << int(ListKind::Unpaid) << QDate(2024, 1, 1) << today;
    QTest::newRow("commissions: from 1 January") << int(ListKind::CommissionsReceived) << QDate(2024, 1, 1) << today;
    QTest::newRow("without receipt: from the 1st of the month") << int(ListKind::PoliciesWithoutReceipt) << QDate(2024, 6, 1) << today;
    QTest::newRow("file numbers: no period") << int(ListKind::FileNumbers) << QDate() << QDate();
    QTest::newRow("accounts: no period") << int(ListKind::Accounts) << QDate() << QDate();
}

void TestBusinessLists::periodsProposed()
{
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    ui::TImpressionDlg dlg(m_firm->db(), ListKind(kind), nullptr, QDate(2024, 6, 15));
    QCOMPARE(dlg.lbTitre()->text(), QString::fromUtf8(listKindInfo(ListKind(kind)).title));
    // Kinds with no period have no date boxes, and fromEdit returns null for them.
    if (!from.isValid()) {
        QVERIFY(!dlg.fromEdit());
        return;
    }
    QCOMPARE(dlg.fromEdit()->text(), from.toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(dlg.toEdit()->text(), to.toString(QStringLiteral("dd/MM/yyyy")));
    QString error;
    // request parses the boxes back; an empty error means the proposed period is accepted as it
    // stands.
    const ListRequest r = dlg.request(&error);
    QCOMPARE(error, QString());
    QCOMPARE(r.from, from);
    QCOMPARE(r.to, to);
}

void TestBusinessLists::companiesAndIntroducersOffered()
{
    // The expected list folds the lower-case gan and the padded 'mma ' into GAN and MMA, each
    // listed once.
    QCOMPARE(companyChoices(m_firm->db()), (QStringList{"AXA", "GAN", "MMA"}));

    ui::TImpressionDlg unpaid(m_firm->db(), ListKind::Unpaid);
    QCOMPARE(unpaid.companies()->count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(unpaid.companies()->item(i)->checkState(), Qt::Checked);
    QString error;
    // Every company ticked: no filter at all.
    QVERIFY(!unpaid.request(&error).companies.has_value());

    ui::TImpressionDlg retro(m_firm->db(), ListKind::IntroducerCommissions);
    QStringList offered;
    for (int i = 0; i < retro.introducers()->count(); ++i)
        offered << retro.introducers()->itemText(i);
    // Tous comes first, each introducer shows its code in brackets before its label, and the
    // introducer with an empty code is not offered.
    QCOMPARE(offered, (QStringList{"Tous", "(JEAN) Jean Bon", "(PAUL) Paul Ho"}));
    support::saveScreenshot(&unpaid, QStringLiteral("unpaid-receipts"));
    support::saveScreenshot(&retro, QStringLiteral("introducer-commissions"));
    // Kinds that take no company filter have no company list at all.
    QVERIFY(!retro.companies());

    ui::TImpressionDlg without(m_firm->db(), ListKind::PoliciesWithoutReceipt);
    QVERIFY(without.ignoreMonthly()->isChecked());
    QVERIFY(without.ignoreDirectDebit()->isChecked());
    QCOMPARE(without.ignoreMonthly()->text(), QStringLiteral("Ignorer les Mensuels"));
    QCOMPARE(without.ignoreDirectDebit()->text(), QStringLiteral("Ignorer les Prélèvements"));

    ui::TImpressionDlg unpaidPositive(m_firm->db(), ListKind::UnpaidPositive);
    // The account box takes at most 8 characters, the length of the account numbers used here.
    QCOMPARE(unpaidPositive.accountEdit()->maxLength(), 8);
    support::saveScreenshot(&without, QStringLiteral("policies-without-receipt"));
    QVERIFY(!unpaidPositive.companies());
}

// An empty message means the request is accepted.
void TestBusinessLists::requestsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("noCompany");
    QTest::addColumn<QString>("message");
    const QDate d(2024, 6, 1);
    QTest::newRow("no date") << int(ListKind::Paid) << QDate() << d << false << "Date non valide";
    QTest::newRow("period backwards") << int(ListKind::Paid) << d << d.addDays(-1) << false
                                      << "La période se termine avant de commencer.";
    QTest::newRow("no company ticked") << int(ListKind::NewBusiness) << d << d << true << "Cochez au moins une compagnie.";
    // Paid takes no company filter, so an empty list is not refused for it.
    QTest::newRow("companies unused by the kind") << int(ListKind::Paid) << d << d << true << "";
    QTest::newRow("no period needed") << int(ListKind::Accounts) << QDate() << QDate() << false << "";
}

void TestBusinessLists::requestsRefused()
{
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, noCompany);
    ListRequest r;
    r.kind = ListKind(kind);
    r.from = from;
    r.to = to;
    // A set but empty list stands for what the dialog sends when nothing is ticked.
    if (noCompany)
        r.companies = QStringList();
    QTEST(requestError(r), "message");
}

void TestBusinessLists::listsFollowTheUsersRights_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("withoutBooks");
    QTest::addColumn<QString>("withoutPolicies");
    QTest::newRow("paid receipts") << int(ListKind::Paid) << "Accès à la comptabilité interdit." << "(accepté)";
    QTest::newRow("accounts") << int(ListKind::Accounts) << "Accès à la comptabilité interdit." << "(accepté)";
    QTest::newRow("new business") << int(ListKind::NewBusiness) << "(accepté)" << "Accès aux polices interdit.";
}

// Each pass removes one right from a user who has every right and builds the report. refusalOf
// returns the refusal text, or (accepté) when building succeeds. The saved user is restored before
// QTEST because a failing QTEST returns from the function and would leave the global session with
// a right removed.
void TestBusinessLists::listsFollowTheUsersRights()
{
    QFETCH(int, kind);
    const firm::CurrentUser saved = firm::session().currentUser;
    ListRequest r;
    r.kind = ListKind(kind);
    r.from = r.to = QDate(2024, 6, 1);
    for (const bool books : {false, true}) {
        firm::CurrentUser user = TestFirm::everyRight();
        (books ? user.policies : user.accounting) = firm::AccessLevel::None;
        firm::session().currentUser = user;
        const QString result = support::refusalOf([&] { BusinessListReport report(m_firm->db(), r); });
        firm::session().currentUser = saved;
        if (books)
            QTEST(result, "withoutPolicies");
        else
            QTEST(result, "withoutBooks");
    }
}

// New business starts with every company ticked; unticking them all must disable all three output
// buttons.
void TestBusinessLists::dialogNeedsATickedCompany()
{
    ui::TImpressionDlg dlg(m_firm->db(), ListKind::NewBusiness);
    QVERIFY(dlg.previewButton()->isEnabled());
    for (int i = 0; i < dlg.companies()->count(); ++i)
        dlg.companies()->item(i)->setCheckState(Qt::Unchecked);
    QVERIFY(!dlg.previewButton()->isEnabled());
    QVERIFY(!dlg.printButton()->isEnabled());
    QVERIFY(!dlg.pdfButton()->isEnabled());
    // Item 1 is GAN in the AXA, GAN, MMA order, so the request filters on GAN alone.
    dlg.companies()->item(1)->setCheckState(Qt::Checked);
    QVERIFY(dlg.previewButton()->isEnabled());
    QString error;
    QCOMPARE(dlg.request(&error).companies, std::optional<QStringList>(QStringList{"GAN"}));
    QPushButton *all = nullptr;
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Toutes"))
            all = b;
    QVERIFY(all);
    // Toutes ticks every company again, which the request reports as no filter.
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(!dlg.request(&error).companies.has_value());
}

void TestBusinessLists::dialogSaysWhenNothingToPrint()
{
    // Expenses from 1 May to 15 June: the only expense, dated 1 March, falls outside the period.
    ui::TImpressionDlg dlg(m_firm->db(), ListKind::Expenses, nullptr, QDate(2024, 6, 15));
    dlg.fromEdit()->setText(QStringLiteral("01/05/2024"));
    QString shown;
    // Queued before writePdf, this runs inside the message box's modal loop. QTRY_VERIFY spins
    // events until the box is up, then the text is read and the box accepted, so writePdf can
    // return.
    QTimer::singleShot(0, [&shown] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box) {
            shown = box->text();
            box->accept();
        }
    });
    const QString path = m_dir.filePath(QStringLiteral("rien.pdf"));
    // When there is nothing to print, writePdf reports failure and creates no file.
    QVERIFY(!dlg.writePdf(path));
    QCOMPARE(shown, QStringLiteral("Aucune donnée à imprimer sur cette période"));
    QVERIFY(!QFile::exists(path));
}

void TestBusinessLists::adminReportWritesCsvAndPdf()
{
    const QString csv = m_dir.filePath(QStringLiteral("admin.csv"));
    const QString pdf = m_dir.filePath(QStringLiteral("admin.pdf"));
    // Runs the admin report by its report name over the firm's data. --company matches axa
    // regardless of case, so only P1 is expected: P3 belongs to GAN and MMA has no new business in
    // June.
    const support::AdminRun run = support::runAdmin({QStringLiteral("report"), m_firm->dataRoot(),
                                                     QStringLiteral("ReportPolAffairesNouvelles"), QStringLiteral("--from"),
                                                     QStringLiteral("01/06/2024"), QStringLiteral("--to"),
                                                     QStringLiteral("15/06/2024"), QStringLiteral("--company"),
                                                     QStringLiteral("axa,MMA"), QStringLiteral("--csv"), csv,
                                                     QStringLiteral("--pdf"), pdf});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = csvLines(csv);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("P1;1;DURAND;")));
    QVERIFY(pdfLines(pdfText(pdf)).contains(QStringLiteral("Total : 1 police 100.00")));

    // --csv with no path after it must fail with exit code 1 and an error message naming the
    // option.
    const support::AdminRun missing = support::runAdmin({QStringLiteral("report"), m_firm->dataRoot(),
                                                         QStringLiteral("ReportComptes"), QStringLiteral("--csv")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("--csv")), qPrintable(missing.err));
}

QTEST_MAIN(TestBusinessLists)
#include "tst_businesslists.moc"
