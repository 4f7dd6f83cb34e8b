#pragma once

#include "store/ServerSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace store {

class Database;

// Who is connected to a data root, on every workstation.
//
// On SQLite each running program holds one file "sessions/<name>.session" under the data
// root, locked (flock) for as long as it runs: the system releases the lock of a program
// that stops in any way, so a file whose lock is free is left over and never counts (the
// next listing removes it). The file is locked before it gets its listed name, so a
// listing never sees a live session unlocked.
// On PostgreSQL a session is a connection to the firm's database marked with the
// program's name (its application_name); the server's own list of connections is read,
// and a connection dropped by a crashed program is gone from it.
//
// "Others" are the sessions of every other process, here or on another workstation.
struct SessionInfo {
    QString program;     // "ardo", "ardo-admin", "tablefix"
    QString user;
    QString host;
    qint64 pid = 0;
    QDateTime since;     // local time; invalid when the server does not say
    bool isThisProcess() const;
};

// Registers this program on the data root for as long as the object lives.
class SessionRegistration
{
public:
    // On PostgreSQL the mark is put on `db`'s connection, which must stay open as long.
    SessionRegistration(Database &db, const QString &program, const QString &user);
    ~SessionRegistration();
    SessionRegistration(const SessionRegistration &) = delete;
    SessionRegistration &operator=(const SessionRegistration &) = delete;

    bool isRegistered() const { return m_fd >= 0 || m_server; }

private:
    int m_fd = -1;
    QString m_path;
    Database *m_server = nullptr;   // the connection marked, on PostgreSQL
};

namespace Sessions {

// Every session of the data root, this process's included, oldest first.
QList<SessionInfo> list(Database &db);
// The sessions of other processes.
QList<SessionInfo> others(Database &db);
int otherCount(Database &db);
// The same without an open connection (a restore opens its own).
int otherCount(const QString &dataRoot, const ServerSettings &settings);

// "2 utilisateur(s) connecté(s). Il faut fermer la(es) session(s)"
QString connectedMessage(int others);

// The folder of the session files of a data root.
QString folder(const QString &dataRoot);

}  // namespace Sessions
}  // namespace store
