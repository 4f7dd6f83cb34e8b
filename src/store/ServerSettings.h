#pragma once

#include <QString>

namespace store {

// Where the tables of a data root live. Without a "base.ini" at the top of the data root,
// or with Moteur=SQLite, each database is a SQLite file under the data root. With
// Moteur=PostgreSQL, each database is a schema of one PostgreSQL database:
//
//   [Base]
//   Moteur=PostgreSQL
//   Hote=serveur.cabinet.local      (a host name, or the folder of the server's socket)
//   Port=5432
//   Nom=cabinet
//   Utilisateur=ardane
//   FichierMotDePasse=/home/ardane/.cabinet.pgpass   (optional)
//   AttenteVerrous=30               (optional, either engine: seconds a statement waits
//                                    for tables another workstation holds)
//
// No password is ever written here: the connection uses libpq's own ~/.pgpass, or the
// password file named by FichierMotDePasse (libpq's format), which must belong to the
// current user and be readable by nobody else.
struct ServerSettings {
    enum class Engine { SQLite, PostgreSQL };

    Engine engine = Engine::SQLite;
    QString host;
    int port = 0;            // 0: libpq's default
    QString name;            // database name
    QString user;
    QString passwordFile;    // empty: libpq's ~/.pgpass
    int lockWait = -1;       // seconds; -1: the default (see lockWaitSeconds)

    bool isServer() const { return engine == Engine::PostgreSQL; }

    // How long a statement waits for tables another connection holds before it stops
    // with the busy message: ARDANE_LOCK_WAIT (seconds) when set, else AttenteVerrous,
    // else DefaultLockWaitSeconds.
    int lockWaitSeconds() const;

    static constexpr const char *FileName = "base.ini";
    static constexpr const char *Section = "Base";

    // The settings of the data root's base.ini; SQLite when there is none. Throws
    // StoreError (NoDatabase) when the file names an unknown engine or lacks the name.
    static ServerSettings read(const QString &dataRoot);
    // The [Base] section of another settings file (the shell's "Ardo.ini").
    static ServerSettings fromIni(const QString &iniPath);
    // Writes base.ini at the top of the data root (owner-only permissions).
    void write(const QString &dataRoot) const;

    // "postgresql://user@host:port/name", with "?host=/socket/folder&port=N" accepted as
    // libpq accepts them. Gives SQLite settings and sets *error (French) when malformed.
    static ServerSettings fromUri(const QString &uri, QString *error = nullptr);
    QString toUri() const;

    // Refuses (French reason) a password file that does not exist, is not a regular file,
    // does not belong to the current user or that others may read or write; empty when
    // it is acceptable or when there is none.
    QString passwordFileProblem() const;

    // A copy of these settings naming another database of the same server.
    ServerSettings withName(const QString &databaseName) const;
};

}  // namespace store
