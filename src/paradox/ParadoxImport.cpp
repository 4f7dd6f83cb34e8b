/*
 * Imports an old firm's table files into a new firm that is still empty. importOldFirm first
 * refuses a firm whose clients, policies or accounting table already holds rows. findTables then
 * walks the Tables and Archives folders, lists each table file the catalogue knows, and records
 * every other table or folder in the skipped list. Each found table goes through importTable,
 * which reads it with ParadoxTable, matches its fields by name to the catalogue's, converts every
 * value with convert and writes the rows in one transaction per table. copyTree then copies the
 * files under any Courriers folder, and its counts and failures go into the same ImportResult.
 */
#include "paradox/ParadoxImport.h"

#include "paradox/ParadoxTable.h"
#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/RowWriter.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "store/TermRunDatabases.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>

#include <cmath>
#include <optional>

namespace paradox {

namespace {

// One table file to import. path is absolute, alias is the database the rows go to, and model is
// the catalogue database whose table definition they follow. The two differ only for term runs,
// where model is TermRunDatabases::TemplateDatabase.
struct FoundTable {
    QString path;
    QString source;     // relative to the old root, as found
    QString alias;      // target database
    QString model;      // catalogue database of its tables
    QString name;       // upper case, from the file name
};

// The entries of `dir` named `name` in any case (a copy from another system may hold
// "Tables" and "TABLES" side by side).
QStringList childrenNamed(const QString &dir, const QString &name, QDir::Filters filters)
{
    // Symbolic links are filtered out of the listing, so a link named like the folder is not
    // returned. Sorting by name keeps the order of several matches stable from one run to the
    // next.
    QStringList found;
    const QDir d(dir);
    for (const QString &entry : d.entryList(filters | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            found << d.filePath(entry);
    return found;
}

// The suffix test ignores case, so "CLIENTS.DB" and "clients.db" both count, while memo files
// (".MB") and any other files do not.
bool isTableFile(const QFileInfo &fi) { return fi.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0; }

// Adds each table file lying directly in `folder` whose upper-cased base name the catalogue knows
// under `model`; subfolders are not entered here. Unknown tables go to `skipped` with their source
// path. Sorting ignores case, so tables are taken in alphabetical order whatever their case.
void collectFolder(const QString &oldRoot, const QString &folder, const QString &alias, const QString &model,
                   QList<FoundTable> &found, QStringList &skipped)
{
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase)) {
        if (!isTableFile(fi))
            continue;
        // The path relative to the old root is what reports and the progress callback show.
        const QString source = QDir(oldRoot).relativeFilePath(fi.absoluteFilePath());
        const QString name = fi.completeBaseName().toUpper();
        if (!store::Catalogue::instance().table(model, name)) {
            skipped << QStringLiteral("%1 : table inconnue de la base %2, non importée").arg(source, alias);
            continue;
        }
        found << FoundTable{fi.absoluteFilePath(), source, alias, model, name};
    }
}

// Throws when the old root has no Tables folder in any case; Archives folders are optional. Each
// subfolder of Tables becomes the alias of the same name in lower case, and each subfolder of
// Archives gets the prefix "archive_" as well, so "Archives/CLIENTS" gives "archive_clients". Term
// runs are registered in db here, before any table is imported.
QList<FoundTable> findTables(const QString &oldRoot, store::Database &db, QStringList &skipped)
{
    QList<FoundTable> found;
    const QStringList known = store::Catalogue::instance().databases();
    const QStringList tables = childrenNamed(oldRoot, QStringLiteral("Tables"), QDir::Dirs);
    if (tables.isEmpty())
        throw store::StoreError(store::StoreError::NoDatabase,
                                QStringLiteral("Le dossier %1 n'a pas de dossier Tables : ce n'est pas un ancien cabinet.")
                                    .arg(QDir::toNativeSeparators(oldRoot)));
    // Each top folder is paired with the prefix of its aliases. The Tables folders come first, so
    // current databases are imported before archived ones.
    QList<std::pair<QString, QString>> tops;
    for (const QString &t : tables)
        tops.append({t, QString()});
    for (const QString &a : childrenNamed(oldRoot, QStringLiteral("Archives"), QDir::Dirs))
        tops.append({a, QStringLiteral("archive_")});
    for (const auto &[top, prefix] : tops) {
        for (const QFileInfo &sub : QDir(top).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                            QDir::Name | QDir::IgnoreCase)) {
            const QString alias = prefix + sub.fileName().toLower();
            const QString source = QDir(oldRoot).relativeFilePath(sub.absoluteFilePath());
            // Only the quiterm folder under Tables is treated as holding one folder per term run.
            // A run whose name isRunName accepts becomes its own database, and its tables are
            // checked against the template database. Files lying directly in quiterm are never
            // collected.
            if (prefix.isEmpty() && alias == QLatin1String("quiterm")) {
                for (const QFileInfo &run : QDir(sub.absoluteFilePath()).entryInfoList(
                         QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase)) {
                    const QString runName = run.fileName().toLower();
                    if (!store::TermRunDatabases::isRunName(runName)) {
                        skipped << QStringLiteral("%1 : dossier inconnu, non importé")
                                       .arg(QDir(oldRoot).relativeFilePath(run.absoluteFilePath()));
                        continue;
                    }
                    store::TermRunDatabases::registerRun(db, runName);
                    collectFolder(oldRoot, run.absoluteFilePath(), runName, store::TermRunDatabases::TemplateDatabase,
                                  found, skipped);
                }
                continue;
            }
            // An alias the catalogue does not list is skipped whole, and this includes "archive_"
            // aliases the catalogue lacks.
            if (!known.contains(alias)) {
                skipped << QStringLiteral("%1 : base inconnue, non importée").arg(source);
                continue;
            }
            // The login folder is skipped before any of its files is opened, so the old account
            // table is never read.
            if (alias == QLatin1String("login")) {
                skipped << QStringLiteral("%1 : comptes d'utilisateurs non repris (les anciens mots de passe ne sont jamais lus) : "
                                          "recréez-les dans le nouveau cabinet")
                               .arg(source);
                continue;
            }
            collectFolder(oldRoot, sub.absoluteFilePath(), alias, alias, found, skipped);
            // Folders inside a database folder are not descended into. Each one is reported so the
            // user sees what was left behind.
            for (const QFileInfo &inner : QDir(sub.absoluteFilePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                skipped << QStringLiteral("%1 : dossier non importé").arg(QDir(oldRoot).relativeFilePath(inner.absoluteFilePath()));
        }
    }
    return found;
}

// The old value as the catalogue field stores it, or the reason it cannot be.
std::optional<QVariant> convert(const QVariant &value, const OldField &from, const store::FieldDef &to, QString *reason)
{
    using store::FieldType;
    // A null value (a field ParadoxTable left empty) stays null for every field type except Float,
    // which becomes 0.0.
    if (value.isNull()) {
        // An empty amount is 0.
        if (to.type == FieldType::Float)
            return QVariant(0.0);
        return QVariant();
    }
    // Numeric and boolean variants convert directly (true gives 1). Text is trimmed and a decimal
    // comma read as a point, so " 12,50 " gives 12.5. Returns false when the text is not a number,
    // which also covers BCD values that read delivers as text.
    auto asNumber = [&](double *out) {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Bool) {
            *out = value.toDouble();
            return true;
        }
        bool ok = false;
        *out = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok;
    };
    switch (to.type) {
    case FieldType::Text: {
        // A date going into a text field is written as dd/MM/yyyy, so 3 March 2001 becomes
        // "03/03/2001".
        QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                          : value.toString();
        // Trailing blanks are padding; anything longer than the field would be cut.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        // A width of 0 means no limit. The width is checked after the trailing blanks are cut, so
        // "ABC   " fits a field of width 3.
        if (to.width > 0 && text.size() > to.width) {
            *reason = QStringLiteral("texte de %1 caractères pour %2 au plus").arg(text.size()).arg(to.width);
            return std::nullopt;
        }
        return QVariant(text);
    }
    case FieldType::Memo:
        return QVariant(value.toString());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        double d = 0;
        // Rejects non-numbers, fractions such as 12.5, and magnitudes above 9.2e15, which keeps
        // the qint64 cast below in range.
        if (!asNumber(&d) || d != std::floor(d) || std::fabs(d) > 9.2e15) {
            *reason = QStringLiteral("« %1 » n'est pas un nombre entier").arg(value.toString());
            return std::nullopt;
        }
        return QVariant(qint64(d));
    }
    case FieldType::Float: {
        double d = 0;
        // The number is rounded through Money, so the stored double is the amount to four
        // decimals.
        if (!asNumber(&d)) {
            *reason = QStringLiteral("« %1 » n'est pas un nombre").arg(value.toString());
            return std::nullopt;
        }
        // When Money::fromDouble throws StoreError, its text becomes the row's rejection reason
        // instead of ending the whole table.
        try {
            // Exactly the amount the old table meant, to the ten-thousandth.
            return QVariant(store::Money::fromDouble(d).toDouble());
        } catch (const store::StoreError &e) {
            *reason = e.text();
            return std::nullopt;
        }
    }
    // Text counts as true only for O, T, 1 or OUI, after trimming and upper-casing. Any other
    // text, "N" and "0" included, gives false rather than a rejection.
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return value;
        if (const QString t = value.toString().trimmed().toUpper(); t == QLatin1String("O") || t == QLatin1String("T")
                                                                     || t == QLatin1String("1") || t == QLatin1String("OUI"))
            return QVariant(true);
        return QVariant(false);
    // Date, Time and DateTime accept their own type, or a type they can be cut from or extended to
    // (a date gets midnight). Any other type breaks out of the switch to the rejection after it.
    case FieldType::Date:
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        break;
    case FieldType::Time:
        if (value.typeId() == QMetaType::QTime)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().time());
        break;
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        break;
    // Bytes are kept as they are; any other value is stored as its UTF-8 text.
    case FieldType::Blob:
        return QVariant(value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8());
    }
    *reason = QStringLiteral("valeur %1 « %2 » illisible comme %3").arg(from.typeName(), value.toString(), QStringLiteral("date ou heure"));
    return std::nullopt;
}

// Returns a report even when nothing is written. An unreadable file, or a table with no field name
// in common with the catalogue, returns early with one rejection line and no transaction opened.
// def is not null here, because collectFolder only lists tables the catalogue knows. Each row is
// converted in full before it is written, so it is either written whole or rejected with the first
// problem found.
TableImport importTable(store::Database &db, const FoundTable &found)
{
    TableImport r;
    r.source = found.source;
    r.database = found.alias;
    r.table = found.name;
    const store::TableDef *def = store::Catalogue::instance().table(found.model, found.name);

    ParadoxTable old;
    if (const QString error = old.open(found.path); !error.isEmpty()) {
        r.rejections << QStringLiteral("table illisible : %1").arg(error);
        return r;
    }
    // Old field index -> catalogue field index.
    QVector<int> target(old.fields().size(), -1);
    QStringList columns;
    QVector<const store::FieldDef *> targetFields;
    // Old names, upper-cased by ParadoxTable, are matched through fieldIndex; names that do not
    // match go to unknownFields. columns holds each catalogue field once, in the order of its old
    // field, so target[i] is the position in the written row. For example, old fields NOM, X and
    // ADRESSE give target {0, -1, 1}.
    for (int i = 0; i < old.fields().size(); ++i) {
        const int j = def->fieldIndex(old.fields().at(i).name);
        if (j < 0) {
            r.unknownFields << old.fields().at(i).name;
            continue;
        }
        // The later duplicate keeps target -1 and is ignored without being listed as unknown.
        if (columns.contains(def->fields[size_t(j)].name))
            continue;   // a field named twice: the first one counts
        target[i] = int(columns.size());
        columns << def->fields[size_t(j)].name;
        targetFields << &def->fields[size_t(j)];
    }
    if (columns.isEmpty()) {
        r.rejections << QStringLiteral("aucun champ commun avec la table du catalogue");
        return r;
    }

    // A missing database is created from its model catalogue database. This is how a term run
    // registered during findTables gets its tables.
    if (!db.databaseExists(found.alias))
        store::Schema::createDatabase(db, found.model, found.alias);
    // Each table runs in its own transaction on its alias, committed only after every row and the
    // counter are done.
    store::Transaction tx(db, {found.alias});
    // A failed row leaves the rest of the table's transaction usable on the server too.
    store::RecoverableStatements recoverable(db);
    // The delivered rows of a new firm give way to the firm's own.
    db.exec(QStringLiteral("DELETE FROM %1.%2").arg(found.alias, def->name));
    // The writer takes values in the order of `columns`, so each row built below must have that
    // length and order.
    store::RowWriter writer(db, found.alias, def->name, columns, store::RowWriter::Insert, store::RowWriter::Values::Typed, 1);
    QVector<QVariant> values;
    QVector<QString> problems;
    QVariantList row;
    // Every rejection adds to r.rejected, but only the first MaxListedRejections are listed. Line
    // numbers are 1-based, so record index 11 is reported as "ligne 12".
    auto reject = [&r](int line, const QString &reason) {
        ++r.rejected;
        if (r.rejections.size() < MaxListedRejections)
            r.rejections << QStringLiteral("ligne %1 : %2").arg(line).arg(reason);
    };
    for (int index = 0; index < old.recordCount(); ++index) {
        ++r.read;
        QString error;
        if (!old.read(index, values, problems, &error)) {
            reject(index + 1, error);
            continue;
        }
        // A fresh row of nulls for each record, so no value carries over from the record before.
        row = QVariantList(columns.size());
        QString reason;
        for (int i = 0; i < values.size() && reason.isEmpty(); ++i) {
            if (target[i] < 0)
                continue;
            const store::FieldDef &field = *targetFields[target[i]];
            // A problem ParadoxTable reported for a mapped field rejects the row before any
            // conversion. A problem in an unmapped field is skipped by the test above and does not
            // reject the row.
            if (!problems[i].isEmpty()) {
                reason = problems[i] + QStringLiteral(" dans ") + field.name;
                break;
            }
            QString why;
            const std::optional<QVariant> v = convert(values[i], old.fields().at(i), field, &why);
            if (!v)
                reason = why + QStringLiteral(" dans ") + field.name;
            else
                row[target[i]] = *v;
        }
        if (!reason.isEmpty()) {
            reject(index + 1, reason);
            continue;
        }
        // A StoreError from the writer rejects only this row, with its details on one line, and
        // the loop goes on to the next record.
        try {
            writer.write(row);
            ++r.written;
        } catch (const store::StoreError &e) {
            reject(index + 1, e.details().isEmpty() ? e.text() : e.text() + QStringLiteral(" (") + e.details().simplified() + QLatin1Char(')'));
        }
    }
    // The counter goes on after the greatest number the old table gave.
    if (const QString autoInc = def->autoIncField(); !autoInc.isEmpty()) {
        // The counter is raised to the larger of the greatest imported value and the header's last
        // number. For example, rows up to 120 with a header counter of 135 give 135, so numbers
        // the old table already gave are not given again. An empty table gives a null max, read as
        // 0.
        const qint64 greatest = db.scalar(QStringLiteral("SELECT max(%1) FROM %2.%3").arg(autoInc, found.alias, def->name)).toLongLong();
        db.raiseAutoIncrementCounter(found.alias, def->name, qMax(greatest, old.autoIncrement()));
    }
    // Nothing from this table is committed before this point, and that includes the DELETE of the
    // delivered rows.
    tx.commit();
    return r;
}

// Copies the files of `from` into `to`, folders included; an existing file is left as it is.
void copyTree(const QString &from, const QString &to, ImportResult &result)
{
    // Hidden files are included and symbolic links are filtered out. The isSymLink test below
    // skips any link that the iterator still returns.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).isSymLink())
            continue;   // never a file outside the old folder
        const QString relative = QDir(from).relativeFilePath(file);
        QString folder = to;
        // Each folder of the relative path is made under `to` one level at a time through
        // ensureFolder. For example, "modeles/2001/lettre.doc" makes modeles and then 2001. A file
        // at the top has the path "." and makes no folder.
        const QStringList parts = QFileInfo(relative).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString &part : parts)
            if (part != QLatin1String("."))
                folder = store::DataRoot::ensureFolder(folder, part);
        const QString dest = QDir(folder).filePath(QFileInfo(file).fileName());
        // A file is never overwritten. An existing destination, an empty folder from ensureFolder
        // or a failed copy each puts the file in fileProblems, marked "déjà présent" when the
        // destination exists.
        if (folder.isEmpty() || QFileInfo::exists(dest) || !QFile::copy(file, dest))
            result.fileProblems << QStringLiteral("%1 : non copié%2").arg(relative, QFileInfo::exists(dest) ? QStringLiteral(" (déjà présent)") : QString());
        else
            ++result.copiedFiles;
    }
}

}  // namespace

QString TableImport::summary() const
{
    return QStringLiteral("%1.%2 : %3 lue(s), %4 écrite(s), %5 rejetée(s)").arg(database, table).arg(read).arg(written).arg(rejected);
}

// Both refusals throw before anything is written: a missing old root, or any row in the clients,
// policies or accounting table. Tables are imported in the order findTables gives. progress
// receives the count already done and the total, and returning false stops before the next table,
// leaving the earlier tables committed. The letters are copied even after such a stop.
ImportResult importOldFirm(const QString &oldRoot, store::Database &db, const ImportProgress &progress)
{
    if (!QFileInfo(oldRoot).isDir())
        throw store::StoreError(store::StoreError::NoDatabase,
                                QStringLiteral("Le dossier %1 est introuvable.").arg(QDir::toNativeSeparators(oldRoot)));
    for (const auto &[alias, table] : {std::pair{"clients", "CLIENTS"}, std::pair{"polices", "POLICES"}, std::pair{"compta", "COMPTA"}})
        if (db.scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(QLatin1String(alias), QLatin1String(table))).toLongLong() > 0)
            throw store::StoreError(store::StoreError::Refused,
                                    QStringLiteral("Le cabinet %1 contient déjà des données : importez dans un cabinet vide créé par "
                                                   "« ardo-admin init ».")
                                        .arg(QDir::toNativeSeparators(db.dataRoot())));
    ImportResult result;
    // The root is made absolute, so relative sources are computed against the same base as the
    // absolute file paths.
    const QList<FoundTable> found = findTables(QFileInfo(oldRoot).absoluteFilePath(), db, result.skipped);
    int done = 0;
    for (const FoundTable &t : found) {
        if (progress && !progress(t.source, done, int(found.size()))) {
            result.skipped << QStringLiteral("import interrompu avant %1").arg(t.source);
            break;
        }
        result.tables << importTable(db, t);
        ++done;
    }
    // Every Courriers folder, in any case, is copied into the one courriers folder, so when two
    // hold the same file the first copy stays.
    for (const QString &letters : childrenNamed(oldRoot, QStringLiteral("Courriers"), QDir::Dirs))
        copyTree(letters, store::DataRoot::ensureFolder(db.dataRoot(), QStringLiteral("courriers")), result);
    return result;
}

}  // namespace paradox
