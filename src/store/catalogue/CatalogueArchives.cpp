#include "store/Catalogue.h"

// The archive databases hold the same tables as their live databases: a client or policy
// file leaves the working tables by moving into them, and comes back the same way. Each
// archive table is therefore built from the live description, which every other catalogue
// file has added before this one runs, so the two can never drift apart.
//
// What differs from the live table:
// - the database alias ("archive_" + the live alias);
// - archived clients (CLIENTS) and policies (POLICES of the policy database, not the
//   bank's) carry who archived them, why and when (ARCHIVE_PAR, TYPE_ARCH, DATE_ARCH),
//   with orders on ARCHIVE_PAR and DATE_ARCH for the archive browser;
// - no index is unique. The archive gathers files over the years, including what older
//   archives held (the browser even has a "duplicate" archive type), and a restored file
//   may be renumbered in place; a live table keeps its numbers unique, the archive only
//   records them;
// - every link the archive moves run on has an index, also where the live table reads
//   the same rows in another way.
// Index names are kept, so a cursor asks the archive for the same order as the live table.
//
// Auto-increment fields stay auto-increment: a move inserts the row with the numbers it
// already has (receipt numbers, NUM_SERIE), which the table accepts, and a row added
// without one is numbered by the table.

namespace store::catalogue {

namespace {

QStringList leadingFields(const QString &fieldList)
{
    QStringList names;
    for (const QString &part : fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // An entry may carry a direction after the name ("ECHEANCE DESC").
        const QString name = part.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool isServedBy(const IndexDef &index, const QStringList &fields)
{
    const QStringList indexFields = leadingFields(index.fields);
    if (indexFields.size() < fields.size())
        return false;
    for (int i = 0; i < fields.size(); ++i)
        if (indexFields.at(i).compare(fields.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Adds an index on `fieldList` ("ORD_" + the fields joined by "_") unless one of the
// table's indexes already begins with those fields, or the table lacks one of them.
void ensureIndex(TableDef &table, const QString &fieldList)
{
    const QStringList fields = leadingFields(fieldList);
    if (fields.isEmpty())
        return;
    for (const QString &f : fields)
        if (!table.field(f))
            return;
    for (const IndexDef &index : table.indexes)
        if (isServedBy(index, fields))
            return;
    const QString name = QStringLiteral("ORD_") + fields.join(QLatin1Char('_')).toUpper();
    if (table.index(name))
        return;
    table.indexes.push_back({name, fields.join(QLatin1Char(';'))});
}

void addArchiveFields(TableDef &table)
{
    table.fields.push_back(text("ARCHIVE_PAR", 30));   // the user name as typed at login
    table.fields.push_back(text("TYPE_ARCH", 10));     // "ARCHIV", "SUPPR", "DOUBL"
    table.fields.push_back(dateTime("DATE_ARCH"));
    ensureIndex(table, QStringLiteral("DATE_ARCH"));
    ensureIndex(table, QStringLiteral("ARCHIVE_PAR"));
}

// The archive description of a live table: same fields, same index names, no unique
// index, moved to the archive database.
TableDef archiveOf(const TableDef &live, int tag)
{
    TableDef archive = live;
    archive.database = QStringLiteral("archive_") + live.database.toLower();
    archive.tag = tag;
    for (IndexDef &index : archive.indexes)
        index.unique = false;
    return archive;
}

struct ArchiveCopy {
    const char *database;    // live alias
    const char *table;
    QStringList links;       // field lists the archive moves read this table by
    bool archiveFields = false;
    const char *defaultOrder = nullptr;  // when the archive is read in another order
};

}  // namespace

void addArchiveTables(Catalogue &c)
{
    const QStringList byClient{QStringLiteral("NUM_CLIENT")};
    const QStringList byPolicy{QStringLiteral("NUM_POLICE")};

    const ArchiveCopy copies[] = {
        // Archived clients are listed in the order they were archived.
        {"clients", "CLIENTS", byClient, true, "DATE_ARCH"},
        {"clients", "CONTACT", byClient},
        {"clients", "DISPONIBILITES", byClient},
        {"clients", "PARRAIN", byClient},
        {"clients", "PERMIS", byClient},
        {"clients", "RELATIONS", byClient},

        // Archived policies are read by number, and by client when a client comes back.
        {"polices", "POLICES", {QStringLiteral("NUM_POLICE"), QStringLiteral("NUM_CLIENT")},
         true, "NUM_POLICE"},
        {"polices", "AVENANTS", byPolicy},
        {"polices", "GARANTIES", byPolicy},
        {"polices", "HISTORIQUE_AVTS", byPolicy},
        {"polices", "HISTORIQUE_BONUS", byPolicy},
        {"polices", "POLLICIT", byPolicy},

        // Receipts follow their policy; the account and its lines follow the client,
        // whose account number is rewritten when a file comes back under a new number.
        {"compta", "COMPTA", {QStringLiteral("NUM_POLICE"), QStringLiteral("NUM_COMPTE")}},
        {"compta", "COMPTAR", {QStringLiteral("NUM_POLICE"), QStringLiteral("NUM_COMPTE")}},
        {"compta", "NCOMPTE", {QStringLiteral("NUM_CLIENT"), QStringLiteral("NUM_COMPTE")}},
        {"compta", "PAIEMENT", {QStringLiteral("NUM_COMPTE")}},

        // HOBBIES.NUM_CLIENT holds the family member's NUM.
        {"famille", "FAMILLE", byClient},
        {"famille", "HOBBIES", byClient},

        {"banques", "BANQUES", byClient},
        {"banques", "POLICES", {QStringLiteral("NUM_COMPTE")}},

        {"animation", "actions", byClient},
        {"animation", "contacts", byClient},
        {"animation", "courriers", byClient},
    };

    // Descriptions are built first and added afterwards: adding to the catalogue moves
    // its tables, so no pointer into it may be held across an add. A live table missing
    // from the catalogue has no archive copy.
    std::vector<TableDef> archives;
    for (const ArchiveCopy &copy : copies) {
        const TableDef *live = c.table(QString::fromLatin1(copy.database),
                                       QString::fromLatin1(copy.table));
        if (!live)
            continue;
        TableDef archive = archiveOf(*live, 0);
        if (copy.archiveFields)
            addArchiveFields(archive);
        for (const QString &link : copy.links)
            ensureIndex(archive, link);
        if (copy.defaultOrder)
            archive.defaultOrder = QString::fromLatin1(copy.defaultOrder);
        archives.push_back(std::move(archive));
    }

    // Claims are never archived, but the archive folder of the claim database exists
    // beside the others with the same tables. Nothing opens it at start-up.
    for (const TableDef *live : c.tablesOf(QStringLiteral("sinistres")))
        archives.push_back(archiveOf(*live, 1));

    for (TableDef &archive : archives)
        c.add(std::move(archive));
}

}  // namespace store::catalogue
