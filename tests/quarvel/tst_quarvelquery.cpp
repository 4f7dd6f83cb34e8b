// The report generator's definitions: the statement each gives and the rows it reads on a
// small firm, on the engine of the test run.

#include "QuarvelFixture.h"
#include "quarvel/FilterFormula.h"
#include "quarvel/QueryBuilder.h"
#include "quarvel/Reachable.h"
#include "quarvel/ResultRows.h"
#include "store/ReadOnlyConnection.h"
#include "store/StoreError.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace quarvel;
using namespace quarvelTest;

class TestQuarvelQuery : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFirm> m_firm;

    QStringList readRows(BuiltQuery query)
    {
        // Each call opens its own read-only connection, which is closed when the function returns.
        store::ReadOnlyConnection connection(m_firm->dataRoot(), m_firm->settings());
        ResultRows rows(connection, std::move(query));
        rows.open();
        QStringList lines;
        QVector<QVariant> row;
        while (rows.next(row)) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << displayText(row[i], rows.query().columns[std::size_t(i)].kind, 3);
            lines << cells.join(QLatin1Char('|'));
        }
        return lines;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
        fillFirm(m_firm->db());
    }

    void statementsAndRows_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("sorts");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");

        // Aliases T0, T1 and so on are given per table in the order its first column appears.
        // Columns of the same table share one alias.
        QTest::newRow("two columns of one table share T0")
            << QStringList{"polices.polices.num_police", "polices.polices.risque"} << QString()
            << QStringList{"polices.polices.num_police asc"}
            << "SELECT T0.NUM_POLICE, T0.RISQUE FROM polices.POLICES T0 ORDER BY T0.NUM_POLICE ASC"
            << QStringList{"P1|AUTO", "P2|HABITATION", "P3|AUTO", "P4|SANTE"};
        QTest::newRow("two tables give T0 and T1, joined by the filter")
            << QStringList{"polices.polices.num_police", "clients.clients.ville"}
            << "polices.num_client = clients.num_client" << QStringList{"polices.num_police desc"}
            << "SELECT T0.NUM_POLICE, T1.VILLE FROM polices.POLICES T0, clients.CLIENTS T1 "
               "WHERE T0.NUM_CLIENT = T1.NUM_CLIENT ORDER BY T0.NUM_POLICE DESC"
            << QStringList{"P4|PARIS", "P3|LYON", "P2|PARIS", "P1|PARIS"};
        // Worked sums: AUTO is 500.5 + 300 = 800.500. The generated title
        // "Somme_de_polices_prime_tt" is exactly 25 characters long.
        QTest::newRow("a sum beside a plain column groups by it; the title is cut to 25")
            << QStringList{"SUM(|polices.polices.prime_ttc_an", "polices.polices.risque"} << QString()
            << QStringList{"polices.risque asc"}
            << "SELECT SUM(T0.PRIME_TTC_AN) AS \"Somme_de_polices_prime_tt\", T0.RISQUE FROM polices.POLICES T0 "
               "GROUP BY T0.RISQUE ORDER BY T0.RISQUE ASC"
            << QStringList{"800.500|AUTO", "200.250|HABITATION", "100.000|SANTE"};
        // Expected rows are left empty because there is no ORDER BY and the order is not fixed.
        // distinctRows checks these contents as sets instead.
        QTest::newRow("only unique columns: one DISTINCT, no GROUP BY")
            << QStringList{"polices.polices.num_client", "DISTINCT(|polices.polices.risque"} << QString()
            << QStringList{}
            << "SELECT DISTINCT T0.RISQUE AS \"Unique_de_polices_risque\", T0.NUM_CLIENT FROM polices.POLICES T0"
            << QStringList{};
        // The DISTINCT column is moved ahead of the count in the SELECT list even though it was
        // added second.
        QTest::newRow("a unique column beside a count is grouped")
            << QStringList{"COUNT(|polices.polices.num_police", "DISTINCT(|polices.polices.apporteur"} << QString()
            << QStringList{}
            << "SELECT DISTINCT T0.APPORTEUR AS \"Unique_de_polices_apporte\", COUNT(T0.NUM_POLICE) AS "
               "\"Total_de_polices_num_poli\" FROM polices.POLICES T0 GROUP BY T0.APPORTEUR"
            << QStringList{};
        // Worked averages: JEAN is (500.5 + 200.25) / 2 = 350.375 and PAUL is (300 + 100) / 2 =
        // 200.
        QTest::newRow("average by introducer")
            << QStringList{"polices.polices.apporteur", "AVG(|polices.polices.prime_ttc_an"} << QString()
            << QStringList{"polices.apporteur asc"}
            << "SELECT T0.APPORTEUR, AVG(T0.PRIME_TTC_AN) AS \"Moyenne_de_polices_prime_\" FROM polices.POLICES T0 "
               "GROUP BY T0.APPORTEUR ORDER BY T0.APPORTEUR ASC"
            << QStringList{"JEAN|350.375", "PAUL|200.000"};
        // The day/month/year literal is rewritten as a plain year-month-day string. P4, with no
        // date, and P2, dated 2003, drop out.
        QTest::newRow("an old date literal becomes the stored date")
            << QStringList{"polices.polices.num_police"} << "polices.date_reali >=  CAST('01/01/2004' AS DATE) "
            << QStringList{"polices.num_police asc"}
            << "SELECT T0.NUM_POLICE FROM polices.POLICES T0 WHERE T0.DATE_REALI >=  '2004-01-01' "
               "ORDER BY T0.NUM_POLICE ASC"
            << QStringList{"P1", "P3"};
        QTest::newRow("the year of a date")
            << QStringList{"polices.polices.num_police", "polices.polices.date_reali"}
            << "EXTRACT(YEAR FROM polices.date_reali) = 2003" << QStringList{}
            << "SELECT T0.NUM_POLICE, T0.DATE_REALI FROM polices.POLICES T0 "
               "WHERE CAST(SUBSTR(T0.DATE_REALI, 1, 4) AS INTEGER) = 2003"
            << QStringList{"P2|15/06/2003"};
        QTest::newRow("a part of a text")
            << QStringList{"polices.polices.num_police"} << "SUBSTRING(polices.risque FROM 1 FOR 2) = 'HA'"
            << QStringList{} << "SELECT T0.NUM_POLICE FROM polices.POLICES T0 WHERE SUBSTR(T0.RISQUE, 1, 2) = 'HA'"
            << QStringList{"P2"};
        QTest::newRow("a table of two databases is told apart by its database")
            << QStringList{"polices.polices.num_police", "banques.polices.num_compte"}
            << "polices.polices.num_police = banques.polices.num_police" << QStringList{"polices.polices.num_police"}
            << "SELECT T0.NUM_POLICE, T1.NUM_COMPTE FROM polices.POLICES T0, banques.POLICES T1 "
               "WHERE T0.NUM_POLICE = T1.NUM_POLICE ORDER BY T0.NUM_POLICE ASC"
            << QStringList{"P1|C1", "P3|C2"};
        // The sort on clients.ville is dropped because no column of clients is shown. The second
        // sort survives alone.
        QTest::newRow("a sort on a column no longer shown is dropped")
            << QStringList{"polices.polices.num_police"} << QString()
            << QStringList{"clients.ville desc", "polices.num_police desc"}
            << "SELECT T0.NUM_POLICE FROM polices.POLICES T0 ORDER BY T0.NUM_POLICE DESC"
            << QStringList{"P4", "P3", "P2", "P1"};
        // DUPONT matches for P1 and P2 and DURAND for P4; P3 passes through its premium of 300,
        // which is above 299.5. The doubled quote is carried through unchanged.
        QTest::newRow("a pattern, parentheses and a quoted quote")
            << QStringList{"polices.polices.num_police"}
            << "(polices.nom LIKE 'DU%' AND NOT polices.nom = 'O''HARA') OR polices.prime_ttc_an > 299.5"
            << QStringList{"polices.num_police asc"}
            << "SELECT T0.NUM_POLICE FROM polices.POLICES T0 WHERE (T0.NOM LIKE 'DU%' AND NOT T0.NOM = 'O''HARA') "
               "OR T0.PRIME_TTC_AN > 299.5 ORDER BY T0.NUM_POLICE ASC"
            << QStringList{"P1", "P2", "P3", "P4"};
        QTest::newRow("a missing date is null")
            << QStringList{"polices.polices.num_police"} << "polices.date_reali IS NULL" << QStringList{}
            << "SELECT T0.NUM_POLICE FROM polices.POLICES T0 WHERE T0.DATE_REALI IS NULL" << QStringList{"P4"};
    }

    void statementsAndRows()
    {
        QFETCH(QStringList, columns);
        QFETCH(QString, formula);
        QFETCH(QStringList, sorts);
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        QueryDefinition definition;
        addColumns(definition, columns);
        definition.setFormula(formula);
        addSorts(definition, sorts);
        const BuiltQuery built = buildQuery(definition);
        QCOMPARE(built.sql, sql);
        QStringList read = readRows(built);
        // Empty expected rows are checked only when there is a sort, because without ORDER BY the
        // row order is not fixed. The DISTINCT cases are checked in distinctRows.
        if (rows.isEmpty() && !sorts.isEmpty())
            QVERIFY(read.isEmpty());
        if (!rows.isEmpty())
            QCOMPARE(read, rows);
    }

    // Rows of a statement without ORDER BY, compared as sets.
    void distinctRows_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("unique risks") << QStringList{"DISTINCT(|polices.polices.risque"}
                                      << QStringList{"AUTO", "HABITATION", "SANTE"};
        QTest::newRow("two unique columns") << QStringList{"DISTINCT(|polices.polices.apporteur", "DISTINCT(|polices.polices.risque"}
                                            << QStringList{"JEAN|AUTO", "JEAN|HABITATION", "PAUL|AUTO", "PAUL|SANTE"};
        QTest::newRow("count per unique introducer")
            << QStringList{"COUNT(|polices.polices.num_police", "DISTINCT(|polices.polices.apporteur"}
            << QStringList{"JEAN|2", "PAUL|2"};
    }

    void distinctRows()
    {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);
        QueryDefinition definition;
        addColumns(definition, columns);
        QStringList read = readRows(buildQuery(definition));
        // Sorting makes the comparison independent of the row order the engine returns.
        read.sort();
        QCOMPARE(read, rows);
    }

    void sortEntriesOfRemovedColumnsLeaveTheDefinition()
    {
        QueryDefinition definition;
        addColumns(definition, {"polices.polices.num_police", "polices.polices.risque"});
        addSorts(definition, {"polices.polices.risque desc", "polices.polices.num_police asc"});
        // After removeColumn and buildQuery, only the sort on the column still shown is left in
        // the definition.
        definition.removeColumn(1);
        buildQuery(definition);
        QCOMPARE(int(definition.sorts.size()), 1);
        QCOMPARE(definition.sorts[0].column, QStringLiteral("polices.polices.num_police"));
    }

    void sameFieldTwiceGivesTwoColumns()
    {
        QueryDefinition definition;
        addColumns(definition, {"polices.polices.nom", "polices.polices.nom"});
        // Title and width belong to each column separately, even when two columns name the same
        // field. Only the titled column gets an AS clause.
        definition.columns[0].title = QStringLiteral("Nom_1");
        QCOMPARE(definition.columns[1].title, QString());
        definition.columns[1].width = 120;
        QCOMPARE(definition.columns[0].width, 0);
        QCOMPARE(buildQuery(definition).sql,
                 QStringLiteral("SELECT T0.NOM AS \"Nom_1\", T0.NOM FROM polices.POLICES T0"));
    }

    void titlesCutToTheSameTextAreMadeUnique()
    {
        QueryDefinition definition;
        addColumns(definition, {"polices.polices.num_police", "polices.polices.nom"});
        definition.columns[0].title = QStringLiteral("Numero_de_la_police_du_client_A");
        definition.columns[1].title = QStringLiteral("Numero_de_la_police_du_client_B");
        // Both titles cut to "Numero_de_la_police_du_cl". The second has its tail replaced by
        // "_2", so it still fits in 25 characters: 23 characters plus "_2".
        QCOMPARE(buildQuery(definition).sql,
                 QStringLiteral("SELECT T0.NUM_POLICE AS \"Numero_de_la_police_du_cl\", T0.NOM AS "
                                "\"Numero_de_la_police_du__2\" FROM polices.POLICES T0"));
    }

    void uniqueColumnsGoFirst()
    {
        QueryDefinition definition;
        addColumns(definition, {"polices.polices.nom", "SUM(|polices.polices.prime_ttc_an",
                                "DISTINCT(|polices.polices.risque"});
        // The DISTINCT column was added last but was placed at index 0 ahead of the other two.
        QCOMPARE(columnLine(definition.columns[0]), QStringLiteral("Unique (polices.polices.risque)"));
        QCOMPARE(columnLine(definition.columns[1]), QStringLiteral("polices.polices.nom"));
        QCOMPARE(columnLine(definition.columns[2]), QStringLiteral("Somme (polices.polices.prime_ttc_an)"));
        // Moving a plain column to the top leaves the unique one above it.
        QCOMPARE(definition.moveColumn(2, 0), 1);
        QCOMPARE(definition.columns[0].function, Function::Distinct);
        QCOMPARE(definition.columns[1].function, Function::Sum);
    }

    void titlesAreNormalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::newRow("accents and a space") << QStringLiteral("Prime été") << QStringLiteral("Prime_ete");
        QTest::newRow("capitals") << QStringLiteral("ÉCHÉANCE Ç") << QStringLiteral("ECHEANCE_C");
        // The quote, the semicolon and the space each become one underscore, giving three
        // underscores in a row.
        QTest::newRow("quotes and a statement") << QStringLiteral("a\"; DROP") << QStringLiteral("a___DROP");
        QTest::newRow("digits stay") << QStringLiteral("Total 2024") << QStringLiteral("Total_2024");
    }

    void titlesAreNormalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QCOMPARE(normalizedTitle(typed), title);
    }

    void formulasRefused_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a second statement") << "polices.nom = 'A'; DELETE FROM polices.polices"
                                            << "caractère non admis « ; »";
        QTest::newRow("a comment") << "polices.nom = 'A' -- x" << "les commentaires ne sont pas admis";
        QTest::newRow("an unknown function") << "UPPER(polices.nom) = 'A'" << "mot non admis « UPPER »";
        QTest::newRow("a sub-select") << "polices.nom IN (SELECT nom FROM login.utilisateurs)"
                                      << "mot non admis « SELECT »";
        QTest::newRow("a quoted name") << "\"polices\".nom = 'A'" << "caractère non admis « \" »";
        QTest::newRow("an open string") << "polices.nom = 'A" << "une chaîne n'est pas fermée par une apostrophe";
        QTest::newRow("a wrong date") << "polices.date_reali > CAST('13/45/2004' AS DATE)"
                                      << "date incorrecte « 13/45/2004 »";
        QTest::newRow("the login database") << "login.utilisateurs.nom = 'ADMIN'"
                                            << "champ inconnu « login.utilisateurs.nom »";
        QTest::newRow("an unknown field") << "polices.inconnu = 1" << "champ inconnu « polices.inconnu »";
        QTest::newRow("unbalanced") << "(polices.nom = 'A'" << "parenthèse ouvrante sans parenthèse fermante";
    }

    void formulasRefused()
    {
        QFETCH(QString, formula);
        QFETCH(QString, reason);
        // checkFormula returns the reason text for a rejected formula. The login database is
        // reported as an unknown field rather than as a forbidden one.
        QCOMPARE(checkFormula(formula), reason);
    }

    void filterNamingATableNotShownIsRefusedWithAMessage()
    {
        QueryDefinition definition;
        addColumns(definition, {"polices.polices.num_police"});
        definition.setFormula(QStringLiteral("clients.ville = 'PARIS'"));
        try {
            // Reaching the next line means no DefinitionError was thrown, and the test fails.
            buildQuery(definition);
            QFAIL("built");
        } catch (const DefinitionError &e) {
            QCOMPARE(e.text(), QStringLiteral("Filtre incorrect : la table de « clients.ville » n'a aucune colonne affichée."));
        }
    }

    void loginIsNeitherOfferedNorReachable()
    {
        QVERIFY(!treeDatabases().contains(QStringLiteral("login")));
        QVERIFY(!treeDatabases().isEmpty());
        // Every database offered in the tree is checked, so none with "archive" in its name may
        // appear.
        for (const QString &db : treeDatabases())
            QVERIFY(!db.contains(QLatin1String("archive")));
        QueryDefinition definition;
        ColumnDefinition c;
        c.database = QStringLiteral("login");
        c.table = QStringLiteral("utilisateurs");
        c.field = QStringLiteral("nom");
        definition.columns.push_back(c);
        // A column on the login database added directly, bypassing addColumn, is still refused
        // when the statement is built.
        QVERIFY_THROWS_EXCEPTION(DefinitionError, buildQuery(definition));
    }

    void theConnectionOnlyReads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("an insert") << "INSERT INTO polices.POLICES (NUM_POLICE) VALUES ('X')";
        QTest::newRow("two statements") << "SELECT 1; DELETE FROM polices.POLICES";
        QTest::newRow("an attach") << "ATTACH DATABASE 'copie.sqlite' AS copie";
        QTest::newRow("a pragma") << "PRAGMA query_only = 0";
        QTest::newRow("a select after a comment line") << "-- x\nDELETE FROM polices.POLICES";
    }

    void theConnectionOnlyReads()
    {
        QFETCH(QString, sql);
        const auto before = fileHashes(m_firm->dataRoot());
        const qlonglong policies = m_firm->db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toLongLong();
        store::ReadOnlyConnection connection(m_firm->dataRoot(), m_firm->settings());
        bool refused = false;
        // Execute and fetch are both inside the try, because the refusal may come when the
        // statement is executed or only when its rows are fetched.
        try {
            connection.execute(sql, {QStringLiteral("polices")});
            std::vector<QVector<QVariant>> rows;
            connection.fetch(10, rows);
        } catch (const store::StoreError &) {
            refused = true;
        }
        QVERIFY(refused);
        // The row count is read through the writable database and the file hashes are compared, so
        // a refusal that still wrote data is caught either way.
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toLongLong(), policies);
        QCOMPARE(fileHashes(m_firm->dataRoot()), before);
    }

    void aLongQueryIsCancelled()
    {
        store::ReadOnlyConnection connection(m_firm->dataRoot(), m_firm->settings());
        // A cross join of the policies with themselves many times over: far too long to
        // end before the cancel below.
        const QString sql = m_firm->isServer()
                                ? QStringLiteral("SELECT COUNT(*) FROM polices.POLICES T0, generate_series(1, 100000000) g")
                                : QStringLiteral("SELECT COUNT(*) FROM polices.POLICES T0, polices.POLICES T1, "
                                                 "polices.POLICES T2, polices.POLICES T3, polices.POLICES T4, "
                                                 "polices.POLICES T5, polices.POLICES T6, polices.POLICES T7, "
                                                 "polices.POLICES T8, polices.POLICES T9, polices.POLICES T10, "
                                                 "polices.POLICES T11, polices.POLICES T12, polices.POLICES T13, "
                                                 "polices.POLICES T14");
        // Another thread asks to stop until the statement has ended (cancelled or not).
        std::atomic<bool> done{false};
        // cancel is called repeatedly, every 20 ms, so that at least one call lands while the
        // statement is running rather than before it starts.
        std::thread stopper([&] {
            while (!done.load()) {
                connection.cancel();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        QString message;
        try {
            connection.execute(sql, {QStringLiteral("polices")});
            std::vector<QVector<QVariant>> rows;
            connection.fetch(1, rows);
        } catch (const store::StoreError &e) {
            message = e.text();
        }
        // The thread captures the connection by reference, so it is stopped and joined before the
        // connection goes out of scope.
        done = true;
        stopper.join();
        // If the statement finished instead of being cancelled, message stays empty and the
        // comparison fails.
        QCOMPARE(message, store::ReadOnlyConnection::cancelledMessage());
    }
};

QTEST_GUILESS_MAIN(TestQuarvelQuery)
#include "tst_quarvelquery.moc"
