#pragma once

#include "store/Database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace store {

// A move of rows from one set of databases to another (a client or policy file leaving
// the live tables for the archive databases, or coming back), written whole or not at all.
//
// The rows travel in a carrier: the source side selects them and deletes them from their
// tables (carry()); the target side inserts them, every column kept (receipt numbers and
// other serial numbers included, so the links between rows survive) except the ones the
// caller overrides (the archive fields, a new number).
//
// When every database the move names fits one transaction (always on PostgreSQL, where
// they are schemas of one server database; on SQLite when no more than
// Database::MaxAttached files are named), the two sides run in that one transaction.
// A client's move names twelve databases or more, which SQLite cannot attach at once
// (its compile-time limit is ten here), so there the move runs as two transactions
// linked by a durable carrier: the source transaction also writes the carried rows into
// the ARCHIVE_TRANSIT table of the connection's main file (always part of every
// transaction), and the target transaction inserts them and empties the carrier.
// Invariants:
// - a row is always in exactly one place: its source table, the carrier or its target;
// - when the target side fails, the carried rows go back to their sources (with
//   undoSourceSide) in one transaction, so both sides are as they were;
// - a move interrupted between its two transactions (the program stopped) is found by
//   resumeInterrupted() and finished or put back, as the move said when it started.
class ArchiveMove
{
public:
    ArchiveMove(Database &db, QStringList sourceDatabases, QStringList targetDatabases);

    // Inside the source transaction: checks against the rows as they are now, carry(),
    // other writes to the source databases.
    std::function<void(ArchiveMove &)> sourceSide;
    // Inside the target transaction, after the carried rows are in: checks and other
    // writes to the target databases. Throwing puts everything back.
    std::function<void(ArchiveMove &)> targetSide;
    // Inside the transaction that puts the carried rows back after a failure of the
    // target side (only when the move is split): undoes sourceSide's other writes.
    std::function<void(ArchiveMove &)> undoSourceSide;
    // What resumeInterrupted() does with this move should the program stop between its
    // two transactions: finish it (insert the carried rows where they were going) when
    // targetSide writes nothing else, else put the rows back.
    bool finishWhenInterrupted = true;

    // Moves the rows of fromAlias.table matching `where` (SQL over the table's columns,
    // values bound) to toAlias.table; `overrides` gives the value of target columns
    // (stored through the catalogue's conversions). Columns the target lacks are dropped.
    // Source side only. Returns the number of rows carried.
    int carry(const QString &fromAlias, const QString &table, const QString &toAlias, const QString &where,
              const QVariantList &values = {}, const QVariantMap &overrides = {});

    void run();

    Database &db() { return m_db; }
    // Whether the move runs as two transactions (SQLite, more databases than one holds).
    bool isSplit() const;

    // Finishes or puts back the moves a stopped program left in the carrier; nothing on
    // PostgreSQL. Every archive routine calls it first. Returns the moves resumed.
    static int resumeInterrupted(Database &db);

private:
    struct Batch {
        QString from;
        QString to;
        QString table;
        QStringList columns;      // source columns, as read
        QVector<QVariantList> rows;
        QVariantMap overrides;    // target column -> value to store
    };
    void insertBatch(const Batch &batch, bool back);
    void writeCarrier(const QString &moveId, bool finish);
    void runTogether();
    void runSplit();

    Database &m_db;
    QStringList m_sources;
    QStringList m_targets;
    QVector<Batch> m_batches;
};

}  // namespace store
