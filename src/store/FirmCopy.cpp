/*
 * Copies a firm's data root to a new folder, onto SQLite or onto the server that destSettings
 * names. copyFirm first refuses a missing source, a destination that is a file or a non-empty
 * folder, and a server copy onto the source's own server database. It then builds everything in a
 * staging folder: the non-table files, the standard folders and, for a server, a prepared database
 * and its base.ini. Next it copies every catalogue database and then every term run database table
 * by table through copyTableRows. On failure it undoes what it did on the server, and on success
 * it moves the staging folder into place.
 */
#include "store/FirmCopy.h"

#include <algorithm>

#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/RowWriter.h"
#include "store/Schema.h"
#include "store/TermRunDatabases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

namespace store {

namespace {

bool isEmptyFolder(const QString &dir)
{
    // Hidden entries count, so a folder holding only a dot-file is not empty and is refused as a
    // destination.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// The files of the data root that are not tables: everything but the SQLite files, their
// journals and the engine's settings.
void copyFiles(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible de créer le dossier %1.").arg(to));
    const QDir source(from);
    for (const QFileInfo &fi : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString dest = to + QLatin1Char('/') + fi.fileName();
        if (fi.isSymLink())
            continue;   // never follow a link out of the data root
        if (fi.isDir()) {
            copyFiles(fi.filePath(), dest);
            continue;
        }
        // Lower-cased so that extensions in any case are skipped; the engine's settings file is
        // skipped because the copy's engine comes from destSettings, written at 384.
        const QString name = fi.fileName().toLower();
        if (name.endsWith(QLatin1String(".sqlite")) || name.endsWith(QLatin1String(".sqlite-journal"))
            || name.endsWith(QLatin1String(".sqlite-wal")) || name.endsWith(QLatin1String(".sqlite-shm"))
            || name == QLatin1String(ServerSettings::FileName))
            continue;
        if (!QFile::copy(fi.filePath(), dest))
            throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible de copier %1.").arg(fi.filePath()));
        // A copy keeps the original's permissions, less any access for others.
        QFile::setPermissions(dest, QFile::permissions(dest)
                                        & ~(QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    }
}

// `model` is the catalogue database describing `alias` (itself, or quiterm_modele for a
// term run).
qint64 copyDatabase(Database &from, Database &to, const QString &alias, const QString &model)
{
    // The schema is created even when the source lacks this database, so the copy always has every
    // database; nothing is then copied and 0 rows are counted.
    Schema::createDatabase(to, model, alias);
    if (!from.databaseExists(alias))
        return 0;
    // Naming the database takes its write lock at once, and all its tables commit together or not
    // at all.
    Transaction tx(to, {alias});
    const qint64 rows = copyTableRows(from, to, alias, model);
    tx.commit();
    return rows;
}

}  // namespace

qint64 copyTableRows(Database &from, Database &to, const QString &alias, const QString &model)
{
    qint64 rows = 0;
    for (const TableDef *t : Catalogue::instance().tablesOf(model)) {
        QStringList names, cols;
        for (const FieldDef &f : t->fields) {
            names << f.name;
            cols << QLatin1Char('"') + f.name + QLatin1Char('"');
        }
        const int n = int(t->fields.size());
        // Rows go in groups of a multi-row INSERT: a round trip per row would make a copy
        // to a server take minutes. The group stays under both engines' limit of bound values.
        const int perStatement = std::max(1, std::min(200, 30000 / std::max(1, n)));
        RowWriter writer(to, alias, t->name, names, RowWriter::Insert, RowWriter::Values::Stored, perStatement);
        // In row id order, so that rows without a key keep their order.
        QSqlQuery q = from.exec(QStringLiteral("SELECT %1 FROM %2.\"%3\" ORDER BY rowid")
                                    .arg(cols.join(QStringLiteral(", ")), alias, t->name));
        QVariantList values;
        while (q.next()) {
            values.clear();
            for (int i = 0; i < n; ++i)
                values << q.value(i);
            writer.write(values);
            ++rows;
        }
        writer.finish();
        q.finish();
        // Run after the rows are in, so the copy's counter continues from the source's counter
        // even where the source deleted its last rows.
        if (!t->autoIncField().isEmpty())
            to.raiseAutoIncrementCounter(alias, t->name, from.autoIncrementCounter(alias, t->name));
    }
    return rows;
}

qint64 copyFirm(const QString &source, const QString &dest, const ServerSettings &destSettings)
{
    if (!QFileInfo(source).isDir())
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Le dossier %1 est introuvable.").arg(source));
    const QFileInfo target(dest);
    // An existing empty folder is accepted; it is removed at 412 so the staging folder can take
    // its name.
    if (target.exists() && !(target.isDir() && isEmptyFolder(dest)))
        throw StoreError(StoreError::Usage,
                         QStringLiteral("Le dossier %1 existe déjà et n'est pas vide.").arg(QDir::toNativeSeparators(dest)));
    Database from(source);
    // The same host, port and name would make the copy write over its own source.
    if (destSettings.isServer() && from.isServer() && from.settings().host == destSettings.host
        && from.settings().port == destSettings.port && from.settings().name == destSettings.name)
        throw StoreError(StoreError::Usage, QStringLiteral("La copie et l'original sont la même base."));

    const PrivateFiles privateFiles;
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible de créer le dossier %1.").arg(parent));
    // All work happens in the staging folder, so the destination path shows either nothing or a
    // finished copy.
    StagingFolder stagingFolder(dest, QStringLiteral("copie"));
    const QString staging = stagingFolder.path();
    bool createdDatabase = false;
    bool serverTouched = false;
    qint64 rows = 0;
    QStringList runs;
    try {
        copyFiles(source, staging);
        for (const QString &folder : DataRoot::standardFolders())
            DataRoot::ensureFolder(staging, folder);
        if (destSettings.isServer()) {
            // Whether the server database was new decides the cleanup: a new one is dropped whole,
            // while an existing one loses only the schemas written here.
            createdDatabase = createServerDatabase(staging, destSettings);
            // Set only once createServerDatabase has returned; a failure inside that call leaves
            // nothing to undo.
            serverTouched = true;
            destSettings.write(staging);
        }
        Database to(staging, destSettings);
        if (destSettings.isServer())
            prepareServerDatabase(to);
        for (const QString &alias : Catalogue::instance().databases())
            rows += copyDatabase(from, to, alias, alias);
        for (const QString &run : TermRunDatabases::existingRuns(from)) {
            TermRunDatabases::registerRun(to, run);
            runs << run;
            rows += copyDatabase(from, to, run, TermRunDatabases::TemplateDatabase);
        }
    } catch (...) {
        if (serverTouched) {
            try {
                if (createdDatabase)
                    dropServerDatabase(staging, destSettings);
                else {
                    Database db(staging, destSettings);
                    // Only the catalogue's schemas and the term runs registered so far are
                    // dropped.
                    for (const QString &alias : Catalogue::instance().databases() + runs)
                        db.exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(alias));
                }
            } catch (const StoreError &) {
                // The first error is the one to report.
            }
        }
        // The original exception goes on, whatever the cleanup did.
        throw;
    }
    if ((target.exists() && !QDir(dest).removeRecursively()) || !stagingFolder.moveIntoPlace(target.absoluteFilePath())) {
        if (createdDatabase)
            dropServerDatabase(source, destSettings);
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Impossible de créer le dossier %1.").arg(QDir::toNativeSeparators(dest)));
    }
    // The count of rows copied over all databases and term runs.
    return rows;
}

}  // namespace store
