// The books exported as a plain-text double-entry journal, read back by hledger: every
// account's balance must equal the chart's, and the whole must sum to zero.

#include "ledger/JournalExport.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"

#include <QtTest>

using namespace books;

// The exported journal is checked twice: hledger's balances are compared with the chart's stored
// balances, and a bounded export is checked to hold whole days only.
class TestExportJournal : public QObject
{
    Q_OBJECT

private:
    // Payments, splits and a deposit, as a firm's days go.
    static void postSomeDays(Books &b)
    {
        // Three days of a ClientA receipt paid by cheque. Day 2 uses the Cash journal and days 1
        // and 3 use Bank. Each label carries a ';'.
        for (int day = 1; day <= 3; ++day) {
            const int r = b.receipt(ClientA, "128.50", "126.50", "16.50", "0", "2.00", "0");
            receipts::ClientPayment p;
            p.clientNumber = 1;
            p.journal = QString::fromLatin1(day == 2 ? Cash : Bank);
            p.amount = eur("128.50");
            p.paymentDate = QDateTime(QDate(2024, 3, day), QTime(0, 0));
            p.label = QStringLiteral("REC; jour %1").arg(day);
            p.receipts = {r};
            p.means = QStringLiteral("C");
            // The group number returned by the payment posting ties the receipt's split to that
            // payment.
            const int group = receipts::postClientPayment(b.db, p);
            receipts::postReceiptSplit(b.db, {r, p.journal, p.paymentDate, group});
        }
        receipts::NewDeposit d;
        d.clientNumber = 2;
        // A fourth decimal makes the deposit an amount below the cent.
        d.amount = eur("40.0001");
        d.date = QDate(2024, 3, 10);
        d.policy = QStringLiteral("AN00001");
        d.bankText = QStringLiteral("CHQ 1234567");
        d.journal = QString::fromLatin1(Bank);
        receipts::postNewDeposit(b.db, d);
    }

    // Null dates are passed on unchanged as the export's bounds. The period test shows that an
    // open end is accepted.
    static QString exported(Books &b, const QDate &from = {}, const QDate &to = {})
    {
        QString text;
        QTextStream out(&text);
        ledger::exportHledgerJournal(b.db, out, from, to);
        return text;
    }

    // hledger's balance of every account of the journal, as "account amount" lines.
    static QMap<QString, QString> hledgerBalances(const QString &journal, QString *total)
    {
        // The journal is written to a temporary file and closed so that hledger can open it by
        // name. QTemporaryFile removes the file when `file` leaves scope.
        QTemporaryFile file;
        file.open();
        file.write(journal.toUtf8());
        file.close();
        QProcess p;
        p.start(QStringLiteral("hledger"), {QStringLiteral("-f"), file.fileName(), QStringLiteral("balance"),
                                            QStringLiteral("--flat"), QStringLiteral("-O"), QStringLiteral("csv")});
        // Waits at most 60 s. Whatever hledger printed by then is parsed.
        p.waitForFinished(60000);
        QMap<QString, QString> balances;
        // Each CSV row is read as account then amount with its quotes removed. The "account"
        // header row is skipped, and the "total" row goes to `*total` instead of the map.
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList cells = line.split(QLatin1Char(','));
            if (cells.size() < 2)
                continue;
            QString account = cells.at(0), amount = cells.at(1);
            account.remove(QLatin1Char('"'));
            amount.remove(QLatin1Char('"'));
            if (account == QLatin1String("account"))
                continue;
            if (account == QLatin1String("total"))
                *total = amount;
            else
                balances.insert(account, amount);
        }
        return balances;
    }

private Q_SLOTS:
    void hledgerFindsTheChartsBalances()
    {
        // Without hledger on the PATH the comparison is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty())
            QSKIP("hledger is not installed (scripts/setup installs it)");
        Books b;
        postSomeDays(b);
        QVERIFY(b.faults().isEmpty());
        QString total;
        const QMap<QString, QString> balances = hledgerBalances(exported(b), &total);
        QVERIFY(!balances.isEmpty());
        // The whole journal must sum to zero, which hledger prints as "0" or as an empty total.
        QVERIFY2(total.isEmpty() || total == QLatin1String("0"), qPrintable(total));
        // Each account that has any debit or credit, with its stored balance SOLDE.
        QSqlQuery q = b.db.exec(QStringLiteral("SELECT NUM_COMPTE, SOLDE FROM compta.NCOMPTE WHERE DEBIT <> 0 OR CREDIT <> 0"));
        int compared = 0;
        while (q.next()) {
            const QString account = q.value(0).toString();
            if (account == QLatin1String("ODJOURNA"))
                continue;
            // An account that hledger does not list counts as a balance of "0".
            const std::optional<store::Money> theirs = store::Money::parse(balances.value(account, QStringLiteral("0")));
            QVERIFY2(theirs.has_value(), qPrintable(account + " " + balances.value(account)));
            // The double read from SOLDE goes through Money::fromDouble, so both sides are
            // compared as whole units.
            QCOMPARE(theirs->units(), store::Money::fromDouble(q.value(1).toDouble()).units());
            ++compared;
        }
        // At least five accounts must have been compared, so an empty query cannot pass.
        QVERIFY(compared >= 5);
    }

    void periodKeepsWholeDaysAndEntriesStayWhole()
    {
        Books b;
        postSomeDays(b);
        // Both bounds are the same day, so the bounds are inclusive and only 2 March is kept.
        const QString day2 = exported(b, QDate(2024, 3, 2), QDate(2024, 3, 2));
        // The day's entry header starts with its date followed by " (".
        QVERIFY(day2.contains(QStringLiteral("2024-03-02 (")));
        QVERIFY(!day2.contains(QStringLiteral("2024-03-01")));
        QVERIFY(!day2.contains(QStringLiteral("2024-03-03")));
        // A ';' of a label would start a comment: it is written as ','.
        QVERIFY(day2.contains(QStringLiteral("REC, jour 2")));
        // A start after every entry gives an empty text: nothing at all is written, not even a
        // header.
        QCOMPARE(exported(b, QDate(2025, 1, 1), {}), QString());
    }
};

QTEST_GUILESS_MAIN(TestExportJournal)
#include "tst_exportjournal.moc"
