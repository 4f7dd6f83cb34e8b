// ardane_bench books: the posting engine and the two checks a firm runs on its books.
//
//   ardane_bench books [--clients N] [--settlements N] [--lines N] [--no-hledger] [--keep]
//
// 1. A demo firm of N clients (2,000) gets one open receipt per settlement on its policies;
//    each settlement is then posted as the settlement screen posts a receipt paid in full:
//    the client's payment on the bank journal and the receipt's split, with the receipt
//    marked paid, in one transaction. The cost of a settlement is printed for the first
//    and the last thousand: it must not grow with the books.
// 2. The books are then filled up to --lines lines (1,000,000) with balanced entries
//    written straight into PAIEMENT, the account totals set from them, and timed:
//    `check-books` (ledger::checkBooks) beside the same aggregation run by the sqlite3
//    shell on the same file, and `export-journal` beside hledger's balance report on the
//    exported file. The shell has no FR collation: it groups account numbers in binary,
//    which gives the same groups for the digits and capitals of account numbers.

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "firm/Session.h"
#include "ledger/BookCheck.h"
#include "ledger/JournalExport.h"
#include "receipts/Posting.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/Money.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <vector>

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;
using store::Money;

// The bank journal account. Each settlement's payment is posted on it, each filled entry debits
// it, and every filled line carries it in BANQCAB.
constexpr const char *Bank = "51200001";

// A policy together with its client number, the client account it is booked on (`account`) and its
// company code (`company`).
struct OpenPolicy {
    QString number;
    int client = 0;
    QString account;
    QString company;
};

// Only policies whose company has both NUM_COMPTE and NUM_COMPTE2 set are kept. They are ordered
// by policy number, so every run pairs receipts with policies the same way. An empty result makes
// runBooksBench stop with 1 before any policy is picked by modulo.
std::vector<OpenPolicy> policiesWithCompanyAccounts(store::Database &db)
{
    std::vector<OpenPolicy> policies;
    db.forEachRow(QStringLiteral("SELECT p.NUM_POLICE, p.NUM_CLIENT, p.NUM_COMPTE, p.COMPAGNIE FROM polices.POLICES p"
                                 " JOIN codes_cab.CIES c ON c.CODE = p.COMPAGNIE"
                                 " WHERE c.NUM_COMPTE <> '' AND c.NUM_COMPTE2 <> '' ORDER BY p.NUM_POLICE"),
                  {}, [&](const QVector<QVariant> &row) {
                      policies.push_back({row.at(0).toString(), row.at(1).toInt(), row.at(2).toString(),
                                          row.at(3).toString()});
                  });
    return policies;
}

// One open cash receipt per settlement, on policies taken in turn: company premium, the
// firm's commission (15 %), receipt fees.
std::vector<int> writeOpenReceipts(store::Database &db, const std::vector<OpenPolicy> &policies, int count)
{
    // The fixed seed makes every run write the same amounts and due dates.
    QRandomGenerator dice(0x424F4F4B);
    std::vector<int> numbers;
    numbers.reserve(size_t(count));
    // All the open receipts are written in one transaction, so the setup is timed as a single
    // commit rather than one per receipt.
    store::Transaction tx(db, {QStringLiteral("compta")});
    for (int i = 0; i < count; ++i) {
        // Policies are taken in turn by index modulo the count. With 3 policies, receipt 4 goes to
        // policy 4 % 3 = 1. settle later uses the same index, so each payment lands on its
        // receipt's client account.
        const OpenPolicy &p = policies.at(size_t(i) % policies.size());
        // bounded(5000, 90000) gives 5000 to 89999, times 100 units. For example, a company
        // premium of 1,000,000 units gives a commission of 150,000 units, NET_CIE of 850,000
        // units, and a total of the premium plus the 2.50 fees.
        const Money company = Money::fromUnits(qint64(dice.bounded(5000, 90000)) * 100);
        const Money commission = (company * 15).dividedBy(100);
        const Money fees = *Money::parse(QStringLiteral("2.50"));
        const Money total = company + fees;
        // SITUATION 'I', PAYE 0 and CONFIE 'N' leave the receipt open. NET_CLIENT holds the full
        // total, which settle reads back as the amount due. The returned id is what settle looks
        // up as NUM_SERIE.
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, TOTAL_CIE, CIO_TOT,"
                           " FRAIS_QIT, FRAIS_CBT, MONTANT_POLLICITATION, NUM_POLICE, SITUATION, LIB, PAYE, NET_CLIENT,"
                           " NET_CIE, CONFIE) VALUES (?, 'CPT', ?, ?, ?, ?, ?, ?, 0, 0, ?, 'I', 'QUITTANCE COMPTANT', 0,"
                           " ?, ?, 'N')"),
            {QDate::currentDate().addDays(-int(dice.bounded(365))).toString(Qt::ISODate), p.company, p.account,
             total.toDouble(), company.toDouble(), commission.toDouble(), fees.toDouble(), p.number, total.toDouble(),
             (company - commission).toDouble()});
        numbers.push_back(q.lastInsertId().toInt());
    }
    tx.commit();
    return numbers;
}

// A receipt paid in full: the payment, the split on the payment's group, the receipt's
// paid fields, in one transaction.
void settle(store::Database &db, int receipt, const OpenPolicy &policy)
{
    // The payment, the split and the receipt update share one transaction over the posting
    // databases, so a failure in any of them leaves none of them written.
    store::Transaction tx(db, receipts::postingDatabases());
    // The amount due is read from NET_CLIENT, so the payment equals what the receipt still owes
    // and pays it in full.
    const Money due = Money::fromDouble(
        db.scalar(QStringLiteral("SELECT NET_CLIENT FROM compta.COMPTA WHERE NUM_SERIE = ?"), {receipt}).toDouble());
    const QDateTime now = QDateTime::currentDateTime();
    receipts::ClientPayment payment;
    payment.clientNumber = policy.client;
    payment.journal = QString::fromLatin1(Bank);
    payment.amount = due;
    payment.paymentDate = now;
    payment.label = QStringLiteral("REC");
    payment.receipts = {receipt};
    payment.means = QStringLiteral("C");
    // The group returned by the payment links this payment to both the split and the receipt's
    // NUM_SERIE_PAIEMENT.
    const int group = receipts::postClientPayment(db, payment);
    receipts::postReceiptSplit(db, {receipt, policy.account, now, group});
    // Marks the receipt paid: PAYE takes TOT_DEBIT, NET_CLIENT drops to 0 and SITUATION becomes
    // 'R'. A second settle on the same receipt would then read a due of 0.
    db.exec(QStringLiteral("UPDATE compta.COMPTA SET NUM_SERIE_PAIEMENT = ?, DATE_REG = ?, CONFIE = 'O',"
                           " PAYE = TOT_DEBIT, NET_CLIENT = 0, SITUATION = 'R' WHERE NUM_SERIE = ?"),
            {group, now, receipt});
    tx.commit();
}

// Balanced four-line entries (bank to client, client to company) written straight into
// PAIEMENT until the books hold `target` lines; the account totals are then set from the
// lines in one statement.
int fillLines(store::Database &db, const std::vector<OpenPolicy> &policies, int target)
{
    // Lines already in PAIEMENT, including those posted by the settlements, count toward the
    // target. When they already reach it, no line is added.
    const int existing = db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT")).toInt();
    QRandomGenerator dice(0x4C494E45);
    std::vector<QString> companyAccounts;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE FROM codes_cab.CIES WHERE NUM_COMPTE <> ''"), {},
                  [&](const QVector<QVariant> &row) { companyAccounts.push_back(row.at(0).toString()); });
    // Line numbers continue from the highest NUM_SERIE, so the new lines follow the settlements'
    // lines.
    int serial = db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM_SERIE), 0) FROM compta.PAIEMENT")).toInt();
    const QDate first = QDate::currentDate().addYears(-1);
    store::Transaction tx(db, {QStringLiteral("compta")});
    const QString insert = QStringLiteral(
        "INSERT INTO compta.PAIEMENT (NUM_SERIE, NUM_COMPTE, DATE_JOUR, DATE_REGL, CODE, LIBELLE, MONTANT, DEBIT, CREDIT,"
        " DR, BANQCAB, SITUATION, VALIDE, CONTREPART, CODSAISIE) VALUES (?, ?, ?, ?, 'REC', 'REGLEMENT', ?, ?, ?, ?, ?,"
        " 'P', 'N', ?, 'BENCH')");
    // Only whole four-line entries are written. From 10,002 lines with a target of 10,009, one
    // entry is written (10,006); the next would reach 10,010 and is skipped.
    for (int written = existing; written + 4 <= target; written += 4) {
        const OpenPolicy &p = policies.at(dice.bounded(quint32(policies.size())));
        const QString company = companyAccounts.at(dice.bounded(quint32(companyAccounts.size())));
        // bounded(1000, 200000) / 100 gives amounts from 10.00 to 1999.99.
        const double amount = double(dice.bounded(1000, 200000)) / 100.0;
        const QDateTime when(first.addDays(int(dice.bounded(365))), QTime(10, 0));
        // The group is the number of the entry's first line. All four lines carry it in
        // CONTREPART, which is the column the sqlite3 balance check groups by.
        const int group = serial + 1;
        // The lines are bank debit, client credit, client debit and company credit, all for the
        // same amount. The entry balances and the client account nets to zero.
        const std::pair<QString, bool> lines[] = {{QString::fromLatin1(Bank), true}, {p.account, false},
                                                  {p.account, true}, {company, false}};
        // Debit lines store a negative MONTANT, the amount in DEBIT and 'D' in DR. Credit lines
        // store a positive MONTANT, the amount in CREDIT and 'R'.
        for (const auto &[account, debit] : lines)
            db.exec(insert, {++serial, account, when, when, debit ? -amount : amount, debit ? amount : 0.0,
                             debit ? 0.0 : amount, debit ? QStringLiteral("D") : QStringLiteral("R"),
                             QString::fromLatin1(Bank), group});
    }
    // One pass over the lines: every account's sums, then the chart updated from them.
    db.exec(QStringLiteral(
        "UPDATE compta.NCOMPTE SET DEBIT = s.D, CREDIT = s.C"
        " FROM (SELECT NUM_COMPTE AS A, SUM(DEBIT) AS D, SUM(CREDIT) AS C FROM compta.PAIEMENT GROUP BY NUM_COMPTE) AS s"
        " WHERE s.A = NCOMPTE.NUM_COMPTE AND NCOMPTE.NUM_COMPTE <> 'ODJOURNA'"));
    // SOLDE is computed only after DEBIT and CREDIT have been set from the sums. ODJOURNA is left
    // out of both updates. Accounts with no lines keep their earlier totals, because the first
    // update touches only accounts found in the sums.
    db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET SOLDE = DEBIT - CREDIT WHERE NUM_COMPTE <> 'ODJOURNA'"));
    tx.commit();
    // Returns the actual line count. This can fall short of the target by up to 3, or exceed it
    // when the settlements already did.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT")).toInt();
}

// Elapsed milliseconds of a program's run, or -1.
double timeProgram(const QString &program, const QStringList &arguments, QString *error)
{
    // Standard output is discarded, so a long report such as hledger's never fills a pipe.
    // Standard error is kept for the error text.
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(program, arguments);
    // `error` must not be null; it is written on both failure paths.
    if (!p.waitForStarted(-1)) {
        *error = p.errorString();
        return -1;
    }
    p.waitForFinished(-1);
    const double ms = msSince(timer);
    // A crash or a nonzero exit gives -1, with at most the first 200 characters of standard error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError()).trimmed().left(200);
        return -1;
    }
    return ms;
}

// Clients are clamped to between 10 and admin::MaxDemoClients. Settlements are raised to at least
// 1000 so that a first and a last thousand exist; at exactly 1000 they are the same thousand.
// Unknown arguments, and an option given without a value, are ignored.
int runBooksBench(const QStringList &args)
{
    int clients = 2000;
    int settlements = 10000;
    int lines = 1000000;
    bool hledger = true;
    bool keep = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--clients") && i + 1 < args.size())
            clients = std::clamp(args.at(++i).toInt(), 10, admin::MaxDemoClients);
        else if (a == QLatin1String("--settlements") && i + 1 < args.size())
            settlements = std::max(1000, args.at(++i).toInt());
        else if (a == QLatin1String("--lines") && i + 1 < args.size())
            lines = std::max(0, args.at(++i).toInt());
        else if (a == QLatin1String("--no-hledger"))
            hledger = false;
        else if (a == QLatin1String("--keep"))
            keep = true;
    }

    // With --keep the folder survives the run, and its path is printed at the end.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ardane-books-XXXXXX"));
    work.setAutoRemove(!keep);
    const QString root = work.path() + QStringLiteral("/cabinet");
    bench::createDemoFirm(root, clients);
    store::Database db(root);
    // The session's current user is reset and named ADMIN before any receipt is posted.
    firm::session().currentUser = firm::CurrentUser{};
    firm::session().currentUser.userName = QStringLiteral("ADMIN");

    const std::vector<OpenPolicy> policies = policiesWithCompanyAccounts(db);
    if (policies.empty()) {
        out() << "Aucune police sur une compagnie qui a ses comptes." << Qt::endl;
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const std::vector<int> receipts = writeOpenReceipts(db, policies, settlements);
    out() << settlements << " quittances ouvertes écrites : " << formatMs(msSince(timer)) << Qt::endl;

    out() << "\nRèglements (paiement + éclatement + quittance réglée, une transaction chacun)" << Qt::endl;
    // Each settlement's time is added to the first sum when i < 1000 and to the last when i >=
    // settlements − 1000. With 10,000 settlements that means indices 0–999 and 9000–9999. Each sum
    // is divided by 1000 for its average.
    double firstThousand = 0, lastThousand = 0;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < settlements; ++i) {
        QElapsedTimer one;
        one.start();
        // Index i picks the same policy that writeOpenReceipts used for receipt i.
        settle(db, receipts.at(size_t(i)), policies.at(size_t(i) % policies.size()));
        const double ms = msSince(one);
        if (i < 1000)
            firstThousand += ms;
        if (i >= settlements - 1000)
            lastThousand += ms;
    }
    const double allMs = msSince(all);
    out() << QStringLiteral("  %1 règlements : %2, soit %3 par règlement ; 1ers mille : %4 ; derniers mille : %5")
                 .arg(settlements)
                 .arg(formatMs(allMs), formatMs(allMs / settlements), formatMs(firstThousand / 1000),
                      formatMs(lastThousand / 1000))
          << Qt::endl;
    timer.restart();
    // checkBooks returns one entry per anomaly found; only their count is printed.
    const QStringList faults = ledger::checkBooks(db);
    out() << "  check-books après les règlements : " << faults.size() << " anomalie(s), "
          << formatMs(msSince(timer)) << Qt::endl;

    timer.restart();
    const int total = fillLines(db, policies, lines);
    out() << "\nLivres complétés à " << total << " lignes : " << formatMs(msSince(timer)) << Qt::endl;

    // Calibration measures the shell's start-up so that it is subtracted from later runs. Without
    // sqlite3, available() is false and both shell times print as "—".
    bench::SqliteShell shell;
    shell.calibrate();
    timer.restart();
    const QStringList faults2 = ledger::checkBooks(db);
    const double checkMs = msSince(timer);
    // The shell opens the compta database file directly, which is why its queries name tables
    // without a schema.
    const QString compta = db.databaseFile(QStringLiteral("compta"));
    QString shellError;
    // The first query counts payment groups whose debits and credits differ. The second counts
    // chart accounts whose totals differ from their lines. Both round the differences to 4
    // decimals, mirroring the two checks of checkBooks.
    const double shellCheckMs = shell.available()
        ? shell.run(QStringLiteral(
                        "SELECT COUNT(*) FROM (SELECT CONTREPART FROM PAIEMENT GROUP BY CONTREPART"
                        " HAVING ROUND(SUM(DEBIT) - SUM(CREDIT), 4) <> 0);\n"
                        "SELECT COUNT(*) FROM NCOMPTE n LEFT JOIN (SELECT NUM_COMPTE COLLATE BINARY AS A,"
                        " SUM(DEBIT) AS D, SUM(CREDIT) AS C FROM PAIEMENT GROUP BY 1) l ON l.A = n.NUM_COMPTE COLLATE BINARY"
                        " WHERE ROUND(n.DEBIT - COALESCE(l.D, 0), 4) <> 0 OR ROUND(n.CREDIT - COALESCE(l.C, 0), 4) <> 0;\n"),
                    compta, &shellError)
        : -1;
    out() << QStringLiteral("  check-books : %1 (%2 anomalie(s)) ; la même agrégation par sqlite3 : %3%4")
                 .arg(formatMs(checkMs))
                 .arg(faults2.size())
                 .arg(formatMs(shellCheckMs), shellError.isEmpty() ? QString() : QStringLiteral(" (") + shellError + QLatin1Char(')'))
          << Qt::endl;

    const QString journal = work.path() + QStringLiteral("/livres.journal");
    // The timing covers opening the file and writing the journal. The inner block closes the file
    // before hledger reads it.
    timer.restart();
    {
        QFile file(journal);
        // A file that cannot be opened ends the bench with a StoreError, which main prints.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            throw store::StoreError(store::StoreError::Refused, file.errorString());
        QTextStream stream(&file);
        ledger::exportHledgerJournal(db, stream, {}, {});
    }
    const double exportMs = msSince(timer);
    // The per-account sums by the shell are the counterpart of the balance report hledger computes
    // from the exported file.
    const double shellSumMs = shell.available()
        ? shell.run(QStringLiteral("SELECT NUM_COMPTE COLLATE BINARY, SUM(DEBIT) - SUM(CREDIT) FROM PAIEMENT GROUP BY 1;\n"),
                    compta, &shellError)
        : -1;
    QString hledgerError;
    // hledger is skipped with --no-hledger or when it is not on the PATH, and its time then prints
    // as "—".
    const double hledgerMs = hledger && !QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty()
        ? timeProgram(QStringLiteral("hledger"), {QStringLiteral("-f"), journal, QStringLiteral("balance"), QStringLiteral("--flat")},
                      &hledgerError)
        : -1;
    // The journal size is integer megabytes, so a file under 1 MiB prints as 0.
    out() << QStringLiteral("  export-journal : %1 (%2 Mo) ; soldes par compte par sqlite3 : %3 ; par hledger sur le "
                            "fichier exporté : %4%5")
                 .arg(formatMs(exportMs))
                 .arg(QFileInfo(journal).size() / (1024 * 1024))
                 .arg(formatMs(shellSumMs), formatMs(hledgerMs),
                      hledgerError.isEmpty() ? QString() : QStringLiteral(" (") + hledgerError + QLatin1Char(')'))
          << Qt::endl;
    // This reports the peak for the whole run, including demo creation and the settlements, not
    // only the checks.
    out() << QStringLiteral("  mémoire maximale du programme : %1 Mo").arg(bench::peakMemoryMb(), 0, 'f', 0) << Qt::endl;
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

}  // namespace

// Registered under the subject name "books" for ardane_bench.
static const bench::Registration registration("books", "règlements, check-books et export-journal face à sqlite3 et hledger",
                                              runBooksBench);
