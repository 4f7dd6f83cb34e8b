#pragma once

#include "firm/Session.h"
#include "store/Database.h"
#include "store/ServerSettings.h"

#include <QTemporaryDir>
#include <memory>

// A real, empty firm in a temporary folder, made by the same code as `ardo-admin init`,
// with its administrator "ADMIN" whose password is "secret".
//
// A session without a login has no rights at all; making a firm while nobody is logged in
// logs in a user with every right (everyRight()), as the program logs somebody in before
// anything is read or written. A user set before the firm is made stays.
//
// With ARDANE_TEST_SERVER=postgresql://user@/?host=/socket/folder&port=N (no database
// name) in the environment, the firm's tables are a fresh database of that server,
// dropped with the firm; without it, SQLite files under the folder.
class TestFirm
{
public:
    TestFirm();
    ~TestFirm();
    TestFirm(const TestFirm &) = delete;
    TestFirm &operator=(const TestFirm &) = delete;

    QString dataRoot() const { return m_root; }
    store::Database &db();
    // A second connection to the same data root, as another copy of the program.
    std::unique_ptr<store::Database> openAnother() const;

    bool isServer() const { return m_settings.isServer(); }
    const store::ServerSettings &settings() const { return m_settings; }

    static QString adminPassword() { return QStringLiteral("secret"); }
    // Every right on clients, policies and accounting, no account of the firm (number 0,
    // no name, not administrator): the user of tests about routines rather than logins.
    static firm::CurrentUser everyRight();
    // The firm's administrator "ADMIN", account 1, with every right.
    static firm::CurrentUser administrator();
    // The server of ARDANE_TEST_SERVER (no database name); SQLite settings without it.
    static store::ServerSettings testServer();
    // Drops the databases of the test server that a test made itself (by name); nothing
    // on SQLite.
    static void dropTestServerDatabases(const QStringList &names);

private:
    QTemporaryDir m_dir;
    QString m_root;
    store::ServerSettings m_settings;
    std::unique_ptr<store::Database> m_db;
};
