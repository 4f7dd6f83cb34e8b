/*
 * Builds the records a letter merge reads and the lookup tables for def_signets. forSubject
 * follows a subject from its claim or receipt to the policy, the policy's company, the client and
 * the firm's details. Each record is the first matching row from readRow, which turns every
 * non-blob field into display text with letterText. MergeSources keeps the records in insertion
 * order, one entry per table and database, so the first record added for a table is the one the
 * merge sees. SignetDefinitions stores every def_signets row and builds two case-insensitive
 * lookups as rows are added.
 */
#include "letters/MergeSources.h"

#include "letters/LetterError.h"
#include "store/Catalogue.h"
#include "store/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace letters {

QString letterText(const QVariant &value)
{
    // An invalid or null value gives an empty string, so a missing date or amount leaves its merge
    // point blank.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double: {
        // The shortest text that reads back as the stored number, without exponent.
        QString t = QString::number(value.toDouble(), 'f', 6);
        if (t.contains(QLatin1Char('.'))) {
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            if (t.endsWith(QLatin1Char('.')))
                t.chop(1);
        }
        return t == QLatin1String("-0") ? QStringLiteral("0") : t;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    default:
        return value.toString();
    }
}

namespace {

// The first row of database.table where `key` = `value`, as a source; nullopt when none.
std::optional<SourceTable> readRow(store::Database &db, const QString &database, const QString &table,
                                   const QString &key, const QVariant &value)
{
    const store::TableDef *def = store::Catalogue::instance().table(database, table);
    if (!def)
        return std::nullopt;
    // An empty key reads the table's first row with no filter, as for INFOS_CAB. Otherwise the key
    // text goes into the SQL as it stands, so a caller can pass an expression such as
    // UPPER(NUM_POLICE); the value is always bound as a parameter.
    const QString where = key.isEmpty() ? QString() : QStringLiteral(" WHERE ") + key + QStringLiteral(" = ?");
    // The ORDER BY uses the primary key, with its ';'-separated columns turned into a column list,
    // or else the first catalogue field. This fixes which row counts as first when several rows
    // match.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM ") + database + QLatin1Char('.') + table + where
                              + QStringLiteral(" ORDER BY ")
                              + (def->primaryKey.isEmpty() ? def->fields.front().name
                                                            : QString(def->primaryKey).replace(QLatin1Char(';'), QLatin1Char(','))),
                          key.isEmpty() ? QVariantList{} : QVariantList{value});
    if (!q.next())
        return std::nullopt;
    SourceTable s;
    // Only the part before the first full stop is kept, in lower case, because keywordValue and
    // find compare table names in that form.
    s.table = table.section(QLatin1Char('.'), 0, 0).toLower();
    s.database = database.toLower();
    const QSqlRecord record = q.record();
    // Fields follow the catalogue's order. Blobs, and catalogue fields the query did not return,
    // are left out, so hasField is false for them.
    for (const store::FieldDef &f : def->fields) {
        if (f.type == store::FieldType::Blob)
            continue;
        const int column = record.indexOf(f.name);
        if (column < 0)
            continue;
        s.fields << f.name;
        s.values.insert(f.name, letterText(store::Database::fromStorage(f, q.value(column))));
    }
    return s;
}

}  // namespace

// The order matters because each later step uses values found by an earlier one. The claim can
// supply the policy and the client, the receipt only the policy, and the policy the client. A
// policy or client given in the subject is never overridden.
MergeSources MergeSources::forSubject(store::Database &db, const MergeSubject &subject)
{
    MergeSources sources;
    QString policy = subject.policy;
    int client = subject.client;

    if (subject.claimSerial > 0) {
        const auto claim = readRow(db, QStringLiteral("sinistres"), QStringLiteral("SINISTRES"),
                                   QStringLiteral("NUM_SERIE"), subject.claimSerial);
        // A claim serial that was asked for but has no row stops the whole merge with a
        // LetterError.
        if (!claim)
            throw LetterError(QStringLiteral("Le sinistre n° %1 n'existe pas.").arg(subject.claimSerial));
        sources.add(*claim);
        if (policy.isEmpty())
            policy = claim->value(QStringLiteral("NUM_POLICE"));
        if (client <= 0)
            client = claim->value(QStringLiteral("NUM_CLIENT")).toInt();
    }
    if (subject.receiptSerial > 0) {
        const auto receipt = readRow(db, QStringLiteral("compta"), QStringLiteral("COMPTA"),
                                     QStringLiteral("NUM_SERIE"), subject.receiptSerial);
        if (!receipt)
            throw LetterError(QStringLiteral("La quittance n° %1 n'existe pas.").arg(subject.receiptSerial));
        sources.add(*receipt);
        if (policy.isEmpty())
            policy = receipt->value(QStringLiteral("NUM_POLICE"));
    }
    // The policy is first looked up exactly, then case-insensitively by comparing
    // UPPER(NUM_POLICE) with the upper-cased number.
    if (!policy.isEmpty()) {
        auto row = readRow(db, QStringLiteral("polices"), QStringLiteral("POLICES"), QStringLiteral("NUM_POLICE"), policy);
        if (!row)
            row = readRow(db, QStringLiteral("polices"), QStringLiteral("POLICES"), QStringLiteral("UPPER(NUM_POLICE)"),
                          policy.toUpper());
        if (!row) {
            // Only a policy the subject named itself must exist. A policy taken from a claim or
            // receipt that has no row is skipped without error, and the client then comes only
            // from the subject or the claim.
            if (!subject.policy.isEmpty())
                throw LetterError(QStringLiteral("La police n° %1 n'existe pas.").arg(policy));
        } else {
            sources.add(*row);
            if (client <= 0)
                client = row->value(QStringLiteral("NUM_CLIENT")).toInt();
            // The policy's COMPAGNIE code leads to its CIES row in codes_cab; a company with no
            // row is not an error.
            const QString company = row->value(QStringLiteral("COMPAGNIE"));
            if (!company.isEmpty())
                if (const auto cie = readRow(db, QStringLiteral("codes_cab"), QStringLiteral("CIES"), QStringLiteral("CODE"), company))
                    sources.add(*cie);
        }
    }
    if (client > 0) {
        const auto row = readRow(db, QStringLiteral("clients"), QStringLiteral("CLIENTS"), QStringLiteral("NUM_CLIENT"), client);
        if (!row)
            throw LetterError(QStringLiteral("Le client n° %1 n'existe pas.").arg(client));
        sources.add(*row);
        // m_client is set only once the client row is found, so clientNumber() stays 0 when no
        // client was given or derived.
        sources.m_client = client;
    }
    // The firm's own details, the first INFOS_CAB row, are added for every subject, even an empty
    // one.
    if (const auto firm = readRow(db, QStringLiteral("codes_cab"), QStringLiteral("INFOS_CAB"), QString(), {}))
        sources.add(*firm);
    return sources;
}

void MergeSources::add(const SourceTable &table)
{
    if (table.database == QLatin1String("login"))
        return;   // user accounts and password hashes never reach a document
    // The first entry wins: a second record for the same table and database is dropped, so the
    // order of the add calls decides which record the merge sees.
    if (find(table.table, table.database))
        return;
    m_tables.push_back(table);
}

void MergeSources::replace(const SourceTable &table)
{
    if (table.database == QLatin1String("login"))
        return;
    // Unlike add, replace overwrites an existing entry in place, keeping its position, and appends
    // only when no entry exists.
    for (SourceTable &t : m_tables)
        if (t.table == table.table && t.database == table.database) {
            t = table;
            return;
        }
    m_tables.push_back(table);
}

const SourceTable *MergeSources::find(const QString &table, const QString &database) const
{
    for (const SourceTable &t : m_tables)
        if (t.table == table && t.database == database)
            return &t;
    return nullptr;
}

SignetDefinitions SignetDefinitions::read(store::Database &db)
{
    SignetDefinitions defs;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, CHAMPS, FORMAT, FORMULE, FONCTION, DESCRIPTION, DATABASENAME, "
                                         "TABLENAME FROM configuration.def_signets ORDER BY CODE"));
    while (q.next()) {
        SignetDefinition d;
        // CODE, CHAMPS, FORMULE, FONCTION and the database and table names are trimmed because
        // they serve as lookup keys. FORMAT and DESCRIPTION keep their spaces.
        d.code = q.value(0).toString().trimmed();
        d.champs = q.value(1).toString().trimmed();
        d.format = q.value(2).toString();
        d.formule = q.value(3).toString().trimmed();
        d.fonction = q.value(4).toString().trimmed();
        d.description = q.value(5).toString();
        d.databaseName = q.value(6).toString().trimmed();
        d.tableName = q.value(7).toString().trimmed();
        defs.add(d);
    }
    return defs;
}

void SignetDefinitions::add(const SignetDefinition &d)
{
    m_rows.push_back(d);
    const QString code = d.code.toLower();
    // With duplicate codes, compared in lower case, the lookup keeps the first row; later rows
    // stay reachable only through all().
    if (!m_byCode.contains(code))
        m_byCode.insert(code, int(m_rows.size()) - 1);
    const QString key = d.tableName.toLower() + QLatin1Char('\n') + d.champs.toLower();
    // Rows without CHAMPS give no field format. When a table and field are named twice, the first
    // row's FORMAT is kept, even an empty one.
    if (!d.champs.isEmpty() && !m_formatByField.contains(key))
        m_formatByField.insert(key, d.format);
}

const SignetDefinition *SignetDefinitions::find(const QString &code) const
{
    const auto it = m_byCode.constFind(code.toLower());
    return it == m_byCode.cend() ? nullptr : &m_rows[size_t(*it)];
}

QString SignetDefinitions::formatFor(const QString &table, const QString &field) const
{
    return m_formatByField.value(table.toLower() + QLatin1Char('\n') + field.toLower());
}

}  // namespace letters
