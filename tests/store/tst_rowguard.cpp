// "Only if unchanged": an update or a delete reaches a row only when every field still
// holds what was read, whatever another copy of the program changed meanwhile (a value,
// a NULL either way, the row itself deleted). The cursor's post and delete and the list
// screens' clean-up all go through it.

#include "store/Catalogue.h"
#include "store/RowGuard.h"
#include "support/TestFirm.h"

#include <QtTest>

namespace {

// The CLIENTS row of `rowId` as stored, one value per field of the catalogue.
QVariantList storedRow(store::Database &db, qint64 rowId)
{
    const store::TableDef &def = *store::Catalogue::instance().table(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
    QStringList cols;
    for (const store::FieldDef &f : def.fields)
        cols << QLatin1Char('"') + f.name + QLatin1Char('"');
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM clients.CLIENTS WHERE rowid = ?").arg(cols.join(QStringLiteral(", "))),
                          {rowId});
    QVariantList row;
    if (q.next())
        for (int i = 0; i < cols.size(); ++i)
            row << q.value(i);
    return row;
}

}  // namespace

class TestRowGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesOnlyAnUnchangedRow_data()
    {
        QTest::addColumn<QString>("meanwhile");   // what another copy did after the read
        QTest::addColumn<int>("written");
        QTest::newRow("nothing") << QString() << 1;
        QTest::newRow("a value changed") << "UPDATE clients.CLIENTS SET VILLE = 'Lyon'" << 0;
        QTest::newRow("a NULL filled") << "UPDATE clients.CLIENTS SET PRENOM = 'Jean'" << 0;
        QTest::newRow("a value emptied to NULL") << "UPDATE clients.CLIENTS SET VILLE = NULL" << 0;
        QTest::newRow("changed and changed back") << "UPDATE clients.CLIENTS SET VILLE = 'Paris'" << 1;
        QTest::newRow("the row deleted") << "DELETE FROM clients.CLIENTS" << 0;
    }
    void writesOnlyAnUnchangedRow()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, written);
        const store::TableDef &def = *store::Catalogue::instance().table(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        for (const bool removing : {false, true}) {
            TestFirm firm;
            store::Database &db = firm.db();
            db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, VILLE) VALUES (7, 'DURAND', 'Paris')"));
            const qint64 rowId = db.scalar(QStringLiteral("SELECT rowid FROM clients.CLIENTS")).toLongLong();
            const QVariantList read = storedRow(db, rowId);
            QCOMPARE(read.size(), int(def.fields.size()));
            if (!meanwhile.isEmpty())
                firm.openAnother()->exec(meanwhile);
            const QVariantList before = storedRow(db, rowId);
            const int n = removing ? store::deleteIfUnchanged(db, def, QStringLiteral("clients.CLIENTS"), rowId, read)
                                   : store::updateIfUnchanged(db, def, QStringLiteral("clients.CLIENTS"), rowId,
                                                              {QStringLiteral("\"NOM\" = ?")}, {QStringLiteral("MARTIN")},
                                                              read);
            QCOMPARE(n, written);
            if (written == 0)
                QCOMPARE(storedRow(db, rowId), before);   // the other copy's work stands
            else if (removing)
                QCOMPARE(storedRow(db, rowId), QVariantList());
            else
                QCOMPARE(db.scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE rowid = ?"), {rowId}).toString(),
                         QStringLiteral("MARTIN"));
        }
    }

    void readRowOfAnotherSizeIsRefused()
    {
        TestFirm firm;
        const store::TableDef &def = *store::Catalogue::instance().table(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 store::deleteIfUnchanged(firm.db(), def, QStringLiteral("clients.CLIENTS"), 1, {1, 2}));
    }
};

QTEST_GUILESS_MAIN(TestRowGuard)
#include "tst_rowguard.moc"
