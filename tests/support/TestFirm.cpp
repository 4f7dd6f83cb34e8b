/*
 * Builds each test's firm by copying a template firm made once per run. The template's folder is
 * copied file by file, and on a server a new database is cloned from the template database with
 * CREATE DATABASE ... TEMPLATE. The template is a function-local static, built on the first
 * TestFirm and paired with a post routine that drops its server database while the application
 * object still exists. Each TestFirm opens its own connection only when first asked, and on
 * destruction closes it before dropping its server database.
 */
#include "support/TestFirm.h"

#include "firm/Passwords.h"
#include "store/FirmSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <unistd.h>

namespace {
// Hashing costs a few tenths of a second; every firm of a test run shares one hash.
QString adminHash()
{
    static const QString hash = firm::hashPassword(TestFirm::adminPassword());
    return hash;
}

// Id128 gives 32 hex digits with no braces or dashes; keeping twelve is enough to tell apart two
// test programs that share a process id on one server.
QString uniqueSuffix() { return QUuid::createUuid().toString(QUuid::Id128).left(12); }

// Building a firm creates some fifty files (or a database of some hundred tables); tests
// copy one template made once per run: its folder, and on a server its database.
struct TemplateFirm {
    QTemporaryDir dir;
    QString root;
    store::ServerSettings settings;

    TemplateFirm()
    {
        // The QTemporaryDir removes the template folder when the static is destroyed at exit.
        root = dir.path() + QStringLiteral("/modele");
        settings = TestFirm::testServer();
        // Only a server needs a database name. Process 4242, for example, gives
        // ardane_modele_4242_ followed by twelve hex digits.
        if (settings.isServer())
            settings.name = QStringLiteral("ardane_modele_%1_%2").arg(::getpid()).arg(uniqueSuffix());
        store::FirmSetup setup;
        setup.adminPasswordHash = adminHash();
        store::createFirm(root, setup, settings);
    }
    // Does nothing on SQLite, whose files go with the temporary folder. A failed drop at shutdown
    // is only logged. Clearing the settings makes a later call return at once.
    void drop()
    {
        if (!settings.isServer())
            return;
        try {
            store::dropServerDatabase(root, settings);
        } catch (const store::StoreError &e) {
            qWarning("%s", qPrintable(e.text()));
        }
        settings = {};
    }
};

// Declared ahead of its body because dropTemplateDatabase calls it and templateFirm registers
// dropTemplateDatabase.
TemplateFirm &templateFirm();

// Run while the application object still exists (the SQL drivers need it).
void dropTemplateDatabase() { templateFirm().drop(); }

TemplateFirm &templateFirm()
{
    static TemplateFirm firm;
    // The lambda runs only on the first call, after the template is built, so the post routine is
    // registered once. Qt runs it when the QCoreApplication is destroyed.
    static const bool registered = [] {
        qAddPostRoutine(dropTemplateDatabase);
        return true;
    }();
    Q_UNUSED(registered);
    return firm;
}

// Recurses into subfolders and includes hidden entries. QFile::copy will not overwrite an existing
// file, so the destination is expected to be new.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &fi : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString dest = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            copyTree(fi.filePath(), dest);
        else
            QFile::copy(fi.filePath(), dest);
    }
}
}  // namespace

// dropServerDatabase takes a data root, so an empty temporary one with a tables subfolder is
// given. An exception from any drop ends the loop and reaches the caller.
void TestFirm::dropTestServerDatabases(const QStringList &names)
{
    const store::ServerSettings server = testServer();
    if (!server.isServer())
        return;
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/tables"));
    for (const QString &name : names)
        store::dropServerDatabase(dir.path(), server.withName(name));
}

// A malformed URI stops the whole run with qFatal instead of falling back to SQLite.
store::ServerSettings TestFirm::testServer()
{
    const QString uri = qEnvironmentVariable("ARDANE_TEST_SERVER");
    if (uri.isEmpty())
        return {};
    QString error;
    store::ServerSettings s = store::ServerSettings::fromUri(uri, &error);
    if (!error.isEmpty())
        qFatal("ARDANE_TEST_SERVER : %s", qPrintable(error));
    return s;
}

firm::CurrentUser TestFirm::everyRight()
{
    firm::CurrentUser user;
    user.clients = firm::AccessLevel::Total;
    user.policies = firm::AccessLevel::Total;
    user.accounting = firm::AccessLevel::Total;
    return user;
}

firm::CurrentUser TestFirm::administrator()
{
    firm::CurrentUser user = everyRight();
    user.userName = QStringLiteral("ADMIN");
    user.typedUserName = user.userName;
    user.administrator = true;
    user.userNumber = 1;
    return user;
}

TestFirm::TestFirm()
{
    // A test that set its user's rights before making the firm keeps them.
    if (firm::session().currentUser == firm::CurrentUser{})
        firm::session().currentUser = everyRight();
    // The copied folder gives the firm's files. On a server, a new database is cloned from the
    // template through a connection to the postgres database. The new settings are then written
    // into m_root, the root that db() and openAnother() open.
    const TemplateFirm &model = templateFirm();
    m_root = m_dir.path() + QStringLiteral("/cabinet");
    copyTree(model.root, m_root);
    if (model.settings.isServer()) {
        m_settings = model.settings.withName(QStringLiteral("ardane_essai_%1_%2").arg(::getpid()).arg(uniqueSuffix()));
        store::Database admin(m_root, model.settings.withName(QStringLiteral("postgres")));
        admin.exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(m_settings.name, model.settings.name));
        m_settings.write(m_root);
    }
}

// The connection is closed first, because PostgreSQL refuses to drop a database that still has a
// connection.
TestFirm::~TestFirm()
{
    m_db.reset();
    if (!m_settings.isServer())
        return;
    try {
        store::dropServerDatabase(m_root, m_settings);
    } catch (const store::StoreError &e) {
        qWarning("%s", qPrintable(e.text()));
    }
}

// Opened on first use and reused afterwards; openAnother gives a separate connection on each call.
store::Database &TestFirm::db()
{
    if (!m_db)
        m_db = std::make_unique<store::Database>(m_root);
    return *m_db;
}

std::unique_ptr<store::Database> TestFirm::openAnother() const
{
    return std::make_unique<store::Database>(m_root);
}
