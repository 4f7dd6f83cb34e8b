// ardo-admin as an administrator or a script uses it: init, demo, check, and the refusals.
// With ARDANE_TEST_SERVER set, the firms it creates keep their tables on that server.

#include "store/Database.h"
#include "store/FirmSetup.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QUuid>
#include <QtTest>

class TestAdminCli : public QObject
{
    Q_OBJECT

private:
    using Result = support::AdminRun;

    static Result run(const QStringList &arguments, const QByteArray &input = {})
    {
        return support::runAdmin(arguments, input);
    }

    store::ServerSettings m_server;
    QStringList m_databases;   // server databases made by the tests, dropped at the end

    // "init <root>", on the test server when there is one (a fresh database each time).
    QStringList init(const QString &root)
    {
        QStringList arguments{QStringLiteral("init"), root};
        if (m_server.isServer()) {
            const QString name = QStringLiteral("ardane_cli_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
            m_databases << name;
            arguments << QStringLiteral("--server") << m_server.withName(name).toUri();
        }
        return arguments;
    }

private Q_SLOTS:
    void initTestCase() { m_server = TestFirm::testServer(); }

    void cleanupTestCase()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/tables"));
        for (const QString &name : std::as_const(m_databases))
            store::dropServerDatabase(dir.path(), m_server.withName(name));
    }

    void initDemoThenCheckPasses()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Cabinet Dupont");
        Result r = run(init(root) + QStringList{QStringLiteral("--admin"), QStringLiteral("Chef")}, "motdepasse\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("administrateur : Chef")));
        QVERIFY(!r.out.contains(QStringLiteral("motdepasse")));
        r = run({QStringLiteral("check"), root});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("Aucune anomalie.")));
        // The demo firm written into it leaves it sound, its books balanced.
        r = run({QStringLiteral("demo"), root, QStringLiteral("--clients"), QStringLiteral("8")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        {
            store::Database db(root);
            QCOMPARE(db.isServer(), m_server.isServer());
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS")).toInt(), 8);
        }
        r = run({QStringLiteral("check"), root});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        r = run({QStringLiteral("check-books"), root});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("Comptabilité équilibrée")));
    }

    void damagedFirmFailsItsCheck()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/c");
        QCOMPARE(run(init(root), "x\n").exitCode, 0);
        if (m_server.isServer()) {
            store::Database db(root);
            db.exec(QStringLiteral("DROP SCHEMA sinistres CASCADE"));
        } else {
            QVERIFY(QFile::remove(root + QStringLiteral("/tables/sinistres/sinistres.sqlite")));
        }
        const Result r = run({QStringLiteral("check"), root});
        QCOMPARE(r.exitCode, 1);
        const QString missing = m_server.isServer() ? QStringLiteral("Base sinistres : schéma absent")
                                                    : QStringLiteral("Base sinistres : fichier absent");
        QVERIFY2(r.out.contains(missing), qPrintable(r.out));
    }

    void checkBooksOfANewFirmPassesAndADamagedOneFails()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/c");
        QCOMPARE(run(init(root), "x\n").exitCode, 0);
        Result r = run({QStringLiteral("check-books"), root});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("Comptabilité équilibrée")));
        {
            store::Database db(root);
            db.exec(QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DEBIT, CREDIT, CONTREPART) "
                                   "VALUES ('51200001', 10, 0, 1)"));
        }
        r = run({QStringLiteral("check-books"), root});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains(QStringLiteral("Écriture 1 déséquilibrée")), qPrintable(r.out));
    }

    void wrongUseIsRefusedInFrench_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("no verb") << QStringList{} << QByteArray() << "Usage";
        QTest::newRow("unknown verb") << QStringList{"detruire"} << QByteArray() << "Commande inconnue";
        QTest::newRow("init without folder") << QStringList{"init"} << QByteArray("x\n") << "indiquez le dossier";
        QTest::newRow("init without password") << QStringList{"init", "@DIR@/neuf"} << QByteArray() << "mot de passe";
        QTest::newRow("init with an empty password")
            << QStringList{"init", "@DIR@/neuf"} << QByteArray("\n")
            << "le mot de passe de l'administrateur ne peut pas être vide : rien n'a été créé.";
        QTest::newRow("init with an empty password, Windows line end")
            << QStringList{"init", "@DIR@/neuf"} << QByteArray("\r\n") << "ne peut pas être vide";
        QTest::newRow("init over a file") << QStringList{"init", "@DIR@/fichier"} << QByteArray("x\n") << "n'est pas vide";
        QTest::newRow("check of nothing") << QStringList{"check", "@DIR@/absent"} << QByteArray() << "introuvable";
        QTest::newRow("demo of nothing") << QStringList{"demo", "@DIR@/absent"} << QByteArray() << "introuvable";
        QTest::newRow("demo, bad count") << QStringList{"demo", "@DIR@", "--clients", "beaucoup"} << QByteArray() << "nombre de clients incorrect";
    }
    void wrongUseIsRefusedInFrench()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile file(dir.path() + QStringLiteral("/fichier"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (QString &a : arguments)
            a.replace(QStringLiteral("@DIR@"), dir.path());
        const Result r = run(arguments, input);
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Accented letters reach the terminal as they are written.
        QVERIFY2(!r.err.contains(QStringLiteral("Ã")), qPrintable(r.err));
        // Nothing half made is left beside the folder.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/neuf")));
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(left, QStringList{"fichier"});
    }
};

QTEST_GUILESS_MAIN(TestAdminCli)
#include "tst_admincli.moc"
