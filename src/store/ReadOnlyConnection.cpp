#include "store/ReadOnlyConnection.h"

#include "store/DataRoot.h"
#include "store/SqlDialect.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>

namespace store {

namespace {

// Whether the text holds a ";" outside string literals and quoted names.
bool holdsSeveralStatements(const QString &sql)
{
    // quote holds the opening quote while inside a literal or quoted name, and the same character
    // closes it; a doubled quote closes and reopens, leaving the state unchanged. "SELECT 'a;b'"
    // gives false, "SELECT 1; SELECT 2" gives true.
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char(';'))
            return true;
    }
    return false;
}

// "SELECT" must be followed by a space, so "SELECT\n*" and a text starting with WITH are refused.
bool startsWithSelect(const QString &sql) { return sql.trimmed().startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive); }

// openSqlite registers this to run every 2000 SQLite virtual-machine steps; a nonzero return stops
// the running statement with an interrupt error.
int progressHandler(void *flag) { return static_cast<std::atomic<bool> *>(flag)->load() ? 1 : 0; }

// Quotes a value for the connection string, escaping backslash and single quote, so that a path
// with spaces stays one option: C:\a b gives 'C:\\a b'.
QString serverOption(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A port of 0 or less leaves the driver's default, connect_timeout is in seconds, and passfile is
// added only when a password file is set.
void configureServer(QSqlDatabase &db, const ServerSettings &settings, const QString &application)
{
    db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    db.setDatabaseName(settings.name);
    db.setUserName(settings.user);
    QStringList options{QStringLiteral("application_name=") + application, QStringLiteral("connect_timeout=15")};
    if (!settings.passwordFile.isEmpty())
        options << QStringLiteral("passfile=") + serverOption(settings.passwordFile);
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

}  // namespace

// Reading is all a statement of this connection may do; attaching is allowed only while
// the connection itself attaches a database.
int readOnlyAuthorizer(void *data, int action, const char *, const char *, const char *, const char *)
{
    const auto *self = static_cast<const ReadOnlyConnection *>(data);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_PRAGMA:
        return self->m_trusted ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

ReadOnlyConnection::ReadOnlyConnection(const QString &dataRoot, const ServerSettings &settings)
    : m_dataRoot(QDir::cleanPath(dataRoot)), m_settings(settings)
{
    // Each object gets its own connection name in Qt's registry, so several can be open at once.
    m_name = QStringLiteral("ardane-lecture-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        if (m_settings.isServer())
            openServer();
        else
            openSqlite();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the registered name is
        // removed here.
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

ReadOnlyConnection::~ReadOnlyConnection()
{
    // The query and the local QSqlDatabase are gone before removeDatabase, which expects no
    // remaining users of that name.
    m_query = QSqlQuery();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (m_settings.isServer() && m_active)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

void ReadOnlyConnection::openSqlite()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // The main database is in memory: nothing of the data root is ever opened for writing.
    db.setDatabaseName(QStringLiteral(":memory:"));
    // The open-URI option lets ATTACH take the file: URL with mode=ro built in attachReadOnly.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open())
        throw engineError(db.lastError(), false);
    const QVariant handle = db.driver()->handle();
    sqlite3 *h = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
    if (!h)
        throw StoreError(StoreError::Engine, QStringLiteral("Connexion SQLite indisponible"));
    m_handle = h;
    m_trusted = true;
    sqlite3_set_authorizer(h, readOnlyAuthorizer, this);
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA query_only = 1"));
    m_trusted = false;
    // The handler is given a pointer to the member m_cancelled, which lives as long as the
    // connection.
    sqlite3_progress_handler(h, 2000, progressHandler, &m_cancelled);
}

void ReadOnlyConnection::openServer()
{
    if (const QString problem = m_settings.passwordFileProblem(); !problem.isEmpty())
        throw StoreError(StoreError::NoDatabase, problem);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!db.isValid())
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Le pilote PostgreSQL de Qt (QPSQL) n'est pas installé."));
    configureServer(db, m_settings, QStringLiteral("ardane-lecture"));
    if (!db.open())
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Connexion impossible à la base PostgreSQL « %1 ».").arg(m_settings.name),
                         db.lastError().text());
    QSqlQuery q(db);
    // The session characteristic makes each later transaction read-only by default.
    if (!q.exec(QStringLiteral("SET search_path TO public"))
        || !q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")))
        failWith(q.lastError());
    // cancel uses this backend pid to target the session.
    if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
        m_serverPid = q.value(0).toInt();
}

void ReadOnlyConnection::attachReadOnly(const QString &alias)
{
    // Aliases are read afresh for each attach; an alias the data root does not register is mapped
    // to the data root itself.
    AliasMap aliases;
    aliases.registerAllAliases(m_dataRoot);
    if (!aliases.contains(alias))
        aliases.registerAlias(alias, m_dataRoot);
    const QString folder = aliases.folder(alias);
    // The file is the folder's last name in lower case: a folder ".../Clients" gives
    // ".../Clients/clients.sqlite".
    const QString file = folder + QLatin1Char('/') + QFileInfo(folder).fileName().toLower() + QStringLiteral(".sqlite");
    if (!QFileInfo(file).isFile())
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("La base de données « %1 » est introuvable : %2").arg(alias, file));
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=ro"));
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    // The authorizer is asked when the statement is prepared.
    m_trusted = true;
    // A name cannot be bound, so the alias goes into the text in double quotes; the file URL is
    // bound.
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(alias));
    q.addBindValue(url.toString(QUrl::FullyEncoded));
    const bool ok = q.exec();
    m_trusted = false;
    if (!ok)
        failWith(q.lastError());
    // Kept so that later statements naming this alias do not attach it again.
    m_attached << alias;
}

void ReadOnlyConnection::failWith(const QSqlError &error)
{
    // After a cancel, the error reports the cancellation whatever the engine said, keeping the
    // engine text as detail.
    if (m_cancelled.load())
        throw StoreError(StoreError::Engine, cancelledMessage(), error.text());
    const StoreError e = engineError(error, m_settings.isServer());
    throw StoreError(e.number(), e.text(), error.databaseText().isEmpty() ? error.text() : error.databaseText());
}

void ReadOnlyConnection::execute(const QString &sql, const QStringList &databases)
{
    // Any previous result is closed first: one statement runs at a time.
    finish();
    if (!startsWithSelect(sql) || holdsSeveralStatements(sql))
        throw StoreError(StoreError::Refused, QStringLiteral("Seule une instruction SELECT est admise."));
    // The flag is reset for this statement.
    m_cancelled = false;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (m_settings.isServer()) {
        QSqlQuery control(db);
        // The cursor named lecture lives inside this transaction; finish's ROLLBACK ends both.
        if (!control.exec(QStringLiteral("BEGIN READ ONLY")))
            failWith(control.lastError());
        m_active = true;
        m_query = QSqlQuery(db);
        // A cursor cannot be prepared; the text was checked above to hold one statement,
        // and the transaction is read-only whatever it holds.
        m_running = true;
        const bool ok = m_query.exec(QStringLiteral("DECLARE lecture NO SCROLL CURSOR FOR ")
                                     + SqlDialect::statement(m_settings.engine, sql));
        m_running = false;
        if (!ok) {
            const QSqlError error = m_query.lastError();
            finish();
            failWith(error);
        }
        // The column count is unknown until the first FETCH.
        m_columns = -1;
        m_exhausted = false;
        return;
    }
    for (const QString &alias : databases) {
        const QString a = alias.toLower();
        if (!m_attached.contains(a)) {
            // Attached databases stay for the connection's lifetime, so the limit of 10 counts all
            // aliases attached since it opened.
            if (m_attached.size() >= 10) {
                throw StoreError(StoreError::TooManyDatabases,
                                 QStringLiteral("Trop de bases de données dans une même instruction (10 au plus)."));
            }
            attachReadOnly(a);
        }
    }
    m_query = QSqlQuery(db);
    // Forward-only lets rows be stepped through without keeping earlier ones.
    m_query.setForwardOnly(true);
    m_running = true;
    const bool ok = m_query.prepare(sql) && m_query.exec();
    m_running = false;
    if (!ok) {
        const QSqlError error = m_query.lastError();
        // m_active is not yet set here, so only the query is dropped.
        m_query = QSqlQuery();
        failWith(error);
    }
    m_active = true;
    m_exhausted = false;
    // After exec, the record gives the result's column count.
    m_columns = m_query.record().count();
}

bool ReadOnlyConnection::fetch(int count, std::vector<QVector<QVariant>> &rows)
{
    // Rows are appended to the caller's vector, never replaced.
    if (!m_active || m_exhausted)
        return false;
    if (m_settings.isServer()) {
        QSqlQuery page(QSqlDatabase::database(m_name, false));
        m_running = true;
        const bool ok = page.exec(QStringLiteral("FETCH FORWARD %1 FROM lecture").arg(count));
        m_running = false;
        if (!ok) {
            const QSqlError error = page.lastError();
            finish();
            failWith(error);
        }
        if (m_columns < 0)
            m_columns = page.record().count();
        int got = 0;
        while (page.next()) {
            QVector<QVariant> row(m_columns);
            for (int i = 0; i < m_columns; ++i)
                row[i] = page.value(i);
            rows.push_back(std::move(row));
            ++got;
        }
        // A short page ends the result: asking for 100 and getting 37 adds them and returns false.
        // An exactly full page returns true, and the next call gets 0 rows and returns false.
        if (got < count)
            m_exhausted = true;
        return !m_exhausted;
    }
    m_running = true;
    // next() gives false both at the end of rows and on a failure; the error tells them apart, and
    // true is returned only when a full page was read.
    for (int got = 0; got < count; ++got) {
        if (!m_query.next()) {
            m_running = false;
            const QSqlError error = m_query.lastError();
            m_exhausted = true;
            if (error.isValid() && error.type() != QSqlError::NoError)
                failWith(error);
            return false;
        }
        QVector<QVariant> row(m_columns);
        for (int i = 0; i < m_columns; ++i)
            row[i] = m_query.value(i);
        rows.push_back(std::move(row));
    }
    m_running = false;
    return true;
}

void ReadOnlyConnection::finish()
{
    m_query = QSqlQuery();
    if (m_settings.isServer() && m_active) {
        QSqlQuery control(QSqlDatabase::database(m_name, false));
        // Ending the transaction also closes the cursor.
        control.exec(QStringLiteral("ROLLBACK"));
    }
    m_active = false;
    m_exhausted = true;
}

void ReadOnlyConnection::cancel()
{
    // The flag is set first, so failWith reports the cancellation for the error the stop causes.
    m_cancelled = true;
    if (!m_settings.isServer()) {
        // sqlite3_interrupt makes the running statement stop with an interrupt error.
        if (m_handle)
            sqlite3_interrupt(static_cast<sqlite3 *>(m_handle));
        return;
    }
    // With no known backend pid there is nothing to target.
    if (m_serverPid <= 0)
        return;
    // A statement running on the server is stopped from a connection of its own, made in
    // the calling thread.
    const QString name = QStringLiteral("ardane-annulation-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        configureServer(db, m_settings, QStringLiteral("ardane-annulation"));
        if (db.open()) {
            QSqlQuery q(db);
            // pg_cancel_backend asks the server to stop the statement running in that backend; its
            // result is not checked.
            q.prepare(QStringLiteral("SELECT pg_cancel_backend(?)"));
            q.addBindValue(m_serverPid);
            q.exec();
            q.finish();
            db.close();
        }
    }
    // db has left its scope above, so the name can be removed.
    QSqlDatabase::removeDatabase(name);
}

}  // namespace store
