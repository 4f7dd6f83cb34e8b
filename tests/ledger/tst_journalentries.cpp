// Journals and the entries typed in them: the counter-line, the O.D. pair, changes and
// deletions of whole entries with the account totals kept equal to the lines, locked
// entries, the journal list's maintenance and the five searches.

#include "ledger/JournalEntries.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"

#include <QtTest>

using namespace books;
using ledger::EntryInput;

namespace {

// Builds a valid entry on the given journal, account and side, with code REC, its label, a fixed
// value date and means "C". No counterAccount is set, so O.D. callers must add one; callers may
// change any field afterwards.
EntryInput entry(const char *journal, const char *account, const char *side, const char *amount)
{
    EntryInput in;
    in.journal = QString::fromLatin1(journal);
    in.account = QString::fromLatin1(account);
    in.side = QString::fromLatin1(side);
    in.amount = eur(amount);
    in.code = QStringLiteral("REC");
    in.label = ledger::operationLabel(in.code);
    in.valueDate = QDateTime(QDate(2024, 3, 15), QTime(10, 0));
    in.means = QStringLiteral("C");
    return in;
}

// "NUM_COMPTE DR MONTANT CONTREPART BANQCAB" of each line of the books, in line order.
QStringList lines(Books &b)
{
    // Returns one string per line in serial order. MONTANT is signed: positive for an R line and
    // negative for a D line. So a bank receipt of 100 reads "41100001 R 100.00 1 51200001"
    // followed by "51200001 D -100.00 1 51200001".
    QStringList out;
    QSqlQuery q = b.db.exec(QStringLiteral("SELECT NUM_COMPTE, DR, MONTANT, DEBIT, CREDIT, CONTREPART, BANQCAB"
                                           " FROM compta.PAIEMENT ORDER BY NUM_SERIE"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(q.value(0).toString(), q.value(1).toString(), receipts::moneyOf(q.value(2)).toString(),
                        q.value(5).toString(), q.value(6).toString());
    return out;
}

// Gives each found line's signed amount as text, in the order the search returns them.
QStringList amounts(const std::vector<ledger::JournalLine> &found)
{
    QStringList out;
    for (const ledger::JournalLine &l : found)
        out << l.amount.toString();
    return out;
}

}  // namespace

// Each slot starts from its own Books fixture, and the data-driven slots run once per row.
class TestJournalEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryWritesItsCounterLine_data();
    void entryWritesItsCounterLine();
    void odEntryIsWrittenWithItsSecondLine();
    void entryRefusals_data();
    void entryRefusals();
    void accountFieldFillsTheLine();

    void modifyingAnEntryMovesItsTotals();
    void modifyingTheCounterLineMovesTheLine();
    void modifyingAnOdLineKeepsTheJournalBalanced();
    void deletingAnEntryRemovesItsLinesAndTotals();
    void lockedEntriesCannotChange_data();
    void lockedEntriesCannotChange();

    void searchBySerial();
    void searchByValueDateTakesWholeDays();
    void searchByAccountAndNameTakesTheTextLiterally_data();
    void searchByAccountAndNameTakesTheTextLiterally();
    void searchByAmountWithinTheMargin_data();
    void searchByAmountWithinTheMargin();

    void bankJournalCreation_data();
    void bankJournalCreation();
    void journalLabelsAreCopiedToTheAccount();
    void bankJournalDeletion();
    void journalKinds();
};

// Each row is one entry of 100 on the client. The client line carries the typed side and a signed
// amount. The counter-line goes on the journal's account with the opposite side and sign. Both
// lines carry group 1 and the journal.
void TestJournalEntries::entryWritesItsCounterLine_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bank receipt") << Bank << "R"
                                  << QStringList{"41100001 R 100.00 1 51200001", "51200001 D -100.00 1 51200001"};
    QTest::newRow("bank debit") << Bank << "D"
                                << QStringList{"41100001 D -100.00 1 51200001", "51200001 R 100.00 1 51200001"};
    QTest::newRow("cash") << Cash << "R" << QStringList{"41100001 R 100.00 1 53100000", "53100000 D -100.00 1 53100000"};
    QTest::newRow("sales") << "VENTEJOU" << "D"
                           << QStringList{"41100001 D -100.00 1 VENTEJOU", "VENTEJOU R 100.00 1 VENTEJOU"};
}

void TestJournalEntries::entryWritesItsCounterLine()
{
    QFETCH(QString, journal);
    QFETCH(QString, side);
    QFETCH(QStringList, expected);
    Books b;
    const int group =
        ledger::enterEntry(b.db, entry(journal.toLatin1().constData(), ClientA, side.toLatin1().constData(), "100"));
    // The first entry in fresh books gets group 1, the serial of its first line.
    QCOMPARE(group, 1);
    QCOMPARE(lines(b), expected);
    QCOMPARE(b.faults(), QStringList());
    // A receipt raises the client's credit by 100, and a debit raises its debit by 100.
    const bool receipt = side == QLatin1String("R");
    QCOMPARE(b.creditOf(ClientA), eur(receipt ? "100" : "0"));
    QCOMPARE(b.debitOf(ClientA), eur(receipt ? "0" : "100"));

    // Asked with the counter-line's serial 2, entryLines returns both lines of the entry, client
    // line first.
    const std::vector<ledger::JournalLine> entry = ledger::entryLines(b.db, 2);
    QCOMPARE(entry.size(), size_t(2));
    const ledger::JournalLine &counter = entry[1];
    // The counter-line takes the journal's lib1 as its name and the client's "number name " as its
    // remark, trailing space included.
    QCOMPARE(counter.nom, ledger::findJournal(b.db, journal)->lib1);
    QCOMPARE(counter.obs, QStringLiteral("41100001 DUPONT "));
    QCOMPARE(counter.code, QStringLiteral("REC"));
    QCOMPARE(counter.valueDate, entry[0].valueDate);
    QVERIFY(!counter.validated);
    // Both lines start unvalidated, with REMIS set to 'N'.
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE REMIS = 'N' AND VALIDE = 'N'")).toInt(),
             2);
}

// An O.D. entry writes its two lines on the two accounts given, with opposite sides. It puts the
// amount on both the debit and credit totals of the O.D. journal's account, which stays balanced.
void TestJournalEntries::odEntryIsWrittenWithItsSecondLine()
{
    Books b;
    EntryInput in = entry("ODJOURNA", ClientA, "D", "50");
    in.counterAccount = QString::fromLatin1(ClientB);
    const int group = ledger::enterEntry(b.db, in);
    QCOMPARE(lines(b), (QStringList{"41100001 D -50.00 1 ODJOURNA", "41100002 R 50.00 1 ODJOURNA"}));
    QCOMPARE(group, 1);
    QCOMPARE(b.debitOf("ODJOURNA"), eur("50"));
    QCOMPARE(b.creditOf("ODJOURNA"), eur("50"));
    QVERIFY(!ledger::isOdJournalUnbalanced(b.db));
    // Unlike bank lines, O.D. lines leave REMIS null.
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE REMIS IS NULL")).toInt(), 2);
    QCOMPARE(b.faults(), QStringList());

    // Without its second account nothing at all is written.
    const QStringList before = b.snapshot();
    // refusalOf gives the refusal's text, or "(accepté)" when the call goes through, as other rows
    // compare.
    QCOMPARE(refusalOf([&] { ledger::enterEntry(b.db, entry("ODJOURNA", ClientA, "D", "50")); }),
             QStringLiteral("Indiquez le compte de la 2ème écriture (contre-partie)."));
    QCOMPARE(b.snapshot(), before);

    // A clearing account left unbalanced by other means is reported.
    b.sql("UPDATE compta.NCOMPTE SET DEBIT = 60, SOLDE = 10 WHERE NUM_COMPTE = 'ODJOURNA'");
    // Changing only the journal account's row in NCOMPTE, to a debit of 60 against a credit of 50,
    // is enough for the check to report it.
    QVERIFY(ledger::isOdJournalUnbalanced(b.db));
}

// Each row spoils one field of an otherwise valid entry, and every refusal leaves the books
// untouched.
void TestJournalEntries::entryRefusals_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown account") << Bank << "41199999" << "R" << "10"
                                     << "Numéro de Compte inexistant veuillez le modifier";
    QTest::newRow("zero amount") << Bank << ClientA << "R" << "0" << "Le montant de l'écriture doit être supérieur à zéro.";
    QTest::newRow("negative amount") << Bank << ClientA << "R" << "-10"
                                     << "Le montant de l'écriture doit être supérieur à zéro.";
    QTest::newRow("no side") << Bank << ClientA << "X" << "10"
                             << "Le sens de l'écriture doit être « D » (débit) ou « R » (recette).";
    QTest::newRow("unknown journal") << "51299999" << ClientA << "R" << "10" << "Le journal 51299999 n'existe pas.";
}

void TestJournalEntries::entryRefusals()
{
    QFETCH(QString, journal);
    QFETCH(QString, account);
    QFETCH(QString, side);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    Books b;
    const QStringList before = b.snapshot();
    // A valid entry is built first and then overwritten with the row's values.
    EntryInput in = entry(Bank, ClientA, "R", "1");
    in.journal = journal;
    in.account = account;
    in.side = side;
    // Every row's amount parses, including "0" and "-10", so zero and negative amounts reach the
    // check.
    in.amount = *store::Money::parse(amount);
    QCOMPARE(refusalOf([&] { ledger::enterEntry(b.db, in); }), message);
    QCOMPARE(b.snapshot(), before);
}

void TestJournalEntries::accountFieldFillsTheLine()
{
    Books b;
    // The commission account turns the REC that was asked for into RCI, and fills the name and the
    // "number name " remark.
    ledger::AccountLookup found = ledger::lookUpAccount(b.db, QString::fromLatin1(CommissionAccount), QStringLiteral("REC"));
    QVERIFY(found.found);
    QCOMPARE(found.code, QStringLiteral("RCI"));
    QCOMPARE(found.nom, QStringLiteral("COMMISSIONS ABC"));
    QCOMPARE(found.obs, QStringLiteral("706ABC00 COMMISSIONS ABC "));

    // For the bank account, the VIR that was asked for stays VIR, and prenom comes from the
    // account.
    found = ledger::lookUpAccount(b.db, QString::fromLatin1(Bank), QStringLiteral("VIR"));
    QCOMPARE(found.code, QStringLiteral("VIR"));
    QCOMPARE(found.prenom, QStringLiteral("Agence du centre"));

    // An unknown account beginning with "706" still takes the commission code.
    found = ledger::lookUpAccount(b.db, QStringLiteral("70699999"), QStringLiteral("REC"));
    QVERIFY(!found.found);
    QCOMPARE(found.code, QStringLiteral("RCI"));

    QCOMPARE(ledger::operationLabel(QStringLiteral("P&P")), QStringLiteral("Pertes et profits"));
    // An unknown code has an empty label.
    QCOMPARE(ledger::operationLabel(QStringLiteral("ZZZ")), QString());
    // Returns at most two accounts from "4110" onwards, with ClientA first.
    const std::vector<ledger::AccountChoice> near = ledger::accountsFrom(b.db, QStringLiteral("4110"), 2);
    QCOMPARE(near.size(), size_t(2));
    QCOMPARE(near[0].number, QString::fromLatin1(ClientA));
}

// ---------------------------------------------------------------------------------------

void TestJournalEntries::modifyingAnEntryMovesItsTotals()
{
    // Changing the account and amount of serial 1 moves the totals from ClientA to ClientB. It
    // also sets the bank counter-line to 80 and carries over the new value date.
    Books b;
    ledger::enterEntry(b.db, entry(Bank, ClientA, "R", "100"));
    EntryInput change = entry(Bank, ClientB, "R", "80");
    change.valueDate = QDateTime(QDate(2024, 3, 20), QTime(9, 0));
    ledger::modifyEntry(b.db, 1, change);
    QCOMPARE(lines(b), (QStringList{"41100002 R 80.00 1 51200001", "51200001 D -80.00 1 51200001"}));
    QCOMPARE(b.creditOf(ClientA), eur("0"));
    QCOMPARE(b.creditOf(ClientB), eur("80"));
    QCOMPARE(b.debitOf(Bank), eur("80"));
    const ledger::JournalLine counter = *ledger::journalLine(b.db, 2);
    QCOMPARE(counter.valueDate, change.valueDate);
    QCOMPARE(counter.obs, QStringLiteral("41100002 MARTIN "));   // names left empty are the account's
    QCOMPARE(b.faults(), QStringList());

    // Only a remark: the amounts stay.
    change.obs = QStringLiteral("chèque 1234");
    ledger::modifyEntry(b.db, 1, change);
    QCOMPARE(ledger::journalLine(b.db, 1)->obs, QStringLiteral("chèque 1234"));
    QCOMPARE(b.debitOf(Bank), eur("80"));
}

// Modifying through the counter-line's serial 2 sets both lines to 75.50. The counter-line must
// keep the journal's account, so Bank2 is refused and nothing is written.
void TestJournalEntries::modifyingTheCounterLineMovesTheLine()
{
    Books b;
    ledger::enterEntry(b.db, entry(Bank, ClientA, "R", "100"));
    ledger::modifyEntry(b.db, 2, entry(Bank, Bank, "D", "75.5"));
    QCOMPARE(lines(b), (QStringList{"41100001 R 75.50 1 51200001", "51200001 D -75.50 1 51200001"}));
    QCOMPARE(b.faults(), QStringList());

    const QStringList before = b.snapshot();
    QCOMPARE(refusalOf([&] { ledger::modifyEntry(b.db, 2, entry(Bank, Bank2, "D", "75.5")); }),
             QStringLiteral("La contre-partie reste sur le compte du journal."));
    QCOMPARE(b.snapshot(), before);
}

// Changing the O.D. entry's second line to Profits for 30 also sets the first line to D -30. The
// journal account's debit and credit follow, to 30 each.
void TestJournalEntries::modifyingAnOdLineKeepsTheJournalBalanced()
{
    Books b;
    EntryInput in = entry("ODJOURNA", ClientA, "D", "50");
    in.counterAccount = QString::fromLatin1(ClientB);
    ledger::enterEntry(b.db, in);
    ledger::modifyEntry(b.db, 2, entry("ODJOURNA", Profits, "R", "30"));
    QCOMPARE(lines(b), (QStringList{"41100001 D -30.00 1 ODJOURNA", "77100000 R 30.00 1 ODJOURNA"}));
    QCOMPARE(b.debitOf("ODJOURNA"), eur("30"));
    QCOMPARE(b.creditOf("ODJOURNA"), eur("30"));
    QCOMPARE(b.faults(), QStringList());
}

// Three entries give serials 1-2 (a receipt of 100), 3-4 (a debit of 40) and 5-6 (the O.D. pair).
// The remaining entry keeps group 3, the serial of its first line.
void TestJournalEntries::deletingAnEntryRemovesItsLinesAndTotals()
{
    Books b;
    ledger::enterEntry(b.db, entry(Bank, ClientA, "R", "100"));
    ledger::enterEntry(b.db, entry(Bank, ClientB, "D", "40"));
    EntryInput od = entry("ODJOURNA", ClientA, "D", "50");
    od.counterAccount = QString::fromLatin1(ClientB);
    ledger::enterEntry(b.db, od);

    ledger::deleteEntry(b.db, 2);   // the counter-line takes its line with it
    // Serial 6 is the O.D. pair's second line, and deleting it removes both 5 and 6.
    ledger::deleteEntry(b.db, 6);
    QCOMPARE(lines(b), (QStringList{"41100002 D -40.00 3 51200001", "51200001 R 40.00 3 51200001"}));
    QCOMPARE(b.creditOf(ClientA), eur("0"));
    QCOMPARE(b.debitOf(Bank), eur("0"));
    // The bank keeps only the counter-line of the debit of 40, which is a credit of 40.
    QCOMPARE(b.creditOf(Bank), eur("40"));
    QCOMPARE(b.debitOf("ODJOURNA"), eur("0"));
    QCOMPARE(b.faults(), QStringList());
    // Serial 1 went with serial 2, so deleting it again is refused.
    QCOMPARE(refusalOf([&] { ledger::deleteEntry(b.db, 1); }),
             QStringLiteral("Cet enregistrement a été supprimé par un autre utilisateur."));
}

// Four ways an entry becomes locked. All of them refuse a change of amount and a deletion. Only
// the last two still accept a change to the remark alone.
void TestJournalEntries::lockedEntriesCannotChange_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("remarkAllowed");
    QTest::newRow("settled receipts") << "split" << "Impossible, cet enregistrement est validé !" << false;
    QTest::newRow("remitted cheque") << "remitted" << "Impossible, cet enregistrement a été remis en banque !" << false;
    QTest::newRow("deposit's entry")
        << "deposit"
        << "Impossible : cette écriture a réglé des quittances ou créé un acompte ; ses montants ne peuvent être changés ici."
        << true;
    QTest::newRow("receipt part paid by it")
        << "share"
        << "Impossible : cette écriture a réglé des quittances ou créé un acompte ; ses montants ne peuvent être changés ici."
        << true;
}

void TestJournalEntries::lockedEntriesCannotChange()
{
    QFETCH(QString, lock);
    QFETCH(QString, message);
    QFETCH(bool, remarkAllowed);
    Books b;
    // Holds the serial that each set-up returns; every check below acts on it.
    int line = 0;
    if (lock == QLatin1String("split")) {
        const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
        receipts::ClientPayment p;
        p.clientNumber = 1;
        p.journal = QString::fromLatin1(Bank);
        p.amount = eur("100");
        p.paymentDate = QDateTime::currentDateTime();
        p.receipts = {r};
        // The payment, once split over the receipt, is validated.
        line = receipts::postClientPayment(b.db, p);
        receipts::postReceiptSplit(b.db, {r, QString::fromLatin1(ClientA), p.paymentDate, line});
    } else if (lock == QLatin1String("remitted")) {
        line = ledger::enterEntry(b.db, entry(Bank, ClientA, "R", "100"));
        // Only the bank counter-line is marked as remitted, yet changes through the client line
        // are refused: a lock on one line holds the whole entry.
        b.sql("UPDATE compta.PAIEMENT SET REMIS = 'O', DATEREM = '2024-03-16' WHERE NUM_COMPTE = ?", {QString::fromLatin1(Bank)});
    } else if (lock == QLatin1String("deposit")) {
        receipts::NewDeposit d{1, eur("100"), QDate(2024, 3, 1), QString(), QString(), QString::fromLatin1(Bank)};
        line = receipts::postNewDeposit(b.db, d).group;
    } else {
        const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
        line = ledger::enterEntry(b.db, entry(Bank, ClientA, "R", "100"));
        // Marks the receipt as partly paid, 30, by this entry's line.
        b.sql("UPDATE compta.COMPTA SET SITUATION = 'A', PAYE = 30, NUM_SERIE_PAIEMENT = ? WHERE NUM_SERIE = ?", {line, r});
    }
    const QStringList before = b.snapshot();
    const ledger::JournalLine current = *ledger::journalLine(b.db, line);
    // The same entry is rebuilt from the stored line. The amount comes from whichever of debit or
    // credit is non-zero, written with four decimals by toString4 so that it matches exactly.
    EntryInput same = entry(Bank, current.account.toLatin1().constData(), current.side.toLatin1().constData(),
                            current.debit.isZero() ? current.credit.toString4().toLatin1().constData()
                                                   : current.debit.toString4().toLatin1().constData());
    same.valueDate = current.valueDate;
    EntryInput smaller = same;
    smaller.amount = eur("1");
    // Only the amount differs, now 1.
    QCOMPARE(refusalOf([&] { ledger::modifyEntry(b.db, line, smaller); }), message);
    QCOMPARE(refusalOf([&] { ledger::deleteEntry(b.db, line); }), message);
    QCOMPARE(b.snapshot(), before);

    same.obs = QStringLiteral("vu");
    // The same amount with only the remark "vu" is accepted just for the deposit and share locks.
    QCOMPARE(refusalOf([&] { ledger::modifyEntry(b.db, line, same); }) == QStringLiteral("(accepté)"), remarkAllowed);
    QCOMPARE(b.faults(), QStringList());
}

// ---------------------------------------------------------------------------------------

void TestJournalEntries::searchBySerial()
{
    // The bank entry holds serials 1 and 2, and the cash entry holds 3 and 4.
    Books b;
    ledger::enterEntry(b.db, entry(Bank, ClientA, "R", "100"));
    ledger::enterEntry(b.db, entry(Cash, ClientA, "R", "10"));
    QCOMPARE(ledger::findSerial(b.db, QString::fromLatin1(Bank), 2), std::optional<int>(2));
    QCOMPARE(ledger::findSerial(b.db, QString::fromLatin1(Bank), 3), std::nullopt);   // in the cash journal
    QCOMPARE(ledger::notFoundMessage(), QStringLiteral("Aucun enregistrement trouvé."));
}

void TestJournalEntries::searchByValueDateTakesWholeDays()
{
    // Each moment writes two lines. Serials 1-2 fall on the last second before the range, 3-4 at
    // its first midnight, 5-6 on its last second, and 7-8 at the midnight after it.
    Books b;
    const QDateTime moments[] = {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                 QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)), QDateTime(QDate(2024, 4, 1), QTime(0, 0))};
    for (const QDateTime &when : moments) {
        EntryInput in = entry(Bank, ClientA, "R", "10");
        in.valueDate = when;
        ledger::enterEntry(b.db, in);
    }
    const std::vector<ledger::JournalLine> march =
        ledger::findByValueDate(b.db, QString::fromLatin1(Bank), QDate(2024, 3, 1), QDate(2024, 3, 31));
    QStringList serials;
    for (const ledger::JournalLine &l : march)
        serials << QString::number(l.serial);
    // Both boundary moments count, since whole days are taken: serials 3 to 6.
    QCOMPARE(serials, (QStringList{"3", "4", "5", "6"}));
    // Narrowing by one day at each end drops both boundary entries, which leaves nothing.
    QVERIFY(ledger::findByValueDate(b.db, QString::fromLatin1(Bank), QDate(2024, 3, 2), QDate(2024, 3, 30)).empty());
}

void TestJournalEntries::searchByAccountAndNameTakesTheTextLiterally_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");   // NOM or NUM_COMPTE of the line found, "" for none
    // '_' is not a wildcard, so "A1B", stored before "A_B", is not taken.
    QTest::newRow("name with _") << true << "A_B" << "A_B";
    // '%' is literal too, so "10 EUROS" is passed over.
    QTest::newRow("name with %") << true << "10%" << "10% REMISE";
    QTest::newRow("name without accent or case") << true << "eleve" << "ÉLÈVE";
    // No name starts with "C", so the next name after it is taken.
    QTest::newRow("nearest name after") << true << "C" << "DUPONT";
    QTest::newRow("no name after") << true << "ZZ" << "";
    QTest::newRow("account prefix") << false << "4110" << "41100001";
    // No account begins with "4111", so the next one, the bank's, is taken.
    QTest::newRow("nearest account after") << false << "4111" << "51200001";
    QTest::newRow("no account after") << false << "9" << "";
}

void TestJournalEntries::searchByAccountAndNameTakesTheTextLiterally()
{
    QFETCH(bool, byName);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    Books b;
    // Six entries, one per name, each with a ClientA line and a bank counter-line.
    for (const char *name : {"A1B", "A_B", "10 EUROS", "10% REMISE", "ÉLÈVE", "DUPONT"}) {
        EntryInput in = entry(Bank, ClientA, "R", "10");
        in.nom = QString::fromUtf8(name);
        ledger::enterEntry(b.db, in);
    }
    const std::optional<int> line = byName ? ledger::findNearestName(b.db, QString::fromLatin1(Bank), typed)
                                           : ledger::findNearestAccount(b.db, QString::fromLatin1(Bank), typed);
    QString what;
    if (line) {
        const ledger::JournalLine l = *ledger::journalLine(b.db, *line);
        what = byName ? l.nom : l.account;
    }
    QCOMPARE(what, found);
}

// Around 100, a margin of 0.10 takes 99.90 to 100.10, and 1.0 takes 99 to 101. Both signs are
// found, with lines of the searched sign first.
void TestJournalEntries::searchByAmountWithinTheMargin_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("exact") << "100" << 0.0 << QStringList{"100.00", "-100.00"};
    QTest::newRow("0.10 %") << "100" << 0.10
                            << QStringList{"100.00", "100.05", "99.90", "-99.90", "-100.00", "-100.05"};
    QTest::newRow("1 %") << "100" << 1.0
                         << QStringList{"100.00", "100.05", "99.90", "101.00", "99.00", "-99.00", "-99.90",
                                        "-100.00", "-100.05", "-101.00"};
    // A margin of 0.05 reaches exactly 100.05, which is kept, while 99.90 falls outside.
    QTest::newRow("bounds included") << "100" << 0.05 << QStringList{"100.00", "100.05", "-100.00", "-100.05"};
    QTest::newRow("a debit searched") << "-100" << 0.10
                                      << QStringList{"-100.00", "-100.05", "-99.90", "99.90", "100.00", "100.05"};
    // No stored amount lies within 0.01 of 100.11.
    QTest::newRow("nothing near") << "100.11" << 0.01 << QStringList{};
}

void TestJournalEntries::searchByAmountWithinTheMargin()
{
    QFETCH(QString, amount);
    QFETCH(double, margin);
    QFETCH(QStringList, found);
    Books b;
    // Client receipts of 100, 99.90, 100.05, 101 and 50, each with a negative bank counter-line.
    // ClientB's debit of 99 adds -99 on the client and +99 on the bank.
    for (const char *a : {"100", "99.90", "100.05", "101", "50"})
        ledger::enterEntry(b.db, entry(Bank, ClientA, "R", a));
    ledger::enterEntry(b.db, entry(Bank, ClientB, "D", "99"));
    ledger::enterEntry(b.db, entry(Cash, ClientA, "R", "100"));   // another journal
    QCOMPARE(amounts(ledger::findByAmount(b.db, QString::fromLatin1(Bank), *store::Money::parse(amount), store::Money::fromDouble(margin))), found);
}

// ---------------------------------------------------------------------------------------

void TestJournalEntries::bankJournalCreation_data()
{
    // A bank journal number must begin with 512, have eight characters and not already be a
    // journal. A number already in the chart of accounts is accepted.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a bank") << "41100001" << "Le numéro doit commencer par 512.";
    QTest::newRow("seven characters") << "5120001" << "Le numéro doit avoir 8 caractères.";
    QTest::newRow("nine characters") << "512000011" << "Le numéro doit avoir 8 caractères.";
    QTest::newRow("already a journal") << "51200001" << "Ce journal de banque existe déjà !";
    QTest::newRow("new account") << "51200003" << "(accepté)";
    QTest::newRow("account already charted") << "51200004" << "(accepté)";
}

void TestJournalEntries::bankJournalCreation()
{
    QFETCH(QString, account);
    QFETCH(QString, message);
    Books b;
    // 51200004 exists in the chart, with its labels, before every row.
    receipts::createAccount(b.db, QStringLiteral("51200004"), QStringLiteral("LCL"), QStringLiteral("Agence 12"));
    const QStringList before = b.snapshot();
    QCOMPARE(refusalOf([&] { ledger::createBankJournal(b.db, account); }), message);
    // A refused row writes nothing.
    if (message != QStringLiteral("(accepté)")) {
        QCOMPARE(b.snapshot(), before);
        return;
    }
    const ledger::Journal j = *ledger::findJournal(b.db, account);
    const receipts::Account a = *receipts::findAccount(b.db, account);
    // The journal takes its labels from the account: LCL for 51200004, and empty for the new
    // 51200003.
    QCOMPARE(j.lib1, a.lib1);
    QCOMPARE(j.lib2, a.lib2);
    QCOMPARE(a.lib1, account == QLatin1String("51200004") ? QStringLiteral("LCL") : QString());
    // Counts after one creation: three bank journals, four payment journals with the cash journal,
    // and six in all.
    QCOMPARE(ledger::bankJournals(b.db).size(), size_t(3));
    QCOMPARE(ledger::paymentJournals(b.db).size(), size_t(4));   // the cash journal too
    QCOMPARE(ledger::journals(b.db).size(), size_t(6));
}

// Saving labels writes both the journal and its account. Once the account row is gone, saving is
// refused and the journal keeps its labels.
void TestJournalEntries::journalLabelsAreCopiedToTheAccount()
{
    Books b;
    ledger::storeJournalLabels(b.db, QString::fromLatin1(Bank2), QStringLiteral("CRÉDIT MUTUEL"), QStringLiteral("Vannes"));
    QCOMPARE(ledger::findJournal(b.db, QString::fromLatin1(Bank2))->lib2, QStringLiteral("Vannes"));
    QCOMPARE(receipts::findAccount(b.db, QString::fromLatin1(Bank2))->lib1, QStringLiteral("CRÉDIT MUTUEL"));

    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE = ?", {QString::fromLatin1(Bank2)});
    const QStringList before = b.snapshot();
    // The message names the account, 51200002.
    QCOMPARE(refusalOf([&] { ledger::storeJournalLabels(b.db, QString::fromLatin1(Bank2), QStringLiteral("X"), {}); }),
             QStringLiteral("Erreur : le compte 51200002 n'existe pas dans NCompte !"));
    QCOMPARE(b.snapshot(), before);
}

// Refusals are checked in order: a balance first, then remaining lines, then the journal kind,
// then a missing account. A bank journal that meets none of these is deleted along with its
// account.
void TestJournalEntries::bankJournalDeletion()
{
    Books b;
    ledger::enterEntry(b.db, entry(Bank, ClientA, "R", "100"));
    QCOMPARE(refusalOf([&] { ledger::deleteBankJournal(b.db, QString::fromLatin1(Bank)); }),
             QStringLiteral("Impossible : le solde du compte n'est pas nul."));
    // Balanced again, but its lines remain.
    ledger::enterEntry(b.db, entry(Bank, ClientA, "D", "100"));
    QCOMPARE(refusalOf([&] { ledger::deleteBankJournal(b.db, QString::fromLatin1(Bank)); }),
             QStringLiteral("Impossible : des écritures sont passées dans ce journal."));
    QCOMPARE(refusalOf([&] { ledger::deleteBankJournal(b.db, QString::fromLatin1(Cash)); }),
             QStringLiteral("Seuls les journaux de banque peuvent être supprimés."));

    // The journal is created, then its account row is deleted, so only the journal remains.
    ledger::createBankJournal(b.db, QStringLiteral("51200009"));
    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE = '51200009'");
    QCOMPARE(refusalOf([&] { ledger::deleteBankJournal(b.db, QStringLiteral("51200009")); }),
             QStringLiteral("Erreur : le compte correspondant n'existe pas dans NCompte."));

    // Bank2 has no lines and no balance.
    ledger::deleteBankJournal(b.db, QString::fromLatin1(Bank2));
    QVERIFY(!ledger::findJournal(b.db, QString::fromLatin1(Bank2)));
    QVERIFY(!receipts::findAccount(b.db, QString::fromLatin1(Bank2)));
}

// The kind comes from the account string alone, with no database query.
void TestJournalEntries::journalKinds()
{
    Books b;
    QCOMPARE(ledger::journalKindOf(QStringLiteral("ODJOURNA")), ledger::JournalKind::Miscellaneous);
    QCOMPARE(ledger::journalKindOf(QStringLiteral("VENTEJOU")), ledger::JournalKind::Sales);
    QCOMPARE(ledger::journalKindOf(QString::fromLatin1(Cash)), ledger::JournalKind::Cash);
    QCOMPARE(ledger::journalKindOf(QString::fromLatin1(Bank)), ledger::JournalKind::Bank);
    QCOMPARE(ledger::journalCaption(ledger::JournalKind::Miscellaneous), QStringLiteral("Journal d'O.D."));
}

// QTEST_GUILESS_MAIN runs without widgets, since no test here shows one.
QTEST_GUILESS_MAIN(TestJournalEntries)
#include "tst_journalentries.moc"
