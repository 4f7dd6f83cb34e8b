// The journal screens driven as a user would: an entry typed with its counter-line, an
// unknown account refused, a validated line that cannot be changed, the O.D. entry's
// second line, the search, the journal choice and the journals' parameters.

#include "firm/Configuration.h"
#include "ledger/ui/JournalBanqueDlg.h"
#include "ledger/ui/JournalDialogs.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "support/ModalAnswers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace books;
using ledger::ui::TJournalBanqueDlg;

namespace {

// Types an entry's first line in the detail of the journal screen.
void typeLine(TJournalBanqueDlg &dlg, const char *account, const char *side, const char *amount)
{
    // Only the account box is typed as it stands, so the helper is called right after newButton
    // while that box is empty. The side and amount boxes are cleared first because the screen can
    // already fill them, as the O.D. second line does with "R" and the first line's amount.
    QTest::keyClicks(dlg.accountEdit(), QString::fromLatin1(account));
    dlg.sideEdit()->clear();
    QTest::keyClicks(dlg.sideEdit(), QString::fromLatin1(side));
    dlg.amountEdit()->clear();
    QTest::keyClicks(dlg.amountEdit(), QString::fromLatin1(amount));
}

// "N° Compte Débit Crédit" of each row of a grid of lines.
QStringList rows(QTableWidget *grid)
{
    // Joins columns 2, 5 and 6, and simplified() drops the empty debit or credit cell. A bank row
    // with debit "100.00" and an empty credit gives "51200001 100.00". Each row must hold items in
    // those three columns.
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << QStringLiteral("%1 %2 %3")
                   .arg(grid->item(r, 2)->text(), grid->item(r, 5)->text(), grid->item(r, 6)->text())
                   .simplified();
    return out;
}

// Arms a handler for the next box with this title: it copies the box's text into message, when
// given, and presses button. It must be called before the click or keystroke that opens the box,
// because a modal box blocks that call until it closes. The returned flag is what the test then
// waits on with QTRY_VERIFY.
std::shared_ptr<bool> answer(const QString &title, const QString &button, QString *message = nullptr)
{
    return support::whenTitled(title, [button, message](QWidget *dialog) {
        // The text is read before the button is pressed, because pressing it closes the box.
        if (message)
            *message = support::messageOf(dialog);
        support::pressButton(dialog, button);
    });
}

}  // namespace

// Each slot builds its own Books fixture and its own screens.
class TestJournalBanqueDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every slot and opens combo boxes without their animation, so no test depends on
    // its timing.
    void init() { QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false); }
    void entryIsWrittenWithItsCounterLine();
    void unknownAccountIsRefused();
    void validatedLineCannotBeChanged();
    void modificationChangesOnlyWhatIsTyped();
    void odEntryAsksForItsSecondLine();
    void amountSearchGoesToTheLineChosen();
    void journalChoiceFrame();
    void journalParameters();
};

// A bank entry typed through the screen. newButton swaps the buttons, typing the client's number
// fills the name, the side is upper-cased and the code brings its label. Only validateButton
// writes the client line and the bank counter-line.
void TestJournalBanqueDlg::entryIsWrittenWithItsCounterLine()
{
    Books b;
    TJournalBanqueDlg dlg(b.db, QString::fromLatin1(Bank));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Journal de Banque"));
    // While browsing, the validate button is hidden; it shows only once an entry is begun.
    QVERIFY(!dlg.validateButton()->isVisible());

    QTest::mouseClick(dlg.newButton(), Qt::LeftButton);
    QVERIFY(dlg.validateButton()->isVisible());
    QVERIFY(!dlg.newButton()->isEnabled());
    QCOMPARE(b.lastLine(), 0);   // nothing is written before "Valider"
    typeLine(dlg, ClientA, "r", "100");
    QCOMPARE(dlg.nomEdit()->text(), QStringLiteral("DUPONT"));
    // The "r" that was typed comes back as "R".
    QCOMPARE(dlg.sideEdit()->text(), QStringLiteral("R"));
    // The code is set on the combo directly, and the label box follows the chosen code.
    dlg.codeCombo()->setCurrentText(QStringLiteral("REC"));
    QCOMPARE(dlg.labelEdit()->text(), QStringLiteral("Règlement De clients"));
    QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);

    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::Browse);
    // Each row shows one amount because rows() drops the empty side. The next two checks pin down
    // which column each amount sits in.
    QCOMPARE(rows(dlg.grid()), (QStringList{"51200001 100.00", "41100001 100.00"}));
    QCOMPARE(dlg.grid()->item(0, 5)->text(), QStringLiteral("100.00"));   // the bank's debit
    QCOMPARE(dlg.grid()->item(1, 6)->text(), QStringLiteral("100.00"));   // the client's credit
    // A single receipt of 100 leaves the shown balance at 100.00.
    QCOMPARE(dlg.balanceLabel()->text(), QStringLiteral("100.00"));
    // The receipt is booked as a credit on the client's account.
    QCOMPARE(b.creditOf(ClientA), eur("100"));
    QCOMPARE(b.faults(), QStringList());
}

// An account number is looked up only once it has eight characters. An unknown number is refused
// when typed and again at validation, and the line stays open for correction.
void TestJournalBanqueDlg::unknownAccountIsRefused()
{
    Books b;
    TJournalBanqueDlg dlg(b.db, QString::fromLatin1(Bank));
    dlg.show();
    QTest::mouseClick(dlg.newButton(), Qt::LeftButton);
    QString message;
    // Armed before typing, since the error box can open while the keys are being sent.
    auto seen = answer(QStringLiteral("Erreur"), QStringLiteral("OK"), &message);
    QTest::keyClicks(dlg.accountEdit(), QStringLiteral("4119999"));
    QVERIFY(dlg.accountList()->isVisible());   // fewer than eight characters: the list
    // The eighth character makes "41199999", which triggers the lookup that opens the error box.
    QTest::keyClicks(dlg.accountEdit(), QStringLiteral("9"));
    QTRY_VERIFY(*seen);
    QCOMPARE(message, QStringLiteral("Numéro de Compte inexistant veuillez le modifier"));

    // With an amount filled in, validation checks the account again and refuses it again.
    dlg.amountEdit()->setText(QStringLiteral("10"));
    auto again = answer(QStringLiteral("Erreur"), QStringLiteral("OK"), &message);
    QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
    QTRY_VERIFY(*again);
    QCOMPARE(message, QStringLiteral("Numéro de Compte inexistant veuillez le modifier"));
    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::NewLine);   // still there to correct
    // Neither refusal wrote a line.
    QCOMPARE(b.lastLine(), 0);
}

// A client payment is posted for one receipt and then split over it, which marks the payment line
// as validated. The screen then refuses both change and deletion, and the books stay as they were.
void TestJournalBanqueDlg::validatedLineCannotBeChanged()
{
    Books b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    receipts::ClientPayment p;
    p.clientNumber = 1;
    p.journal = QString::fromLatin1(Bank);
    p.amount = eur("100");
    p.paymentDate = QDateTime::currentDateTime();
    p.receipts = {r};
    // The value returned is used as the payment's line on the screen.
    const int group = receipts::postClientPayment(b.db, p);
    receipts::postReceiptSplit(b.db, {r, QString::fromLatin1(ClientA), p.paymentDate, group});

    TJournalBanqueDlg dlg(b.db, QString::fromLatin1(Bank));
    dlg.show();
    QVERIFY(dlg.goToLine(group));
    // Taken after moving to the line, so the comparison covers only modify and delete.
    const QStringList before = b.snapshot();
    QString message;
    auto seen = answer(QStringLiteral("Erreur"), QStringLiteral("OK"), &message);
    QTest::mouseClick(dlg.modifyButton(), Qt::LeftButton);
    QTRY_VERIFY(*seen);
    QCOMPARE(message, QStringLiteral("Impossible, cet enregistrement est validé !"));
    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::Browse);
    // The refusal keeps the screen browsing, with the boxes read-only.
    QVERIFY(dlg.amountEdit()->isReadOnly());

    // Deletion first asks for confirmation and then refuses. Both handlers are armed before the
    // single click because both boxes open from it, one after the other.
    auto confirm = answer(QStringLiteral("Avertissement"), QStringLiteral("Oui"));
    auto refused = answer(QStringLiteral("Erreur"), QStringLiteral("OK"), &message);
    QTest::mouseClick(dlg.deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(*confirm && *refused);
    QCOMPARE(message, QStringLiteral("Impossible, cet enregistrement est validé !"));
    QCOMPARE(b.snapshot(), before);
}

// A line is shown rounded, yet a change that touches only the remark keeps its stored four-decimal
// amount, its name and its value date. A newly typed amount is carried to the counter-line.
void TestJournalBanqueDlg::modificationChangesOnlyWhatIsTyped()
{
    Books b;
    ledger::EntryInput in;
    in.journal = QString::fromLatin1(Bank);
    in.account = QString::fromLatin1(ClientA);
    in.side = QStringLiteral("R");
    in.amount = eur("12.3456");
    in.nom = QStringLiteral("DUPONT ET FILS");
    in.valueDate = QDateTime(QDate(2024, 3, 15), QTime(10, 30));
    ledger::enterEntry(b.db, in);

    TJournalBanqueDlg dlg(b.db, QString::fromLatin1(Bank));
    dlg.show();
    QVERIFY(dlg.goToLine(1));
    // 12.3456 is shown with two decimals, as 12.35.
    QCOMPARE(dlg.amountEdit()->text(), QStringLiteral("12.35"));
    QString message;
    auto told = answer(QStringLiteral("Information"), QStringLiteral("OK"), &message);
    // While browsing, modifyButton first shows an Information box and then enters the Modify
    // state.
    QTest::mouseClick(dlg.modifyButton(), Qt::LeftButton);
    QTRY_VERIFY(*told);
    QCOMPARE(message, QStringLiteral("Vous pouvez maintenant modifier l'enregistrement courant."));
    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::Modify);
    QTest::keyClick(dlg.accountEdit(), Qt::Key_Return);   // leaving the account box changes nothing
    // The name typed at entry is kept rather than replaced by the account's "DUPONT".
    QCOMPARE(dlg.nomEdit()->text(), QStringLiteral("DUPONT ET FILS"));
    QTest::keyClicks(dlg.obsEdit(), QStringLiteral(" vu"));
    QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::Browse);

    const ledger::JournalLine line = *ledger::journalLine(b.db, 1);
    // The side "R" stores the amount as a credit, still 12.3456 rather than the 12.35 displayed.
    QCOMPARE(line.credit, eur("12.3456"));
    QCOMPARE(line.nom, QStringLiteral("DUPONT ET FILS"));
    QCOMPARE(line.valueDate, in.valueDate);
    QVERIFY(line.obs.endsWith(QStringLiteral(" vu")));

    // The amount typed anew moves the counter-line and the totals with it.
    auto toldAgain = answer(QStringLiteral("Information"), QStringLiteral("OK"));
    QTest::mouseClick(dlg.modifyButton(), Qt::LeftButton);
    QTRY_VERIFY(*toldAgain);
    // The amount box now holds 20 in place of 12.35.
    dlg.amountEdit()->setText(QStringLiteral("20"));
    QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
    // The bank counter-line's debit follows the new amount.
    QCOMPARE(b.debitOf(Bank), eur("20"));
    QCOMPARE(b.faults(), QStringList());
}

// An O.D. entry has no journal counter-line. After the first line, a confirmation leads to a
// second line that takes over its side and amount from the first. Nothing is written until that
// second line is validated.
void TestJournalBanqueDlg::odEntryAsksForItsSecondLine()
{
    Books b;
    TJournalBanqueDlg dlg(b.db, QStringLiteral("ODJOURNA"));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Journal d'O.D."));
    QTest::mouseClick(dlg.newButton(), Qt::LeftButton);
    typeLine(dlg, ClientA, "D", "50");
    QString question;
    auto asked = answer(QStringLiteral("Confirmation"), QStringLiteral("Oui"), &question);
    QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
    QTRY_VERIFY(*asked);
    QCOMPARE(question, QStringLiteral("Voulez-vous poursuivre avec la 2éme écriture (contre-partie) ?"));
    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::SecondLine);
    // The second line takes the opposite side, R for the D that was typed, and the same amount.
    QCOMPARE(dlg.sideEdit()->text(), QStringLiteral("R"));
    QCOMPARE(dlg.amountEdit()->text(), QStringLiteral("50"));
    QCOMPARE(b.lastLine(), 0);   // the first line waits for the second

    // Only the account is typed; side and amount stay as they were prefilled.
    QTest::keyClicks(dlg.accountEdit(), QString::fromLatin1(ClientB));
    QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::Browse);
    QCOMPARE(b.linesAfter(0), (QStringList{"41100001 D 50.00", "41100002 R 50.00"}));
    // A debit of 50 and a credit of 50 leave a balance of 0.00.
    QCOMPARE(dlg.balanceLabel()->text(), QStringLiteral("0.00"));
    QCOMPARE(b.faults(), QStringList());

    // Declining the second line abandons the entry: nothing is written.
    QTest::mouseClick(dlg.newButton(), Qt::LeftButton);
    typeLine(dlg, ClientA, "D", "20");
    auto declined = answer(QStringLiteral("Confirmation"), QStringLiteral("Non"));
    QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
    QTRY_VERIFY(*declined);
    QCOMPARE(dlg.state(), TJournalBanqueDlg::State::Browse);
    // The books still hold only the two lines of the first entry.
    QCOMPARE(b.lastLine(), 2);
}

// Three bank receipts give serials 1 and 2, 3 and 4, 5 and 6, each client line followed by its
// counter-line.
void TestJournalBanqueDlg::amountSearchGoesToTheLineChosen()
{
    Books b;
    // The search dialog reads its margin from this user's options and stores it back there.
    firm::session().currentUser.userNumber = 1;
    for (const char *amount : {"100", "250", "99.95"}) {
        ledger::EntryInput in;
        in.journal = QString::fromLatin1(Bank);
        in.account = QString::fromLatin1(ClientA);
        in.side = QStringLiteral("R");
        in.amount = eur(amount);
        ledger::enterEntry(b.db, in);
    }
    TJournalBanqueDlg journal(b.db, QString::fromLatin1(Bank));
    journal.show();

    ledger::ui::TRechEcrJBDlg search(b.db, QString::fromLatin1(Bank), &journal);
    QCOMPARE(search.marginEdit()->text(), QStringLiteral("0.10"));   // the user's margin
    search.setMode(ledger::ui::TRechEcrJBDlg::Mode::Amount);
    QTest::keyClicks(search.amountEdit(), QStringLiteral("100"));
    QTest::mouseClick(search.searchButton(), Qt::LeftButton);
    QCOMPARE(search.results()->rowCount(), 4);   // 100 and 99.95, with their counter-lines
    // The first two rows are the client lines of 100 and 99.95; 250 lies outside the margin.
    QCOMPARE(search.results()->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(search.results()->item(1, 0)->text(), QStringLiteral("5"));
    // A margin typed before choosing a row is saved when the row is chosen.
    search.marginEdit()->setText(QStringLiteral("0.25"));
    // Double-clicking the second row accepts the dialog with that row's serial, 5.
    support::doubleClick(search.results(), search.results()->model()->index(1, 0));
    QCOMPARE(search.result(), int(QDialog::Accepted));
    QCOMPARE(search.chosenLine(), std::optional<int>(5));
    QCOMPARE(firm::readUserOptions(b.db, 1).amountSearchMargin, 0.25);

    QVERIFY(journal.goToLine(*search.chosenLine()));
    QCOMPARE(journal.currentLine(), 5);
    // Serial 5 is the client line of 99.95.
    QCOMPARE(journal.amountEdit()->text(), QStringLiteral("99.95"));

    // A serial that is not in this journal.
    ledger::ui::TRechEcrJBDlg bySerial(b.db, QString::fromLatin1(Cash), &journal);
    // Serial 1 belongs to the bank journal, so a search of the cash journal for it finds nothing.
    QTest::keyClicks(bySerial.serialEdit(), QStringLiteral("1"));
    QString message;
    auto seen = answer(QStringLiteral("Information"), QStringLiteral("OK"), &message);
    QTest::mouseClick(bySerial.searchButton(), Qt::LeftButton);
    QTRY_VERIFY(*seen);
    QCOMPARE(message, QStringLiteral("Aucun enregistrement trouvé."));
    QVERIFY(!bySerial.chosenLine());
}

// The frame starts on cheque with the firm's default journal. Choosing cash fixes the cash journal
// and disables the combo. The journal button opens a list of all three payment journals to pick
// from.
void TestJournalBanqueDlg::journalChoiceFrame()
{
    Books b;
    const ledger::Journal second = *ledger::findJournal(b.db, QString::fromLatin1(Bank2));
    // Bank2 becomes the default before the frame is built, and the frame then shows it.
    firm::setDefaultJournal(b.db, second.serial);
    ledger::ui::TFrameSelJBqe frame(b.db);
    QVERIFY(frame.chequeButton()->isChecked());
    QCOMPARE(frame.journalCombo()->count(), 2);   // the bank journals only
    QCOMPARE(frame.journalAccount(), QString::fromLatin1(Bank2));
    frame.cashButton()->click();
    QVERIFY(!frame.journalCombo()->isEnabled());
    QCOMPARE(frame.journalAccount(), QString::fromLatin1(Cash));

    frame.chequeButton()->click();
    // The title is matched exactly as the dialog sets it.
    auto picked = support::whenTitled(QStringLiteral("Jounaux"), [](QWidget *dialog) {
        // The list is found by its object name.
        auto *list = dialog->findChild<QTableWidget *>(QStringLiteral("ListeJournaux"));
        QCOMPARE(list->rowCount(), 3);   // both banks and the cash journal
        // Row 0 is the first bank journal.
        list->selectRow(0);
        support::pressButton(dialog, QStringLiteral("OK"));
    });
    frame.journalButton()->click();
    QTRY_VERIFY(*picked);
    QCOMPARE(frame.journalAccount(), QString::fromLatin1(Bank));
}

// Creation checks the number's length and selects the new journal. Its label is stored on Return,
// and ButtonDefaut makes it the default. Deletion is refused while the account has a balance.
void TestJournalBanqueDlg::journalParameters()
{
    Books b;
    ledger::ui::TModifJournauxBanqueDlg dlg(b.db);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Paramètre Journaux"));
    // The fixture holds five journals before any creation.
    QCOMPARE(dlg.list()->rowCount(), 5);

    QString message;
    auto refused = answer(QStringLiteral("Erreur"), QStringLiteral("OK"), &message);
    // A number of seven characters is refused.
    dlg.createJournal(QStringLiteral("5120001"));
    QTRY_VERIFY(*refused);
    QCOMPARE(message, QStringLiteral("Le numéro doit avoir 8 caractères."));

    dlg.createJournal(QStringLiteral("51200003"));
    QCOMPARE(dlg.list()->rowCount(), 6);
    QCOMPARE(dlg.selectedAccount(), QStringLiteral("51200003"));
    dlg.lib1Edit()->setFocus();
    QTest::keyClicks(dlg.lib1Edit(), QStringLiteral("LA POSTE"));
    // Return saves the label to the account at once, with no other button pressed.
    QTest::keyClick(dlg.lib1Edit(), Qt::Key_Return);
    QCOMPARE(receipts::findAccount(b.db, QStringLiteral("51200003"))->lib1, QStringLiteral("LA POSTE"));

    // The buttons are reached by their object names.
    dlg.findChild<QPushButton *>(QStringLiteral("ButtonDefaut"))->click();
    QCOMPARE(firm::defaultJournalAccount(b.db), QStringLiteral("51200003"));
    QVERIFY(dlg.defaultJournalLabel()->text().startsWith(QStringLiteral("51200003")));

    // A journal whose account has a balance stays.
    ledger::EntryInput in;
    in.journal = QString::fromLatin1(Bank);
    in.account = QString::fromLatin1(ClientA);
    in.side = QStringLiteral("R");
    in.amount = eur("10");
    ledger::enterEntry(b.db, in);
    // The entry of 10 leaves the bank account with a balance, so its journal cannot be deleted.
    dlg.selectAccount(QString::fromLatin1(Bank));
    auto balance = answer(QStringLiteral("Erreur"), QStringLiteral("OK"), &message);
    dlg.findChild<QPushButton *>(QStringLiteral("ButtonSupprimer"))->click();
    QTRY_VERIFY(*balance);
    QCOMPARE(message, QStringLiteral("Impossible : le solde du compte n'est pas nul."));

    // The new journal has no lines and no balance, so after confirmation it is deleted together
    // with its account.
    dlg.selectAccount(QStringLiteral("51200003"));
    auto confirm = answer(QStringLiteral("Confirmation"), QStringLiteral("Oui"), &message);
    dlg.findChild<QPushButton *>(QStringLiteral("ButtonSupprimer"))->click();
    QTRY_VERIFY(*confirm);
    QCOMPARE(message, QStringLiteral("Etes-vous sûr de vouloir supprimer le journal de banque sélectionné ?"));
    QCOMPARE(dlg.list()->rowCount(), 5);
    QVERIFY(!receipts::findAccount(b.db, QStringLiteral("51200003")));
}

// QTEST_MAIN builds a QApplication, which these tests need because they show widgets.
QTEST_MAIN(TestJournalBanqueDlg)
#include "tst_journalbanquedlg.moc"
