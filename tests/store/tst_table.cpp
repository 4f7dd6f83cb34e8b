// The cursor over a table: orders, master/detail, search, filters, hooks, editing and
// the protection against overwriting another copy's change.

#include "store/Database.h"
#include "store/Table.h"
#include "store/TableModel.h"
#include "support/TestFirm.h"

#include <QtTest>

using store::Table;

// Each test builds its own TestFirm, opens a Table cursor on one of its tables, fills it through
// the cursor and then checks what the cursor, plain SQL or a second connection shows, so no test
// depends on another's rows.
class TestTable : public QObject
{
    Q_OBJECT

private:
    // Adds clients (number, name, first name, town) through a cursor.
    static void addClients(Table &t, const QList<std::tuple<int, QString, QString, QString>> &rows)
    {
        // Each row goes through a full insert, set, post cycle, so hooks such as afterInsert and
        // the event journal run once per row, as they would for a user's entry; an empty list adds
        // nothing.
        for (const auto &[num, nom, prenom, ville] : rows) {
            t.insert();
            t.setValue(QStringLiteral("NUM_CLIENT"), num);
            t.setValue(QStringLiteral("NOM"), nom);
            t.setValue(QStringLiteral("PRENOM"), prenom);
            t.setValue(QStringLiteral("VILLE"), ville);
            t.post();
        }
    }

    // Reads the field from first to last under the cursor's current order and filter; when first()
    // fails on an empty or fully filtered cursor the loop never runs and the list is empty.
    static QStringList column(Table &t, const QString &field)
    {
        QStringList values;
        for (bool ok = t.first(); ok; ok = t.next())
            values << t.text(field);
        return values;
    }

    // Four clients are inserted out of number order (5, 1, 2, 4), with mixed case and accented
    // initials, so an order that merely kept insertion order would fail; clients 1 and 4 share a
    // town.
    static void addSampleClients(Table &t)
    {
        addClients(t, {{5, QStringLiteral("ÉMERY"), QStringLiteral("Anne"), QStringLiteral("Lyon")},
                       {1, QStringLiteral("dupont"), QStringLiteral("Marc"), QStringLiteral("Paris")},
                       {2, QStringLiteral("Durand"), QStringLiteral("Élise"), QStringLiteral("Nîmes")},
                       {4, QStringLiteral("emile"), QStringLiteral("Zoé"), QStringLiteral("Paris")}});
    }

private Q_SLOTS:
    // Each row gives setIndexName an order, either one field, a semicolon-separated field list or
    // a named index, and the names expected from first to last.
    void ordersFollowIndexOrFieldList_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("names");
        // Number order is 1, 2, 4, 5, so the names come out in that client order.
        QTest::newRow("number") << "NUM_CLIENT" << QStringList{"dupont", "Durand", "emile", "ÉMERY"};
        // Names sort without regard to case or accents: É sits with E.
        QTest::newRow("name") << "NOM;PRENOM" << QStringList{"dupont", "Durand", "ÉMERY", "emile"};
        // Towns sort as Lyon, Nîmes, Paris, and of the two clients in Paris client 1 comes before
        // client 4.
        QTest::newRow("named index") << "IDX_VILLE" << QStringList{"ÉMERY", "Durand", "dupont", "emile"};
    }
    // The order is set after the rows are added, so this shows an open cursor reordering its rows;
    // the count stays 4 whatever the order.
    void ordersFollowIndexOrFieldList()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, names);
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        addSampleClients(clients);
        clients.setIndexName(order);
        QCOMPARE(column(clients, QStringLiteral("NOM")), names);
        QCOMPARE(clients.recordCount(), 4);
    }

    // The options column holds LocateOptions flags as a plain int; the test rebuilds the flags at
    // the call.
    void locateIgnoresCaseAndAccents_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("expectedClient");   // 0: not found
        const int ci = Table::CaseInsensitive;
        const int prefix = Table::CaseInsensitive | Table::PartialKey;
        QTest::newRow("exact, other case") << "NOM" << "DUPONT" << ci << 1;
        QTest::newRow("accent typed without") << "NOM" << "emery" << ci << 5;
        QTest::newRow("accent typed with") << "NOM" << "Émile" << ci << 4;
        QTest::newRow("prefix") << "NOM" << "dur" << prefix << 2;
        QTest::newRow("prefix over accent") << "NOM" << "EME" << prefix << 5;
        // DU matches clients 1 and 2; the expected client 1 is the one the NOM;PRENOM order puts
        // first, so locate returns the first match in the cursor's order.
        QTest::newRow("prefix, first in order") << "NOM" << "DU" << prefix << 1;
        // Without CaseInsensitive an all-capitals name misses the stored one, while the next row
        // with the exact case hits, and PartialKey works alone as well.
        QTest::newRow("case-sensitive miss") << "NOM" << "DUPONT" << 0 << 0;
        QTest::newRow("case-sensitive hit") << "NOM" << "Durand" << 0 << 2;
        QTest::newRow("case-sensitive prefix") << "NOM" << "Dur" << int(Table::PartialKey) << 2;
        QTest::newRow("no such name") << "NOM" << "Martin" << prefix << 0;
        QTest::newRow("first name with accent") << "PRENOM" << "elise" << ci << 2;
    }
    // The cursor is set on the last row before locate, so finding a row that sits earlier in the
    // order shows the search does not start from the current row.
    void locateIgnoresCaseAndAccents()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, options);
        QFETCH(int, expectedClient);
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.setIndexName(QStringLiteral("NOM;PRENOM"));
        clients.open();
        addSampleClients(clients);
        clients.last();
        const bool found = clients.locate(field, typed, Table::LocateOptions(options));
        // On a miss only the return value is checked; where the cursor rests afterwards is not
        // fixed by this test.
        QCOMPARE(found, expectedClient != 0);
        if (found)
            QCOMPARE(clients.integer(QStringLiteral("NUM_CLIENT")), expectedClient);
    }

    // The contacts cursor is a detail of the clients cursor: it shows only CONTACT rows whose
    // NUM_CLIENT equals the master's current one, and follows each master move without any call on
    // the detail.
    void detailFollowsMasterAndInsertsCarryTheLink()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        addSampleClients(clients);
        Table contacts(firm.db(), QStringLiteral("clients"), QStringLiteral("CONTACT"));
        contacts.setIndexName(QStringLiteral("NUM_CLIENT"));
        // The master link and the detail's order on the link field are both set before open.
        contacts.setMaster(&clients, QStringLiteral("NUM_CLIENT"));
        contacts.open();

        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 2));
        QVERIFY(contacts.isEmpty());
        contacts.insert();
        // Insert on the detail copies the master's current number, 2, into the new row before any
        // setValue.
        QCOMPARE(contacts.integer(QStringLiteral("NUM_CLIENT")), 2);
        contacts.setValue(QStringLiteral("NUM_ADR"), QStringLiteral("04 66 00 00 00"));
        contacts.post();
        contacts.insert();
        contacts.setValue(QStringLiteral("NUM_ADR"), QStringLiteral("durand@example.fr"));
        contacts.post();
        QCOMPARE(contacts.recordCount(), 2);

        // Moving the master refilters the detail: client 1 has no contacts, and back on client 2
        // both posted rows show again.
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 1));
        QCOMPARE(contacts.recordCount(), 0);
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 2));
        QCOMPARE(contacts.recordCount(), 2);

        // A cut link shows every row; restoring it follows the master again.
        contacts.setLinkEnabled(false);
        // While the link is off, moving the master to client 1 still leaves both rows, which are
        // all the rows in CONTACT.
        clients.locate(QStringLiteral("NUM_CLIENT"), 1);
        QCOMPARE(contacts.recordCount(), 2);
        contacts.setLinkEnabled(true);
        // Turning the link back on re-reads for the master's current client 1, giving 0.
        QCOMPARE(contacts.recordCount(), 0);

        // A detail read while the master's controls are disabled still follows it.
        clients.disableControls();
        clients.locate(QStringLiteral("NUM_CLIENT"), 2);
        // The count already follows client 2 before enableControls is called.
        QCOMPARE(contacts.recordCount(), 2);
        clients.enableControls();
    }

    void detailOfEmptyMasterIsEmpty()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        Table contacts(firm.db(), QStringLiteral("clients"), QStringLiteral("CONTACT"));
        contacts.setIndexName(QStringLiteral("NUM_CLIENT"));
        contacts.setMaster(&clients, QStringLiteral("NUM_CLIENT"));
        contacts.open();
        // An orphan contact with no client number must not show under "no client".
        firm.db().exec(QStringLiteral("INSERT INTO clients.CONTACT (NUM_ADR) VALUES ('orphelin')"));
        // The row is written by SQL straight to the database, so the cursor sees it only after
        // refresh.
        contacts.refresh();
        // With no current master row the detail shows nothing, rather than the rows whose
        // NUM_CLIENT is null.
        QVERIFY(contacts.isEmpty());
    }

    void filtersByExpressionAndCallback()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.setIndexName(QStringLiteral("NUM_CLIENT"));
        clients.open();
        addSampleClients(clients);

        // setFilter only stores the expression; setFiltered(true) applies it. Clients 1 and 4 are
        // in Paris and come out in number order.
        clients.setFilter(QStringLiteral("VILLE = 'Paris'"));
        clients.setFiltered(true);
        QCOMPARE(column(clients, QStringLiteral("NOM")), (QStringList{"dupont", "emile"}));
        // The number is written as a quoted literal and still matches client 4; changing the
        // expression while filtering is on takes effect at once.
        clients.setFilter(QStringLiteral("VILLE = 'Paris' AND NUM_CLIENT = '4'"));
        QCOMPARE(column(clients, QStringLiteral("NOM")), QStringList{"emile"});
        // A quote inside the value does not end it.
        clients.setFilter(QStringLiteral("NOM = 'l''Hôte'"));
        // The doubled quote stands for one quote inside the literal; no client has that name, so
        // the count is 0 and no error is raised.
        QCOMPARE(clients.recordCount(), 0);

        clients.setFilter({});
        // With the expression cleared, the callback gets the cursor set on each row and keeps
        // those whose first name starts with Z, which is only client 4.
        clients.setFilterCallback([](const Table &t) { return t.text(QStringLiteral("PRENOM")).startsWith(QLatin1Char('Z')); });
        QCOMPARE(column(clients, QStringLiteral("NOM")), QStringList{"emile"});
        // Locate searches only the rows the filter lets through: the client exists but is filtered
        // out.
        QVERIFY(!clients.locate(QStringLiteral("NOM"), QStringLiteral("dupont"), Table::CaseInsensitive));

        clients.setFiltered(false);
        // Turning filtering off shows all four rows even though the callback is still set.
        QCOMPARE(clients.recordCount(), 4);
        // The expression is checked when it is given: LIKE is refused with StoreError even while
        // filtering is off.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, clients.setFilter(QStringLiteral("NOM LIKE 'x'")));
    }

    void beforeDeleteRefusalKeepsTheRow()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        addSampleClients(clients);
        // The hook runs on the row about to be removed; throwing the refusal cancels the delete
        // for client 2 only.
        clients.beforeDelete = [](Table &t) {
            if (t.integer(QStringLiteral("NUM_CLIENT")) == 2)
                throw store::refusal(QStringLiteral("Ce client a des polices."));
        };
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 2));
        try {
            clients.remove();
            QFAIL("the hook should refuse");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Refused));
            QCOMPARE(e.text(), QStringLiteral("Ce client a des polices."));
        }
        // Nothing was removed and the cursor still stands on client 2.
        QCOMPARE(clients.recordCount(), 4);
        QCOMPARE(clients.integer(QStringLiteral("NUM_CLIENT")), 2);

        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 5));
        clients.remove();
        QCOMPARE(clients.recordCount(), 3);
        // For client 5 the hook returns normally, and the row is gone from the cursor and, checked
        // by plain SQL, from the table itself.
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), 3);
    }

    void hooksSetDefaultsAndStamps()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        // The two rows added below never set PAYS, yet the first reads FR, so afterInsert fills a
        // default on each new row.
        clients.afterInsert = [](Table &t) { t.setValue(QStringLiteral("PAYS"), QStringLiteral("FR")); };
        // afterEdit stamps DATE_MODIF when edit() starts; the post below stores it, and the stored
        // value reads back as ISO text.
        clients.afterEdit = [](Table &t) {
            t.setValue(QStringLiteral("DATE_MODIF"), QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
        };
        int scrolls = 0;
        // The counter is captured by reference, and every hook is set before open.
        clients.afterScroll = [&](Table &) { ++scrolls; };
        clients.open();
        addClients(clients, {{1, QStringLiteral("A"), {}, {}}, {2, QStringLiteral("B"), {}, {}}});
        clients.first();
        QCOMPARE(clients.text(QStringLiteral("PAYS")), QStringLiteral("FR"));
        clients.edit();
        clients.setValue(QStringLiteral("NOM"), QStringLiteral("AA"));
        clients.post();
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT DATE_MODIF FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).toString(),
                 QStringLiteral("2026-12-13T09:30:00"));
        // Opening, adding and first() may also scroll, so the counter is reset and only the single
        // next() is counted: one call per move.
        scrolls = 0;
        clients.next();
        QCOMPARE(scrolls, 1);
    }

    void refusedEditLeavesTheRowAsRead()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        // The hook refuses every edit, so edit() throws and the cursor must stay in Browse with
        // the row as it was read.
        clients.afterEdit = [](Table &) { throw store::refusal(QStringLiteral("Client verrouillé.")); };
        clients.open();
        addClients(clients, {{1, QStringLiteral("A"), {}, {}}});
        QVERIFY_THROWS_EXCEPTION(store::StoreError, clients.edit());
        QCOMPARE(clients.state(), Table::State::Browse);
        QCOMPARE(clients.text(QStringLiteral("NOM")), QStringLiteral("A"));
    }

    // NUM_SERIE is never set by addClients; the store fills it on each insert.
    void autoIncrementNeverReusesNumbers()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        addClients(clients, {{1, QStringLiteral("A"), {}, {}}, {2, QStringLiteral("B"), {}, {}}});
        clients.last();
        const int lastSerial = clients.integer(QStringLiteral("NUM_SERIE"));
        clients.remove();
        addClients(clients, {{3, QStringLiteral("C"), {}, {}}});
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 3));
        // If the removed last row held serial n, the new client gets n + 1, so a freed serial is
        // not handed out again.
        QCOMPARE(clients.integer(QStringLiteral("NUM_SERIE")), lastSerial + 1);
    }

    void bookmarksAndNavigation()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.setIndexName(QStringLiteral("NUM_CLIENT"));
        clients.open();
        addSampleClients(clients);
        QVERIFY(clients.first());
        // prior() on the first row fails and sets bof; next() on the last fails and sets eof.
        QVERIFY(!clients.prior());
        QVERIFY(clients.bof());
        clients.next();
        // In number order the second row is client 2.
        const qint64 mark = clients.bookmark();
        clients.last();
        QVERIFY(!clients.next());
        QVERIFY(clients.eof());
        QVERIFY(clients.gotoBookmark(mark));
        QCOMPARE(clients.integer(QStringLiteral("NUM_CLIENT")), 2);
        // Going back to the bookmark restores client 2, and recNo counts from 0, so the second row
        // is 1.
        QCOMPARE(clients.recNo(), 1);
        // Another copy adds a client: refresh shows it and keeps the current row.
        auto other = firm.openAnother();
        // Client 0 sorts before all others, so after refresh the count rises to 5 and client 2,
        // still current, moves from recNo 1 to 2.
        other->exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (0, 'Zéro')"));
        clients.refresh();
        QCOMPARE(clients.recordCount(), 5);
        QCOMPARE(clients.integer(QStringLiteral("NUM_CLIENT")), 2);
        QCOMPARE(clients.recNo(), 2);
    }

    void postOfRowChangedByAnotherCopyFails()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        addSampleClients(clients);
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 1));
        // Our change to client 1 stays pending in the cursor, not yet posted.
        clients.edit();
        clients.setValue(QStringLiteral("VILLE"), QStringLiteral("Lille"));

        auto other = firm.openAnother();
        Table theirs(*other, QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        theirs.open();
        QVERIFY(theirs.locate(QStringLiteral("NUM_CLIENT"), 1));
        theirs.edit();
        theirs.setValue(QStringLiteral("VILLE"), QStringLiteral("Rouen"));
        // A second connection changes the same row and posts first, so the row no longer matches
        // what our cursor read.
        theirs.post();

        try {
            clients.post();
            QFAIL("the post should fail");
        } catch (const store::StoreError &e) {
            // The failure comes back as a StoreError numbered Conflict, with a text naming another
            // user's change.
            QCOMPARE(e.number(), int(store::StoreError::Conflict));
            QVERIFY(e.text().contains(QStringLiteral("modifié par un autre utilisateur")));
        }
        // The other copy's change is kept and shown.
        QCOMPARE(clients.state(), Table::State::Browse);
        // After the failed post the cursor re-reads the row, dropping our pending value in favour
        // of the stored one.
        QCOMPARE(clients.text(QStringLiteral("VILLE")), QStringLiteral("Rouen"));
        QCOMPARE(other->scalar(QStringLiteral("SELECT VILLE FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).toString(),
                 QStringLiteral("Rouen"));
        // Edited again from the fresh row, the change goes through.
        clients.edit();
        clients.setValue(QStringLiteral("VILLE"), QStringLiteral("Lille"));
        // This edit starts from the re-read row, so its post no longer conflicts and the other
        // connection sees it.
        clients.post();
        QCOMPARE(other->scalar(QStringLiteral("SELECT VILLE FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).toString(),
                 QStringLiteral("Lille"));
    }

    void deleteOfRowChangedByAnotherCopyFails()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        addSampleClients(clients);
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 4));
        auto other = firm.openAnother();
        // The change is made by SQL on another connection, so the cursor still holds the row as it
        // read it.
        other->exec(QStringLiteral("UPDATE clients.CLIENTS SET VILLE = 'Caen' WHERE NUM_CLIENT = 4"));
        QVERIFY_THROWS_EXCEPTION(store::StoreError, clients.remove());
        // The refused delete removes nothing: all four rows remain.
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), 4);
    }

    void eventJournalRecordsInsertPostAndDelete()
    {
        TestFirm firm;
        firm.db().setUserName(QStringLiteral("ADMIN"));
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        // The category and the three texts for creation, modification and deletion; each insert
        // post, edit post and remove writes one journal row with the database's user name and the
        // table name.
        clients.setEventTexts(QStringLiteral("Clients"), QStringLiteral("Création client"),
                              QStringLiteral("Modification client"), QStringLiteral("Suppression client"));
        clients.open();
        addClients(clients, {{7, QStringLiteral("Martin"), {}, {}}});
        // After the insert's post the cursor stays on the new row, so the edit and remove act on
        // client 7.
        clients.edit();
        clients.setValue(QStringLiteral("VILLE"), QStringLiteral("Brest"));
        clients.post();
        clients.remove();
        // Ordered by NUM_SERIE, the journal rows come back in the order they were written.
        QSqlQuery q = firm.db().exec(QStringLiteral(
            "SELECT CATEGORIE, TEXTE, UTILISATEUR, NOM_TABLE FROM evenements.EVENEMENTS ORDER BY NUM_SERIE"));
        QStringList seen;
        while (q.next()) {
            QCOMPARE(q.value(0).toString(), QStringLiteral("Clients"));
            QCOMPARE(q.value(2).toString(), QStringLiteral("ADMIN"));
            QCOMPARE(q.value(3).toString(), QStringLiteral("CLIENTS"));
            seen << q.value(1).toString();
        }
        // Comparing the whole list checks the number of events and their order, not just their
        // presence.
        QCOMPARE(seen, (QStringList{"Création client", "Modification client", "Suppression client"}));
    }

    void valuesKeepTheirTypes()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.open();
        clients.insert();
        clients.setValue(QStringLiteral("NUM_CLIENT"), 9);
        clients.setValue(QStringLiteral("NE_LE"), QDate(1970, 2, 28));
        clients.setValue(QStringLiteral("SELECTION"), true);
        clients.post();
        // Refresh re-reads from the database, so the types checked come from storage, not from the
        // edit buffer.
        clients.refresh();
        // A QDate goes in and comes back as a QDateTime with the same date.
        QCOMPARE(clients.value(QStringLiteral("NE_LE")).toDateTime().date(), QDate(1970, 2, 28));
        QCOMPARE(clients.value(QStringLiteral("SELECTION")).toBool(), true);
        // VILLE was never set, so it reads as null rather than empty text.
        QVERIFY(clients.isNull(QStringLiteral("VILLE")));
        // After post the cursor is back in Browse, so setValue without edit or insert throws.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, clients.setValue(QStringLiteral("NOM"), QStringLiteral("x")));
        // An unknown field name throws rather than giving an empty value.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, clients.value(QStringLiteral("PAS_UN_CHAMP")));
    }

    void descendingIndexShowsLatestFirst()
    {
        TestFirm firm;
        Table receipts(firm.db(), QStringLiteral("compta"), QStringLiteral("COMPTA"));
        // The index puts accounts in ascending order and, within an account, due dates newest
        // first.
        receipts.setIndexName(QStringLiteral("IDX_COMPTE_ECHEANCE_DESC"));
        receipts.open();
        const QList<std::pair<QString, QDate>> rows = {{QStringLiteral("41100002"), QDate(2026, 1, 1)},
                                                       {QStringLiteral("41100001"), QDate(2026, 3, 1)},
                                                       {QStringLiteral("41100001"), QDate(2026, 6, 1)},
                                                       {QStringLiteral("41100001"), QDate(2025, 12, 1)}};
        for (const auto &[account, due] : rows) {
            receipts.insert();
            receipts.setValue(QStringLiteral("NUM_COMPTE"), account);
            receipts.setValue(QStringLiteral("ECHEANCE"), due);
            receipts.post();
        }
        QStringList seen;
        // Each line is the account's last digit and the due date as month and two-digit year.
        for (bool ok = receipts.first(); ok; ok = receipts.next())
            seen << receipts.text(QStringLiteral("NUM_COMPTE")).right(1) + QLatin1Char(' ')
                        + receipts.value(QStringLiteral("ECHEANCE")).toDate().toString(QStringLiteral("MM/yy"));
        QCOMPARE(seen, (QStringList{"1 06/26", "1 03/26", "1 12/25", "2 01/26"}));
    }

    void gridModelShowsRowsAndWritesThroughTheCursor()
    {
        TestFirm firm;
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.setIndexName(QStringLiteral("NUM_CLIENT"));
        clients.open();
        addSampleClients(clients);
        // The model shows three fields as columns and follows the cursor's number order, so row 2
        // is client 4 and column 1 is NOM.
        store::TableModel model(&clients, {QStringLiteral("NUM_CLIENT"), QStringLiteral("NOM"), QStringLiteral("NE_LE")});
        model.setEditable(true);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("emile"));
        // Editing a cell writes NE_LE through the cursor and posts it, as the SQL read below
        // shows.
        QVERIFY(model.setData(model.index(2, 2), QDate(1980, 5, 17)));
        // The model displays dates as day/month/year, while the database holds them as ISO text.
        QCOMPARE(model.data(model.index(2, 2)).toString(), QStringLiteral("17/05/1980"));
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT NE_LE FROM clients.CLIENTS WHERE NUM_CLIENT = 4")).toString().left(10),
                 QStringLiteral("1980-05-17"));
        addClients(clients, {{9, QStringLiteral("Zola"), {}, {}}});
        // A row added through the cursor shows in the model without any call on the model.
        QCOMPARE(model.rowCount(), 5);
    }

    void scrollsAThousandRowsInPages()
    {
        TestFirm firm;
        {
            // The thousand inserts go straight through SQL inside one transaction, committed at
            // the end of the block.
            store::Transaction tx(firm.db(), {QStringLiteral("clients")});
            for (int i = 1; i <= 1000; ++i)
                firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (?, ?)"),
                               {i, QStringLiteral("NOM%1").arg(1001 - i, 4, 10, QLatin1Char('0'))});
            tx.commit();
        }
        Table clients(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients.setIndexName(QStringLiteral("NOM;PRENOM"));
        clients.open();
        // previous starts at 1001, above every client number, so the first row always passes.
        int count = 0, previous = 1001;
        for (bool ok = clients.first(); ok; ok = clients.next()) {
            const int num = clients.integer(QStringLiteral("NUM_CLIENT"));
            // Strictly falling numbers show the name order holds across the whole scan, and the
            // count of 1000 shows no row lost or repeated.
            QVERIFY(num < previous);
            previous = num;
            ++count;
        }
        QCOMPARE(count, 1000);
        // Row 999, the last in name order, is client 1, named NOM1000.
        QCOMPARE(clients.valueAt(999, clients.fieldIndex(QStringLiteral("NOM"))).toString(), QStringLiteral("NOM1000"));
    }
};

// Generates a main that runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
