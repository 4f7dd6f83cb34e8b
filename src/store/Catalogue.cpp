/*
 * Builds the catalogue once from each catalogue file's contributions and answers lookups of
 * tables, fields and indexes by name without regard to case. Every lookup walks its vector in
 * order, and the first match wins. The pointers it returns point into the catalogue's own vectors,
 * which stay valid because the one instance is static and const once built.
 */
#include "store/Catalogue.h"

namespace store {

// Parts are split on ';' and empty parts are dropped. simplified() collapses runs of spaces, so "
// echeance   desc" gives {"ECHEANCE", true}. A second word other than DESC, such as ASC, gives
// ascending, and any further words are ignored.
QList<OrderField> parseFieldList(const QString &fields)
{
    QList<OrderField> result;
    for (const QString &part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        // A part made only of spaces simplifies to "" and splits into [""], which is skipped here.
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        OrderField f;
        f.name = words.first().toUpper();
        f.descending = words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        result << f;
    }
    return result;
}

const FieldDef *TableDef::field(const QString &fieldName) const
{
    for (const FieldDef &f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

int TableDef::fieldIndex(const QString &fieldName) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const IndexDef *TableDef::index(const QString &indexName) const
{
    for (const IndexDef &ix : indexes)
        if (ix.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

// The first AutoInc field is returned; an empty string means the table has none.
QString TableDef::autoIncField() const
{
    for (const FieldDef &f : fields)
        if (f.type == FieldType::AutoInc)
            return f.name;
    return {};
}

// The order of these calls is the order of tables() and therefore of databases(), so the archive
// copies come after the live databases.
Catalogue::Catalogue()
{
    catalogue::addConfigurationTables(*this);
    catalogue::addCodesTables(*this);
    catalogue::addClientsTables(*this);
    catalogue::addPolicesTables(*this);
    catalogue::addComptaTables(*this);
    catalogue::addQuitermTables(*this);
    catalogue::addSinistresTables(*this);
    catalogue::addAnimationTables(*this);
    catalogue::addArchiveTables(*this);
    catalogue::addSeeds(*this);
}

const Catalogue &Catalogue::instance()
{
    // The catalogue is built on the first call only, and that first build is thread-safe under
    // C++11.
    static const Catalogue catalogue;
    return catalogue;
}

const TableDef *Catalogue::table(const QString &database, const QString &name) const
{
    for (const TableDef &t : m_tables)
        if (t.database.compare(database, Qt::CaseInsensitive) == 0
            && t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

std::vector<const TableDef *> Catalogue::tablesOf(const QString &database) const
{
    std::vector<const TableDef *> result;
    for (const TableDef &t : m_tables)
        if (t.database.compare(database, Qt::CaseInsensitive) == 0)
            result.push_back(&t);
    return result;
}

// Aliases are listed in the order they first appear among the tables.
QStringList Catalogue::databases() const
{
    QStringList result;
    for (const TableDef &t : m_tables)
        if (!result.contains(t.database))
            result << t.database;
    return result;
}

// For example, "ARCHIVE_Compta" becomes "archives/compta", because mid(8) drops the
// eight-character "archive_" prefix.
QString Catalogue::folderOf(const QString &database)
{
    const QString alias = database.toLower();
    if (alias.startsWith(QLatin1String("archive_")))
        return QStringLiteral("archives/") + alias.mid(8);
    return QStringLiteral("tables/") + alias;
}

}  // namespace store
