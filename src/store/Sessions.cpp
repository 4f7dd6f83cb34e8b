/*
 * Tracks which programs use a data root, choosing by Database::isServer between two mechanisms. On
 * SQLite, SessionRegistration writes a session file and keeps an exclusive flock on its descriptor
 * for its lifetime, and fileSessions counts only files whose lock is still held, deleting the
 * rest. On PostgreSQL, the registration sets the connection's application_name to a '|'-separated
 * mark, and serverSessions parses that mark back out of pg_stat_activity. list, others and
 * otherCount sort and filter the result of whichever path applies.
 */
#include "store/Sessions.h"

#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace store {

namespace {

const QString Section = QStringLiteral("Session");
const QString Suffix = QStringLiteral(".session");
// Marks the server connections of a program; the rest of the name says who it is.
const QString ServerMark = QStringLiteral("ardane|");

qint64 thisPid() { return QCoreApplication::applicationPid(); }
QString thisHost() { return QSysInfo::machineHostName(); }

// ASCII letters, digits and '-' are kept and every other character becomes '_', cut to 40
// characters: host "poste 1.local" gives "poste_1_local".
QString safeNamePart(const QString &text)
{
    QString s;
    for (const QChar c : text)
        s += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return s.left(40);
}

SessionInfo readSessionFile(const QString &path)
{
    // The load result is ignored: an unreadable file gives empty texts, pid 0 and an invalid date.
    IniFile ini;
    ini.load(path);
    SessionInfo s;
    s.program = ini.value(Section, QStringLiteral("Programme"));
    s.user = ini.value(Section, QStringLiteral("Utilisateur"));
    s.host = ini.value(Section, QStringLiteral("Poste"));
    s.pid = ini.value(Section, QStringLiteral("Processus")).toLongLong();
    s.since = QDateTime::fromString(ini.value(Section, QStringLiteral("Depuis")), Qt::ISODate);
    return s;
}

// Live sessions of the folder; files whose lock is free are removed on the way.
QList<SessionInfo> fileSessions(const QString &dataRoot)
{
    QList<SessionInfo> result;
    const QDir dir(Sessions::folder(dataRoot));
    if (!dir.exists())
        return result;
    for (const QString &name : dir.entryList({QStringLiteral("*") + Suffix}, QDir::Files)) {
        const QString path = dir.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened is skipped, neither listed nor removed.
        if (fd < 0)
            continue;
        // A shared non-blocking lock is only granted when no process holds the exclusive lock that
        // SessionRegistration takes.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // Nobody holds it: the program that wrote it has ended.
            QFile::remove(path);
            ::close(fd);
            continue;
        }
        // errno is read before ::close, which may change it. Any failure other than EWOULDBLOCK
        // skips the file without listing or removing it.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            result << readSessionFile(path);
    }
    return result;
}

QList<SessionInfo> serverSessions(Database &db)
{
    QList<SessionInfo> result;
    QSet<QString> seen;
    // Every connection of the firm's database but this one, marked by a program.
    QSqlQuery q = db.exec(QStringLiteral("SELECT application_name, backend_start FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                         "AND application_name LIKE ? ORDER BY backend_start"),
                          {ServerMark + QLatin1Char('%')});
    // Rows come oldest first, so when a program has several connections, its first row, the
    // oldest, supplies the session's start time.
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (seen.contains(name))
            continue;   // a program with several connections is one session
        seen.insert(name);
        // The fields come in the order SessionRegistration joined them: program, pid, host, user.
        // A mark cut to 63 bytes may lose the end of the user, and parts.value gives an empty text
        // for a missing part.
        const QStringList parts = name.mid(ServerMark.size()).split(QLatin1Char('|'));
        SessionInfo s;
        s.program = parts.value(0);
        s.pid = parts.value(1).toLongLong();
        s.host = parts.value(2);
        s.user = parts.value(3);
        s.since = q.value(1).toDateTime().toLocalTime();
        result << s;
    }
    return result;
}

}  // namespace

// The host is compared as well as the pid, because the same pid can run on another workstation.
bool SessionInfo::isThisProcess() const { return pid == thisPid() && host == thisHost(); }

SessionRegistration::SessionRegistration(Database &db, const QString &program, const QString &user)
{
    if (db.isServer()) {
        // The server keeps at most 63 bytes of the name: the user comes last.
        QByteArray name = (ServerMark + QStringList{program, QString::number(thisPid()), thisHost(), user}.join(QLatin1Char('|')))
                              .toUtf8()
                              .left(63);
        // left(63) may split a multi-byte UTF-8 character; bytes are dropped until the text
        // decodes without replacement characters.
        while (!name.isEmpty() && QString::fromUtf8(name).contains(QChar::ReplacementCharacter))
            name.chop(1);
        // With false as the last argument, set_config makes the setting last for the session, not
        // just the current transaction, so the mark stays after a commit.
        db.exec(QStringLiteral("SELECT set_config('application_name', ?, false)"), {QString::fromUtf8(name)});
        m_server = &db;
        return;
    }
    const PrivateFiles privateFiles;
    const QString dir = Sessions::folder(db.dataRoot());
    // Any failure in the file path leaves the object unregistered (isRegistered false) instead of
    // throwing.
    if (!QDir().mkpath(dir))
        return;
    // The host, the pid and 8 zero-padded random hex digits give names such as
    // "poste1-1234-0a1b2c3d"; the random part keeps two registrations of one process apart.
    const QString base = QStringLiteral("%1-%2-%3").arg(safeNamePart(thisHost())).arg(thisPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The dot-prefixed .tmp name does not match the "*.session" filter of fileSessions, so a
    // half-written file is never listed.
    const QString building = QDir(dir).filePath(QLatin1Char('.') + base + QStringLiteral(".tmp"));
    const QString path = QDir(dir).filePath(base + Suffix);
    const QByteArray native = QFile::encodeName(building);
    // O_EXCL makes the open fail if the name already exists, and no existing file is reused.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0)
        return;
    // Locked before it takes the name listings look for.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        QFile::remove(building);
        return;
    }
    IniFile ini;
    ini.setValue(Section, QStringLiteral("Programme"), program);
    ini.setValue(Section, QStringLiteral("Utilisateur"), user);
    ini.setValue(Section, QStringLiteral("Poste"), thisHost());
    ini.setValue(Section, QStringLiteral("Processus"), QString::number(thisPid()));
    ini.setValue(Section, QStringLiteral("Depuis"), QDateTime::currentDateTime().toString(Qt::ISODate));
    const QByteArray text = ini.toText().toUtf8();
    // A short write or a failed rename removes the temporary file and leaves the object
    // unregistered. The rename keeps the same descriptor, so the lock holds across the change of
    // name.
    if (::write(fd, text.constData(), size_t(text.size())) != text.size()
        || ::rename(native.constData(), QFile::encodeName(path).constData()) != 0) {
        ::close(fd);
        QFile::remove(building);
        return;
    }
    // The descriptor stays open: closing it would release the lock, and the next listing would
    // treat the file as left over and delete it.
    m_fd = fd;
    m_path = path;
}

SessionRegistration::~SessionRegistration()
{
    if (m_server) {
        // Clearing the mark can fail on a lost connection; the error is swallowed because a
        // destructor must not throw.
        try {
            m_server->exec(QStringLiteral("SELECT set_config('application_name', '', false)"));
        } catch (const StoreError &) {
            // A connection already lost carries no mark either.
        }
    }
    if (m_fd >= 0) {
        // The file is removed while the descriptor, and so the lock, is still held.
        QFile::remove(m_path);
        ::close(m_fd);
    }
}

namespace Sessions {

QString folder(const QString &dataRoot) { return QDir(dataRoot).filePath(QStringLiteral("sessions")); }

QList<SessionInfo> list(Database &db)
{
    QList<SessionInfo> result = db.isServer() ? serverSessions(db) : fileSessions(db.dataRoot());
    // stable_sort keeps the source order for equal start times.
    std::stable_sort(result.begin(), result.end(),
                     [](const SessionInfo &a, const SessionInfo &b) { return a.since < b.since; });
    return result;
}

QList<SessionInfo> others(Database &db)
{
    QList<SessionInfo> result = list(db);
    result.erase(std::remove_if(result.begin(), result.end(), [](const SessionInfo &s) { return s.isThisProcess(); }),
                 result.end());
    return result;
}

int otherCount(Database &db) { return int(others(db).size()); }

int otherCount(const QString &dataRoot, const ServerSettings &settings)
{
    // On SQLite the session files are read directly, with no connection. On PostgreSQL a Database
    // is opened just for the count and closed when it goes out of scope.
    if (!settings.isServer()) {
        const QList<SessionInfo> all = fileSessions(dataRoot);
        return int(std::count_if(all.begin(), all.end(), [](const SessionInfo &s) { return !s.isThisProcess(); }));
    }
    Database db(dataRoot, settings);
    return otherCount(db);
}

QString connectedMessage(int others)
{
    return QStringLiteral("%1 utilisateur(s) connecté(s). Il faut fermer la(es) session(s)").arg(others);
}

}  // namespace Sessions
}  // namespace store
