// The chart of accounts and the company list as a user drives them: creating an account
// through its questions, the orders and key search, labels typed, amounts read only, the
// posting parameters' confirmation, and a company code changed in the grid.

#include "ledger/CompanyAccounts.h"
#include "ledger/ui/ChartOfAccountsDlg.h"
#include "ledger/ui/CompaniesDlg.h"
#include "receipts/BooksFixture.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace books;
using support::press;
using support::type;

// Drives the real dialogs. ModalAnswers answers each modal box in the order given and records its
// text, so a missing or extra question makes allAnswered() or the message checks fail.
class TestChartDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createAccountThroughItsQuestions()
    {
        Books b;
        // The title carries the account count, so it is read before and after a creation.
        ledger::TPlanComptable dialog(b.db);
        dialog.show();
        const int before = dialog.model()->rowCount();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Plan Comptable - [ %1 Compte(s) ]").arg(before));
        // The three answers go, in order, to the first question, to the input box (typed "411"),
        // and to the warning about 411 client accounts that messages.last() checks.
        support::ModalAnswers answers({press("Oui"), type(QStringLiteral("411")), press("Oui")});
        dialog.findChild<QPushButton *>(QStringLiteral("ButtonCreation"))->click();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.last(),
                 QStringLiteral("Vous allez créer un compte commencant par 411\n(Comptes Clients normalement crées automatiquement) Continuer ?"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Plan Comptable - [ %1 Compte(s) ]").arg(before + 1));
        // The typed prefix "411" is padded with zeros to the eight characters of an account
        // number, giving "41100000".
        QCOMPARE(dialog.currentAccount(), QStringLiteral("41100000"));

        // The same number again: refused with the account's labels.
        support::ModalAnswers again({press("Oui"), type(QStringLiteral("411")), press("Oui"), press("OK")});
        // A fourth answer, "OK", dismisses the refusal. The message ends in two empty lines
        // because the account just created has no labels.
        dialog.findChild<QPushButton *>(QStringLiteral("ButtonCreation"))->click();
        QVERIFY(again.allAnswered());
        QCOMPARE(again.messages.last(), QStringLiteral("N° de Compte déjà utilisé par \n\n"));
        // The count is still one above the start, so the duplicate was not added.
        QCOMPARE(dialog.model()->rowCount(), before + 1);
        support::saveScreenshot(&dialog, QStringLiteral("plan-comptable"));
    }

    // With RadioOrdre1 selected, typing "cred" into the key search makes Bank2 the current
    // account.
    void ordersSearchAndLabels()
    {
        Books b;
        ledger::TPlanComptable dialog(b.db);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QAbstractButton *>(QStringLiteral("RadioOrdre1")), Qt::LeftButton);
        QTest::keyClicks(dialog.searchEdit(), QStringLiteral("cred"));
        QCOMPARE(dialog.currentAccount(), QString::fromLatin1(Bank2));
        dialog.lib1Edit()->setFocus();
        dialog.lib1Edit()->clear();
        QTest::keyClicks(dialog.lib1Edit(), QStringLiteral("credit agricole"));
        // The label is upper-cased as it is typed.
        QCOMPARE(dialog.lib1Edit()->text(), QStringLiteral("CREDIT AGRICOLE"));
        QTest::keyClick(dialog.lib1Edit(), Qt::Key_Return);
        // QTRY_COMPARE retries until a timeout, so the save that Return triggers does not have to
        // land before the next statement.
        QTRY_COMPARE(receipts::findAccount(b.db, QString::fromLatin1(Bank2))->lib1, QStringLiteral("CREDIT AGRICOLE"));
        // The amounts are shown, never typed.
        QVERIFY(!dialog.debitLabel()->inherits("QLineEdit"));
        QCOMPARE(dialog.debitLabel()->text(), QStringLiteral("0.00"));
    }

    void postingParameterChangeIsConfirmed()
    {
        Books b;
        ledger::TParamPlanComptable dialog(b.db);
        dialog.show();
        // ComboPERTESEXC holds the account chosen for exceptional losses; each item stores its
        // account number as data.
        QComboBox *losses = dialog.findChild<QComboBox *>(QStringLiteral("ComboPERTESEXC"));
        QVERIFY(losses);
        const QString former = losses->currentData().toString();
        const int target = losses->findData(QString::fromLatin1(Profits));
        // findData returns -1 when Profits is absent; requiring more than zero also keeps it off
        // the first item.
        QVERIFY(target > 0);
        {
            support::ModalAnswers answers({press("Non")});
            // setCurrentIndex does not emit activated, which QComboBox sends only on user
            // interaction, so the signal is emitted by hand to reach the confirmation.
            losses->setCurrentIndex(target);
            Q_EMIT losses->activated(target);
            QVERIFY(answers.allAnswered());
            QVERIFY(answers.messages.first().startsWith(QStringLiteral("Confirmez-vous le changement pour : Pertes Exceptionnelles\nN° de compte : ")));
            QVERIFY(answers.messages.first().endsWith(QStringLiteral("\npar : 77100000 - \"Profits Except.\"")));
            // Answering "Non" puts back the account chosen before.
            QCOMPARE(losses->currentData().toString(), former);
        }
        support::ModalAnswers answers({press("Oui")});
        losses->setCurrentIndex(target);
        Q_EMIT losses->activated(target);
        // On failure, every title and message shown is printed, to tell which question came or
        // went unexpectedly.
        QVERIFY2(answers.allAnswered(), qPrintable(answers.titles.join(QLatin1Char('|')) + answers.messages.join(QLatin1Char('|'))));
        // Answering "Oui" writes the new account to configuration.NUM_COMPTE.
        QCOMPARE(support::texts(b.db, QStringLiteral("SELECT PERTESEXC FROM configuration.NUM_COMPTE")), QStringList{"77100000"});
        support::saveScreenshot(&dialog, QStringLiteral("parametres-plan-comptable"));
    }

    // The list is read only until the switch; a code typed in the grid carries the
    // accounts; closing before looking at them asks first.
    void companyCodeTypedInTheGrid()
    {
        Books b;
        ledger::TCiesDlg dialog(b.db);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The code cell of company ABC, read before and after the edit switch.
        const QModelIndex code = dialog.model()->index(dialog.model()->rowOf(QStringLiteral("ABC")), 0);
        QVERIFY(!(dialog.model()->flags(code) & Qt::ItemIsEditable));
        QVERIFY(!dialog.insertButton()->isEnabled());
        {
            support::ModalAnswers answers({press("OK")});
            // Clicking the switch shows a single message box, and after it the code cell and the
            // insert button become usable.
            QTest::mouseClick(dialog.editSwitch(), Qt::LeftButton);
            QCOMPARE(answers.messages, QStringList{ledger::editingEnabledMessage()});
        }
        QVERIFY(dialog.insertButton()->isEnabled());
        dialog.grid()->setCurrentIndex(code);
        dialog.grid()->edit(code);
        auto *editor = dialog.grid()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // selectAll makes the typed "xyz" replace "ABC" instead of being appended to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("xyz"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits the code, and the company account is renamed as the code changes: "xyz"
        // becomes XYZ, giving 401XYZ00.
        QTRY_COMPARE(support::texts(b.db, QStringLiteral("SELECT NUM_COMPTE FROM codes_cab.CIES")), QStringList{"401XYZ00"});
        QVERIFY(dialog.codeChangePending());
        {
            support::ModalAnswers answers({press("Non")});
            // With a code change pending, reject() first asks pendingCodeQuestion; "Non" keeps the
            // dialog open.
            dialog.reject();
            QCOMPARE(answers.messages, QStringList{ledger::pendingCodeQuestion()});
            QVERIFY(dialog.isVisible());
        }
        support::saveScreenshot(&dialog, QStringLiteral("compagnies"));
        support::ModalAnswers answers({press("Oui")});
        // "Oui" to the same question lets reject() close the dialog.
        dialog.reject();
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TestChartDlg)
#include "tst_chartdlg.moc"
