// The settlement dialog driven as a user would: marks written at once, the figures it
// shows, the questions of "Valider" answered or cancelled, and the other clients' receipts.

#include "firm/Configuration.h"
#include "ledger/ui/JournalDialogs.h"
#include "receipts/BooksFixture.h"
#include "receipts/Settlement.h"
#include "receipts/ui/ReceiptSearchDlg.h"
#include "receipts/ui/SettlementDlg.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace books;
using receipts::ui::OtherClientsReceiptsDlg;
using receipts::ui::ReceiptSearchDlg;
using receipts::ui::SettlementDlg;
using support::ModalAnswers;
using support::press;

namespace {

// Fills the receipt search as a user would: a search kind, its text, "Rechercher", and
// "OK" on the list of an amount search.
ModalAnswers::Action search(const QString &radio, const QString &text)
{
    return [radio, text](QWidget *w) {
        // A widget that isn't a ReceiptSearchDlg makes the cast return null, and the action leaves
        // it untouched.
        auto *dlg = qobject_cast<ReceiptSearchDlg *>(w);
        if (!dlg)
            return;
        // The search kind is clicked first, so amountButton()->isChecked() on the next line
        // already tells which edit takes the text: amountEdit for an amount search, searchEdit for
        // any other kind.
        dlg->findChild<QRadioButton *>(radio)->click();
        (dlg->amountButton()->isChecked() ? dlg->amountEdit() : dlg->searchEdit())->setText(text);
        // Clicked from the dialog's own loop, so that a message it shows gets answered too.
        QTimer::singleShot(0, dlg, [dlg] {
            dlg->searchButton()->click();
            // A search that leaves the dialog shown, as the list of an amount search does, is
            // confirmed with ButtonOK; when the search has already closed the dialog, nothing more
            // is clicked.
            if (dlg->isVisible())
                dlg->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
        });
    };
}

}  // namespace

// Every slot builds its own Books and its own dialog, and no init or cleanup slot is declared, so
// each test sets up all it needs.
class TestSettlementDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choicesAreWrittenAtOnceAndFiguresFollow();
    void validateAsksThenRecords_data();
    void validateAsksThenRecords();
    void missingMeansIsAWarning();
    void incoherentShareDisablesValider();
    void otherClientsReceiptsAreSelected();
    void searchLoadsTheSettlementOfTheReceiptsClient_data();
    void searchLoadsTheSettlementOfTheReceiptsClient();
    void searchFindingNothingKeepsTheClient();
    void dateBoxRefusesAnInvalidDateWhenLeft_data();
    void dateBoxRefusesAnInvalidDateWhenLeft();
    void renderDialog();
};

void TestSettlementDlg::choicesAreWrittenAtOnceAndFiguresFollow()
{
    Books b;
    // Only the first receipt's serial number is kept, because its CHOIX_REG is read back after the
    // choice.
    const int r1 = b.receipt(ClientA, "100", "100", "12");
    b.receipt(ClientA, "50", "50", "5");
    {
        SettlementDlg dlg(b.db, 1);
        QCOMPARE(dlg.receiptGrid()->rowCount(), 2);
        QCOMPARE(dlg.payerEdit()->text(), QStringLiteral("DUPONT"));
        QCOMPARE(dlg.codeEdit()->text(), QStringLiteral("REC"));
        // The choice on grid row 0 is expected in r1's CHOIX_REG at once, with no Valider, which
        // relies on row 0 being the first receipt created.
        dlg.setChoice(0, QStringLiteral("R"));
        QCOMPARE(b.receiptField(r1, "CHOIX_REG"), QStringLiteral("R"));
        QTest::keyClicks(dlg.amountEdit(), QStringLiteral("120"));
        // Only r1 is marked R, so the remaining total is its 100.00 and the difference is the
        // typed 120 − 100 = 20.00.
        QCOMPARE(dlg.totalRemainingLabel()->text(), QStringLiteral("100.00"));
        QCOMPARE(dlg.differenceLabel()->text(), QStringLiteral("20.00"));
        dlg.payOutButton()->click();
        // The pay-out button changes how the typed amount counts: with 120 typed against 100
        // remaining, the difference shown becomes -220.00.
        QCOMPARE(dlg.differenceLabel()->text(), QStringLiteral("-220.00"));
        // The first dialog is cancelled and then destroyed at the end of the block before a second
        // one opens on the same client.
        dlg.reject();
    }
    // The choice survives the cancelled dialog and is shown again.
    SettlementDlg again(b.db, 1);
    // Column 6 of the grid holds the choice combo, and a fresh dialog shows R there, so the mark
    // was read back from the books.
    QCOMPARE(qobject_cast<QComboBox *>(again.receiptGrid()->cellWidget(0, 6))->currentText(), QStringLiteral("R"));
    // No ledger line was written, because a choice and a typed amount alone record nothing.
    QCOMPARE(b.lastLine(), 0);
}

// Button0 to Button2 name the buttons of the question that Valider asks. The excess question has a
// third button, so its Annuler is Button2, while the other two questions cancel with Button1.
void TestSettlementDlg::validateAsksThenRecords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("button");      // pressed in the settlement's question
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("situation");   // of the receipt afterwards
    // With a tolerance of 1, 100.60 against 100 falls inside it and counts as equal. 95 is 5.00
    // short, beyond the tolerance, hence the "Perte de 5.00 €" question.
    QTest::newRow("equal, Oui") << "100.60" << "Button0" << "Règlement" << "R";
    QTest::newRow("equal, Annuler") << "100.60" << "Button1" << "Règlement" << "I";
    QTest::newRow("loss, Perte") << "95" << "Button0" << "Perte de 5.00 €" << "R";
    QTest::newRow("loss, Annuler") << "95" << "Button1" << "Perte de 5.00 €" << "I";
    QTest::newRow("excess, Profit") << "150" << "Button0" << "Profit/Acompte client" << "R";
    QTest::newRow("excess, Annuler") << "150" << "Button2" << "Profit/Acompte client" << "I";
}

void TestSettlementDlg::validateAsksThenRecords()
{
    QFETCH(QString, amount);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, situation);
    Books b;
    // The one-euro tolerance is what lets the 0.60 gap of the "equal" rows pass without a loss or
    // profit question.
    firm::setPaymentTolerance(b.db, eur("1"));
    const int r = b.receipt(ClientA, "100", "100", "12");
    SettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("R"));
    QTest::keyClicks(dlg.amountEdit(), amount);
    // A means of payment is set so that the warning checked in missingMeansIsAWarning does not
    // come first.
    dlg.meansCombo()->setCurrentText(QStringLiteral("C"));
    const QStringList before = b.snapshot();
    const QByteArray pressed = button.toLatin1();
    // The first answer goes to the settlement's question. The second Button0 closes the message
    // that follows an accepted settlement, which is read back as messages.value(1).
    ModalAnswers answers({press(pressed.constData()), press("Button0")});
    // The dialog is shown so that isVisible afterwards tells whether Valider closed it.
    dlg.show();
    dlg.validateButton()->click();
    QCOMPARE(answers.titles.value(0), caption);
    QCOMPARE(b.receiptField(r, "SITUATION"), situation);
    // A cancelled question leaves the books' snapshot as it was before and keeps the dialog open.
    // An accepted one closes the dialog and must leave no fault in the books.
    if (situation == QLatin1String("I")) {
        QCOMPARE(b.snapshot(), before);
        QVERIFY(dlg.isVisible());
    } else {
        QCOMPARE(answers.messages.value(1), QStringLiteral("Règlement effectué."));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(b.faults(), QStringList());
    }
}

// With no means of payment chosen, Valider only warns: the one answer closes the warning, and no
// ledger line follows.
void TestSettlementDlg::missingMeansIsAWarning()
{
    Books b;
    b.receipt(ClientA, "100", "100", "12");
    SettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("R"));
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("100"));
    ModalAnswers answers({press("Button0")});
    dlg.validateButton()->click();
    QCOMPARE(answers.titles, QStringList{QStringLiteral("Avertissement")});
    QCOMPARE(answers.messages, QStringList{QStringLiteral("Veuillez choisir un moyen de payement")});
    QCOMPARE(b.lastLine(), 0);
}

// Two receipts both marked A share the typed amount, so 60 split over two gives the 30.00 shown
// per receipt.
void TestSettlementDlg::incoherentShareDisablesValider()
{
    Books b;
    b.receipt(ClientA, "100", "100", "12");
    b.receipt(ClientA, "100", "100", "12");
    SettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("A"));
    dlg.setChoice(1, QStringLiteral("A"));
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("60"));
    QCOMPARE(dlg.shareLabel()->text(), QStringLiteral("30.00"));
    QVERIFY(dlg.validateButton()->isEnabled());
    // setText replaces the 60 in one step. At 250 the share is refused as "incohérence" and
    // Valider is disabled, so no share can be recorded.
    dlg.amountEdit()->setText(QStringLiteral("250"));
    QCOMPARE(dlg.shareLabel()->text(), QStringLiteral("incohérence"));
    QVERIFY(!dlg.validateButton()->isEnabled());
}

// Selects another client's receipt through OtherClientsReceiptsDlg, then pays it from client 1's
// settlement.
void TestSettlementDlg::otherClientsReceiptsAreSelected()
{
    Books b;
    const int other = b.receipt(ClientB, "128", "128", "12", "0", "0", "0", "AN00002");
    OtherClientsReceiptsDlg dlg(b.db, 1, {});
    {
        ModalAnswers answers({press("Button0")});
        // Client 1 is the dialog's own client, so asking for its receipts is refused with a
        // message instead of being listed.
        dlg.clientEdit()->setText(QStringLiteral("1"));
        dlg.showClientReceipts();
        QCOMPARE(answers.messages,
                 QStringList{QStringLiteral("Ce n'est pas un \"autre\" client mais le client actuel !")});
    }
    dlg.clientEdit()->setText(QStringLiteral("2"));
    dlg.showClientReceipts();
    QCOMPARE(dlg.listedGrid()->rowCount(), 1);
    dlg.addListedReceipt();
    // Adding the same listed receipt a second time leaves the selection at one entry.
    dlg.addListedReceipt();   // already there: kept once
    QCOMPARE(dlg.selection(), QList<int>{other});
    {
        ModalAnswers answers({press("Button0")});
        // The policy number of a receipt that is already selected is refused with a message.
        dlg.addPolicyReceipt(QStringLiteral("AN00002"));
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Cette quittance est déjà dans la sélection !")});
    }

    // Back in the settlement: counted, totalled, and paid with the client's money.
    SettlementDlg settlement(b.db, 1);
    // The selection is handed over as receipt numbers. The group title counts them and the label
    // sums them, here one receipt of 128.00.
    settlement.setOtherReceipts(dlg.selection());
    QCOMPARE(settlement.othersGroup()->title(), QStringLiteral("Quittances d'autres clients : 1"));
    QCOMPARE(settlement.othersTotalLabel()->text(), QStringLiteral("128.00"));
    QTest::keyClicks(settlement.amountEdit(), QStringLiteral("128"));
    settlement.meansCombo()->setCurrentText(QStringLiteral("B"));
    // One answer is for the settlement's question and one is for the message after it.
    ModalAnswers answers({press("Button0"), press("Button0")});
    settlement.validateButton()->click();
    // The other client's receipt is settled by client 1's payment.
    QCOMPARE(b.receiptField(other, "SITUATION"), QStringLiteral("R"));
    QCOMPARE(b.faults(), QStringList());
}

// With a margin of 1.0, the amount 127.50 is 0.50 from the 128 receipt and 2.50 from the 130 one,
// and the nearer one, 128, is the receipt expected. The policy number typed in lower case still
// has to find AN00002.
void TestSettlementDlg::searchLoadsTheSettlementOfTheReceiptsClient_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("text");
    QTest::newRow("amount, nearest first") << "RadioMontant" << "127.50";
    QTest::newRow("client number") << "RadioNumClient" << "2";
    QTest::newRow("policy number") << "RadioNumPolice" << "an00002";
}

void TestSettlementDlg::searchLoadsTheSettlementOfTheReceiptsClient()
{
    QFETCH(QString, radio);
    QFETCH(QString, text);
    Books b;
    firm::setAmountSearchMargin(b.db, 0, 1.0);
    b.receipt(ClientA, "100", "100", "12");
    const int other = b.receipt(ClientB, "128", "128", "12", "0", "0", "0", "AN00002");
    b.receipt(ClientB, "130", "130", "12", "0", "0", "0", "AN00003");
    SettlementDlg dlg(b.db, 1);
    // Already chosen as another client's receipt: once its client is loaded, it is one of
    // the client's own and leaves that selection.
    dlg.setOtherReceipts({other});
    // The amount is typed before the search so the test can check that it survives the change of
    // client.
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("128"));
    // The spy counts receiptChosen emissions, and exactly one is expected for the found receipt.
    QSignalSpy chosen(&dlg, &SettlementDlg::receiptChosen);
    {
        ModalAnswers answers({search(radio, text)});
        dlg.show();
        dlg.searchButton()->click();
        // Only the search dialog is met, with no message in between.
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Recherche")});
    }
    // The found receipt's client, 2, replaces client 1 everywhere: in the number box, the payer
    // names and the remark.
    QCOMPARE(dlg.clientNumber(), 2);
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("EditNumClient"))->text(), QStringLiteral("2"));
    QCOMPARE(dlg.payerEdit()->text(), QStringLiteral("MARTIN"));
    QCOMPARE(dlg.payer2Edit()->text(), QStringLiteral("Anne"));
    QCOMPARE(dlg.remarkEdit()->text(), QStringLiteral("2 MARTIN Anne"));
    QCOMPARE(dlg.receiptGrid()->rowCount(), 2);
    // Of the client's two receipts, the found one becomes current, and receiptChosen carries the
    // client number, the policy number and the receipt number in that order.
    QCOMPARE(dlg.currentReceipt(), other);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0), (QVariantList{2, QStringLiteral("AN00002"), other}));
    // other was picked as another client's receipt; once its own client is loaded it belongs to
    // the dialog, so the others selection drops to zero.
    QCOMPARE(dlg.otherReceipts(), QList<int>());
    QCOMPARE(dlg.othersGroup()->title(), QStringLiteral("Quittances d'autres clients : 0"));
    // The payment typed stays, and now pays the found receipt from its own client.
    QCOMPARE(dlg.amountEdit()->text(), QStringLiteral("128"));
    dlg.setChoice(0, QStringLiteral("R"));
    // With row 0 marked R, the typed 128 meets the receipt's 128, so the difference is 0.00.
    QCOMPARE(dlg.differenceLabel()->text(), QStringLiteral("0.00"));
    dlg.meansCombo()->setCurrentText(QStringLiteral("C"));
    ModalAnswers answers({press("Button0"), press("Button0")});
    dlg.validateButton()->click();
    QCOMPARE(b.receiptField(other, "SITUATION"), QStringLiteral("R"));
    // The payment recorded for ClientB carries MARTIN, the payer loaded with the client, not
    // client 1's DUPONT.
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT PAYEUR FROM compta.PAIEMENT WHERE NUM_COMPTE = ? LIMIT 1"),
                         {QString::fromLatin1(ClientB)})
                 .toString(),
             QStringLiteral("MARTIN"));
    QCOMPARE(b.faults(), QStringList());
}

// A receipt already marked R must not be found by a serial-number search. The answers cover the
// search, the "Aucune quittance trouvée." message and closing with ButtonFermer, and client 1
// stays loaded.
void TestSettlementDlg::searchFindingNothingKeepsTheClient()
{
    Books b;
    b.receipt(ClientA, "100", "100", "12");
    const int paid = b.receipt(ClientB, "128", "128", "12", "0", "0", "0", "AN00002", "R");
    SettlementDlg dlg(b.db, 1);
    ModalAnswers answers({search(QStringLiteral("RadioNumSerie"), QString::number(paid)), press("Button0"), press("ButtonFermer")});
    dlg.show();
    dlg.searchButton()->click();
    QCOMPARE(answers.messages, QStringList{QStringLiteral("Aucune quittance trouvée.")});
    QCOMPARE(dlg.clientNumber(), 1);
    QCOMPARE(dlg.payerEdit()->text(), QStringLiteral("DUPONT"));
    QCOMPARE(dlg.receiptGrid()->rowCount(), 1);
}

void TestSettlementDlg::dateBoxRefusesAnInvalidDateWhenLeft_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    // 31 February does not exist, and 010320 stops before the year has four digits. 29 February
    // 2024 exists because 2024 is a leap year, and an empty box is accepted.
    QTest::newRow("no such day") << "31022024" << true;
    QTest::newRow("incomplete year") << "010320" << true;
    QTest::newRow("leap day") << "29022024" << false;
    QTest::newRow("left empty") << "" << false;
}

void TestSettlementDlg::dateBoxRefusesAnInvalidDateWhenLeft()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    Books b;
    SettlementDlg dlg(b.db, 1);
    // The window must really be active, because the check only runs when focus leaves the date
    // box.
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit *date = dlg.dateEdit();
    date->setFocus();
    // The box is emptied and the cursor is put at the start so the typed digits fill it from its
    // first position.
    date->clear();
    date->setCursorPosition(0);
    QTest::keyClicks(date, typed);
    // The display text is kept so the test can check afterwards that it is left as typed.
    const QString shown = date->displayText();
    ModalAnswers answers({press("Button0")});
    // Moving focus to the amount box is what makes the date box lose focus.
    dlg.amountEdit()->setFocus(Qt::TabFocusReason);
    // A refusal comes as a message box, so the test waits until it has been answered. An accepted
    // date shows nothing, so one pass of the event loop is enough before checking.
    if (refused)
        QTRY_VERIFY(answers.allAnswered());
    else
        QCoreApplication::processEvents();
    if (refused) {
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Date non valide")});
        // After a refusal, focus returns to the date box, which may take more events, hence the
        // wait.
        QTRY_VERIFY(date->hasFocus());
    } else {
        QCOMPARE(answers.messages, QStringList());
        QVERIFY(dlg.amountEdit()->hasFocus());
    }
    // The text stays as typed, for correction.
    QCOMPARE(date->displayText(), shown);
}

// Renders the dialog with one receipt paid (R) and one taking a share (A), then saves a
// screenshot.
void TestSettlementDlg::renderDialog()
{
    Books b;
    b.receipt(ClientA, "100", "100", "12");
    b.receipt(ClientA, "50", "50", "5");
    SettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("R"));
    dlg.setChoice(1, QStringLiteral("A"));
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("120"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(!dlg.grab().isNull());
    support::saveScreenshot(&dlg, QStringLiteral("settlement-dlg"));
    // With 120 typed and 100 going to the R receipt, 20.00 is left as the A receipt's share.
    QCOMPARE(dlg.shareLabel()->text(), QStringLiteral("20.00"));
}

// QTEST_MAIN starts a QApplication, which the dialogs need.
QTEST_MAIN(TestSettlementDlg)
#include "tst_settlementdlg.moc"
