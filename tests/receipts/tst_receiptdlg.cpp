// The receipt dialog driven as a user drives it: what each mode shows, the live total,
// the questions of "Valider" and what ends in the tables, "Annuler", and the deposit panel.

#include "ledger/ui/JournalDialogs.h"
#include "receipts/BooksFixture.h"
#include "receipts/ui/ReceiptDlg.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace books;
using receipts::ui::TQitDlg;
using support::ModalAnswers;
using support::press;

namespace {

// Gives policy AN00001 the amounts the dialog tests check: premium per term 100, file fees 15,
// receipt fees 5, pollicitation 8 and commission 12, with term date 2024-07-01, fraction 4 and
// last issue 2024-01-01. The last issue date differs from the date the dialog proposes,
// 01/04/2024, so the prompt and the proposal can be told apart.
void priceFirstPolicy(Books &b)
{
    b.sql("UPDATE polices.POLICES SET PRIME_TTC_FRA = 100, FRAIS_DOSSIER = 15, FRAIS_ECHEANCE = 5,"
          " MONTANT_POLLICITATION = 8, COM = 12, ENC_CONFIE = 'O', NOM = 'DUPONT', PRENOM = 'Jean',"
          " QUITERM = '2024-07-01', FRACTION = 4, DERQUIT = '2024-01-01' WHERE NUM_POLICE = 'AN00001'");
}

// Presses the button of that caption on the dialog on top.
void retype(QLineEdit *edit, const QString &text)
{
    // Focus comes first so the key events reach this edit. selectAll makes the typed text replace
    // the old value instead of being added to it. keyClicks sends real key presses, so the dialog
    // reacts as it would to a user's typing, for example by recomputing the total.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Returns the text of the QLabel whose buddy is the given widget, or an empty string if no label
// points at it. The dialog gives the same edit a different caption in each mode, so the tests
// check captions this way and not by the edit's name.
QString labelFor(QWidget *dialog, QWidget *buddy)
{
    for (QLabel *l : dialog->findChildren<QLabel *>())
        if (l->buddy() == buddy)
            return l->text();
    return QString();
}

// Reads the policy's last issue date as stored, in ISO form, so the tests can check what Valider
// wrote to the policy.
QString derquit(Books &b)
{
    return b.db.scalar(QStringLiteral("SELECT DERQUIT FROM polices.POLICES WHERE NUM_POLICE = 'AN00001'")).toString();
}

}  // namespace

class TestReceiptDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test slot. The user gets every right, so access checks do not refuse the
    // operations under test.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void newReceiptShowsDefaultsAndLiveTotal();
    void validerAsksThenSavesWithTheLastIssueDate();
    void annulerDeletesOnlyANewReceipt();
    void historyModeShowsTheHistoryFields();
    void depositWithAnUnknownJournalStillSavesTheReceipt();
    void depositIsCreatedWithTheReceipt();
    void untouchedAmountsKeepTheirDecimals();
    void renderToPng();
};

void TestReceiptDlg::newReceiptShowsDefaultsAndLiveTotal()
{
    Books b;
    priceFirstPolicy(b);
    // Passing true makes the new receipt take its amounts from the policy. It is created today, so
    // the window title carries today's date.
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), true);
    TQitDlg dlg(b.db, n, TQitDlg::Mode::New);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Quittance créée le ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(dlg.premiumEdit()->text(), QStringLiteral("100.00"));
    QCOMPARE(dlg.fileFeesEdit()->text(), QStringLiteral("15.00"));
    QCOMPARE(dlg.receiptFeesEdit()->text(), QStringLiteral("5.00"));
    QCOMPARE(dlg.pollicitationEdit()->text(), QStringLiteral("0.00"));
    // The total is 100 + 15 + 5 + 0 = 120, because the receipt's own pollicitation starts at 0.
    QCOMPARE(dlg.totalEdit()->text(), QStringLiteral("120.00"));
    QCOMPARE(dlg.commissionEdit()->text(), QStringLiteral("12.00"));
    QCOMPARE(labelFor(&dlg, dlg.commissionEdit()), QStringLiteral("Commissions"));
    QCOMPARE(labelFor(&dlg, dlg.remainingEdit()), QStringLiteral("Reste dû"));
    // In New mode the split, history and write-off buttons stay hidden and only the letter button
    // is shown. The deposit panel stays hidden while "no deposit" is checked.
    QVERIFY(dlg.splitButton()->isHidden());
    QVERIFY(dlg.historyButton()->isHidden());
    QVERIFY(dlg.writeOffButton()->isHidden());
    QVERIFY(!dlg.letterButton()->isHidden());
    QVERIFY(dlg.noDepositRadio()->isChecked());
    QVERIFY(dlg.depositPanel()->isHidden());

    // Typing 8 into pollicitation raises the total to 100 + 15 + 5 + 8 = 128 at once. The amount
    // still due follows the total.
    retype(dlg.pollicitationEdit(), QStringLiteral("8"));
    QCOMPARE(dlg.totalEdit()->text(), QStringLiteral("128.00"));
    QCOMPARE(dlg.remainingEdit()->text(), QStringLiteral("128.00"));
    // A text that is not a number counts as 0.
    retype(dlg.fileFeesEdit(), QStringLiteral("abc"));
    // With file fees read as 0, the total becomes 100 + 0 + 5 + 8 = 113.
    QCOMPARE(dlg.totalEdit()->text(), QStringLiteral("113.00"));
    dlg.close();
}

void TestReceiptDlg::validerAsksThenSavesWithTheLastIssueDate()
{
    Books b;
    priceFirstPolicy(b);
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), true);
    TQitDlg dlg(b.db, n, TQitDlg::Mode::New);
    dlg.show();
    retype(dlg.pollicitationEdit(), QStringLiteral("8"));
    // The parts add up to 128 but the typed total is 125, so Valider first asks about the
    // mismatch.
    retype(dlg.totalEdit(), QStringLiteral("125"));

    {
        // "Oui" to "Voulez-vous corriger ?": the dialog stays, nothing is written.
        ModalAnswers answers({press(QStringLiteral("Oui"))});
        // TOT_DEBIT still holds the 120 written when the receipt was created.
        dlg.validerButton()->click();
        QCOMPARE(answers.messages.value(0),
                 QStringLiteral("Total Cie + Frais dossier + Frais Quittance + Pollicitation (128.00 €) <> Total Cabinet "
                                "(125.00 €) !\nVoulez-vous corriger ?"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(b.receiptField(n, "TOT_DEBIT").toDouble(), 120.0);
    }

    QString prompt;
    QString proposal;
    // Answers are given in the order the questions come. "Non" declines to correct the total and
    // "Oui" accepts updating the last issue date. The third answer fills the date dialog: it
    // records the dialog's label and the proposed date, then presses OK.
    ModalAnswers answers({press(QStringLiteral("Non")), press(QStringLiteral("Oui")), [&](QWidget *w) {
                              prompt = w->findChild<QLabel *>()->text();
                              proposal = w->findChild<QLineEdit *>(QStringLiteral("MaskEdit"))->text();
                              w->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
                          }});
    dlg.validerButton()->click();
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.messages.value(1), QStringLiteral("Mettre à jour la date du dernier quittancement ?"));
    QCOMPARE(answers.titles.value(2), QStringLiteral("Date de dernier quittancement"));
    QCOMPARE(prompt, QStringLiteral("Date actuelle : 01/01/2024"));
    // The proposal is the term date 2024-07-01 moved back by 12 / 4 = 3 months.
    QCOMPARE(proposal, QStringLiteral("01/04/2024"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Kept as typed: the user declined to correct the total.
    QCOMPARE(b.receiptField(n, "TOT_DEBIT").toDouble(), 125.0);
    QCOMPARE(b.receiptField(n, "MONTANT_POLLICITATION").toDouble(), 8.0);
    // NET_CIE is the premium less the commission: 100 - 12 = 88.
    QCOMPARE(b.receiptField(n, "NET_CIE").toDouble(), 88.0);
    QCOMPARE(derquit(b), QStringLiteral("2024-04-01"));
}

void TestReceiptDlg::annulerDeletesOnlyANewReceipt()
{
    Books b;
    priceFirstPolicy(b);
    // A receipt that already exists, used to check that Annuler in Open mode leaves it alone.
    const int existing = b.receipt(ClientA, "128", "100", "12");
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), true);
    {
        TQitDlg dlg(b.db, n, TQitDlg::Mode::New);
        dlg.show();
        dlg.annulerButton()->click();
    }
    // Annuler on a New receipt removes the row that createReceipt wrote.
    QVERIFY(!receipts::readReceipt(b.db, n));

    // The snapshot is taken before the edit. Equal snapshots after Annuler show that the change to
    // 999 was never written and the row was kept.
    const QStringList before = b.snapshot();
    TQitDlg dlg(b.db, existing, TQitDlg::Mode::Open);
    dlg.show();
    retype(dlg.premiumEdit(), QStringLiteral("999"));
    dlg.annulerButton()->click();
    QCOMPARE(b.snapshot(), before);
}

void TestReceiptDlg::historyModeShowsTheHistoryFields()
{
    Books b;
    // h is the receipt's number in the history table, COMPTAR, not its number in the open book.
    const int h = receipts::sendReceiptToHistory(b.db, b.receipt(ClientA, "128", "100", "12"));
    // These history fields, and the creation date used in the title, are set directly so the
    // dialog has known values to show.
    b.sql("UPDATE compta.COMPTAR SET NSB = 7, REGL_A_CIE = 88, DAT_REG_CIE = '2024-05-02T00:00:00',"
          " DATE_JOUR = '2024-03-01T10:00:00' WHERE NUM_SERIE = ?",
          {h});
    TQitDlg dlg(b.db, h, TQitDlg::Mode::History);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Historique Quittance créée le 01/03/2024"));
    // In History mode the same edits hold other fields: the entrusted edit shows NSB, the
    // remaining edit shows the amount paid to the company, the commission edit shows the payment
    // date, and the situation edit shows the commissions.
    QCOMPARE(labelFor(&dlg, dlg.entrustedEdit()), QStringLiteral("NSB"));
    QCOMPARE(labelFor(&dlg, dlg.remainingEdit()), QStringLiteral("Réglé à Cie"));
    QCOMPARE(labelFor(&dlg, dlg.commissionEdit()), QStringLiteral("Date règl."));
    QCOMPARE(labelFor(&dlg, dlg.situationEdit()), QStringLiteral("Commissions"));
    QCOMPARE(dlg.entrustedEdit()->text(), QStringLiteral("7"));
    QCOMPARE(dlg.remainingEdit()->text(), QStringLiteral("88.00"));
    QCOMPARE(dlg.commissionEdit()->text(), QStringLiteral("02/05/2024"));
    QCOMPARE(dlg.situationEdit()->text(), QStringLiteral("12.00"));
    QCOMPARE(dlg.pollicitationEdit()->text(), QStringLiteral("3.00"));   // POL1
    // History mode hides all four action buttons, the letter button included.
    for (QPushButton *button : {dlg.splitButton(), dlg.historyButton(), dlg.writeOffButton(), dlg.letterButton()})
        QVERIFY(button->isHidden());

    // Entering a field warns; editing is still allowed and saved.
    ModalAnswers answers({press(QStringLiteral("OK"))});
    // The window must be active for the focus change to count as entering the field, which is what
    // raises the warning. QTRY_VERIFY keeps processing events until the box has been answered.
    QApplication::setActiveWindow(&dlg);
    dlg.remainingEdit()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(answers.allAnswered());
    QCOMPARE(answers.messages.value(0), QStringLiteral("ATTENTION! Vous êtes sur une Quittance payée à la compagnie.\n"
                                                       "Aucune modification ne devrais être faite."));
    retype(dlg.remainingEdit(), QStringLiteral("90"));
    // No answers are prepared here. The empty message list afterwards shows that Valider in
    // History mode asks nothing.
    ModalAnswers later({});
    dlg.validerButton()->click();
    QCOMPARE(later.messages, QStringList());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The edited value is read back from the history book, so the save wrote to COMPTAR.
    QCOMPARE(receipts::readReceipt(b.db, h, receipts::ReceiptBook::History)->paidToCompany, eur("90"));
}

void TestReceiptDlg::depositWithAnUnknownJournalStillSavesTheReceipt()
{
    Books b;
    const int n = b.receipt(ClientA, "128", "100", "12");
    // With the cash account deleted from NCOMPTE, the cash journal points at an account that is
    // unknown.
    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE = ?", {QString::fromLatin1(Cash)});
    TQitDlg dlg(b.db, n, TQitDlg::Mode::Open);
    dlg.show();
    QTest::mouseClick(dlg.depositRadio(), Qt::LeftButton);
    QVERIFY(dlg.depositPanel()->isVisible());
    // Checking the deposit radio shows the panel, and the deposit date defaults to today.
    QCOMPARE(dlg.depositDateEdit()->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    dlg.journalFrame()->setCash(true);
    retype(dlg.depositAmountEdit(), QStringLiteral("50"));
    // A premium of 128 makes the parts match the receipt's total, so the only message Valider
    // shows is the account error.
    retype(dlg.premiumEdit(), QStringLiteral("128"));
    ModalAnswers answers({press(QStringLiteral("OK"))});
    dlg.validerButton()->click();
    QCOMPARE(answers.messages.value(0),
             QStringLiteral("Erreur : numéro de compte %1 inconnu dans la table NCompte !").arg(QLatin1String(Cash)));
    // The dialog still closes as accepted and the receipt is saved, but no deposit row is written.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(b.receiptField(n, "TOTAL_CIE").toDouble(), 128.0);
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.ACOMPTES")).toInt(), 0);
}

void TestReceiptDlg::depositIsCreatedWithTheReceipt()
{
    Books b;
    // Premium and total are both 128, so Valider asks nothing and no answers need preparing.
    const int n = b.receipt(ClientA, "128", "128", "12");
    TQitDlg dlg(b.db, n, TQitDlg::Mode::Open);
    dlg.show();
    QTest::mouseClick(dlg.depositRadio(), Qt::LeftButton);
    retype(dlg.depositAmountEdit(), QStringLiteral("50.5"));
    retype(dlg.depositBankTextEdit(), QStringLiteral("CHQ 42"));
    dlg.validerButton()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(dlg.createdDeposit() > 0);
    // The columns are joined into one string, so a single comparison checks the client account,
    // the policy, the amount and the bank text.
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT NUM_COMPTE || ' ' || NUM_POLICE || ' ' || MONTANT || ' ' || CHQ_BANQ"
                                        " FROM compta.ACOMPTES"))
                 .toString(),
             QStringLiteral("41100001 AN00001 50.5 CHQ 42"));
    // The deposit credits the client's account and debits the bank journal by the same 50.5.
    QCOMPARE(b.creditOf(ClientA), eur("50.5"));
    QCOMPARE(b.debitOf(Bank), eur("50.5"));   // the default bank journal
    QVERIFY(b.faults().isEmpty());
}

void TestReceiptDlg::untouchedAmountsKeepTheirDecimals()
{
    Books b;
    const int n = b.receipt(ClientA, "128", "100", "12.3456");
    // TOT_DEBIT is 100.3456 + 12 = 112.3456, so the stored total adds up and Valider asks nothing.
    b.sql("UPDATE compta.COMPTA SET TOT_DEBIT = 112.3456, TOTAL_CIE = 100.3456, FRAIS_QIT = 12 WHERE NUM_SERIE = ?", {n});
    TQitDlg dlg(b.db, n, TQitDlg::Mode::Open);
    dlg.show();
    // The edit shows the commission rounded to two decimals: 12.3456 becomes 12.35.
    QCOMPARE(dlg.commissionEdit()->text(), QStringLiteral("12.35"));
    dlg.validerButton()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // No field was edited, so the save keeps the stored four-decimal values and not the rounded
    // text.
    QCOMPARE(b.receiptField(n, "CIO_TOT").toDouble(), 12.3456);
    QCOMPARE(b.receiptField(n, "TOTAL_CIE").toDouble(), 100.3456);
}

void TestReceiptDlg::renderToPng()
{
    Books b;
    priceFirstPolicy(b);
    const int n = receipts::createReceipt(b.db, QStringLiteral("AN00001"), true);
    TQitDlg dlg(b.db, n, TQitDlg::Mode::Open);
    dlg.show();
    // The deposit panel is opened so that it appears in the picture.
    QTest::mouseClick(dlg.depositRadio(), Qt::LeftButton);
    if (support::screenshotsWanted())
        QVERIFY(!support::saveScreenshot(&dlg, QStringLiteral("receipt-dlg")).isEmpty());
    // grab must give a picture whether or not a screenshot file was wanted.
    QVERIFY(!dlg.grab().isNull());
}

// QTEST_MAIN creates the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReceiptDlg)
#include "tst_receiptdlg.moc"
