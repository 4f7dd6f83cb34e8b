// What a payment may be entered with, on the screens and in the routine they share: a
// journal that is one of the firm's banks or its cash account, an amount typed to the cent
// and within ± 999 999 999,99 €. A refusal says why and writes nothing.

#include "ledger/ui/JournalBanqueDlg.h"
#include "receipts/BooksFixture.h"
#include "receipts/Settlement.h"
#include "receipts/ui/SettlementDlg.h"
#include "support/ModalAnswers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace books;
using receipts::SettlementOutcome;
using receipts::SettlementRequest;
using receipts::ui::SettlementDlg;
using support::ModalAnswers;

namespace {

// Clicks the window's QPushButton that has the given objectName. If there is no such button, the
// answer is spent on that window without clicking anything.
ModalAnswers::Action press(const char *button)
{
    return [button](QWidget *w) {
        if (auto *b = w->findChild<QPushButton *>(QLatin1String(button)))
            b->click();
    };
}

// A payment request for client 1: 100 by means "C" on the given journal, dated 15 March 2024,
// covering one receipt. answers.acceptEqual is set, since every receipt settled here is also for
// 100.
SettlementRequest paying(int receipt, const QString &journal)
{
    SettlementRequest r;
    r.clientNumber = 1;
    // "100" always parses, so the optional from Money::parse is dereferenced without a check.
    r.amount = *Money::parse("100");
    r.means = QStringLiteral("C");
    r.journal = journal;
    r.date = QDate(2024, 3, 15);
    r.paidReceipts = {receipt};
    r.answers.acceptEqual = true;
    return r;
}

}  // namespace

class TestPaymentEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only a bank journal or the cash account is accepted. Client, company and fee accounts, and
    // the other journal codes, are refused.
    void settlementJournalIsABankOrTheCash_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the bank journal") << QString::fromLatin1(Bank) << true;
        QTest::newRow("the cash account") << QString::fromLatin1(Cash) << true;
        QTest::newRow("the client's own account") << QString::fromLatin1(ClientA) << false;
        QTest::newRow("the company's account") << QString::fromLatin1(CompanyAccount) << false;
        QTest::newRow("receipt fees") << QString::fromLatin1(ReceiptFees) << false;
        QTest::newRow("the sales journal") << "VENTEJOU" << false;
        QTest::newRow("the O.D. journal") << "ODJOURNA" << false;
    }
    void settlementJournalIsABankOrTheCash()
    {
        QFETCH(QString, journal);
        QFETCH(bool, accepted);
        Books b;
        const int r = b.receipt(ClientA, "100", "100", "12");
        // Taken before settle, so a refused row can prove nothing was written.
        const QStringList before = b.snapshot();
        const SettlementOutcome o = receipts::settle(b.db, paying(r, journal));
        if (accepted) {
            QCOMPARE(o.status, SettlementOutcome::Done);
            QCOMPARE(b.receiptField(r, "SITUATION"), QStringLiteral("R"));
            // The accepted journal is the one debited with the 100 received.
            QCOMPARE(b.debitOf(journal.toLatin1().constData()), eur("100"));
            QCOMPARE(b.faults(), QStringList());
            return;
        }
        QCOMPARE(o.status, SettlementOutcome::Refused);
        // The refusal names the rejected journal and the cash account, 53100000.
        QCOMPARE(o.message, QStringLiteral("Le compte %1 n'est ni un journal de banque ni la caisse du cabinet "
                                           "(53100000) : un règlement s'enregistre sur l'un d'eux.")
                                .arg(journal));
        QCOMPARE(b.snapshot(), before);
    }

    void payOutWithNothingToPaySaysWhy()
    {
        Books b;
        b.receipt(ClientA, "100", "100", "12");
        // paying needs a receipt number; the placeholder 0 is removed at once, leaving a pay-out
        // that settles nothing.
        SettlementRequest request = paying(0, QString::fromLatin1(Bank));
        request.paidReceipts.clear();
        request.direction = receipts::SettlementDirection::PayOut;
        request.amount = *Money::parse("50");
        const QStringList before = b.snapshot();
        const SettlementOutcome o = receipts::settle(b.db, request);
        QCOMPARE(o.status, SettlementOutcome::Refused);
        // The amount in the message is formatted with two decimals, 50 becoming "50.00 €".
        QCOMPARE(o.message, QStringLiteral("Décaissement de 50.00 € refusé : un paiement au client doit solder une "
                                           "quittance marquée ou un acompte sélectionné ; marquez la quittance ou "
                                           "choisissez l'acompte à rembourser."));
        QCOMPARE(b.snapshot(), before);
    }

    void settlementScreenTakesAmountsToTheCent_data()
    {
        QTest::addColumn<QString>("typed");
        // More than two decimals is refused even below one cent, since 0.004 is not rounded to
        // zero. 1000000000 is one cent past 999 999 999,99.
        QTest::addColumn<QString>("message");   // empty: recorded
        QTest::newRow("to the cent") << "100.00" << "";
        QTest::newRow("a tenth of a cent") << "100.005"
                                           << "Montant incorrect : 100.005 (deux décimales au plus, au centime près).";
        QTest::newRow("below a cent") << "0.004" << "Montant incorrect : 0.004 (deux décimales au plus, au centime près).";
        QTest::newRow("past the bound") << "1000000000"
                                        << "Montant trop grand : 1000000000 (au plus 999 999 999,99 € en valeur absolue).";
    }
    void settlementScreenTakesAmountsToTheCent()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Books b;
        const int r = b.receipt(ClientA, "100", "100", "12");
        SettlementDlg dlg(b.db, 1);
        // Marks the client's first receipt row "R" so that the validation has something to settle.
        dlg.setChoice(0, QStringLiteral("R"));
        // The amount is typed key by key into the edit, as a user would type it.
        QTest::keyClicks(dlg.amountEdit(), typed);
        dlg.meansCombo()->setCurrentText(QStringLiteral("C"));
        const QStringList before = b.snapshot();
        // Two presses are queued. A refused row uses only the first, on the error box, so a single
        // message is recorded.
        ModalAnswers answers({press("Button0"), press("Button0")});
        // The dialog must be shown before the click, because a refusal is checked below by the
        // dialog still being visible.
        dlg.show();
        dlg.validateButton()->click();
        if (message.isEmpty()) {
            QCOMPARE(b.receiptField(r, "SITUATION"), QStringLiteral("R"));
            QCOMPARE(b.faults(), QStringList());
            return;
        }
        QCOMPARE(answers.messages, QStringList{message});
        // After a refusal the dialog stays open with the amount left to correct.
        QVERIFY(dlg.isVisible());
        QCOMPARE(b.snapshot(), before);
    }

    // A line typed in a journal: the same reader, the line left to correct.
    void journalLineTakesAmountsToTheCent_data()
    {
        // The same amount reader as the settlement screen, here through a bank journal line: an
        // empty message means the line is written.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");   // empty: written
        QTest::newRow("to the cent") << "100.10" << "";
        QTest::newRow("a tenth of a cent") << "100.105"
                                           << "Montant incorrect : 100.105 (deux décimales au plus, au centime près).";
        QTest::newRow("past the bound") << "1000000000"
                                        << "Montant trop grand : 1000000000 (au plus 999 999 999,99 € en valeur absolue).";
    }
    void journalLineTakesAmountsToTheCent()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Books b;
        // A bank-journal dialog on Bank. newButton opens a line that credits ClientA ("R") with
        // code REC.
        ledger::ui::TJournalBanqueDlg dlg(b.db, QString::fromLatin1(Bank));
        dlg.show();
        QTest::mouseClick(dlg.newButton(), Qt::LeftButton);
        QTest::keyClicks(dlg.accountEdit(), QString::fromLatin1(ClientA));
        // Cleared first so the typed text replaces whatever the new line put there.
        dlg.sideEdit()->clear();
        QTest::keyClicks(dlg.sideEdit(), QStringLiteral("R"));
        dlg.amountEdit()->clear();
        QTest::keyClicks(dlg.amountEdit(), typed);
        dlg.codeCombo()->setCurrentText(QStringLiteral("REC"));
        const QStringList before = b.snapshot();
        if (message.isEmpty()) {
            QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
            QCOMPARE(dlg.state(), ledger::ui::TJournalBanqueDlg::State::Browse);
            // An accepted line credits ClientA with exactly the typed amount, 100.10.
            QCOMPARE(b.creditOf(ClientA), eur(typed.toLatin1().constData()));
            QCOMPARE(b.faults(), QStringList());
            return;
        }
        QString seen;
        // whenTitled answers the next window titled "Erreur". It records the text and presses OK,
        // and returns a flag that becomes true once this has happened.
        auto shown = support::whenTitled(QStringLiteral("Erreur"), [&seen](QWidget *dialog) {
            seen = support::messageOf(dialog);
            support::pressButton(dialog, QStringLiteral("OK"));
        });
        QTest::mouseClick(dlg.validateButton(), Qt::LeftButton);
        // QTRY_VERIFY keeps the event loop running until the error box has been handled.
        QTRY_VERIFY(*shown);
        QCOMPARE(seen, message);
        // The NewLine state, together with the unchanged snapshot, shows the line kept open and
        // nothing written.
        QCOMPARE(dlg.state(), ledger::ui::TJournalBanqueDlg::State::NewLine);
        QCOMPARE(b.snapshot(), before);
    }
};

QTEST_MAIN(TestPaymentEntry)
#include "tst_paymententry.moc"
