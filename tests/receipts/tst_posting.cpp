// The accounting tables and the postings of receipts, settlements and deposits: the lines
// each event writes, their sides and amounts, their common entry number, the account
// totals they move, and the events that must write nothing at all.

#include "receipts/BooksFixture.h"
#include "receipts/DataModuleCompta.h"
#include "receipts/Posting.h"
#include "store/Table.h"
#include "support/FailureInjection.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace books;
using receipts::AccountAnswer;
using receipts::AccountRequest;
using receipts::CompanyAnswer;
using receipts::CompanyRequest;
using receipts::PostingQuestions;

// An event run on a prepared firm: it calls books.mark() just before the posting under
// test and returns the entry number the posting gave.
struct Marked : Books {
    // Holds lastLine() as of mark(). linesAfter and groupsAfter then see only the posting under
    // test, not the receipt or payment set up before it.
    int watermark = 0;
    void mark() { watermark = lastLine(); }
};
using EventRun = std::function<int(Marked &)>;
// Registers the callable type so it can be a QTest data column.
Q_DECLARE_METATYPE(EventRun)
namespace {

// One fixed payment date, so that findReceiptPayment's valueDate can be compared with equality.
QDateTime paymentDay() { return QDateTime(QDate(2024, 3, 15), QTime(0, 0)); }

// Posts a client payment on a journal. A positive amount is received (journal debit, client
// credit) and a negative one is paid out, as the "paid out in cash" row shows. covered lists the
// receipts it settles. Returns the entry number.
int pay(Marked &b, int client, const char *journal, const char *amount, const QList<int> &covered = {})
{
    receipts::ClientPayment p;
    p.clientNumber = client;
    p.journal = QString::fromLatin1(journal);
    p.amount = eur(amount);
    p.paymentDate = paymentDay();
    p.label = QStringLiteral("REC 01/03/2024");
    p.receipts = covered;
    p.means = QStringLiteral("C");
    return receipts::postClientPayment(b.db, p);
}

// Posts the split of one receipt, charged to payingAccount. group is the payment's entry to join,
// or 0 when there is none. The return value is the entry number that events compares with
// groupsAfter.
int split(Marked &b, int receipt, const char *payingAccount, int group)
{
    return receipts::postReceiptSplit(b.db, {receipt, QString::fromLatin1(payingAccount), paymentDay(), group});
}

// Same posting as the deposit helper in tst_deposits, but for any client and journal, with Bank as
// the default.
int deposit(Marked &b, int client, const char *amount, const char *journal = Bank)
{
    receipts::NewDeposit d;
    d.clientNumber = client;
    d.amount = eur(amount);
    d.date = QDate(2024, 3, 10);
    d.policy = QStringLiteral("AN00001");
    d.bankText = QStringLiteral("CHQ 1234567");
    d.journal = QString::fromLatin1(journal);
    return receipts::postNewDeposit(b.db, d).deposit;
}

// Builds callbacks that record each question as one short line in *asked. With create true, the
// company takes the name "NOUVELLE CIE" and the proposed accounts, and an account takes its
// proposed label or "CREE". With create false, each callback returns nullopt, which cancels the
// operation.
PostingQuestions answering(QStringList *asked, bool create = true)
{
    PostingQuestions q;
    q.createCompany = [asked, create](const CompanyRequest &r) -> std::optional<CompanyAnswer> {
        *asked << QStringLiteral("compagnie %1 %2 %3").arg(r.code, r.proposedAccount, r.proposedCommissionAccount);
        if (!create)
            return std::nullopt;
        return CompanyAnswer{QStringLiteral("NOUVELLE CIE"), QString(), r.proposedAccount, r.proposedCommissionAccount};
    };
    q.createAccount = [asked, create](const AccountRequest &r) -> std::optional<AccountAnswer> {
        *asked << QStringLiteral("compte %1: %2").arg(r.number, r.message.section(QLatin1Char('\n'), 0, 0));
        if (!create)
            return std::nullopt;
        return AccountAnswer{r.proposedLib1.isEmpty() ? QStringLiteral("CREE") : r.proposedLib1, QString()};
    };
    return q;
}

}  // namespace

class TestPosting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accountProposals_data();
    void accountProposals();
    void receiptNumberMatch_data();
    void receiptNumberMatch();
    void savingAnAccountRecomputesItsBalance();
    void clientViewsFollowTheClient();

    void events_data();
    void events();
    void negativeAmountsMoveToTheOtherSide_data();
    void negativeAmountsMoveToTheOtherSide();
    void unbalancedGroupIsRefusedAndNothingWritten_data();
    void unbalancedGroupIsRefusedAndNothingWritten();
    void missingAccountStopsTheEventBeforeAnyWrite();
    void failureHalfwayLeavesEverythingAsItWas_data();
    void failureHalfwayLeavesEverythingAsItWas();
    void failureInACallersTransactionUndoesTheWholeSettlement();
    void randomEventsKeepTheBooksBalanced();

    void missingCompanyAndAccountsAreAskedFirst();
    void cancellingACreationCancelsTheOperation();
    void missingFirmAccountIsOfferedWithItsLabel();
    void manualSplitFindsThePaymentOrStandsAlone();
    void receiptIsSplitOnlyOnce();
    void depositRefusals();
    void lockedLinesCannotBeChangedThroughTheTables();
    void paidReceiptCannotBeDeleted_data();
    void paidReceiptCannotBeDeleted();
    void receiptMovesToHistory_data();
    void receiptMovesToHistory();
    void accountingAccessIsChecked();
};

void TestPosting::accountProposals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("settlement");
    QTest::addColumn<QString>("manualSplit");
    QTest::addColumn<QString>("commission");
    // Each proposal is a three-digit prefix (401 for a settlement, 411 for a manual split, 706 for
    // commission) followed by the code, padded with zeros to eight characters: "A" gives 401A0000.
    // Codes of five letters, or no code, get no proposal.
    QTest::newRow("ABC") << "ABC" << "401ABC00" << "411ABC00" << "706ABC00";
    QTest::newRow("one letter") << "A" << "401A0000" << "411A0000" << "706A0000";
    QTest::newRow("four letters") << "ALLI" << "401ALLI0" << "411ALLI0" << "706ALLI0";
    QTest::newRow("five letters: no proposal") << "AXAFR" << "" << "" << "";
    QTest::newRow("no code") << "" << "" << "" << "";
}

void TestPosting::accountProposals()
{
    QFETCH(QString, code);
    QFETCH(QString, settlement);
    QFETCH(QString, manualSplit);
    QFETCH(QString, commission);
    QCOMPARE(receipts::proposedCompanyAccount(code, receipts::CompanyAccountUse::Settlement), settlement);
    QCOMPARE(receipts::proposedCompanyAccount(code, receipts::CompanyAccountUse::ManualSplit), manualSplit);
    QCOMPARE(receipts::proposedCommissionAccount(code), commission);
    // Client numbers are zero-padded after 411 to eight digits: 7 gives 41100007.
    QCOMPARE(receipts::clientAccount(2584), QStringLiteral("41102584"));
    QCOMPARE(receipts::clientAccount(7), QStringLiteral("41100007"));
}

void TestPosting::receiptNumberMatch_data()
{
    QTest::addColumn<QString>("nsq");
    QTest::addColumn<int>("receipt");
    QTest::addColumn<bool>("covered");
    // NSQ lists receipt numbers separated by ';'. Only a whole number matches, so 20 inside 120,
    // or 1 as the start of 120, is not covered.
    QTest::newRow("first") << "12;120;1201" << 12 << true;
    QTest::newRow("inside") << "12;120;1201" << 120 << true;
    QTest::newRow("last") << "12;120;1201" << 1201 << true;
    QTest::newRow("a part of a number") << "12;120;1201" << 20 << false;
    QTest::newRow("a prefix of a number") << "120;1201" << 1 << false;
    QTest::newRow("alone") << "120" << 120 << true;
    QTest::newRow("alone, another") << "120" << 12 << false;
    QTest::newRow("empty") << "" << 12 << false;
}

void TestPosting::receiptNumberMatch()
{
    QFETCH(QString, nsq);
    QFETCH(int, receipt);
    QFETCH(bool, covered);
    // The same rule is checked twice: in C++ with coversReceipt, then in SQL with the condition
    // from receiptMatchCondition and the value bound from receiptMatchValue. Both must agree on
    // every row.
    QCOMPARE(receipts::coversReceipt(nsq, receipt), covered);

    Books b;
    // Only NSQ matters for the match, so the amounts are zero.
    b.sql("INSERT INTO compta.PAIEMENT (NUM_COMPTE, NSQ, MONTANT, DEBIT, CREDIT) VALUES ('41100001', ?, 0, 0, 0)", {nsq});
    const bool found = b.db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.PAIEMENT WHERE ")
                                       + receipts::receiptMatchCondition() + QStringLiteral(")"),
                                   {receipts::receiptMatchValue(receipt)})
                           .toBool();
    QCOMPARE(found, covered);
}

void TestPosting::savingAnAccountRecomputesItsBalance()
{
    Books b;
    receipts::TDataModuleCompta module(b.db);
    module.open();
    store::Table &chart = module.ncompte();
    chart.insert();
    chart.setValue(QStringLiteral("NUM_COMPTE"), QStringLiteral("62600000"));
    chart.setValue(QStringLiteral("LIB1"), QStringLiteral("Frais postaux"));
    chart.setValue(QStringLiteral("DEBIT"), 150.00);
    chart.setValue(QStringLiteral("CREDIT"), 200.00);
    chart.post();
    // SOLDE is recomputed on post as DEBIT − CREDIT: 150 − 200 = −50.
    QCOMPARE(b.total("62600000", "SOLDE"), eur("-50"));

    // The account has to be located before edit(), so that the update applies to that record.
    QVERIFY(module.locateAccount(QStringLiteral("62600000")));
    chart.edit();
    chart.setValue(QStringLiteral("DEBIT"), 200.1234);
    chart.post();
    // 200.1234 − 200 = 0.1234: the balance keeps four decimals.
    QCOMPARE(b.total("62600000", "SOLDE"), eur("0.1234"));
}

void TestPosting::clientViewsFollowTheClient()
{
    Marked b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    b.receipt(ClientB, "50", "50", "5", "0", "0", "0", "AN00002");
    // Client 1's payment covers its receipt. Client 2 pays 30 covering nothing.
    pay(b, 1, Bank, "100", {r});
    pay(b, 2, Bank, "30");
    b.sql("UPDATE compta.PAIEMENT SET CODE = 'QT' WHERE NUM_SERIE = 2");   // a term receipt's line

    receipts::TDataModuleCompta module(b.db);
    module.open();
    QCOMPARE(module.clientReceipts().recordCount(), 0);   // not linked yet: nothing
    store::Table clients(b.db, QStringLiteral("clients"), QStringLiteral("CLIENTS"));
    clients.setIndexName(QStringLiteral("NUM_CLIENT"));
    clients.open();
    // The module's client views follow the linked table's current record, as each locate below
    // shows.
    module.linkToClient(&clients);
    QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 1));
    QCOMPARE(module.clientReceipts().recordCount(), 1);
    QCOMPARE(module.clientPayments().recordCount(), 0);   // its only line is a "QT" one
    QCOMPARE(module.clientAccount().text(QStringLiteral("NUM_COMPTE")), QString::fromLatin1(ClientA));
    QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 2));
    QCOMPARE(module.clientReceipts().recordCount(), 1);
    QCOMPARE(module.clientPayments().recordCount(), 1);
    QCOMPARE(module.clientAccount().text(QStringLiteral("NUM_COMPTE")), QString::fromLatin1(ClientB));
}

// ---------------------------------------------------------------------------------------

void TestPosting::events_data()
{
    QTest::addColumn<EventRun>("run");
    QTest::addColumn<QStringList>("lines");

    // Each row's lambda prepares whatever the event needs, calls mark() just before the posting
    // under test and returns its entry number. Lines read "account side amount", where D is a
    // debit and R a credit.
    QTest::newRow("payment received on the bank")
        << EventRun([](Marked &b) { b.mark(); return pay(b, 1, Bank, "128"); })
        << QStringList{"51200001 D 128.00", "41100001 R 128.00"};
    QTest::newRow("payment paid out in cash")
        << EventRun([](Marked &b) { b.mark(); return pay(b, 1, Cash, "-50"); })
        << QStringList{"53100000 R 50.00", "41100001 D 50.00"};
    // The client's 128 is 100 + 5 + 15 + 8, credited to the company, two fee accounts and
    // 46700000. The 12 commission passes from 401ABC00 to 706ABC00. Debits 128 + 12 = credits 100
    // + 12 + 5 + 15 + 8 = 140.
    QTest::newRow("split with fees and pollicitation") << EventRun([](Marked &b) {
        const int r = b.receipt(ClientA, "128", "100", "12", "5", "15", "8");
        const int group = pay(b, 1, Bank, "128", {r});
        b.mark();
        split(b, r, ClientA, group);
        return group;
    }) << QStringList{"41100001 D 128.00", "401ABC00 R 100.00", "401ABC00 D 12.00", "706ABC00 R 12.00",
                      "70810000 R 5.00", "70820000 R 15.00", "46700000 R 8.00"};
    // With CIOS set to 2, two of the 8 pollicitation move from 46700000 to 70840000. Both sides
    // total 122.
    QTest::newRow("pollicitation with its commission") << EventRun([](Marked &b) {
        b.sql("UPDATE codes_cab.POLLICITATION SET CIOS = 2");
        const int r = b.receipt(ClientA, "108", "100", "12", "0", "0", "8");
        b.mark();
        return split(b, r, ClientA, 0);
    }) << QStringList{"41100001 D 108.00", "401ABC00 R 100.00", "401ABC00 D 12.00", "706ABC00 R 12.00",
                      "46700000 R 8.00", "46700000 D 2.00", "70840000 R 2.00"};
    QTest::newRow("split without fees") << EventRun([](Marked &b) {
        const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
        b.mark();
        return split(b, r, ClientA, 0);
    }) << QStringList{"41100001 D 100.00", "401ABC00 R 100.00", "401ABC00 D 10.00", "706ABC00 R 10.00"};
    // The receipt is split on client B's account. Its last two lines then pass the 120 from B to
    // A, who paid it.
    QTest::newRow("receipt of client B paid by client A") << EventRun([](Marked &b) {
        const int r = b.receipt(ClientB, "120", "100", "12", "5", "15", "0", "AN00002");
        const int group = pay(b, 1, Bank, "120", {r});
        b.mark();
        split(b, r, ClientA, group);
        return group;
    }) << QStringList{"41100002 D 120.00", "401ABC00 R 100.00", "401ABC00 D 12.00", "706ABC00 R 12.00",
                      "70810000 R 5.00", "70820000 R 15.00", "41100002 R 120.00", "41100001 D 120.00"};
    QTest::newRow("manual split on its payment") << EventRun([](Marked &b) {
        const int r = b.receipt(ClientA, "120", "100", "12", "5", "15", "0", "AN00002");
        const int group = pay(b, 1, Bank, "120", {r});
        b.mark();
        const receipts::ReceiptPayment found = receipts::findReceiptPayment(b.db, r);
        // Returns −1, which cannot match the group, if the payment is not found in the payment's
        // own entry with the payment date.
        if (!found.found || found.group != group || found.valueDate != paymentDay())
            return -1;
        return receipts::postManualSplit(b.db, r, found);
    }) << QStringList{"41100001 D 120.00", "401ABC00 R 100.00", "401ABC00 D 12.00", "706ABC00 R 12.00",
                      "70810000 R 5.00", "70820000 R 15.00"};
    // An overpayment of 100.60 on a 100 debt leaves 0.60, which goes to profit. Since group is
    // passed, those lines join the payment's entry.
    QTest::newRow("profit after a settlement") << EventRun([](Marked &b) {
        const int group = pay(b, 1, Bank, "100.60");
        b.mark();
        receipts::SettlementDifference d{1, eur("0.60"), paymentDay(), {}, {}, {}, group};
        return receipts::postSettlementDifference(b.db, d);
    }) << QStringList{"77100000 R 0.60", "41100001 D 0.60"};
    QTest::newRow("loss after a settlement") << EventRun([](Marked &b) {
        b.mark();
        // The difference is −5 and group is 0, so the loss lines form an entry of their own.
        receipts::SettlementDifference d{1, eur("-5"), paymentDay(), {}, {}, {}, 0};
        return receipts::postSettlementDifference(b.db, d);
    }) << QStringList{"67100000 D 5.00", "41100001 R 5.00"};
    QTest::newRow("receipt written off at a loss") << EventRun([](Marked &b) {
        const int r = b.receipt(ClientA, "30", "30", "12", "0", "0", "0", "AN00002");
        b.mark();
        // writeOffReceipt returns a line serial; that line's CONTREPART gives the entry number.
        // The company gets 30 − 12 = 18 and commission gets 12, against a 30 loss.
        const int last = receipts::writeOffReceipt(b.db, r);
        return b.db.scalar(QStringLiteral("SELECT CONTREPART FROM compta.PAIEMENT WHERE NUM_SERIE = ?"), {last}).toInt();
    }) << QStringList{"401ABC00 R 18.00", "706ABC00 R 12.00", "67100000 D 30.00"};
    QTest::newRow("receipt written off at a profit") << EventRun([](Marked &b) {
        // A negative receipt mirrors the previous row: every side flips and the 30 goes to profit.
        const int r = b.receipt(ClientA, "-30", "-30", "12", "0", "0", "0", "AN00002");
        b.mark();
        const int last = receipts::writeOffReceipt(b.db, r);
        return b.db.scalar(QStringLiteral("SELECT CONTREPART FROM compta.PAIEMENT WHERE NUM_SERIE = ?"), {last}).toInt();
    }) << QStringList{"401ABC00 D 18.00", "706ABC00 D 12.00", "77100000 R 30.00"};
    QTest::newRow("new deposit") << EventRun([](Marked &b) {
        b.mark();
        const int d = deposit(b, 1, "50");
        // A deposit's CONTREPART holds the number of the entry that posted it.
        return b.db.scalar(QStringLiteral("SELECT CONTREPART FROM compta.ACOMPTES WHERE NUM_SERIE = ?"), {d}).toInt();
    }) << QStringList{"41100001 R 50.00", "51200001 D 50.00"};
    QTest::newRow("deposit refunded on the bank that received it") << EventRun([](Marked &b) {
        const int d = deposit(b, 1, "50", Bank2);
        b.mark();
        // depositBank reads the bank from the deposit's entry, so the refund credits Bank2.
        return receipts::refundDeposit(b.db, d, receipts::depositBank(b.db, d));
    }) << QStringList{"41100001 D 50.00", "51200002 R 50.00"};
    QTest::newRow("deposit written off to profit") << EventRun([](Marked &b) {
        const int d = deposit(b, 1, "20");
        b.mark();
        return receipts::writeOffDeposit(b.db, d);
    }) << QStringList{"41100001 D 20.00", "77100000 R 20.00"};
    QTest::newRow("negative deposit written off to loss") << EventRun([](Marked &b) {
        const int d = deposit(b, 1, "-20");
        b.mark();
        return receipts::writeOffDeposit(b.db, d);
    }) << QStringList{"41100001 R 20.00", "67100000 D 20.00"};
    QTest::newRow("deposit moved to another client") << EventRun([](Marked &b) {
        const int d = deposit(b, 1, "50");
        b.mark();
        // transferDeposit returns the new deposit's serial. Its CONTREPART is the transfer's
        // entry.
        const int moved = receipts::transferDeposit(b.db, d, 2);
        return b.db.scalar(QStringLiteral("SELECT CONTREPART FROM compta.ACOMPTES WHERE NUM_SERIE = ?"), {moved}).toInt();
    }) << QStringList{"41100001 D 50.00", "41100002 R 50.00"};
}

// Each event writes exactly its lines, all in one entry, and moves the account totals by
// exactly what its lines carry.
void TestPosting::events()
{
    QFETCH(EventRun, run);
    QFETCH(QStringList, lines);
    Marked b;
    const int group = run(b);
    QCOMPARE(b.linesAfter(b.watermark), lines);
    // Exactly one entry appears after the watermark, and it is the one the event returned.
    QCOMPARE(b.groupsAfter(b.watermark), QList<int>{group});
    QCOMPARE(b.faults(), QStringList());
}

void TestPosting::negativeAmountsMoveToTheOtherSide_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("debit");
    QTest::addColumn<QString>("expected");
    // A negative debit becomes a credit of its absolute value, and the reverse. amount() is signed
    // as credit minus debit, so a debit of 10 gives −10. 0.0001, the smallest unit, survives
    // intact.
    QTest::newRow("debit of 10") << "10" << true << "D 10.0000 -10.0000";
    QTest::newRow("debit of -10 is a credit") << "-10" << true << "R 10.0000 10.0000";
    QTest::newRow("credit of 0.0001") << "0.0001" << false << "R 0.0001 0.0001";
    QTest::newRow("credit of -0.0001 is a debit") << "-0.0001" << false << "D 0.0001 -0.0001";
}

void TestPosting::negativeAmountsMoveToTheOtherSide()
{
    QFETCH(QString, amount);
    QFETCH(bool, debit);
    QFETCH(QString, expected);
    receipts::EntryBuilder b;
    const store::Money m = *store::Money::parse(amount);
    QVERIFY(debit ? b.debit(QStringLiteral("X"), m) : b.credit(QStringLiteral("X"), m));
    const receipts::EntryLine &line = b.lines().front();
    QCOMPARE(line.side() + QLatin1Char(' ') + (line.debit + line.credit).toString4() + QLatin1Char(' ')
                 + line.amount().toString4(),
             expected);
    // A zero amount is refused and adds no line, so the builder still holds one.
    QVERIFY(!b.debit(QStringLiteral("X"), store::Money()));
    QCOMPARE(b.lines().size(), size_t(1));
}

void TestPosting::unbalancedGroupIsRefusedAndNothingWritten_data()
{
    QTest::addColumn<EventRun>("run");
    QTest::addColumn<QString>("message");

    // A gap of 0.0001 is enough to refuse the entry, because balance is checked to the
    // ten-thousandth.
    QTest::newRow("one ten-thousandth short") << EventRun([](Marked &b) {
        receipts::EntryBuilder e;
        e.debit(QString::fromLatin1(Bank), eur("100"));
        e.credit(QString::fromLatin1(ClientA), eur("99.9999"));
        return receipts::writeEntry(b.db, e).group;
    }) << "Écriture déséquilibrée (débit 100.0000, crédit 99.9999) : rien n'a été enregistré.";
    // The parts are 100 + 5 + 15 = 120, not the receipt's 130, so the split is refused before
    // anything is written.
    QTest::newRow("receipt total differing from its parts") << EventRun([](Marked &b) {
        const int r = b.receipt(ClientA, "130", "100", "12", "5", "15", "0", "AN00002");
        return split(b, r, ClientA, 0);
    }) << "La quittance n° 1 ne peut être éclatée : le total client (130.00) n'est pas la somme de ses parts "
          "(120.00). Corrigez la quittance avant de la régler.";
    // Policy AN00002 has no pollicitation code, so the 8 would have no account to go to.
    QTest::newRow("pollicitation without a code") << EventRun([](Marked &b) {
        const int r = b.receipt(ClientB, "108", "100", "12", "0", "0", "8", "AN00002");
        return split(b, r, ClientB, 0);
    }) << "La quittance n° 1 porte une pollicitation de 8.00 mais sa police n'a pas de code de pollicitation connu : "
          "l'écriture ne serait pas équilibrée.";
}

void TestPosting::unbalancedGroupIsRefusedAndNothingWritten()
{
    QFETCH(EventRun, run);
    QFETCH(QString, message);
    Marked b;
    QString refused;
    try {
        run(b);
    } catch (const store::StoreError &e) {
        refused = e.text();
    }
    QCOMPARE(refused, message);
    // lastLine 0 and no receipt marked VALIDE: the refusal came before any write.
    QCOMPARE(b.lastLine(), 0);
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE VALIDE = 'O'")).toInt(), 0);
    QCOMPARE(b.faults(), QStringList());
}

void TestPosting::missingAccountStopsTheEventBeforeAnyWrite()
{
    Marked b;
    const QStringList before = b.snapshot();
    // The unknown journal is refused before the payment writes anything.
    QCOMPARE(refusalOf([&] { pay(b, 1, "51299999", "10"); }),
             QStringLiteral("Erreur : numéro de compte 51299999 inconnu dans la table NCompte !"));
    QCOMPARE(b.snapshot(), before);

    // The company's commission account has gone since the accounts were checked: the
    // split stops before its first line.
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    // Every company's commission account now points to an account that does not exist.
    b.sql("UPDATE codes_cab.CIES SET NUM_COMPTE2 = '706ZZZ00'");
    const QStringList withReceipt = b.snapshot();
    QCOMPARE(refusalOf([&] { split(b, r, ClientA, 0); }),
             QStringLiteral("Erreur : numéro de compte 706ZZZ00 inconnu dans la table NCompte !"));
    QCOMPARE(b.snapshot(), withReceipt);
}

void TestPosting::failureHalfwayLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<support::Operations>("operation");
    QTest::addColumn<QString>("condition");
    // Each row makes one write fail with "panne". The sixth line the split inserts (70820000,
    // after 41100001, two 401ABC00 lines, 706ABC00 and 70810000), the update of the commission
    // account's total, or the receipt update at the end.
    QTest::newRow("at the sixth line") << "compta.PAIEMENT" << support::Operations(support::Operation::Insert)
                                       << "NEW.NUM_COMPTE = '70820000'";
    QTest::newRow("at an account total") << "compta.NCOMPTE" << support::Operations(support::Operation::Update)
                                         << "NEW.NUM_COMPTE = '706ABC00'";
    QTest::newRow("at the receipt") << "compta.COMPTA" << support::Operations(support::Operation::Update) << "";
}

void TestPosting::failureHalfwayLeavesEverythingAsItWas()
{
    QFETCH(QString, table);
    QFETCH(support::Operations, operation);
    QFETCH(QString, condition);
    Marked b;
    const int r = b.receipt(ClientA, "120", "100", "12", "5", "15", "0", "AN00002");
    const int group = pay(b, 1, Bank, "120", {r});
    // The failure is kept in a variable for the rest of the test.
    const auto failure = support::failOn(b.db, table, operation, QStringLiteral("panne"), condition);
    // Taken after the payment, so the comparison covers the split's writes alone.
    const QStringList before = b.snapshot();
    QVERIFY(refusalOf([&] { split(b, r, ClientA, group); }).contains(QStringLiteral("panne")));
    QCOMPARE(b.snapshot(), before);
    QCOMPARE(b.faults(), QStringList());
}

// The payment and the split share the caller's transaction, so the failed receipt update also
// undoes the payment. The snapshot is therefore taken before both.
void TestPosting::failureInACallersTransactionUndoesTheWholeSettlement()
{
    Marked b;
    const int r = b.receipt(ClientA, "120", "100", "12", "5", "15", "0", "AN00002");
    const auto failure = support::failOn(b.db, QStringLiteral("compta.COMPTA"), support::Operation::Update,
                                         QStringLiteral("panne"));
    const QStringList before = b.snapshot();
    try {
        store::Transaction tx(b.db, receipts::postingDatabases());
        const int group = pay(b, 1, Bank, "120", {r});
        split(b, r, ClientA, group);
        tx.commit();
        // Reached only if the whole settlement committed.
        QFAIL("the split should have failed");
    } catch (const store::StoreError &e) {
        QVERIFY(e.text().contains(QStringLiteral("panne")));
    }
    QCOMPARE(b.snapshot(), before);
}

// Settlements, differences, write-offs and deposits in a random order: whatever was
// refused on the way, every entry balances and every account's totals are its lines'.
void TestPosting::randomEventsKeepTheBooksBalanced()
{
    Marked b;
    // A fixed seed makes every run take the same 200 steps.
    QRandomGenerator random(20240315);
    const auto amount = [&random] {
        // The units are ten-thousandths: bounded gives 1 to 4 999 999, so the amount is −99.9999
        // to 399.9999.
        return store::Money::fromUnits(qint64(random.bounded(1, 5'000'000)) - 1'000'000);   // -100 to 400
    };
    const char *const journals[] = {Bank, Bank2, Cash};
    QList<int> deposits;
    int refusals = 0;
    for (int i = 0; i < 200; ++i) {
        const int client = 1 + int(random.bounded(2));
        try {
            switch (random.bounded(6)) {
            case 0: {   // a receipt settled: payment and split in one transaction
                const store::Money c = amount();
                // The commission is 12 % of the premium.
                const store::Money k = c.multipliedByRate(0.12);
                // Fees range from 0 to 19.9999.
                const store::Money fees = store::Money::fromUnits(random.bounded(0, 200'000));
                const char *account = client == 1 ? ClientA : ClientB;
                // The receipt's total is premium plus fees, so it equals its parts and the split
                // can balance. Amounts are passed as four-decimal strings.
                const int r = b.receipt(account, (c + fees).toString4().toLatin1().constData(),
                                        c.toString4().toLatin1().constData(), k.toString4().toLatin1().constData(),
                                        fees.toString4().toLatin1().constData(), "0", "0", "AN00002");
                // A refused split rolls back its payment too, so a half-settled receipt is never
                // left behind.
                store::Transaction tx(b.db, receipts::postingDatabases());
                const int group = pay(b, client, journals[random.bounded(3)], (c + fees).toString4().toLatin1().constData(), {r});
                split(b, r, client == 1 ? ClientA : ClientB, group);
                tx.commit();
                break;
            }
            case 1:
                pay(b, client, journals[random.bounded(3)], amount().toString4().toLatin1().constData());
                break;
            case 2:
                receipts::postSettlementDifference(b.db, {client, amount(), paymentDay(), {}, {}, {}, 0});
                break;
            case 3:
                // Every posted deposit is remembered, including ones that later become used, so
                // case 4 can hit a used one and be refused.
                deposits << deposit(b, client, amount().toString4().toLatin1().constData(), journals[random.bounded(3)]);
                break;
            case 4:
                if (!deposits.isEmpty()) {
                    const int d = deposits.at(int(random.bounded(qsizetype(deposits.size()))));
                    switch (random.bounded(3)) {
                    case 0: receipts::refundDeposit(b.db, d, QString::fromLatin1(Bank)); break;
                    case 1: receipts::writeOffDeposit(b.db, d); break;
                    // 3 − client is the other client: 1 becomes 2 and 2 becomes 1.
                    default: receipts::transferDeposit(b.db, d, 3 - client); break;
                    }
                }
                break;
            default: {
                // A receipt of 50 = 40 + 10, with 5 commission, written off each time.
                const int r = b.receipt(ClientA, "50", "40", "5", "10", "0", "0", "AN00002");
                receipts::writeOffReceipt(b.db, r);
                break;
            }
            }
        } catch (const store::StoreError &) {
            ++refusals;   // a used deposit, a negative transfer: refused whole
        }
    }
    // Fewer than half of the 200 steps may be refused, and more than 300 lines must be written.
    // faults() then checks that the books balance.
    QVERIFY(refusals < 100);
    QVERIFY(b.lastLine() > 300);
    QCOMPARE(b.faults(), QStringList());
}

// ---------------------------------------------------------------------------------------

void TestPosting::missingCompanyAndAccountsAreAskedFirst()
{
    // The receipt is moved to an unknown company, XY.
    Marked b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    b.sql("UPDATE compta.COMPTA SET CIE = 'XY' WHERE NUM_SERIE = ?", {r});
    QStringList asked;
    QVERIFY(receipts::prepareReceiptAccounts(b.db, {r}, receipts::CompanyAccountUse::Settlement, answering(&asked)));
    // The company is asked for first, with its proposed accounts, and then each missing account in
    // turn.
    QCOMPARE(asked, (QStringList{"compagnie XY 401XY000 706XY000",
                                 "compte 401XY000: Compte Comptable Compagnie inexistant !",
                                 "compte 706XY000: Compte Comptable Cie Cios inexistant !"}));
    // The company row is created with the name the answer gave.
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT LIBELLE FROM codes_cab.CIES WHERE CODE = 'XY'")).toString(),
             QStringLiteral("NOUVELLE CIE"));

    // Everything exists now: nothing more is asked, and the split goes through.
    asked.clear();
    QVERIFY(receipts::prepareReceiptAccounts(b.db, {r}, receipts::CompanyAccountUse::Settlement, answering(&asked)));
    QCOMPARE(asked, QStringList());
    b.mark();
    // With the accounts created, the split uses 401XY000 and 706XY000.
    split(b, r, ClientA, 0);
    QCOMPARE(b.linesAfter(b.watermark),
             (QStringList{"41100001 D 100.00", "401XY000 R 100.00", "401XY000 D 10.00", "706XY000 R 10.00"}));

    // A manual split proposes a "411" company account.
    const int other = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    b.sql("UPDATE compta.COMPTA SET CIE = 'QR' WHERE NUM_SERIE = ?", {other});
    asked.clear();
    // ManualSplit proposes a 411 account for the same kind of company.
    QVERIFY(receipts::prepareReceiptAccounts(b.db, {other}, receipts::CompanyAccountUse::ManualSplit, answering(&asked)));
    QCOMPARE(asked.value(0), QStringLiteral("compagnie QR 411QR000 706QR000"));
}

void TestPosting::cancellingACreationCancelsTheOperation()
{
    Marked b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    b.sql("UPDATE compta.COMPTA SET CIE = 'XY' WHERE NUM_SERIE = ?", {r});
    const QStringList before = b.snapshot();
    QStringList asked;
    // The company question gets nullopt, so nothing more is asked and nothing is written.
    QVERIFY(!receipts::prepareReceiptAccounts(b.db, {r}, receipts::CompanyAccountUse::Settlement, answering(&asked, false)));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(b.snapshot(), before);

    // Without an answer at all, the operation is cancelled the same way.
    QVERIFY(!receipts::prepareReceiptAccounts(b.db, {r}, receipts::CompanyAccountUse::Settlement, {}));
    QCOMPARE(b.snapshot(), before);
}

void TestPosting::missingFirmAccountIsOfferedWithItsLabel()
{
    Marked b;
    // Both firm accounts are removed, so prepareFirmAccounts must ask once for each, in the order
    // they are listed.
    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE IN ('70820000', '77100000')");
    QList<AccountRequest> requests;
    PostingQuestions q;
    q.createAccount = [&requests](const AccountRequest &r) -> std::optional<AccountAnswer> {
        requests << r;
        return AccountAnswer{r.proposedLib1, QString()};
    };
    QVERIFY(receipts::prepareFirmAccounts(b.db, receipts::settlementFirmAccounts(), q));
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].number, QStringLiteral("70820000"));
    QCOMPARE(requests[0].kind, receipts::MissingAccountKind::Firm);
    QCOMPARE(requests[0].message, QStringLiteral("Attention ! Compte 70820000 Frais de Dossier inconnu dans le Plan "
                                                 "Comptable !\nVoulez-vous le créer ou annuler la validation ?"));
    QCOMPARE(requests[1].proposedLib1, QStringLiteral("Profits Except."));
    // The answer took the proposed label, so the recreated account is named "Frais de Dossier".
    QCOMPARE(receipts::findAccount(b.db, QStringLiteral("70820000"))->lib1, QStringLiteral("Frais de Dossier"));

    // No account configured at all: a refusal, not a question.
    b.sql("UPDATE configuration.NUM_COMPTE SET FRAISQIT = ''");
    QCOMPARE(refusalOf([&] { receipts::prepareFirmAccounts(b.db, receipts::settlementFirmAccounts(), q); }),
             QStringLiteral("Le compte « Frais de Quittance » n'est pas défini dans les paramètres comptables."));
}

void TestPosting::manualSplitFindsThePaymentOrStandsAlone()
{
    Marked b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    const receipts::ReceiptPayment none = receipts::findReceiptPayment(b.db, r);
    QVERIFY(!none.found);
    b.mark();
    const int group = receipts::postManualSplit(b.db, r, none);
    // Without a payment the split is an entry of its own: its first line names it.
    QCOMPARE(group, b.watermark + 1);
    QCOMPARE(b.groupsAfter(b.watermark), QList<int>{group});
    QCOMPARE(b.receiptField(r, "VALIDE"), QStringLiteral("O"));
    QCOMPARE(b.faults(), QStringList());

    // A payment whose group already holds the split (more than two lines) is not taken.
    const int paid = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    const int payment = pay(b, 1, Bank, "100", {paid});
    QCOMPARE(receipts::findReceiptPayment(b.db, paid).group, payment);
    // The split joins the payment's entry, which now has more than two lines, so
    // findReceiptPayment no longer offers it.
    split(b, paid, ClientA, payment);
    QVERIFY(!receipts::findReceiptPayment(b.db, paid).found);
}

void TestPosting::receiptIsSplitOnlyOnce()
{
    Marked b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    split(b, r, ClientA, 0);
    const QStringList before = b.snapshot();
    // After one split, a second split, a manual split and a write-off are all refused, and nothing
    // is written.
    QCOMPARE(refusalOf([&] { split(b, r, ClientA, 0); }), QStringLiteral("La quittance n° 1 a déjà été éclatée."));
    QCOMPARE(refusalOf([&] { receipts::postManualSplit(b.db, r, receipts::findReceiptPayment(b.db, r)); }),
             QStringLiteral("La quittance n° 1 a déjà été éclatée."));
    QCOMPARE(refusalOf([&] { receipts::writeOffReceipt(b.db, r); }),
             QStringLiteral("Seule une quittance non réglée (situation « I » ou « A ») et non éclatée peut être "
                            "passée en perte ou profit."));
    QCOMPARE(b.snapshot(), before);
}

void TestPosting::depositRefusals()
{
    Marked b;
    // Two deposits for the refusal checks: a negative one, and one already refunded, which makes
    // it used.
    const int negative = deposit(b, 1, "-20");
    const int used = deposit(b, 1, "30");
    receipts::refundDeposit(b.db, used, QString::fromLatin1(Bank));
    const QStringList before = b.snapshot();
    QCOMPARE(refusalOf([&] { receipts::transferDeposit(b.db, negative, 2); }),
             QStringLiteral("Acompte négatif, transfert impossible !"));
    const QString usedMessage = QStringLiteral("L'acompte n° %1 a déjà été utilisé : il n'est plus disponible.").arg(used);
    // A used deposit can be neither transferred nor refunded again.
    QCOMPARE(refusalOf([&] { receipts::transferDeposit(b.db, used, 2); }), usedMessage);
    QCOMPARE(refusalOf([&] { receipts::refundDeposit(b.db, used, QString::fromLatin1(Bank)); }), usedMessage);
    const int available = deposit(b, 1, "40");
    const QStringList withAvailable = b.snapshot();
    QCOMPARE(refusalOf([&] { receipts::transferDeposit(b.db, available, 99); }), QStringLiteral("Client n°99 non trouvé !"));
    QCOMPARE(refusalOf([&] { receipts::writeOffDeposit(b.db, 12345); }), QStringLiteral("Acompte introuvable !"));
    QCOMPARE(b.snapshot(), withAvailable);
    // The snapshot only grew with the available deposit, so the refusals before it wrote nothing.
    QVERIFY(before.size() < withAvailable.size());

    // The deposit's bank comes from its entry; without it, the screen asks.
    QCOMPARE(receipts::depositBank(b.db, available), QString::fromLatin1(Bank));
    // recordExcessDeposit writes a deposit without a bank entry, so depositBank finds no bank.
    const int excess = receipts::recordExcessDeposit(b.db, QString::fromLatin1(ClientA), QDate(2024, 3, 1), eur("12"),
                                                     QStringLiteral("CHQ"));
    QCOMPARE(receipts::depositBank(b.db, excess), QString());
}

void TestPosting::lockedLinesCannotBeChangedThroughTheTables()
{
    Marked b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    const int group = pay(b, 1, Bank, "100", {r});
    split(b, r, ClientA, group);
    // Marks the payment's first line (its serial equals the entry number) as remitted to the bank.
    b.sql("UPDATE compta.PAIEMENT SET REMIS = 'O' WHERE NUM_SERIE = ?", {group});

    receipts::TDataModuleCompta module(b.db);
    module.open();
    store::Table &lines = module.paiement();
    // Locates, edits one field and posts it. On failure the edit is cancelled before the error is
    // passed on, so the next call starts with the table browsing.
    const auto editLine = [&](int serial, const char *field, const QVariant &value) {
        return refusalOf([&] {
            QVERIFY(lines.locate(QStringLiteral("NUM_SERIE"), serial));
            lines.edit();
            lines.setValue(QString::fromLatin1(field), value);
            try {
                lines.post();
            } catch (...) {
                lines.cancel();
                throw;
            }
        });
    };
    const QStringList before = b.snapshot();
    QCOMPARE(editLine(group, "OBS", QStringLiteral("remarque")),
             QStringLiteral("Impossible, cet enregistrement a été remis en banque !"));
    // group + 2 is the split's first line, refused as validated. group + 1, the payment's client
    // line, is still open.
    QCOMPARE(editLine(group + 2, "OBS", QStringLiteral("remarque")),
             QStringLiteral("Impossible, cet enregistrement est validé !"));
    // Even on an open line, the amount goes through the whole entry and cannot be changed alone.
    QCOMPARE(editLine(group + 1, "MONTANT", 99.0),
             QStringLiteral("Le compte, le montant, le sens, le journal ou l'écriture d'une ligne se modifient par "
                            "l'écriture entière, depuis son journal."));
    QCOMPARE(refusalOf([&] {
                 QVERIFY(lines.locate(QStringLiteral("NUM_SERIE"), group + 1));
                 lines.remove();
             }),
             QStringLiteral("Une ligne d'écriture se supprime avec son écriture entière, depuis son journal."));
    QCOMPARE(refusalOf([&] {
                 lines.insert();
                 lines.setValue(QStringLiteral("NUM_COMPTE"), QString::fromLatin1(Bank));
                 try {
                     lines.post();
                 } catch (...) {
                     lines.cancel();
                     throw;
                 }
             }),
             QStringLiteral("Une ligne d'écriture s'enregistre par la saisie d'une écriture complète dans un journal "
                            "ou par un règlement."));
    QCOMPARE(b.snapshot(), before);

    // A remark on an open line is only a remark.
    QCOMPARE(editLine(group + 1, "OBS", QStringLiteral("vu")), QStringLiteral("(accepté)"));
    QCOMPARE(b.faults(), QStringList());
}

void TestPosting::paidReceiptCannotBeDeleted_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("valide");
    QTest::addColumn<QString>("paye");
    QTest::addColumn<QString>("message");
    const QString ra = QStringLiteral("Impossible de supprimer la Quittance, sa situation est \"R\" ou \"A\"");
    const QString booked = QStringLiteral("Impossible de supprimer la Quittance : elle est réglée ou passée en comptabilité.");
    // Only "I", not split and nothing paid can be deleted. R or A has its own message. A booked
    // state (V, VALIDE "O", or 0.01 paid) gets the other message.
    QTest::newRow("unpaid") << "I" << "" << "0" << "(accepté)";
    QTest::newRow("paid") << "R" << "O" << "100" << ra;
    QTest::newRow("part paid") << "A" << "" << "30" << ra;
    QTest::newRow("paid in the future") << "V" << "O" << "100" << booked;
    QTest::newRow("split while unpaid") << "I" << "O" << "0" << booked;
    QTest::newRow("something paid") << "I" << "" << "0.01" << booked;
}

void TestPosting::paidReceiptCannotBeDeleted()
{
    QFETCH(QString, situation);
    QFETCH(QString, valide);
    QFETCH(QString, paye);
    QFETCH(QString, message);
    Marked b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    b.sql("UPDATE compta.COMPTA SET SITUATION = ?, VALIDE = ?, PAYE = ? WHERE NUM_SERIE = ?",
          {situation, valide, eur(paye.toLatin1().constData()).toDouble(), r});
    receipts::TDataModuleCompta module(b.db);
    module.open();
    QVERIFY(module.locateReceipt(r));
    QCOMPARE(refusalOf([&] { module.compta().remove(); }), message);
    // The row is gone only in the accepted row.
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")).toInt(), message == "(accepté)" ? 0 : 1);
}

void TestPosting::receiptMovesToHistory_data()
{
    QTest::addColumn<bool>("byStatement");
    QTest::newRow("by hand") << false;
    QTest::newRow("by a statement") << true;
}

void TestPosting::receiptMovesToHistory()
{
    QFETCH(bool, byStatement);
    Marked b;
    b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");   // history numbers differ from these
    const int r = b.receipt(ClientA, "108", "100", "12", "0", "0", "8");
    std::optional<receipts::StatementPayment> statement;
    if (byStatement)
        statement = receipts::StatementPayment{17, QDateTime(QDate(2024, 4, 2), QTime(0, 0))};
    // Returns the receipt's new serial in COMPTAR, which is different from r.
    const int moved = receipts::moveReceiptToHistory(b.db, r, statement);
    QVERIFY(moved != r);
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE = ?"), {r}).toInt(), 0);
    QSqlQuery q = b.db.exec(QStringLiteral("SELECT POL1, REGL_A_CIE, NSB, DAT_REG_CIE, TOT_DEBIT, NUM_COMPTE, HEURE"
                                           " FROM compta.COMPTAR WHERE NUM_SERIE = ?"),
                            {moved});
    QVERIFY(q.next());
    QCOMPARE(receipts::moneyOf(q.value(4)), eur("108"));
    QCOMPARE(q.value(5).toString(), QString::fromLatin1(ClientA));
    if (byStatement) {
        QCOMPARE(receipts::moneyOf(q.value(0)), eur("8"));      // the pollicitation amount
        // 88 equals the receipt's 100 less its 12.
        QCOMPARE(receipts::moneyOf(q.value(1)), eur("88"));     // NET_CIE
        QCOMPARE(q.value(2).toInt(), 17);
        QCOMPARE(q.value(3).toString(), QStringLiteral("2024-04-02T00:00:00"));
        QVERIFY(!q.value(6).toString().isEmpty());
    } else {
        QCOMPARE(receipts::moneyOf(q.value(0)), eur("3"));      // POL1 as it was
        QCOMPARE(receipts::moneyOf(q.value(1)), eur("0"));
        QCOMPARE(q.value(2).toInt(), 0);
    }
    // The COMPTA row is gone, so a second move is refused as not found.
    QCOMPARE(refusalOf([&] { receipts::moveReceiptToHistory(b.db, r); }),
             QStringLiteral("La quittance n° %1 est introuvable.").arg(r));
}

void TestPosting::accountingAccessIsChecked()
{
    Marked b;
    const QStringList before = b.snapshot();
    // The session is shared, so each access level set here stays in force until it is changed
    // again.
    firm::session().currentUser.accounting = firm::AccessLevel::None;
    const QString refused = QStringLiteral("Vos droits d'accès à la comptabilité ne permettent pas cette opération.");
    QCOMPARE(refusalOf([&] { pay(b, 1, Bank, "10"); }), refused);
    QCOMPARE(refusalOf([&] { deposit(b, 1, "10"); }), refused);
    firm::session().currentUser.accounting = firm::AccessLevel::ReadOnly;
    QCOMPARE(refusalOf([&] { receipts::createAccount(b.db, QStringLiteral("60000000"), {}, {}); }), refused);
    // Set back to Total before the snapshot check, so no restricted level is left in the session.
    firm::session().currentUser.accounting = firm::AccessLevel::Total;
    QCOMPARE(b.snapshot(), before);
}

QTEST_GUILESS_MAIN(TestPosting)
#include "tst_posting.moc"
