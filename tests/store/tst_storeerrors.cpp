// What a user reads when the engine refuses: a French message that says what happened
// and what to do, the same on both engines, with the engine's own text kept for the
// traces; and the server settings refused before any connection is tried.

#include "store/Database.h"
#include "store/IniFile.h"
#include "store/ServerSettings.h"
#include "store/StoreError.h"
#include "store/Trace.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QSqlError>
#include <QtTest>

class TestStoreErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void engineErrorsSayWhatToDo_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        const QString busy = QStringLiteral("occupées par un autre poste de travail");
        const QString damaged = QStringLiteral("est endommagée : rien n'y sera plus enregistré. Lancez « ardo-admin check »");
        const QString readOnly = QStringLiteral("lecture seule");
        const QString unreachable = QStringLiteral("injoignable");
        const QString duplicate = QStringLiteral("une fiche porte déjà cette clé");
        QTest::newRow("sqlite busy") << false << "5" << "database is locked Unable to fetch row" << 1005 << busy;
        QTest::newRow("sqlite locked") << false << "6" << "database table is locked" << 1006 << busy;
        QTest::newRow("sqlite read-only") << false << "8" << "attempt to write a readonly database" << 1008 << readOnly;
        QTest::newRow("sqlite read-only (extended)") << false << "264" << "attempt to write a readonly database" << 1008
                                                     << readOnly;
        QTest::newRow("sqlite corrupt") << false << "11" << "database disk image is malformed" << 1011 << damaged;
        QTest::newRow("sqlite not a database") << false << "26" << "file is not a database" << 1026 << damaged;
        QTest::newRow("sqlite disk full") << false << "13" << "database or disk is full" << 1013
                                          << QStringLiteral("Le disque des données est plein");
        QTest::newRow("sqlite cannot open") << false << "14" << "unable to open database file" << 1014 << unreachable;
        QTest::newRow("sqlite unique (extended)") << false << "2067" << "UNIQUE constraint failed: CLIENTS.NUM_CLIENT"
                                                  << 1019 << duplicate;
        QTest::newRow("pg lock timeout") << true << "55P03" << "ERROR:  canceling statement due to lock timeout" << 1005
                                         << busy;
        QTest::newRow("pg deadlock") << true << "40P01" << "ERROR:  deadlock detected" << 1005 << busy;
        QTest::newRow("pg serialization") << true << "40001" << "ERROR:  could not serialize access" << 1005 << busy;
        // The demo's own copy read "23505" as SQLite's code 23505.
        QTest::newRow("pg unique") << true << "23505" << "ERROR:  duplicate key value violates unique constraint" << 1019
                                   << duplicate;
        QTest::newRow("pg not null") << true << "23502" << "ERROR:  null value in column" << 1019 << duplicate;
        QTest::newRow("pg read-only") << true << "25006" << "ERROR:  cannot execute INSERT in a read-only transaction"
                                      << 1008 << readOnly;
        QTest::newRow("pg data corrupted") << true << "XX001" << "ERROR:  invalid page in block 3" << 1011 << damaged;
        QTest::newRow("pg connection lost") << true << "08006" << "server closed the connection unexpectedly\n\tThis "
                                                                 "probably means the server terminated abnormally"
                                            << 1014 << unreachable;
        QTest::newRow("pg shutdown") << true << "57P01" << "FATAL:  terminating connection due to administrator command"
                                     << 1014 << unreachable;
        QTest::newRow("pg disk full") << true << "53100" << "ERROR:  could not extend file" << 1013
                                      << QStringLiteral("Le disque des données est plein");
    }
    void engineErrorsSayWhatToDo()
    {
        QFETCH(bool, server);
        QFETCH(QString, code);
        QFETCH(QString, engineText);
        QFETCH(int, number);
        QFETCH(QString, message);
        QStringList traced;
        store::setTraceSink([&](const QString &t) { traced << t; });
        const store::StoreError e =
            store::engineError(QSqlError(QString(), engineText, QSqlError::StatementError, code), server);
        store::setTraceSink({});
        QCOMPARE(e.number(), number);
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        // The engine's text stays out of the message, in the details and the traces.
        QVERIFY2(!e.text().contains(engineText.left(12)), qPrintable(e.text()));
        QCOMPARE(e.details(), engineText);
        QVERIFY(traced.join(QLatin1Char('\n')).contains(engineText));
    }

    // A refusal raised by one of our triggers says its own French words, nothing more.
    void triggerRefusalsKeepTheirMessage_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("databaseText");
        QTest::newRow("sqlite raise") << false << "19" << "Écriture refusée : journal clos";
        QTest::newRow("sqlite raise (extended)") << false << "1811" << "Écriture refusée : journal clos";
        QTest::newRow("pg raise") << true << "P0001"
                                  << "ERROR:  Écriture refusée : journal clos\nCONTEXT:  PL/pgSQL function refuse() line 1";
    }
    void triggerRefusalsKeepTheirMessage()
    {
        QFETCH(bool, server);
        QFETCH(QString, code);
        QFETCH(QString, databaseText);
        const store::StoreError e = store::engineError(
            QSqlError(QStringLiteral("Unable to fetch row"), databaseText, QSqlError::StatementError, code), server);
        QCOMPARE(e.text(), QStringLiteral("Écriture refusée : journal clos"));
        QVERIFY(e.details().contains(databaseText));
    }

    // A real refusal of the engine, through the store, reads the same on both engines.
    void duplicateKeyIsRefusedInFrench()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (7, 'DURAND')"));
        try {
            db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (7, 'MARTIN')"));
            QFAIL("a second client 7 was accepted");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::EngineConstraint));
            QVERIFY2(e.text().startsWith(QStringLiteral("Enregistrement refusé par la base de données")), qPrintable(e.text()));
            QVERIFY(!e.details().isEmpty());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 7")).toString(),
                 QStringLiteral("DURAND"));
    }

    void serverAddressesRefused_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("message");
        const QString password = QStringLiteral("l'adresse du serveur ne doit pas contenir de mot de passe : mettez-le "
                                                "dans ~/.pgpass ou dans le fichier de mot de passe (passfile=).");
        QTest::newRow("password parameter") << "postgresql://ardane@serveur/cabinet?password=secret" << password;
        QTest::newRow("password beside a socket")
            << "postgresql://ardane@/cabinet?host=/run/postgresql&password=secret" << password;
        QTest::newRow("password in the authority") << "postgresql://ardane:secret@serveur/cabinet" << password;
        QTest::newRow("port not a number") << "postgresql://ardane@/cabinet?host=/run/postgresql&port=abc"
                                           << "port incorrect : « abc » (un nombre de 1 à 65535).";
        QTest::newRow("port out of range") << "postgresql://ardane@/cabinet?host=/run/postgresql&port=70000"
                                           << "port incorrect : « 70000 » (un nombre de 1 à 65535).";
    }
    void serverAddressesRefused()
    {
        QFETCH(QString, uri);
        QFETCH(QString, message);
        QString error;
        const store::ServerSettings s = store::ServerSettings::fromUri(uri, &error);
        QCOMPARE(error, message);
        QVERIFY(!s.isServer());

        // ardo-admin init refuses it before creating anything.
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Cabinet");
        const support::AdminRun r =
            support::runAdmin({QStringLiteral("init"), root, QStringLiteral("--server"), uri}, "secret\n");
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("secret")));   // a password is never shown
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void baseIniValuesRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("port not a number") << "Port" << "abc";
        QTest::newRow("port with text after") << "Port" << "5432x";
        QTest::newRow("port zero") << "Port" << "0";
        QTest::newRow("port too high") << "Port" << "65536";
        QTest::newRow("lock wait not a number") << "AttenteVerrous" << "trente";
        QTest::newRow("lock wait negative") << "AttenteVerrous" << "-5";
    }
    void baseIniValuesRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        TestFirm firm;
        store::IniFile ini;
        ini.setValue(QStringLiteral("Base"), QStringLiteral("Moteur"), QStringLiteral("PostgreSQL"));
        ini.setValue(QStringLiteral("Base"), QStringLiteral("Nom"), QStringLiteral("cabinet"));
        ini.setValue(QStringLiteral("Base"), key, value);
        const QString path = firm.dataRoot() + QStringLiteral("/base.ini");
        QVERIFY(ini.save(path));
        const QString message = QStringLiteral("Valeur incorrecte « %1 » pour %2= dans %3").arg(value, key, path);
        try {
            store::ServerSettings::read(firm.dataRoot());
            QFAIL("the settings were accepted");
        } catch (const store::StoreError &e) {
            QVERIFY2(e.text().startsWith(message), qPrintable(e.text()));
        }
        // Every verb refuses the data root with the same message.
        const support::AdminRun r = support::runAdmin({QStringLiteral("check-books"), firm.dataRoot()});
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestStoreErrors)
#include "tst_storeerrors.moc"
