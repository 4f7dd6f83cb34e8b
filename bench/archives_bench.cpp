// ardane_bench archives: times a client file moving to the archives and back.
//
//   ardane_bench archives [--clients N] [--firm DIR] [--rounds N] [--server URI] [--keep]
//
// --clients: size of the demo firm (99,999 by default); --firm: time on an existing firm
// instead (the client is added to it, and left in it); --rounds: archive-and-restore
// cycles timed (5); --server: also time them on a copy of the firm on that PostgreSQL
// server (postgresql://user@host:port/[name]); --keep: keep the temporary folder.
//
// One client is added to the firm with 10 terminated policies and 600 paid receipts,
// family, bank account, contact means and follow-up rows, then archived and restored in
// turn. Target: each move under 300 ms on the 99,999-client firm, the books balanced
// after every move.

#include "Bench.h"
#include "BenchSupport.h"
#include "archives/Archives.h"
#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "ledger/BookCheck.h"
#include "store/Database.h"
#include "store/FirmCopy.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;

// The benchmark's client: 10 policies of 60 receipts each, all paid, and one row in
// each of the client's other tables. Returns its number.
int addBigClient(store::Database &db)
{
    const int n = clients::firstFreeClientNumber(db);
    clients::CreateClient(db, QStringLiteral("ARCHIVAGE"), n);
    const QString account = clients::clientAccountNumber(n);
    store::Transaction tx(db, {QStringLiteral("clients"), QStringLiteral("famille"), QStringLiteral("banques"),
                               QStringLiteral("polices"), QStringLiteral("compta"), QStringLiteral("animation")});
    for (const char *table : {"CONTACT", "PERMIS", "DISPONIBILITES", "RELATIONS", "PARRAIN"})
        db.exec(QStringLiteral("INSERT INTO clients.\"%1\" (NUM_CLIENT) VALUES (?)").arg(QLatin1String(table)), {n});
    db.exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM) VALUES (?, 1)"), {n});
    db.exec(QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLIENT, NUM_CLI, NOM_HOBBY) VALUES (1, ?, 'VOILE')"), {n});
    db.exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, COMPTE) VALUES (?, ?)"),
            {n, QStringLiteral("FR76BENCH%1").arg(n)});
    for (const char *table : {"actions", "contacts", "courriers"})
        db.exec(QStringLiteral("INSERT INTO animation.\"%1\" (NUM_CLIENT) VALUES (?)").arg(QLatin1String(table)), {n});
    for (int p = 0; p < 10; ++p) {
        const QString policy = QStringLiteral("ARCH%1-%2").arg(n).arg(p);
        db.exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, SITUATION, FRACTION)"
                               " VALUES (?, ?, ?, 'ARCHIVAGE', 'RESI', 12)"),
                {policy, n, account});
        db.exec(QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE) VALUES (?)"), {policy});
        for (int r = 0; r < 60; ++r)
            db.exec(QStringLiteral("INSERT INTO compta.COMPTA (NUM_COMPTE, NUM_POLICE, SITUATION, ECHEANCE) VALUES (?, ?, 'R', ?)"),
                    {account, policy, QDate(2020, 1, 1).addMonths(r).toString(Qt::ISODate)});
    }
    tx.commit();
    return n;
}

struct Times {
    QList<double> archive;
    QList<double> restore;
    QStringList faults;
};

Times timeRounds(const QString &root, int rounds)
{
    Times t;
    store::Database db(root);
    firm::logIn(db, firm::systemUser(firm::AccessLevel::Total, firm::AccessLevel::Total, firm::AccessLevel::Total));
    const int client = addBigClient(db);
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        archives::ArchiverClient(db, client, archives::ArchiveType::Archived);
        t.archive << msSince(timer);
        timer.restart();
        archives::DesarchiverClient(db, client, false);
        t.restore << msSince(timer);
    }
    t.faults = ledger::checkBooks(db);
    return t;
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void printTimes(const QString &engine, const Times &t)
{
    const double a = median(t.archive), r = median(t.restore);
    out() << QStringLiteral("  %1 : archivage %2 (médiane, meilleur %3), désarchivage %4 (médiane, meilleur %5) — objectif "
                            "300 ms : %6")
                 .arg(engine, formatMs(a), formatMs(*std::min_element(t.archive.begin(), t.archive.end())), formatMs(r),
                      formatMs(*std::min_element(t.restore.begin(), t.restore.end())),
                      a < 300 && r < 300 ? QStringLiteral("tenu") : QStringLiteral("dépassé"))
          << Qt::endl;
    out() << "    comptabilité : "
          << (t.faults.isEmpty() ? QStringLiteral("équilibrée") : QStringLiteral("%1 anomalie(s)").arg(t.faults.size()))
          << Qt::endl;
}

int runArchivesBench(const QStringList &args)
{
    const int clients = bench::optionValue(args, "--clients", 99999, 0);
    const int rounds = std::max(1, bench::optionValue(args, "--rounds", 5, 0));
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
    const int firmAt = args.indexOf(QStringLiteral("--firm"));
    const QString root = firmAt >= 0 ? args.value(firmAt + 1) : work.path() + QStringLiteral("/cabinet");
    if (firmAt < 0)
        bench::createDemoFirm(root, clients);
    const QString serverRoot = work.path() + QStringLiteral("/cabinet-postgresql");
    if (server.isServer())
        store::copyFirm(root, serverRoot, server);

    out() << "Un client de 10 polices et 600 quittances archivé puis désarchivé, " << rounds << " fois :" << Qt::endl;
    try {
        printTimes(QStringLiteral("SQLite"), timeRounds(root, rounds));
        if (server.isServer()) {
            printTimes(QStringLiteral("PostgreSQL"), timeRounds(serverRoot, rounds));
            store::dropServerDatabase(serverRoot, server);
        }
    } catch (const store::StoreError &e) {
        out() << "Erreur : " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}

const bench::Registration registration("archives", "archivage et désarchivage d'un client de 10 polices et 600 quittances",
                                       runArchivesBench);

}  // namespace
