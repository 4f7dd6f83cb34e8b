// The catalogue must describe tables that can be created and used: names unique, every
// index, order and key on existing fields, archives shaped like their live tables.

#include "store/Catalogue.h"

#include <QtTest>

using namespace store;

// The checks read only the static catalogue; no firm or database is opened.
class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // For each table, the check requires a unique database.name (case ignored), at least one
    // field, unique field names (case ignored), a width on every Text field and at most one
    // AutoInc field. It then requires the key, the default order and every index to name only
    // known fields.
    void everyTableIsCoherent()
    {
        QSet<QString> names;
        for (const TableDef &t : Catalogue::instance().tables()) {
            const QString where = t.database + QLatin1Char('.') + t.name;
            QVERIFY2(!names.contains(where.toLower()), qPrintable(where + " twice"));
            names.insert(where.toLower());
            QVERIFY2(!t.fields.empty(), qPrintable(where));
            QSet<QString> fields;
            int autoIncs = 0;
            for (const FieldDef &f : t.fields) {
                QVERIFY2(!fields.contains(f.name.toUpper()), qPrintable(where + "." + f.name + " twice"));
                fields.insert(f.name.toUpper());
                // A width is demanded only of Text fields; fields of other types pass whatever
                // their width.
                QVERIFY2(f.type != FieldType::Text || f.width > 0, qPrintable(where + "." + f.name + " has no width"));
                // The comparison adds 1 for an AutoInc field and 0 otherwise.
                autoIncs += f.type == FieldType::AutoInc;
            }
            QVERIFY2(autoIncs <= 1, qPrintable(where));
            // The fields set holds upper-cased names, and each name from parseFieldList is looked
            // up exactly as returned.
            auto checkFields = [&](const QString &list, const QString &what) {
                for (const OrderField &f : parseFieldList(list))
                    QVERIFY2(fields.contains(f.name),
                             qPrintable(where + " " + what + " names unknown field " + f.name));
            };
            checkFields(t.primaryKey, QStringLiteral("key"));
            // When the default order names one of the table's indexes, its fields are checked with
            // the indexes below; only otherwise is it read as a field list.
            if (!t.index(t.defaultOrder))
                checkFields(t.defaultOrder, QStringLiteral("order"));
            QSet<QString> indexNames;
            for (const IndexDef &ix : t.indexes) {
                // Index names must be unique within a table, case ignored.
                QVERIFY2(!indexNames.contains(ix.name.toUpper()), qPrintable(where + " index " + ix.name + " twice"));
                indexNames.insert(ix.name.toUpper());
                checkFields(ix.fields, QStringLiteral("index ") + ix.name);
            }
        }
    }

    // The rows cover a live database, an archive_ database under archives/, and quiterm_modele,
    // which sits under tables/.
    void everyDatabaseHasAFolder_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("folder");
        QTest::newRow("live") << "clients" << "tables/clients";
        QTest::newRow("archive") << "archive_compta" << "archives/compta";
        QTest::newRow("term-run template") << "quiterm_modele" << "tables/quiterm_modele";
    }
    void everyDatabaseHasAFolder()
    {
        QFETCH(QString, database);
        QFETCH(QString, folder);
        // The alias must be a catalogue database, and folderOf maps it to its folder relative to
        // the data root.
        QVERIFY(Catalogue::instance().databases().contains(database));
        QCOMPARE(Catalogue::folderOf(database), folder);
    }

    // Each archive is looked up as "archive_" + live with the same table name, including HOBBIES
    // in famille and lower-case actions in animation.
    void archivesHoldTheLiveFields_data()
    {
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("table");
        QTest::newRow("clients") << "clients" << "CLIENTS";
        QTest::newRow("polices") << "polices" << "POLICES";
        QTest::newRow("compta") << "compta" << "COMPTA";
        QTest::newRow("famille") << "famille" << "HOBBIES";
        QTest::newRow("banques") << "banques" << "BANQUES";
        QTest::newRow("animation") << "animation" << "actions";
    }
    void archivesHoldTheLiveFields()
    {
        QFETCH(QString, live);
        QFETCH(QString, table);
        const TableDef *l = Catalogue::instance().table(live, table);
        const TableDef *a = Catalogue::instance().table(QStringLiteral("archive_") + live, table);
        QVERIFY(l);
        QVERIFY(a);
        // Every live field must exist in the archive with the same type; the archive may carry
        // extra fields. The types are compared as ints.
        for (const FieldDef &f : l->fields) {
            const FieldDef *af = a->field(f.name);
            QVERIFY2(af, qPrintable(f.name));
            QCOMPARE(int(af->type), int(f.type));
        }
    }

    // Three archive fields exist only in archive_clients, and TYPE_ARCH must be absent from the
    // live table.
    void archivedClientsCarryTheArchiveFields()
    {
        const TableDef *a = Catalogue::instance().table(QStringLiteral("archive_clients"), QStringLiteral("CLIENTS"));
        QVERIFY(a);
        for (const char *f : {"ARCHIVE_PAR", "TYPE_ARCH", "DATE_ARCH"})
            QVERIFY2(a->field(QLatin1String(f)), f);
        QVERIFY(!Catalogue::instance().table(QStringLiteral("clients"), QStringLiteral("CLIENTS"))->field(QStringLiteral("TYPE_ARCH")));
    }

    // For each seed, the table must exist, each column must be one of its fields, and each row
    // must give one value per column.
    void seedsNameExistingFields()
    {
        for (const SeedRows &s : Catalogue::instance().seeds()) {
            const TableDef *t = Catalogue::instance().table(s.database, s.table);
            QVERIFY2(t, qPrintable(s.database + "." + s.table));
            for (const QString &c : s.columns)
                QVERIFY2(t->field(c), qPrintable(s.table + "." + c));
            for (const QVariantList &row : s.rows)
                QCOMPARE(row.size(), s.columns.size());
        }
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
