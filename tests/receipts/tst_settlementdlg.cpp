// The settlement dialog driven as a user would: marks written at once, the figures it
// shows, the questions of "Valider" answered or cancelled, and the other clients' receipts.

#include "ledger/ui/JournalDialogs.h"
#include "receipts/BooksFixture.h"
#include "receipts/Settlement.h"
#include "receipts/ui/SettlementDlg.h"
#include "shell/Configuration.h"
#include "support/ModalAnswers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace books;
using receipts::ui::TOtherClientsReceiptsDlg;
using receipts::ui::TSettlementDlg;
using support::ModalAnswers;

namespace {

ModalAnswers::Action press(const char *button)
{
    return [button](QWidget *w) {
        if (auto *b = w->findChild<QPushButton *>(QLatin1String(button)))
            b->click();
    };
}

}  // namespace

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
    void renderDialog();
};

void TestSettlementDlg::choicesAreWrittenAtOnceAndFiguresFollow()
{
    Books b;
    const int r1 = b.receipt(ClientA, "100", "100", "12");
    b.receipt(ClientA, "50", "50", "5");
    {
        TSettlementDlg dlg(b.db, 1);
        QCOMPARE(dlg.receiptGrid()->rowCount(), 2);
        QCOMPARE(dlg.payerEdit()->text(), QStringLiteral("DUPONT"));
        QCOMPARE(dlg.codeEdit()->text(), QStringLiteral("REC"));
        dlg.setChoice(0, QStringLiteral("R"));
        QCOMPARE(b.receiptField(r1, "CHOIX_REG"), QStringLiteral("R"));
        QTest::keyClicks(dlg.amountEdit(), QStringLiteral("120"));
        QCOMPARE(dlg.totalRemainingLabel()->text(), QStringLiteral("100.00"));
        QCOMPARE(dlg.differenceLabel()->text(), QStringLiteral("20.00"));
        dlg.payOutButton()->click();
        QCOMPARE(dlg.differenceLabel()->text(), QStringLiteral("-220.00"));
        dlg.reject();
    }
    // The choice survives the cancelled dialog and is shown again.
    TSettlementDlg again(b.db, 1);
    QCOMPARE(qobject_cast<QComboBox *>(again.receiptGrid()->cellWidget(0, 6))->currentText(), QStringLiteral("R"));
    QCOMPARE(b.lastLine(), 0);
}

void TestSettlementDlg::validateAsksThenRecords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("button");      // pressed in the settlement's question
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("situation");   // of the receipt afterwards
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
    shell::setPaymentTolerance(b.db, eur("1"));
    const int r = b.receipt(ClientA, "100", "100", "12");
    TSettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("R"));
    QTest::keyClicks(dlg.amountEdit(), amount);
    dlg.meansCombo()->setCurrentText(QStringLiteral("C"));
    const QStringList before = b.snapshot();
    const QByteArray pressed = button.toLatin1();
    ModalAnswers answers({press(pressed.constData()), press("Button0")});
    dlg.show();
    dlg.validateButton()->click();
    QCOMPARE(answers.titles.value(0), caption);
    QCOMPARE(b.receiptField(r, "SITUATION"), situation);
    if (situation == QLatin1String("I")) {
        QCOMPARE(b.snapshot(), before);
        QVERIFY(dlg.isVisible());
    } else {
        QCOMPARE(answers.messages.value(1), QStringLiteral("Règlement effectué."));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(b.faults(), QStringList());
    }
}

void TestSettlementDlg::missingMeansIsAWarning()
{
    Books b;
    b.receipt(ClientA, "100", "100", "12");
    TSettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("R"));
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("100"));
    ModalAnswers answers({press("Button0")});
    dlg.validateButton()->click();
    QCOMPARE(answers.titles, QStringList{QStringLiteral("Avertissement")});
    QCOMPARE(answers.messages, QStringList{QStringLiteral("Veuillez choisir un moyen de payement")});
    QCOMPARE(b.lastLine(), 0);
}

void TestSettlementDlg::incoherentShareDisablesValider()
{
    Books b;
    b.receipt(ClientA, "100", "100", "12");
    b.receipt(ClientA, "100", "100", "12");
    TSettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("A"));
    dlg.setChoice(1, QStringLiteral("A"));
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("60"));
    QCOMPARE(dlg.shareLabel()->text(), QStringLiteral("30.00"));
    QVERIFY(dlg.validateButton()->isEnabled());
    dlg.amountEdit()->setText(QStringLiteral("250"));
    QCOMPARE(dlg.shareLabel()->text(), QStringLiteral("incohérence"));
    QVERIFY(!dlg.validateButton()->isEnabled());
}

void TestSettlementDlg::otherClientsReceiptsAreSelected()
{
    Books b;
    const int other = b.receipt(ClientB, "128", "128", "12", "0", "0", "0", "AN00002");
    TOtherClientsReceiptsDlg dlg(b.db, 1, {});
    {
        ModalAnswers answers({press("Button0")});
        dlg.clientEdit()->setText(QStringLiteral("1"));
        dlg.showClientReceipts();
        QCOMPARE(answers.messages,
                 QStringList{QStringLiteral("Ce n'est pas un \"autre\" client mais le client actuel !")});
    }
    dlg.clientEdit()->setText(QStringLiteral("2"));
    dlg.showClientReceipts();
    QCOMPARE(dlg.listedGrid()->rowCount(), 1);
    dlg.addListedReceipt();
    dlg.addListedReceipt();   // already there: kept once
    QCOMPARE(dlg.selection(), QList<int>{other});
    {
        ModalAnswers answers({press("Button0")});
        dlg.addPolicyReceipt(QStringLiteral("AN00002"));
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Cette quittance est déjà dans la sélection !")});
    }

    // Back in the settlement: counted, totalled, and paid with the client's money.
    TSettlementDlg settlement(b.db, 1);
    settlement.setOtherReceipts(dlg.selection());
    QCOMPARE(settlement.othersGroup()->title(), QStringLiteral("Quittances d'autres clients : 1"));
    QCOMPARE(settlement.othersTotalLabel()->text(), QStringLiteral("128.00"));
    QTest::keyClicks(settlement.amountEdit(), QStringLiteral("128"));
    settlement.meansCombo()->setCurrentText(QStringLiteral("B"));
    ModalAnswers answers({press("Button0"), press("Button0")});
    settlement.validateButton()->click();
    QCOMPARE(b.receiptField(other, "SITUATION"), QStringLiteral("R"));
    QCOMPARE(b.faults(), QStringList());
}

void TestSettlementDlg::renderDialog()
{
    Books b;
    b.receipt(ClientA, "100", "100", "12");
    b.receipt(ClientA, "50", "50", "5");
    TSettlementDlg dlg(b.db, 1);
    dlg.setChoice(0, QStringLiteral("R"));
    dlg.setChoice(1, QStringLiteral("A"));
    QTest::keyClicks(dlg.amountEdit(), QStringLiteral("120"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QString path = QDir::temp().filePath(QStringLiteral("settlement_dlg.png"));
    QVERIFY(dlg.grab().save(path));
    QCOMPARE(dlg.shareLabel()->text(), QStringLiteral("20.00"));
}

QTEST_MAIN(TestSettlementDlg)
#include "tst_settlementdlg.moc"
