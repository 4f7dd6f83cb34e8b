#pragma once

#include "backup/BackupOperation.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace backup {

struct RestoreResult {
    BackupKind kind = BackupKind::Tables;
    QString target;       // the folder replaced
    QString keptAside;    // where the replaced data went; empty when there was none
    int files = 0;
};

// The folder a backup restores, from the names stored in it (never from its file name):
// "Type d'archive non reconnu" (BackupError Refused) when they name no single kind.
BackupKind restoredKind(const QString &archivePath);
QString unknownKindMessage();   // "Type d'archive non reconnu"

// The question asked before a restore replaces `target`.
QString overwriteQuestion(const QString &target);

// Restores a backup into the data root. Everything is written into a staging folder
// beside the target folder and checked there (every block, every file's size and SHA-256,
// the file list; for the tables, the check of the data root with them in place); then the
// target folder and the staging folder are exchanged in one rename and the replaced data
// is kept beside it as "<folder>.remplace-yyyyMMdd-hhmmss". A backup cut short, damaged,
// or naming a file outside the folder leaves the target untouched. Files of the target
// that the backup does not hold are not carried over (they stay in the kept folder).
//
// A firm on PostgreSQL gets its tables back from the SQLite copy the backup holds, in one
// transaction on the server; its files are then swapped as above.
RestoreResult restoreBackup(const QString &archivePath, const QString &dataRoot, const store::ServerSettings &settings,
                            const Progress &progress = {}, const QDateTime &now = QDateTime::currentDateTime());

}  // namespace backup
