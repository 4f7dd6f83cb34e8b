#pragma once

#include "store/ServerSettings.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <vector>

namespace store {

// A connection that can only read, for statements the program did not write itself (the
// report generator's). On SQLite the databases are attached read-only (mode=ro) to an
// in-memory main database, with query_only set and an authorizer that allows reading
// and nothing else (no ATTACH, PRAGMA, write or schema change); on PostgreSQL the
// session's transactions are read-only and each statement runs inside one, through a
// cursor. One statement at a time: a text holding more than one is refused.
//
// The statement's rows are read in pages (fetch), so that the first rows of a long result
// are there at once. cancel() may be called from any thread while a statement runs.
// The object must be used from the thread that made it.
class ReadOnlyConnection
{
public:
    ReadOnlyConnection(const QString &dataRoot, const ServerSettings &settings);
    ~ReadOnlyConnection();
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    ServerSettings::Engine engine() const { return m_settings.engine; }

    // Runs one select naming its tables "database.TABLE" over `databases`. Throws
    // StoreError (the engine's text in details; Refused for a text that is not one
    // select; Engine with "Requête annulée." after cancel()).
    void execute(const QString &sql, const QStringList &databases);
    // Appends up to `count` further rows; false once the result has no more.
    bool fetch(int count, std::vector<QVector<QVariant>> &rows);
    int columnCount() const { return m_columns; }
    // Ends the statement (and its read transaction).
    void finish();

    // Stops the statement running now, from any thread.
    void cancel();

    static QString cancelledMessage() { return QStringLiteral("Requête annulée."); }

private:
    void openSqlite();
    void openServer();
    void attachReadOnly(const QString &alias);
    [[noreturn]] void failWith(const QSqlError &error);

    QString m_dataRoot;
    ServerSettings m_settings;
    QString m_name;
    QStringList m_attached;
    QSqlQuery m_query;
    bool m_active = false;
    bool m_exhausted = false;
    int m_columns = 0;
    int m_serverPid = 0;
    void *m_handle = nullptr;   // sqlite3*
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_running{false};
    friend int readOnlyAuthorizer(void *, int, const char *, const char *, const char *, const char *);
    bool m_trusted = false;   // our own ATTACH statements
};

}  // namespace store
