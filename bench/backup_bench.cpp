// ardane_bench backup: times the backup and the restore of a data root beside gzip.
//
//   ardane_bench backup [--megabytes N] [--clients N] [--keep]
//
// The data root: a demo firm (--clients, 2,000 by default) and generated letters in its
// "Courriers" folder up to about --megabytes in all (1,024 by default). Timed: the backups
// of "Tables" and "Courriers" (snapshot, compression on one thread per core, read back
// and checked), their restores into another firm, and, on a tar of the
// same files, `gzip -9`, `pigz -9` (when installed) and `gzip -dc`. Goals: the backup at
// least 1.5 times as fast as single-threaded `gzip -9` on two cores, its output at most
// 1.15 times gzip's; the restore at least as fast as `gzip -dc`.

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "backup/BackupOperation.h"
#include "backup/Restore.h"
#include "firm/Session.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/FirmSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using bench::formatMs;
using bench::msSince;
using bench::out;

qint64 folderSize(const QString &folder)
{
    qint64 size = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        size += it.fileInfo().size();
    }
    return size;
}

// Letters of a few tens of kilobytes made of French words: they compress as letters do.
void writeLetters(const QString &folder, qint64 bytes)
{
    static const char *words[] = {"Madame", "Monsieur", "nous", "vous", "prions", "de", "bien", "vouloir", "trouver",
                                  "ci-joint", "votre", "avis", "d'échéance", "pour", "la", "police", "n°", "auprès",
                                  "compagnie", "le", "montant", "s'élève", "à", "euros", "réglé", "avant", "date",
                                  "veuillez", "agréer", "l'expression", "nos", "salutations", "distinguées",
                                  "quittance", "habitation", "automobile", "contrat", "garantie", "franchise"};
    QRandomGenerator gen(1234);
    qint64 written = 0;
    for (int n = 0; written < bytes; ++n) {
        const QString dir = QStringLiteral("%1/%2").arg(folder).arg(n / 200 + 1, 5, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        QByteArray text;
        const int size = 20000 + int(gen.bounded(60000));
        text += QByteArray("Client ") + QByteArray::number(n) + " " + QByteArray::number(gen.generate()) + "\n";
        while (text.size() < size) {
            text += words[gen.bounded(int(std::size(words)))];
            text += gen.bounded(12) == 0 ? ".\n" : " ";
            if (gen.bounded(40) == 0)
                text += QByteArray::number(gen.bounded(100000)) + ",00 ";
        }
        QFile f(QStringLiteral("%1/lettre-%2.txt").arg(dir).arg(n));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return;
        written += text.size();
    }
}

double runShell(const QString &command)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? msSince(t) : -1;
}

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" Mo"); }

int runBackupBench(const QStringList &args)
{
    const int target = bench::optionValue(args, "--megabytes", 1024, 0);
    const int clients = bench::optionValue(args, "--clients", 2000, 0);
    const bool keep = args.contains(QStringLiteral("--keep"));
    QTemporaryDir dir;
    dir.setAutoRemove(!keep);
    const QString root = dir.filePath(QStringLiteral("cabinet"));
    firm::session().currentUser = firm::CurrentUser{};
    firm::session().currentUser.administrator = true;
    store::FirmSetup setup;
    store::createFirm(root, setup);
    {
        store::Database db(root);
        admin::fillDemoFirm(db, clients);
    }
    const qint64 tables = folderSize(store::DataRoot::resolve(root, QStringLiteral("tables")));
    writeLetters(store::DataRoot::resolve(root, QStringLiteral("courriers")), qint64(target) * 1048576 - tables);
    const qint64 total = folderSize(store::DataRoot::resolve(root, QStringLiteral("tables")))
                         + folderSize(store::DataRoot::resolve(root, QStringLiteral("courriers")));
    out() << "Sauvegarde d'un cabinet de " << clients << " clients et de ses courriers : " << megabytes(total)
          << (keep ? QStringLiteral(" (dans %1)").arg(dir.path()) : QString()) << Qt::endl;

    // Ours.
    const QString outDir = dir.filePath(QStringLiteral("sorties"));
    QDir().mkpath(outDir);
    QElapsedTimer t;
    t.start();
    qint64 ourSize = 0;
    for (backup::BackupKind kind : {backup::BackupKind::Tables, backup::BackupKind::Courriers}) {
        const QString file = outDir + QLatin1Char('/') + backup::proposedFileName(kind, QDate::currentDate());
        backup::backupFirm(root, store::ServerSettings{}, kind, file);
        ourSize += QFileInfo(file).size();
    }
    const double ours = msSince(t);

    // The same files through tar and gzip.
    const QString tar = dir.filePath(QStringLiteral("cabinet.tar"));
    runShell(QStringLiteral("cd '%1' && tar cf '%2' tables courriers").arg(root, tar));
    const double gzip = runShell(QStringLiteral("gzip -9 -c '%1' > '%1.gz'").arg(tar));
    const qint64 gzipSize = QFileInfo(tar + QStringLiteral(".gz")).size();
    double pigz = -1;
    if (!QStandardPaths::findExecutable(QStringLiteral("pigz")).isEmpty())
        pigz = runShell(QStringLiteral("pigz -9 -c '%1' > '%1.pigz.gz'").arg(tar));
    const double gunzip = runShell(QStringLiteral("gzip -dc '%1.gz' > /dev/null").arg(tar));

    // Restore into another firm.
    const QString other = dir.filePath(QStringLiteral("autre"));
    store::createFirm(other, setup);
    t.restart();
    for (backup::BackupKind kind : {backup::BackupKind::Tables, backup::BackupKind::Courriers})
        backup::restoreBackup(outDir + QLatin1Char('/') + backup::proposedFileName(kind, QDate::currentDate()), other,
                              store::ServerSettings{});
    const double restore = msSince(t);

    out() << "  Ardane (vérification comprise) : " << formatMs(ours) << ", " << megabytes(ourSize) << Qt::endl;
    out() << "  gzip -9 : " << formatMs(gzip) << ", " << megabytes(gzipSize) << Qt::endl;
    if (pigz >= 0)
        out() << "  pigz -9 : " << formatMs(pigz) << Qt::endl;
    else
        out() << "  pigz : non installé" << Qt::endl;
    out() << "  restauration (vérification comprise) : " << formatMs(restore) << " ; gzip -dc : " << formatMs(gunzip)
          << Qt::endl;
    const double speed = gzip > 0 ? gzip / ours : 0;
    const double sizeRatio = gzipSize > 0 ? double(ourSize) / double(gzipSize) : 0;
    out() << QStringLiteral("  vitesse : %1 × gzip -9 (objectif ≥ 1,5) ; taille : %2 × gzip (objectif ≤ 1,15) ; "
                            "restauration : %3 × gzip -dc (objectif ≤ 1)")
                 .arg(speed, 0, 'f', 2)
                 .arg(sizeRatio, 0, 'f', 3)
                 .arg(gunzip > 0 ? restore / gunzip : 0, 0, 'f', 2)
          << Qt::endl;
    return 0;
}

const bench::Registration registration("backup", "sauvegarde et restauration face à gzip -9, pigz -9 et gzip -dc",
                                       runBackupBench);

}  // namespace
