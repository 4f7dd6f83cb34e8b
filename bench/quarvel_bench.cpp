// ardane_bench quarvel: the report generator on a firm's whole history.
//
//   ardane_bench quarvel [--policies N] [--receipts N] [--rows N] [--pdf-rows N] [--keep]
//
// A synthetic firm (SQLite) is filled straight through the sqlite3 shell: --policies
// policies (100,000) spread over 40 companies, --receipts settled receipts (800,000) on
// them, --rows clients (1,000,000). Then, with the `quarvel` program beside this one:
//   - the state "premiums by company" (SUM of the receipts' totals joined to the policies,
//     one line per company) run from the command line, against the same statement in the
//     sqlite3 shell; target under 2 s and within 1.5 times the shell;
//   - the first screen (200 rows) of the 1,000,000 clients on the read-only connection;
//     target under 1 s;
//   - --pdf-rows receipts (100,000) printed to PDF from the command line, and a tenth of
//     them, with the program's peak memory for each: target under 60 s, memory flat.

#include "Bench.h"
#include "BenchSupport.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/ReadOnlyConnection.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct ProgramRun {
    double ms = -1;
    double peakMb = 0;
    QString err;
};

// Runs the quarvel program in a child process of its own, timing it and reading its own
// peak memory from wait4 (its standard error goes to a file, read afterwards).
ProgramRun runQuarvel(const QStringList &arguments)
{
    ProgramRun run;
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/quarvel"));
    std::vector<QByteArray> storage{program};
    for (const QString &a : arguments)
        storage.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QTemporaryFile errFile;
    errFile.open();
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(errFile.handle(), 2);
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execv(program.constData(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) {
        run.err = QStringLiteral("lancement impossible");
        return run;
    }
    run.ms = msSince(timer);
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    errFile.seek(0);
    run.err = QString::fromUtf8(errFile.readAll()).trimmed();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.ms = -1;
    return run;
}

int runQuarvelBench(const QStringList &args)
{
    const int policies = bench::optionValue(args, "--policies", 100000);
    const int receipts = bench::optionValue(args, "--receipts", 800000);
    const int rows = bench::optionValue(args, "--rows", 1000000);
    const int pdfRows = bench::optionValue(args, "--pdf-rows", 100000);
    const bool keep = args.contains(QStringLiteral("--keep"));

    QTemporaryDir work;
    work.setAutoRemove(!keep);
    const QString root = work.path() + QStringLiteral("/cabinet");
    out() << "Création du cabinet dans " << root << Qt::endl;
    store::createFirm(root, store::FirmSetup{});

    bench::SqliteShell shell;
    shell.calibrate();
    if (!shell.available()) {
        out() << "Le shell sqlite3 est introuvable." << Qt::endl;
        return 1;
    }
    const QString policesFile = store::DataRoot::databaseFile(root, QStringLiteral("polices"));
    const QString comptaFile = store::DataRoot::databaseFile(root, QStringLiteral("compta"));
    const QString clientsFile = store::DataRoot::databaseFile(root, QStringLiteral("clients"));
    QString error;
    QElapsedTimer fill;
    fill.start();
    // Filled through the store's connection: the indexes compare texts with its collation.
    try {
        store::Database db(root);
        store::Transaction fillAll(db);
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, COMPAGNIE, PRIME_TTC_AN) "
                               "SELECT 'P' || i, i, 'CLIENT ' || i, 'C' || (i % 40), 100 + i % 900 FROM n")
                    .arg(policies));
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO compta.COMPTAR (NUM_POLICE, ECHEANCE, CIE, TOTAL_CIE, TOT_DEBIT) "
                               "SELECT 'P' || (1 + i % %2), date('2000-01-01', '+' || (i % 9000) || ' days'), "
                               "'C' || (i % 40), (i % 1000) / 4.0, (i % 1000) / 4.0 + 5 FROM n")
                    .arg(receipts)
                    .arg(policies));
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, VILLE) "
                               "SELECT i, 'NOM ' || i, 'VILLE ' || (i % 500) FROM n")
                    .arg(rows));
        fillAll.commit();
    } catch (const store::StoreError &e) {
        out() << "Remplissage impossible : " << e.text() << " " << e.details() << Qt::endl;
        return 1;
    }
    out() << QStringLiteral("  %1 polices, %2 quittances réglées, %3 clients en %4 s")
                 .arg(policies)
                 .arg(receipts)
                 .arg(rows)
                 .arg(msSince(fill) / 1000.0, 0, 'f', 1)
          << Qt::endl;

    // 1. Premiums by company.
    const QString sumState = work.path() + QStringLiteral("/primes.esx");
    writeFile(sumState, "[INFOS]\nName=Primes par compagnie\n[SELECT]\nCount=2\n"
                        "DBN0=polices\nTBN0=polices\nFDN0=compagnie\nFUNC0=DISTINCT(\n"
                        "DBN1=compta\nTBN1=comptar\nFDN1=tot_debit\nFUNC1=SUM(\n"
                        "[WHERE]\nRQ=WHERE comptar.num_police = polices.num_police\n");
    const ProgramRun startup = runQuarvel({QStringLiteral("--help")});
    const ProgramRun sum = runQuarvel({QStringLiteral("--run"), sumState, QStringLiteral("--root"), root,
                                       QStringLiteral("--csv"), work.path() + QStringLiteral("/primes.csv")});
    const double shellSum = shell.run(QStringLiteral("ATTACH %1 AS polices; ATTACH %2 AS compta; "
                                                     "SELECT DISTINCT T0.COMPAGNIE, SUM(T1.TOT_DEBIT) FROM polices.POLICES T0, "
                                                     "compta.COMPTAR T1 WHERE T1.NUM_POLICE = T0.NUM_POLICE GROUP BY T0.COMPAGNIE;")
                                          .arg(bench::sqlText(policesFile), bench::sqlText(comptaFile)),
                                      QStringLiteral(":memory:"), &error);
    const double ours = sum.ms < 0 ? -1 : std::max(0.0, sum.ms - std::max(0.0, startup.ms));
    out() << "Primes par compagnie (" << receipts << " quittances, " << policies << " polices) :" << Qt::endl;
    out() << "  quarvel --run : " << formatMs(ours) << " (démarrage du programme " << formatMs(startup.ms)
          << " déduit)  objectif < 2 s" << Qt::endl;
    if (shellSum < 0)
        out() << "  sqlite3 : " << error << Qt::endl;
    out() << "  shell sqlite3 " << shell.version() << " : " << formatMs(shellSum) << "  rapport "
          << bench::formatRatio(ours, shellSum) << " (objectif ≤ 1.5)" << Qt::endl;
    if (sum.ms < 0)
        out() << "  échec : " << sum.err << Qt::endl;

    // 2. First screen of a long result.
    try {
        QElapsedTimer timer;
        timer.start();
        store::ReadOnlyConnection connection(root, store::ServerSettings{});
        connection.execute(QStringLiteral("SELECT T0.NUM_CLIENT, T0.NOM, T0.VILLE FROM clients.CLIENTS T0"),
                           {QStringLiteral("clients")});
        std::vector<QVector<QVariant>> page;
        connection.fetch(200, page);
        out() << "Premier écran (" << page.size() << " lignes) d'un résultat de " << rows
              << " lignes : " << formatMs(msSince(timer)) << "  objectif < 1 s" << Qt::endl;
        timer.restart();
        connection.execute(QStringLiteral("SELECT T0.NUM_CLIENT, T0.NOM FROM clients.CLIENTS T0 ORDER BY T0.NOM ASC"),
                           {QStringLiteral("clients")});
        page.clear();
        connection.fetch(200, page);
        out() << "  le même trié par nom : " << formatMs(msSince(timer)) << Qt::endl;
    } catch (const store::StoreError &e) {
        out() << "Premier écran : échec " << e.text() << " " << e.details() << Qt::endl;
    }

    // 3. Printing, at two sizes: the memory must not grow with the rows.
    for (const int count : {pdfRows / 10, pdfRows}) {
        const QString state = work.path() + QStringLiteral("/quittances-%1.esx").arg(count);
        writeFile(state, QStringLiteral("[INFOS]\nName=Quittances\n[SELECT]\nCount=4\n"
                                        "DBN0=compta\nTBN0=comptar\nFDN0=num_police\n"
                                        "DBN1=compta\nTBN1=comptar\nFDN1=echeance\n"
                                        "DBN2=compta\nTBN2=comptar\nFDN2=cie\n"
                                        "DBN3=compta\nTBN3=comptar\nFDN3=tot_debit\n"
                                        "[WHERE]\nRQ=WHERE comptar.num_serie <= %1\n")
                             .arg(count)
                             .toUtf8());
        const ProgramRun pdf = runQuarvel({QStringLiteral("--run"), state, QStringLiteral("--root"), root,
                                           QStringLiteral("--pdf"), work.path() + QStringLiteral("/q.pdf")});
        out() << "PDF de " << count << " lignes : " << formatMs(pdf.ms) << ", mémoire de pointe "
              << QString::number(pdf.peakMb, 'f', 0) << " Mo  objectif < 60 s, mémoire plate" << Qt::endl;
        if (pdf.ms < 0)
            out() << "  échec : " << pdf.err << Qt::endl;
    }
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

const bench::Registration registration("quarvel", "générateur d'états : somme par compagnie, premier écran, PDF",
                                       runQuarvelBench);

}  // namespace
