// Deposit slips: what waits on a bank or cash account, the slip and the deferred list,
// the validation of exactly the lines printed, numbered slips and their reprint.

#include "firm/Configuration.h"
#include "printing/ReportRegistry.h"
#include "printing/ReportRenderer.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "statements/DepositSlips.h"
#include "statements/StatementReports.h"
#include "support/AdminRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using books::eur;
using store::Money;
using namespace statements;

namespace {

struct SlipBooks : books::Books {
    // books::Cash is registered as the firm's cash account, which the cash-slip cases rely on.
    SlipBooks() { firm::setCashAccount(db, QString::fromLatin1(books::Cash)); }

    // A client payment entered on `journal`, cashable on `day`.
    int payment(const char *journal, const char *amount, const QDate &day, const char *payer = "DUPONT",
                const char *means = "C", const char *cheque = "CHQ 1")
    {
        receipts::ClientPayment p;
        p.clientNumber = 1;
        p.journal = QString::fromLatin1(journal);
        p.amount = eur(amount);
        // Each payment is dated 11:00 on its day, so the date compared with the slip day is the
        // calendar day alone.
        p.paymentDate = day.startOfDay().addSecs(11 * 3600);
        p.means = QString::fromLatin1(means);
        p.bankText = QString::fromLatin1(cheque);
        p.payer = QString::fromLatin1(payer);
        p.remark = QStringLiteral("1 DUPONT Jean");
        // The returned group number is compared with slip and waiting-line serials throughout
        // these tests.
        const int group = receipts::postClientPayment(db, p);
        // The journal's line heads its group.
        return group;
    }

    // This gives "REMIS DATEREM NSB". A payment not yet deposited reads "N  0", with the empty
    // date leaving two spaces between the N and the 0.
    QString state(int line)
    {
        QSqlQuery q = sql("SELECT REMIS, DATEREM, NSB FROM compta.PAIEMENT WHERE NUM_SERIE = ?", {line});
        q.next();
        return q.value(0).toString() + QLatin1Char(' ') + store::dateFromStorage(q.value(1)).toString(Qt::ISODate)
               + QLatin1Char(' ') + QString::number(q.value(2).toInt());
    }
};

// The serials keep the order of the lines, so the comparisons check ordering as well as
// membership.
QList<int> serials(const std::vector<WaitingPayment> &lines)
{
    QList<int> out;
    for (const WaitingPayment &p : lines)
        out << p.serial;
    return out;
}

// pdftotext writes the page text, with its layout, to standard output. A run taking over a minute
// gives an empty string, which then fails the content checks.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestDepositSlips : public QObject
{
    Q_OBJECT

private slots:
    void waitingAndDeferred();
    void slipTitles_data();
    void slipTitles();
    void chequeEnteredAfterPrintingStaysWaiting();
    void twoSlipsOfOneDayStayTwo();
    void slipPdfHasBothCopiesAndTotal();
    void depositSlipVerb();
};

void TestDepositSlips::waitingAndDeferred()
{
    SlipBooks b;
    const QDate today = QDate::currentDate();
    // These are one cheque due today, one due three days ago, and one due tomorrow, all on the
    // same bank.
    const int due = b.payment(books::Bank, "120", today, "BERNARD");
    const int early = b.payment(books::Bank, "30.50", today.addDays(-3), "ALBERT");
    const int tomorrow = b.payment(books::Bank, "45", today.addDays(1), "CLAUDE");
    // Transfers ("V"), direct debits ("P") and payments on the second bank must not be counted
    // below.
    b.payment(books::Bank, "10", today, "VIREMENT", "V");   // a transfer: never on a slip
    b.payment(books::Bank, "11", today, "PRELEVEMENT", "P");
    b.payment(books::Bank2, "99", today);                      // another bank

    const WaitingCounts c = waitingCounts(b.db, QString::fromLatin1(books::Bank), today);
    // To deposit are the two cheques already due, 120 + 30.50 = 150.50. Deferred is the one cheque
    // dated tomorrow, 45.
    QCOMPARE(c.toDeposit, 2);
    QCOMPARE(c.toDepositTotal, eur("150.50"));
    QCOMPARE(c.deferred, 1);
    QCOMPARE(c.deferredTotal, eur("45"));
    // The waiting list holds the three cheques and none of the excluded lines.
    QCOMPARE(serials(waitingPayments(b.db, QString::fromLatin1(books::Bank))), (QList<int>{early, due, tomorrow}));

    // By drawer on the slip; the cheque of tomorrow joins the slip dated tomorrow.
    QCOMPARE(serials(slipLines(b.db, QString::fromLatin1(books::Bank), SlipMode::Deposit, today)), (QList<int>{early, due}));
    QCOMPARE(serials(slipLines(b.db, QString::fromLatin1(books::Bank), SlipMode::Deposit, today.addDays(1))),
             (QList<int>{early, due, tomorrow}));
    // The deferred list of today holds only what is not yet due.
    QCOMPARE(serials(slipLines(b.db, QString::fromLatin1(books::Bank), SlipMode::Deferred, today)), (QList<int>{tomorrow}));
    // Nothing waits on the cash account, so printing a slip there is refused.
    QCOMPARE(books::refusalOf([&] { depositSlipReport(b.db, QString::fromLatin1(books::Cash), SlipMode::Deposit, today); }),
             QStringLiteral("Rien à remettre"));
    // The second bank's only cheque is due today, so it has nothing to defer.
    QCOMPARE(
        books::refusalOf([&] { depositSlipReport(b.db, QString::fromLatin1(books::Bank2), SlipMode::Deferred, today); }),
        QStringLiteral("Rien à différer"));

    QStringList accounts;
    for (const SlipAccount &a : slipAccounts(b.db))
        accounts << a.number;
    // Both banks and the cash account are offered, even those with nothing waiting.
    QCOMPARE(accounts, (QStringList{"51200001", "51200002", "53100000"}));
}

void TestDepositSlips::slipTitles_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::newRow("cheques") << books::Bank << int(SlipMode::Deposit) << "REMISE DE CHEQUES";
    QTest::newRow("cash") << books::Cash << int(SlipMode::Deposit) << "REMISE DE ESPECES";
    QTest::newRow("deferred cheques") << books::Bank << int(SlipMode::Deferred)
                                      << "LISTE DES CHEQUES A ENCAISSEMENT DIFFERE";
    QTest::newRow("deferred cash") << books::Cash << int(SlipMode::Deferred) << "LISTE DES ESPECES A ENCAISSEMENT DIFFERE";
}

void TestDepositSlips::slipTitles()
{
    QFETCH(QString, account);
    QFETCH(int, mode);
    QFETCH(QString, title);
    SlipBooks b;
    // The title depends only on the kind of account and the mode.
    QCOMPARE(slipTitle(slipKindOf(b.db, account), SlipMode(mode)), title);
}

void TestDepositSlips::chequeEnteredAfterPrintingStaysWaiting()
{
    SlipBooks b;
    const QDate today = QDate::currentDate();
    const QString bank = QString::fromLatin1(books::Bank);
    const int first = b.payment(books::Bank, "100", today);
    const int second = b.payment(books::Bank, "50", today.addDays(-1));
    const int deferred = b.payment(books::Bank, "70", today.addDays(2));
    std::unique_ptr<DepositSlipReport> slip = depositSlipReport(b.db, bank, SlipMode::Deposit, today);
    // Both cheques have the default drawer DUPONT, so they are ordered by date and yesterday's
    // comes first.
    QCOMPARE(slip->lineNumbers(), (QList<int>{second, first}));   // same drawer: by date

    // Entered while the slip was at the printer, and one deposited from another copy.
    const int late = b.payment(books::Bank, "25", today);
    // Marking the second cheque deposited elsewhere means only "first" of the two printed lines
    // still waits.
    b.sql("UPDATE compta.PAIEMENT SET REMIS = 'O', DATEREM = ?, NSB = 0 WHERE NUM_SERIE = ?",
          {store::storedDate(today), second});

    // Only the printed lines that still wait are stamped. Here that is the 100 of "first", which
    // receives today's date and the new slip number.
    const ValidatedSlip v = validateSlip(b.db, bank, today, slip->lineNumbers(), today);
    QCOMPARE(v.lines, QList<int>{first});
    QCOMPARE(v.count, 1);
    QCOMPARE(v.total, eur("100"));
    QCOMPARE(b.state(first), QStringLiteral("O %1 %2").arg(today.toString(Qt::ISODate)).arg(v.number));
    QCOMPARE(b.state(late), QStringLiteral("N  0"));
    QCOMPARE(b.state(deferred), QStringLiteral("N  0"));
    const WaitingCounts c = waitingCounts(b.db, bank, today);
    // The late cheque is still to deposit, and the cheque two days ahead is still deferred.
    QCOMPARE(c.toDeposit, 1);
    QCOMPARE(c.deferred, 1);

    // Nothing printed is still waiting: nothing validated.
    const QStringList before = b.snapshot();
    // "first" is already deposited, so no printed line waits and the whole validation is refused.
    QCOMPARE(books::refusalOf([&] { validateSlip(b.db, bank, today, {first}, today); }),
             QStringLiteral("Aucune des lignes imprimées n'attend plus d'être remise : rien n'a été validé."));
    // A deferred cheque printed on a deferred list is never validated with a slip of today.
    QVERIFY(books::refusalOf([&] { validateSlip(b.db, bank, today, {deferred}, today); }) != QLatin1String("(accepté)"));
    QCOMPARE(b.snapshot(), before);
    QCOMPARE(b.faults(), QStringList());
}

void TestDepositSlips::twoSlipsOfOneDayStayTwo()
{
    SlipBooks b;
    const QDate today = QDate::currentDate();
    const QString bank = QString::fromLatin1(books::Bank);
    const int a = b.payment(books::Bank, "100", today);
    const ValidatedSlip morning = validateSlip(b.db, bank, today, {a}, today);
    const int c = b.payment(books::Bank, "40", today);
    const int d = b.payment(books::Bank, "2.25", today);
    const ValidatedSlip evening = validateSlip(b.db, bank, today, {c, d}, today);
    // Slips validated on the same day get separate, increasing numbers instead of being merged.
    QVERIFY(evening.number > morning.number);

    // The list is ordered newest first. The evening slip totals 40 + 2.25 = 42.25 over two lines.
    const std::vector<FormerSlip> former = formerSlips(b.db, bank);
    QCOMPARE(former.size(), size_t(2));
    QCOMPARE(former[0].number, evening.number);
    QCOMPARE(former[0].total, eur("42.25"));
    QCOMPARE(former[0].count, 2);
    QCOMPARE(former[1].number, morning.number);
    QCOMPARE(former[1].total, eur("100"));
    QCOMPARE(serials(formerSlipLines(b.db, bank, former[0])), (QList<int>{c, d}));
    QCOMPARE(findFormerSlip(b.db, morning.number)->account, bank);
    // A number no slip carries finds nothing.
    QVERIFY(!findFormerSlip(b.db, evening.number + 5));
}

void TestDepositSlips::slipPdfHasBothCopiesAndTotal()
{
    SlipBooks b;
    const QDate today = QDate::currentDate();
    // Cash payments use means "E" with no cheque text.
    b.payment(books::Cash, "100", today, "DUPONT", "E", "");
    b.payment(books::Cash, "23.45", today, "MARTIN", "E", "");
    std::unique_ptr<DepositSlipReport> slip =
        depositSlipReport(b.db, QString::fromLatin1(books::Cash), SlipMode::Deposit, today);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("remise.pdf"));
    // One copy is rendered for each entry of slipCopies, with the copy name passed through
    // copyParameter.
    printing::renderCopiesToPdf(*slip, path, copyParameter(), slipCopies());
    const QString text = pdfText(path);
    const int bank = text.indexOf(QStringLiteral("exemplaire BANQUE"));
    const int firmCopy = text.indexOf(QStringLiteral("exemplaire CABINET"));
    // The bank's copy must come before the firm's copy. The PDF text is shown if this fails.
    QVERIFY2(bank >= 0 && firmCopy > bank, qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("REMISE DE ESPECES")), 4);   // title and page header of each copy
    // The total 100 + 23.45 = 123.45 appears once on each of the two copies.
    QCOMPARE(text.count(QStringLiteral("123.45")), 2);
    QVERIFY(text.contains(QStringLiteral("Total : 2 remise(s)")));

    // The former slip through the registry, by its number.
    const ValidatedSlip v = validateSlip(b.db, QString::fromLatin1(books::Cash), today, slip->lineNumbers(), today);
    printing::ReportRequest request;
    // The registry report finds the former slip by the number passed in its "remise" option.
    request.options.insert(QStringLiteral("remise"), QString::number(v.number));
    std::unique_ptr<printing::Report> again =
        printing::reportRegistry().create(QStringLiteral("ReportRemiseCheques"), b.db, request);
    const QString reprint = dir.filePath(QStringLiteral("ancienne.pdf"));
    // The reprint shows the two validated lines under the numbered title.
    QCOMPARE(printing::renderToPdf(*again, reprint).rows, 2);
    QVERIFY(pdfText(reprint).contains(QStringLiteral("REMISE DE ESPECES n° %1").arg(v.number)));
}

void TestDepositSlips::depositSlipVerb()
{
    SlipBooks b;
    const QDate today = QDate::currentDate();
    const int due = b.payment(books::Bank, "80", today);
    const int deferred = b.payment(books::Bank, "20", today.addDays(3));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("remise.pdf"));

    // --validate without --pdf is refused with exit code 1, and the due cheque stays waiting.
    const support::AdminRun noPdf = support::runAdmin({QStringLiteral("deposit-slip"), b.firm.dataRoot(),
                                                       QStringLiteral("--account"), QStringLiteral("51200001"),
                                                       QStringLiteral("--validate")});
    QCOMPARE(noPdf.exitCode, 1);
    QVERIFY(noPdf.err.contains(QStringLiteral("une remise n'est validée qu'une fois imprimée")));
    QCOMPARE(b.state(due), QStringLiteral("N  0"));

    // An account that is not one of the bank or cash accounts is refused.
    const support::AdminRun notABank = support::runAdmin(
        {QStringLiteral("deposit-slip"), b.firm.dataRoot(), QStringLiteral("--account"), QStringLiteral("41100001")});
    QCOMPARE(notABank.exitCode, 1);

    const support::AdminRun run = support::runAdmin({QStringLiteral("deposit-slip"), b.firm.dataRoot(),
                                                     QStringLiteral("--account"), QStringLiteral("51200001"),
                                                     QStringLiteral("--pdf"), pdf, QStringLiteral("--validate")});
    // The run prints the counts of due and deferred cheques, then validates only the due 80.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("Chèque(s) à remettre pour un total de 80.00 : 1")), qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("Chèque(s) à différer pour un total de 20.00 : 1")));
    QVERIFY(run.out.contains(QStringLiteral("validée : 1 ligne(s) pour un total de 80.00.")));
    QVERIFY(b.state(due).startsWith(QStringLiteral("O ")));
    // The cheque dated three days ahead stays deferred and is not validated.
    QCOMPARE(b.state(deferred), QStringLiteral("N  0"));
    QVERIFY(pdfText(pdf).contains(QStringLiteral("REMISE DE CHEQUES")));

    // Once the due cheque is validated, a run with nothing to deposit still exits 0, unlike the
    // refusals above.
    const support::AdminRun nothing = support::runAdmin(
        {QStringLiteral("deposit-slip"), b.firm.dataRoot(), QStringLiteral("--account"), QStringLiteral("51200001")});
    QCOMPARE(nothing.exitCode, 0);
    QVERIFY(nothing.out.contains(QStringLiteral("Rien à remettre")));
}

QTEST_MAIN(TestDepositSlips)
#include "tst_depositslips.moc"
