/*
 * Moves rows between attached databases named by aliases. carry, called from the sourceSide
 * callback, reads and deletes rows and collects them in batches, and the batches are then inserted
 * into their targets. When the distinct aliases do not exceed Database::MaxAttached, or on a
 * server connection, runTogether does both sides in one transaction. Otherwise runSplit commits
 * the source side first and parks the rows as JSON in a carrier table in main. It then inserts
 * them in a second transaction on the targets, puts them back in their sources if that fails, and
 * first settles, through resumeInterrupted, any move left in the carrier.
 */
#include "store/ArchiveMove.h"

#include "store/Catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>
#include <QUuid>

namespace store {

namespace {

// Resolves an alias and table through the catalogue; an unknown pair is a usage error, so callers
// can hold the reference without checking it.
const TableDef &tableDef(const QString &alias, const QString &table)
{
    const TableDef *def = Catalogue::instance().table(alias, table);
    if (!def)
        throw StoreError(StoreError::Usage, QStringLiteral("Table inconnue : %1.%2").arg(alias, table));
    return *def;
}

// Builds alias."TABLE" with the alias lowercased, e.g. ("ARCH", "T") gives arch."T".
QString qualified(const QString &alias, const QString &table)
{
    return QStringLiteral("%1.\"%2\"").arg(alias.toLower(), table);
}

// Lowercases and drops duplicates, keeping first order, so ("Main", "arch", "MAIN") gives ("main",
// "arch"); aliases are compared and counted in this form throughout.
QStringList lowered(const QStringList &aliases)
{
    QStringList out;
    for (const QString &a : aliases)
        if (!out.contains(a.toLower()))
            out << a.toLower();
    return out;
}

const QString CarrierTable = QStringLiteral("main.ARCHIVE_TRANSIT");

// Null and invalid values become JSON null; integers and bools are stored as numbers through
// toLongLong, doubles as doubles, and every other type as its toString text.
QJsonValue jsonOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
        return QJsonValue(v.toDouble());
    default:
        return QJsonValue(v.toString());
    }
}

// JSON null and undefined come back as an invalid QVariant, the form jsonOf treated as null.
QVariant variantOf(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return QVariant();
    return v.toVariant();
}

}  // namespace

ArchiveMove::ArchiveMove(Database &db, QStringList sourceDatabases, QStringList targetDatabases)
    : m_db(db), m_sources(lowered(sourceDatabases)), m_targets(lowered(targetDatabases))
{
}

// Counts the distinct aliases of both lists together: sources (a, main) and targets (b, a) make
// three, and the move splits only when that exceeds Database::MaxAttached.
bool ArchiveMove::isSplit() const
{
    if (m_db.isServer())
        return false;
    return lowered(m_sources + m_targets).size() > Database::MaxAttached;
}

// Reads the rows of fromAlias.table matching where, bound with values, deletes them, and records
// them as one batch for toAlias; returns the row count, and a batch of zero rows is not recorded.
// Overrides are checked against the target's fields and converted to storage form before any row
// is read, so a bad name fails first.
int ArchiveMove::carry(const QString &fromAlias, const QString &table, const QString &toAlias, const QString &where,
                       const QVariantList &values, const QVariantMap &overrides)
{
    const TableDef &source = tableDef(fromAlias, table);
    const TableDef &target = tableDef(toAlias, table);
    Batch batch;
    batch.from = fromAlias.toLower();
    batch.to = toAlias.toLower();
    batch.table = target.name;
    // Every source column is read, so that rows put back are whole (an archive row keeps
    // its archive fields); the target takes the ones it has.
    for (const FieldDef &f : source.fields)
        batch.columns << f.name;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        const FieldDef *field = target.field(it.key());
        if (!field)
            throw StoreError(StoreError::Usage, QStringLiteral("Champ inconnu : %1.%2").arg(toAlias, it.key()));
        batch.overrides.insert(field->name, Database::toStorage(*field, it.value()));
    }
    // An empty where reads and deletes the whole table; the same condition and values serve both
    // the SELECT and the DELETE.
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    // The rows are read in their serial order, so that they keep it in the target.
    const QString order = source.primaryKey.isEmpty() ? QString()
                                                      : QStringLiteral(" ORDER BY ") + source.primaryKey.split(QLatin1Char(';')).join(QStringLiteral(", "));
    // A primary key "A;B" gives " ORDER BY A, B"; with no key the rows come in the engine's order.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2%3%4")
                                .arg(batch.columns.join(QStringLiteral(", ")), qualified(fromAlias, source.name), condition, order),
                            values);
    // Each row is a list in batch.columns order; insertBatch and writeCarrier match values to
    // names by that position.
    const int n = int(batch.columns.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row << q.value(c);
        batch.rows << row;
    }
    // Ends the read before the DELETE runs on the same table.
    q.finish();
    const int count = int(batch.rows.size());
    if (count > 0) {
        const int deleted =
            m_db.execCount(QStringLiteral("DELETE FROM %1%2").arg(qualified(fromAlias, source.name), condition), values);
        // Read and deleted under the same write lock: the two must agree.
        if (deleted != count)
            throw StoreError(StoreError::Engine,
                             QStringLiteral("Déplacement interrompu : %1 lignes lues et %2 supprimées dans %3.")
                                 .arg(count)
                                 .arg(deleted)
                                 .arg(qualified(fromAlias, source.name)));
        m_batches << batch;
    }
    return count;
}

// Inserts a batch into its target (with the overrides) or, `back`, into its source as it
// was read.
void ArchiveMove::insertBatch(const Batch &batch, bool back)
{
    // An empty batch has nothing to insert and no serial to raise.
    if (batch.rows.isEmpty())
        return;
    const QString alias = back ? batch.from : batch.to;
    const TableDef &def = tableDef(alias, batch.table);
    QStringList columns;
    QVector<int> sourceIndex;   // per column: index in the row, or -1 for an override
    QVariantList fixed;
    // Forward, a column is dropped when an override replaces it or the target lacks it: columns
    // (ID, NAME, ARCHIVED) with override STATUS, into a target without ARCHIVED, give ID, NAME,
    // STATUS with sourceIndex 0, 1, -1. Going back, every column read is reinserted as it was.
    for (int c = 0; c < batch.columns.size(); ++c) {
        const QString &name = batch.columns.at(c);
        if (!back && (batch.overrides.contains(name) || !def.field(name)))
            continue;
        columns << name;
        sourceIndex << c;
    }
    // Overrides go after the copied columns and give the same value to every row.
    if (!back)
        for (auto it = batch.overrides.cbegin(); it != batch.overrides.cend(); ++it) {
            columns << it.key();
            sourceIndex << -1;
        }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(qualified(alias, def.name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (const QVariantList &row : batch.rows) {
        QVariantList values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            values << (sourceIndex.at(i) >= 0 ? row.at(sourceIndex.at(i)) : batch.overrides.value(columns.at(i)));
        m_db.exec(sql, values);
    }
    // The serial numbers kept are below the table's counter already (numbers are never
    // given twice); a counter is only ever raised, so the table never gives them again.
    if (const QString serial = def.autoIncField(); !serial.isEmpty() && batch.columns.contains(serial)) {
        // Highest serial among the moved rows, e.g. 17, 42 and 9 give 42; only a server connection
        // has its counter raised to it.
        qint64 highest = 0;
        const int at = int(batch.columns.indexOf(serial));
        for (const QVariantList &row : batch.rows)
            highest = std::max(highest, row.at(at).toLongLong());
        if (m_db.isServer())
            m_db.raiseAutoIncrementCounter(alias, def.name, highest);
    }
}

// Writes one carrier row per moved row, numbered 1, 2, 3 and on across all batches, each repeating
// its batch's aliases, table, column names and overrides as compact JSON so that resumeInterrupted
// can rebuild the batches; finish records whether an interrupted move is to be completed or
// undone.
void ArchiveMove::writeCarrier(const QString &moveId, bool finish)
{
    int seq = 0;
    for (const Batch &batch : std::as_const(m_batches)) {
        QJsonObject overrides;
        for (auto it = batch.overrides.cbegin(); it != batch.overrides.cend(); ++it)
            overrides.insert(it.key(), jsonOf(it.value()));
        const QJsonArray columns = QJsonArray::fromStringList(batch.columns);
        for (const QVariantList &row : batch.rows) {
            QJsonArray values;
            for (const QVariant &v : row)
                values.append(jsonOf(v));
            m_db.exec(QStringLiteral("INSERT INTO %1 (MOVE_ID, SEQ, FINISH, SOURCE, TARGET, TAB, COLUMNS, ROW_VALUES, "
                                     "OVERRIDES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(CarrierTable),
                      {moveId, ++seq, finish ? 1 : 0, batch.from, batch.to, batch.table,
                       QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact)),
                       QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)),
                       QString::fromUtf8(QJsonDocument(overrides).toJson(QJsonDocument::Compact))});
        }
    }
}

void ArchiveMove::run()
{
    if (isSplit())
        runSplit();
    else
        runTogether();
}

// One transaction holds every alias, so the source side's reads and deletes and the target inserts
// commit or fail together and no carrier is needed.
void ArchiveMove::runTogether()
{
    // Clearing first keeps batches from an earlier run from being inserted again.
    m_batches.clear();
    Transaction tx(m_db, lowered(m_sources + m_targets));
    if (sourceSide)
        sourceSide(*this);
    for (const Batch &batch : std::as_const(m_batches))
        insertBatch(batch, false);
    if (targetSide)
        targetSide(*this);
    tx.commit();
}

namespace {

// Created on demand in main; (MOVE_ID, SEQ) keeps each carrier row distinct within a move.
void createCarrier(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (MOVE_ID TEXT NOT NULL, SEQ INTEGER NOT NULL, FINISH INTEGER, "
                           "SOURCE TEXT, TARGET TEXT, TAB TEXT, COLUMNS TEXT, ROW_VALUES TEXT, OVERRIDES TEXT, "
                           "PRIMARY KEY (MOVE_ID, SEQ))")
                .arg(CarrierTable));
}

}  // namespace

// Two transactions, since the aliases cannot all be held at once: the first removes the rows from
// the sources and parks them in the carrier, the second inserts them into the targets and clears
// this move's carrier rows.
void ArchiveMove::runSplit()
{
    // Any earlier move left in the carrier is settled first, so its rows do not mix with this
    // one's.
    resumeInterrupted(m_db);
    createCarrier(m_db);
    const QString moveId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_batches.clear();
    {
        Transaction tx(m_db, m_sources);
        if (sourceSide)
            sourceSide(*this);
        // The carrier is written before the commit, so a failure while writing it stops the move
        // before the source deletions are committed.
        writeCarrier(moveId, finishWhenInterrupted);
        tx.commit();
    }
    // From here the rows are in the carrier: they reach their targets, or go back.
    try {
        Transaction tx(m_db, m_targets);
        for (const Batch &batch : std::as_const(m_batches))
            insertBatch(batch, false);
        if (targetSide)
            targetSide(*this);
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE MOVE_ID = ?").arg(CarrierTable), {moveId});
        tx.commit();
    } catch (...) {
        // Any failure on the target side lands here: the rows go back into their sources as read,
        // undoSourceSide reverses the source-side work, and the carrier rows are cleared in the
        // same transaction.
        try {
            Transaction back(m_db, m_sources);
            for (const Batch &batch : std::as_const(m_batches))
                insertBatch(batch, true);
            if (undoSourceSide)
                undoSourceSide(*this);
            m_db.exec(QStringLiteral("DELETE FROM %1 WHERE MOVE_ID = ?").arg(CarrierTable), {moveId});
            back.commit();
        } catch (const StoreError &e) {
            // The rows stay in the carrier, whole; the next move puts them back.
            throw StoreError(e.number(),
                             QStringLiteral("Le déplacement a échoué et n'a pu être défait : %1 Les lignes déplacées sont "
                                            "conservées et seront remises en place à la prochaine opération "
                                            "d'archivage.")
                                 .arg(e.text()),
                             e.details());
        }
        // When putting back succeeds, the original error is rethrown unchanged, so the caller
        // still sees that the move failed.
        throw;
    }
}

// Settles every move left in the carrier and returns how many there were; a server connection, or
// a database without the carrier table, gives 0.
int ArchiveMove::resumeInterrupted(Database &db)
{
    if (db.isServer())
        return 0;
    if (!db.scalar(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'ARCHIVE_TRANSIT'"))
             .isValid())
        return 0;
    QStringList moves;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT MOVE_ID FROM %1").arg(CarrierTable));
        while (q.next())
            moves << q.value(0).toString();
    }
    for (const QString &moveId : std::as_const(moves)) {
        ArchiveMove move(db, {}, {});
        bool finish = true;
        QStringList aliases;
        QSqlQuery q = db.exec(QStringLiteral("SELECT FINISH, SOURCE, TARGET, TAB, COLUMNS, ROW_VALUES, OVERRIDES FROM %1 "
                                             "WHERE MOVE_ID = ? ORDER BY SEQ")
                                  .arg(CarrierTable),
                              {moveId});
        while (q.next()) {
            // The value from the last row read decides whether the move is finished or undone;
            // writeCarrier gives every row of a move the same flag.
            finish = q.value(0).toInt() != 0;
            const QString from = q.value(1).toString(), to = q.value(2).toString(), table = q.value(3).toString();
            // Consecutive rows with the same source, target and table form one batch, taking
            // column names and overrides from its first row; rows come in SEQ order, so they
            // regroup as they were written.
            if (move.m_batches.isEmpty() || move.m_batches.last().from != from || move.m_batches.last().to != to
                || move.m_batches.last().table != table) {
                Batch batch;
                batch.from = from;
                batch.to = to;
                batch.table = table;
                for (const QJsonValue &c : QJsonDocument::fromJson(q.value(4).toString().toUtf8()).array())
                    batch.columns << c.toString();
                const QJsonObject overrides = QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object();
                for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
                    batch.overrides.insert(it.key(), variantOf(it.value()));
                move.m_batches << batch;
            }
            QVariantList row;
            for (const QJsonValue &v : QJsonDocument::fromJson(q.value(5).toString().toUtf8()).array())
                row << variantOf(v);
            move.m_batches.last().rows << row;
        }
        q.finish();
        // Finishing inserts into the targets and undoing into the sources, so the transaction
        // covers only those aliases; the targetSide and undoSourceSide callbacks are not run here.
        for (const Batch &batch : std::as_const(move.m_batches))
            aliases << (finish ? batch.to : batch.from);
        Transaction tx(db, lowered(aliases));
        for (const Batch &batch : std::as_const(move.m_batches))
            move.insertBatch(batch, !finish);
        // The carrier rows are removed in the same transaction as the inserts.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE MOVE_ID = ?").arg(CarrierTable), {moveId});
        tx.commit();
    }
    return int(moves.size());
}

}  // namespace store
