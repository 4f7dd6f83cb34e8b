// The connection to a data root: aliases, databases attached on demand, transactions
// across databases, and the creation and checking of a firm.

#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/Schema.h"
#include "support/TestFirm.h"

#include <QtTest>

using store::Database;
using store::DataRoot;

// Most slots build a fresh TestFirm, so each starts from a newly created set of databases.
class TestDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows mix backslashes and slashes and differ in case. An Archives prefix gives archive_,
    // and a trailing slash or an .adb suffix is dropped.
    void aliasFromFolderPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("alias");
        QTest::newRow("live") << "Tables\\CLIENTS" << "clients";
        QTest::newRow("archive") << "Archives\\CLIENTS" << "archive_clients";
        QTest::newRow("full path, slashes") << "/srv/cabinet/Tables/Compta/" << "compta";
        QTest::newRow("archive, full path") << "C:\\Ardane\\Bases\\archives\\Polices" << "archive_polices";
        QTest::newRow("adb suffix") << "Tables\\Codes_Cab.adb" << "codes_cab";
    }
    void aliasFromFolderPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, alias);
        QCOMPARE(DataRoot::aliasFromFolder(folder), alias);
    }

    // resolve matches existing folders whatever their case and returns their real case, as in
    // Tables/CLIENTS. A path with no match on disk comes back lower-cased with forward slashes.
    void foldersAreFoundWhateverTheirCase()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("Tables/CLIENTS"));
        QCOMPARE(DataRoot::resolve(dir.path(), QStringLiteral("tables\\clients")), dir.path() + QStringLiteral("/Tables/CLIENTS"));
        QCOMPARE(DataRoot::resolve(dir.path(), QStringLiteral("Courriers\\Modeles")),
                 dir.path() + QStringLiteral("/courriers/modeles"));
    }

    // The alias is first registered at a folder that does not exist. ConnectDatabase registers it
    // again under the data root and attaches it.
    void connectRecreatesAMissingOrWrongAlias()
    {
        TestFirm firm;
        Database &db = firm.db();
        db.aliases().registerAliasAt(QStringLiteral("archive_clients"), QStringLiteral("/nulle/part"));
        QCOMPARE(store::ConnectDatabase(db, QStringLiteral("Archives\\CLIENTS")), QStringLiteral("archive_clients"));
        QCOMPARE(db.aliases().folder(QStringLiteral("archive_clients")), firm.dataRoot() + QStringLiteral("/archives/clients"));
        QVERIFY(db.isAttached(QStringLiteral("archive_clients")));
        // A live folder maps to its own alias without the archive_ prefix.
        QCOMPARE(store::ConnectDatabase(db, QStringLiteral("Tables\\CLIENTS")), QStringLiteral("clients"));
        // A folder that does not exist under the data root fails on the second try too.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, store::ConnectDatabase(db, QStringLiteral("Tables\\INCONNUE")));
    }

    // registerAllAliases registers 20 names, and folder() finds them whatever their case
    // (ARCHIVE_COMPTA).
    void twentyStandardAliases()
    {
        store::AliasMap map;
        map.registerAllAliases(QStringLiteral("/racine"));
        QCOMPARE(map.names().size(), 20);
        QCOMPARE(map.folder(QStringLiteral("ARCHIVE_COMPTA")), QStringLiteral("/racine/archives/compta"));
        QCOMPARE(map.folder(QStringLiteral("codes_cab")), QStringLiteral("/racine/tables/codes_cab"));
    }

    // A new firm passes the schema check and has exactly one login row, ADMIN with number 1 and an
    // argon2id hash. Every standard folder exists, and so does tables/cp_villes.lst.
    void newFirmPassesItsCheck()
    {
        TestFirm firm;
        const QStringList problems = store::Schema::check(firm.db());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The administrator account 1 exists, with a hashed password.
        QSqlQuery q = firm.db().exec(QStringLiteral("SELECT NUM_SERIE, UTILISATEUR, MOT_DE_PASSE FROM login.LOGIN"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("ADMIN"));
        QVERIFY(q.value(2).toString().startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!q.next());
        for (const QString &folder : DataRoot::standardFolders())
            QVERIFY2(QFileInfo(firm.dataRoot() + QLatin1Char('/') + folder).isDir(), qPrintable(folder));
        QVERIFY(QFileInfo::exists(firm.dataRoot() + QStringLiteral("/tables/cp_villes.lst")));
    }

    // The schema check must report a dropped index, a dropped table and an index rebuilt on
    // another field, each with its own message.
    void checkFindsDroppedIndexMissingTableAndDamagedFile()
    {
        TestFirm firm;
        firm.db().exec(QStringLiteral("DROP INDEX clients.\"CLIENTS__IDX_NOM\""));
        firm.db().exec(QStringLiteral("DROP TABLE famille.HOBBIES"));
        // An index rebuilt on the wrong field, and without its collation.
        firm.db().exec(QStringLiteral("DROP INDEX clients.\"CLIENTS__IDX_VILLE\""));
        // SQLite takes the schema name on the index rather than on the table, hence the two forms
        // of the statement.
        firm.db().exec(firm.isServer() ? QStringLiteral("CREATE INDEX \"CLIENTS__IDX_VILLE\" ON clients.CLIENTS (CODE_POSTAL)")
                                       : QStringLiteral("CREATE INDEX clients.\"CLIENTS__IDX_VILLE\" ON CLIENTS (CODE_POSTAL)"));
        QStringList problems = store::Schema::check(firm.db());
        QVERIFY2(problems.filter(QStringLiteral("index IDX_VILLE différent")).size() == 1, qPrintable(problems.join('\n')));
        QVERIFY(problems.contains(QStringLiteral("Table clients.CLIENTS : index IDX_NOM absent")));
        QVERIFY(problems.contains(QStringLiteral("Table famille.HOBBIES : absente")));

        if (firm.isServer())
            return;   // the server keeps its own files
        TestFirm damaged;
        const QString file = damaged.dataRoot() + QStringLiteral("/tables/polices/polices.sqlite");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(4096);   // the header of the first table's root page
        // 3000 bytes of garbage are written over the page; the check's first problem then names
        // the polices database.
        f.write(QByteArray(3000, '\x5a'));
        f.close();
        problems = store::Schema::check(damaged.db());
        QVERIFY(!problems.isEmpty());
        QVERIFY2(problems.first().startsWith(QStringLiteral("Base polices")), qPrintable(problems.join('\n')));
    }

    // createFirm on a non-empty folder throws and leaves nothing behind. The folder still holds
    // only note.txt, and its parent holds only cabinet, hidden entries included.
    void createFirmRefusesNonEmptyFolderAndLeavesNothingHalfMade()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/cabinet");
        QDir().mkpath(root);
        QFile keep(root + QStringLiteral("/note.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QVERIFY_THROWS_EXCEPTION(store::StoreError, store::createFirm(root, {}));
        QCOMPARE(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"note.txt"});
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{"cabinet"});
    }

    // The third statement fails on a table that does not exist. The exception leaves the scope
    // before commit(), so the transaction rolls back both earlier inserts across the two
    // databases.
    void transactionOverTwoDatabasesRollsBackWhole()
    {
        TestFirm firm;
        Database &db = firm.db();
        const int accounts = db.scalar(QStringLiteral("SELECT count(*) FROM compta.NCOMPTE")).toInt();
        try {
            store::Transaction tx(db, {QStringLiteral("clients"), QStringLiteral("compta")});
            db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'A')"));
            db.exec(QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE) VALUES ('41100001')"));
            db.exec(QStringLiteral("INSERT INTO compta.TABLE_ABSENTE VALUES (1)"));
            tx.commit();
            QFAIL("the statement should fail");
        } catch (const store::StoreError &) {
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM compta.NCOMPTE")).toInt(), accounts);

        {
            // A transaction opened without a database list still commits writes to both, and
            // another connection sees them.
            store::Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'A')"));
            db.exec(QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE) VALUES ('41100001')"));
            tx.commit();
        }
        auto other = firm.openAnother();
        QCOMPARE(other->scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), 1);
        QCOMPARE(other->scalar(QStringLiteral("SELECT count(*) FROM compta.NCOMPTE")).toInt(), accounts + 1);
    }

    // Nested levels that only read, levels whose first write comes from a deeper level,
    // and sibling levels one after the other: each rollback undoes exactly its own rows.
    void nestedLevelsUndoOnlyTheirOwnWrites()
    {
        TestFirm firm;
        Database &db = firm.db();
        auto insert = [&db](int n) {
            db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (?, 'X')"), {n});
        };
        auto count = [&db] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS")).toInt(); };
        // Trace: the outer level inserts 1. readOnly ends without a write. b's 2 is committed into
        // a, but a ends uncommitted, so 2 goes. c commits 3. e reads 1 and 3. d ends uncommitted,
        // so 4 goes. 5 goes into the outer level, and f commits nothing. The result is 1,3,5.
        store::Transaction outer(db);
        insert(1);
        {
            store::Transaction readOnly(db);
            QCOMPARE(count(), 1);
        }
        {
            store::Transaction a(db);
            QCOMPARE(count(), 1);
            {
                store::Transaction b(db);
                insert(2);
                b.commit();
            }
            QCOMPARE(count(), 2);
        }
        QCOMPARE(count(), 1);
        {
            store::Transaction c(db);
            insert(3);
            c.commit();
        }
        {
            store::Transaction d(db);
            {
                store::Transaction e(db);
                QCOMPARE(count(), 2);
            }
            insert(4);
        }
        insert(5);
        {
            store::Transaction f(db);
            f.commit();
        }
        outer.commit();
        QStringList numbers;
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_CLIENT FROM clients.CLIENTS ORDER BY NUM_CLIENT"));
        while (q.next())
            numbers << q.value(0).toString();
        QCOMPARE(numbers.join(QLatin1Char(',')), QStringLiteral("1,3,5"));
    }

    // inner is destroyed without commit(), so only its row 2 is undone and row 1 survives the
    // outer commit.
    void nestedTransactionRollsBackOnlyItsPart()
    {
        TestFirm firm;
        Database &db = firm.db();
        store::Transaction outer(db);
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'A')"));
        {
            store::Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (2, 'B')"));
        }
        outer.commit();
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_CLIENT FROM clients.CLIENTS"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(!q.next());
    }


    // The journal rows of a transaction are written with it: kept by a nested commit,
    // dropped by a nested or outer rollback, seen by a read of the journal before the
    // commit, and seen by another connection only after it.
    void journalRowsFollowTheirTransaction()
    {
        // Events are written to evenements inside transactions, and a second connection shows what
        // has actually been committed.
        TestFirm firm;
        Database &db = firm.db();
        const QString count = QStringLiteral("SELECT count(*) FROM evenements.EVENEMENTS WHERE CATEGORIE = 'Essai'");
        auto other = firm.openAnother();
        {
            store::Transaction outer(db, {QStringLiteral("clients"), QStringLiteral("evenements")});
            db.recordEvent(QStringLiteral("Essai"), QStringLiteral("gardé"));
            {
                store::Transaction kept(db);
                db.recordEvent(QStringLiteral("Essai"), QStringLiteral("gardé avec le niveau"));
                kept.commit();
            }
            {
                store::Transaction dropped(db);
                db.recordEvent(QStringLiteral("Essai"), QStringLiteral("annulé"));
            }
            // The outer event and the one from the committed nested level count; the dropped
            // level's event does not.
            QCOMPARE(db.scalar(count).toInt(), 2);
            db.recordEvent(QStringLiteral("Essai"), QStringLiteral("après la lecture"));
            // Before the outer commit, the other connection sees none of them.
            QCOMPARE(other->scalar(count).toInt(), 0);
            outer.commit();
        }
        // After the commit it sees the two earlier events plus "après la lecture": 3.
        QCOMPARE(other->scalar(count).toInt(), 3);
        QCOMPARE(other->scalar(QStringLiteral("SELECT count(*) FROM evenements.EVENEMENTS WHERE TEXTE = 'annulé'")).toInt(), 0);
        {
            // 250 events in a transaction that is never committed leave the count at 3.
            store::Transaction abandoned(db);
            for (int i = 0; i < 250; ++i)
                db.recordEvent(QStringLiteral("Essai"), QStringLiteral("abandonné"));
        }
        QCOMPARE(other->scalar(count).toInt(), 3);
        {
            store::Transaction many(db);
            for (int i = 0; i < 250; ++i)
                db.recordEvent(QStringLiteral("Essai"), QString::number(i));
            many.commit();
        }
        // 3 + 250 = 253, and the highest NUM_SERIE holds "249", the last one written in the loop.
        QCOMPARE(other->scalar(count).toInt(), 253);
        QCOMPARE(other->scalar(QStringLiteral("SELECT TEXTE FROM evenements.EVENEMENTS WHERE CATEGORIE = 'Essai'"
                                              " ORDER BY NUM_SERIE DESC LIMIT 1")).toString(),
                 QStringLiteral("249"));
    }

    // A firm made before a field was added gets it back, empty, and checks clean again.
    void aMissingFieldIsAdded()
    {
        // After SIREN is dropped, the check reports a problem. addMissingField returns true when
        // it adds the field and false when the field is already there, and the firm then checks
        // clean with an empty SIREN.
        TestFirm firm;
        Database &db = firm.db();
        db.exec(QStringLiteral("ALTER TABLE configuration.Configuration DROP COLUMN SIREN"));
        QVERIFY(!store::Schema::check(db).isEmpty());
        QVERIFY(store::Schema::addMissingField(db, QStringLiteral("configuration"), QStringLiteral("Configuration"),
                                               QStringLiteral("SIREN")));
        QVERIFY(!store::Schema::addMissingField(db, QStringLiteral("configuration"), QStringLiteral("Configuration"),
                                                QStringLiteral("SIREN")));
        QCOMPARE(store::Schema::check(db), QStringList());
        QVERIFY(db.scalar(QStringLiteral("SELECT SIREN FROM configuration.Configuration")).toString().isEmpty());
    }

    // A setting read inside a transaction is read again after the transaction wrote it.
    void settingReadsFollowWrites()
    {
        // settingScalar must return the value written last in this transaction, including after
        // the inner level's 3 is rolled back to 2.
        TestFirm firm;
        Database &db = firm.db();
        const QString read = QStringLiteral("SELECT TOLERANCE_PAIEMENT FROM configuration.Configuration ORDER BY rowid LIMIT 1");
        store::Transaction tx(db);
        db.exec(QStringLiteral("UPDATE configuration.Configuration SET TOLERANCE_PAIEMENT = 1"));
        QCOMPARE(db.settingScalar(read).toDouble(), 1.0);
        db.exec(QStringLiteral("UPDATE configuration.Configuration SET TOLERANCE_PAIEMENT = 2"));
        QCOMPARE(db.settingScalar(read).toDouble(), 2.0);
        {
            store::Transaction inner(db);
            db.exec(QStringLiteral("UPDATE configuration.Configuration SET TOLERANCE_PAIEMENT = 3"));
            QCOMPARE(db.settingScalar(read).toDouble(), 3.0);
        }
        QCOMPARE(db.settingScalar(read).toDouble(), 2.0);
        tx.commit();
    }
    // More databases are used than MaxAttached, twice over, so each must be attached again on
    // demand.
    void statementsReachMoreThanTenDatabases()
    {
        TestFirm firm;
        Database &db = firm.db();
        const QStringList aliases = store::Catalogue::instance().databases();
        QVERIFY(aliases.size() > Database::MaxAttached);
        // One statement per database, then back to the first: each is attached on demand.
        for (int round = 0; round < 2; ++round)
            for (const QString &alias : aliases) {
                const auto tables = store::Catalogue::instance().tablesOf(alias);
                // The first table of each alias is queried, with its name quoted.
                db.scalar(QStringLiteral("SELECT count(*) FROM %1.\"%2\"").arg(alias, tables.front()->name));
            }
        // A join over three databases, after all of them were used.
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (5, 'Petit')"));
        // The join over clients, polices and compta runs after every database has been used, and
        // counts the one client.
        const QVariant n = db.scalar(QStringLiteral(
            "SELECT count(*) FROM clients.CLIENTS c LEFT JOIN polices.POLICES p ON p.NUM_CLIENT = c.NUM_CLIENT "
            "LEFT JOIN compta.NCOMPTE n ON n.NUM_COMPTE = c.NUM_COMPTE"));
        QCOMPARE(n.toInt(), 1);
        // A transaction may use databases attached after it began.
        store::Transaction tx(db);
        // Databases first used after the transaction began are reached within it, and the commit
        // still succeeds.
        for (const QString &alias : aliases.mid(0, Database::MaxAttached)) {
            const auto tables = store::Catalogue::instance().tablesOf(alias);
            db.scalar(QStringLiteral("SELECT count(*) FROM %1.\"%2\"").arg(alias, tables.front()->name));
        }
        tx.commit();
    }

    // aliasesIn skips 'compta.X' inside a string and the table aliases T1 and T2, and accepts
    // spaces around the dot. It lists each database once, in order of appearance.
    void aliasesInStatementIgnoreStringsAndUnknownNames()
    {
        TestFirm firm;
        const QStringList found = firm.db().aliasesIn(QStringLiteral(
            "SELECT T1.NOM, 'compta.X' FROM clients.CLIENTS T1 JOIN polices . POLICES T2 ON T1.NUM_CLIENT = T2.NUM_CLIENT"));
        QCOMPARE(found, (QStringList{"clients", "polices"}));
    }

    // COLLATE FR matches "HELENE" with "Hélène", and upper() keeps the accents in upper case.
    void textComparisonsIgnoreCaseAndAccentsInSql()
    {
        TestFirm firm;
        Database &db = firm.db();
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'Hélène')"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS WHERE NOM = ? COLLATE FR"), {QStringLiteral("HELENE")}).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT upper(NOM) FROM clients.CLIENTS")).toString(), QStringLiteral("HÉLÈNE"));
        // Values are bound, never spliced: a quote is just a character.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS WHERE NOM = ?"), {QStringLiteral("x' OR '1'='1")}).toInt(), 0);
    }

    // Every Float field's CREATE TABLE declares DOUBLE NOT NULL DEFAULT 0.
    void amountsAreNeverNull()
    {
        TestFirm firm;
        // Every amount column defaults to zero.
        for (const store::TableDef &t : store::Catalogue::instance().tables())
            for (const store::FieldDef &f : t.fields)
                if (f.type == store::FieldType::Float)
                    QVERIFY2(store::Schema::createTableSql(t, t.database).contains(QStringLiteral("\"%1\" DOUBLE NOT NULL DEFAULT 0").arg(f.name)),
                             qPrintable(t.name + QLatin1Char('.') + f.name));
    }

    // One conversion of dates for every routine: ISO text on both engines, an invalid
    // date stored NULL (never an empty text, never a made-up date), read back the same.
    void datesAreStoredOneWay_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        // A null QVariant of QString type stands for the NULL expected in storage.
        const QVariant null(QMetaType(QMetaType::QString));
        QTest::newRow("date") << QVariant(QDate(2024, 3, 1)) << QVariant(QStringLiteral("2024-03-01"));
        QTest::newRow("invalid date") << QVariant(QDate()) << null;
        // February 30 makes QDate invalid, so it is stored as NULL like an empty date.
        QTest::newRow("impossible date") << QVariant(QDate(2024, 2, 30)) << null;
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)))
                                   << QVariant(QStringLiteral("2024-03-01T09:05:07"));
        QTest::newRow("date-time at midnight") << QVariant(QDate(2024, 3, 1).startOfDay())
                                               << QVariant(QStringLiteral("2024-03-01T00:00:00"));
        QTest::newRow("invalid date-time") << QVariant(QDateTime()) << null;
    }
    void datesAreStoredOneWay()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        // Each row picks the date or the date-time conversion according to the type of its value.
        const bool isDate = value.typeId() == QMetaType::QDate;
        const QVariant got = isDate ? store::storedDate(value.toDate()) : store::storedDateTime(value.toDateTime());
        QCOMPARE(got.isNull(), stored.isNull());
        QCOMPARE(got.toString(), stored.toString());
        // The catalogue's conversion of a date field is the same function.
        const QVariant byField = store::Database::toStorage(isDate ? store::date("X") : store::dateTime("X"), value);
        QCOMPARE(byField.isNull(), stored.isNull());
        QCOMPARE(byField.toString(), stored.toString());
        if (isDate)
            QCOMPARE(store::dateFromStorage(got), stored.isNull() ? QDate() : value.toDate());
        else
            QCOMPARE(store::dateTimeFromStorage(got), stored.isNull() ? QDateTime() : value.toDateTime());

        // Written and read back through a table, on the engine of the test firm.
        TestFirm firm;
        store::Database &db = firm.db();
        // DATE_ENTREE takes a date and DATE_MODIF a date-time, so each value goes through a column
        // of its own kind.
        const QString column = isDate ? QStringLiteral("DATE_ENTREE") : QStringLiteral("DATE_MODIF");
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, %1) VALUES (1, 'DURAND', ?)").arg(column), {got});
        const QVariant back = db.scalar(QStringLiteral("SELECT %1 FROM clients.CLIENTS WHERE NUM_CLIENT = 1").arg(column));
        QCOMPARE(back.isNull(), stored.isNull());
        if (isDate)
            QCOMPARE(store::dateFromStorage(back), stored.isNull() ? QDate() : value.toDate());
        else
            QCOMPARE(store::dateTimeFromStorage(back), stored.isNull() ? QDateTime() : value.toDateTime());
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
