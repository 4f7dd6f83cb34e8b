// Tables held by another workstation: a statement waits a bounded time (the same on both
// engines, a setting), the observer shows the wait, then the work stops with the French
// message and nothing written.

#include "receipts/BooksFixture.h"
#include "store/IniFile.h"
#include "store/LockWait.h"
#include "support/AdminRun.h"

#include <QtTest>

using namespace books;

namespace {

// Sets an environment variable for the scope of a test.
struct ScopedEnvironment {
    QByteArray name;
    QByteArray previous;
    bool had;
    ScopedEnvironment(const char *n, const QByteArray &value) : name(n), previous(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        if (value.isNull())
            qunsetenv(n);
        else
            qputenv(n, value);
    }
    ~ScopedEnvironment()
    {
        if (had)
            qputenv(name.constData(), previous);
        else
            qunsetenv(name.constData());
    }
};

}  // namespace

class TestLocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitComesFromTheSettings_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("seconds");
        QTest::newRow("default") << QByteArray() << QString() << 30;
        QTest::newRow("base.ini") << QByteArray() << "5" << 5;
        QTest::newRow("no wait at all") << QByteArray() << "0" << 0;
        QTest::newRow("environment first") << QByteArray("2") << "5" << 2;
        QTest::newRow("unreadable environment ignored") << QByteArray("x") << "7" << 7;
    }
    void waitComesFromTheSettings()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QString, ini);
        QFETCH(int, seconds);
        const ScopedEnvironment env("ARDANE_LOCK_WAIT", environment);
        QTemporaryDir dir;
        if (!ini.isNull()) {
            store::IniFile file;
            file.setValue(QStringLiteral("Base"), QStringLiteral("AttenteVerrous"), ini);
            QVERIFY(file.save(dir.path() + QStringLiteral("/base.ini")));
        }
        const store::ServerSettings s = store::ServerSettings::read(dir.path());
        QVERIFY(!s.isServer());
        QCOMPARE(s.lockWaitSeconds(), seconds);
    }

    // Another connection holds the client tables for its transaction: a writer waits the
    // setting's time, telling the observer, then stops with the busy message.
    void heldTablesStopAWriterAfterTheWait()
    {
        const ScopedEnvironment env("ARDANE_LOCK_WAIT", "1");
        TestFirm firm;
        auto holder = firm.openAnother();
        auto writer = firm.openAnother();
        QCOMPARE(writer->lockWaitSeconds(), 1);
        holder->begin({QStringLiteral("clients")});
        holder->exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'DURAND')"));

        QList<bool> seen;
        store::setLockWaitObserver([&](bool waiting) { seen << waiting; });
        QElapsedTimer clock;
        clock.start();
        try {
            store::Transaction tx(*writer, {QStringLiteral("clients")});
            writer->exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (2, 'MARTIN')"));
            tx.commit();
            QFAIL("the writer went through tables held by another connection");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::EngineBusy));
            QVERIFY2(e.text().startsWith(QStringLiteral("Les tables sont occupées par un autre poste de travail")),
                     qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("Patientez un moment puis recommencez.")), qPrintable(e.text()));
        }
        store::setLockWaitObserver({});
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(seen, (QList<bool>{true, false}));
        QVERIFY(!writer->inTransaction());

        holder->rollback();
        QCOMPARE(writer->scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), 0);
        // Once the tables are free the same writer goes through.
        writer->exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (2, 'MARTIN')"));
        QCOMPARE(writer->scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), 1);
    }

    // ardo-admin, held up the same way, exits non-zero with the message and writes nothing.
    void verbStopsAndWritesNothing()
    {
        const ScopedEnvironment env("ARDANE_LOCK_WAIT", "1");
        Books b;
        b.sql("UPDATE polices.POLICES SET PRIME_TTC_FRA = 100 WHERE NUM_POLICE = 'AN00001'");
        const int receiptsBefore = b.db.scalar(QStringLiteral("SELECT count(*) FROM compta.COMPTA")).toInt();
        const int eventsBefore = b.db.scalar(QStringLiteral("SELECT count(*) FROM evenements.EVENEMENTS")).toInt();
        auto holder = b.firm.openAnother();
        holder->begin({QStringLiteral("compta")});
        const support::AdminRun r = support::runAdmin({QStringLiteral("receipt"), b.firm.dataRoot(), QStringLiteral("--policy"),
                                                       QStringLiteral("AN00001"), QStringLiteral("--due"),
                                                       QStringLiteral("2024-03-01")});
        holder->rollback();
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("Les tables sont occupées par un autre poste de travail")), qPrintable(r.err));
        // Standard error is no terminal here: no waiting line, only the message.
        QVERIFY2(!r.err.contains(QStringLiteral("attente de leur libération")), qPrintable(r.err));
        QCOMPARE(b.db.scalar(QStringLiteral("SELECT count(*) FROM compta.COMPTA")).toInt(), receiptsBefore);
        QCOMPARE(b.db.scalar(QStringLiteral("SELECT count(*) FROM evenements.EVENEMENTS")).toInt(), eventsBefore);
    }
};

QTEST_GUILESS_MAIN(TestLocks)
#include "tst_locks.moc"
