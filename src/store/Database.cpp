#include "store/Database.h"

#include "store/Catalogue.h"
#include "store/FrenchText.h"
#include "store/LockWait.h"
#include "store/SqlDialect.h"
#include "store/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUuid>

#include <algorithm>

#include <sqlite3.h>

namespace store {

namespace {

// The rows of a select, read at once from a statement that stays prepared on the server.
// The caller walks them as it would walk the statement's own rows, while the statement
// is free to run again for the next call: one round trip per select instead of three
// (prepare, execute, deallocate).
class RowsResult final : public QSqlResult
{
public:
    RowsResult(const QSqlDriver *driver, QSqlQuery &source) : QSqlResult(driver)
    {
        m_record = source.record();
        m_affected = source.numRowsAffected();
        const int columns = m_record.count();
        if (source.size() > 0)
            m_rows.reserve(source.size());
        while (source.next()) {
            QVector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = source.value(c);
            m_rows.push_back(std::move(row));
        }
        m_record.clearValues();
        setQuery(source.lastQuery());
        setSelect(true);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
    }

protected:
    QVariant data(int column) override
    {
        if (at() < 0 || at() >= m_rows.size() || column < 0 || column >= m_record.count())
            return {};
        return m_rows.at(at()).at(column);
    }
    bool isNull(int column) override { return data(column).isNull(); }
    bool reset(const QString &) override { return false; }
    bool fetch(int row) override
    {
        if (row < 0 || row >= m_rows.size())
            return false;
        setAt(row);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(int(m_rows.size()) - 1); }
    int size() override { return int(m_rows.size()); }
    int numRowsAffected() override { return m_affected; }
    QSqlRecord record() const override { return m_record; }

private:
    QSqlRecord m_record;
    QVector<QVector<QVariant>> m_rows;
    int m_affected = -1;
};


QString textOf(const unsigned char *s, int bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(s), bytes);
}

// Compares two texts without regard to case or accents. Runs inside index lookups, so
// the common all-ASCII case is compared without any allocation.
int frenchCollation(void *, int lenA, const void *a, int lenB, const void *b)
{
    const auto *pa = static_cast<const unsigned char *>(a);
    const auto *pb = static_cast<const unsigned char *>(b);
    const int n = std::min(lenA, lenB);
    bool ascii = true;
    for (int i = 0; i < n; ++i) {
        unsigned char ca = pa[i], cb = pb[i];
        if ((ca | cb) & 0x80) {
            ascii = false;
            break;
        }
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (ascii) {
        // Equal on the common part; the rest decides when it is ASCII too.
        const unsigned char *rest = lenA > n ? pa + n : pb + n;
        const int restLen = std::max(lenA, lenB) - n;
        bool restAscii = true;
        for (int i = 0; i < restLen; ++i)
            if (rest[i] & 0x80) {
                restAscii = false;
                break;
            }
        if (restAscii)
            return lenA == lenB ? 0 : (lenA < lenB ? -1 : 1);
    }
    return compareFrench(textOf(pa, lenA), textOf(pb, lenB));
}

void upperFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = textOf(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0])).toUpper().toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void lowerFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out = textOf(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0])).toLower().toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// FOLD(x): the text as the case- and accent-insensitive comparisons see it.
void foldFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray out =
        foldForCompare(textOf(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

bool isIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

QString dateTimeText(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// What is known of each database file this program has written or tried to write: a
// file found damaged is never written again by this program (a write would spread the
// damage or hide it); a file checked sound is not checked again.
enum class Soundness { Unknown, Sound, Damaged };
QHash<QString, Soundness> &soundness()
{
    static QHash<QString, Soundness> s;
    return s;
}

// A database file this program creates: read and written by its owner and the staff
// group, nobody else (SQLite gives the file's journals the same permissions).
void makeShared(const QString &file)
{
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                    | QFile::ReadGroup | QFile::WriteGroup);
}

// A plain SELECT: it changes nothing a savepoint would have to undo.
bool isReadStatement(const QString &sql)
{
    int i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    return QStringView(sql).mid(i, 6).startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

bool isWriteStatement(const QString &sql)
{
    int i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const QStringView head = QStringView(sql).mid(i, 8);
    for (const char *word : {"INSERT", "UPDATE", "DELETE", "REPLACE"})
        if (head.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// SQLite's busy handler: waits with a growing pause until the connection's wait time is
// spent, telling the observer once when the wait starts.
int busyHandler(void *context, int count)
{
    auto *wait = static_cast<LockWaitState *>(context);
    if (count == 0) {
        wait->clock.start();
        if (!wait->notified) {
            wait->notified = true;
            notifyLockWait(true);
        }
    }
    if (wait->clock.elapsed() >= qint64(wait->seconds) * 1000)
        return 0;
    sqlite3_sleep(std::min(5 * (count + 1), 100));
    return 1;
}

// A value of a libpq connection option, quoted as libpq reads it.
QString connectionOption(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

}  // namespace

Database::Database(const QString &dataRoot)
    : Database(dataRoot, ServerSettings::read(dataRoot))
{
}

Database::Database(const QString &dataRoot, const ServerSettings &settings)
    : m_dataRoot(QDir::cleanPath(dataRoot)), m_settings(settings)
{
    m_aliases.registerAllAliases(m_dataRoot);
    for (const QString &alias : Catalogue::instance().databases())
        if (!m_aliases.contains(alias))
            m_aliases.registerAlias(alias, m_dataRoot);

    m_lockWait.seconds = m_settings.lockWaitSeconds();
    m_connectionName = QStringLiteral("ardane-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString tables = DataRoot::resolve(m_dataRoot, QStringLiteral("tables"));
    if (!QFileInfo(tables).isDir())
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Le dossier des tables est introuvable : %1").arg(tables));
    try {
        if (isServer())
            openServer();
        else
            openSqlite();
    } catch (...) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
}

void Database::openSqlite()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // The main file is never written; it only anchors the super-journal of transactions
    // that span several databases, which makes their commit atomic.
    const QString tables = DataRoot::resolve(m_dataRoot, QStringLiteral("tables"));
    db.setDatabaseName(tables + QStringLiteral("/connexion.sqlite"));
    const bool fresh = !QFileInfo::exists(tables + QStringLiteral("/connexion.sqlite"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        throw engineError(error, false);
    }
    if (fresh)
        makeShared(tables + QStringLiteral("/connexion.sqlite"));
    registerFunctions();
    // Our own busy handler in place of a plain timeout: the same bounded wait as on the
    // server, and the observer told while it lasts.
    sqlite3 *h = *static_cast<sqlite3 *const *>(connection().driver()->handle().constData());
    sqlite3_busy_handler(h, busyHandler, &m_lockWait);
}

void Database::openServer()
{
    if (const QString problem = m_settings.passwordFileProblem(); !problem.isEmpty())
        throw StoreError(StoreError::NoDatabase, problem);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    if (!db.isValid())
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Le pilote PostgreSQL de Qt (QPSQL) n'est pas installé."));
    db.setHostName(m_settings.host);
    if (m_settings.port > 0)
        db.setPort(m_settings.port);
    db.setDatabaseName(m_settings.name);
    db.setUserName(m_settings.user);
    QStringList options{QStringLiteral("application_name=ardane"), QStringLiteral("connect_timeout=15")};
    if (!m_settings.passwordFile.isEmpty())
        options << QStringLiteral("passfile=") + connectionOption(m_settings.passwordFile);
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        trace(QStringLiteral("Connexion PostgreSQL refusée : ") + text);
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Connexion impossible à la base PostgreSQL « %1 » : serveur injoignable, "
                                        "base inexistante ou accès refusé. Vérifiez le serveur, l'adresse et le "
                                        "fichier de mot de passe, puis recommencez.")
                             .arg(m_settings.name),
                         text);
    }
    // Names resolve in the schema of the shared objects only (collation fr, fold); the
    // databases are always named.
    runControl(QStringLiteral("SET search_path TO public"));
    runControl(QStringLiteral("SET client_min_messages TO warning"));
    // A lock wait gives up after the same time as on SQLite (0 would mean "for ever").
    runControl(QStringLiteral("SET lock_timeout = %1").arg(std::max(1, m_lockWait.seconds * 1000)));
}

void Database::runControl(const QString &sql)
{
    QSqlQuery q(connection());
    const bool ok = q.exec(sql);
    endLockWait();
    if (!ok)
        fail(engineError(q.lastError(), isServer()), m_attached);
}

void Database::endLockWait()
{
    if (m_lockWait.notified) {
        m_lockWait.notified = false;
        notifyLockWait(false);
    }
}

QString Database::soundnessKey(const QString &alias) const
{
    if (isServer())
        return QStringLiteral("pg:%1:%2:%3/%4").arg(m_settings.host).arg(m_settings.port).arg(m_settings.name, alias.toLower());
    return QFileInfo(databaseFile(alias)).absoluteFilePath();
}

bool Database::isDamaged(const QString &alias) const
{
    return soundness().value(soundnessKey(alias)) == Soundness::Damaged;
}

void Database::forgetDamage(const QString &alias) { soundness().remove(soundnessKey(alias)); }

QStringList Database::quickCheck(const QString &alias)
{
    if (isServer())
        return {};
    attach(alias);
    QStringList findings;
    QSqlQuery q(connection());
    if (!q.exec(QStringLiteral("PRAGMA \"%1\".quick_check").arg(alias.toLower()))) {
        // Only damage counts as a finding; a file held too long by another workstation
        // says nothing of its state.
        const StoreError e = engineError(q.lastError(), false);
        endLockWait();
        if (!e.isDamage())
            throw e;
        findings << e.details();
    } else {
        while (q.next())
            if (const QString line = q.value(0).toString(); line != QLatin1String("ok"))
                findings << line;
    }
    endLockWait();
    soundness().insert(soundnessKey(alias), findings.isEmpty() ? Soundness::Sound : Soundness::Damaged);
    return findings;
}

// Before the first write of this program to a database: a file found damaged refuses
// every write, and an SQLite file never checked is checked once.
void Database::requireSound(const QStringList &aliases)
{
    for (const QString &alias : aliases) {
        const Soundness state = soundness().value(soundnessKey(alias), Soundness::Unknown);
        if (state == Soundness::Sound)
            continue;
        if (state == Soundness::Unknown) {
            if (isServer() || quickCheck(alias).isEmpty())
                continue;
            trace(QStringLiteral("Contrôle rapide en échec : ") + alias);
        }
        throw StoreError(StoreError::Damaged, damagedMessage(alias.toLower()));
    }
}

// Throws `error`, first marking damaged the databases it concerns when it reports damage.
void Database::fail(const StoreError &error, const QStringList &aliases)
{
    if (error.isDamage()) {
        const QStringList concerned = aliases.isEmpty() ? m_attached : aliases;
        for (const QString &alias : concerned)
            soundness().insert(soundnessKey(alias), Soundness::Damaged);
        if (concerned.size() == 1)
            throw StoreError(error.number(), damagedMessage(concerned.first().toLower()), error.details());
    }
    throw error;
}

Database::~Database()
{
    m_statements.clear();
    finalizeRawStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            if (m_transactionDepth > 0)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const { return QSqlDatabase::database(m_connectionName, false); }

void Database::registerFunctions()
{
    if (isServer())
        return;   // the server database holds them (SqlDialect::serverPreparation)
    const QVariant handle = connection().driver()->handle();
    sqlite3 *h = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
    if (!h)
        throw StoreError(StoreError::Engine, QStringLiteral("Connexion SQLite indisponible"));
    sqlite3_create_collation(h, "FR", SQLITE_UTF8, nullptr, frenchCollation);
    sqlite3_create_function(h, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, upperFunction, nullptr, nullptr);
    sqlite3_create_function(h, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, lowerFunction, nullptr, nullptr);
    sqlite3_create_function(h, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction, nullptr, nullptr);
}

QString Database::databaseFile(const QString &alias) const
{
    const QString folder = m_aliases.folder(alias);
    if (folder.isEmpty())
        return {};
    if (isServer())
        return QStringLiteral("%1 (schéma %2)").arg(m_settings.name, alias.toLower());
    return folder + QLatin1Char('/') + QFileInfo(folder).fileName().toLower() + QStringLiteral(".sqlite");
}

bool Database::schemaExists(const QString &alias) const
{
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"));
    q.addBindValue(alias.toLower());
    if (!q.exec())
        throw engineError(q.lastError(), true);
    return q.next();
}

bool Database::databaseExists(const QString &alias) const
{
    if (isServer())
        return m_aliases.contains(alias) && schemaExists(alias);
    const QString file = databaseFile(alias);
    return !file.isEmpty() && QFileInfo::exists(file);
}

bool Database::isAttached(const QString &alias) const { return m_attached.contains(alias.toLower()); }

QStringList Database::aliasesIn(const QString &sql) const
{
    static thread_local QHash<QString, QStringList> cache;
    auto found = cache.constFind(sql);
    if (found != cache.constEnd()) {
        QStringList known;
        for (const QString &a : *found)
            if (m_aliases.contains(a))
                known << a;
        return known;
    }
    QStringList result;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            ++i;
            while (i < n && sql.at(i) != quote)
                ++i;
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (isIdentifierChar(c) && (i == 0 || !isIdentifierChar(sql.at(i - 1)))) {
            int j = i;
            while (j < n && isIdentifierChar(sql.at(j)))
                ++j;
            int k = j;
            while (k < n && sql.at(k).isSpace())
                ++k;
            if (k < n && sql.at(k) == QLatin1Char('.') && (i == 0 || sql.at(i - 1) != QLatin1Char('.'))) {
                const QString word = sql.mid(i, j - i).toLower();
                if (!result.contains(word))
                    result << word;
            }
            i = j;
            continue;
        }
        ++i;
    }
    if (cache.size() > 2000)
        cache.clear();
    cache.insert(sql, result);
    QStringList known;
    for (const QString &a : result)
        if (m_aliases.contains(a))
            known << a;
    return known;
}

void Database::attach(const QString &name, bool create)
{
    const QString alias = name.toLower();
    if (m_attached.contains(alias)) {
        m_attached.removeAll(alias);
        m_attached.append(alias);
        return;
    }
    for (const QChar c : alias)
        if (!isIdentifierChar(c) || c.unicode() > 127)
            throw StoreError(StoreError::NoDatabase, QStringLiteral("Nom de base incorrect : %1").arg(name));
    if (!m_aliases.contains(alias))
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Alias inconnu : %1").arg(name));
    if (isServer()) {
        // The folder keeps the database's files that are not tables; the tables are the
        // schema of the same name.
        const QString folder = m_aliases.folder(alias);
        if (!QFileInfo(folder).isDir()) {
            if (!create)
                throw StoreError(StoreError::NoDatabase,
                                 QStringLiteral("La base de données « %1 » est introuvable : %2").arg(alias, folder));
            if (!QDir().mkpath(folder))
                throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible de créer le dossier %1").arg(folder));
        }
        if (!schemaExists(alias)) {
            if (!create)
                throw StoreError(StoreError::NoDatabase,
                                 QStringLiteral("La base de données « %1 » est introuvable : %2").arg(alias, databaseFile(alias)));
            QSqlQuery q(connection());
            if (!q.exec(QStringLiteral("CREATE SCHEMA \"%1\"").arg(alias)))
                throw engineError(q.lastError(), true);
        }
        m_attached.append(alias);
        trace(QStringLiteral("Connexion de la base : ") + alias);
        return;
    }
    const QString file = databaseFile(alias);
    const bool fresh = !QFileInfo::exists(file);
    if (fresh) {
        if (!create)
            throw StoreError(StoreError::NoDatabase,
                             QStringLiteral("La base de données « %1 » est introuvable : %2").arg(alias, file));
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            throw StoreError(StoreError::NoDatabase,
                             QStringLiteral("Impossible de créer le dossier %1").arg(QFileInfo(file).absolutePath()));
    }
    if (m_attached.size() >= MaxAttached)
        detachOne({});
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(alias));
    q.addBindValue(file);
    if (!q.exec())
        fail(engineError(q.lastError(), false), {alias});
    m_attached.append(alias);
    if (fresh && QFileInfo::exists(file))
        makeShared(file);
    // Rollback journals (not WAL) are what makes a commit over several files atomic.
    if (m_transactionDepth == 0) {
        QSqlQuery mode(connection());
        if (mode.exec(QStringLiteral("PRAGMA \"%1\".journal_mode").arg(alias)) && mode.next()
            && mode.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
            mode.finish();
            mode.exec(QStringLiteral("PRAGMA \"%1\".journal_mode = DELETE").arg(alias));
        }
    }
    trace(QStringLiteral("Connexion de la base : ") + alias);
}

void Database::detach(const QString &name)
{
    const QString alias = name.toLower();
    if (!m_attached.contains(alias))
        return;
    if (m_transactionDepth > 0)
        throw StoreError(StoreError::Usage, QStringLiteral("Base %1 fermée pendant une transaction.").arg(alias));
    m_statements.clear();   // kept statements may name it
    finalizeRawStatements();
    if (!isServer()) {
        QSqlQuery q(connection());
        if (!q.exec(QStringLiteral("DETACH DATABASE \"%1\"").arg(alias)))
            throw engineError(q.lastError(), false);
    }
    m_attached.removeAll(alias);
}

void Database::detachOne(const QStringList &keep)
{
    m_statements.clear();   // kept statements may name the database to detach
    finalizeRawStatements();
    for (int i = 0; i < m_attached.size(); ++i) {
        const QString candidate = m_attached.at(i);
        if (keep.contains(candidate))
            continue;
        QSqlQuery q(connection());
        if (q.exec(QStringLiteral("DETACH DATABASE \"%1\"").arg(candidate))) {
            m_attached.removeAt(i);
            return;
        }
    }
    throw StoreError(StoreError::TooManyDatabases,
                     QStringLiteral("Trop de bases de données utilisées à la fois (%1 au plus).")
                         .arg(MaxAttached));
}

void Database::ensureAttached(const QStringList &aliases)
{
    if (isServer()) {
        // Schemas need no attaching; a database is only checked once to exist.
        for (const QString &alias : aliases)
            if (!m_attached.contains(alias))
                attach(alias);
        return;
    }
    if (aliases.size() > MaxAttached)
        throw StoreError(StoreError::TooManyDatabases,
                         QStringLiteral("Trop de bases de données dans une même instruction (%1 au plus).")
                             .arg(MaxAttached));
    for (const QString &alias : aliases) {
        if (m_attached.contains(alias)) {
            m_attached.removeAll(alias);
            m_attached.append(alias);
            continue;
        }
        if (m_attached.size() >= MaxAttached)
            detachOne(aliases);
        attach(alias);
    }
}

// Most nested events on the server only read (an account looked up, a row re-read
// before it is posted): their savepoint is sent with their first statement that may
// write, and one that writes nothing costs no round trip at all. A read that fails
// aborts the whole transaction with or without one, as any bare statement does there.
void Database::sendPendingSavepoints()
{
    while (m_savepointsSent < m_transactionDepth - 1) {
        ++m_savepointsSent;
        runControl(QStringLiteral("SAVEPOINT sp%1").arg(m_savepointsSent));
    }
}

QSqlQuery Database::execServer(const QString &sql, const QVariantList &values)
{
    if (m_savepointsSent < m_transactionDepth - 1 && !isReadStatement(sql))
        sendPendingSavepoints();
    ensureAttached(aliasesIn(sql));
    flushEventsBefore(sql);
    if (isWriteStatement(sql))
        requireSound(aliasesIn(sql));
    QString text = SqlDialect::statement(engine(), sql);
    if (SqlDialect::isInsert(text) && !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive))
        text = SqlDialect::returningRowId(text);
    // A failed statement aborts a whole transaction on PostgreSQL. Business events let a
    // failure travel and roll back, so a statement runs bare (one round trip); only under
    // a RecoverableStatements guard does it get a savepoint of its own and fail alone, as
    // on SQLite.
    const bool guarded = m_transactionDepth > 0 && m_recoverable > 0;
    if (guarded)
        runControl(QStringLiteral("SAVEPOINT ardane_instruction"));
    // Not forward-only: the driver then reads every row at once, so that the caller may run
    // other statements while it walks the rows (one row at a time would lose them).
    QSqlQuery q = m_statements.take(sql);
    bool ok;
    if (values.isEmpty()) {
        q = QSqlQuery(connection());
        ok = q.exec(text);
    } else {
        if (q.lastQuery() != text) {
            q = QSqlQuery(connection());
            ok = q.prepare(text);
        } else
            ok = true;
        if (ok) {
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, SqlDialect::bindable(engine(), values.at(i)));
            ok = q.exec();
        }
    }
    if (!ok) {
        const QSqlError e = q.lastError();
        q.finish();
        endLockWait();
        if (guarded) {
            runControl(QStringLiteral("ROLLBACK TO SAVEPOINT ardane_instruction"));
            runControl(QStringLiteral("RELEASE SAVEPOINT ardane_instruction"));
        }
        fail(engineError(e, true), aliasesIn(sql));
    }
    endLockWait();
    if (guarded)
        runControl(QStringLiteral("RELEASE SAVEPOINT ardane_instruction"));
    // Bound statements stay prepared for the next call: writes (an INSERT too although its
    // RETURNING makes it give rows, read at once by insertedId), and selects, whose rows
    // the caller gets as a copy so that the statement is free again.
    if (values.isEmpty())
        return q;
    if (m_statements.size() > 256)
        m_statements.clear();
    if (q.isSelect() && !isWriteStatement(sql)) {
        QSqlQuery rows(new RowsResult(connection().driver(), q));
        q.finish();
        m_statements.insert(sql, std::move(q));
        return rows;
    }
    m_statements.insert(sql, q);
    return q;
}

QVariant Database::insertedId(QSqlQuery &insert) const
{
    if (!isServer())
        return insert.lastInsertId();
    // The INSERT gave back the row ids it made (RETURNING rowid); the last one counts.
    QVariant id;
    while (insert.next())
        id = insert.value(0);
    return id;
}

void Database::resetAutoIncrement(const QString &alias, const QString &table)
{
    // Archive and term-run databases have the structure of a catalogue database of
    // another name: any table of that name gives the field.
    const TableDef *def = Catalogue::instance().table(alias, table);
    for (const TableDef &t : Catalogue::instance().tables())
        if (!def && t.name.compare(table, Qt::CaseInsensitive) == 0)
            def = &t;
    if (!def || def->autoIncField().isEmpty() || !m_aliases.contains(alias))
        throw StoreError(StoreError::Usage, QStringLiteral("Pas de numérotation automatique : %1.%2").arg(alias, table));
    const QString schema = alias.toLower();
    if (!isServer()) {
        attach(schema);
        exec(QStringLiteral("DELETE FROM %1.sqlite_sequence WHERE name = ? COLLATE NOCASE").arg(schema), {def->name});
        return;
    }
    const QString col = def->autoIncField().toLower();
    const QString qualified = schema + QStringLiteral(".\"") + def->name.toLower() + QLatin1Char('"');
    exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE(MAX(\"%1\"), 0) + 1, false) FROM %2")
             .arg(col, qualified),
         {qualified, col});
}

qint64 Database::autoIncrementCounter(const QString &alias, const QString &table)
{
    const QString schema = alias.toLower();
    if (!isServer()) {
        attach(schema);
        if (!scalar(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE name = 'sqlite_sequence'").arg(schema)).isValid())
            return 0;
        return scalar(QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name = ? COLLATE NOCASE").arg(schema), {table})
            .toLongLong();
    }
    const TableDef *def = Catalogue::instance().table(alias, table);
    for (const TableDef &t : Catalogue::instance().tables())
        if (!def && t.name.compare(table, Qt::CaseInsensitive) == 0)
            def = &t;
    if (!def || def->autoIncField().isEmpty())
        return 0;
    const QString qualified = schema + QStringLiteral(".\"") + def->name.toLower() + QLatin1Char('"');
    const QString sequence =
        scalar(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"), {qualified, def->autoIncField().toLower()}).toString();
    if (sequence.isEmpty())
        return 0;
    QSqlQuery q(connection());
    // The sequence's name comes from the server's catalogue, already quoted.
    if (!q.exec(QStringLiteral("SELECT last_value, is_called FROM %1").arg(sequence)) || !q.next())
        throw engineError(q.lastError(), true);
    return q.value(1).toBool() ? q.value(0).toLongLong() : q.value(0).toLongLong() - 1;
}

void Database::raiseAutoIncrementCounter(const QString &alias, const QString &table, qint64 counter)
{
    if (counter <= autoIncrementCounter(alias, table))
        return;
    const QString schema = alias.toLower();
    if (!isServer()) {
        if (execCount(QStringLiteral("UPDATE %1.sqlite_sequence SET seq = ? WHERE name = ? COLLATE NOCASE").arg(schema),
                      {counter, table}) == 0)
            exec(QStringLiteral("INSERT INTO %1.sqlite_sequence (name, seq) VALUES (?, ?)").arg(schema), {table, counter});
        return;
    }
    const TableDef *def = Catalogue::instance().table(alias, table);
    for (const TableDef &t : Catalogue::instance().tables())
        if (!def && t.name.compare(table, Qt::CaseInsensitive) == 0)
            def = &t;
    const QString qualified = schema + QStringLiteral(".\"") + def->name.toLower() + QLatin1Char('"');
    exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?)"), {qualified, def->autoIncField().toLower(), counter});
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    if (isServer())
        return execServer(sql, values);
    ensureAttached(aliasesIn(sql));
    flushEventsBefore(sql);
    if (isWriteStatement(sql))
        requireSound(aliasesIn(sql));
    // Writes repeat the same statements in loops; they are kept prepared. A select is
    // never kept: the caller holds its rows, and with them a read lock.
    QSqlQuery q = m_statements.take(sql);
    if (q.lastQuery() != sql) {
        q = QSqlQuery(connection());
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            endLockWait();
            fail(engineError(q.lastError(), false), aliasesIn(sql));
        }
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    const bool ran = q.exec();
    endLockWait();
    if (!ran) {
        const QSqlError e = q.lastError();
        q.finish();
        fail(engineError(e, false), aliasesIn(sql));
    }
    if (!q.isSelect()) {
        // A finished write holds no lock; its counts stay readable by the caller.
        if (m_statements.size() > 256)
            m_statements.clear();
        m_statements.insert(sql, q);
    }
    return q;
}

void Database::finalizeRawStatements()
{
    for (void *s : std::as_const(m_rawStatements))
        sqlite3_finalize(static_cast<sqlite3_stmt *>(s));
    m_rawStatements.clear();
}

void Database::forEachRow(const QString &sql, const QVariantList &values,
                          const std::function<void(const QVector<QVariant> &)> &row)
{
    if (isServer()) {
        QSqlQuery q = exec(sql, values);
        const int columns = q.record().count();
        QVector<QVariant> current(columns);
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                current[c] = q.value(c);
            row(current);
        }
        return;
    }
    ensureAttached(aliasesIn(sql));
    flushEventsBefore(sql);
    sqlite3 *h = *static_cast<sqlite3 *const *>(connection().driver()->handle().constData());
    auto *stmt = static_cast<sqlite3_stmt *>(m_rawStatements.value(sql));
    if (!stmt) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            endLockWait();
            fail(sqliteError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h))), aliasesIn(sql));
        }
        if (m_rawStatements.size() > 64)
            finalizeRawStatements();
        m_rawStatements.insert(sql, stmt);
    }
    // Unbound and reset whatever happens, so that no read lock outlives the call.
    struct Reset {
        sqlite3_stmt *s;
        ~Reset() { sqlite3_reset(s); sqlite3_clear_bindings(s); }
    } reset{stmt};
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        if (v.isNull())
            rc = sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool
                 || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong)
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw sqliteError(rc, QString::fromUtf8(sqlite3_errmsg(h)));
    }
    const int columns = sqlite3_column_count(stmt);
    QVector<QVariant> values_(columns);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        endLockWait();
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(sqliteError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h))), aliasesIn(sql));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                values_[c] = QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                values_[c] = QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                values_[c] = QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                                        sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB:
                values_[c] = QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                                 sqlite3_column_bytes(stmt, c)));
                break;
            default:
                values_[c] = QVariant();
            }
        }
        row(values_);
    }
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

int Database::execCount(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = exec(sql, values);
    return q.numRowsAffected();
}

void Database::begin(const QStringList &databases)
{
    if (isServer()) {
        if (m_transactionDepth == 0) {
            QStringList wanted;
            for (const QString &a : databases)
                if (!wanted.contains(a.toLower()))
                    wanted << a.toLower();
            ensureAttached(wanted);
            std::sort(wanted.begin(), wanted.end());
            runControl(QStringLiteral("BEGIN"));
            ++m_transactionDepth;
            try {
                // The named databases are locked at once, in name order, so that two
                // events over the same database run one after the other (as SQLite's
                // write lock makes them do) and never deadlock.
                requireSound(wanted);
                for (const QString &alias : wanted)
                    lockDatabase(alias);
            } catch (...) {
                rollback();
                throw;
            }
        } else
            ++m_transactionDepth;   // its savepoint waits for a write
        return;
    }
    if (m_transactionDepth == 0 && !databases.isEmpty() && databases.size() <= MaxAttached) {
        // The named databases are attached first; the least used others are detached
        // only as far as needed to leave room for a database the event reaches unnamed
        // (nothing can be detached once the transaction holds its locks).
        QStringList wanted;
        for (const QString &a : databases)
            wanted << a.toLower();
        ensureAttached(wanted);
        for (int i = 0; i < m_attached.size() && m_attached.size() > MaxAttached - 2;) {
            const QString alias = m_attached.at(i);
            if (wanted.contains(alias)) {
                ++i;
                continue;
            }
            m_statements.clear();
            finalizeRawStatements();
            QSqlQuery q(connection());
            if (q.exec(QStringLiteral("DETACH DATABASE \"%1\"").arg(alias)))
                m_attached.removeAt(i);
            else
                ++i;
        }
        requireSound(wanted);
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (m_transactionDepth == 0)
        exec(QStringLiteral("BEGIN"));
    else
        exec(QStringLiteral("SAVEPOINT sp%1").arg(m_transactionDepth));
    ++m_transactionDepth;
}

// Takes the server-side lock of one database for the transaction, telling the observer
// when another connection holds it (the wait itself is bounded by lock_timeout).
void Database::lockDatabase(const QString &alias)
{
    QSqlQuery tried = exec(QStringLiteral("SELECT pg_try_advisory_xact_lock(1095910465, hashtext(?))"), {alias});
    if (tried.next() && tried.value(0).toBool())
        return;
    m_lockWait.notified = true;
    notifyLockWait(true);
    exec(QStringLiteral("SELECT pg_advisory_xact_lock(1095910465, hashtext(?))"), {alias});
}

void Database::beginSnapshot(const QStringList &databases)
{
    QStringList wanted;
    for (const QString &a : databases)
        if (!wanted.contains(a.toLower()))
            wanted << a.toLower();
    ensureAttached(wanted);
    if (m_transactionDepth > 0) {
        // Inside a transaction the caller already sees one state of its own.
        begin();
        return;
    }
    if (isServer()) {
        runControl(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        ++m_transactionDepth;
        try {
            // The snapshot is taken by the first statement, here.
            exec(QStringLiteral("SELECT 1"));
        } catch (...) {
            rollback();
            throw;
        }
        return;
    }
    exec(QStringLiteral("BEGIN"));
    ++m_transactionDepth;
    try {
        // A read of each file takes its shared lock now: no writer commits to any of them
        // until the snapshot ends.
        for (const QString &alias : wanted)
            scalar(QStringLiteral("SELECT count(*) FROM \"%1\".sqlite_master").arg(alias));
    } catch (...) {
        rollback();
        throw;
    }
}

void Database::commit()
{
    if (m_transactionDepth == 0)
        throw StoreError(StoreError::Usage, QStringLiteral("Aucune transaction en cours"));
    if (m_transactionDepth == 1) {
        m_settingReads.clear();
        // The journal's rows are part of the event: if they cannot be written, nothing is.
        try {
            flushEvents();
        } catch (...) {
            rollback();
            throw;
        }
    } else {
        // A nested transaction's events now belong to the enclosing one.
        for (auto e = m_pendingEvents.rbegin(); e != m_pendingEvents.rend() && e->depth == m_transactionDepth; ++e)
            e->depth = m_transactionDepth - 1;
    }
    if (isServer()) {
        // Prepared statements belong to the session, not to the transaction: they stay
        // ready for the next event.
        if (m_transactionDepth == 1) {
            runControl(QStringLiteral("COMMIT"));
            m_savepointsSent = 0;
        } else if (m_savepointsSent >= m_transactionDepth - 1) {
            runControl(QStringLiteral("RELEASE sp%1").arg(m_transactionDepth - 1));
            m_savepointsSent = m_transactionDepth - 2;
        }
    } else if (m_transactionDepth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE sp%1").arg(m_transactionDepth - 1));
    --m_transactionDepth;
}

void Database::rollback()
{
    if (m_transactionDepth == 0)
        return;
    m_settingReads.clear();
    while (!m_pendingEvents.isEmpty() && m_pendingEvents.last().depth >= m_transactionDepth)
        m_pendingEvents.removeLast();
    --m_transactionDepth;
    QSqlQuery q(connection());
    if (m_transactionDepth == 0) {
        q.exec(QStringLiteral("ROLLBACK"));
        m_savepointsSent = 0;
    } else if (!isServer() || m_savepointsSent >= m_transactionDepth) {
        q.exec(QStringLiteral("ROLLBACK TO sp%1").arg(m_transactionDepth));
        q.exec(QStringLiteral("RELEASE sp%1").arg(m_transactionDepth));
        m_savepointsSent = std::min(m_savepointsSent, m_transactionDepth - 1);
    }
}

void Database::recordEvent(const QString &category, const QString &text, const QString &table,
                           const QString &key)
{
    const QVariantList row{dateTimeText(QDateTime::currentDateTime()), m_userName, category, text, table, key};
    if (m_transactionDepth == 0) {
        exec(QStringLiteral("INSERT INTO evenements.EVENEMENTS (DATE_HEURE, UTILISATEUR, CATEGORIE, TEXTE, "
                            "NOM_TABLE, CLE) VALUES (?, ?, ?, ?, ?, ?)"),
             row);
        return;
    }
    // Inside a transaction the rows wait for its commit and go in a few statements: a
    // posting writes several, and on a server each statement is a round trip.
    requireSound({QStringLiteral("evenements")});
    m_pendingEvents.push_back({m_transactionDepth, row});
}

QVariant Database::settingScalar(const QString &sql)
{
    if (m_transactionDepth == 0)
        return scalar(sql);
    auto it = m_settingReads.constFind(sql);
    if (it != m_settingReads.constEnd())
        return *it;
    const QVariant value = scalar(sql);
    m_settingReads.insert(sql, value);
    return value;
}

void Database::flushEventsBefore(const QString &sql)
{
    if (!m_settingReads.isEmpty() && sql.contains(QLatin1String("configuration"), Qt::CaseInsensitive)
        && isWriteStatement(sql))
        m_settingReads.clear();
    if (!m_pendingEvents.isEmpty() && sql.contains(QLatin1String("evenements"), Qt::CaseInsensitive))
        flushEvents();
}

void Database::flushEvents()
{
    // Taken off before they run: the statements name the journal and would flush again.
    const QList<PendingEvent> pending = std::exchange(m_pendingEvents, {});
    constexpr qsizetype rowsPerStatement = 100;
    for (qsizetype first = 0; first < pending.size(); first += rowsPerStatement) {
        const qsizetype n = std::min(rowsPerStatement, pending.size() - first);
        QString sql = QStringLiteral("INSERT INTO evenements.EVENEMENTS (DATE_HEURE, UTILISATEUR, CATEGORIE, "
                                     "TEXTE, NOM_TABLE, CLE) VALUES ");
        QVariantList values;
        values.reserve(n * 6);
        for (qsizetype i = first; i < first + n; ++i) {
            sql += i > first ? QStringLiteral(", (?, ?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?, ?)");
            values += pending.at(i).values;
        }
        try {
            exec(sql, values);
        } catch (...) {
            m_pendingEvents = pending.mid(first) + m_pendingEvents;
            throw;
        }
    }
}

QVariant Database::toStorage(const FieldDef &field, const QVariant &value)
{
    const bool empty = !value.isValid() || value.isNull()
                       || (value.typeId() == QMetaType::QString && value.toString().isEmpty()
                           && field.type != FieldType::Text && field.type != FieldType::Memo);
    switch (field.type) {
    case FieldType::Float:
        return empty ? QVariant(0.0) : QVariant(value.toDouble());
    case FieldType::Text:
    case FieldType::Memo:
        return value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value.toString());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return empty ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(value.toLongLong());
    case FieldType::Boolean:
        if (empty)
            return QVariant(QMetaType(QMetaType::Int));
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            return (s == QLatin1String("true") || s == QLatin1String("vrai") || s == QLatin1String("1")
                    || s == QLatin1String("oui")) ? 1 : 0;
        }
        return value.toBool() ? 1 : 0;
    case FieldType::Date: {
        if (empty)
            return QVariant(QMetaType(QMetaType::QString));
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else {
            const QString s = value.toString();
            d = QDate::fromString(s.left(10), Qt::ISODate);
            if (!d.isValid())
                d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
        }
        return storedDate(d);
    }
    case FieldType::DateTime: {
        if (empty)
            return QVariant(QMetaType(QMetaType::QString));
        QDateTime dt;
        if (value.typeId() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (value.typeId() == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else {
            const QString s = value.toString();
            dt = QDateTime::fromString(s, Qt::ISODate);
            if (!dt.isValid())
                dt = QDate::fromString(s, Qt::ISODate).startOfDay();
            if (!dt.isValid())
                dt = QDateTime::fromString(s, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            if (!dt.isValid())
                dt = QDate::fromString(s, QStringLiteral("dd/MM/yyyy")).startOfDay();
        }
        return storedDateTime(dt);
    }
    case FieldType::Time: {
        if (empty)
            return QVariant(QMetaType(QMetaType::QString));
        const QTime t = value.typeId() == QMetaType::QTime ? value.toTime()
                                                           : QTime::fromString(value.toString(), Qt::ISODate);
        return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss"))) : QVariant(QMetaType(QMetaType::QString));
    }
    case FieldType::Blob:
        return value.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(value.toByteArray());
    }
    return value;
}

QVariant Database::fromStorage(const FieldDef &field, const QVariant &stored)
{
    if (stored.isNull()) {
        if (field.type == FieldType::Float)
            return 0.0;
        return {};
    }
    switch (field.type) {
    case FieldType::Float:
        return stored.toDouble();
    case FieldType::Text:
    case FieldType::Memo:
        return stored.toString();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return stored.toInt();
    case FieldType::Boolean:
        return stored.toBool();
    case FieldType::Date:
        return dateFromStorage(stored);
    case FieldType::DateTime:
        return dateTimeFromStorage(stored);
    case FieldType::Time:
        return QTime::fromString(stored.toString(), Qt::ISODate);
    case FieldType::Blob:
        return stored.toByteArray();
    }
    return stored;
}

QVariant storedDate(const QDate &day)
{
    return day.isValid() ? QVariant(day.toString(Qt::ISODate)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant storedDateTime(const QDateTime &when)
{
    return when.isValid() ? QVariant(dateTimeText(when)) : QVariant(QMetaType(QMetaType::QString));
}

QDate dateFromStorage(const QVariant &stored)
{
    return stored.isNull() ? QDate() : QDate::fromString(stored.toString().left(10), Qt::ISODate);
}

QDateTime dateTimeFromStorage(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const QString s = stored.toString();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        dt = QDate::fromString(s.left(10), Qt::ISODate).startOfDay();
    return dt;
}

void RegisterAllAliases(Database &db) { db.aliases().registerAllAliases(db.dataRoot()); }

void RegisterAlias(Database &db, const QString &name) { db.aliases().registerAlias(name, db.dataRoot()); }

QString ConnectDatabase(Database &db, const QString &folderPath)
{
    const QString alias = DataRoot::aliasFromFolder(folderPath);
    try {
        db.attach(alias);
    } catch (const StoreError &) {
        RegisterAlias(db, alias);
        db.attach(alias);
    }
    return alias;
}

Transaction::Transaction(Database &db, const QStringList &databases)
    : m_db(db)
{
    if (m_db.inTransaction())
        for (const QString &alias : databases)
            m_db.attach(alias);
    m_db.begin(databases);
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_done = true;
    m_db.commit();
}

}  // namespace store
