// The store's bulk writer, used by the demo firm and the copy of a firm: each row pairs
// one value with each column named, in every build; rows grouped in one statement all
// arrive; values already stored pass unchanged; an existing key can be skipped.

#include "store/Catalogue.h"
#include "store/RowWriter.h"
#include "support/TestFirm.h"

#include <QtTest>

class TestRowWriter : public QObject
{
    Q_OBJECT

private:
    static int clients(store::Database &db)
    {
        return db.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt();
    }

private Q_SLOTS:
    void rowOfAnotherSizeIsRefused_data()
    {
        QTest::addColumn<QVariantList>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("one value short") << QVariantList{1, QStringLiteral("DURAND")}
                                         << "2 valeur(s) pour 3 colonne(s) : clients.CLIENTS";
        QTest::newRow("one value too many") << QVariantList{1, QStringLiteral("DURAND"), QDate(2024, 3, 1), 7}
                                            << "4 valeur(s) pour 3 colonne(s) : clients.CLIENTS";
        QTest::newRow("no value") << QVariantList{} << "0 valeur(s) pour 3 colonne(s) : clients.CLIENTS";
    }
    void rowOfAnotherSizeIsRefused()
    {
        QFETCH(QVariantList, row);
        QFETCH(QString, message);
        TestFirm firm;
        store::Database &db = firm.db();
        for (const int group : {1, 50}) {
            store::Transaction tx(db, {QStringLiteral("clients")});
            store::RowWriter writer(db, QStringLiteral("clients"), QStringLiteral("CLIENTS"),
                                    {QStringLiteral("NUM_CLIENT"), QStringLiteral("NOM"), QStringLiteral("DATE_ENTREE")},
                                    store::RowWriter::Insert, store::RowWriter::Values::Typed, group);
            QVERIFY(writer.write({2, QStringLiteral("MARTIN"), QDate(2024, 3, 1)}));
            try {
                writer.write(row);
                QFAIL("a row of another size was written");
            } catch (const store::StoreError &e) {
                QCOMPARE(e.number(), int(store::StoreError::Usage));
                QCOMPARE(e.text(), message);
            }
            // The caller's event fails whole: nothing of it stays.
        }
        QCOMPARE(clients(db), 0);
    }

    void unknownTableOrColumnIsRefused()
    {
        TestFirm firm;
        QVERIFY_THROWS_EXCEPTION(store::StoreError, store::RowWriter(firm.db(), QStringLiteral("clients"),
                                                                     QStringLiteral("NOPE"), {QStringLiteral("NOM")}));
        QVERIFY_THROWS_EXCEPTION(store::StoreError, store::RowWriter(firm.db(), QStringLiteral("clients"),
                                                                     QStringLiteral("CLIENTS"), {QStringLiteral("NOPE")}));
    }

    void groupedRowsAllArrive_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("rows");
        QTest::newRow("one by one") << 1 << 7;
        QTest::newRow("groups of 3, a remainder") << 3 << 7;
        QTest::newRow("one incomplete group") << 10 << 7;
        QTest::newRow("exact groups") << 7 << 14;
    }
    void groupedRowsAllArrive()
    {
        QFETCH(int, group);
        QFETCH(int, rows);
        TestFirm firm;
        store::Database &db = firm.db();
        store::Transaction tx(db, {QStringLiteral("clients")});
        store::RowWriter writer(db, QStringLiteral("clients"), QStringLiteral("CLIENTS"),
                                {QStringLiteral("NUM_CLIENT"), QStringLiteral("NOM"), QStringLiteral("DATE_ENTREE")},
                                store::RowWriter::Insert, store::RowWriter::Values::Typed, group);
        for (int i = 1; i <= rows; ++i)
            writer.write({i, QStringLiteral("CLIENT %1").arg(i), QDate(2024, 1, i)});
        writer.finish();
        tx.commit();
        QCOMPARE(clients(db), rows);
        QCOMPARE(db.scalar(QStringLiteral("SELECT DATE_ENTREE FROM clients.CLIENTS WHERE NUM_CLIENT = ?"), {rows}).toString(),
                 QDate(2024, 1, rows).toString(Qt::ISODate));
    }

    // Typed values are converted as the catalogue stores them; stored values are written
    // as they are, so that a copy keeps even what the program would not write itself.
    void storedValuesPassUnchanged()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        store::Transaction tx(db, {QStringLiteral("clients")});
        store::RowWriter typed(db, QStringLiteral("clients"), QStringLiteral("CLIENTS"),
                               {QStringLiteral("NUM_CLIENT"), QStringLiteral("DATE_ENTREE")});
        typed.write({1, QStringLiteral("2024-02-30")});
        store::RowWriter stored(db, QStringLiteral("clients"), QStringLiteral("CLIENTS"),
                                {QStringLiteral("NUM_CLIENT"), QStringLiteral("DATE_ENTREE")}, store::RowWriter::Insert,
                                store::RowWriter::Values::Stored);
        stored.write({2, QStringLiteral("2024-02-30")});
        tx.commit();
        QVERIFY(db.scalar(QStringLiteral("SELECT DATE_ENTREE FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).isNull());
        QCOMPARE(db.scalar(QStringLiteral("SELECT DATE_ENTREE FROM clients.CLIENTS WHERE NUM_CLIENT = 2")).toString(),
                 QStringLiteral("2024-02-30"));
    }

    void existingKeyIsSkippedOnRequest()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        db.exec(QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, LIB1) VALUES ('41100001', 'DURAND')"));
        store::Transaction tx(db, {QStringLiteral("compta")});
        store::RowWriter writer(db, QStringLiteral("compta"), QStringLiteral("NCOMPTE"),
                                {QStringLiteral("NUM_COMPTE"), QStringLiteral("LIB1")},
                                store::RowWriter::InsertUnlessExisting);
        QVERIFY(!writer.write({QStringLiteral("41100001"), QStringLiteral("AUTRE")}));
        QVERIFY(writer.write({QStringLiteral("41100002"), QStringLiteral("MARTIN")}));
        tx.commit();
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIB1 FROM compta.NCOMPTE WHERE NUM_COMPTE = '41100001'")).toString(),
                 QStringLiteral("DURAND"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LIB1 FROM compta.NCOMPTE WHERE NUM_COMPTE = '41100002'")).toString(),
                 QStringLiteral("MARTIN"));
    }
};

QTEST_GUILESS_MAIN(TestRowWriter)
#include "tst_rowwriter.moc"
