// ardane_bench maintenance: compaction, the check of every table and the import of old
// Paradox tables, timed.
//
//   ardane_bench maintenance [--clients N] [--import-clients N] [--import-receipts N] [--keep]
//
// --clients: size of the demo firm compacted and checked (20,000 by default; the demo
// gives some ten lines of accounts per client, 100,000 clients for the 1,000,000-line
// firm); --import-clients and --import-receipts: the old tables written with pxlib and
// imported (100,000 and 1,000,000 by default; 0 to skip).
//
// Targets: compaction of the firm within 1.2 times `VACUUM` by the sqlite3 shell on the same
// files (the same files, each compacted once by both); the check of every table under
// 30 s on the 1,000,000-line firm; the import of 100,000 clients and 1,000,000 receipts
// under 60 s.

#include "Bench.h"
#include "BenchSupport.h"
#include "paradox/ParadoxImport.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/Maintenance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <paradox.h>
}

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;

// Converts a date to the day number stored in the old tables' date fields: the Julian day shifted
// by a fixed constant.
long oldDay(const QDate &d) { return long(d.toJulianDay() - 1721425); }

// An old table of `rows` rows whose values `fill` writes into each record.
bool writeOldTable(const QString &path, const QList<pxfield_t> &fields, int rows,
                   const std::function<void(pxdoc_t *, char *, int)> &fill)
{
    // Creates the table's folder, for example ancien/Tables/Clients, before PX_create_file opens
    // the path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    PX_boot();
    pxdoc_t *doc = PX_new();
    // Copies the field descriptions into a malloc'd array with duplicated names. This array is
    // what PX_create_file receives.
    auto *f = static_cast<pxfield_t *>(std::malloc(sizeof(pxfield_t) * size_t(fields.size())));
    for (int i = 0; i < fields.size(); ++i)
        f[i] = {strdup(fields[i].px_fname), fields[i].px_ftype, fields[i].px_flen, 0};
    // A negative result means the table was not created, and the function returns false.
    if (PX_create_file(doc, f, fields.size(), QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
        return false;
    PX_set_value(doc, "codepage", 1252);
    // One buffer of the table's record size is reused. It is zeroed before each fill, so any byte
    // the callback leaves alone stays zero.
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int r = 0; r < rows; ++r) {
        record.fill('\0');
        // The callback writes at byte offsets that follow the field lengths in order. For the
        // clients (4, 4, 40, 30, 4 bytes), NOM sits at 8, PRENOM at 48 and DATE_ENTREE at 78.
        fill(doc, record.data(), r);
        PX_put_record(doc, record.data());
    }
    PX_close(doc);
    PX_delete(doc);
    return true;
}

// Runs VACUUM on each file through the shell and sums the times. A single failed run, reported as
// a negative time, makes the whole result -1, and then no ratio is printed.
double vacuumByShell(bench::SqliteShell &shell, const QStringList &files)
{
    double total = 0;
    for (const QString &file : files) {
        QString error;
        const double t = shell.run(QStringLiteral("VACUUM;\n"), file, &error);
        if (t < 0)
            return -1;
        total += t;
    }
    return total;
}

int runMaintenanceBench(const QStringList &args)
{
    const int clients = bench::optionValue(args, "--clients", 20000, 0);
    const int importClients = bench::optionValue(args, "--import-clients", 100000, 0);
    const int importReceipts = bench::optionValue(args, "--import-receipts", 1000000, 0);
    QTemporaryDir dir;
    dir.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    const QString root = dir.filePath(QStringLiteral("cabinet"));

    // A count of 0 skips its part, since each part below runs only for a positive count.
    if (clients > 0) {
        bench::createDemoFirm(root, clients);
        store::Database db(root);
        QStringList files;
        qint64 lines = 0;
        // Collects the files of the maintained databases that exist. These are the files the shell
        // will vacuum.
        for (const QString &alias : store::maintainedDatabases(db))
            if (db.databaseExists(alias))
                files << db.databaseFile(alias);
        // The line count quoted in the check's output is the COMPTA rows plus the COMPTAR rows.
        lines = db.scalar(QStringLiteral("SELECT count(*) FROM compta.COMPTA")).toLongLong()
                + db.scalar(QStringLiteral("SELECT count(*) FROM compta.COMPTAR")).toLongLong();

        QElapsedTimer t;
        t.start();
        // Only compactDatabases is inside this timing. The shell is set up and calibrated
        // afterwards, so none of its start-up is counted in ours.
        const store::CompactionResult compaction = store::compactDatabases(db);
        const double ours = msSince(t);
        bench::SqliteShell shell;
        shell.calibrate();
        // Without the shell, theirs stays -1, and the comparison is printed only for a positive
        // total.
        const double theirs = shell.available() ? vacuumByShell(shell, files) : -1;
        out() << "Compactage de " << files.size() << " bases : " << formatMs(ours)
              << (compaction.complete() ? QString() : QStringLiteral(" (INCOMPLET)"));
        if (theirs > 0)
            out() << ", VACUUM du shell sqlite3 " << shell.version() << " : " << formatMs(theirs) << ", rapport "
                  << bench::formatRatio(ours, theirs) << " (objectif <= 1,2)";
        out() << Qt::endl;

        t.restart();
        // Listing the tables is the check itself. A table counts as damaged when its status
        // carries a non-empty error.
        const QList<store::TableStatus> listing = store::listTables(db);
        const double check = msSince(t);
        int damaged = 0;
        for (const store::TableStatus &s : listing)
            damaged += s.error.isEmpty() ? 0 : 1;
        out() << "Contrôle de " << listing.size() << " tables (" << lines << " lignes de comptes et quittances) : "
              << formatMs(check) << ", " << damaged << " endommagée(s) (objectif < 30 s pour 1 000 000 lignes)" << Qt::endl;
    }

    // If either count is positive, both tables are written, so a zero count still produces a table
    // with no rows.
    if (importClients > 0 || importReceipts > 0) {
        const QString old = dir.filePath(QStringLiteral("ancien"));
        QElapsedTimer t;
        t.start();
        writeOldTable(old + QStringLiteral("/Tables/Clients/CLIENTS.DB"),
                      {{const_cast<char *>("NUM_SERIE"), pxfAutoInc, 4, 0},
                       {const_cast<char *>("NUM_CLIENT"), pxfLong, 4, 0},
                       {const_cast<char *>("NOM"), pxfAlpha, 40, 0},
                       {const_cast<char *>("PRENOM"), pxfAlpha, 30, 0},
                       {const_cast<char *>("DATE_ENTREE"), pxfDate, 4, 0}},
                      importClients, [](pxdoc_t *doc, char *rec, int r) {
                          QByteArray name = QByteArray("CLIENT \xC9") + QByteArray::number(r);
                          QByteArray first("H\xE9l\xE8ne");
                          // NUM_SERIE and NUM_CLIENT both get r + 1, so the rows are numbered from
                          // 1.
                          PX_put_data_long(doc, rec, 4, r + 1);
                          PX_put_data_long(doc, rec + 4, 4, r + 1);
                          PX_put_data_alpha(doc, rec + 8, 40, name.data());
                          PX_put_data_alpha(doc, rec + 48, 30, first.data());
                          // Entry dates cycle over 5,000 days from the start date; r = 5000
                          // returns to the first one.
                          PX_put_data_long(doc, rec + 78, 4, int(oldDay(QDate(2000, 1, 1).addDays(r % 5000))));
                      });
        writeOldTable(old + QStringLiteral("/Tables/Compta/COMPTAR.DB"),
                      {{const_cast<char *>("NUM_SERIE"), pxfAutoInc, 4, 0},
                       {const_cast<char *>("ECHEANCE"), pxfDate, 4, 0},
                       {const_cast<char *>("NUM_COMPTE"), pxfAlpha, 8, 0},
                       {const_cast<char *>("TOTAL_CIE"), pxfCurrency, 8, 0},
                       {const_cast<char *>("PAYE"), pxfCurrency, 8, 0}},
                      importReceipts, [](pxdoc_t *doc, char *rec, int r) {
                          // Accounts are "411" followed by 10000 + r % 89999. That gives 89,999
                          // accounts, from 41110000 to 41199998, and r = 89999 wraps back to
                          // 41110000.
                          QByteArray account = QByteArray("411") + QByteArray::number(10000 + r % 89999);
                          PX_put_data_long(doc, rec, 4, r + 1);
                          // Due dates cycle through 365 days from the start date.
                          PX_put_data_long(doc, rec + 4, 4, int(oldDay(QDate(2004, 1, 1).addDays(r % 365))));
                          PX_put_data_alpha(doc, rec + 8, 8, account.data());
                          // TOTAL_CIE runs from 100.00 to 109.99 as r % 1000 goes from 0 to 999.
                          PX_put_data_double(doc, rec + 16, 8, 100.0 + (r % 1000) / 100.0);
                          // PAYE is 50.25 when r % 3 == 0 (every third receipt) and 0 otherwise.
                          PX_put_data_double(doc, rec + 24, 8, (r % 3) ? 0.0 : 50.25);
                      });
        out() << "Anciennes tables écrites (" << importClients << " clients, " << importReceipts << " quittances) en "
              << formatMs(msSince(t)) << Qt::endl;
        const QString target = dir.filePath(QStringLiteral("importe"));
        // The import goes into a new firm built with the default setup, apart from the demo firm
        // above.
        store::createFirm(target, store::FirmSetup{});
        store::Database db(target);
        t.restart();
        // Only the import is timed here. The time spent writing the old tables was reported on its
        // own just above.
        const paradox::ImportResult r = paradox::importOldFirm(old, db);
        const double import = msSince(t);
        qint64 written = 0, rejected = 0;
        // Written and rejected lines are summed over every table the import reports.
        for (const paradox::TableImport &ti : r.tables) {
            written += ti.written;
            rejected += ti.rejected;
        }
        out() << "Import : " << written << " ligne(s) écrite(s), " << rejected << " rejetée(s), en " << formatMs(import)
              << " (objectif < 60 s pour 100 000 clients et 1 000 000 quittances)" << Qt::endl;
    }
    return 0;
}

const bench::Registration registration("maintenance", "compactage, contrôle des tables et import des anciennes tables",
                                       runMaintenanceBench);

}  // namespace
