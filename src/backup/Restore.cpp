/*
 * Restores a backup archive into one folder of a data root, and touches that folder only after
 * everything has been written and checked. restoredKind reads the names stored in the archive to
 * find the single kind it holds. restoreBackup then writes each entry into a staging folder
 * through an EntrySink whose open and close callbacks share one current QFile, and checks the
 * result through a CheckRoot of links, either with the schema check or by loading the tables into
 * the server. Finally it swaps the staging folder with the target and keeps the replaced data
 * under a dated ".remplace-" name. A refusal raised before the swap throws BackupError and leaves
 * the target as it was.
 */
#include "backup/Restore.h"

#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/FirmCopy.h"
#include "store/Schema.h"
#include "store/Sessions.h"
#include "store/TermRunDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>

namespace backup {

namespace {

// Every refusal carries the kind Refused; write failures inside the staging folder throw
// OverwritingFailed instead.
[[noreturn]] void refuse(const QString &text) { throw BackupError(BackupError::Refused, text); }

// Exchanges two folders in one step (both names stay valid throughout); false when the
// file system cannot.
bool exchangeFolders(const QString &a, const QString &b)
{
#ifdef RENAME_EXCHANGE
    // With RENAME_EXCHANGE, renameat2 swaps both names at once and returns 0 on success; without
    // the macro this always returns false, so the caller falls back to two plain renames.
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    return false;
#endif
}

// A data root made of links: the restored folder in place of its own, the firm's other
// folder beside it, so that the firm's check runs on the tables as they will be.
class CheckRoot
{
public:
    // For Tables and Archives in turn, the restored kind links to the staged folder and the other
    // kind links to the real one; a folder that does not exist gets no link.
    CheckRoot(const QString &dataRoot, BackupKind kind, const QString &staged)
    {
        // An invalid temporary folder stops the restore before any link is made.
        if (!m_dir.isValid())
            refuse(QStringLiteral("Impossible de créer un dossier temporaire pour le contrôle."));
        for (BackupKind k : {BackupKind::Tables, BackupKind::Archives}) {
            const QString real = store::DataRoot::resolve(dataRoot, kindFolder(k));
            const QString linked = k == kind ? staged : real;
            if (QFileInfo(linked).isDir())
                QFile::link(linked, m_dir.filePath(kindFolder(k)));
        }
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The databases restored into the staging folder, loaded into the firm's server in one
// transaction, each schema dropped and made again from the catalogue.
void loadIntoServer(const QString &dataRoot, const store::ServerSettings &settings, BackupKind kind,
                    const QString &checkRoot)
{
    // The source is the check root opened with default settings, so the copies the archive holds
    // are read rather than the firm's server.
    store::Database from(checkRoot, store::ServerSettings{});
    store::Database to(dataRoot, settings);
    QList<QPair<QString, QString>> databases;
    // A catalogue alias is taken when its "archive_" prefix matches the kind (an archives restore
    // takes only archive_ databases, a tables restore only the others) and when it exists in the
    // staged copy; each one is its own model.
    for (const QString &alias : store::Catalogue::instance().databases())
        if (alias.startsWith(QLatin1String("archive_")) == (kind == BackupKind::Archives) && from.databaseExists(alias))
            databases.append({alias, alias});
    // Term-run databases come only with the tables, and each is rebuilt from the template
    // database.
    if (kind == BackupKind::Tables)
        for (const QString &run : store::TermRunDatabases::existingRuns(from))
            databases.append({run, store::TermRunDatabases::TemplateDatabase});
    QStringList aliases;
    // A run is recognised by its alias differing from its model, and it is registered on the
    // server before the transaction opens.
    for (const auto &d : databases) {
        aliases << d.first;
        if (d.first != d.second)
            store::TermRunDatabases::registerRun(to, d.first);
    }
    // Commit happens only after every schema has been dropped, recreated and filled.
    store::Transaction tx(to, aliases);
    for (const auto &[alias, model] : databases) {
        // Made again at once: the connection counts the schema as attached.
        to.exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(alias));
        to.exec(QStringLiteral("CREATE SCHEMA \"%1\"").arg(alias));
        // The structure comes from the model and the rows from the staged copy, in that order.
        store::Schema::createDatabase(to, model, alias);
        store::copyTableRows(from, to, alias, model);
    }
    tx.commit();
}

}  // namespace

QString unknownKindMessage() { return QStringLiteral("Type d'archive non reconnu"); }

QString overwriteQuestion(const QString &target)
{
    return QStringLiteral("ATTENTION !!! Les données présentent dans : \n\r") + QDir::toNativeSeparators(target)
           + QStringLiteral("\n\rseront écrasées");
}

BackupKind restoredKind(const QString &archivePath)
{
    BackupReader reader(archivePath);
    BackupReader::Entry e;
    QStringList names;
    // The loop ends as soon as a name is found. A file list gives all its lines at once, any other
    // first entry gives just its own name, and reaching the hash list first or an empty file list
    // leaves no name.
    while (names.isEmpty() && reader.next(&e)) {
        if (e.name == QLatin1String(TBackupFile::FileListName)) {
            QByteArray text;
            reader.readData([&text](const char *d, qsizetype n) {
                // The file list is read only up to 1 << 28 = 268,435,456 bytes; returning false
                // stops the read.
                if (text.size() + n > (qsizetype(1) << 28))
                    return false;
                text.append(d, n);
                return true;
            });
            for (const FileListLine &l : parseFileList(text))
                names << l.name;
            if (names.isEmpty())
                break;
        } else if (e.name != QLatin1String(TBackupFile::HashListName)) {
            names << e.name;
        } else {
            break;
        }
    }
    std::optional<BackupKind> kind;
    // Each name must pass storedNameProblem, and its first path segment must give a kind. Two
    // names whose first segments give different kinds are refused, just like an unknown one.
    for (const QString &n : std::as_const(names)) {
        if (const QString problem = storedNameProblem(n); !problem.isEmpty())
            refuse(QStringLiteral("Sauvegarde refusée : ") + problem);
        const std::optional<BackupKind> k = kindFromName(n.section(QLatin1Char('/'), 0, 0));
        if (!k || (kind && *kind != *k))
            refuse(unknownKindMessage());
        kind = k;
    }
    if (!kind)
        refuse(unknownKindMessage());
    return *kind;
}

RestoreResult restoreBackup(const QString &archivePath, const QString &givenDataRoot,
                            const store::ServerSettings &settings, const Progress &progress, const QDateTime &now)
{
    // The absolute path is needed because the links and staging paths built from it must not
    // depend on the current directory.
    const QString dataRoot = QFileInfo(givenDataRoot).absoluteFilePath();
    const store::PrivateFiles privateFiles;
    RestoreResult result;
    result.kind = restoredKind(archivePath);
    const QString folder = kindFolder(result.kind);
    result.target = QFileInfo(store::DataRoot::resolve(dataRoot, folder)).absoluteFilePath();
    // A target that is a link is refused, so the swap never replaces a link.
    if (QFileInfo(result.target).isSymLink())
        refuse(QStringLiteral("Le dossier %1 est un lien : restauration refusée.").arg(QDir::toNativeSeparators(result.target)));
    // Programs still working on the data would write into the replaced files.
    if (const int others = store::Sessions::otherCount(dataRoot, settings); others > 0)
        refuse(store::Sessions::connectedMessage(others));

    store::StagingFolder staging(result.target, QStringLiteral("restauration"));
    const QString stagingPath = staging.path();
    if (!QDir().mkpath(stagingPath))
        refuse(QStringLiteral("Impossible de créer le dossier %1.").arg(QDir::toNativeSeparators(stagingPath)));

    // open and close run in turn for each entry; current is the file between them.
    std::unique_ptr<QFile> current;
    EntrySink sink;
    sink.open = [&](const QString &name, qint32) -> QIODevice * {
        // For folder F, "f/sub/a.txt" is accepted (case is ignored) and written to
        // staging/sub/a.txt; "F" alone, "F/" and "G/a.txt" are refused.
        if (name.section(QLatin1Char('/'), 0, 0).compare(folder, Qt::CaseInsensitive) != 0
            || name.section(QLatin1Char('/'), 1).isEmpty())
            refuse(QStringLiteral("Sauvegarde refusée : le fichier « %1 » n'appartient pas au dossier %2.")
                       .arg(name, kindName(result.kind)));
        const QString path = stagingPath + QLatin1Char('/') + name.section(QLatin1Char('/'), 1);
        const QString parent = QFileInfo(path).absolutePath();
        // A parent that turns out to be a link stops the restore, just like a parent that cannot
        // be created.
        if (!QDir().mkpath(parent) || QFileInfo(parent).isSymLink())
            throw BackupError(BackupError::OverwritingFailed,
                              QStringLiteral("Impossible de créer le dossier %1 : restauration arrêtée, rien n'a été "
                                             "remplacé.")
                                  .arg(QDir::toNativeSeparators(parent)));
        current = std::make_unique<QFile>(path);
        // A new file only: never through a link or over a file already written.
        if (!current->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw BackupError(BackupError::OverwritingFailed,
                              BackupError::standardText(BackupError::OverwritingFailed) + QStringLiteral(" : ")
                                  + QDir::toNativeSeparators(path) + QStringLiteral(" (") + current->errorString()
                                  + QLatin1Char(')'));
        return current.get();
    };
    // Data is flushed before the modification time is set and the file is closed. An invalid DOS
    // date leaves the time as written. A file is counted only after every step succeeds.
    sink.close = [&](const QString &name, qint32 dosDate) {
        const bool written = current->flush();
        if (const QDateTime when = unpackDosDate(dosDate); when.isValid())
            current->setFileTime(when, QFileDevice::FileModificationTime);
        current->close();
        if (!written || current->error() != QFileDevice::NoError)
            throw BackupError(BackupError::OverwritingFailed,
                              BackupError::standardText(BackupError::OverwritingFailed) + QStringLiteral(" : ") + name);
        current.reset();
        ++result.files;
    };
    // open and close are called for each entry; any exception they throw ends the restore with the
    // target untouched.
    readAndCheck(archivePath, sink, progress);
    // Folders a data root always has are not in a backup when they are empty.
    for (const QString &standard : store::DataRoot::standardFolders())
        if (standard.startsWith(folder + QLatin1Char('/')))
            store::DataRoot::ensureFolder(stagingPath, standard.mid(folder.size() + 1));

    // Courriers get no table check.
    if (result.kind != BackupKind::Courriers) {
        const CheckRoot checkRoot(dataRoot, result.kind, stagingPath);
        if (settings.isServer()) {
            // After the load, each subfolder's "<name>/<name>.sqlite" and connexion.sqlite are
            // deleted from the staging folder so they are not put in place.
            loadIntoServer(dataRoot, settings, result.kind, checkRoot.path());
            // The files now live on the server: the SQLite copies are not put in place.
            for (const QString &f : QDir(stagingPath).entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString db = stagingPath + QLatin1Char('/') + f + QLatin1Char('/') + f + QStringLiteral(".sqlite");
                QFile::remove(db);
            }
            QFile::remove(stagingPath + QStringLiteral("/connexion.sqlite"));
        } else {
            QStringList problems;
            {
                // The block closes the connection on the check root before any folder is moved.
                store::Database db(checkRoot.path(), store::ServerSettings{});
                problems = store::Schema::check(db);
            }
            if (!problems.isEmpty())
                refuse(QStringLiteral("Les tables restaurées ne passent pas le contrôle ; rien n'a été remplacé.\n")
                       + problems.mid(0, 10).join(QLatin1Char('\n')));
        }
    }

    // The replaced folder goes aside under a dated name that no other folder has.
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // With now at 2006-02-01 09:05:07 the name is target + ".remplace-20060201-090507"; if it is
    // taken, "-2", "-3" and so on are tried until one is free.
    QString aside = result.target + QStringLiteral(".remplace-") + stamp;
    for (int i = 2; QFileInfo::exists(aside); ++i)
        aside = result.target + QStringLiteral(".remplace-") + stamp + QLatin1Char('-') + QString::number(i);

    // With no target folder there is nothing to keep, and keptAside stays empty.
    if (!QFileInfo::exists(result.target)) {
        if (!staging.moveIntoPlace(result.target))
            refuse(QStringLiteral("Impossible de mettre en place %1.").arg(QDir::toNativeSeparators(result.target)));
        return result;
    }
    // After the exchange the staging path holds the old data, which is then moved aside; if that
    // move fails, a second exchange puts the old data back.
    if (exchangeFolders(stagingPath, result.target)) {
        // The staging name now holds the replaced data; it is kept, not removed.
        if (!staging.moveIntoPlace(aside)) {
            exchangeFolders(stagingPath, result.target);
            refuse(QStringLiteral("Impossible de mettre de côté %1 ; rien n'a été remplacé.")
                       .arg(QDir::toNativeSeparators(result.target)));
        }
    } else {
        // The fallback has a moment with no target: the target goes aside first, and it is renamed
        // back if the staged folder cannot take its place.
        if (!QDir().rename(result.target, aside))
            refuse(QStringLiteral("Impossible de mettre de côté %1 ; rien n'a été remplacé.")
                       .arg(QDir::toNativeSeparators(result.target)));
        if (!staging.moveIntoPlace(result.target)) {
            QDir().rename(aside, result.target);
            refuse(QStringLiteral("Impossible de mettre en place %1 ; rien n'a été remplacé.")
                       .arg(QDir::toNativeSeparators(result.target)));
        }
    }
    result.keptAside = aside;
    return result;
}

}  // namespace backup
