// The client file's cursors: their links, the hooks that date, cascade and refuse, the
// member and account number changes, the two shared detail operations, and the notes.

#include "clients/ClientNotes.h"
#include "clients/DataModuleClients.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QtTest>

using clients::TDataModuleClients;
using store::Database;
using store::Table;

namespace {

using support::sql;

using support::count;

using support::texts;

// Collects one field of every record the cursor currently holds, in cursor order, as text. The
// field index is looked up for each row, and an empty cursor gives an empty list. Tests use it to
// see what a detail cursor shows after a change.
QStringList column(Table &t, const QString &field)
{
    QStringList values;
    for (int i = 0; i < t.recordCount(); ++i)
        values << t.valueAt(i, t.fieldIndex(field)).toString();
    return values;
}

// Inserts a client directly, without going through the module. With no link given, NUM_CLI_LIE
// takes the client's own number, so a lone client is linked to itself. addClient(db, 6, 5) links
// client 6 to client 5. A typed null QVariant is valid, so it is passed through and stores a null
// link.
void addClient(Database &db, int number, const QVariant &link = QVariant())
{
    sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, NUM_CLI_LIE) VALUES (?, ?, ?)"),
        {number, QStringLiteral("CLIENT %1").arg(number), link.isValid() ? link : QVariant(number)});
}

// Inserts a family member, then one HOBBIES row for each hobby. In HOBBIES, NUM_CLI receives the
// client and NUM_CLIENT receives the member number, and hobbiesOf queries the same way. num is a
// QVariant so that a test can store a member without a number.
void addMember(Database &db, int client, const QVariant &num, const QStringList &hobbies = {})
{
    sql(db, QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE) VALUES (?, ?, ?)"),
        {client, num, QStringLiteral("MEMBRE %1").arg(num.toString())});
    for (const QString &h : hobbies)
        sql(db, QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLI, NUM_CLIENT, NOM_HOBBY) VALUES (?, ?, ?)"),
            {client, num, h});
}

// Reads a member's hobbies sorted by name, so expected lists can be written in alphabetical order
// whatever the insertion order. client defaults to 5, the client most tests open.
QStringList hobbiesOf(Database &db, int memberNumber, int client = 5)
{
    return texts(db,
                 QStringLiteral("SELECT NOM_HOBBY FROM famille.HOBBIES WHERE NUM_CLI = ? AND NUM_CLIENT = ?"
                                " ORDER BY NOM_HOBBY"),
                 {client, memberNumber});
}

// Inserts an account, then its policies. Policies point to the account number text in NUM_COMPTE,
// not to the client, so two accounts carrying the same number see the same policy rows.
void addAccount(Database &db, int client, const QString &account, const QStringList &policies)
{
    sql(db, QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE, COMPTE) VALUES (?, 'BANQUE', ?)"),
        {client, account});
    for (const QString &p : policies)
        sql(db, QStringLiteral("INSERT INTO banques.POLICES (NUM_COMPTE, NUM_POLICE) VALUES (?, ?)"), {account, p});
}

// Sorted by policy number, so comparisons against literal lists do not depend on insertion order.
QStringList policiesOf(Database &db, const QString &account)
{
    return texts(db, QStringLiteral("SELECT NUM_POLICE FROM banques.POLICES WHERE NUM_COMPTE = ? ORDER BY NUM_POLICE"),
                 {account});
}

// Inserts n TEL contacts for a client, each with a different address built from i. For n = 4 this
// gives four distinct rows.
void addContacts(Database &db, int client, int n)
{
    for (int i = 0; i < n; ++i)
        sql(db, QStringLiteral("INSERT INTO clients.CONTACT (NUM_CLIENT, TYPE_CONTACT, NUM_ADR) VALUES (?, 'TEL', ?)"),
            {client, QStringLiteral("01 02 03 0%1").arg(i)});
}

using support::refusalOf;

// A module opened on client `client`.
struct Module {
    // Opens the module, then moves its clients cursor to the requested client, so the detail
    // cursors show that client's rows. A missing client ends the whole run through qFatal instead
    // of failing one test.
    explicit Module(Database &db, int client)
        : m(db)
    {
        m.open();
        if (!m.clients().locate(QStringLiteral("NUM_CLIENT"), client))
            qFatal("client %d absent", client);
    }
    // The module under test, owned by this wrapper and destroyed with it.
    TDataModuleClients m;
};

}  // namespace

// Each test builds its own TestFirm database, so no rows carry over from one test or data row to
// the next.
class TestClientModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and data row. It puts back a user with every right, so a test that
    // lowers a right, as writesNeedTotalClientsAccess does, leaves the next test unaffected.
    void init()
    {
        firm::CurrentUser user = TestFirm::everyRight();
        user.userName = QStringLiteral("ADMIN");
        firm::session().currentUser = user;
    }

    void memberRenumberingMovesItsHobbies_data()
    {
        QTest::addColumn<QStringList>("hobbies");
        // The third row puts the member cursor in edit with NUM already set to the target and
        // another field changed. The renumbering must then still succeed and keep that unposted
        // change.
        QTest::addColumn<bool>("typedInTheGrid");   // the screen wrote the number in the row first
        QTest::newRow("with hobbies") << QStringList{"GOLF", "TENNIS"} << false;
        QTest::newRow("without hobbies") << QStringList{} << false;
        QTest::newRow("number typed in the row") << QStringList{"GOLF", "TENNIS"} << true;
    }
    // Renumbers member 1 of client 5 to 3. The number is given as text with spaces around it and
    // is expected to be accepted as 3. Member 1's hobbies must move to member 3, and member 2's
    // PIANO must stay where it is.
    void memberRenumberingMovesItsHobbies()
    {
        QFETCH(QStringList, hobbies);
        QFETCH(bool, typedInTheGrid);
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addMember(db, 5, 1, hobbies);
        addMember(db, 5, 2, {QStringLiteral("PIANO")});
        Module module(db, 5);
        Table &member = module.m.famille();
        QVERIFY(member.locate(QStringLiteral("NUM"), 1));
        QCOMPARE(column(module.m.hobbies(), QStringLiteral("NOM_HOBBY")).size(), hobbies.size());

        if (typedInTheGrid) {
            // Simulates a grid edit: the key already reads 3 and the row is not yet posted when
            // the module method is called.
            member.edit();
            member.setValue(QStringLiteral("NUM"), 3);
            member.setValue(QStringLiteral("LIEN_PAREN"), QStringLiteral("FILS"));
        }
        module.m.changeFamilyMemberNumber(QStringLiteral(" 3 "));

        // The cursor must end in Browse, so the pending edit is not left open.
        QCOMPARE(member.state(), Table::State::Browse);
        QCOMPARE(texts(db, QStringLiteral("SELECT NUM FROM famille.FAMILLE WHERE NUM_CLIENT = 5 ORDER BY NUM")),
                 (QStringList{"2", "3"}));
        QCOMPARE(hobbiesOf(db, 3), hobbies);
        QCOMPARE(hobbiesOf(db, 1), QStringList());
        QCOMPARE(hobbiesOf(db, 2), QStringList{"PIANO"});
        // The cursor stays on the renumbered member, and the hobbies detail follows it with the
        // same number of rows as before.
        QCOMPARE(member.integer(QStringLiteral("NUM")), 3);
        QCOMPARE(column(module.m.hobbies(), QStringLiteral("NOM_HOBBY")).size(), hobbies.size());
        // LIEN_PAREN was only set in the open edit. Finding it stored shows that the edit was
        // posted, not cancelled.
        if (typedInTheGrid)
            QCOMPARE(db.scalar(QStringLiteral("SELECT LIEN_PAREN FROM famille.FAMILLE WHERE NUM = 3")).toString(),
                     QStringLiteral("FILS"));
    }

    // Each row pairs a typed value with the exact refusal text. Letters, empty text, a decimal,
    // zero (given as an int) and a negative number all get the same message. A number held by
    // another member of the same client gets a message that names the number.
    void memberNumberMustBeAPositiveIntegerUniqueInTheClient_data()
    {
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QString>("message");
        const QString notInteger =
            QStringLiteral("Le numéro d'un membre de la famille doit être un nombre entier positif.");
        QTest::newRow("letters") << QVariant("abc") << notInteger;
        QTest::newRow("empty") << QVariant("") << notInteger;
        QTest::newRow("decimal") << QVariant("1.5") << notInteger;
        QTest::newRow("zero") << QVariant(0) << notInteger;
        QTest::newRow("negative") << QVariant("-2") << notInteger;
        QTest::newRow("another member's")
            << QVariant("2") << QStringLiteral("Le numéro 2 est déjà celui d'un autre membre de la famille de ce client.");
    }
    // After each refusal nothing may change: the cursor still reads 1, client 5 still has members
    // 1 and 2, and member 1 keeps its hobby. Uniqueness is checked only within the client, so 7,
    // which client 6 already uses, is then accepted.
    void memberNumberMustBeAPositiveIntegerUniqueInTheClient()
    {
        QFETCH(QVariant, typed);
        QFETCH(QString, message);
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addClient(db, 6);
        addMember(db, 5, 1, {QStringLiteral("TENNIS")});
        addMember(db, 5, 2);
        // Member 7 belongs to client 6, so client 5 may take the number 7 later in this test.
        addMember(db, 6, 7);   // another client's member numbers do not count
        Module module(db, 5);
        QVERIFY(module.m.famille().locate(QStringLiteral("NUM"), 1));

        QCOMPARE(refusalOf([&] { module.m.changeFamilyMemberNumber(typed); }), message);
        QCOMPARE(module.m.famille().integer(QStringLiteral("NUM")), 1);
        QCOMPARE(texts(db, QStringLiteral("SELECT NUM FROM famille.FAMILLE WHERE NUM_CLIENT = 5 ORDER BY NUM")),
                 (QStringList{"1", "2"}));
        QCOMPARE(hobbiesOf(db, 1), QStringList{"TENNIS"});

        // A number used only by another client's member is accepted.
        module.m.changeFamilyMemberNumber(7);
        QCOMPARE(texts(db, QStringLiteral("SELECT NUM FROM famille.FAMILLE WHERE NUM_CLIENT = 5 ORDER BY NUM")),
                 (QStringList{"2", "7"}));
    }

    // Hobbies are keyed by client and member number together. Renumbering and deleting client 5's
    // member 1 must leave client 6's member 1, and its GOLF, untouched.
    void membersOfTwoClientsWithTheSameNumberKeepTheirOwnHobbies()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addClient(db, 6);
        addMember(db, 5, 1, {QStringLiteral("TENNIS")});
        addMember(db, 6, 1, {QStringLiteral("GOLF")});
        Module module(db, 5);
        QVERIFY(module.m.famille().locate(QStringLiteral("NUM"), 1));
        QCOMPARE(column(module.m.hobbies(), QStringLiteral("NOM_HOBBY")), QStringList{"TENNIS"});

        module.m.changeFamilyMemberNumber(3);
        QCOMPARE(hobbiesOf(db, 3), QStringList{"TENNIS"});
        QCOMPARE(hobbiesOf(db, 1, 6), QStringList{"GOLF"});
        QVERIFY(module.m.famille().locate(QStringLiteral("NUM"), 3));
        module.m.deleteFamilyMember();
        QCOMPARE(hobbiesOf(db, 3), QStringList());
        QCOMPARE(hobbiesOf(db, 1, 6), QStringList{"GOLF"});
        // Deleting the only member of client 5 leaves no family row for that client.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM famille.FAMILLE WHERE NUM_CLIENT = 5")), 0);
    }

    // Deleting member 1 removes both of its hobbies but not member 2's. Afterwards the hobbies
    // cursor shows PIANO, which means the member cursor has moved to the remaining member 2.
    void deletingAMemberDeletesItsHobbies()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addMember(db, 5, 1, {QStringLiteral("GOLF"), QStringLiteral("TENNIS")});
        addMember(db, 5, 2, {QStringLiteral("PIANO")});
        Module module(db, 5);
        QVERIFY(module.m.famille().locate(QStringLiteral("NUM"), 1));

        module.m.deleteFamilyMember();
        QCOMPARE(texts(db, QStringLiteral("SELECT NUM FROM famille.FAMILLE")), QStringList{"2"});
        QCOMPARE(hobbiesOf(db, 1), QStringList());
        QCOMPARE(hobbiesOf(db, 2), QStringList{"PIANO"});
        QCOMPARE(column(module.m.hobbies(), QStringLiteral("NOM_HOBBY")), QStringList{"PIANO"});
    }

    // A new member gets the highest number of its own client plus one. Client 5 has 1 and 4, so
    // the new member is 5, and client 6's 9 is ignored. addHobby then creates a hobby for client
    // 5, member 5.
    void newMemberTakesTheNextNumberOfItsClient()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addClient(db, 6);
        addMember(db, 5, 1);
        addMember(db, 5, 4);
        addMember(db, 6, 9);
        Module module(db, 5);
        module.m.addFamilyMember();
        QCOMPARE(module.m.famille().integer(QStringLiteral("NUM")), 5);
        module.m.addHobby();
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM famille.HOBBIES WHERE NUM_CLI = 5 AND NUM_CLIENT = 5")), 1);

        QVERIFY(module.m.clients().locate(QStringLiteral("NUM_CLIENT"), 6));
        // The delete bypasses the cursor, so the refresh is needed for the module to see that
        // client 6 has no members. With none left, the next number is 1.
        sql(db, QStringLiteral("DELETE FROM famille.FAMILLE WHERE NUM_CLIENT = 6"));
        module.m.famille().refresh();
        module.m.addFamilyMember();
        QCOMPARE(module.m.famille().integer(QStringLiteral("NUM")), 1);
    }

    // Changing an account number carries its two policies over to the new number and leaves
    // FR76222's policy alone. Both the bank cursor and its policies detail show the new number
    // afterwards.
    void bankAccountNumberChangeMovesItsPolicies()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addAccount(db, 5, QStringLiteral("FR76111"), {QStringLiteral("AN00001"), QStringLiteral("AN00002")});
        addAccount(db, 5, QStringLiteral("FR76222"), {QStringLiteral("AN00003")});
        Module module(db, 5);
        QVERIFY(module.m.banques().locate(QStringLiteral("COMPTE"), QStringLiteral("FR76111")));
        QCOMPARE(module.m.bankPolicies().recordCount(), 2);

        module.m.changeBankAccountNumber(QStringLiteral("FR76999"));
        QCOMPARE(policiesOf(db, QStringLiteral("FR76999")), (QStringList{"AN00001", "AN00002"}));
        QCOMPARE(policiesOf(db, QStringLiteral("FR76111")), QStringList());
        QCOMPARE(policiesOf(db, QStringLiteral("FR76222")), QStringList{"AN00003"});
        QCOMPARE(module.m.banques().text(QStringLiteral("COMPTE")), QStringLiteral("FR76999"));
        QCOMPARE(column(module.m.bankPolicies(), QStringLiteral("NUM_POLICE")), (QStringList{"AN00001", "AN00002"}));
    }

    // Clearing the number of an account that pays policies is refused and keeps its policy. An
    // account stored without a number shows no policies and refuses a new one. Once it is given
    // FR76333, a policy can be added and is stored under that number.
    void accountNumberRules()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addAccount(db, 5, QStringLiteral("FR76111"), {QStringLiteral("AN00001")});
        addAccount(db, 5, QString(), {});
        Module module(db, 5);

        QVERIFY(module.m.banques().locate(QStringLiteral("COMPTE"), QStringLiteral("FR76111")));
        QCOMPARE(refusalOf([&] { module.m.changeBankAccountNumber(QString()); }),
                 QStringLiteral("Le numéro de compte ne peut être effacé : ce compte paie des polices."));
        QCOMPARE(policiesOf(db, QStringLiteral("FR76111")), QStringList{"AN00001"});

        QVERIFY(module.m.banques().locate(QStringLiteral("COMPTE"), QString()));
        QCOMPARE(module.m.bankPolicies().recordCount(), 0);
        QCOMPARE(refusalOf([&] { module.m.addBankPolicy(); }),
                 QStringLiteral("Vous devez d'abord attribuer un numéro de compte."));
        module.m.changeBankAccountNumber(QStringLiteral("FR76333"));
        module.m.addBankPolicy();
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM banques.POLICES WHERE NUM_COMPTE = 'FR76333'")), 1);
    }

    // The second row gives client 6 an account with the same number FR76111, so the deleted
    // account's policies are still paid by another account.
    void deletingAnAccountLeavesNoOrphanPolicyRow_data()
    {
        QTest::addColumn<bool>("sharedWithAnotherAccount");
        QTest::newRow("own account") << false;
        QTest::newRow("number another account shares") << true;
    }
    // Deleting client 5's FR76111 removes that bank row. Its policies go away only when no other
    // account carries the number. In either case, the last query checks that no policy row is left
    // whose number matches no account.
    void deletingAnAccountLeavesNoOrphanPolicyRow()
    {
        QFETCH(bool, sharedWithAnotherAccount);
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addClient(db, 6);
        addAccount(db, 5, QStringLiteral("FR76111"), {QStringLiteral("AN00001"), QStringLiteral("AN00002")});
        addAccount(db, 5, QStringLiteral("FR76222"), {QStringLiteral("AN00003")});
        if (sharedWithAnotherAccount)
            addAccount(db, 6, QStringLiteral("FR76111"), {});
        Module module(db, 5);
        QVERIFY(module.m.banques().locate(QStringLiteral("COMPTE"), QStringLiteral("FR76111")));

        module.m.deleteBankAccount();
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM banques.BANQUES WHERE NUM_CLIENT = 5")), 1);
        QCOMPARE(policiesOf(db, QStringLiteral("FR76222")), QStringList{"AN00003"});
        // Rows stay only while another account still pays them.
        QCOMPARE(policiesOf(db, QStringLiteral("FR76111")).size(), sharedWithAnotherAccount ? 2 : 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM banques.POLICES p WHERE NOT EXISTS"
                                          " (SELECT 1 FROM banques.BANQUES b WHERE b.COMPTE = p.NUM_COMPTE)")),
                 0);
    }

    // Covers moving the link field, which takes rows out of the cursor, and changing an ordinary
    // field, which keeps them in. Each is run both on the module's contact cursor, which follows
    // the clients master, and on a cursor limited by a range.
    void reassignDetailFieldVisitsEveryRowOnce_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("throughRange");   // a cursor with a range instead of a master
        QTest::newRow("link field, master") << "NUM_CLIENT" << false;
        QTest::newRow("link field, range") << "NUM_CLIENT" << true;
        QTest::newRow("other field, master") << "TYPE_CONTACT" << false;
        QTest::newRow("other field, range") << "TYPE_CONTACT" << true;
    }
    // ReassignDetailField must post each of client 5's four contacts exactly once, even when every
    // post takes the row out of the cursor. Posts are counted per NUM_SERIE through afterPost.
    void reassignDetailFieldVisitsEveryRowOnce()
    {
        QFETCH(QString, field);
        QFETCH(bool, throughRange);
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addClient(db, 6);
        addContacts(db, 5, 4);
        addContacts(db, 6, 2);
        Module module(db, 5);
        // A separate CONTACT cursor limited to client 5 by its range, instead of by following the
        // clients cursor.
        Table ranged(db, QStringLiteral("clients"), QStringLiteral("CONTACT"));
        ranged.setRange({5});
        ranged.open();
        Table &contact = throughRange ? ranged : module.m.contact();

        QHash<int, int> posts;
        // The previous afterPost is kept and called from the counting hook, so any hook already
        // installed still runs on every post.
        const auto previous = contact.afterPost;
        contact.afterPost = [&](Table &t) {
            ++posts[t.integer(QStringLiteral("NUM_SERIE"))];
            if (previous)
                previous(t);
        };
        if (field == QLatin1String("NUM_CLIENT"))
            clients::ReassignDetailField(contact, field, 9);
        else
            clients::ReassignDetailField(contact, field, QStringLiteral("MAIL"));

        // Four distinct NUM_SERIE keys, each counted once: no row was skipped or posted twice.
        QCOMPARE(posts.size(), 4);
        for (int n : std::as_const(posts))
            QCOMPARE(n, 1);
        if (field == QLatin1String("NUM_CLIENT")) {
            QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CONTACT WHERE NUM_CLIENT = 9")), 4);
            QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CONTACT WHERE NUM_CLIENT = 5")), 0);
            // All four rows now belong to client 9, so the cursor, still limited to client 5, is
            // empty.
            QCOMPARE(contact.recordCount(), 0);
        } else {
            QCOMPARE(texts(db, QStringLiteral("SELECT DISTINCT TYPE_CONTACT FROM clients.CONTACT WHERE NUM_CLIENT = 5")),
                     QStringList{"MAIL"});
            // Changing TYPE_CONTACT keeps the rows in the cursor, so all four are still shown.
            QCOMPARE(contact.recordCount(), 4);
        }
        // Client 6's two contacts are untouched whichever field or cursor was used.
        QCOMPARE(texts(db, QStringLiteral("SELECT TYPE_CONTACT FROM clients.CONTACT WHERE NUM_CLIENT = 6")),
                 (QStringList{"TEL", "TEL"}));
    }

    // DeleteDetailRows removes only the rows of the cursor's client and leaves client 6's two. A
    // cursor with neither master nor range is refused and deletes nothing, so the count stays at
    // 2.
    void deleteDetailRowsTouchesOnlyTheRange()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addClient(db, 6);
        addContacts(db, 5, 3);
        addContacts(db, 6, 2);
        Module module(db, 5);

        clients::DeleteDetailRows(module.m.contact());
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CONTACT WHERE NUM_CLIENT = 5")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CONTACT WHERE NUM_CLIENT = 6")), 2);

        // A cursor limited to nothing would empty the table: refused.
        Table whole(db, QStringLiteral("clients"), QStringLiteral("CONTACT"));
        whole.open();
        QVERIFY(refusalOf([&] { clients::DeleteDetailRows(whole); }).startsWith(QStringLiteral("Suppression refusée")));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CONTACT")), 2);
    }

    // Editing the client, adding or deleting a contact, editing a permit and adding a relation
    // must all refresh DATE_MODIF. Adding an availability must not.
    void changesDateTheClient_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("dated");
        QTest::newRow("client edited") << "client" << true;
        QTest::newRow("contact added") << "contact+" << true;
        QTest::newRow("contact deleted") << "contact-" << true;
        QTest::newRow("permit edited") << "permis" << true;
        QTest::newRow("relation added") << "relations+" << true;
        QTest::newRow("availability added") << "disponibilites+" << false;
    }
    void changesDateTheClient()
    {
        QFETCH(QString, change);
        QFETCH(bool, dated);
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addContacts(db, 5, 1);
        sql(db, QStringLiteral("INSERT INTO clients.PERMIS (NUM_CLIENT, CAT_PERMIS) VALUES (5, 'B')"));
        // An old stamp is stored first, so a fresh one can be told apart from it.
        sql(db, QStringLiteral("UPDATE clients.CLIENTS SET DATE_MODIF = '2001-02-03T04:05:06'"));
        Module module(db, 5);
        // start is one second early so that a stamp written during this second still compares as
        // new, even if it is stored without its milliseconds.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);

        TDataModuleClients &m = module.m;
        if (change == QLatin1String("client")) {
            m.clients().edit();
            m.clients().setValue(QStringLiteral("VILLE"), QStringLiteral("NANTES"));
            m.clients().post();
        } else if (change == QLatin1String("contact-")) {
            m.contact().remove();
        } else if (change == QLatin1String("permis")) {
            m.permis().edit();
            m.permis().setValue(QStringLiteral("CAT_PERMIS"), QStringLiteral("A"));
            m.permis().post();
        } else {
            // The remaining cases insert and post an empty row in contact, relations or
            // disponibilites.
            Table &t = change.startsWith(QLatin1String("contact"))     ? m.contact()
                       : change.startsWith(QLatin1String("relations")) ? m.relations()
                                                                       : m.disponibilites();
            t.insert();
            t.post();
        }

        const QDateTime stamp = QDateTime::fromString(
            db.scalar(QStringLiteral("SELECT DATE_MODIF FROM clients.CLIENTS WHERE NUM_CLIENT = 5")).toString(),
            Qt::ISODate);
        QCOMPARE(stamp >= start, dated);
        // The clients cursor must show the stored stamp too, not only the database row.
        QCOMPARE(m.clients().value(QStringLiteral("DATE_MODIF")).toDateTime(), stamp);
    }

    // Linked clients are those sharing the current client's NUM_CLI_LIE: 5 and 6 share 5, and 7
    // stands alone. Clients 8 and 9 both have a null link, yet neither shows the other. Client 8's
    // member has no number, so it shows no hobby and refuses a new one.
    void detailsFollowOnlyASetMasterValue()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5, 5);
        addClient(db, 6, 5);
        addClient(db, 7, 7);
        addClient(db, 8, QVariant(QMetaType(QMetaType::Int)));
        addClient(db, 9, QVariant(QMetaType(QMetaType::Int)));
        addMember(db, 8, QVariant(QMetaType(QMetaType::Int)));
        // A hobby row with neither client nor member. It must not appear under client 8's member,
        // whose number is also null.
        sql(db, QStringLiteral("INSERT INTO famille.HOBBIES (NOM_HOBBY) VALUES ('SANS MEMBRE')"));
        Module module(db, 5);
        Table &linked = module.m.linkedClients();

        QCOMPARE(column(linked, QStringLiteral("NUM_CLIENT")), (QStringList{"5", "6"}));
        QVERIFY(module.m.clients().locate(QStringLiteral("NUM_CLIENT"), 7));
        QCOMPARE(column(linked, QStringLiteral("NUM_CLIENT")), QStringList{"7"});
        // No link number: no linked client, not every client without one.
        QVERIFY(module.m.clients().locate(QStringLiteral("NUM_CLIENT"), 8));
        QCOMPARE(linked.recordCount(), 0);
        // A member without number shows no hobby.
        QCOMPARE(module.m.famille().recordCount(), 1);
        QCOMPARE(module.m.hobbies().recordCount(), 0);
        QCOMPARE(refusalOf([&] { module.m.addHobby(); }),
                 QStringLiteral("Le membre de la famille doit d'abord avoir un numéro."));
        QVERIFY(module.m.clients().locate(QStringLiteral("NUM_CLIENT"), 6));
        // Moving back to a client with a set link restores the normal list.
        QCOMPARE(column(linked, QStringLiteral("NUM_CLIENT")), (QStringList{"5", "6"}));
    }

    // Removing a client row through the cursor is refused for every user. Once clients access is
    // ReadOnly, contact posts and removes and the three family operations are refused with the
    // same message, and the final counts show nothing was written.
    void writesNeedTotalClientsAccess()
    {
        TestFirm firm;
        Database &db = firm.db();
        addClient(db, 5);
        addMember(db, 5, 1);
        addContacts(db, 5, 1);
        Module module(db, 5);
        const QString refused = QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération.");

        // A client row never leaves through the cursor, whoever asks.
        QVERIFY(refusalOf([&] { module.m.clients().remove(); }).startsWith(QStringLiteral("Un client quitte le fichier")));

        firm::session().currentUser.clients = firm::AccessLevel::ReadOnly;
        Table &contact = module.m.contact();
        // The insert itself is allowed; the refusal comes when posting.
        contact.insert();
        QCOMPARE(refusalOf([&] { contact.post(); }), refused);
        // Cancelling drops the pending insert, so the remove that follows acts on the existing
        // contact.
        contact.cancel();
        QCOMPARE(refusalOf([&] { contact.remove(); }), refused);
        QCOMPARE(refusalOf([&] { module.m.addFamilyMember(); }), refused);
        QCOMPARE(refusalOf([&] { module.m.changeFamilyMemberNumber(4); }), refused);
        QCOMPARE(refusalOf([&] { module.m.deleteFamilyMember(); }), refused);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CONTACT")), 1);
        QCOMPARE(texts(db, QStringLiteral("SELECT NUM FROM famille.FAMILLE")), QStringList{"1"});
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS")), 1);
    }

    // Each row pairs stored RTF with the plain text expected. Paragraph marks become newlines, and
    // the last paragraph mark before the closing brace adds none. Hex escapes are read as
    // Windows-1252. Font and color tables, formatting words and starred destinations are dropped.
    // A Unicode escape keeps its character and skips one fallback character, as uc1 asks. tab
    // becomes a tab character, escaped braces and backslash stay literal, and a tilde escape
    // becomes a no-break space. Text that is not RTF is returned unchanged.
    void rtfNotesBecomeTheirText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraphs and Windows-1252 accents")
            << "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
               "\\viewkind4\\uc1\\pard\\f0\\fs20 Client tr\\'e8s fid\\'e8le\\par Appeler le \\b lundi\\b0\\par\n}"
            << "Client très fidèle\nAppeler le lundi";
        QTest::newRow("unicode with fallback") << "{\\rtf1\\uc1 Prix : 10 \\u8364? TTC}" << "Prix : 10 € TTC";
        QTest::newRow("optional destinations skipped")
            << "{\\rtf1{\\*\\generator Msftedit 5.41;}{\\info{\\author Ardane}}Texte\\tab fin}" << "Texte\tfin";
        QTest::newRow("escaped characters") << "{\\rtf1 a \\{b\\} c\\\\d\\~e}" << QStringLiteral("a {b} c\\d\u00A0e");
        QTest::newRow("not RTF") << "Rappeler en mars" << "Rappeler en mars";
    }
    void rtfNotesBecomeTheirText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(clients::rtfToPlainText(stored), text);
    }

    // HTML keeps its words, and plain text keeps its literal less-than sign, ampersand and line
    // break. RTF is shown as its text, and an empty note shows nothing.
    void notesShowTheirWords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("HTML") << "<p>Bonjour <b>Anne</b></p>" << "Bonjour Anne";
        QTest::newRow("plain text") << "a < b & c\nligne 2" << "a < b & c\nligne 2";
        QTest::newRow("RTF") << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Client fid\\'e8le\\par Appeler}"
                             << "Client fidèle\nAppeler";
        QTest::newRow("empty") << "" << "";
    }
    // The HTML from notesAsHtml is rendered in a QTextDocument, and the visible plain text is
    // compared, so markup differences do not matter.
    void notesShowTheirWords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QTextDocument document;
        document.setHtml(clients::notesAsHtml(stored));
        QCOMPARE(document.toPlainText(), shown);
    }
};

// Generates main, which creates the application object and runs every test slot, each data-driven
// one once per data row.
QTEST_MAIN(TestClientModule)
#include "tst_clientmodule.moc"
