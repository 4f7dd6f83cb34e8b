#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace store {
class Database;
}

namespace letters {

// One current record a merge reads: the table's name cut at its first full stop and in
// lower case ("clients"), its database in lower case, its fields in table order and
// their values as the letter shows them (dates as dd/mm/yyyy, numbers with ".").
struct SourceTable {
    QString table;
    QString database;
    QStringList fields;                 // upper case, table order
    QHash<QString, QString> values;     // by upper-case field name

    bool hasField(const QString &field) const { return values.contains(field.toUpper()); }
    QString value(const QString &field) const { return values.value(field.toUpper()); }
};

// What a letter is written about: the client, policy, claim or receipt of the screen it
// was asked from. Empty members are not read.
struct MergeSubject {
    int client = 0;
    QString policy;
    int claimSerial = 0;     // SINISTRES.NUM_SERIE
    int receiptSerial = 0;   // COMPTA.NUM_SERIE
};

// The registry of source tables: the current records of the tables the screen shows,
// in a fixed order (the claim or receipt first, then its policy, its client, the firm's
// own details). The database `login` is never a source.
class MergeSources
{
public:
    // Reads the rows of `subject` (and the policy and client they lead to). Throws
    // LetterError when the subject does not exist.
    static MergeSources forSubject(store::Database &db, const MergeSubject &subject);

    // Adds a record by hand (tests, batch callers such as due notices that walk their own
    // rows); an entry for the same table and database already there wins.
    void add(const SourceTable &table);
    void replace(const SourceTable &table);   // the entry of that table and database becomes `table`

    const std::vector<SourceTable> &tables() const { return m_tables; }
    const SourceTable *find(const QString &table, const QString &database) const;

    // The client the subject belongs to (0 when none).
    int clientNumber() const { return m_client; }

private:
    std::vector<SourceTable> m_tables;
    int m_client = 0;
};

// A row of def_signets.
struct SignetDefinition {
    QString code, champs, format, formule, fonction, description, databaseName, tableName;
};

// def_signets, read once per engine: codes looked up without regard to case.
class SignetDefinitions
{
public:
    static SignetDefinitions read(store::Database &db);
    void add(const SignetDefinition &d);

    const SignetDefinition *find(const QString &code) const;
    // The FORMAT of the first row naming this table and field (keywords take their
    // picture from there); empty when none.
    QString formatFor(const QString &table, const QString &field) const;
    const std::vector<SignetDefinition> &all() const { return m_rows; }

private:
    std::vector<SignetDefinition> m_rows;
    QHash<QString, int> m_byCode;                 // lower-case code -> first row
    QHash<QString, QString> m_formatByField;      // "table\nfield" lower case
};

// A stored value as a letter shows it.
QString letterText(const QVariant &value);

}  // namespace letters
