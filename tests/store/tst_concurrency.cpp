// Two copies of the program on one data root at the same moment: an edit made by one
// is never overwritten by the other, and postings made side by side keep every
// account's running totals equal to the sum of its lines.

#include "ledger/BookCheck.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "store/Table.h"

#include <QtTest>
#include <QThread>

#include <atomic>

using namespace books;

// Each case opens a second connection or thread on the same data root, as a second copy of the
// program would.
class TestConcurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both tables enter edit before either posts. The second post to the same record is refused
    // with Conflict, and the first writer's "Lyon" is kept both in the table and in mine's current
    // values.
    void editOfTheSameRecordByTwoCopiesConflicts()
    {
        TestFirm firm;
        firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, VILLE) VALUES (7, 'Durand', 'Paris')"));
        auto other = firm.openAnother();
        store::Table mine(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        store::Table theirs(*other, QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        mine.open();
        theirs.open();
        mine.edit();
        theirs.edit();
        theirs.setValue(QStringLiteral("VILLE"), QStringLiteral("Lyon"));
        theirs.post();
        mine.setValue(QStringLiteral("VILLE"), QStringLiteral("Nantes"));
        // The post is expected to throw; if it returns, QFAIL ends the case.
        try {
            mine.post();
            QFAIL("the second post should be refused");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Conflict));
        }
        // The screen shows the record as the other copy left it.
        QCOMPARE(mine.text(QStringLiteral("VILLE")), QStringLiteral("Lyon"));
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT VILLE FROM clients.CLIENTS WHERE NUM_CLIENT = 7")).toString(),
                 QStringLiteral("Lyon"));
    }

    // Two threads, each with its own Database on the same root, post 25 payments apiece. The books
    // expect 4 × 25 = 100 PAIEMENT rows for these 50 payments, and a Bank debit equal to the sum.
    void paymentsPostedSideBySideKeepTheTotals()
    {
        Books b;
        const QString root = b.firm.dataRoot();
        constexpr int PerCopy = 25;
        // Atomic because both threads may increment it; firstError is written only by the thread
        // that sees 0.
        std::atomic<int> failures{0};
        QString firstError;
        auto copy = [&](int client, const char *amount) {
            // client and amount are captured by value; root, failures and firstError by reference,
            // which stay alive until both waits return.
            return QThread::create([&, client, amount] {
                try {
                    // The connection is opened inside the thread, so each thread uses its own.
                    store::Database db(root);
                    for (int i = 0; i < PerCopy; ++i) {
                        receipts::ClientPayment p;
                        p.clientNumber = client;
                        p.journal = QString::fromLatin1(Bank);
                        p.amount = eur(amount);
                        p.paymentDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
                        p.label = QStringLiteral("REC 15/03/2024");
                        p.means = QStringLiteral("C");
                        receipts::postClientPayment(db, p);
                    }
                } catch (const store::StoreError &e) {
                    // Post-increment returns the old value, so only the first failure records its
                    // text.
                    if (failures++ == 0)
                        firstError = e.text();
                }
            });
        };
        std::unique_ptr<QThread> first(copy(1, "10.10"));
        std::unique_ptr<QThread> second(copy(2, "3.07"));
        first->start();
        second->start();
        // Waits up to 120 s; wait() returns false if the thread is still running then.
        QVERIFY(first->wait(120000));
        QVERIFY(second->wait(120000));
        QVERIFY2(failures == 0, qPrintable(firstError));

        QCOMPARE(b.db.scalar(QStringLiteral("SELECT count(*) FROM compta.PAIEMENT")).toInt(), 4 * PerCopy);
        const Money bankDebit = Money::fromDouble(
            b.db.scalar(QStringLiteral("SELECT DEBIT FROM compta.NCOMPTE WHERE NUM_COMPTE = ?"), {QString::fromLatin1(Bank)})
                .toDouble());
        // 25 × 10.10 = 252.50 plus 25 × 3.07 = 76.75 gives 329.25.
        QCOMPARE(bankDebit, eur("10.10") * PerCopy + eur("3.07") * PerCopy);
        // checkBooks returns the faults it finds; an empty list means each account's totals match
        // its lines.
        const QStringList faults = ledger::checkBooks(b.db);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
