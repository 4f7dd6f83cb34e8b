// Settlements of receipts: the decision on the difference between what is paid and what
// is due (deposit, profit, loss, shares, refusals), the questions asked before anything
// is written, and what the receipts, deposits, lines and account totals hold afterwards.

#include "firm/Configuration.h"
#include "receipts/BooksFixture.h"
#include "receipts/Deposits.h"
#include "receipts/Posting.h"
#include "receipts/Settlement.h"

#include <QtTest>

using namespace books;
using receipts::ExcessChoice;
using receipts::SettlementOutcome;
using receipts::SettlementQuestionKind;
using receipts::SettlementRequest;

namespace {

// A fixed pay date used by every request; `futureDateAsksForV` replaces it with tomorrow.
QDate payDay() { return QDate(2024, 3, 15); }

// The sign of the amount picks the direction and the absolute value is stored. For example, "-50"
// gives a PayOut of 50 and "80" gives a Receipt of 80.
SettlementRequest requestFor(int client, const QString &amount)
{
    SettlementRequest r;
    r.clientNumber = client;
    const Money m = *Money::parse(amount);
    r.direction = m.isNegative() ? receipts::SettlementDirection::PayOut : receipts::SettlementDirection::Receipt;
    r.amount = m.abs();
    r.means = QStringLiteral("C");
    r.journal = QString::fromLatin1(Bank);
    r.date = payDay();
    r.payer = QStringLiteral("DUPONT");
    r.payer2 = QStringLiteral("Jean");
    r.remark = QStringLiteral("1 DUPONT Jean");
    r.bankText = QStringLiteral("CHQ 998877");
    return r;
}

// Posts a deposit of the given amount for the client and returns its number, taken from the
// `deposit` field of the posting result.
int newDeposit(Books &b, int client, const QString &amount)
{
    receipts::NewDeposit d;
    d.clientNumber = client;
    d.amount = *Money::parse(amount);
    d.date = QDate(2024, 3, 1);
    d.bankText = QStringLiteral("CHQ 1");
    d.journal = QString::fromLatin1(Bank);
    return receipts::postNewDeposit(b.db, d).deposit;
}

// Short labels that `statusOf` appends after "question ", to form the status strings the decision
// table compares.
QString kindName(SettlementQuestionKind kind)
{
    switch (kind) {
    case SettlementQuestionKind::FutureDate: return QStringLiteral("date");
    case SettlementQuestionKind::NewDeposit: return QStringLiteral("acompte");
    case SettlementQuestionKind::ProfitOrDeposit: return QStringLiteral("profit/acompte");
    case SettlementQuestionKind::Shares: return QStringLiteral("repartition");
    case SettlementQuestionKind::Equal: return QStringLiteral("egal");
    case SettlementQuestionKind::Loss: return QStringLiteral("perte");
    }
    return {};
}

// "fait", "question egal", "refus".
QString statusOf(const SettlementOutcome &o)
{
    switch (o.status) {
    case SettlementOutcome::Done: return QStringLiteral("fait");
    case SettlementOutcome::Question: return QStringLiteral("question ") + kindName(o.question.kind);
    case SettlementOutcome::Refused: return QStringLiteral("refus");
    case SettlementOutcome::Cancelled: return QStringLiteral("annulé");
    }
    return {};
}

// "R 100.60 -0.60": situation, PAYE and NET_CLIENT of each receipt.
QStringList receiptStates(Books &b, const QList<int> &numbers)
{
    // The fields are read as text, and PAYE and NET_CLIENT pass through `moneyOf` so they compare
    // with two decimals. The output follows the order of `numbers`.
    QStringList out;
    for (int n : numbers)
        out << b.receiptField(n, "SITUATION") + QLatin1Char(' ')
                   + receipts::moneyOf(b.receiptField(n, "PAYE").toDouble()).toString() + QLatin1Char(' ')
                   + receipts::moneyOf(b.receiptField(n, "NET_CLIENT").toDouble()).toString();
    return out;
}

// "D 50.00" for every deposit of client A, by number.
QStringList depositStates(Books &b)
{
    QStringList out;
    for (const receipts::DepositRecord &d : receipts::clientDepositList(b.db, QString::fromLatin1(ClientA)))
        out.prepend(d.situation + QLatin1Char(' ') + d.amount.toString());
    return out;
}

// "profit 0.60", "perte 1.01": the settlement's P&P entries.
QStringList differenceLines(Books &b, int after)
{
    QStringList out;
    // Only P&P lines with situation P and numbered above `after` are read. A line on the Profits
    // account is labelled "profit", and a line on any other account "perte".
    QSqlQuery q = b.db.exec(QStringLiteral("SELECT NUM_COMPTE, MONTANT FROM compta.PAIEMENT WHERE NUM_SERIE > ? AND CODE = 'P&P'"
                                           " AND SITUATION = 'P' ORDER BY NUM_SERIE"),
                            {after});
    while (q.next())
        out << (q.value(0).toString() == QLatin1String(Profits) ? QStringLiteral("profit ") : QStringLiteral("perte "))
                   + receipts::moneyOf(q.value(1)).abs().toString();
    return out;
}

}  // namespace

class TestSettlement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decisionTable_data();
    void decisionTable();
    void answerForAnotherDifferenceIsAskedAgain();
    void futureDateAsksForV_data();
    void futureDateAsksForV();
    void twoHundredReceiptsInOnePayment();
    void otherClientsReceiptMovesToItsAccount();
    void paymentLabelNamesTheReceipts();
    void staleSelectionIsRefused_data();
    void staleSelectionIsRefused();
    void cancelledAccountCreationWritesNothing();
    void failureWhileWritingLeavesNothing();
    void figuresFollowTheScreen();
    void defaultRemarkNamesTheClient_data();
    void defaultRemarkNamesTheClient();
};

// Tolerance 1.00 unless the row says otherwise. `receipts`: client A's receipts with their
// mark and total ("R100" paid, "A100" shared); `deposits`: client A's deposits used.
void TestSettlement::decisionTable_data()
{
    QTest::addColumn<QString>("tolerance");
    QTest::addColumn<QStringList>("receipts");
    QTest::addColumn<QStringList>("deposits");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");             // in the question or refusal
    QTest::addColumn<QStringList>("receiptsAfter");
    QTest::addColumn<QStringList>("depositsAfter");
    QTest::addColumn<QStringList>("difference");   // P&P entries written

    const QStringList none;
    // One receipt of 100 that is to be paid in full.
    const QStringList r100{QStringLiteral("R100")};
    // Within the tolerance, both bounds included: a profit or a loss on the receipt.
    QTest::newRow("profit within tolerance") << "1" << r100 << none << "100.60" << "egal" << "fait" << ""
                                             << QStringList{"R 100.60 -0.60"} << none << QStringList{"profit 0.60"};
    QTest::newRow("upper bound is within") << "1" << r100 << none << "101" << "egal" << "fait" << ""
                                           << QStringList{"R 101.00 -1.00"} << none << QStringList{"profit 1.00"};
    QTest::newRow("lower bound is within") << "1" << r100 << none << "99" << "egal" << "fait" << ""
                                           << QStringList{"R 99.00 1.00"} << none << QStringList{"perte 1.00"};
    QTest::newRow("loss within tolerance") << "1" << r100 << none << "99.50" << "egal" << "fait" << ""
                                           << QStringList{"R 99.50 0.50"} << none << QStringList{"perte 0.50"};
    QTest::newRow("exact payment") << "0" << r100 << none << "100" << "egal" << "fait" << ""
                                   << QStringList{"R 100.00 0.00"} << none << none;
    // With no answer given, settle only asks. The receipt stays open with nothing paid and 100
    // still due.
    QTest::newRow("equal asks first") << "1" << r100 << none << "100.60" << "" << "question egal"
                                      << "Règlements = restes dûs ! Valider ?" << QStringList{"I 0.00 100.00"} << none
                                      << none;
    // Beyond it: a loss the user must accept.
    QTest::newRow("too low asks") << "1" << r100 << none << "98.99" << "egal" << "question perte"
                                  << "Règlement trop inférieur de 1.01 €" << QStringList{"I 0.00 100.00"} << none << none;
    // 95 with the loss accepted: the receipt is marked paid at 95 with 5.00 still due, and a loss
    // of 5.00 is written.
    QTest::newRow("too low accepted") << "1" << r100 << none << "95" << "perte" << "fait" << ""
                                      << QStringList{"R 95.00 5.00"} << none << QStringList{"perte 5.00"};
    // An excess: profit or deposit.
    QTest::newRow("just above tolerance asks") << "1" << r100 << none << "101.01" << "egal" << "question profit/acompte"
                                               << "Règlement trop grand de 1.01 €" << QStringList{"I 0.00 100.00"}
                                               << none << none;
    // 150 on 100 with the deposit answer: the receipt is paid 100 and the extra 50 becomes a new
    // deposit in state D.
    QTest::newRow("excess to a deposit") << "1" << r100 << none << "150" << "acompte" << "fait" << ""
                                         << QStringList{"R 100.00 0.00"} << QStringList{"D 50.00"} << none;
    QTest::newRow("excess to profit") << "1" << r100 << none << "150" << "profit" << "fait" << ""
                                      << QStringList{"R 150.00 -50.00"} << none << QStringList{"profit 50.00"};
    // No receipt is selected, so the whole 80 can only become a deposit, and settle asks first.
    QTest::newRow("payment without receipt asks") << "1" << none << none << "80" << "" << "question acompte"
                                                  << "Confirmez-vous l'inscription de ce montant de 80.00 € en acompte"
                                                  << none << none << none;
    QTest::newRow("payment without receipt is a deposit") << "1" << none << none << "80" << "acompte" << "fait" << ""
                                                          << none << QStringList{"D 80.00"} << none;
    // Shares of the excess on the receipts marked "A"; the last takes the remainder.
    QTest::newRow("two shares asks") << "1" << QStringList{"A100", "A100"} << none << "60" << "" << "question repartition"
                                     << "en ACOMPTES de 30.00 € sur les 2 quittances sélectionnées en A ?"
                                     << QStringList{"I 0.00 100.00", "I 0.00 100.00"} << none << none;
    QTest::newRow("two shares") << "1" << QStringList{"A100", "A100"} << none << "60" << "acompte" << "fait" << ""
                                << QStringList{"A 30.00 70.00", "A 30.00 70.00"} << none << none;
    QTest::newRow("one share asks") << "1" << QStringList{"A100"} << none << "40" << "" << "question repartition"
                                    << "son inscription\nen ACOMPTE de 40.00 € sur la quittance sélectionnée en A ?"
                                    << QStringList{"I 0.00 100.00"} << none << none;
    QTest::newRow("shares add up to the deposit")
        << "0" << QStringList{"A100", "A100", "A100"} << none << "100" << "acompte" << "fait" << ""
        << QStringList{"A 33.33 66.67", "A 33.33 66.67", "A 33.33 66.67"} << none << none;
    // 130 pays the R receipt in full, and the remaining 30 goes as a share onto the A receipt.
    QTest::newRow("paid and shared") << "1" << QStringList{"R100", "A100"} << none << "130" << "acompte" << "fait" << ""
                                     << QStringList{"R 100.00 0.00", "A 30.00 70.00"} << none << none;
    // A share of 250 would overpay a receipt of 100 and is refused. So is a share of exactly 100
    // with tolerance 0, in the next row.
    QTest::newRow("share paying in full is incoherent") << "1" << QStringList{"A100"} << none << "250" << "acompte"
                                                        << "refus" << "incohérence" << QStringList{"I 0.00 100.00"} << none
                                                        << none;
    QTest::newRow("share reaching the total is incoherent") << "0" << QStringList{"A100"} << none << "100" << "acompte"
                                                            << "refus" << "incohérence" << QStringList{"I 0.00 100.00"}
                                                            << none << none;
    // Deposits as extra money.
    QTest::newRow("deposit and payment settle exactly")
        << "1" << r100 << QStringList{"40"} << "60" << "egal" << "fait" << "" << QStringList{"R 100.00 0.00"}
        << QStringList{"R 40.00"} << none;
    // An amount of zero: the two deposits, 70 and 30, cover the receipt alone.
    QTest::newRow("paid only from deposits") << "1" << r100 << QStringList{"70", "30"} << "0" << "egal" << "fait" << ""
                                             << QStringList{"R 100.00 0.00"} << QStringList{"R 70.00", "R 30.00"}
                                             << none;
    // A negative amount pays the 50 deposit back out, and the deposit is marked R.
    QTest::newRow("deposit paid back to the client")
        << "1" << none << QStringList{"50"} << "-50" << "egal" << "fait" << "" << none << QStringList{"R 50.00"} << none;
    // Refusals before anything.
    QTest::newRow("nothing to settle") << "1" << none << none << "0" << "egal" << "refus" << "Rien à régler" << none
                                       << none << none;
}

void TestSettlement::decisionTable()
{
    QFETCH(QString, tolerance);
    QFETCH(QStringList, receipts);
    QFETCH(QStringList, deposits);
    QFETCH(QString, amount);
    QFETCH(QString, answer);
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(QStringList, receiptsAfter);
    QFETCH(QStringList, depositsAfter);
    QFETCH(QStringList, difference);

    Books b;
    // The tolerance is stored before settling; settle then reads it.
    firm::setPaymentTolerance(b.db, *Money::parse(tolerance));
    SettlementRequest request = requestFor(1, amount);
    QList<int> numbers;
    for (const QString &r : receipts) {
        // The leading mark letter is dropped to leave the total. The "12" passed to `receipt`
        // reappears in the NET_CIE = TOTAL_CIE − 12 check below.
        const QByteArray total = r.mid(1).toLatin1();
        const int n = b.receipt(ClientA, total.constData(), total.constData(), "12");
        numbers << n;
        (r.startsWith(QLatin1Char('R')) ? request.paidReceipts : request.sharedReceipts) << n;
    }
    for (const QString &d : deposits)
        request.deposits << newDeposit(b, 1, d);
    // Each answer sets one flag. An empty answer leaves every flag unset, so settle has to ask.
    if (answer == QLatin1String("egal"))
        request.answers.acceptEqual = true;
    else if (answer == QLatin1String("perte"))
        request.answers.acceptLoss = true;
    else if (answer == QLatin1String("acompte"))
        request.answers.excess = ExcessChoice::Deposit;
    else if (answer == QLatin1String("profit"))
        request.answers.excess = ExcessChoice::Profit;

    // `mark` is the last line number before settling, so `differenceLines` sees only this
    // settlement's entries. `snapshot` lets the test prove nothing changed unless the outcome is
    // Done.
    const int mark = b.lastLine();
    const QStringList before = b.snapshot();
    const SettlementOutcome outcome = receipts::settle(b.db, request);
    QCOMPARE(statusOf(outcome), status);
    if (!text.isEmpty())
        QVERIFY2((outcome.question.text + outcome.message).contains(text),
                 qPrintable(outcome.question.text + outcome.message));
    if (outcome.status != SettlementOutcome::Done)
        QCOMPARE(b.snapshot(), before);
    QCOMPARE(receiptStates(b, numbers), receiptsAfter);
    // When deposits were used and the outcome is not Done, the deposit states are not compared.
    if (deposits.isEmpty() || outcome.status == SettlementOutcome::Done)
        QCOMPARE(depositStates(b), depositsAfter);
    QCOMPARE(differenceLines(b, mark), difference);
    QCOMPARE(b.faults(), QStringList());

    if (outcome.status == SettlementOutcome::Done) {
        // Paid receipts are split and point at the payment; the shared ones stay open.
        for (int n : request.paidReceipts) {
            QCOMPARE(b.receiptField(n, "VALIDE"), QStringLiteral("O"));
            QCOMPARE(b.receiptField(n, "CHOIX_REG"), QStringLiteral("R"));
            QCOMPARE(b.receiptField(n, "NUM_SERIE_PAIEMENT").toInt(), outcome.result.paymentGroup);
            QCOMPARE(b.receiptField(n, "CONFIE"), QStringLiteral("O"));
            QCOMPARE(b.receiptField(n, "NET_CIE").toDouble(), b.receiptField(n, "TOTAL_CIE").toDouble() - 12);
        }
        for (int n : request.sharedReceipts)
            QCOMPARE(b.receiptField(n, "VALIDE"), QString());
        // Shares add up to what the payment left.
        Money shared;
        for (int n : request.sharedReceipts)
            shared += receipts::moneyOf(b.receiptField(n, "PAYE").toDouble());
        if (!request.sharedReceipts.isEmpty())
            QCOMPARE(shared, *Money::parse(amount) - (request.paidReceipts.size() * eur("100")));
        // Client A's account: credited with the payment and the deposits used, debited
        // with the receipts paid, moved by the difference.
        const int payment = outcome.result.paymentGroup;
        // Only a non-zero amount creates a payment group. "paid only from deposits" settles with
        // none.
        QCOMPARE(payment > 0, !Money::parse(amount)->isZero());
    }
}

void TestSettlement::answerForAnotherDifferenceIsAskedAgain()
{
    Books b;
    firm::setPaymentTolerance(b.db, eur("1"));
    const int r = b.receipt(ClientA, "100", "100", "12");
    SettlementRequest request = requestFor(1, QStringLiteral("100.60"));
    request.paidReceipts = {r};
    request.answers.acceptEqual = true;
    // Acceptance holds only for the difference it was given for. The recorded 0.50 does not match
    // the actual 0.60, so settle asks again and writes nothing. Resending with the question's
    // difference then settles.
    request.answers.answeredDifference = eur("0.50");   // what the screen showed before a change
    const QStringList before = b.snapshot();
    const SettlementOutcome o = receipts::settle(b.db, request);
    QCOMPARE(statusOf(o), QStringLiteral("question egal"));
    QCOMPARE(o.question.difference, eur("0.60"));
    QCOMPARE(b.snapshot(), before);
    request.answers.answeredDifference = o.question.difference;
    QCOMPARE(statusOf(receipts::settle(b.db, request)), QStringLiteral("fait"));
}

void TestSettlement::futureDateAsksForV_data()
{
    QTest::addColumn<int>("answer");   // -1 unanswered, 0 no, 1 yes
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("situation");
    QTest::newRow("asked") << -1 << "question date" << "I";
    QTest::newRow("yes gives V") << 1 << "fait" << "V";
    QTest::newRow("no gives R") << 0 << "fait" << "R";
}

void TestSettlement::futureDateAsksForV()
{
    QFETCH(int, answer);
    QFETCH(QString, status);
    QFETCH(QString, situation);
    Books b;
    const int r = b.receipt(ClientA, "100", "100", "12");
    SettlementRequest request = requestFor(1, QStringLiteral("100"));
    // Tomorrow is later than today whatever day the test runs, so the future-date question always
    // comes up.
    request.date = QDate::currentDate().addDays(1);
    request.paidReceipts = {r};
    request.answers.acceptEqual = true;
    // Left unset for −1, so settle asks; 1 means yes and 0 means no.
    if (answer >= 0)
        request.answers.futureAsV = answer == 1;
    const SettlementOutcome o = receipts::settle(b.db, request);
    QCOMPARE(statusOf(o), status);
    if (answer < 0)
        QCOMPARE(o.question.text, QStringLiteral("La date de réglement est supérieure à aujourd'hui !\n"
                                                 "Passer la quittance à \"V\" ?"));
    QCOMPARE(b.receiptField(r, "SITUATION"), situation);
    QCOMPARE(b.faults(), QStringList());
}

void TestSettlement::twoHundredReceiptsInOnePayment()
{
    Books b;
    QList<int> numbers;
    for (int i = 0; i < 200; ++i)
        numbers << b.receipt(ClientA, "12.34", "10", "1.5", "1", "1.34");
    SettlementRequest request = requestFor(1, QStringLiteral("2468"));
    request.paidReceipts = numbers;
    request.answers.acceptEqual = true;
    const int mark = b.lastLine();
    const SettlementOutcome o = receipts::settle(b.db, request);
    QCOMPARE(statusOf(o), QStringLiteral("fait"));
    QCOMPARE(o.result.paidReceipts.size(), 200);
    QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE SITUATION = 'R' AND VALIDE = 'O'"
                                                 " AND NUM_SERIE_PAIEMENT = ?"),
                            {o.result.paymentGroup}),
             200);
    // One group: the payment and every split inherit its number.
    QCOMPARE(b.groupsAfter(mark), QList<int>{o.result.paymentGroup});
    // Six split lines per receipt and the payment pair.
    QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE NUM_SERIE > ?"), {mark}),
             2 + 200 * 6);
    QCOMPARE(b.debitOf(ClientA), eur("2468"));
    QCOMPARE(b.creditOf(ClientA), eur("2468"));
    // ReceiptFees is credited 200 in total, which is 1.00 per receipt.
    QCOMPARE(b.creditOf(ReceiptFees), eur("200"));
    QCOMPARE(b.faults(), QStringList());
}

void TestSettlement::otherClientsReceiptMovesToItsAccount()
{
    Books b;
    const int own = b.receipt(ClientA, "100", "100", "12");
    const int other = b.receipt(ClientB, "128", "128", "12", "0", "0", "0", "AN00002");
    SettlementRequest request = requestFor(1, QStringLiteral("228"));
    // The other client's receipt is listed first, and its 128 is expected to move to B's account.
    request.paidReceipts = {other, own};
    request.answers.acceptEqual = true;
    const SettlementOutcome o = receipts::settle(b.db, request);
    QCOMPARE(statusOf(o), QStringLiteral("fait"));
    QCOMPARE(b.receiptField(other, "SITUATION"), QStringLiteral("R"));
    QCOMPARE(b.receiptField(other, "CHOIX_REG"), QStringLiteral("R"));
    // B's account: debited with its receipt, credited by A's transfer; A's: credited with
    // the payment, debited with its receipt and the transfer.
    QCOMPARE(b.debitOf(ClientB), eur("128"));
    QCOMPARE(b.creditOf(ClientB), eur("128"));
    QCOMPARE(b.creditOf(ClientA), eur("228"));
    // A is debited 228: its own receipt of 100 plus the 128 transferred to B.
    QCOMPARE(b.debitOf(ClientA), eur("228"));
    QCOMPARE(b.faults(), QStringList());
}

void TestSettlement::paymentLabelNamesTheReceipts()
{
    Books b;
    const int first = b.receipt(ClientA, "100", "100", "12");
    const int second = b.receipt(ClientA, "50", "50", "5");
    // The second receipt gets a later due date and is listed first in the request. NSQ still names
    // the first receipt before the second.
    b.sql("UPDATE compta.COMPTA SET ECHEANCE = '2024-04-01' WHERE NUM_SERIE = ?", {second});
    SettlementRequest request = requestFor(1, QStringLiteral("150"));
    request.code = QStringLiteral("RMU");
    request.paidReceipts = {second, first};
    request.answers.acceptEqual = true;
    const int mark = b.lastLine();
    QCOMPARE(statusOf(receipts::settle(b.db, request)), QStringLiteral("fait"));
    // The payment line is expected at `mark + 1`, the first line written by the settlement.
    QSqlQuery q = b.db.exec(QStringLiteral("SELECT CODE, LIBELLE, NSQ, REGLEMT, BANQCLI, PAYEUR, OBS FROM compta.PAIEMENT"
                                           " WHERE NUM_SERIE = ?"),
                            {mark + 1});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("RMU"));
    // The label starts with the code, followed by 01/03/2024 and "...", not the pay date.
    QCOMPARE(q.value(1).toString(), QStringLiteral("RMU 01/03/2024..."));
    QCOMPARE(q.value(2).toString(), QStringLiteral("%1;%2").arg(first).arg(second));
    QCOMPARE(q.value(3).toString(), QStringLiteral("C"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("CHQ 998877"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("DUPONT"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("1 DUPONT Jean"));
}

void TestSettlement::staleSelectionIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // These statements have no WHERE clause, so they change every receipt row, including the
    // selected one.
    QTest::newRow("receipt already split") << "UPDATE compta.COMPTA SET VALIDE = 'O'" << "n'est plus à régler";
    QTest::newRow("receipt paid") << "UPDATE compta.COMPTA SET SITUATION = 'R'" << "n'est plus à régler";
    QTest::newRow("receipt gone") << "DELETE FROM compta.COMPTA" << "introuvable";
    QTest::newRow("no means") << "" << "Veuillez choisir un moyen de payement";
    QTest::newRow("unknown journal") << "" << "Erreur : numéro de compte 51299999 inconnu dans la table NCompte !";
}

void TestSettlement::staleSelectionIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    Books b;
    const int r = b.receipt(ClientA, "100", "100", "12");
    SettlementRequest request = requestFor(1, QStringLiteral("100"));
    request.paidReceipts = {r};
    request.answers.acceptEqual = true;
    if (!change.isEmpty())
        b.db.exec(change);
    // The two rows with no SQL change are told apart by their data tag, each breaking one field of
    // the request.
    if (QByteArray(QTest::currentDataTag()) == "no means")
        request.means.clear();
    if (QByteArray(QTest::currentDataTag()) == "unknown journal")
        request.journal = QStringLiteral("51299999");
    const QStringList before = b.snapshot();
    const SettlementOutcome o = receipts::settle(b.db, request);
    QCOMPARE(statusOf(o), QStringLiteral("refus"));
    QVERIFY2(o.message.contains(message), qPrintable(o.message));
    QCOMPARE(b.snapshot(), before);
}

void TestSettlement::cancelledAccountCreationWritesNothing()
{
    Books b;
    // Removing the Profits account makes settle ask, through `createAccount`, for it to be
    // created.
    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE = ?", {QString::fromLatin1(Profits)});
    const int r = b.receipt(ClientA, "100", "100", "12");
    SettlementRequest request = requestFor(1, QStringLiteral("100"));
    request.paidReceipts = {r};
    request.answers.acceptEqual = true;
    QStringList asked;
    receipts::PostingQuestions questions;
    questions.createAccount = [&asked](const receipts::AccountRequest &a) -> std::optional<receipts::AccountAnswer> {
        asked << a.message;
        // Returning no answer declines the creation. Settle must then report "annulé" after asking
        // once and leave everything as it was.
        return std::nullopt;
    };
    const QStringList before = b.snapshot();
    QCOMPARE(statusOf(receipts::settle(b.db, request, questions)), QStringLiteral("annulé"));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().startsWith(QStringLiteral("Attention ! Compte 77100000 Profits Except. inconnu")));
    QCOMPARE(b.snapshot(), before);
}

// A failure while the settlement writes (here on the split of the second receipt) undoes
// the payment, the first receipt, the deposit used and the marks.
void TestSettlement::failureWhileWritingLeavesNothing()
{
    Books b;
    const int first = b.receipt(ClientA, "100", "100", "12");
    const int broken = b.receipt(ClientA, "50", "40", "5");   // parts do not add up to the total
    // A later due date, so the broken receipt is the second one split and the failure happens
    // after the first has been written.
    b.sql("UPDATE compta.COMPTA SET ECHEANCE = '2024-04-01' WHERE NUM_SERIE = ?", {broken});
    SettlementRequest request = requestFor(1, QStringLiteral("110"));
    request.deposits = {newDeposit(b, 1, QStringLiteral("40"))};
    request.paidReceipts = {first, broken};
    request.answers.acceptEqual = true;
    const QStringList before = b.snapshot();
    // `refusalOf` captures the refusal raised while writing. The refusal must mention "somme", and
    // the snapshot shows everything was undone.
    QVERIFY(support::refusalOf([&] { receipts::settle(b.db, request); }).contains(QStringLiteral("somme")));
    QCOMPARE(b.snapshot(), before);
    QCOMPARE(b.faults(), QStringList());
}

void TestSettlement::figuresFollowTheScreen()
{
    Books b;
    const int r1 = b.receipt(ClientA, "100", "100", "12");
    const int r2 = b.receipt(ClientB, "40", "40", "4", "0", "0", "0", "AN00002");
    const int a1 = b.receipt(ClientA, "100", "100", "12");
    SettlementRequest request = requestFor(1, QStringLiteral("200"));
    request.paidReceipts = {r1, r2};
    request.sharedReceipts = {a1};
    request.deposits = {newDeposit(b, 1, QStringLiteral("10"))};
    const receipts::SettlementFigures f = receipts::computeSettlement(b.db, request);
    // 100 (r1) plus 40 (r2) is 140 remaining, of which 40 belongs to the other client. The
    // difference is 200 + 10 of deposit − 140 = 70, all shared onto a1 and shown as "70.00".
    QCOMPARE(f.totalRemaining, eur("140"));
    QCOMPARE(f.otherClientsRemaining, eur("40"));
    QCOMPARE(f.deposits, eur("10"));
    QCOMPARE(f.difference, eur("70"));
    QCOMPARE(f.shareText, QStringLiteral("70.00"));
    QCOMPARE(f.lastReceipt, r1);
    QVERIFY(f.canValidate);

    // A pay-out with no receipts and no deposits selected cannot be validated.
    request.direction = receipts::SettlementDirection::PayOut;
    request.deposits.clear();
    request.paidReceipts.clear();
    request.sharedReceipts.clear();
    // A pay-out alone is not a settlement.
    QVERIFY(!receipts::computeSettlement(b.db, request).canValidate);
}

void TestSettlement::defaultRemarkNamesTheClient_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("remark");
    QTest::newRow("number, name, first name") << 12 << "DUPONT" << "Jean" << "12 DUPONT Jean";
    // The number, the name and the first name are trimmed and joined by single blanks, with no
    // trailing blank when the first name is empty.
    QTest::newRow("no first name, no trailing blank") << 7 << "SCI LES ORMES" << "" << "7 SCI LES ORMES";
    QTest::newRow("blanks around the names dropped") << 3 << " MARTIN  " << " Anne" << "3 MARTIN Anne";
}

void TestSettlement::defaultRemarkNamesTheClient()
{
    QFETCH(int, number);
    QFETCH(QString, nom);
    QFETCH(QString, prenom);
    QFETCH(QString, remark);
    QCOMPARE(receipts::defaultSettlementRemark(number, nom, prenom), remark);
}

QTEST_GUILESS_MAIN(TestSettlement)
#include "tst_settlement.moc"
