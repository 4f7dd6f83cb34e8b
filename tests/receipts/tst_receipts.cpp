// The receipt routines: what a new cash receipt takes from its policy, the check of its
// total, its save, deletion, move to the history and split, the last-issue date, the
// "Valider" event as a whole, and ardo-admin receipt.

#include "receipts/BooksFixture.h"
#include "receipts/Receipts.h"

#include <QProcess>
#include <QtTest>

using namespace books;
using receipts::ReceiptBook;

namespace {

// AN00001 of client 1 with the amounts of a policy just created.
void priceFirstPolicy(Books &b)
{
    // Besides the per-term amounts, this version sets an annual premium of 400, an annual net
    // premium of 350 and a last issue date of 2024-04-01.
    b.sql("UPDATE polices.POLICES SET PRIME_TTC_FRA = 100, PRIME_TTC_AN = 400, FRAIS_DOSSIER = 15, FRAIS_ECHEANCE = 5,"
          " MONTANT_POLLICITATION = 8, COM = 12, ENC_CONFIE = 'O', PRIME_NETTE_AN = 350, NOM = 'DUPONT',"
          " PRENOM = 'Jean', QUITERM = '2024-07-01', FRACTION = 4, DERQUIT = '2024-04-01'"
          " WHERE NUM_POLICE = 'AN00001'");
}

// Reads one column of one row, found by NUM_SERIE, as text. The table and column names are placed
// into the SQL text with arg, and only the number is bound, so callers pass fixed names.
QString field(Books &b, const char *table, int number, const char *name)
{
    return b.db.scalar(QStringLiteral("SELECT %1 FROM compta.%2 WHERE NUM_SERIE = ?")
                           .arg(QLatin1String(name), QLatin1String(table)),
                       {number})
        .toString();
}

struct Run {
    // Stays -1 when the process never started, because ardoAdmin then returns a default Run.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs ardo-admin from the directory named by ARDANE_BUILD_DIR. It waits up to 60 seconds for the
// process to finish, then collects the exit code and both output streams decoded as UTF-8.
Run ardoAdmin(const QStringList &arguments)
{
    QProcess p;
    p.start(QString::fromLocal8Bit(qgetenv("ARDANE_BUILD_DIR")) + QStringLiteral("/ardo-admin"), arguments);
    if (!p.waitForStarted())
        return {};
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TestReceipts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void newReceiptTakesThePolicyAmounts();
    void newReceiptWithoutAmounts();
    void dueDateComesFromTheLastAmendment();
    void totalIsComparedInMoney();
    void saveComputesNetAndRefusesAStaleRow();
    void historySaveWritesTheHistoryFields();
    void deletion_data();
    void deletion();
    void deletingAnUnpaidReceiptRemovesOnlyIt();
    void movingToHistoryWritesNoEntry();
    void splitPostsBalancedLinesOnce();
    void lastIssueDate_data();
    void lastIssueDate();
    void validationIsOneEvent();
    void validationWithADepositOfNoClientWritesNothing();
    void readOnlyAccountingChangesNothing();
    void adminIssuesAndSplits();
    void adminRefusesWithoutWriting();
};

void TestReceipts::newReceiptTakesThePolicyAmounts()
{
    Books b;
    priceFirstPolicy(b);
    // The policy number is given in lower case, yet the receipt stores it as AN00001.
    const int n = receipts::createReceipt(b.db, QStringLiteral("an00001"), true);
    const auto r = receipts::readReceipt(b.db, n);
    QVERIFY(r);
    QCOMPARE(r->policy, QStringLiteral("AN00001"));
    QCOMPARE(r->code, QStringLiteral("CPT"));
    QCOMPARE(r->company, QStringLiteral("ABC"));
    QCOMPARE(r->account, QString::fromLatin1(ClientA));
    QCOMPARE(r->premium, eur("100"));
    QCOMPARE(r->fileFees, eur("15"));
    QCOMPARE(r->receiptFees, eur("5"));
    // The receipt's own pollicitation starts empty; the policy's goes to POL1.
    QCOMPARE(r->pollicitation, Money());
    QCOMPARE(field(b, "COMPTA", n, "POL1").toDouble(), 8.0);
    // The total is 100 + 15 + 5 = 120, and the amount remaining starts equal to it.
    QCOMPARE(r->total, eur("120"));
    QCOMPARE(r->remaining, eur("120"));
    QCOMPARE(r->commission, eur("12"));
    // NET_CIE is 100 - 12 = 88, FRAIS_TOT is 15 + 5 = 20, and QIT_CIE_HT takes the annual net
    // premium of 350.
    QCOMPARE(field(b, "COMPTA", n, "NET_CIE").toDouble(), 88.0);
    QCOMPARE(field(b, "COMPTA", n, "FRAIS_TOT").toDouble(), 20.0);
    QCOMPARE(field(b, "COMPTA", n, "QIT_CIE_HT").toDouble(), 350.0);
    QCOMPARE(r->situation, QStringLiteral("I"));
    QCOMPARE(r->entrusted, QStringLiteral("O"));
    QCOMPARE(field(b, "COMPTA", n, "LIB"), QStringLiteral("QUITTANCE COMPTANT"));
    QCOMPARE(r->lib1, QStringLiteral("DUPONT"));
    QCOMPARE(field(b, "COMPTA", n, "CODSAISIE"), QStringLiteral("ADMIN"));
    QVERIFY(!r->isSplit());

    // Without a premium per term, the annual premium is taken.
    b.sql("UPDATE polices.POLICES SET PRIME_TTC_FRA = 0 WHERE NUM_POLICE = 'AN00001'");
    // With a per-term premium of 0, the proposal falls back to the annual 400.
    QCOMPARE(receipts::proposedReceipt(b.db, QStringLiteral("AN00001"), true).values.premium, eur("400"));
}

void TestReceipts::newReceiptWithoutAmounts()
{
    Books b;
    priceFirstPolicy(b);
    // Passing false leaves every amount empty, including POL1, while the situation is still "I".
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), false);
    const auto r = receipts::readReceipt(b.db, n);
    for (const Money m : {r->premium, r->fileFees, r->receiptFees, r->pollicitation, r->total, r->remaining, r->commission})
        QCOMPARE(m, Money());
    QCOMPARE(field(b, "COMPTA", n, "POL1").toDouble(), 0.0);
    QCOMPARE(r->situation, QStringLiteral("I"));
    // refusalOf returns the refusal text. An unknown policy is refused with a message that names
    // it.
    QCOMPARE(refusalOf([&] { receipts::createReceipt(b.db, QStringLiteral("AN99999"), true); }),
             QStringLiteral("La police AN99999 est introuvable."));
}

void TestReceipts::dueDateComesFromTheLastAmendment()
{
    Books b;
    // With no amendments, the proposed due date is today.
    QCOMPARE(receipts::proposedReceipt(b.db, QStringLiteral("AN00001"), false).values.due, QDate::currentDate());
    b.sql("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, DATE_EFFET) VALUES ('AN00001', 1, '2024-02-01')");
    b.sql("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, DATE_EFFET) VALUES ('AN00001', 2, '2023-09-15')");
    b.sql("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, DATE_EFFET) VALUES ('AN00002', 3, '2025-01-01')");
    // Amendment 2 dates from 2023-09-15, earlier than amendment 1, yet its date is chosen. The
    // highest movement number of this policy wins, not the latest date, and the AN00002 row is
    // ignored.
    QCOMPARE(receipts::proposedReceipt(b.db, QStringLiteral("AN00001"), false).values.due, QDate(2023, 9, 15));
    // A due date given by the caller wins.
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), false, QDate(2024, 12, 31));
    QCOMPARE(receipts::readReceipt(b.db, n)->due, QDate(2024, 12, 31));
}

void TestReceipts::totalIsComparedInMoney()
{
    receipts::ReceiptValues v;
    v.premium = eur("0.1");
    v.fileFees = eur("0.2");
    v.total = eur("0.3");
    // Money adds 0.1 + 0.2 to exactly 0.3, which a plain double sum would not.
    QVERIFY(receipts::totalAddsUp(v));
    v.premium = eur("100");
    v.fileFees = eur("15");
    v.receiptFees = eur("5");
    v.pollicitation = eur("8");
    v.total = eur("120");
    // The parts add up to 100 + 15 + 5 + 8 = 128, which is not the total of 120.
    QVERIFY(!receipts::totalAddsUp(v));
    QCOMPARE(receipts::totalMismatchQuestion(v),
             QStringLiteral("Total Cie + Frais dossier + Frais Quittance + Pollicitation (128.00 €) <> Total Cabinet "
                            "(120.00 €) !\r\nVoulez-vous corriger ?"));
    // A decimal comma is accepted, and text that is not a number gives an empty Money.
    QCOMPARE(receipts::amountOfText(QStringLiteral("12,5")), eur("12.5"));
    QCOMPARE(receipts::amountOfText(QStringLiteral("abc")), Money());
}

void TestReceipts::saveComputesNetAndRefusesAStaleRow()
{
    Books b;
    priceFirstPolicy(b);
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), false);
    auto v = *receipts::readReceipt(b.db, n);
    v.premium = eur("100");
    v.commission = eur("12");
    v.fileFees = eur("15");
    v.receiptFees = eur("5");
    v.pollicitation = eur("8");
    v.total = eur("128");
    v.remaining = eur("128");
    // The company is given in lower case and is saved as "ABC".
    v.company = QStringLiteral("abc");
    receipts::saveReceipt(b.db, v, ReceiptBook::Open, true);
    // The save recomputes the derived fields: NET_CIE = 100 - 12 = 88 and FRAIS_TOT = 15 + 5 = 20.
    QCOMPARE(field(b, "COMPTA", n, "NET_CIE").toDouble(), 88.0);
    QCOMPARE(field(b, "COMPTA", n, "FRAIS_TOT").toDouble(), 20.0);
    QCOMPARE(field(b, "COMPTA", n, "MONTANT_POLLICITATION").toDouble(), 8.0);
    QCOMPARE(field(b, "COMPTA", n, "CIE"), QStringLiteral("ABC"));

    // Another copy changes the receipt after it was read: this save is refused.
    const auto stale = *receipts::readReceipt(b.db, n);
    // This write stands for another copy changing the row after stale was read.
    b.sql("UPDATE compta.COMPTA SET SITUATION = 'R', PAYE = 128 WHERE NUM_SERIE = ?", {n});
    auto edited = stale;
    edited.situation = QStringLiteral("I");
    const QStringList before = b.snapshot();
    // The refusal message mentions "modifiée", and the equal snapshot shows that nothing at all
    // was written.
    QVERIFY(refusalOf([&] { receipts::saveReceipt(b.db, edited, ReceiptBook::Open); }).contains(QStringLiteral("modifiée")));
    QCOMPARE(b.snapshot(), before);
}

void TestReceipts::historySaveWritesTheHistoryFields()
{
    Books b;
    const int open = b.receipt(ClientA, "128", "100", "12", "5", "15", "8");
    const int h = receipts::sendReceiptToHistory(b.db, open);
    auto v = *receipts::readReceipt(b.db, h, ReceiptBook::History);
    QCOMPARE(v.pollicitation, eur("3"));   // POL1 of the open receipt
    v.statement = 42;
    v.paidToCompany = eur("88");
    v.companyPaymentDate = QDateTime(QDate(2024, 5, 2), QTime(0, 0));
    v.commission = eur("11");
    receipts::saveReceipt(b.db, v, ReceiptBook::History);
    const auto back = *receipts::readReceipt(b.db, h, ReceiptBook::History);
    QCOMPARE(back.statement, 42);
    QCOMPARE(back.paidToCompany, eur("88"));
    QCOMPARE(back.companyPaymentDate.date(), QDate(2024, 5, 2));
    QCOMPARE(back.commission, eur("11"));
    // Saving to the history book recomputes NET_CIE from the new commission: 100 - 11 = 89.
    QCOMPARE(field(b, "COMPTAR", h, "NET_CIE").toDouble(), 89.0);
}

void TestReceipts::deletion_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("valide");
    QTest::addColumn<double>("paye");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("message");
    // Situations "R" and "A" share one refusal. "V" is refused as paid, and VALIDE "O" is refused
    // as split even when the situation is "I". A letter not in that list with an empty VALIDE is
    // deleted, like an unpaid "I". The "n° 1" in the messages expects the fixture's first receipt
    // to be number 1.
    const QString ra = QStringLiteral("Impossible de supprimer la Quittance, sa situation est \"R\" ou \"A\"");
    QTest::newRow("unpaid") << "I" << "N" << 0.0 << true << QString();
    QTest::newRow("paid R") << "R" << "N" << 128.0 << false << ra;
    QTest::newRow("share A") << "A" << "N" << 20.0 << false << ra;
    QTest::newRow("future V") << "V" << "N" << 128.0 << false << "Impossible de supprimer la Quittance n° 1 : elle a été réglée.";
    QTest::newRow("split I") << "I" << "O" << 0.0 << false
                             << "Impossible de supprimer la Quittance n° 1 : elle a été éclatée en comptabilité.";
    QTest::newRow("other letter") << "W" << "" << 0.0 << true << QString();
}

void TestReceipts::deletion()
{
    QFETCH(QString, situation);
    QFETCH(QString, valide);
    QFETCH(double, paye);
    QFETCH(bool, deleted);
    QFETCH(QString, message);
    Books b;
    const int n = b.receipt(ClientA, "128", "100", "12");
    b.sql("UPDATE compta.COMPTA SET SITUATION = ?, VALIDE = ?, PAYE = ? WHERE NUM_SERIE = ?", {situation, valide, paye, n});
    const QString outcome = refusalOf([&] { receipts::deleteReceipt(b.db, n); });
    QCOMPARE(bool(receipts::readReceipt(b.db, n)), !deleted);
    // refusalOf gives "(accepté)" when the call was not refused.
    QCOMPARE(outcome, deleted ? QStringLiteral("(accepté)") : message);
}

void TestReceipts::deletingAnUnpaidReceiptRemovesOnlyIt()
{
    Books b;
    const int kept = b.receipt(ClientA, "50", "50", "0");
    const int n = b.receipt(ClientA, "128", "100", "12");
    // A line naming the receipt (a payment entered but not yet applied) stays.
    receipts::ClientPayment pay;
    pay.clientNumber = 1;
    pay.journal = QString::fromLatin1(Bank);
    pay.amount = eur("10");
    pay.paymentDate = QDateTime::currentDateTime();
    pay.receipts = {n};
    // Posts a client payment that names receipt n but is not yet applied to it.
    receipts::postClientPayment(b.db, pay);
    QStringList before = b.snapshot();
    receipts::deleteReceipt(b.db, n);
    QStringList after = b.snapshot();
    QStringList gone;
    // Collects every row of the first snapshot that is missing from the second.
    for (const QString &row : before)
        if (!after.contains(row))
            gone << row;
    QCOMPARE(gone.size(), 1);
    // The only row that vanished is the COMPTA row of receipt n. The payment's lines and the other
    // receipt remain.
    QVERIFY(gone.first().startsWith(QStringLiteral("compta.COMPTA|%1|").arg(n)));
    QVERIFY(receipts::readReceipt(b.db, kept));
    QVERIFY(b.faults().isEmpty());
}

void TestReceipts::movingToHistoryWritesNoEntry()
{
    Books b;
    const int n = b.receipt(ClientA, "128", "100", "12");
    const int lines = b.lastLine();
    const int h = receipts::sendReceiptToHistory(b.db, n);
    QVERIFY(h > 0);
    QVERIFY(!receipts::readReceipt(b.db, n));
    QCOMPARE(receipts::readReceipt(b.db, h, ReceiptBook::History)->total, eur("128"));
    // An unchanged last line number shows that the move wrote no journal entry, and the client's
    // account carries no debit.
    QCOMPARE(b.lastLine(), lines);
    QCOMPARE(b.debitOf(ClientA), Money());
}

void TestReceipts::splitPostsBalancedLinesOnce()
{
    Books b;
    const int n = b.receipt(ClientA, "128", "100", "12", "5", "15", "8");
    const int before = b.lastLine();
    QVERIFY(receipts::splitReceipt(b.db, n) > 0);
    // The lines balance. The debits are 128 + 12 = 140 and the credits are 100 + 12 + 5 + 15 + 8 =
    // 140, all written in one group.
    QCOMPARE(b.linesAfter(before), (QStringList{"41100001 D 128.00", "401ABC00 R 100.00", "401ABC00 D 12.00",
                                                "706ABC00 R 12.00", "70810000 R 5.00", "70820000 R 15.00",
                                                "46700000 R 8.00"}));
    QCOMPARE(b.groupsAfter(before).size(), 1);
    QCOMPARE(b.receiptField(n, "VALIDE"), QStringLiteral("O"));
    QVERIFY(b.faults().isEmpty());
    const QStringList after = b.snapshot();
    // A second split is refused, and the equal snapshot shows that it wrote nothing.
    QCOMPARE(refusalOf([&] { receipts::splitReceipt(b.db, n); }), QStringLiteral("La quittance n° %1 a déjà été éclatée.").arg(n));
    QCOMPARE(b.snapshot(), after);

    // A company missing from the list, nobody to answer: nothing is written.
    const int other = b.receipt(ClientA, "50", "50", "5");
    b.sql("UPDATE compta.COMPTA SET CIE = 'ZZ' WHERE NUM_SERIE = ?", {other});
    const QStringList snap = b.snapshot();
    // A company that is not in the list makes the split return 0 without writing.
    QCOMPARE(receipts::splitReceipt(b.db, other), 0);
    QCOMPARE(b.snapshot(), snap);
}

void TestReceipts::lastIssueDate_data()
{
    QTest::addColumn<QVariant>("fraction");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<bool>("incorrect");
    // From the term date 2024-07-01, the date moves back 12 / fraction months, rounded with halves
    // going to the even number: 1.5 becomes 2 and 0.5 becomes 0. For example, 4 gives 3 months, so
    // 2024-04-01, and 1 gives 12 months, so 2023-07-01. A zero, empty or negative fraction is
    // flagged and falls back to 12 months.
    QTest::newRow("quarterly") << QVariant(4) << QDate(2024, 4, 1) << false;
    QTest::newRow("5: 2.4 rounds to 2") << QVariant(5) << QDate(2024, 5, 1) << false;
    QTest::newRow("8: 1.5 rounds to 2") << QVariant(8) << QDate(2024, 5, 1) << false;
    QTest::newRow("monthly") << QVariant(12) << QDate(2024, 6, 1) << false;
    QTest::newRow("annual") << QVariant(1) << QDate(2023, 7, 1) << false;
    QTest::newRow("24: 0.5 rounds to 0") << QVariant(24) << QDate(2024, 7, 1) << false;
    QTest::newRow("zero") << QVariant(0) << QDate(2023, 7, 1) << true;
    QTest::newRow("empty") << QVariant() << QDate(2023, 7, 1) << true;
    QTest::newRow("negative") << QVariant(-4) << QDate(2023, 7, 1) << true;
}

void TestReceipts::lastIssueDate()
{
    QFETCH(QVariant, fraction);
    QFETCH(QDate, expected);
    QFETCH(bool, incorrect);
    // Starting the flag at the opposite of the expected value proves that the function writes it
    // in both cases.
    bool flagged = !incorrect;
    QCOMPARE(receipts::lastIssueFrom(QDate(2024, 7, 1), fraction, &flagged), expected);
    QCOMPARE(flagged, incorrect);
}

void TestReceipts::validationIsOneEvent()
{
    Books b;
    priceFirstPolicy(b);
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), true);
    receipts::ReceiptValidation v;
    v.values = *receipts::readReceipt(b.db, n);
    v.values.pollicitation = eur("8");
    v.values.total = eur("128");
    v.isNew = true;
    v.lastIssue = QDate(2024, 4, 1);
    v.deposit = receipts::ReceiptDeposit{eur("50"), QDate(2024, 3, 15), QStringLiteral("CHQ 123"), QString::fromLatin1(Bank)};
    // A single call saves the receipt, sets the policy's last issue date and creates the deposit,
    // and it returns the deposit's number.
    const int deposit = receipts::validateReceipt(b.db, v);
    QVERIFY(deposit > 0);
    QCOMPARE(field(b, "COMPTA", n, "TOT_DEBIT").toDouble(), 128.0);
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT DERQUIT FROM polices.POLICES WHERE NUM_POLICE = 'AN00001'")).toString(),
             QStringLiteral("2024-04-01"));
    QCOMPARE(field(b, "ACOMPTES", deposit, "NUM_POLICE"), QStringLiteral("AN00001"));
    QCOMPARE(receipts::moneyOf(b.db.scalar(QStringLiteral("SELECT MONTANT FROM compta.ACOMPTES WHERE NUM_SERIE = ?"),
                                           {deposit})),
             eur("50"));
    QCOMPARE(field(b, "ACOMPTES", deposit, "SITUATION"), QStringLiteral("D"));
    // The deposit credits the client and debits the bank by 50. The client's available deposits
    // then total 50, which the information message reports.
    QCOMPARE(b.creditOf(ClientA), eur("50"));
    QCOMPARE(b.debitOf(Bank), eur("50"));
    QCOMPARE(receipts::availableDepositsTotal(b.db, QString::fromLatin1(ClientA)), eur("50"));
    QCOMPARE(receipts::availableDepositsMessage(eur("50")),
             QStringLiteral("INFORMATION! Le clients dispose d'un ou plusieurs AComptes pour un montant de 50.00 €"));
    QVERIFY(b.faults().isEmpty());
}

void TestReceipts::validationWithADepositOfNoClientWritesNothing()
{
    Books b;
    priceFirstPolicy(b);
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), true);
    // The receipt now points at an account with no client, so the deposit cannot be booked.
    b.sql("UPDATE compta.COMPTA SET NUM_COMPTE = '41199999' WHERE NUM_SERIE = ?", {n});
    receipts::ReceiptValidation v;
    v.values = *receipts::readReceipt(b.db, n);
    v.values.total = eur("999");
    v.isNew = true;
    v.lastIssue = QDate(2020, 1, 1);
    v.deposit = receipts::ReceiptDeposit{eur("50"), QDate(2024, 3, 15), QString(), QString::fromLatin1(Bank)};
    const QStringList before = b.snapshot();
    const QString derquit = b.db.scalar(QStringLiteral("SELECT DERQUIT FROM polices.POLICES WHERE NUM_POLICE = 'AN00001'")).toString();
    // The refusal names the account. The equal snapshot and the unchanged DERQUIT show that
    // neither the mismatched total nor the last issue date was kept.
    QVERIFY(refusalOf([&] { receipts::validateReceipt(b.db, v); }).contains(QStringLiteral("41199999")));
    QCOMPARE(b.snapshot(), before);
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT DERQUIT FROM polices.POLICES WHERE NUM_POLICE = 'AN00001'")).toString(), derquit);
}

void TestReceipts::readOnlyAccountingChangesNothing()
{
    Books b;
    const int n = b.receipt(ClientA, "128", "100", "12");
    firm::session().currentUser.accounting = firm::AccessLevel::ReadOnly;
    const QStringList before = b.snapshot();
    // Each writing routine is refused with this same message, and the final snapshot shows that
    // none of them changed anything.
    const QString refusal = QStringLiteral("Vos droits d'accès à la comptabilité ne permettent pas cette opération.");
    QCOMPARE(refusalOf([&] { receipts::createReceipt(b.db, QStringLiteral("AN00001"), true); }), refusal);
    QCOMPARE(refusalOf([&] { receipts::deleteReceipt(b.db, n); }), refusal);
    QCOMPARE(refusalOf([&] { receipts::saveReceipt(b.db, *receipts::readReceipt(b.db, n), ReceiptBook::Open); }), refusal);
    QCOMPARE(refusalOf([&] { receipts::splitReceipt(b.db, n); }), refusal);
    QCOMPARE(b.snapshot(), before);
}

void TestReceipts::adminIssuesAndSplits()
{
    Books b;
    priceFirstPolicy(b);
    Run r = ardoAdmin({QStringLiteral("receipt"), b.firm.dataRoot(), QStringLiteral("--policy"), QStringLiteral("AN00001"),
                       QStringLiteral("--due"), QStringLiteral("15/01/2025")});
    QCOMPARE(r.exitCode, 0);
    // On success the tool prints the new receipt's number on standard output. The total is 100 +
    // 15 + 5 = 120, and the due date is taken from --due in dd/MM/yyyy form.
    const int n = r.out.trimmed().toInt();
    QVERIFY2(n > 0, qPrintable(r.out + r.err));
    const auto v = receipts::readReceipt(b.db, n);
    QCOMPARE(v->total, eur("120"));
    QCOMPARE(v->due, QDate(2025, 1, 15));
    QVERIFY(!v->isSplit());

    const int lines = b.lastLine();
    r = ardoAdmin({QStringLiteral("receipt"), b.firm.dataRoot(), QStringLiteral("--policy"), QStringLiteral("AN00001"),
                   QStringLiteral("--validate")});
    QCOMPARE(r.exitCode, 0);
    const int split = r.out.trimmed().toInt();
    QVERIFY(receipts::readReceipt(b.db, split)->isSplit());
    // The lines balance: the debits are 120 + 12 = 132 and the credits are 100 + 12 + 5 + 15 =
    // 132.
    QCOMPARE(b.linesAfter(lines), (QStringList{"41100001 D 120.00", "401ABC00 R 100.00", "401ABC00 D 12.00",
                                               "706ABC00 R 12.00", "70810000 R 5.00", "70820000 R 15.00"}));
    QVERIFY(b.faults().isEmpty());
}

void TestReceipts::adminRefusesWithoutWriting()
{
    Books b;
    priceFirstPolicy(b);
    b.sql("UPDATE polices.POLICES SET COMPAGNIE = 'ZZ' WHERE NUM_POLICE = 'AN00001'");
    const QStringList before = b.snapshot();
    // An unknown company, an unknown policy, a missing --policy and an impossible date each end
    // with exit code 1 and a message on standard error. The final snapshot shows that none of
    // these runs wrote anything.
    Run r = ardoAdmin({QStringLiteral("receipt"), b.firm.dataRoot(), QStringLiteral("--policy"), QStringLiteral("AN00001"),
                       QStringLiteral("--validate")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("« ZZ »")), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    r = ardoAdmin({QStringLiteral("receipt"), b.firm.dataRoot(), QStringLiteral("--policy"), QStringLiteral("XX1")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("La police XX1 est introuvable.")));
    r = ardoAdmin({QStringLiteral("receipt"), b.firm.dataRoot()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("--policy")));
    r = ardoAdmin({QStringLiteral("receipt"), b.firm.dataRoot(), QStringLiteral("--policy"), QStringLiteral("AN00001"),
                   QStringLiteral("--due"), QStringLiteral("30/02/2025")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("date incorrecte")));
    QCOMPARE(b.snapshot(), before);
}

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed for the
// Q_OBJECT class declared in this file.
QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
