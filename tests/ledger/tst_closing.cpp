// The year-end closing: every check before anything is written, the year's copy holding
// exactly the year's lines, the carried-forward entry balanced with the result, the books
// sound after it, and nothing dated in a closed year afterwards.

#include "ledger/BookCheck.h"
#include "ledger/ClosedYears.h"
#include "ledger/JournalEntries.h"
#include "ledger/JournalExport.h"
#include "ledger/YearClosing.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "support/AdminRun.h"
#include "support/FailureInjection.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

using namespace books;
using support::refusalOf;

namespace {

// Expense and result accounts that baseChart adds to the chart in every test.
constexpr const char *Expenses = "62600000";
constexpr const char *Result = "47100000";

// One account's debit and credit amounts as text for eur(), one of them "0" in every call here.
struct Move {
    const char *account;
    const char *debit;
    const char *credit;
};

// One balanced entry of 2024 (or `day`) through the posting engine.
void post(Books &b, std::initializer_list<Move> moves, QDate day = QDate(2024, 6, 15), const char *means = "V",
          const char *journal = Bank, const char *remitted = "")
{
    receipts::EntryLine common;
    common.valueDate = day.startOfDay();
    common.journal = QString::fromLatin1(journal);
    common.means = QString::fromLatin1(means);
    common.remitted = QString::fromLatin1(remitted);
    common.label = QStringLiteral("TEST");
    receipts::EntryBuilder e(common);
    for (const Move &m : moves) {
        e.debit(QString::fromLatin1(m.account), eur(m.debit));
        e.credit(QString::fromLatin1(m.account), eur(m.credit));
    }
    receipts::writeEntry(b.db, e);
}

// "account side amount" of each carried-forward line, in line order.
QStringList carriedLines(Books &b)
{
    // Debit plus credit gives a line's amount because one of them is zero, printed to four
    // decimals: the profit result line reads "47100000 R 200.0000".
    QStringList out;
    QSqlQuery q = b.db.exec(QStringLiteral("SELECT NUM_COMPTE, DR, DEBIT, CREDIT, MONTANT, CODE, LIBELLE, BANQCAB, OBS"
                                           " FROM compta.PAIEMENT WHERE CODE = 'ANO' ORDER BY NUM_SERIE"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3")
                   .arg(q.value(0).toString(), q.value(1).toString(),
                        (receipts::moneyOf(q.value(2)) + receipts::moneyOf(q.value(3))).toString4());
    return out;
}

// hledger's balances (debit positive) of the journal, up to the end of `year`.
QMap<QString, Money> hledgerBalances(const QString &journal, int year)
{
    // Runs hledger balance in CSV up to the exclusive end date 1 January of the next year: for
    // 2024 that is 2025-01-01, which leaves the 2025 entry out. Cells are stripped of their
    // quotes, and the header row "account", the "total" row and amounts that do not parse are
    // dropped.
    QTemporaryFile file;
    file.open();
    file.write(journal.toUtf8());
    file.close();
    QProcess p;
    p.start(QStringLiteral("hledger"), {QStringLiteral("-f"), file.fileName(), QStringLiteral("balance"), QStringLiteral("--flat"),
                                        QStringLiteral("-e"), QStringLiteral("%1-01-01").arg(year + 1), QStringLiteral("-O"),
                                        QStringLiteral("csv")});
    p.waitForFinished(60000);
    QMap<QString, Money> balances;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList cells = line.split(QLatin1Char(','));
        if (cells.size() < 2)
            continue;
        const QString account = QString(cells.at(0)).remove(QLatin1Char('"'));
        const std::optional<Money> amount = Money::parse(QString(cells.at(1)).remove(QLatin1Char('"')));
        if (account != QLatin1String("account") && account != QLatin1String("total") && amount)
            balances.insert(account, *amount);
    }
    return balances;
}

}  // namespace

class TestClosing : public QObject
{
    Q_OBJECT

private:
    // Every case needs these two accounts in the chart; the result account receives the year's
    // result in the carried-forward entry.
    static void baseChart(Books &b)
    {
        receipts::createAccount(b.db, QString::fromLatin1(Expenses), QStringLiteral("LOYERS"), {});
        receipts::createAccount(b.db, QString::fromLatin1(Result), QStringLiteral("RESULTAT"), {});
    }

private Q_SLOTS:
    void init()
    {
        // init runs before each test function, so the session user holds every right throughout.
        firm::session().currentUser = TestFirm::everyRight();
    }

    void closing_data()
    {
        QTest::addColumn<QString>("books");
        // In the refusal, "%2" stands for the first line on account 45500000, or 0 when there is
        // none.
        QTest::addColumn<QString>("refusal");     // empty: accepted; "%1" stands for the first line of the year
        QTest::addColumn<QStringList>("carried"); // the carried-forward lines, result first
        QTest::addColumn<QString>("result");

        // Profit: 300 of commission less 100 of expenses gives 200 credited to the result. The
        // company account carries its debit of 300 and the bank its credit of 100.
        QTest::newRow("profit") << "profit" << QString()
                                << QStringList{"47100000 R 200.0000", "401ABC00 D 300.0000", "51200001 R 100.0000"}
                                << "200.00";
        // Loss: 200 − 500 = −300, so the result is carried on the debit side.
        QTest::newRow("loss") << "loss" << QString()
                              << QStringList{"47100000 D 300.0000", "401ABC00 D 200.0000", "51200001 R 500.0000"}
                              << "-300.00";
        QTest::newRow("bank account carried") << "bank" << QString()
                                              << QStringList{"41100001 R 120.5000", "51200001 D 120.5000"} << "0.00";
        // A balance of 0.0005 is still carried forward at four decimals, even though the result
        // shows 0.00.
        QTest::newRow("0.0005 carried") << "tiny" << QString()
                                        << QStringList{"41100001 R 0.0005", "51200001 D 0.0005"} << "0.00";
        QTest::newRow("missing account")
            << "missing"
            << "Compte 45500000 introuvable dans NCOMPTE.\nIl y a 1 enregistrement(s) avec ce numéro de compte.\n"
               "Voici la liste : %2, "
            << QStringList{} << "";
        QTest::newRow("second closing") << "twice" << "L'année 2024 est déjà clôturée." << QStringList{} << "";
        QTest::newRow("pending cheques")
            << "cheque"
            << "1 chèque(s) ou espèce(s) de l'année 2024 attendent leur remise en banque (n° de série : %1) :"
               " clôture impossible."
            << QStringList{} << "";
        QTest::newRow("earlier year open")
            << "earlier" << "Des écritures de l'année 2023 ne sont pas clôturées : clôturez d'abord cette année."
            << QStringList{} << "";
        // The line on VENTEJOU is neither carried nor closed into the result, so its −80 also
        // shows as an 80 gap between carried lines and result, which makes two refusals in one
        // text.
        QTest::newRow("account outside the three groups")
            << "outside"
            << "Le compte VENTEJOU n'est ni un compte de bilan ni un compte de charges ou de produits et garde un solde"
               " de -80.00 : clôture impossible.\nLes reports à nouveau et le résultat de l'année 2024 ne s'équilibrent"
               " pas (écart de 80.00) : clôture impossible."
            << QStringList{} << "";
        QTest::newRow("current year") << "current"
                                      << QStringLiteral("L'année %1 n'est pas terminée : elle ne peut être clôturée.")
                                             .arg(QDate::currentDate().year())
                                      << QStringList{} << "";
    }
    void closing()
    {
        QFETCH(QString, books);
        QFETCH(QString, refusal);
        QFETCH(QStringList, carried);
        QFETCH(QString, result);
        Books b;
        baseChart(b);
        // Only the "current" case changes the year; every other case closes 2024.
        int year = 2024;
        // The first serial after the fixture's own lines, used to find the first line posted by
        // the case.
        const int first = b.lastLine() + 1;
        // Next year's lines stay as they are.
        post(b, {{Bank, "10", "0"}, {ClientB, "0", "10"}}, QDate(2025, 2, 1));
        if (books == QLatin1String("profit")) {
            post(b, {{CompanyAccount, "300", "0"}, {CommissionAccount, "0", "300"}});
            post(b, {{Expenses, "100", "0"}, {Bank, "0", "100"}});
        } else if (books == QLatin1String("loss")) {
            post(b, {{CompanyAccount, "200", "0"}, {CommissionAccount, "0", "200"}});
            post(b, {{Expenses, "500", "0"}, {Bank, "0", "500"}});
        } else if (books == QLatin1String("bank")) {
            post(b, {{Bank, "120.50", "0"}, {ClientA, "0", "120.50"}});
        } else if (books == QLatin1String("tiny")) {
            post(b, {{Bank, "0.0005", "0"}, {ClientA, "0", "0.0005"}});
        } else if (books == QLatin1String("missing")) {
            post(b, {{Bank, "50", "0"}, {ClientA, "0", "50"}});
            // Two balanced lines of 50 under CONTREPART 900 are inserted directly, one of them on
            // 45500000, an account the chart lacks.
            b.sql("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, DEBIT, CREDIT, MONTANT, DR, CONTREPART)"
                  " VALUES ('45500000', '2024-07-01T00:00:00', 0, 50, 50, 'R', 900)");
            b.sql("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, DEBIT, CREDIT, MONTANT, DR, CONTREPART)"
                  " VALUES (?, '2024-07-01T00:00:00', 50, 0, -50, 'D', 900)",
                  {QString::fromLatin1(Bank)});
        } else if (books == QLatin1String("twice")) {
            post(b, {{Bank, "120.50", "0"}, {ClientA, "0", "120.50"}});
            // The first closing is expected to succeed, so that the closing under test is the
            // second one.
            ledger::closeYear(b.db, 2024);
        } else if (books == QLatin1String("cheque")) {
            // A cheque ("C") dated 30 December 2024 and not yet remitted ("N").
            post(b, {{Bank, "75", "0"}, {ClientA, "0", "75"}}, QDate(2024, 12, 30), "C", Bank, "N");
        } else if (books == QLatin1String("earlier")) {
            // The only line is dated 2023, so 2023 is still open when 2024 is closed.
            post(b, {{Bank, "75", "0"}, {ClientA, "0", "75"}}, QDate(2023, 12, 30));
        } else if (books == QLatin1String("outside")) {
            post(b, {{ClientA, "80", "0"}, {"VENTEJOU", "0", "80"}});
        } else if (books == QLatin1String("current")) {
            // Nothing is posted for this case; closing the current year is refused.
            year = QDate::currentDate().year();
        }
        // The lowest serial from `first` dated before 2025. It skips the 2025 entry, so for
        // "cheque" it is the cheque's first line, which the refusal names.
        const int firstOfYear = support::count(b.db, QStringLiteral("SELECT MIN(NUM_SERIE) FROM compta.PAIEMENT WHERE NUM_SERIE >= ? AND DATE_REGL < '2025-01-01'"), {first});
        const int missingLine = support::count(b.db, QStringLiteral("SELECT COALESCE(MIN(NUM_SERIE), 0) FROM compta.PAIEMENT WHERE NUM_COMPTE = '45500000'"));
        // The number of 2024 lines, compared later with the year's copy.
        const int yearLines = support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE DATE_REGL >= '2024-01-01' AND DATE_REGL < '2025-01-01'"));
        QString journal;
        QTextStream js(&journal);
        // The journal is exported before the closing, so hledger reads the year as it stood.
        ledger::exportHledgerJournal(b.db, js);
        // Both snapshots and the copy flag are taken before the call, so a refusal can be shown to
        // leave no trace, the year's copy included.
        const QStringList before = support::snapshot(b.db, {"compta.PAIEMENT", "compta.NCOMPTE"});
        const bool copiedBefore = ledger::yearCopyExists(b.db, year);

        const QString outcome = refusalOf([&] { ledger::closeYear(b.db, year); });
        if (!refusal.isEmpty()) {
            // The placeholders are filled with the serials computed above.
            QCOMPARE(outcome, QString(refusal).replace(QStringLiteral("%1"), QString::number(firstOfYear))
                                  .replace(QStringLiteral("%2"), QString::number(missingLine)));
            QCOMPARE(support::snapshot(b.db, {"compta.PAIEMENT", "compta.NCOMPTE"}), before);
            QCOMPARE(ledger::yearCopyExists(b.db, year), copiedBefore);
            return;
        }
        QCOMPARE(outcome, QStringLiteral("(accepté)"));
        QCOMPARE(carriedLines(b), carried);
        QCOMPARE(b.faults(), QStringList());
        // No line dated before 2025 remains, so the carried-forward lines themselves are dated in
        // 2025 or later.
        QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE DATE_REGL < '2025-01-01'")), 0);
        // The copy holds exactly the 2024 lines counted before the closing. Only cases that close
        // 2024 are accepted, which is why the schema name is fixed.
        QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM compta2024.PAIEMENT")), yearLines);
        // The carried-forward lines form a single entry under one CONTREPART.
        QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(DISTINCT CONTREPART) FROM compta.PAIEMENT WHERE CODE = 'ANO'")),
                 1);
        // The result is what the income and expense accounts added up to.
        const Money r = receipts::moneyOf(b.db.scalar(
            QStringLiteral("SELECT COALESCE(SUM(CREDIT - DEBIT), 0) FROM compta.PAIEMENT WHERE CODE = 'ANO' AND NUM_COMPTE = ?"),
            {QString::fromLatin1(Result)}));
        // Credit minus debit on the result account, rounded to two decimals: 200.00 for profit,
        // −300.00 for loss.
        QCOMPARE(r.toString(2), result);

        // hledger, reading the books before the closing, ends the year on the balances
        // carried forward (a debit balance carried as a debit).
        const QMap<QString, Money> balances = hledgerBalances(journal, year);
        // DEBIT − CREDIT matches hledger's sign, debit positive; each carried line other than the
        // result must equal hledger's balance to four decimals.
        QSqlQuery q = b.db.exec(QStringLiteral("SELECT NUM_COMPTE, DEBIT - CREDIT FROM compta.PAIEMENT WHERE CODE = 'ANO'"
                                               " AND NUM_COMPTE <> ?"),
                                {QString::fromLatin1(Result)});
        int compared = 0;
        while (q.next()) {
            QCOMPARE(Money::fromDouble(q.value(1).toDouble()).toString4(), balances.value(q.value(0).toString()).toString4());
            ++compared;
        }
        // In the other direction, every account hledger leaves with a non-zero balance that sorts,
        // as text, before "60000000" must appear among the carried lines.
        for (auto it = balances.constBegin(); it != balances.constEnd(); ++it)
            if (it.key().compare(QLatin1String("60000000")) < 0 && !it.value().isZero())
                QVERIFY2(carriedLines(b).join(QLatin1Char(' ')).contains(it.key()), qPrintable(it.key()));
        // Without at least one comparison the loop above would pass with nothing to check.
        QVERIFY(compared > 0);
    }

    // After a closing, nothing may be posted with a date in the closed year.
    void postingInClosedYearIsRefused()
    {
        // Closing 2024 also closes the years before it: a line dated in 2023 is refused too, while
        // 2 January 2025 goes through.
        Books b;
        baseChart(b);
        post(b, {{Bank, "120.50", "0"}, {ClientA, "0", "120.50"}});
        ledger::closeYear(b.db, 2024);
        QCOMPARE(refusalOf([&] { post(b, {{Bank, "5", "0"}, {ClientA, "0", "5"}}, QDate(2024, 12, 31)); }),
                 QStringLiteral("L'année 2024 est clôturée : aucune écriture ne peut y être datée."));
        QCOMPARE(refusalOf([&] { post(b, {{Bank, "5", "0"}, {ClientA, "0", "5"}}, QDate(2023, 3, 1)); }),
                 QStringLiteral("L'année 2023 est clôturée : aucune écriture ne peut y être datée."));
        QCOMPARE(refusalOf([&] { post(b, {{Bank, "5", "0"}, {ClientA, "0", "5"}}, QDate(2025, 1, 2)); }),
                 QStringLiteral("(accepté)"));
        QCOMPARE(b.faults(), QStringList());
    }

    // The journal screens keep out of a closed year too: a line may not be moved into it
    // (or before it), and a line still dated in it may be neither changed nor deleted.
    void journalChangesInClosedYearAreRefused_data()
    {
        QTest::addColumn<QDate>("dated");      // the entry's date before the change
        QTest::addColumn<QDate>("newDate");    // the date typed; invalid: deleted instead
        QTest::addColumn<QString>("refusal");  // empty: accepted
        const QString closed2024 = QStringLiteral("L'année 2024 est clôturée : aucune écriture ne peut y être datée.");
        // The last day of the closed year is refused, and the first day of the next year (row
        // below) is accepted, which pins the boundary.
        QTest::newRow("moved to the closed year's last day") << QDate(2025, 2, 1) << QDate(2024, 12, 31) << closed2024;
        QTest::newRow("moved before the closed year")
            << QDate(2025, 2, 1) << QDate(2023, 3, 1)
            << QStringLiteral("L'année 2023 est clôturée : aucune écriture ne peut y être datée.");
        QTest::newRow("moved within the open year") << QDate(2025, 2, 1) << QDate(2025, 1, 1) << QString();
        // A line still dated in the closed year is refused even when its date is kept, and also
        // when it is moved out or deleted.
        QTest::newRow("dated in the closed year, date kept") << QDate(2024, 6, 15) << QDate(2024, 6, 15) << closed2024;
        QTest::newRow("dated in the closed year, moved out") << QDate(2024, 6, 15) << QDate(2025, 1, 2) << closed2024;
        QTest::newRow("dated in the closed year, deleted") << QDate(2024, 6, 15) << QDate() << closed2024;
        QTest::newRow("open year, deleted") << QDate(2025, 2, 1) << QDate() << QString();
    }

    void journalChangesInClosedYearAreRefused()
    {
        QFETCH(QDate, dated);
        QFETCH(QDate, newDate);
        QFETCH(QString, refusal);
        Books b;
        baseChart(b);
        post(b, {{Bank, "120.50", "0"}, {ClientA, "0", "120.50"}});
        ledger::closeYear(b.db, 2024);

        // The entry is first entered in 2025. The serial it returns is the CONTREPART that both
        // the date rewrite and the later change use.
        ledger::EntryInput in;
        in.journal = QString::fromLatin1(Bank);
        in.account = QString::fromLatin1(ClientA);
        in.side = QStringLiteral("R");
        in.amount = eur("40");
        in.code = QStringLiteral("REC");
        in.means = QStringLiteral("V");
        in.valueDate = QDateTime(QDate(2025, 2, 1), QTime(10, 0));
        const int serial = ledger::enterEntry(b.db, in);
        if (dated.year() == 2024)   // a line left in the closed year by an older program
            b.db.exec(QStringLiteral("UPDATE compta.PAIEMENT SET DATE_REGL = ? WHERE CONTREPART = ?"),
                      {store::storedDateTime(QDateTime(dated, QTime(10, 0))), serial});

        // Every line's serial, account, date and amounts, which show whether a change touched
        // anything.
        const auto linesNow = [&b] {
            QStringList out;
            QSqlQuery q = b.db.exec(QStringLiteral("SELECT NUM_SERIE, NUM_COMPTE, DATE_REGL, DEBIT, CREDIT FROM compta.PAIEMENT"
                                                   " ORDER BY NUM_SERIE"));
            while (q.next())
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                receipts::moneyOf(q.value(3)).toString4(), receipts::moneyOf(q.value(4)).toString4());
            return out;
        };
        const QStringList before = linesNow();
        const Money clientCredit = b.creditOf(ClientA);

        // The amount goes from 40 to 55, so an accepted modification always changes the lines.
        in.amount = eur("55");
        in.valueDate = QDateTime(newDate, QTime(11, 0));
        // An invalid newDate selects deletion instead of modification.
        const QString outcome = refusalOf([&] {
            if (newDate.isValid())
                ledger::modifyEntry(b.db, serial, in);
            else
                ledger::deleteEntry(b.db, serial);
        });
        if (refusal.isEmpty()) {
            QCOMPARE(outcome, QStringLiteral("(accepté)"));
            QVERIFY(linesNow() != before);
            QCOMPARE(b.faults(), QStringList());
        } else {
            QCOMPARE(outcome, refusal);
            QCOMPARE(linesNow(), before);
            // A refusal also leaves the client's credit as it was.
            QCOMPARE(b.creditOf(ClientA), clientCredit);
        }
    }

    // A failure in the middle of the closing (the deletion of the year's lines) leaves the
    // books and the year's copy as they were; once it is gone the closing goes through.
    void failureInTheMiddleChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        // The operation is kept as an int in the data column and cast back to support::Operation
        // for failOn.
        QTest::addColumn<int>("operation");
        QTest::newRow("deleting the year's lines") << "compta.PAIEMENT" << int(support::Operation::Delete);
        QTest::newRow("rebuilding the totals") << "compta.NCOMPTE" << int(support::Operation::Update);
    }
    void failureInTheMiddleChangesNothing()
    {
        QFETCH(QString, table);
        QFETCH(int, operation);
        Books b;
        baseChart(b);
        post(b, {{CompanyAccount, "300", "0"}, {CommissionAccount, "0", "300"}});
        post(b, {{Bank, "120.50", "0"}, {ClientA, "0", "120.50"}});
        const QStringList before = support::snapshot(b.db, {"compta.PAIEMENT", "compta.NCOMPTE"});
        {
            // The injected failure is in force within this block; once the block ends, the same
            // closing is accepted.
            support::InjectedFailure failure = support::failOn(b.db, table, support::Operations(support::Operation(operation)),
                                                               QStringLiteral("panne simulée"));
            QVERIFY(refusalOf([&] { ledger::closeYear(b.db, 2024); }) != QStringLiteral("(accepté)"));
            QCOMPARE(support::snapshot(b.db, {"compta.PAIEMENT", "compta.NCOMPTE"}), before);
            // The failed closing records neither a year's copy nor a closed year.
            QVERIFY(!ledger::yearCopyExists(b.db, 2024));
            QCOMPARE(ledger::closedYears(b.db), QList<int>());
        }
        QCOMPARE(refusalOf([&] { ledger::closeYear(b.db, 2024); }), QStringLiteral("(accepté)"));
        QCOMPARE(b.faults(), QStringList());
    }

    // Lines changed between the copy and the closing's transaction are seen: the closing
    // stops and the copy goes.
    void linesChangedAfterTheCopyStopTheClosing()
    {
        Books b;
        baseChart(b);
        post(b, {{Bank, "120.50", "0"}, {ClientA, "0", "120.50"}});
        const QString outcome = refusalOf([&] {
            // The callback runs between the copy and the closing's transaction; zeroing every
            // amount there makes the lines differ from the copy.
            ledger::closeYear(b.db, 2024, [&] {
                b.sql("UPDATE compta.PAIEMENT SET DEBIT = 0, CREDIT = 0, MONTANT = 0");
            });
        });
        QCOMPARE(outcome, QStringLiteral("Les écritures de l'année 2024 ont changé pendant la clôture : recommencez."));
        QVERIFY(!ledger::yearCopyExists(b.db, 2024));
    }

    // The batch verb refuses what the screen refuses, with the same words, and closes.
    void closeYearVerb()
    {
        Books b;
        baseChart(b);
        post(b, {{Bank, "75", "0"}, {ClientA, "0", "75"}}, QDate(2024, 12, 30), "C", Bank, "N");
        // The cheque's entry is the last one posted, with two lines, so its first line is
        // lastLine() − 1, the serial that the refusal names.
        const int cheque = b.lastLine() - 1;
        support::AdminRun r = support::runAdmin({QStringLiteral("close-year"), b.firm.dataRoot(), QStringLiteral("--year"),
                                                 QStringLiteral("2024")});
        // A refusal gives exit code 1 and the text on standard error, worded as the screen words
        // it.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("attendent leur remise en banque (n° de série : %1)").arg(cheque)), qPrintable(r.err));
        // Once every line is marked remitted ('O'), nothing holds the closing back.
        b.sql("UPDATE compta.PAIEMENT SET REMIS = 'O'");
        r = support::runAdmin({QStringLiteral("close-year"), b.firm.dataRoot(), QStringLiteral("--year"), QStringLiteral("2024")});
        QCOMPARE(r.exitCode, 0);
        // The summary counts the 2 lines of the year's only entry.
        QVERIFY2(r.out.contains(QStringLiteral("Clôture terminée ! 2 écritures traitées")), qPrintable(r.out));
        QCOMPARE(ledger::closedYears(b.db), QList<int>{2024});
        // Running the verb again on the closed year is refused with exit code 1.
        r = support::runAdmin({QStringLiteral("close-year"), b.firm.dataRoot(), QStringLiteral("--year"), QStringLiteral("2024")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("L'année 2024 est déjà clôturée.")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestClosing)
#include "tst_closing.moc"
