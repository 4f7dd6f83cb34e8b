// ardane_bench terms: times a month's term run on a demo firm.
//
//   ardane_bench terms [--clients N] [--lines N] [--demo-clients N] [--server URI] [--keep]
//
// --clients: size of the demo firm (99,999 by default: some 185,000 policies); --lines: how
// many lines are ticked and validated (8,000); --demo-clients: size of the firm that
// `ardo-admin demo` fills on each engine to compare them (1,000; 0 to skip); --server: also
// run the month on a copy of the firm on that PostgreSQL server
// (postgresql://user@host:port/[name]); --keep: keep the temporary folder.
//
// For each engine: the preparation of the month (every company), then the validation of
// the first lines ticked, company by company. Beside them, the same selection of the due
// policies as one INSERT ... SELECT in the sqlite3 shell. Targets: 40,000 due policies
// prepared in under 3 s and 8,000 lines validated in under 3 s on SQLite, PostgreSQL
// within twice the SQLite times (run and demo).

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "firm/Session.h"
#include "ledger/BookCheck.h"
#include "store/Database.h"
#include "store/FirmCopy.h"
#include "store/FirmSetup.h"
#include "store/StoreError.h"
#include "terms/TermRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;

struct RunTimes {
    int lines = 0;
    int errors = 0;
    int validated = 0;
    int receipts = 0;
    double prepare = -1;
    double validate = -1;
    QStringList bookFaults;
};

// Prepares `month` for every company, ticks the first `lines` lines and validates them.
RunTimes runMonth(const QString &root, const terms::RunMonth &month, int lines)
{
    RunTimes t;
    store::Database db(root);
    firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::Total, firm::AccessLevel::Total));
    QElapsedTimer timer;
    timer.start();
    const terms::PrepareResult prepared =
        terms::prepareRun(db, {month, terms::PrepareMode::Create, terms::allCompanies(db)});
    t.prepare = msSince(timer);
    t.lines = prepared.lines;
    t.errors = prepared.errors;

    db.exec(QStringLiteral("UPDATE %1 SET S = 1 WHERE NUM_SERIE IN (SELECT NUM_SERIE FROM %1 ORDER BY NUM_SERIE LIMIT ?)")
                .arg(month.table("QUITERM")),
            {lines});
    const QStringList companies = terms::companiesWithLines(db, month, terms::LineFilter::ToValidate);
    timer.restart();
    const terms::ValidationReport r =
        terms::validateRun(db, {month, companies, terms::NotEntrusted::UpdateAndRecord, {}});
    t.validate = msSince(timer);
    t.validated = r.linesValidated;
    t.receipts = int(r.receipts.size() + r.recordReceipts.size());
    t.bookFaults = ledger::checkBooks(db);
    return t;
}

// The same selection as the preparation, as one statement of the sqlite3 shell on a copy
// of the policies (the shell knows neither the firm's collation nor its functions).
double shellSelection(bench::SqliteShell &shell, const QString &root, const terms::RunMonth &month)
{
    if (!shell.available())
        return -1;
    const QString policies = store::DataRoot::databaseFile(root, QStringLiteral("polices"));
    const QDate first(month.year, month.month, 1);
    const QString script =
        QStringLiteral(
            "ATTACH '%1' AS p;\n"
            "CREATE TEMP TABLE q AS SELECT * FROM p.POLICES WHERE 0;\n"
            "INSERT INTO q SELECT * FROM p.POLICES P WHERE upper(trim(coalesce(P.SITUATION, ''))) NOT IN ('RESI', 'SUSP')"
            " AND (P.FRACTION IS NULL OR P.MOIS_ECH IS NULL OR P.FRACTION NOT IN (1, 2, 3, 4, 6)"
            " OR P.MOIS_ECH NOT BETWEEN 1 AND 12 OR (P.QUITERM >= '%2' AND P.QUITERM < '%3')"
            " OR (CASE WHEN P.FRACTION IN (1, 2, 3, 4, 6) THEN CASE WHEN %4 % (12 / P.FRACTION) = P.MOIS_ECH % (12 / P.FRACTION)"
            " THEN 1 ELSE 0 END ELSE 0 END) = 1);\n")
            .arg(policies, first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate))
            .arg(month.month);
    QString error;
    const double t = shell.run(script, QStringLiteral(":memory:"), &error);
    if (t < 0)
        out() << "  sqlite3 : " << error << Qt::endl;
    return t;
}

double timeDemo(const QString &root, const store::ServerSettings &settings, int clients)
{
    store::FirmSetup setup;
    store::createFirm(root, setup, settings);
    store::Database db(root);
    QElapsedTimer timer;
    timer.start();
    admin::fillDemoFirm(db, clients, [](int, int) {});
    return msSince(timer);
}

void printRun(const QString &engine, const RunTimes &t)
{
    out() << QStringLiteral("  %1 : préparation de %2 lignes (%3 au journal d'erreurs) en %4 ; validation de %5 lignes "
                            "(%6 quittances) en %7")
                 .arg(engine)
                 .arg(t.lines)
                 .arg(t.errors)
                 .arg(formatMs(t.prepare))
                 .arg(t.validated)
                 .arg(t.receipts)
                 .arg(formatMs(t.validate))
          << Qt::endl;
    out() << "    comptabilité : " << (t.bookFaults.isEmpty() ? QStringLiteral("équilibrée")
                                                                : QStringLiteral("%1 anomalie(s)").arg(t.bookFaults.size()))
          << Qt::endl;
}

int runTermsBench(const QStringList &args)
{
    const int clients = bench::optionValue(args, "--clients", 99999, 0);
    const int lines = bench::optionValue(args, "--lines", 8000, 0);
    const int demoClients = bench::optionValue(args, "--demo-clients", 1000, 0);
    const bool keep = args.contains(QStringLiteral("--keep"));
    const int serverAt = args.indexOf(QStringLiteral("--server"));
    store::ServerSettings server;
    if (serverAt >= 0) {
        QString error;
        server = store::ServerSettings::fromUri(args.value(serverAt + 1), &error);
        if (!error.isEmpty()) {
            out() << "Serveur : " << error << Qt::endl;
            return 1;
        }
        if (server.name.isEmpty())
            server.name = QStringLiteral("ardane_bench_%1").arg(QCoreApplication::applicationPid());
    }

    QTemporaryDir work;
    work.setAutoRemove(!keep);
    const QString root = work.path() + QStringLiteral("/cabinet");
    bench::createDemoFirm(root, clients);
    // The month after the demo's last one, as a firm runs it.
    const terms::RunMonth month = terms::followingMonth(QDate::currentDate());
    out() << "Quittancement terme de " << month.label() << Qt::endl;

    const QString serverRoot = work.path() + QStringLiteral("/cabinet-postgresql");
    if (server.isServer()) {
        QElapsedTimer timer;
        timer.start();
        const qint64 copied = store::copyFirm(root, serverRoot, server);
        out() << QStringLiteral("  copie sur PostgreSQL (%1 lignes) : %2").arg(copied).arg(formatMs(msSince(timer)))
              << Qt::endl;
    }

    bench::SqliteShell shell;
    shell.calibrate();
    const double shellTime = shellSelection(shell, root, month);
    const RunTimes sqlite = runMonth(root, month, lines);
    printRun(QStringLiteral("SQLite"), sqlite);
    out() << "  shell sqlite3 " << shell.version() << ", la même sélection en une instruction : " << formatMs(shellTime)
          << Qt::endl;
    if (server.isServer()) {
        const RunTimes pg = runMonth(serverRoot, month, lines);
        printRun(QStringLiteral("PostgreSQL"), pg);
        out() << QStringLiteral("  PostgreSQL / SQLite : préparation %1, validation %2")
                     .arg(bench::formatRatio(pg.prepare, sqlite.prepare), bench::formatRatio(pg.validate, sqlite.validate))
              << Qt::endl;
        store::dropServerDatabase(serverRoot, server);
    }

    if (demoClients > 0) {
        out() << "ardo-admin demo, " << demoClients << " clients :" << Qt::endl;
        const double sqliteDemo = timeDemo(work.path() + QStringLiteral("/demo-sqlite"), {}, demoClients);
        out() << "  SQLite : " << formatMs(sqliteDemo) << Qt::endl;
        if (server.isServer()) {
            store::ServerSettings demoServer = server;
            demoServer.name += QStringLiteral("_demo");
            const QString demoRoot = work.path() + QStringLiteral("/demo-postgresql");
            const double pgDemo = timeDemo(demoRoot, demoServer, demoClients);
            out() << "  PostgreSQL : " << formatMs(pgDemo) << " (" << bench::formatRatio(pgDemo, sqliteDemo)
                  << " × SQLite)" << Qt::endl;
            store::dropServerDatabase(demoRoot, demoServer);
        }
    }
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

const bench::Registration registration("terms", "quittancement terme d'un mois : préparation et validation",
                                       runTermsBench);

}  // namespace
