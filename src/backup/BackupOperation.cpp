/*
 * Builds, checks and reads backups of one data-root folder. backupFirm lists the folder's files
 * and copies its databases into one consistent state: local SQLite files are locked together, or a
 * PostgreSQL firm is copied into SQLite files. It then sorts the sources by stored name, writes
 * them with TBackupFile into a work folder beside the output, reads that file back with
 * verifyBackup, and only then renames it over the output. readAndCheck is the one reader for both
 * checking and restoring: it walks the entries with BackupReader, hashes each file, can stream it
 * to a device, and checks names, count, file list and hash list. The kind helpers map the enum to
 * its menu name and its folder.
 */
#include "backup/BackupOperation.h"

#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/LockWait.h"
#include "store/FirmCopy.h"
#include "store/Schema.h"
#include "store/TermRunDatabases.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sqlite3.h>

namespace backup {

namespace {

// The files of `folder` and its sub-folders, links never followed, sorted so that a
// backup's order does not depend on the file system.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The iterator already filters links out; each entry is checked again here, so a link is
        // never returned.
        if (!it.fileInfo().isSymLink())
            files << it.filePath();
    }
    // The default sort is case-sensitive by UTF-16 code unit, so "B.txt" comes before "a.txt" on
    // every file system.
    files.sort();
    return files;
}

QString relativeName(const QString &root, const QString &path)
{
    // The result uses "/" separators: root "/d/tables" and path "/d/tables/x/a.sqlite" give
    // "x/a.sqlite".
    return QDir(root).relativeFilePath(path);
}

[[noreturn]] void snapshotFailed(const QString &what)
{
    // Every snapshot failure is reported as CannotReadFile, whatever the SQLite error was.
    throw BackupError(BackupError::CannotReadFile, QStringLiteral("Copie des tables impossible : ") + what);
}

// Every SQLite file of `files` copied into `into` (same relative names below `root`) as
// one state: a read transaction is opened on each file first, so no writer commits to
// any of them until all are copied. A writer already committing may hold one file while
// we hold another; we then let go of everything and try again.
void snapshotSqliteFiles(const QString &root, const QStringList &files, const QString &into)
{
    struct Source {
        QString path;
        sqlite3 *db = nullptr;
    };
    // Sleeps grow by 100 ms per attempt (100, 200, ... 1,900 ms), so 19 seconds of waiting pass
    // before the twentieth busy attempt throws. Each attempt can also wait up to 2 s per file
    // inside SQLite.
    const int attempts = 20;
    for (int attempt = 1;; ++attempt) {
        // The handles are rebuilt on each attempt. closeAll must run before every throw and every
        // retry so that no lock outlives this function.
        std::vector<Source> sources;
        auto closeAll = [&sources] {
            for (Source &s : sources) {
                if (s.db) {
                    // The result is ignored, so a handle whose BEGIN never ran is still closed.
                    sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(s.db);
                }
            }
            sources.clear();
        };
        bool busy = false;
        for (const QString &f : files) {
            Source s{f};
            // Read-write so that a journal left by a writer that died is rolled back first.
            if (sqlite3_open_v2(QFile::encodeName(f).constData(), &s.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
                // The message is read before the close because it lives in the handle, which
                // sqlite3_open_v2 usually returns even on failure.
                const QString e = QString::fromUtf8(sqlite3_errmsg(s.db));
                sqlite3_close(s.db);
                closeAll();
                snapshotFailed(QDir::toNativeSeparators(f) + QStringLiteral(" : ") + e);
            }
            // The handle is kept before BEGIN runs, so closeAll closes it on every later outcome.
            sources.push_back(s);
            // SQLite itself retries a locked file for up to 2,000 ms before reporting SQLITE_BUSY.
            sqlite3_busy_timeout(s.db, 2000);
            // BEGIN alone is deferred and takes no lock; the SELECT is what takes the shared lock
            // that holds writers off until the ROLLBACK.
            const int rc = sqlite3_exec(s.db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
            // On a busy file, every lock already taken is released before the retry, so a writer
            // waiting on one of them can finish its commit.
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                busy = true;
                break;
            }
            if (rc != SQLITE_OK) {
                const QString e = QString::fromUtf8(sqlite3_errmsg(s.db));
                closeAll();
                snapshotFailed(QDir::toNativeSeparators(f) + QStringLiteral(" : ") + e);
            }
        }
        if (busy) {
            closeAll();
            if (attempt >= attempts)
                snapshotFailed(QStringLiteral("les tables restent occupées par un autre poste."));
            QThread::msleep(100 * attempt);
            continue;
        }
        // At this point every file is locked, so each copy below sees the same committed state.
        for (const Source &s : sources) {
            const QString target = into + QLatin1Char('/') + relativeName(root, s.path);
            QDir().mkpath(QFileInfo(target).absolutePath());
            sqlite3 *dest = nullptr;
            int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &dest,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_backup *b = sqlite3_backup_init(dest, "main", s.db, "main");
                // One step with -1 copies every page, and SQLITE_DONE means the copy is whole; a
                // failed init takes its code from the destination.
                rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(dest);
                if (b)
                    sqlite3_backup_finish(b);
                if (rc == SQLITE_DONE)
                    rc = SQLITE_OK;
            }
            // The text is read before the close. A failed close also counts as a failure, so a
            // copy that was not fully written is refused.
            const QString e = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString();
            if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK)
                rc = SQLITE_ERROR;
            if (rc != SQLITE_OK) {
                closeAll();
                snapshotFailed(QDir::toNativeSeparators(s.path) + QStringLiteral(" : ") + e);
            }
        }
        // The shared locks are released only after the last copy, which is what makes the copies
        // one state.
        closeAll();
        return;
    }
}

// The databases of a firm on PostgreSQL copied into SQLite files under `into` (laid out
// as a data root's), all read in one repeatable-read transaction.
void snapshotServerDatabases(const QString &dataRoot, const store::ServerSettings &settings, BackupKind kind,
                             const QString &into)
{
    store::Database from(dataRoot, settings);
    QList<QPair<QString, QString>> databases;   // alias, catalogue model
    // Archives takes the catalogue aliases that start with "archive_", and Tables takes all the
    // others. Each of these is its own model.
    for (const QString &alias : store::Catalogue::instance().databases()) {
        const bool archive = alias.startsWith(QLatin1String("archive_"));
        if (archive == (kind == BackupKind::Archives))
            databases.append({alias, alias});
    }
    // Tables also takes every existing run database, each one built from the run template's model.
    if (kind == BackupKind::Tables)
        for (const QString &run : store::TermRunDatabases::existingRuns(from))
            databases.append({run, store::TermRunDatabases::TemplateDatabase});
    // Only databases present on the server are snapshotted and copied; the others are dropped
    // here.
    QStringList aliases;
    for (const auto &d : databases)
        if (from.databaseExists(d.first))
            aliases << d.first;
    // The target is laid out as a data root, so the SQLite files land in the same folders a local
    // firm uses.
    for (const QString &folder : store::DataRoot::standardFolders())
        store::DataRoot::ensureFolder(into, folder);
    store::Database to(into, store::ServerSettings{});
    // The snapshot is taken on all aliases before the loop and lives until the function returns,
    // so every copy reads the same state.
    store::Snapshot snapshot(from, aliases);
    for (const auto &[alias, model] : databases) {
        if (!aliases.contains(alias))
            continue;
        // A run database is registered in the target before its schema is created from the
        // template model.
        if (model != alias)
            store::TermRunDatabases::registerRun(to, alias);
        store::Schema::createDatabase(to, model, alias);
        // The rows of each database are copied inside one transaction on the target, committed
        // once the whole copy has been made.
        store::Transaction tx(to, {alias});
        store::copyTableRows(from, to, alias, model);
        tx.commit();
    }
}

// The suffix is matched in any case: "DATA.SQLITE" counts.
bool isSqliteFile(const QString &path) { return path.endsWith(QLatin1String(".sqlite"), Qt::CaseInsensitive); }

}  // namespace

QString kindName(BackupKind kind)
{
    switch (kind) {
    case BackupKind::Tables: return QStringLiteral("Tables");
    case BackupKind::Archives: return QStringLiteral("Archives");
    case BackupKind::Courriers: return QStringLiteral("Courriers");
    }
    // Reached only with a value outside the three enumerators; it gives an empty name.
    return {};
}

QString kindFolder(BackupKind kind) { return kindName(kind).toLower(); }

std::optional<BackupKind> kindFromName(const QString &name)
{
    // kindFolder is kindName in lower case, so a case-insensitive match accepts both "Tables" and
    // "tables".
    for (BackupKind k : {BackupKind::Tables, BackupKind::Archives, BackupKind::Courriers})
        if (name.compare(kindName(k), Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

QString proposedFileName(BackupKind kind, const QDate &day)
{
    return kindName(kind) + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bck");
}

QString backupTitle(BackupKind kind, const QDate &day)
{
    return QStringLiteral("Sauvegarde des ") + kindName(kind) + QStringLiteral(" du ")
           + day.toString(QStringLiteral("dd/MM/yyyy"));
}

QString backupFolder(const QString &dataRoot) { return store::DataRoot::ensureFolder(dataRoot, QStringLiteral("sauvegardes")); }

bool isNeverSaved(const QString &fileName)
{
    // The name is lowered first, so "DATA.SQLITE-WAL" is skipped like "data.sqlite-wal".
    const QString n = fileName.toLower();
    // ".sqlite-" covers the super-journals ("-mj" and a random suffix) as well.
    return n.endsWith(QLatin1String(".lck")) || n.endsWith(QLatin1String("-journal")) || n.endsWith(QLatin1String("-wal"))
           || n.endsWith(QLatin1String("-shm")) || n.endsWith(QLatin1String(".lock")) || n.contains(QLatin1String(".sqlite-"));
}

QString storedNameProblem(const QString &name)
{
    const QString shown = QStringLiteral("« ") + name + QStringLiteral(" »");
    // The checks run in order, and the first one that fails gives the reason.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return QStringLiteral("le nom %1 n'est pas relatif au dossier restauré.").arg(shown);
    // A backslash or colon would let a name act as a Windows path or drive ("C:"); control
    // characters are refused as well.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return QStringLiteral("le nom %1 contient un caractère interdit.").arg(shown);
    // Empty parts catch "a//b" and a trailing "/"; "tables/../x" fails here.
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("le nom %1 sortirait du dossier restauré.").arg(shown);
    return {};
}

VerifyResult readAndCheck(const QString &archivePath, const EntrySink &sink, const Progress &progress)
{
    // The constructor reads the header and throws on a bad one.
    BackupReader reader(archivePath);
    VerifyResult result;
    result.info = reader.info();
    QList<FileListLine> fileList;
    bool hasFileList = false;
    QList<HashLine> hashes;
    QSet<QString> seen;
    BackupReader::Entry e;
    // Only the first entry may be the file list; after any entry, this stays false.
    bool first = true;
    while (reader.next(&e)) {
        const bool isList = e.name == QLatin1String(TBackupFile::FileListName);
        const bool isHashes = e.name == QLatin1String(TBackupFile::HashListName);
        if (isList || isHashes) {
            // The file list must come first and the hash list may appear only once.
            if ((isList && !first) || (isHashes && result.hasHashList))
                throw BackupError(BackupError::Damaged, QStringLiteral("Sauvegarde endommagée : liste de fichiers mal placée."));
            QByteArray text;
            // The list text is capped at 2^28 bytes. Returning false stops readData, so an
            // oversized list ends in Cancelled.
            reader.readData([&text](const char *d, qsizetype n) {
                if (text.size() + n > (qsizetype(1) << 28))
                    return false;
                text.append(d, n);
                return true;
            });
            if (isList) {
                fileList = parseFileList(text);
                hasFileList = true;
            } else {
                hashes = parseHashList(text);
                result.hasHashList = true;
            }
            first = false;
            continue;
        }
        first = false;
        // The hash list has to be the last entry: a file after it is refused.
        if (result.hasHashList)
            throw BackupError(BackupError::Damaged, QStringLiteral("Sauvegarde endommagée : fichier après la liste des empreintes."));
        if (const QString problem = storedNameProblem(e.name); !problem.isEmpty())
            throw BackupError(BackupError::Refused, QStringLiteral("Sauvegarde refusée : ") + problem);
        if (seen.contains(e.name))
            throw BackupError(BackupError::Refused,
                              QStringLiteral("Sauvegarde refusée : le fichier « %1 » y figure deux fois.").arg(e.name));
        seen.insert(e.name);
        // The kind comes from the first part of the name ("tables/a.sqlite" gives Tables). It is
        // kept only while every file gives the same kind; one disagreement leaves it empty for
        // good.
        const std::optional<BackupKind> kind = kindFromName(e.name.section(QLatin1Char('/'), 0, 0));
        if (result.files.isEmpty())
            result.kind = kind;
        else if (kind != result.kind)
            result.kind.reset();
        // With no open function, or a null device, the file is only hashed.
        QIODevice *device = sink.open ? sink.open(e.name, e.dosDate) : nullptr;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 size = 0;
        try {
            // Each block is hashed and then written. A short write throws from inside the sink,
            // and a progress returning false stops the read as Cancelled.
            size = reader.readData([&](const char *d, qsizetype n) {
                hash.addData(QByteArrayView(d, n));
                if (device && device->write(d, n) != n)
                    throw BackupError(BackupError::OverwritingFailed,
                                      BackupError::standardText(BackupError::OverwritingFailed) + QStringLiteral(" : ")
                                          + e.name + QStringLiteral(" (") + device->errorString() + QLatin1Char(')'));
                return !progress || progress(e.name, reader.position(), reader.archiveSize());
            });
        } catch (const BackupError &error) {
            // Only Damaged errors get the file name added; every other error passes through
            // unchanged.
            if (error.code() != BackupError::Damaged)
                throw;
            throw BackupError(error.code(), error.text() + QStringLiteral(" (fichier « %1 »)").arg(e.name));
        }
        // close is called only for a file whose device was opened.
        if (sink.close && device)
            sink.close(e.name, e.dosDate);
        result.files.append({e.name, e.dosDate, size, hash.result()});
    }
    // Nothing may follow the end marker: a second backup glued on would otherwise pass.
    if (reader.position() != reader.archiveSize())
        throw BackupError(BackupError::Damaged, QStringLiteral("Sauvegarde endommagée : données après la fin de la sauvegarde."));
    // The list entries are not counted. For example, a header announcing 3 files when 2 are read
    // throws here.
    if (result.info.fileCount != result.files.size())
        throw BackupError(BackupError::Damaged,
                          QStringLiteral("Sauvegarde endommagée : l'en-tête annonce %1 fichier(s), la sauvegarde en contient %2.")
                              .arg(result.info.fileCount)
                              .arg(result.files.size()));
    // The file named is the first place where the two sequences part: the first extra list line if
    // the list is longer, otherwise the first extra file.
    auto mismatch = [](const QString &name) {
        return BackupError(BackupError::Damaged,
                           QStringLiteral("Sauvegarde endommagée : le fichier « %1 » ne correspond pas à la liste "
                                          "enregistrée avec lui.")
                               .arg(name));
    };
    if (hasFileList) {
        if (fileList.size() != result.files.size())
            throw mismatch(fileList.size() > result.files.size() ? fileList.at(result.files.size()).name
                                                                 : result.files.at(fileList.size()).name);
        for (int i = 0; i < fileList.size(); ++i)
            if (fileList.at(i).name != result.files.at(i).name)
                throw mismatch(result.files.at(i).name);
    }
    if (result.hasHashList) {
        if (hashes.size() != result.files.size())
            throw mismatch(hashes.size() > result.files.size() ? hashes.at(result.files.size()).name
                                                              : result.files.at(hashes.size()).name);
        // Name, size and digest are compared position by position, so a reordered backup fails
        // too.
        for (int i = 0; i < hashes.size(); ++i) {
            const VerifiedEntry &f = result.files.at(i);
            if (hashes.at(i).name != f.name || hashes.at(i).size != f.size || hashes.at(i).sha256 != f.sha256)
                throw mismatch(f.name);
        }
    }
    if (progress)
        progress({}, reader.archiveSize(), reader.archiveSize());
    return result;
}

VerifyResult verifyBackup(const QString &archivePath, const Progress &progress)
{
    // With an empty sink nothing is written; the backup is only read and checked.
    return readAndCheck(archivePath, {}, progress);
}

BackupResult backupFirm(const QString &dataRoot, const store::ServerSettings &settings, BackupKind kind,
                        const QString &output, const Progress &progress, const QDate &day)
{
    const store::PrivateFiles privateFiles;
    const QString folder = store::DataRoot::resolve(QFileInfo(dataRoot).absoluteFilePath(), kindFolder(kind));
    const QFileInfo outputInfo(output);
    if (!QDir().mkpath(outputInfo.absolutePath()))
        throw BackupError(BackupError::CannotWriteArchive,
                          QStringLiteral("Impossible de créer le dossier %1.").arg(QDir::toNativeSeparators(outputInfo.absolutePath())));
    // Beside the output, so that the rename stays on one file system.
    QTemporaryDir work(outputInfo.absolutePath() + QStringLiteral("/.sauvegarde-XXXXXX"));
    // QTemporaryDir deletes itself on destruction, so the snapshot and the temporary backup vanish
    // on any throw as well as on success.
    if (!work.isValid())
        throw BackupError(BackupError::CannotWriteArchive,
                          QStringLiteral("Impossible de créer un dossier de travail dans %1.")
                              .arg(QDir::toNativeSeparators(outputInfo.absolutePath())));
    const QString snapshotRoot = work.filePath(QStringLiteral("instantane"));
    const QString snapshotFolder = snapshotRoot + QLatin1Char('/') + kindFolder(kind);
    // Canonical paths skip the output and the work folder even when reached through another
    // spelling. If the output does not exist yet, its canonical path is empty and matches no file.
    const QString workPath = QDir(work.path()).canonicalPath();
    const QString outputPath = outputInfo.absoluteFilePath();

    QStringList found;
    // A missing folder gives no files, and the backup then holds only its list entries.
    if (QFileInfo(folder).isDir())
        for (const QString &f : filesBelow(folder)) {
            const QString canonical = QFileInfo(f).canonicalFilePath();
            if (isNeverSaved(QFileInfo(f).fileName()) || canonical == QFileInfo(outputPath).canonicalFilePath()
                || canonical.startsWith(workPath + QLatin1Char('/')))
                continue;
            found << f;
        }
    const bool databases = kind != BackupKind::Courriers;
    QList<BackupSource> sources;
    // On a server firm, every database comes from the snapshot, and only the folder's non-SQLite
    // files are read in place.
    if (databases && settings.isServer()) {
        snapshotServerDatabases(dataRoot, settings, kind, snapshotRoot);
        for (const QString &f : filesBelow(snapshotFolder))
            if (!isNeverSaved(QFileInfo(f).fileName()) && isSqliteFile(f))
                sources.append({kindFolder(kind) + QLatin1Char('/') + relativeName(snapshotFolder, f), f});
        // The SQLite files of the folder itself mean nothing on a server firm.
        for (const QString &f : std::as_const(found))
            if (!isSqliteFile(f))
                sources.append({kindFolder(kind) + QLatin1Char('/') + relativeName(folder, f), f});
    } else {
        QStringList sqliteFiles;
        // For Courriers the list stays empty and the snapshot does nothing.
        if (databases)
            for (const QString &f : std::as_const(found))
                if (isSqliteFile(f))
                    sqliteFiles << f;
        snapshotSqliteFiles(folder, sqliteFiles, snapshotFolder);
        for (const QString &f : std::as_const(found)) {
            const QString rel = relativeName(folder, f);
            // Each SQLite file is read from its copy under the same relative name, and every other
            // file is read where it lies.
            sources.append({kindFolder(kind) + QLatin1Char('/') + rel,
                            sqliteFiles.contains(f) ? snapshotFolder + QLatin1Char('/') + rel : f});
        }
    }
    // Sorting by stored name fixes the entry order, which the file list and the hash list follow.
    std::sort(sources.begin(), sources.end(),
              [](const BackupSource &a, const BackupSource &b) { return a.storedName < b.storedName; });

    TBackupFile file;
    file.backupTitle = backupTitle(kind, day);
    file.compressionLevel = CompressionLevel::clMax;
    const QString temporary = work.filePath(QStringLiteral("sauvegarde.bck"));
    const qint64 bytes = file.backup(sources, temporary, progress);
    // The file is read back whole; any fault throws before the rename, so the output is left
    // untouched.
    const VerifyResult check = verifyBackup(temporary);
    // rename(2) replaces the earlier file in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(outputPath).constData()) != 0)
        throw BackupError(BackupError::CannotWriteArchive,
                          BackupError::standardText(BackupError::CannotWriteArchive) + QStringLiteral(" : ")
                              + QDir::toNativeSeparators(outputPath));
    // The count comes from the check and leaves out the two list entries.
    return {outputPath, int(check.files.size()), bytes};
}

}  // namespace backup
