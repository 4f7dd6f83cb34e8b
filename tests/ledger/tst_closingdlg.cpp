// "Annuler une écriture..." and "Clôture anuelle..." as a user answers their questions.

#include "ledger/ClosedYears.h"
#include "ledger/YearClosing.h"
#include "ledger/ui/LedgerOperations.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "support/ModalAnswers.h"

#include <QtTest>

using namespace books;
using support::press;
using support::type;

namespace {

// Writes one balanced entry of 40 on the Bank journal, valued 15 June 2024: Bank is debited and
// ClientA credited. It returns the number of the entry's first line, which the cancellation dialog
// takes as the entry's number. The `means` and `remitted` values go on every line through
// `common`.
int post(Books &b, const char *means = "V", const char *remitted = "")
{
    receipts::EntryLine common;
    common.valueDate = QDate(2024, 6, 15).startOfDay();
    common.journal = QString::fromLatin1(Bank);
    common.means = QString::fromLatin1(means);
    common.remitted = QString::fromLatin1(remitted);
    receipts::EntryBuilder e(common);
    e.debit(QString::fromLatin1(Bank), eur("40"));
    e.credit(QString::fromLatin1(ClientA), eur("40"));
    return receipts::writeEntry(b.db, e).lines.front();
}

}  // namespace

class TestClosingDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancellingAnEntry()
    {
        Books b;
        // The entry number that the dialog's first question is answered with.
        const int line = post(b);
        QWidget parent;
        {
            // The last question answered "Non": nothing changes.
            support::ModalAnswers answers({type(QString::number(line)), press("Oui"), press("Non")});
            // The answers are used in order: the typed number, "Oui" to the first confirmation,
            // then "Non" to the irreversible warning, so the run reports false.
            QVERIFY(!ledger::runEntryCancellation(b.db, &parent));
            QVERIFY(answers.allAnswered());
            QCOMPARE(answers.titles.first(), QStringLiteral("Annuler une écriture"));
            QCOMPARE(answers.messages.last(), QStringLiteral("ATTENTION OPERATION IRREVERSIBLE !!! Poursuivre ?"));
            // Bank still shows its debit of 40, so refusing at the last question left the books
            // untouched.
            QCOMPARE(b.debitOf(Bank), eur("40"));
        }
        // The same answers with "Oui" last carry the cancellation through, and the entry is set to
        // zero.
        support::ModalAnswers answers({type(QString::number(line)), press("Oui"), press("Oui")});
        QVERIFY(ledger::runEntryCancellation(b.db, &parent));
        QVERIFY(answers.messages.first().startsWith(QStringLiteral("Confirmez-vous la mise à ZERO de l'écriture n°%1\n").arg(line)));
        // Both sides of the entry are now zero: Bank's debit and ClientA's credit.
        QCOMPARE(b.debitOf(Bank), Money());
        QCOMPARE(b.creditOf(ClientA), Money());

        // A number that no entry of these books has gets a single "introuvable" message,
        // acknowledged with "OK", and the run returns false.
        support::ModalAnswers unknown({type(QStringLiteral("4711")), press("OK")});
        QVERIFY(!ledger::runEntryCancellation(b.db, &parent));
        QCOMPARE(unknown.messages, QStringList{"Ecriture introuvable !"});
    }

    void closingAYear()
    {
        Books b;
        // Means "C" with remitted "N" makes the entry a cheque not yet deposited, which stops the
        // closing until its lines are marked as remitted.
        post(b, "C", "N");
        QWidget parent;
        // Receives the year that the dialog offers before the typed "2024" replaces it.
        QString proposed;
        {
            // A cheque waits for its deposit: the closing says so and stops.
            support::ModalAnswers answers({press("Oui"), type(QStringLiteral("2024"), &proposed), press("Oui"), press("OK")});
            QVERIFY(!ledger::runYearClosing(b.db, &parent));
            QVERIFY(answers.allAnswered());
            // The year offered by default is one less than the current year.
            QCOMPARE(proposed, QString::number(QDate::currentDate().year() - 1));
            QCOMPARE(answers.messages.at(0), QStringLiteral("Confirmez-vous la clôture annuelle ?"));
            QCOMPARE(answers.messages.at(1), QStringLiteral("Confirmez-vous la clôture de l'année 2024 ?"));
            QVERIFY2(answers.messages.at(2).contains(QStringLiteral("attendent leur remise en banque")), qPrintable(answers.messages.at(2)));
            QVERIFY(ledger::closedYears(b.db).isEmpty());
        }
        // Marks every payment line as remitted, so the waiting cheque no longer blocks the
        // closing.
        b.sql("UPDATE compta.PAIEMENT SET REMIS = 'O'");
        {
            // "Annuler" at the last confirmation.
            support::ModalAnswers answers({press("Oui"), type(QStringLiteral("2024")), press("Oui"), press("Annuler")});
            QVERIFY(!ledger::runYearClosing(b.db, &parent));
            QCOMPARE(answers.messages.last(), QStringLiteral("Derniére confirmation avant clôture !"));
            QVERIFY(ledger::closedYears(b.db).isEmpty());
        }
        // A fifth answer, "OK", acknowledges the completion message after the last confirmation.
        support::ModalAnswers answers({press("Oui"), type(QStringLiteral("2024")), press("Oui"), press("OK"), press("OK")});
        QVERIFY(ledger::runYearClosing(b.db, &parent));
        QCOMPARE(answers.messages.last(), QStringLiteral("Clôture terminée !\n2 écritures traitées"));
        // Only a run that goes through every confirmation records 2024 as a closed year.
        QCOMPARE(ledger::closedYears(b.db), QList<int>{2024});
    }
};

QTEST_MAIN(TestClosingDlg)
#include "tst_closingdlg.moc"
