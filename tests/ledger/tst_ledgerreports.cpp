// The trial balance, the general ledger and the two general journals over a period: the
// client collective, lines on unknown accounts, one account's ledger, days of the
// synthetic journal, and the printed reports read back with pdftotext.

#include "ledger/LedgerStatements.h"
#include "printing/ReportRegistry.h"
#include "printing/ReportRenderer.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "support/AdminRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace books;

namespace {

// Builds one balanced entry with a debit and a credit of the same amount on the Bank journal, with
// means "V" and label "TEST", and writes it through the receipts entry builder. Each call
// therefore adds exactly two lines.
void post(Books &b, const char *debitAccount, const char *creditAccount, const char *amount, QDateTime when)
{
    receipts::EntryLine common;
    common.valueDate = when;
    common.journal = QString::fromLatin1(Bank);
    common.means = QStringLiteral("V");
    common.label = QStringLiteral("TEST");
    receipts::EntryBuilder e(common);
    e.debit(QString::fromLatin1(debitAccount), eur(amount));
    e.credit(QString::fromLatin1(creditAccount), eur(amount));
    receipts::writeEntry(b.db, e);
}

// The year is always 2024 and the hour defaults to midnight. at(3, 1, 9) and at(3, 1, 16) are two
// times on the same day, which the synthetic journal count depends on.
QDateTime at(int month, int day, int hour = 0) { return QDateTime(QDate(2024, month, day), QTime(hour, 0)); }

// Runs pdftotext in layout mode and reads the text from stdout ("-"), waiting at most 30 seconds.
// If the program is missing or slow, whatever output arrived is returned, possibly empty. The
// "shown" checks then fail with the text printed instead of the test hanging.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Two clients paying, one in the period twice, a line on an account missing from the
// chart (with its counterpart on the bank), and a line after the period.
void fill(Books &b)
{
    // Worked totals for March: ClientA is credited 100 + 10 = 110 and ClientB 50.25, so the
    // clients' credit is 160.25. The bank is debited 160.25 plus the 7 of the raw insert, which
    // gives 167.25.
    post(b, Bank, ClientA, "100", at(3, 1, 9));
    post(b, Bank, ClientB, "50.25", at(3, 1, 16));
    post(b, Bank, ClientA, "10", at(3, 2));
    // Raw SQL bypasses the entry builder, so 45500000 can be written although the chart lacks it.
    // The two rows share CONTREPART 900 and carry 7 on opposite sides. The bank account is bound
    // as the parameter.
    b.sql("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, DEBIT, CREDIT, MONTANT, DR, CONTREPART, NOM)"
          " VALUES ('45500000', '2024-03-05T00:00:00', 0, 7, 7, 'R', 900, 'INCONNU'),"
          " (?, '2024-03-05T00:00:00', 7, 0, -7, 'D', 900, 'BANQUE')",
          {QString::fromLatin1(Bank)});
    // Dated 1 May, so it lies outside every March period used below and 1000.00 must never show.
    post(b, Bank, ClientA, "1000", at(5, 1));
}

// Formats each trial-balance row of March 2024 as "account lib1 debit credit", with amounts to two
// decimals, so whole rows can be compared as strings. detail is passed straight to trialBalance.
QStringList balanceRows(Books &b, bool detail)
{
    QStringList rows;
    for (const ledger::BalanceRow &r : ledger::trialBalance(b.db, QDate(2024, 3, 1), QDate(2024, 3, 31), detail))
        rows << QStringLiteral("%1 %2 %3 %4").arg(r.account, r.lib1, r.debit.toString(2), r.credit.toString(2));
    return rows;
}

}  // namespace

class TestLedgerReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test slot, so each test starts with a user holding every right.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void balanceWithTheClientCollective()
    {
        Books b;
        fill(b);
        // The unknown account is left out (the join with the chart drops it), its
        // counterpart on the bank is not.
        QCOMPARE(balanceRows(b, false),
                 (QStringList{"41100000 CLIENT COLLECTIF 0.00 160.25", "51200001 BANQUE POPULAIRE 167.25 0.00"}));
        // With detail the collective is split per client: 41100001 gets 100 + 10 = 110.00 and
        // 41100002 gets 50.25, while the bank row is unchanged.
        QCOMPARE(balanceRows(b, true), (QStringList{"41100001 DUPONT 0.00 110.00", "41100002 MARTIN 0.00 50.25",
                                                    "51200001 BANQUE POPULAIRE 167.25 0.00"}));
    }

    void unknownAccountsAreListed()
    {
        Books b;
        fill(b);
        // Only the raw row on 45500000 falls in March. Its bank counterpart is on a known account,
        // so one line is expected.
        const auto lines = ledger::unknownAccountLines(b.db, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(int(lines.size()), 1);
        QCOMPARE(lines.front().account, QStringLiteral("45500000"));
        QCOMPARE(ledger::unknownAccountsQuestion(lines),
                 QStringLiteral("ATTENTION IL EXISTE DES ECRITURES DONT LE NUMERO DE COMPTE N'EXISTE PAS !\n"
                                "Numéro Série: %1, Numéro Compte: 45500000\nContinuer en ignorant les erreurs ?")
                     .arg(lines.front().serial));
        // Eleven copies of the same line pass the limit of ten. The question then ends with the
        // "plus de 10" notice rather than listing every line.
        std::vector<ledger::UnknownAccountLine> many(11, lines.front());
        QVERIFY(ledger::unknownAccountsQuestion(many).endsWith(
            QStringLiteral("plus de 10 ecritures en erreur !\nContinuer en ignorant les erreurs ?")));
        // April holds no lines at all, so the list is empty.
        QCOMPARE(int(ledger::unknownAccountLines(b.db, QDate(2024, 4, 1), QDate(2024, 4, 30)).size()), 0);
    }

    void rowCounts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("rows");
        // Ledger and journal list the unknown account's line too.
        QTest::newRow("balance") << int(ledger::StatementMode::Balance) << "" << 2;
        // Counts for March: three entries of two lines plus the two raw rows give 8. The
        // single-account row counts only 41100001's lines of 100 and 10, which gives 2.
        QTest::newRow("general ledger") << int(ledger::StatementMode::GeneralLedger) << "" << 8;
        QTest::newRow("one account's ledger") << int(ledger::StatementMode::GeneralLedger) << "41100001" << 2;
        QTest::newRow("general journal") << int(ledger::StatementMode::GeneralJournal) << "" << 8;
        // Two lines of 1 March at 9 and at 16 o'clock are one day.
        QTest::newRow("synthetic journal") << int(ledger::StatementMode::SyntheticJournal) << "" << 3;
    }
    void rowCounts()
    {
        QFETCH(int, mode);
        QFETCH(QString, account);
        QFETCH(int, rows);
        Books b;
        fill(b);
        ledger::StatementRequest r;
        r.mode = ledger::StatementMode(mode);
        r.from = QDate(2024, 3, 1);
        r.to = QDate(2024, 3, 31);
        r.account = account;
        QCOMPARE(ledger::statementRowCount(b.db, r), rows);
        // A single day in April has no lines, so every mode must count zero.
        r.from = r.to = QDate(2024, 4, 10);
        QCOMPARE(ledger::statementRowCount(b.db, r), 0);
    }

    void printedReports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        // Without the option, the balance shows the collective and the totals 167.25 and 160.25,
        // but neither individual clients nor the unknown account.
        QTest::newRow("balance") << "Balance" << QStringList{} << QStringList{"CLIENT COLLECTIF", "167.25", "160.25"}
                                 << QStringList{"41100001", "45500000"};
        QTest::newRow("balance detailed") << "Balance" << QStringList{"detail411=oui"}
                                          << QStringList{"41100001", "41100002", "110.00"} << QStringList{"CLIENT COLLECTIF"};
        // The ledger shows the unknown account and its name INCONNU. The May amount 1000.00 must
        // not appear.
        QTest::newRow("ledger") << "GrandLivre" << QStringList{} << QStringList{"Compte 41100001 DUPONT", "45500000", "INCONNU"}
                                << QStringList{"1000.00"};
        QTest::newRow("one account") << "GrandLivreWithoutNS" << QStringList{"compte=41100002"}
                                     << QStringList{"Compte 41100002 MARTIN", "50.25"} << QStringList{"41100001"};
        QTest::newRow("journal") << "JournalGeneral" << QStringList{} << QStringList{"Journal Général", "05/03/2024", "INCONNU"}
                                 << QStringList{"01/05/2024"};
        // 150.25 is the sum on 1 March (100 + 50.25). The total line counts the three days.
        QTest::newRow("synthetic") << "JournalGeneral_S" << QStringList{}
                                   << QStringList{"01/03/2024", "150.25", "02/03/2024", "Total (3 jour(s))"} << QStringList{};
        // sans411=oui keeps client accounts out of the printed chart while other accounts such as
        // the bank remain.
        QTest::newRow("chart") << "PlanComptable" << QStringList{"sans411=oui"} << QStringList{"PLAN COMPTABLE", "51200001"}
                               << QStringList{"41100001"};
    }
    void printedReports()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        Books b;
        fill(b);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("etat.pdf"));
        // Runs the admin program's "report" command on the fixture's data root for March, then
        // adds the case's options and --pdf with the target path. A non-zero exit prints stderr as
        // the failure message.
        const support::AdminRun r =
            support::runAdmin(QStringList{QStringLiteral("report"), b.firm.dataRoot(), name, QStringLiteral("--from"),
                                          QStringLiteral("01/03/2024"), QStringLiteral("--to"), QStringLiteral("31/03/2024")}
                              + options + QStringList{QStringLiteral("--pdf"), pdf});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString text = pdfText(pdf);
        for (const QString &s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" absent de :\n") + text));
        for (const QString &s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" présent dans :\n") + text));
    }
};

QTEST_MAIN(TestLedgerReports)
#include "tst_ledgerreports.moc"
