// `ardo-admin init` as a first run meets it: the permissions of what it creates, and what
// a creation killed half-way leaves for the next one (nothing that stops it). With
// ARDANE_TEST_SERVER set, the firms keep their tables on that server.

#include "store/Database.h"
#include "store/FirmSetup.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QDirIterator>
#include <QLockFile>
#include <QUuid>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

class TestInit : public QObject
{
    Q_OBJECT

private:
    store::ServerSettings m_server;
    QStringList m_databases;   // server databases made by the tests, dropped at the end

    QString freshName()
    {
        const QString name = QStringLiteral("ardane_init_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        m_databases << name;
        return name;
    }

    QStringList init(const QString &root, const QString &serverName = {})
    {
        QStringList arguments{QStringLiteral("init"), root};
        if (m_server.isServer())
            arguments << QStringLiteral("--server")
                      << m_server.withName(serverName.isEmpty() ? freshName() : serverName).toUri();
        return arguments;
    }

    // The staging folders of `root` left beside it.
    static QStringList stagingFolders(const QString &root)
    {
        const QFileInfo fi(root);
        return QDir(fi.absolutePath())
            .entryList({QStringLiteral(".") + fi.fileName() + QStringLiteral(".creation-*")},
                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The schemas of the firm's databases present on the server database `name`.
    int firmSchemas(const QString &name)
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/tables"));
        store::Database db(dir.path(), m_server.withName(name));
        return db.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname IN ('clients', 'compta', "
                                        "'login')"))
            .toInt();
    }

private Q_SLOTS:
    void initTestCase() { m_server = TestFirm::testServer(); }

    void cleanupTestCase() { TestFirm::dropTestServerDatabases(m_databases); }

    // At the usual umask of 022 nothing of the new firm is open to others, the password
    // hashes of login.sqlite included; the owner and the staff group keep their access.
    void firmFilesGiveNoAccessToOthers()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Cabinet");
        const mode_t previous = ::umask(022);
        const support::AdminRun r = support::runAdmin(init(root), "secret\n");
        ::umask(previous);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QStringList open;
        int files = 0;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        QStringList entries{root};
        while (it.hasNext())
            entries << it.next();
        for (const QString &path : entries) {
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
            if (S_ISREG(st.st_mode))
                ++files;
            if (st.st_mode & S_IRWXO)
                open << QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(path);
            // The server settings stay the owner's alone; everything else is the group's too.
            if (QFileInfo(path).fileName() == QLatin1String("base.ini")) {
                QCOMPARE(st.st_mode & (S_IRWXG | S_IRWXO), mode_t(0));
                continue;
            }
            QVERIFY2((st.st_mode & (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP)) == (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP),
                     qPrintable(path));
        }
        QVERIFY(files > 0);
        QVERIFY2(open.isEmpty(), qPrintable(open.join(QLatin1Char('\n'))));
        if (!m_server.isServer())
            QVERIFY(QFileInfo::exists(root + QStringLiteral("/tables/login/login.sqlite")));

        // A database first written later gets the same protection (SQLite gives journals
        // the permissions of their database).
        store::Database db(root);
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'DURAND')"));
        if (!m_server.isServer()) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(db.databaseFile(QStringLiteral("clients"))).constData(), &st), 0);
            QCOMPARE(st.st_mode & S_IRWXO, mode_t(0));
        }
    }

    // A folder left by a killed creation goes at the next one; one still being built (its
    // lock held by a live process) stays.
    void staleStagingFoldersAreRemoved()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Cabinet");
        const QString stale = dir.path() + QStringLiteral("/.Cabinet.creation-0badf00d");
        const QString live = dir.path() + QStringLiteral("/.Cabinet.creation-11111111");
        const QString other = dir.path() + QStringLiteral("/.Autre.creation-22222222");
        for (const QString &folder : {stale, live, other}) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/tables/clients")));
            QFile f(folder + QStringLiteral("/tables/clients/clients.sqlite"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QLockFile held(live + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));

        const support::AdminRun r = support::runAdmin(init(root), "secret\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(live));
        QVERIFY(QFileInfo::exists(other));   // another firm's, not ours to judge
        QCOMPARE(stagingFolders(root), QStringList{QStringLiteral(".Cabinet.creation-11111111")});
    }

    // kill -9 in the middle of a creation: the next init of the same folder (and, on a
    // server, the same database) succeeds, and a server keeps nothing of the killed one.
    void killedInitLeavesNothingInTheWay()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Cabinet");
        const QString name = m_server.isServer() ? freshName() : QString();
        QProcess p;
        p.start(qEnvironmentVariable("ARDANE_BUILD_DIR") + QStringLiteral("/ardo-admin"), init(root, name));
        QVERIFY(p.waitForStarted());
        p.write("secret\n");
        p.closeWriteChannel();
        // Killed once it has begun to write: on SQLite a staging folder with its first
        // database, on a server an open transaction in the new database.
        std::unique_ptr<store::Database> watcher;
        auto writing = [&]() -> bool {
            if (!m_server.isServer()) {
                for (const QString &s : stagingFolders(root))
                    if (QFileInfo::exists(dir.path() + QLatin1Char('/') + s + QStringLiteral("/tables/clients/clients.sqlite")))
                        return true;
                return false;
            }
            if (!watcher) {
                QDir().mkpath(dir.path() + QStringLiteral("/watch/tables"));
                watcher = std::make_unique<store::Database>(dir.path() + QStringLiteral("/watch"),
                                                            m_server.withName(QStringLiteral("postgres")));
            }
            return watcher->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND "
                                                  "application_name = 'ardane' AND xact_start IS NOT NULL"),
                                   {name})
                       .toInt()
                   > 0;
        };
        QElapsedTimer clock;
        clock.start();
        while (p.state() == QProcess::Running && !writing() && clock.elapsed() < 60000)
            QTest::qWait(2);
        if (p.state() != QProcess::Running)
            QSKIP("the creation ended before it could be interrupted");
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        watcher.reset();
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(!stagingFolders(root).isEmpty());
        if (m_server.isServer())
            QTRY_COMPARE(firmSchemas(name), 0);

        const support::AdminRun again = support::runAdmin(init(root, name), "secret\n");
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QVERIFY(stagingFolders(root).isEmpty());
        store::Database db(root);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM login.LOGIN")).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestInit)
#include "tst_init.moc"
