#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The table catalogue: every table of every database of a data root, described once.
// The same description creates a new data root, checks an existing one, and feeds the
// report generator's tree and the index tool's list.

namespace store {

enum class FieldType {
    Text,      // fixed maximum width in characters (width > 0)
    Memo,      // unbounded text; `rich` marks formatted text (HTML)
    SmallInt,
    Integer,
    AutoInc,   // assigned by the table on first post, never reused
    Float,     // double precision; amounts are computed through Money
    Boolean,
    Date,      // ISO "yyyy-MM-dd"
    Time,      // ISO "HH:mm:ss"
    DateTime,  // ISO "yyyy-MM-ddTHH:mm:ss"
    Blob,
};

struct FieldDef {
    QString name;          // upper case as the tables name it
    FieldType type = FieldType::Text;
    int width = 0;         // characters, for Text only
    bool rich = false;     // Memo holding formatted text
};

struct IndexDef {
    QString name;          // "IDX_NOM"; unique within its table (created as TABLE__NAME)
    QString fields;        // "NOM;PRENOM"; a field may be followed by " DESC"
    bool unique = false;
    bool caseInsensitive = true;  // text fields compare without regard to case or accents
};

struct TableDef {
    QString database;      // alias: "clients", "archive_polices", "quiterm_modele"
    QString name;          // "CLIENTS"
    std::vector<FieldDef> fields;
    QString primaryKey;    // field list, "NUM_SERIE" or "NUM_CLIENT;NUM"; may be empty
    std::vector<IndexDef> indexes;
    QString defaultOrder;  // field list or index name used when a cursor names none
    int tag = 0;           // 0 opened at start-up, 1 opened on demand

    const FieldDef *field(const QString &fieldName) const;
    int fieldIndex(const QString &fieldName) const;
    const IndexDef *index(const QString &indexName) const;
    QString autoIncField() const;
};

// One field of an order or index field list: "ECHEANCE DESC" -> {"ECHEANCE", true}.
struct OrderField {
    QString name;
    bool descending = false;
};
QList<OrderField> parseFieldList(const QString &fields);

// Rows delivered with a new data root (single rows of the configuration tables,
// the code lists of the `codes` database, ...).
struct SeedRows {
    QString database;
    QString table;
    QStringList columns;
    std::vector<QVariantList> rows;
};

class Catalogue
{
public:
    static const Catalogue &instance();

    const std::vector<TableDef> &tables() const { return m_tables; }
    const TableDef *table(const QString &database, const QString &name) const;
    std::vector<const TableDef *> tablesOf(const QString &database) const;
    QStringList databases() const;   // every alias the catalogue knows, in order
    const std::vector<SeedRows> &seeds() const { return m_seeds; }

    // Folder of a database relative to the data root: "tables/clients", "archives/compta".
    static QString folderOf(const QString &database);

    void add(TableDef table) { m_tables.push_back(std::move(table)); }
    void addSeed(SeedRows seed) { m_seeds.push_back(std::move(seed)); }

private:
    Catalogue();
    std::vector<TableDef> m_tables;
    std::vector<SeedRows> m_seeds;
};

// Each file of store/catalogue/ contributes the tables of its databases.
namespace catalogue {
void addConfigurationTables(Catalogue &c);   // login, configuration, evenements
void addCodesTables(Catalogue &c);           // codes, codes_cab
void addClientsTables(Catalogue &c);         // clients, famille, banques
void addPolicesTables(Catalogue &c);         // polices
void addComptaTables(Catalogue &c);          // compta
void addQuitermTables(Catalogue &c);         // quiterm_modele (term-run tables)
void addSinistresTables(Catalogue &c);       // sinistres
void addAnimationTables(Catalogue &c);       // animation
void addArchiveTables(Catalogue &c);         // archive_* copies, after the live ones
void addSeeds(Catalogue &c);                 // rows of a new data root
}

// Short builders that keep the catalogue files readable.
inline FieldDef text(const char *name, int width) { return {name, FieldType::Text, width}; }
inline FieldDef memo(const char *name) { return {name, FieldType::Memo}; }
inline FieldDef richMemo(const char *name) { return {name, FieldType::Memo, 0, true}; }
inline FieldDef smallInt(const char *name) { return {name, FieldType::SmallInt}; }
inline FieldDef integer(const char *name) { return {name, FieldType::Integer}; }
inline FieldDef autoInc(const char *name) { return {name, FieldType::AutoInc}; }
inline FieldDef real(const char *name) { return {name, FieldType::Float}; }
inline FieldDef boolean(const char *name) { return {name, FieldType::Boolean}; }
inline FieldDef date(const char *name) { return {name, FieldType::Date}; }
inline FieldDef timeOfDay(const char *name) { return {name, FieldType::Time}; }
inline FieldDef dateTime(const char *name) { return {name, FieldType::DateTime}; }
inline FieldDef blob(const char *name) { return {name, FieldType::Blob}; }

}  // namespace store
