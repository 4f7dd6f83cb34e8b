#pragma once

#include "store/DataRoot.h"
#include "store/LockWait.h"
#include "store/ServerSettings.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace store {

struct FieldDef;
struct TableDef;

// A connection's wait for tables another connection holds.
struct LockWaitState {
    int seconds = DefaultLockWaitSeconds;
    bool notified = false;   // the observer was told of a wait not yet over
    QElapsedTimer clock;
};

// One connection to a data root. Statements name tables by database ("compta.COMPTA").
// On SQLite the databases a statement names are attached on demand, at most ten at a
// time, the least recently used being detached first; the connection's main file lives
// in the data root's tables folder so that a transaction over several databases commits
// atomically (rollback journals with a super-journal). On PostgreSQL (a base.ini at the
// top of the data root, see ServerSettings) each database is a schema of one server
// database and the SQL text is adapted by SqlDialect.
class Database
{
public:
    // The engine named by the data root's base.ini (SQLite without one).
    explicit Database(const QString &dataRoot);
    // The engine of `settings`, whatever the data root's base.ini says (the shell passes
    // the [Base] section of its settings file).
    Database(const QString &dataRoot, const ServerSettings &settings);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString dataRoot() const { return m_dataRoot; }
    AliasMap &aliases() { return m_aliases; }
    const AliasMap &aliases() const { return m_aliases; }
    QSqlDatabase connection() const;
    const ServerSettings &settings() const { return m_settings; }
    ServerSettings::Engine engine() const { return m_settings.engine; }
    bool isServer() const { return m_settings.isServer(); }

    // Prepares, binds and runs one statement. Throws StoreError with the engine's text.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});

    // Runs a select straight on the engine, handing each row to `row` as stored values
    // (integers, doubles, texts, null). For hot loops such as a cursor's pages; the
    // statement stays prepared for the next call.
    void forEachRow(const QString &sql, const QVariantList &values,
                    const std::function<void(const QVector<QVariant> &)> &row);
    int execCount(const QString &sql, const QVariantList &values = {});  // rows changed
    // A value of the firm's settings (configuration.*), read once per transaction: a
    // posting asks for the same setting several times. A write to the settings or a
    // rollback forgets what was read.
    QVariant settingScalar(const QString &sql);

    // The row id (the auto-increment number when the table has one) of the last row an
    // INSERT run by exec() made; the same on both engines.
    QVariant insertedId(QSqlQuery &insert) const;

    // The next auto-increment number of the table becomes one more than its greatest
    // number (1 for an empty table), as when the table was new.
    void resetAutoIncrement(const QString &alias, const QString &table);
    // The last auto-increment number the table gave (0 when none), and a move of that
    // counter forward (never back), so that a copied table goes on from where it was.
    qint64 autoIncrementCounter(const QString &alias, const QString &table);
    void raiseAutoIncrementCounter(const QString &alias, const QString &table, qint64 counter);

    // Attaches a database by alias (creating its folder and file, or its schema, when
    // `create` is set). databaseFile names the file, or the schema on PostgreSQL.
    void attach(const QString &alias, bool create = false);
    bool isAttached(const QString &alias) const;
    // Closes the database on this connection (outside a transaction), so that its file
    // or schema may be removed; a later statement naming it attaches it again.
    void detach(const QString &alias);
    QString databaseFile(const QString &alias) const;
    bool databaseExists(const QString &alias) const;

    // Transactions; prefer the Transaction guard. An outermost transaction that names its
    // databases attaches them and takes the write locks of the attached databases at once
    // (two copies posting at the same moment wait for each other instead of failing); a
    // transaction that names none takes them on first write. On PostgreSQL the named
    // databases are locked for the transaction (advisory locks, in name order). A failed
    // statement there spoils the rest of the transaction unless it ran under a
    // RecoverableStatements guard (each statement then under its own savepoint, as it
    // fails alone on SQLite): a caller that catches a failed statement and goes on in the
    // same transaction must hold one.
    void begin(const QStringList &databases = {});
    // A read transaction over one consistent state of the named databases: every
    // statement until rollback() sees the same committed data, whatever other
    // connections commit meanwhile (a shared lock on each SQLite file, taken at once; a
    // repeatable-read, read-only transaction on PostgreSQL). Prefer the Snapshot guard.
    void beginSnapshot(const QStringList &databases);
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

    // How long a statement waits for tables another connection holds (seconds).
    int lockWaitSeconds() const { return m_lockWait.seconds; }

    // A database this program found damaged (an engine's corruption error, or a failed
    // quick check before its first write) is refused every write with the damaged
    // message until it is checked sound again (forgetDamage, after a rebuild).
    bool isDamaged(const QString &alias) const;
    void forgetDamage(const QString &alias);
    // The engine's quick check of one database: empty when sound, else the engine's
    // findings (SQLite's PRAGMA quick_check; nothing to check on PostgreSQL). A damaged
    // database is marked so.
    QStringList quickCheck(const QString &alias);
    // Refuses (StoreError Damaged) a write to any of these databases once found damaged;
    // the store's own writes call it, a writer that runs its own statements must too.
    void requireSound(const QStringList &aliases);

    // The user written in stamps and the event journal.
    void setUserName(const QString &name) { m_userName = name; }
    QString userName() const { return m_userName; }

    // Appends a row to the event journal (evenements.EVENEMENTS). Inside a transaction
    // the row is written with the transaction's commit, and dropped with its rollback.
    void recordEvent(const QString &category, const QString &text, const QString &table = {},
                     const QString &key = {});

    // Conversions between the values the program handles and what the engine stores.
    static QVariant toStorage(const FieldDef &field, const QVariant &value);
    static QVariant fromStorage(const FieldDef &field, const QVariant &stored);

    // Aliases named in a statement that the alias map knows (outside string literals).
    QStringList aliasesIn(const QString &sql) const;

    static constexpr int MaxAttached = 10;

private:
    void openSqlite();
    void openServer();
    void runControl(const QString &sql);   // transaction control, unprepared, unwrapped
    QSqlQuery execServer(const QString &sql, const QVariantList &values);
    bool schemaExists(const QString &alias) const;
    void ensureAttached(const QStringList &aliases);
    void detachOne(const QStringList &keep);
    void registerFunctions();
    QString soundnessKey(const QString &alias) const;
    [[noreturn]] void fail(const StoreError &error, const QStringList &aliases);
    void endLockWait();
    void lockDatabase(const QString &alias);
    void flushEventsBefore(const QString &sql);   // before a statement that reads the journal
    void flushEvents();

    // Journal rows recorded inside a transaction, written at its commit (or before a
    // statement that names the journal); a rolled back level drops its own.
    struct PendingEvent {
        int depth;
        QVariantList values;
    };
    QList<PendingEvent> m_pendingEvents;
    QHash<QString, QVariant> m_settingReads;   // settingScalar, within one transaction

    QString m_dataRoot;
    ServerSettings m_settings;
    QString m_connectionName;
    AliasMap m_aliases;
    QStringList m_attached;   // most recently used last
    QHash<QString, QSqlQuery> m_statements;   // prepared writes, ready to run again
    QHash<QString, void *> m_rawStatements;   // sqlite3_stmt of forEachRow
    void finalizeRawStatements();
    int m_transactionDepth = 0;
    // On the server, the nested levels whose savepoint was sent (levels 1..n): a level's
    // savepoint goes with its first statement that may write.
    int m_savepointsSent = 0;
    void sendPendingSavepoints();
    int m_recoverable = 0;   // RecoverableStatements guards alive
    friend class RecoverableStatements;
    QString m_userName;
    LockWaitState m_lockWait;
};

// Dates and date-times as both engines store them (ISO text, compared as text); an
// invalid date or date-time is stored NULL and a NULL or unreadable one reads invalid.
QVariant storedDate(const QDate &day);
QVariant storedDateTime(const QDateTime &when);
QDate dateFromStorage(const QVariant &stored);
QDateTime dateTimeFromStorage(const QVariant &stored);

// The alias operations under their usual names. RegisterAllAliases re-creates the twenty
// aliases from the data root; ConnectDatabase binds the database of a folder path
// ("Tables\\CLIENTS", "Archives\\POLICES") and, when that fails, re-creates its alias from
// the data root and tries once more. Returns the alias name.
void RegisterAllAliases(Database &db);
void RegisterAlias(Database &db, const QString &name);
QString ConnectDatabase(Database &db, const QString &folderPath);

// Scoped read snapshot (Database::beginSnapshot), always rolled back: it writes nothing.
class Snapshot
{
public:
    Snapshot(Database &db, const QStringList &databases) : m_db(db) { m_db.beginSnapshot(databases); }
    ~Snapshot() { m_db.rollback(); }
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    Database &m_db;
};

// While it lives, a statement that fails inside a transaction leaves the transaction
// usable on PostgreSQL too (a savepoint per statement, three round trips instead of one):
// for a caller that catches the failure and goes on writing in the same transaction.
class RecoverableStatements
{
public:
    explicit RecoverableStatements(Database &db) : m_db(db) { ++m_db.m_recoverable; }
    ~RecoverableStatements() { --m_db.m_recoverable; }
    RecoverableStatements(const RecoverableStatements &) = delete;
    RecoverableStatements &operator=(const RecoverableStatements &) = delete;

private:
    Database &m_db;
};

// Scoped transaction: rolls back unless commit() was called. Nested guards join the
// outer transaction.
class Transaction
{
public:
    explicit Transaction(Database &db, const QStringList &databases = {});
    ~Transaction();
    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

}  // namespace store
