// The books check a firm runs on itself: groups that do not balance, lines on accounts
// missing from the chart, totals that differ from the lines.

#include "ledger/BookCheck.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "support/AdminRun.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QThread>
#include <QtTest>

#include <atomic>

using support::sql;

// The fault texts below are matched word for word, amounts included, so they have to follow the
// wording ledger::checkBooks produces.
class TestCheckBooks : public QObject
{
    Q_OBJECT

private:
    // Two accounts with one balanced entry of 120.50 between them, totals in step.
    static void balancedBooks(store::Database &db)
    {
        // Each total obeys SOLDE = DEBIT − CREDIT: for 41100001 that is 0 − 120.5 = −120.5, and
        // for the bank 120.5 − 0 = 120.5.
        sql(db, QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, LIB1, DEBIT, CREDIT, SOLDE) VALUES "
                               "('41100001', 'DUPONT', 0, 120.5, -120.5), ('51299999', 'BANQUE TEST', 120.5, 0, 120.5)"));
        // Both lines share CONTREPART 1, which makes them one entry. MONTANT is positive on the
        // credit line ('R') and negative on the debit line ('D').
        sql(db, QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DEBIT, CREDIT, MONTANT, DR, CONTREPART) VALUES "
                               "('41100001', 0, 120.5, 120.5, 'R', 1), ('51299999', 120.5, 0, -120.5, 'D', 1)"));
    }

private Q_SLOTS:
    // Another copy of the program posts payments all the while: every run of the check,
    // in this program and as `ardo-admin check-books`, reads the lines and the totals of
    // one state of the books and finds nothing wrong.
    void checkWhileAnotherCopyPostsFindsNoFault()
    {
        books::Books b;
        const QString root = b.firm.dataRoot();
        std::atomic<bool> stop{false};
        std::atomic<int> posted{0};
        QString writerError;
        // The writer opens its own Database on the data root, separate from b.db and from the
        // reader, and posts up to 2000 payments, alternating client 1 with 3.07 and client 2 with
        // 10.10.
        std::unique_ptr<QThread> writer(QThread::create([&] {
            try {
                store::Database db(root);
                while (!stop && posted < 2000) {
                    receipts::ClientPayment p;
                    p.clientNumber = 1 + posted % 2;
                    p.journal = QString::fromLatin1(books::Bank);
                    p.amount = books::eur(posted % 2 ? "10.10" : "3.07");
                    p.paymentDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
                    p.label = QStringLiteral("REC 15/03/2024");
                    p.means = QStringLiteral("C");
                    receipts::postClientPayment(db, p);
                    ++posted;
                }
            } catch (const store::StoreError &e) {
                // A StoreError is kept as text rather than thrown out of the thread, and is
                // checked after the join.
                writerError = e.text();
            }
        }));
        writer->start();
        // The checks start only once a payment has been posted or the writer has failed, so that
        // they overlap real writes.
        QTRY_VERIFY(posted > 0 || !writerError.isEmpty());
        auto reader = b.firm.openAnother();
        QStringList faults;
        // Each of up to 12 rounds runs the admin verb once and the in-process check five times on
        // a separate connection. A writer failure ends the rounds early.
        for (int run = 0; run < 12 && writerError.isEmpty(); ++run) {
            const support::AdminRun r = support::runAdmin({QStringLiteral("check-books"), root});
            if (r.exitCode != 0)
                faults << QStringLiteral("ardo-admin check-books : ") + r.out + r.err;
            for (int i = 0; i < 5; ++i)
                faults << ledger::checkBooks(*reader);
        }
        // Posted is read before stop is set, so the count covers only payments made while the
        // checks ran; more than one shows the writer really ran alongside them.
        const int postedDuringChecks = posted;
        stop = true;
        // The wait is bounded at 120 seconds, so a writer that hangs fails the test instead of
        // blocking it.
        QVERIFY(writer->wait(120000));
        QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(postedDuringChecks > 1);
        // Once the writer has stopped, the final state of the books must also check clean.
        QCOMPARE(ledger::checkBooks(b.db), QStringList());
    }

    void soundBooksPass()
    {
        TestFirm firm;
        balancedBooks(firm.db());
        // The O.D. clearing account moves without lines; only its balance must match.
        sql(firm.db(), QStringLiteral("UPDATE compta.NCOMPTE SET DEBIT = 35, CREDIT = 35, SOLDE = 0 WHERE NUM_COMPTE = 'ODJOURNA'"));
        // Balanced lines, totals that match them, and a clearing account whose equal debit and
        // credit give a balance of 0 produce no fault.
        QCOMPARE(ledger::checkBooks(firm.db()), QStringList());
    }

    void faultsAreNamed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fault");
        // Debit 120.49 against credit 120.50 on the two lines of entry 1.
        QTest::newRow("unbalanced group")
            << "UPDATE compta.PAIEMENT SET DEBIT = 120.49 WHERE NUM_COMPTE = '51299999'"
            << "Écriture 1 déséquilibrée : débit 120.49, crédit 120.50 (2 ligne(s))";
        // A difference of 0.0001 is still a fault, and the message prints 120.5001 in full where
        // the other amount shows two decimals.
        QTest::newRow("a ten-thousandth off")
            << "UPDATE compta.PAIEMENT SET CREDIT = 120.5001 WHERE NUM_COMPTE = '41100001'"
            << "Écriture 1 déséquilibrée : débit 120.50, crédit 120.5001 (2 ligne(s))";
        // A line with zero amounts is still reported when its account is not in the chart.
        QTest::newRow("line on an unknown account")
            << "INSERT INTO compta.PAIEMENT (NUM_COMPTE, DEBIT, CREDIT, CONTREPART) VALUES ('47199999', 0, 0, 2)"
            << "Compte 47199999 absent du plan comptable (1 ligne(s))";
        // SOLDE is set to 100 − 120.5 = −20.5 so the balance rule still holds and only the
        // totals-against-lines fault is provoked.
        QTest::newRow("totals apart from the lines")
            << "UPDATE compta.NCOMPTE SET DEBIT = 100, SOLDE = -20.5 WHERE NUM_COMPTE = '41100001'"
            << "Compte 41100001 : totaux débit 100.00 / crédit 120.50, ses lignes donnent 0.00 / 120.50";
        // The bank's totals give 120.50 − 0, while SOLDE says 0.
        QTest::newRow("balance apart from the totals")
            << "UPDATE compta.NCOMPTE SET SOLDE = 0 WHERE NUM_COMPTE = '51299999'"
            << "Compte 51299999 : solde 0.00 au lieu de 120.50 (débit moins crédit)";
        // ODJOURNA has no lines, so a balance of 10 cannot match them.
        QTest::newRow("clearing account off balance")
            << "UPDATE compta.NCOMPTE SET DEBIT = 10, CREDIT = 0, SOLDE = 10 WHERE NUM_COMPTE = 'ODJOURNA'"
            << "Compte ODJOURNA : solde 10.00, ses lignes donnent 0.00";
    }
    void faultsAreNamed()
    {
        QFETCH(QString, damage);
        QFETCH(QString, fault);
        TestFirm firm;
        balancedBooks(firm.db());
        sql(firm.db(), damage);
        const QStringList faults = ledger::checkBooks(firm.db());
        // contains is used instead of equality because one damage can raise several faults:
        // lowering a line's debit to 120.49 also puts the bank's 120.50 total apart from its
        // lines.
        QVERIFY2(faults.contains(fault), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestCheckBooks)
#include "tst_checkbooks.moc"
