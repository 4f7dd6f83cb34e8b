// ardane_bench settlement: times the settlement routine on a demo firm.
//
//   ardane_bench settlement [--clients N] [--settlements N] [--receipts N] [--keep]
//
// --clients: size of the demo firm (99,999 by default, the largest); --settlements: how
// many payments are recorded in a row, each settling one receipt of a different client
// (10,000); --receipts: the receipts settled by the single large payment (200); --keep:
// keep the temporary folder and say where it is.
//
// The cost per settlement is printed for the first and the last thousand settlements:
// with the books growing by some eight lines per settlement, it must stay flat. The books
// are checked at the end (every entry balances, every total equals its lines).

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "firm/Session.h"
#include "ledger/BookCheck.h"
#include "receipts/Accounts.h"
#include "receipts/Posting.h"
#include "receipts/Settlement.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/StoreError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

using store::Money;

using bench::out;

using bench::msSince;

const char *const Bank = "51200001";

// The accounts a settlement needs, created when the firm lacks them.
void prepareBooks(store::Database &db)
{
    if (!receipts::accountExists(db, QString::fromLatin1(Bank)))
        receipts::createAccount(db, QString::fromLatin1(Bank), QStringLiteral("BANQUE"), QString());
    for (const char *journal : {"ODJOURNA", "VENTEJOU"})
        if (!receipts::accountExists(db, QString::fromLatin1(journal)))
            receipts::createAccount(db, QString::fromLatin1(journal), QString::fromLatin1(journal), QString());
    receipts::PostingQuestions create;
    create.createAccount = [](const receipts::AccountRequest &r) -> std::optional<receipts::AccountAnswer> {
        return receipts::AccountAnswer{r.proposedLib1.isEmpty() ? r.number : r.proposedLib1, QString()};
    };
    receipts::prepareFirmAccounts(db, receipts::settlementFirmAccounts(), create);
}

// Open receipts of 123.45 (premium 100, commission 15, fees 5 and 18.45), one per entry of
// `clients`, written in one transaction. Returns their numbers in the same order.
QList<int> writeReceipts(store::Database &db, const QList<int> &clients, const QString &company)
{
    QList<int> numbers;
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("clients")});
    for (int client : clients) {
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, TOTAL_CIE, CIO_TOT,"
                           " FRAIS_QIT, FRAIS_CBT, MONTANT_POLLICITATION, NUM_POLICE, SITUATION, LIB, LIB1, PAYE,"
                           " NET_CLIENT, NET_CIE, CONFIE) VALUES ('2024-03-01', 'CPT', ?, ?, 123.45, 100, 15, 5, 18.45,"
                           " 0, '', 'I', 'QUITTANCE COMPTANT', 'CLIENT', 0, 123.45, 85, 'O')"),
            {company, receipts::clientAccount(client)});
        numbers << q.lastInsertId().toInt();
    }
    tx.commit();
    return numbers;
}

receipts::SettlementRequest requestFor(int client, Money amount, const QList<int> &receiptNumbers)
{
    receipts::SettlementRequest r;
    r.clientNumber = client;
    r.amount = amount;
    r.means = QStringLiteral("C");
    r.journal = QString::fromLatin1(Bank);
    r.date = QDate::currentDate();
    r.paidReceipts = receiptNumbers;
    r.answers.acceptEqual = true;
    return r;
}

int runSettlementBench(const QStringList &args)
{
    const int clients = std::min(bench::optionValue(args, "--clients", admin::MaxDemoClients), admin::MaxDemoClients);
    const int settlements = bench::optionValue(args, "--settlements", 10000);
    const int bigCount = bench::optionValue(args, "--receipts", 200);
    const bool keep = args.contains(QStringLiteral("--keep"));

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ardane-bench-XXXXXX"));
    work.setAutoRemove(!keep);
    const QString root = work.path() + QStringLiteral("/cabinet");
    bench::createDemoFirm(root, clients);
    store::Database db(root);
    firm::session().currentUser.accounting = firm::AccessLevel::Total;
    prepareBooks(db);
    const QString company =
        db.scalar(QStringLiteral("SELECT CODE FROM codes_cab.CIES ORDER BY CODE LIMIT 1")).toString();

    // One payment settling many receipts of one client.
    {
        const QList<int> numbers = writeReceipts(db, QList<int>(bigCount, 1), company);
        QElapsedTimer t;
        t.start();
        const receipts::SettlementOutcome o =
            receipts::settle(db, requestFor(1, Money::fromUnits(1234500) * bigCount, numbers));
        const double ms = msSince(t);
        out() << "Un règlement de " << bigCount << " quittances : " << QString::number(ms, 'f', 1) << " ms ("
              << (o.status == receipts::SettlementOutcome::Done ? "effectué" : qPrintable(o.message)) << ")" << Qt::endl;
    }

    // Settlements in a row, each for another client spread over the whole firm.
    QList<int> payers;
    for (int i = 0; i < settlements; ++i)
        payers << 1 + int((qint64(i) * 7919) % clients);
    const QList<int> numbers = writeReceipts(db, payers, company);
    const int window = std::min(1000, settlements);
    double first = 0, last = 0;
    int failures = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < settlements; ++i) {
        QElapsedTimer t;
        t.start();
        const receipts::SettlementOutcome o =
            receipts::settle(db, requestFor(payers.at(i), Money::fromUnits(1234500), {numbers.at(i)}));
        const double ms = msSince(t);
        if (o.status != receipts::SettlementOutcome::Done)
            ++failures;
        if (i < window)
            first += ms;
        if (i >= settlements - window)
            last += ms;
        if ((i + 1) % 1000 == 0)
            std::fprintf(stderr, "\r  %d / %d règlements", i + 1, settlements);
    }
    std::fprintf(stderr, "\n");
    out() << settlements << " règlements en " << QString::number(msSince(total) / 1000.0, 'f', 1) << " s" << Qt::endl;
    out() << "Coût par règlement, " << window << " premiers : " << QString::number(first / window, 'f', 2) << " ms"
          << Qt::endl;
    out() << "Coût par règlement, " << window << " derniers : " << QString::number(last / window, 'f', 2) << " ms"
          << Qt::endl;
    if (failures)
        out() << failures << " règlement(s) refusé(s)" << Qt::endl;
    const QStringList faults = ledger::checkBooks(db);
    out() << "Contrôle de la comptabilité : "
          << (faults.isEmpty() ? QStringLiteral("équilibrée") : QString::number(faults.size()) + QStringLiteral(" anomalie(s)"))
          << Qt::endl;
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

const bench::Registration reg("settlement", "règlements de quittances sur un cabinet de démonstration", runSettlementBench);

}  // namespace
