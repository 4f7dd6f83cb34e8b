// ardo-admin copy: a whole firm from SQLite to a PostgreSQL server and back, identical
// table by table; a destination that is not empty is refused. Runs only with a test
// server (ARDANE_TEST_SERVER).

#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/Schema.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QtTest>
#include <QUuid>

// Qt test class for the admin tool's copy command: each test drives the tool through run() and
// then opens the resulting firms with store::Database to compare them or check what was left
// behind.
class TestCopy : public QObject
{
    Q_OBJECT

private:
    using Result = support::AdminRun;

    // The arguments form the admin tool's command line, and input is handed on unchanged, as the
    // "secret\n" that init is given below.
    static Result run(const QStringList &arguments, const QByteArray &input = {})
    {
        return support::runAdmin(arguments, input);
    }

    // Every row of every table, in row id order, as text (the row ids themselves aside).
    static QStringList contents(store::Database &db, const QString &alias, const store::TableDef &t)
    {
        // Each field name is wrapped in double quotes, so the SELECT names exactly the columns of
        // the catalogue's TableDef in their declared order.
        QStringList cols;
        for (const store::FieldDef &f : t.fields)
            cols << QLatin1Char('"') + f.name + QLatin1Char('"');
        QStringList rows;
        // The table is qualified by alias (the table's database), and the ORDER BY makes the three
        // firms' lists compare row by row in the same order.
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2.\"%3\" ORDER BY rowid").arg(cols.join(QLatin1Char(',')), alias, t.name));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < cols.size(); ++i) {
                // Each raw value goes through Database::fromStorage with its FieldDef before it
                // becomes text, so the firms are compared on the converted values and not on what
                // each engine returned.
                const QVariant v = store::Database::fromStorage(t.fields[size_t(i)], q.value(i));
                // A NULL is written as "<null>", so it cannot compare equal to an empty string.
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            // The values are joined with the 0x1f control character, which is unlikely inside a
            // value, so a comma or space in a field cannot make two different rows look alike.
            rows << values.join(QChar(0x1f));
        }
        return rows;
    }

    QString m_serverUri;
    // Filled in initTestCase; every server database name used below is derived from it with
    // withName().
    store::ServerSettings m_server;
    // Each server database name is added before the copy that creates it runs, so cleanupTestCase
    // drops it even when a check fails half way through a test.
    QStringList m_databases;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = TestFirm::testServer();
        // Without a test server every test of this class is skipped, not failed.
        if (!m_server.isServer())
            QSKIP("ARDANE_TEST_SERVER n'est pas défini : pas de serveur PostgreSQL pour la copie.");
    }

    void cleanupTestCase() { TestFirm::dropTestServerDatabases(m_databases); }

    void demoFirmGoesToTheServerAndBackUnchanged()
    {
        // The three firm folders live under this temporary directory and are removed with it at
        // the end of the test.
        QTemporaryDir dir;
        const QString original = dir.path() + QStringLiteral("/original");
        const QString onServer = dir.path() + QStringLiteral("/serveur");
        const QString back = dir.path() + QStringLiteral("/retour");
        Result r = run({QStringLiteral("init"), original}, "secret\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Twelve demo clients give enough rows to make the table by table comparison meaningful.
        r = run({QStringLiteral("demo"), original, QStringLiteral("--clients"), QStringLiteral("12")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A plain file in courriers checks that the copy carries more than the databases: its
        // seven bytes are looked for in the firm that comes back.
        QFile letter(original + QStringLiteral("/courriers/lettre.txt"));
        QVERIFY(letter.open(QIODevice::WriteOnly));
        letter.write("Bonjour");
        letter.close();

        // The first ten characters of a fresh UUID give each run its own database name, so runs
        // sharing one server do not collide.
        const QString name = QStringLiteral("ardane_copie_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        m_databases << name;
        const QString uri = m_server.withName(name).toUri();
        r = run({QStringLiteral("copy"), original, onServer, QStringLiteral("--server"), uri});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = run({QStringLiteral("check"), onServer});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // Copying from the server firm without --server gives a local firm again, which the
        // isServer() checks below confirm.
        r = run({QStringLiteral("copy"), onServer, back});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        store::Database a(original);
        store::Database server(onServer);
        store::Database b(back);
        QVERIFY(server.isServer());
        QVERIFY(!b.isServer());
        int nonEmpty = 0;
        for (const store::TableDef &t : store::Catalogue::instance().tables()) {
            const QStringList rows = contents(a, t.database, t);
            nonEmpty += rows.isEmpty() ? 0 : 1;
            QCOMPARE(contents(server, t.database, t), rows);
            QCOMPARE(contents(b, t.database, t), rows);
            // For tables with an auto-increment field the counter is compared too, not only the
            // rows, on both the server copy and the copy back.
            if (!t.autoIncField().isEmpty()) {
                QCOMPARE(server.autoIncrementCounter(t.database, t.name), a.autoIncrementCounter(t.database, t.name));
                QCOMPARE(b.autoIncrementCounter(t.database, t.name), a.autoIncrementCounter(t.database, t.name));
            }
        }
        // More than ten non-empty tables keeps the comparison from passing on a firm that holds
        // almost nothing.
        QVERIFY(nonEmpty > 10);
        QCOMPARE(QFile(back + QStringLiteral("/courriers/lettre.txt")).size(), 7);
        // The server firm's folder must hold no clients SQLite file, which shows its tables went
        // to the server.
        QVERIFY(!QFileInfo::exists(onServer + QStringLiteral("/tables/clients/clients.sqlite")));
    }

    void nonEmptyDestinationIsRefused()
    {
        QTemporaryDir dir;
        const QString original = dir.path() + QStringLiteral("/original");
        QVERIFY(run({QStringLiteral("init"), original}, "secret\n").exitCode == 0);
        // A folder that holds something.
        const QString busy = dir.path() + QStringLiteral("/occupe");
        QDir().mkpath(busy);
        QFile note(busy + QStringLiteral("/note.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        // The destination holds only an empty note.txt, and that alone is enough for copy to exit
        // with 1 and say the folder is not empty.
        Result r = run({QStringLiteral("copy"), original, busy});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("n'est pas vide")));
        // A server database that holds a firm already.
        const QString name = QStringLiteral("ardane_copie_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        m_databases << name;
        const QString uri = m_server.withName(name).toUri();
        // The first copy into the fresh server database succeeds; the second one below targets the
        // same database with a new, empty folder.
        QVERIFY(run({QStringLiteral("copy"), original, dir.path() + QStringLiteral("/premiere"), QStringLiteral("--server"), uri}).exitCode == 0);
        r = run({QStringLiteral("copy"), original, dir.path() + QStringLiteral("/seconde"), QStringLiteral("--server"), uri});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("n'est pas vide")), qPrintable(r.err));
        // The refused copy must not even create its destination folder.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/seconde")));
        // The first copy is untouched.
        store::Database first(dir.path() + QStringLiteral("/premiere"));
        // The first copy's firm still has exactly one login row after the refused attempt.
        QCOMPARE(first.scalar(QStringLiteral("SELECT count(*) FROM login.LOGIN")).toInt(), 1);
    }
};

// Runs the test without a GUI application object.
QTEST_GUILESS_MAIN(TestCopy)
#include "tst_copy.moc"
