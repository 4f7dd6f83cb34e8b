#pragma once

#include "backup/BackupFile.h"
#include "store/ServerSettings.h"

#include <QDate>
#include <QIODevice>
#include <QString>

#include <optional>

namespace backup {

// What a backup saves: a folder of the data root.
enum class BackupKind { Tables, Archives, Courriers };

QString kindName(BackupKind kind);     // "Tables", the menu entry's name
QString kindFolder(BackupKind kind);   // "tables", the folder under the data root
std::optional<BackupKind> kindFromName(const QString &name);   // either of the two, any case

// "Tables_2006-01-31.bck"
QString proposedFileName(BackupKind kind, const QDate &day);
// "Sauvegarde des Tables du 31/01/2006"
QString backupTitle(BackupKind kind, const QDate &day);
// The data root's "Sauvegardes" folder (created when missing; empty when it cannot be).
QString backupFolder(const QString &dataRoot);

// Files never saved: lock files and the engine's journals (rollback, write-ahead, super-journals).
bool isNeverSaved(const QString &fileName);

struct BackupResult {
    QString path;
    int files = 0;
    qint64 bytes = 0;
};

// Saves the folder of `kind` into `output`. The databases are copied first as one
// consistent snapshot (every SQLite file read under a shared lock taken on all of them
// before any is copied; a firm on PostgreSQL copied into SQLite files in one
// repeatable-read transaction), so the program may keep running; the other files are
// read as they are. The backup is written under a temporary name beside `output`,
// read back and checked whole, and only then renamed over `output`: an earlier file of
// that name stays as it was until then. Throws BackupError (or store::StoreError).
BackupResult backupFirm(const QString &dataRoot, const store::ServerSettings &settings, BackupKind kind,
                        const QString &output, const Progress &progress = {},
                        const QDate &day = QDate::currentDate());

struct VerifiedEntry {
    QString name;
    qint32 dosDate = 0;
    qint64 size = 0;
    QByteArray sha256;
};

struct VerifyResult {
    ArchiveInfo info;
    QList<VerifiedEntry> files;   // the saved files, in backup order
    bool hasHashList = false;
    std::optional<BackupKind> kind;   // from the stored names; none when they name no kind
};

// Reads the whole backup, inflating every block, and checks every file against the file
// list and the list of sizes and SHA-256, the file count against the header, and every
// stored name (relative, no "..", no duplicate). Throws BackupError on the first fault.
VerifyResult verifyBackup(const QString &archivePath, const Progress &progress = {});

// The same reading, each saved file's bytes also handed to the device `open` gives for it
// (none: only checked); `close` is called once its data is written. Used by the restore.
struct EntrySink {
    std::function<QIODevice *(const QString &name, qint32 dosDate)> open;
    std::function<void(const QString &name, qint32 dosDate)> close;
};
VerifyResult readAndCheck(const QString &archivePath, const EntrySink &sink, const Progress &progress = {});

// The French reason a stored name may not be restored (absolute, "..", "\", control
// characters, an empty part); empty when it may.
QString storedNameProblem(const QString &name);

}  // namespace backup
