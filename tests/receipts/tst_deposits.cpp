// Client deposits: the deposit dialog and list, and what each of its buttons posts or
// refuses (new deposit, refund, write-off, transfer, deletion).

#include "ledger/ui/JournalDialogs.h"
#include "receipts/BooksFixture.h"
#include "receipts/Deposits.h"
#include "receipts/Posting.h"
#include "receipts/Receipts.h"
#include "receipts/ui/DepositDlg.h"
#include "support/ModalAnswers.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace books;
using receipts::ui::DepositDlg;
using receipts::ui::DepositList;
using support::ModalAnswers;
using support::press;
using support::type;

namespace {

// Posts a real deposit for client 1 on Bank2, dated 10 March 2024, through the same routine the
// screens use. For any situation other than "D" it then overwrites SITUATION directly, so a test
// can get a used or odd-cased deposit without running the event that would use it. Returns the
// deposit's NUM_SERIE.
int deposit(Books &b, const char *amount, const char *situation = "D")
{
    receipts::NewDeposit d;
    d.clientNumber = 1;
    d.amount = eur(amount);
    d.date = QDate(2024, 3, 10);
    d.bankText = QStringLiteral("CHQ 42");
    d.journal = QString::fromLatin1(Bank2);
    // postNewDeposit returns a result whose deposit member is the new row's serial. The entry
    // lines it writes stay in the books, so balances later in the test include them.
    const int n = receipts::postNewDeposit(b.db, d).deposit;
    // The comparison is done as QByteArray so that it compares the characters, not the pointers.
    // The default "D" skips the UPDATE and leaves the row exactly as the posting wrote it.
    if (QByteArray(situation) != "D")
        b.sql("UPDATE compta.ACOMPTES SET SITUATION = ? WHERE NUM_SERIE = ?", {QString::fromLatin1(situation), n});
    return n;
}

// An available deposit of the amount; "0" makes the deposit of nothing that only a
// hand-made row can give, since no event creates one.
int depositOf(Books &b, const QString &amount)
{
    if (amount != QLatin1String("0"))
        return deposit(b, amount.toLatin1().constData());
    // A bare row with amount 0 and situation 'D' for ClientA, with no entry lines behind it.
    b.sql("INSERT INTO compta.ACOMPTES (NUM_COMPTE, DATE_REG, MONTANT, SITUATION) VALUES (?, '2024-03-10', 0, 'D')",
          {QString::fromLatin1(ClientA)});
    // The serial is read back as the highest NUM_SERIE, which relies on the row just inserted
    // being the newest one.
    return b.db.scalar(QStringLiteral("SELECT MAX(NUM_SERIE) FROM compta.ACOMPTES")).toInt();
}

// Reads SITUATION straight from the table, so tests check what was stored rather than what a
// dialog shows.
QString situationOf(Books &b, int number)
{
    return b.db.scalar(QStringLiteral("SELECT SITUATION FROM compta.ACOMPTES WHERE NUM_SERIE = ?"), {number}).toString();
}

}  // namespace

// Each slot builds its own Books fixture. Message boxes and dialogs are answered by a ModalAnswers
// queue set up before the call that opens them.
class TestDeposits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDepositByChequeIsPostedAndListed();
    void newDepositNeedsAKnownJournal();
    void openingChecksTheDeposit_data();
    void openingChecksTheDeposit();
    void refundGoesBackToTheBankThatReceivedIt();
    void writeOff_data();
    void writeOff();
    void transfer_data();
    void transfer();
    void availableDepositCannotBeDeletedAlone();
    void depositUsedMeanwhileIsRefused_data();
    void depositUsedMeanwhileIsRefused();
    void markingUsedChangesOnlyAnAvailableDeposit();
};

// The list starts empty for client 1. addDeposit opens the modal new-deposit dialog, and the
// queued lambda checks its initial state, fills it in and presses OK. The test then checks the
// posting, the account totals and the refreshed grid.
void TestDeposits::newDepositByChequeIsPostedAndListed()
{
    Books b;
    DepositList list(b.db);
    list.setClient(1, QStringLiteral("AN00001"));
    QCOMPARE(list.grid()->rowCount(), 0);
    // The answer must be queued before addDeposit, because the modal dialog blocks until something
    // closes it.
    ModalAnswers answers({[](QWidget *w) {
        auto *dlg = qobject_cast<DepositDlg *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Nouvel Acompte"));
        QCOMPARE(dlg->accountEdit()->text(), QString::fromLatin1(ClientA));
        QCOMPARE(dlg->policyEdit()->text(), QStringLiteral("AN00001"));
        // Write-off and transfer need an existing deposit, so both buttons are disabled while the
        // dialog is creating one.
        QVERIFY(!dlg->writeOffButton()->isEnabled());
        QVERIFY(!dlg->transferButton()->isEnabled());
        dlg->amountEdit()->setText(QStringLiteral("50.00"));
        dlg->bankTextEdit()->setText(QStringLiteral("CHQ 123"));
        // The cheque button routes the deposit to Bank, which is why the bank's debit below is 50.
        dlg->journalFrame()->chequeButton()->click();
        dlg->okButton()->click();
    }});
    list.addDeposit();
    // allAnswered proves the dialog actually appeared and took the queued answer. Without this
    // check, the later assertions could pass against a deposit posted some other way.
    QVERIFY(answers.allAnswered());
    QCOMPARE(b.creditOf(ClientA), eur("50"));
    QCOMPARE(b.debitOf(Bank), eur("50"));
    // The grid refreshes after posting. Column 1 holds the amount with two decimals, column 3 the
    // situation and column 4 the bank text.
    QCOMPARE(list.grid()->rowCount(), 1);
    QCOMPARE(list.grid()->item(0, 1)->text(), QStringLiteral("50.00"));
    QCOMPARE(list.grid()->item(0, 3)->text(), QStringLiteral("D"));
    QCOMPARE(list.grid()->item(0, 4)->text(), QStringLiteral("CHQ 123"));
    // An empty list means the fixture's own checks found nothing wrong with the books.
    QCOMPARE(b.faults(), QStringList());
}

// No journal is chosen, so postNew falls back to the cash account. With that account deleted from
// NCOMPTE, the post is refused with its number (53100000), and the error box is dismissed with its
// first button.
void TestDeposits::newDepositNeedsAKnownJournal()
{
    Books b;
    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE = ?", {QString::fromLatin1(Cash)});
    DepositDlg dlg(b.db, 1, QString());
    dlg.amountEdit()->setText(QStringLiteral("50"));
    ModalAnswers answers({press("Button0")});
    QVERIFY(!dlg.postNew());
    QCOMPARE(answers.messages,
             QStringList{QStringLiteral("Erreur : numéro de compte 53100000 inconnu dans la table NCompte !")});
    // lastLine 0 shows that not a single entry line was written before the refusal.
    QCOMPARE(b.lastLine(), 0);
}

void TestDeposits::openingChecksTheDeposit_data()
{
    // An empty situation stands for a deposit that does not exist. The title is that of the window
    // shown: a message box, or the dialog itself for an available deposit.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("used") << "R" << "Information" << "Acompte non disponible !";
    QTest::newRow("missing") << "" << "Erreur" << "Acompte introuvable !";
    QTest::newRow("available") << "D" << "Visualisation Acompte" << "";
}

// In all three rows openDepositDialog returns false. For the available deposit this is because the
// answer rejects the dialog, not because the deposit was refused.
void TestDeposits::openingChecksTheDeposit()
{
    QFETCH(QString, situation);
    QFETCH(QString, title);
    QFETCH(QString, message);
    Books b;
    // 999 is a number the test never creates, so the lookup finds no deposit.
    const int n = situation.isEmpty() ? 999 : deposit(b, "50", situation.toLatin1().constData());
    // One answer covers either window. The deposit dialog is checked and rejected; any other
    // window, a message box, gets its first button pressed.
    ModalAnswers answers({[](QWidget *w) {
        if (auto *dlg = qobject_cast<DepositDlg *>(w)) {
            QCOMPARE(dlg->okButton()->text(), QStringLiteral("Rembousement"));
            // When an existing deposit is viewed, the journal frame is hidden, because a refund
            // goes back to the deposit's own bank.
            QVERIFY(dlg->journalFrame()->isHidden());
            QCOMPARE(dlg->amountEdit()->text(), QStringLiteral("50.00"));
            dlg->reject();
        } else
            press("Button0")(w);
    }});
    QVERIFY(!receipts::ui::openDepositDialog(b.db, n));
    // answers.titles records each answered window's title. In the "available" row no message box
    // appears, so messages is empty and value(0) yields an empty QString, matching the empty
    // expected message.
    QCOMPARE(answers.titles, QStringList{title});
    QCOMPARE(answers.messages.value(0), message);
}

// The deposit helper posts on Bank2, so crediting Bank2 shows that the refund follows the bank
// that received the money, not a journal chosen on screen.
void TestDeposits::refundGoesBackToTheBankThatReceivedIt()
{
    Books b;
    const int n = deposit(b, "50");
    // The deposit was just posted, so findDeposit's result is dereferenced without a check.
    DepositDlg dlg(b.db, *receipts::findDeposit(b.db, n));
    ModalAnswers answers({press("Button0")});
    QVERIFY(dlg.refund());
    QCOMPARE(answers.messages, QStringList{QStringLiteral("Confirmez-vous le remboursement de cet Acompte ?")});
    QCOMPARE(situationOf(b, n), QStringLiteral("R"));
    // The 50 debit on ClientA mirrors the 50 credit of the original deposit, which brings the
    // client's account back to even.
    QCOMPARE(b.debitOf(ClientA), eur("50"));
    QCOMPARE(b.creditOf(Bank2), eur("50"));
    QCOMPARE(b.faults(), QStringList());
}

// The sign of the amount picks the account. A positive deposit is written off to profit (77100000)
// and the client is debited. A negative one goes to loss (67100000) and the client is credited.
void TestDeposits::writeOff_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("positive to profit") << "30" << "Confirmez-vous le passage en Profit de cet Acompte ?"
                                        << QStringList{"41100001 D 30.00", "77100000 R 30.00"};
    QTest::newRow("negative to loss") << "-20" << "Confirmez-vous le passage en Perte de cet Acompte ?"
                                      << QStringList{"41100001 R 20.00", "67100000 D 20.00"};
    // Zero is not positive, so the loss question is asked. No line follows, which matches
    // EntryBuilder refusing zero amounts in tst_posting.
    QTest::newRow("zero asks about a loss, posts nothing")
        << "0" << "Confirmez-vous le passage en Perte de cet Acompte ?" << QStringList{};
}

void TestDeposits::writeOff()
{
    QFETCH(QString, amount);
    QFETCH(QString, question);
    QFETCH(QStringList, lines);
    Books b;
    // depositOf is used because a zero deposit cannot be posted through postNewDeposit.
    const int n = depositOf(b, amount);
    // The mark is taken after the deposit exists, so linesAfter returns only the write-off's
    // lines.
    const int mark = b.lastLine();
    DepositDlg dlg(b.db, *receipts::findDeposit(b.db, n));
    // The first press confirms the question and the second dismisses the "Opération terminée"
    // notice.
    ModalAnswers answers({press("Button0"), press("Button0")});
    QVERIFY(dlg.writeOff());
    QCOMPARE(answers.messages, (QStringList{question, QStringLiteral("Opération terminée")}));
    // The deposit is marked used even in the zero row, where no line was written.
    QCOMPARE(situationOf(b, n), QStringLiteral("R"));
    QCOMPARE(b.linesAfter(mark), lines);
    QCOMPARE(b.faults(), QStringList());
}

void TestDeposits::transfer_data()
{
    // The typed text goes into the client-number input dialog. confirm decides between Button0
    // (accept) and Button1 (decline) on the question. The last press dismisses the closing notice.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("situation");
    // In these two refused rows the input fails before any question. The error box therefore takes
    // the second answer, which is Button0 because confirm is true, and the third answer is never
    // used.
    QTest::newRow("letters") << "2a" << true << QStringList{"Numéro de client non valide"} << "D";
    QTest::newRow("unknown client") << "77" << true << QStringList{"Client n°77 non trouvé !"} << "D";
    QTest::newRow("declined") << "2" << false
                              << QStringList{"Transférer l'acompte vers le client :\nN° compte : 41100002\nNom : MARTIN\n"
                                             "Prénom : Anne ? ",
                                             "Transfert annulé"}
                              << "D";
    QTest::newRow("done") << "2" << true
                          << QStringList{"Transférer l'acompte vers le client :\nN° compte : 41100002\nNom : MARTIN\n"
                                         "Prénom : Anne ? ",
                                         "Transfert terminé"}
                          << "R";
}

void TestDeposits::transfer()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(QStringList, messages);
    QFETCH(QString, situation);
    Books b;
    const int n = deposit(b, "50");
    DepositDlg dlg(b.db, *receipts::findDeposit(b.db, n));
    // Answers are consumed in the order the windows appear: the input dialog, then the question
    // (or error box), then the notice.
    ModalAnswers answers({type(typed), press(confirm ? "Button0" : "Button1"), press("Button0")});
    // transfer() returns true only in the "done" row, which is the only one that expects situation
    // R.
    QCOMPARE(dlg.transfer(), situation == QLatin1String("R"));
    QCOMPARE(answers.messages, messages);
    QCOMPARE(situationOf(b, n), situation);
    // After a completed transfer, ClientB holds exactly one new available deposit of 50 and its
    // account is credited 50. The original deposit was checked above to be used.
    if (situation == QLatin1String("R")) {
        const std::vector<receipts::DepositRecord> target =
            receipts::clientDepositList(b.db, QString::fromLatin1(ClientB));
        QCOMPARE(int(target.size()), 1);
        QCOMPARE(target.front().amount, eur("50"));
        QVERIFY(target.front().isAvailable());
        QCOMPARE(b.creditOf(ClientB), eur("50"));
    }
    QCOMPARE(b.faults(), QStringList());
}

// Deleting an available deposit on its own is refused and changes nothing. A used deposit is
// deleted after one confirmation, and the available one survives.
void TestDeposits::availableDepositCannotBeDeletedAlone()
{
    Books b;
    const int available = deposit(b, "50");
    const int used = deposit(b, "20", "R");
    const QStringList before = b.snapshot();
    // refusalOf runs the call and returns the error text it raised. Only the word "disponible" is
    // required to appear in it.
    QVERIFY(support::refusalOf([&] { receipts::deleteDeposit(b.db, available); }).contains(QStringLiteral("disponible")));
    QCOMPARE(b.snapshot(), before);
    {
        // The inner block limits the queued answer to the delete call.
        ModalAnswers answers({press("Button0")});
        QVERIFY(receipts::ui::deleteDepositWithQuestion(b.db, used));
        // The question names the deposit through its serial.
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Êtes-vous sûr de vouloir supprimer l'acompte %1 ?").arg(used)});
    }
    QVERIFY(!receipts::findDeposit(b.db, used));
    QVERIFY(receipts::findDeposit(b.db, available));
}

// Another workstation used the deposit after this one read it: every event that would
// use it again refuses with the same message and writes nothing.
void TestDeposits::depositUsedMeanwhileIsRefused_data()
{
    // The event column selects which routine is called on the deposit. The "0" write-off row
    // checks that a zero deposit is refused with the same message too, instead of taking the zero
    // path.
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("amount");
    QTest::newRow("refund") << "refund" << "50";
    QTest::newRow("write-off") << "write-off" << "50";
    QTest::newRow("write-off of 0.00") << "write-off" << "0";
    QTest::newRow("transfer") << "transfer" << "50";
}

void TestDeposits::depositUsedMeanwhileIsRefused()
{
    QFETCH(QString, event);
    QFETCH(QString, amount);
    Books b;
    // depositOf allows the zero-amount row.
    const int n = depositOf(b, amount);
    // Setting R directly plays the other workstation. The routines below must read the current row
    // themselves to see the change.
    b.sql("UPDATE compta.ACOMPTES SET SITUATION = 'R' WHERE NUM_SERIE = ?", {n});
    // The snapshot is taken after that update, so any difference would come from the refused event
    // alone.
    const QStringList before = b.snapshot();
    const QString refusal = support::refusalOf([&] {
        if (event == QLatin1String("refund"))
            receipts::refundDeposit(b.db, n, QString::fromLatin1(Bank2));
        else if (event == QLatin1String("write-off"))
            receipts::writeOffAvailableDeposit(b.db, n);
        else
            receipts::transferDeposit(b.db, n, 2);
    });
    // All four rows give the same message, carrying the deposit's number.
    QCOMPARE(refusal, QStringLiteral("L'acompte n° %1 a déjà été utilisé : il n'est plus disponible.").arg(n));
    QCOMPARE(b.snapshot(), before);
}

// markDepositUsed accepts a deposit whose situation is "D" in either case and logs one event per
// accepted mark. It refuses a deposit that is already used or missing, with the same message and
// no event.
void TestDeposits::markingUsedChangesOnlyAnAvailableDeposit()
{
    Books b;
    const int available = deposit(b, "50");
    const int lowerCase = deposit(b, "20", "d");
    // Each mark runs in its own transaction over compta and evenements. The commit is reached only
    // if nothing throws, and refusalOf then returns "(accepté)".
    const auto markInOneEvent = [&](int number) {
        return support::refusalOf([&] {
            store::Transaction tx(b.db, {QStringLiteral("compta"), QStringLiteral("evenements")});
            receipts::markDepositUsed(b.db, number);
            tx.commit();
        });
    };
    // Counts the rows of the event journal that name the ACOMPTES table.
    const auto events = [&] {
        return b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM evenements.EVENEMENTS WHERE NOM_TABLE = 'ACOMPTES'"))
            .toInt();
    };
    const int eventsBefore = events();
    QVERIFY(receipts::hasAvailableDeposits(b.db, QString::fromLatin1(ClientA)));
    // 70 = 50 + 20, so the lowercase "d" deposit already counts as available here.
    QCOMPARE(receipts::availableDepositsTotal(b.db, QString::fromLatin1(ClientA)), eur("70"));
    QCOMPARE(markInOneEvent(available), QStringLiteral("(accepté)"));
    QCOMPARE(situationOf(b, available), QStringLiteral("R"));
    QCOMPARE(markInOneEvent(lowerCase), QStringLiteral("(accepté)"));
    QCOMPARE(situationOf(b, lowerCase), QStringLiteral("R"));
    // One event for each accepted mark.
    QCOMPARE(events(), eventsBefore + 2);
    QVERIFY(!receipts::hasAvailableDeposits(b.db, QString::fromLatin1(ClientA)));

    // Used already, or gone: refused, the event journal unchanged.
    QCOMPARE(markInOneEvent(available),
             QStringLiteral("L'acompte n° %1 a déjà été utilisé : il n'est plus disponible.").arg(available));
    // 4242 is never created: a missing deposit gets the same "already used" message.
    QCOMPARE(markInOneEvent(4242), QStringLiteral("L'acompte n° 4242 a déjà été utilisé : il n'est plus disponible."));
    // Still +2: the two refused marks logged nothing.
    QCOMPARE(events(), eventsBefore + 2);
}

QTEST_MAIN(TestDeposits)
#include "tst_deposits.moc"
