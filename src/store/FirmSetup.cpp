/*
 * Creates a new firm's folders and databases, either as SQLite files under the firm's folder or in
 * a PostgreSQL database, and holds the server helpers this needs. createFirm checks the target,
 * builds everything in a staging folder, creates or checks the server database, and writes the
 * starting postal codes. It then opens one Database on the staging folder to create the schema,
 * insert the catalogue's seed rows and the administrator, and finally moves the staging folder
 * into place. createServerDatabase runs before the firm's own Database is opened on settings.name.
 * If any step throws, the catch block undoes what was done on the server and then rethrows the
 * error.
 */
#include "store/FirmSetup.h"
#include "letters/BlankDocument.h"

#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/PostalCodes.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <optional>

namespace store {

namespace {

// A small list so that a new firm can type its first addresses; the firm replaces it
// with the full national list.
const std::vector<std::pair<QString, QString>> &startingPostalCodes()
{
    // Pairs of town and code, copied in this order into PostalCodes::Pair by createFirm; accented
    // town names are kept as written.
    static const std::vector<std::pair<QString, QString>> list = {
        {QStringLiteral("PARIS"), QStringLiteral("75001")},        {QStringLiteral("PARIS"), QStringLiteral("75008")},
        {QStringLiteral("PARIS"), QStringLiteral("75015")},        {QStringLiteral("LYON"), QStringLiteral("69001")},
        {QStringLiteral("LYON"), QStringLiteral("69003")},         {QStringLiteral("MARSEILLE"), QStringLiteral("13001")},
        {QStringLiteral("MARSEILLE"), QStringLiteral("13008")},    {QStringLiteral("TOULOUSE"), QStringLiteral("31000")},
        {QStringLiteral("NICE"), QStringLiteral("06000")},         {QStringLiteral("NANTES"), QStringLiteral("44000")},
        {QStringLiteral("STRASBOURG"), QStringLiteral("67000")},   {QStringLiteral("MONTPELLIER"), QStringLiteral("34000")},
        {QStringLiteral("BORDEAUX"), QStringLiteral("33000")},     {QStringLiteral("LILLE"), QStringLiteral("59000")},
        {QStringLiteral("RENNES"), QStringLiteral("35000")},       {QStringLiteral("REIMS"), QStringLiteral("51100")},
        {QStringLiteral("LE HAVRE"), QStringLiteral("76600")},     {QStringLiteral("SAINT-ÉTIENNE"), QStringLiteral("42000")},
        {QStringLiteral("TOULON"), QStringLiteral("83000")},       {QStringLiteral("GRENOBLE"), QStringLiteral("38000")},
        {QStringLiteral("DIJON"), QStringLiteral("21000")},        {QStringLiteral("ANGERS"), QStringLiteral("49000")},
        {QStringLiteral("NÎMES"), QStringLiteral("30000")},        {QStringLiteral("VILLEURBANNE"), QStringLiteral("69100")},
        {QStringLiteral("CLERMONT-FERRAND"), QStringLiteral("63000")},
        {QStringLiteral("LE MANS"), QStringLiteral("72000")},      {QStringLiteral("AIX-EN-PROVENCE"), QStringLiteral("13090")},
        {QStringLiteral("AIX-EN-PROVENCE"), QStringLiteral("13100")},
        {QStringLiteral("BREST"), QStringLiteral("29200")},        {QStringLiteral("TOURS"), QStringLiteral("37000")},
        {QStringLiteral("AMIENS"), QStringLiteral("80000")},       {QStringLiteral("LIMOGES"), QStringLiteral("87000")},
        {QStringLiteral("ANNECY"), QStringLiteral("74000")},       {QStringLiteral("PERPIGNAN"), QStringLiteral("66000")},
        {QStringLiteral("BESANÇON"), QStringLiteral("25000")},     {QStringLiteral("ORLÉANS"), QStringLiteral("45000")},
        {QStringLiteral("ROUEN"), QStringLiteral("76000")},        {QStringLiteral("CAEN"), QStringLiteral("14000")},
        {QStringLiteral("NANCY"), QStringLiteral("54000")},        {QStringLiteral("METZ"), QStringLiteral("57000")},
    };
    return list;
}

// Hidden entries count, so a folder holding only a hidden file is not empty and createFirm refuses
// it.
bool isEmptyFolder(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// A database name typed by the administrator, quoted as an identifier. Only plain names
// are accepted: it also becomes part of statements that cannot take bound values.
QString databaseIdentifier(const QString &name)
{
    // A letter or underscore, then up to 62 letters, digits, underscores or hyphens: 63 characters
    // at most. For example "cabinet_2" gives "\"cabinet_2\"", while "a b" or "2cab" throws. No
    // double quote can pass, so the quoted result always ends at its closing quote.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw StoreError(StoreError::Usage,
                         QStringLiteral("Nom de base PostgreSQL incorrect : « %1 » (lettres, chiffres, _ et -).").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The server's maintenance database, to create and drop the firm's.
ServerSettings maintenance(const ServerSettings &settings) { return settings.withName(QStringLiteral("postgres")); }

}  // namespace

// Returns true only on the path that issues CREATE DATABASE. An existing empty database returns
// false, so createFirm's cleanup empties it rather than dropping it. The name is checked before
// any connection is made.
bool createServerDatabase(const QString &dataRoot, const ServerSettings &settings)
{
    const QString name = databaseIdentifier(settings.name);
    {
        // The maintenance connection lives only in this block, so it is closed before the firm's
        // own database is opened below.
        Database admin(dataRoot, maintenance(settings));
        // The name is bound against pg_database; an invalid QVariant means no row came back, so
        // the database does not exist yet.
        if (!admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {settings.name}).isValid()) {
            try {
                // Any StoreError from this first form leads to the second attempt, whatever its
                // cause; an error from the second one goes to the caller.
                admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                          "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                               .arg(name));
            } catch (const StoreError &) {
                // A server without that locale: ICU for the character type.
                admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                                          "ICU_LOCALE 'und' LOCALE 'C'")
                               .arg(name));
            }
            return true;
        }
    }
    Database existing(dataRoot, settings);
    // Counts schemas other than public, information_schema and the system ones. The backslash
    // makes the underscore literal, so only names beginning "pg_" are skipped, and a schema named
    // pgadmin still counts.
    const int schemas = existing.scalar(QStringLiteral(
        "SELECT count(*) FROM pg_namespace WHERE nspname NOT IN ('public', 'information_schema') "
        "AND nspname NOT LIKE 'pg\\_%'")).toInt();
    // Every relation of public counts, whether table, sequence, view or index. One of them, or one
    // extra schema, is enough to refuse the database.
    const int objects = existing.scalar(QStringLiteral(
        "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'")).toInt();
    if (schemas > 0 || objects > 0)
        throw StoreError(StoreError::Usage,
                         QStringLiteral("La base PostgreSQL « %1 » existe déjà et n'est pas vide.").arg(settings.name));
    return false;
}

void dropServerDatabase(const QString &dataRoot, const ServerSettings &settings)
{
    // The name is validated and quoted first, as DROP DATABASE cannot take it as a bound value.
    // The statement runs on the maintenance database because a database cannot be dropped from a
    // connection to itself.
    const QString name = databaseIdentifier(settings.name);
    Database admin(dataRoot, maintenance(settings));
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void prepareServerDatabase(Database &db)
{
    // Runs each statement in order; createFirm calls this inside its whole-catalogue transaction,
    // before Schema::createAll.
    for (const QString &sql : SqlDialect::serverPreparation())
        db.exec(sql);
}

void insertSeedRows(Database &db)
{
    // Each seed of the catalogue becomes one INSERT, spelt with the catalogue's own table and
    // field names, and its rows are inserted in one transaction on that seed's database. Example:
    // columns A and B of table T in database X give INSERT INTO x."T" ("A", "B") VALUES (?, ?).
    const Catalogue &cat = Catalogue::instance();
    for (const SeedRows &seed : cat.seeds()) {
        const TableDef *t = cat.table(seed.database, seed.table);
        // An unknown table or field name throws before the seed's transaction starts, so none of
        // that seed's rows is inserted.
        if (!t)
            throw StoreError(StoreError::Usage, QStringLiteral("Table inconnue : %1.%2").arg(seed.database, seed.table));
        QStringList cols, marks;
        QVector<const FieldDef *> fields;
        for (const QString &c : seed.columns) {
            const FieldDef *f = t->field(c);
            if (!f)
                throw StoreError(StoreError::Usage,
                                 QStringLiteral("Champ inconnu : %1.%2.%3").arg(seed.database, seed.table, c));
            fields << f;
            cols << QLatin1Char('"') + f->name + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        // The database alias, lowercased, qualifies the table; the catalogue's names are quoted
        // with their own case.
        const QString sql = QStringLiteral("INSERT INTO %1.\"%2\" (%3) VALUES (%4)")
                                .arg(seed.database.toLower(), t->name, cols.join(QStringLiteral(", ")),
                                     marks.join(QStringLiteral(", ")));
        Transaction tx(db, {seed.database});
        for (const QVariantList &row : seed.rows) {
            QVariantList binds;
            for (int i = 0; i < fields.size(); ++i)
                binds << Database::toStorage(*fields.at(i), row.value(i));
            db.exec(sql, binds);
        }
        // Committed once per seed, after all of its rows.
        tx.commit();
    }
}

void createFirm(const QString &dir, const FirmSetup &setup, const ServerSettings &settings)
{
    const QFileInfo target(dir);
    // A missing path or an empty folder is accepted. An existing file or a non-empty folder is
    // refused before anything is written.
    if (target.exists() && !(target.isDir() && isEmptyFolder(dir)))
        throw StoreError(StoreError::Usage,
                         QStringLiteral("Le dossier %1 existe déjà et n'est pas vide.").arg(QDir::toNativeSeparators(dir)));
    // Everything made from here on is for the firm's staff only.
    const PrivateFiles privateFiles;
    // Only the parent is created here; the firm's folder itself comes from moving the staging
    // folder into place.
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Impossible de créer le dossier %1.").arg(QDir::toNativeSeparators(parent)));
    // Every file of the firm is written under this path until the final move.
    StagingFolder stagingFolder(dir, QStringLiteral("creation"));
    const QString staging = stagingFolder.path();

    // createdDatabase tells the cleanup whether to drop the database or only empty it.
    // serverTouched stays false when createServerDatabase throws, so an existing non-empty
    // database it refused is left alone.
    bool createdDatabase = false;
    bool serverTouched = false;
    try {
        for (const QString &folder : DataRoot::standardFolders())
            if (DataRoot::ensureFolder(staging, folder).isEmpty())
                throw StoreError(StoreError::NoDatabase,
                                 QStringLiteral("Impossible de créer le dossier %1.").arg(staging + QLatin1Char('/') + folder));
        // The blank letter document is written under courriers/modeles of the staging folder.
        if (!letters::placeBlankDocument(DataRoot::resolve(staging, QStringLiteral("courriers/modeles"))))
            throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible d'écrire le document vierge des courriers."));
        if (settings.isServer()) {
            // Runs before settings.write and before the firm's Database is opened. A refusal
            // throws here, with nothing yet to undo on the server.
            createdDatabase = createServerDatabase(staging, settings);
            serverTouched = true;
            settings.write(staging);
        }
        // The starting list is written into the tables folder of the staging folder.
        QList<PostalCodes::Pair> pairs;
        for (const auto &[town, code] : startingPostalCodes())
            pairs.append({town, code});
        if (!PostalCodes::write(DataRoot::resolve(staging, QStringLiteral("tables")), pairs))
            throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible d'écrire la liste des codes postaux."));
        {
            // The connection lives in this block, so it is closed before the folder at dir is
            // removed or the staging folder moved.
            Database db(staging, settings);
            // On a server the whole catalogue is one transaction (its DDL is transactional):
            // a creation killed half-way leaves the database as empty as it found it, and a
            // new creation accepts it. On SQLite the staging folder plays that part.
            std::optional<Transaction> whole;
            if (settings.isServer())
                whole.emplace(db);
            // Preparation falls within the same transaction as the tables and seed rows.
            if (settings.isServer())
                prepareServerDatabase(db);
            Schema::createAll(db);
            insertSeedRows(db);
            // Administrator account with serial number 1. ACCES_CLIENTS, ACCES_POLICES and
            // ACCES_COMPTA are set to 'Total', and the name and hash are bound exactly as given in
            // setup.
            db.exec(QStringLiteral("INSERT INTO login.LOGIN (NUM_SERIE, UTILISATEUR, MOT_DE_PASSE, ADMINISTRATEUR, "
                                   "ACCES_CLIENTS, ACCES_POLICES, ACCES_COMPTA) VALUES (1, ?, ?, 'Oui', 'Total', "
                                   "'Total', 'Total')"),
                    {setup.adminName, setup.adminPasswordHash});
            if (whole)
                whole->commit();
        }
        // An empty folder at dir was accepted at the start; it is removed here so the staging
        // folder can take its name.
        if (target.exists() && !QDir(dir).removeRecursively())
            throw StoreError(StoreError::NoDatabase,
                             QStringLiteral("Impossible de remplacer le dossier vide %1.").arg(QDir::toNativeSeparators(dir)));
        if (!stagingFolder.moveIntoPlace(target.absoluteFilePath()))
            throw StoreError(StoreError::NoDatabase,
                             QStringLiteral("Impossible de créer le dossier %1.").arg(QDir::toNativeSeparators(dir)));
    } catch (...) {
        // Nothing is undone on the server when the error came before createServerDatabase
        // returned, or on SQLite settings.
        if (serverTouched) {
            // Leave the server as it was: the database made here goes, and an existing
            // empty one loses what was put in it.
            try {
                if (createdDatabase)
                    dropServerDatabase(staging, settings);
                else {
                    // Connects to the existing database with the same settings. Each catalogue
                    // alias names a schema, which is dropped with everything in it, followed by
                    // the named functions, collation and extension.
                    Database db(staging, settings);
                    for (const QString &alias : Catalogue::instance().databases())
                        db.exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(alias));
                    db.exec(QStringLiteral("DROP FUNCTION IF EXISTS public.fold(text)"));
                    db.exec(QStringLiteral("DROP FUNCTION IF EXISTS public.ardane_move_identity()"));
                    db.exec(QStringLiteral("DROP COLLATION IF EXISTS public.fr"));
                    db.exec(QStringLiteral("DROP EXTENSION IF EXISTS unaccent"));
                }
            } catch (const StoreError &) {
                // The first error is the one to report.
            }
        }
        // Rethrows the original exception, whatever its type, once the cleanup is done.
        throw;
    }
}

}  // namespace store
