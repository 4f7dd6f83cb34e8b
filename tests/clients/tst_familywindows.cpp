// The family, relations, banks and links windows in the main window: reached from the
// client window's requests, driven as a user does, with what the tables hold afterwards.
#include "clients/DataModuleClients.h"
#include "clients/ui/BanksWindow.h"
#include "clients/ui/ClientPage.h"
#include "clients/ui/FamilyWindow.h"
#include "clients/ui/LinksWindow.h"
#include "clients/ui/RelationsWindow.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using clients::ui::BanksWindow;
using clients::ui::FamilyWindow;
using clients::ui::LinksWindow;
using clients::ui::RelationsWindow;
using firm::AccessLevel;
using firm::ActiveMode;
using shell::TMainFormArdo;
using support::ModalAnswers;
using support::press;

// These declarations let QTest::addColumn and QFETCH carry the two enums as test data.
Q_DECLARE_METATYPE(firm::ActiveMode)
Q_DECLARE_METATYPE(firm::AccessLevel)

namespace {

// Logs in a user with every right and administrator status, but with the given access to the
// clients. open() calls it before building the module and window, so they are built under these
// rights.
void logIn(AccessLevel clients)
{
    firm::CurrentUser user = TestFirm::everyRight();
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    user.clients = clients;
    firm::session().currentUser = user;
}

}  // namespace

class TestFamilyWindows : public QObject
{
    Q_OBJECT

private:
    // The firm lives for the whole run, from initTestCase. The module and the window are rebuilt
    // for each test by init() and open().
    std::unique_ptr<TestFirm> m_firm;
    std::unique_ptr<clients::TDataModuleClients> m_module;
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_firm->db(); }
    TMainFormArdo &window() { return *m_window; }
    store::Table &clients() { return m_module->clients(); }
    // Each accessor casts the window's page for that mode. The cast gives null if the page is not
    // of the expected class.
    FamilyWindow *family() { return qobject_cast<FamilyWindow *>(window().detailChild(ActiveMode::Family)); }
    RelationsWindow *relations() { return qobject_cast<RelationsWindow *>(window().detailChild(ActiveMode::Relations)); }
    BanksWindow *banks() { return qobject_cast<BanksWindow *>(window().detailChild(ActiveMode::Banks)); }
    LinksWindow *links() { return qobject_cast<LinksWindow *>(window().detailChild(ActiveMode::Links)); }

    // Returns the first value of the query as an integer, as COUNT(*) gives it.
    int count(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values).toInt(); }
    // Collects the first column of every row as text, in the order the query returns them.
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QStringList texts;
        db().forEachRow(sql, values, [&texts](const QVector<QVariant> &row) { texts << row.at(0).toString(); });
        return texts;
    }

    // The window is dropped before the module it was handed, and both are dropped before logging
    // in again. The new ones are then built under the new access level.
    void open(AccessLevel access = AccessLevel::Total)
    {
        m_window.reset();
        m_module.reset();
        logIn(access);
        m_module = std::make_unique<clients::TDataModuleClients>(db());
        m_module->open();
        m_window = std::make_unique<TMainFormArdo>(db());
        m_window->setClientModule(*m_module);
        m_window->show();
        // Waiting until the window is exposed and activating it makes the later isVisible and
        // focus checks meaningful.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        window().activateWindow();
    }
    // Moves the module's clients table to the given number. The detail windows show whichever
    // client is current.
    void goToClient(int number) { QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), number)); }
    // Emits the client page's request as the client window would. With insertFirst the family,
    // relations and links tests expect a new member, a new relation and nothing posted,
    // respectively.
    void request(ActiveMode mode, bool insertFirst)
    {
        Q_EMIT window().clientsChild()->detailModeRequested(mode, insertFirst);
    }
    // Types into a box and leaves it, as a user does with Tab.
    void typeAndLeave(QLineEdit *box, const QString &text)
    {
        box->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }

private Q_SLOTS:
    // QtTest runs this once. The single TestFirm database is shared by every test, which is why
    // init() empties the tables.
    void initTestCase()
    {
        qRegisterMetaType<ActiveMode>();
        m_firm = std::make_unique<TestFirm>();
    }

    // Empties the six tables the tests touch and reseeds four clients. Clients 2 and 3 share link
    // number 2, client 1 is linked to itself, and client 4 has no link.
    void init()
    {
        for (const char *table : {"clients.CLIENTS", "famille.FAMILLE", "famille.HOBBIES", "clients.RELATIONS",
                                  "banques.BANQUES", "banques.POLICES"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, SUIVI_PAR, NUM_CLI_LIE) VALUES"
                                 " (1, 'MARTIN', 'PAUL', 'ANNE', 1), (2, 'BERNARD', 'LUC', 'ANNE', 2),"
                                 " (3, 'DUBOIS', 'EVE', 'MARC', 2), (4, 'ARNAUD', 'JEAN', 'MARC', NULL)"));
        // Reopens after reseeding, so the module reads the fresh rows.
        open();
    }

    // Destroys the window and module after each test. The database stays for the next init().
    void cleanup()
    {
        m_window.reset();
        m_module.reset();
    }

    // Only the banks page enables the toolbar's delete in its mode.
    void eachWindowComesInFrontOnItsClient_data()
    {
        QTest::addColumn<ActiveMode>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::newRow("family") << ActiveMode::Family << "Famille" << false;
        QTest::newRow("relations") << ActiveMode::Relations << "Relations" << false;
        QTest::newRow("banks") << ActiveMode::Banks << "Banques" << true;
        QTest::newRow("links") << ActiveMode::Links << "Liaisons" << false;
    }
    void eachWindowComesInFrontOnItsClient()
    {
        QFETCH(ActiveMode, mode);
        QFETCH(QString, caption);
        QFETCH(bool, deleteEnabled);
        // Client 3 is DUBOIS, followed by MARC. Under the number order that is checked below, the
        // next client is 4, ARNAUD.
        goToClient(3);
        request(mode, false);
        QCOMPARE(firm::session().activeMode, mode);
        QCOMPARE(window().pages()->currentWidget(), window().detailChild(mode));
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [%1]").arg(caption));
        // The header names the client.
        auto *name = window().detailChild(mode)->findChild<QLineEdit *>(QStringLiteral("EnteteNOM"));
        auto *followedBy = window().detailChild(mode)->findChild<QLineEdit *>(QStringLiteral("EnteteSUIVI_PAR"));
        QCOMPARE(name->text(), QStringLiteral("DUBOIS"));
        QCOMPARE(followedBy->text(), QStringLiteral("MARC"));
        QVERIFY(name->isReadOnly());
        // The toolbar: no insert; delete for the banks only.
        QVERIFY(!window().action(QStringLiteral("ButtonInserer"))->isEnabled());
        QCOMPARE(window().action(QStringLiteral("ButtonSupprimer"))->isEnabled(), deleteEnabled);
        // The search fields and the two orders of the client-side windows.
        QStringList fields;
        for (int i = 0; i < window().searchFieldBox()->count(); ++i)
            fields << window().searchFieldBox()->itemText(i);
        QCOMPARE(fields, (QStringList{"Nom client", "N° client", "N° police", "Risque"}));
        QCOMPARE(window().searchFieldBox()->currentText(), QStringLiteral("Nom client"));
        QStringList orders, checked;
        for (QAction *a : window().menu(QStringLiteral("OrdreDeTri"))->actions()) {
            orders << a->text();
            if (a->isChecked())
                checked << a->text();
        }
        QCOMPARE(orders, (QStringList{"N° client", "Nom client"}));
        QCOMPARE(checked, QStringList{"N° client"});
        // The navigator moves the clients, the window following.
        window().action(QStringLiteral("NavNext"))->trigger();
        QCOMPARE(name->text(), QStringLiteral("ARNAUD"));
        // Back to the client window, on the same client.
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(firm::session().activeMode, ActiveMode::Clients);
        QCOMPARE(clients().integer(QStringLiteral("NUM_CLIENT")), 4);
        // In the client mode the toolbar's delete moves the client out to the archives.
        QVERIFY(window().action(QStringLiteral("ButtonSupprimer"))->isEnabled());
    }

    void f12PutsTheFocusOnTheFirstField_data()
    {
        QTest::addColumn<ActiveMode>("mode");
        QTest::addColumn<QString>("control");
        QTest::newRow("family: the member number") << ActiveMode::Family << "EditNumMembre";
        QTest::newRow("relations: the title") << ActiveMode::Relations << "GridRelations";
        QTest::newRow("banks: the holder") << ActiveMode::Banks << "DBNOM_TITULA";
        QTest::newRow("links: the linked client") << ActiveMode::Links << "DBNUM_CLI_LIE";
    }
    void f12PutsTheFocusOnTheFirstField()
    {
        QFETCH(ActiveMode, mode);
        QFETCH(QString, control);
        // A family member and a bank account are added for client 1, the client shown without
        // goToClient. The family and banks pages then have a record whose first field can take the
        // focus.
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE) VALUES (1, 1, 'MARTIN')"));
        db().exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE) VALUES (1, 'CIC')"));
        request(mode, false);
        QWidget *child = window().detailChild(mode);
        child->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(child, Qt::Key_F12);
        // QTRY waits for the focus to land, and compares object names. An empty name stands for no
        // focused widget.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), control);
    }

    // A new member is numbered after the client's highest number, whatever the gaps.
    void aNewMemberFromTheClientWindowOpensTheFamilyOnIt_data()
    {
        // The existing column lists member numbers put in for client 2 before the request. The
        // expected column is the number the new member must get.
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("expected");
        QTest::newRow("first member") << QList<int>{} << 1;
        // With members 1 and 5, the new member gets 6: the highest plus one. The free numbers 2 to
        // 4 are not reused.
        QTest::newRow("after a gap") << QList<int>{1, 5} << 6;
    }
    void aNewMemberFromTheClientWindowOpensTheFamilyOnIt()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, expected);
        for (int n : existing)
            db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM) VALUES (2, ?)"), {n});
        // Another client's members do not count.
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM) VALUES (1, 40)"));
        goToClient(2);
        request(ActiveMode::Family, true);
        QCOMPARE(firm::session().activeMode, ActiveMode::Family);
        // Exactly one row is posted for client 2, with the expected number.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM famille.FAMILLE WHERE NUM_CLIENT = 2")),
                 int(existing.size()) + 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM famille.FAMILLE WHERE NUM_CLIENT = 2 AND NUM = ?"), {expected}),
                 1);
        QCOMPARE(family()->memberNumberBox()->text(), QString::number(expected));
        QCOMPARE(family()->selectedMemberLabel()->text(), QStringLiteral("Client sélectionné : %1").arg(expected));
        QTRY_VERIFY(family()->memberNumberBox()->hasFocus());
        // The module's family table is left on the new member, not only the box.
        QCOMPARE(m_module->famille().integer(QStringLiteral("NUM")), expected);
    }

    void aMemberWithoutNumberShowsNoHobbyGrid()
    {
        // The hobby rows use NUM_CLI for the client and NUM_CLIENT for the member number. That is
        // why VOILE belongs to member 2, and a member with a NULL number has no hobbies to show.
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE) VALUES"
                                 " (1, NULL, 'SANS NUMERO'), (1, 2, 'AVEC NUMERO')"));
        db().exec(QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLI, NUM_CLIENT, NOM_HOBBY) VALUES (1, 2, 'VOILE')"));
        request(ActiveMode::Family, false);
        FamilyWindow *w = family();
        store::Table &members = m_module->famille();
        QVERIFY(members.locate(QStringLiteral("NOM_AUTRE"), QStringLiteral("SANS NUMERO")));
        QVERIFY(!w->hobbiesGrid()->isVisible());
        QVERIFY(!w->hobbyPlus()->isVisible());
        QCOMPARE(w->memberNumberBox()->text(), QString());
        QVERIFY(members.locate(QStringLiteral("NOM_AUTRE"), QStringLiteral("AVEC NUMERO")));
        QVERIFY(w->hobbiesGrid()->isVisible());
        QCOMPARE(w->hobbiesGrid()->model()->rowCount(), 1);
        QCOMPARE(w->hobbiesGrid()->model()->index(0, 0).data().toString(), QStringLiteral("VOILE"));
        QVERIFY(w->hobbyMinus()->isVisible());
    }

    void theButtonsAndBoxesFollowTheClientsAccess_data()
    {
        QTest::addColumn<AccessLevel>("access");
        QTest::addColumn<bool>("writes");
        QTest::newRow("Total") << AccessLevel::Total << true;
        QTest::newRow("Lecture seule") << AccessLevel::ReadOnly << false;
    }
    // A read-only user must see no plus or minus buttons and read-only boxes, on every detail
    // page.
    void theButtonsAndBoxesFollowTheClientsAccess()
    {
        QFETCH(AccessLevel, access);
        QFETCH(bool, writes);
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE) VALUES (1, 1, 'MARTIN')"));
        db().exec(QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLI, NUM_CLIENT, NOM_HOBBY) VALUES (1, 1, 'GOLF')"));
        // Reopens under the row's access, so the window is built with those rights.
        open(access);
        request(ActiveMode::Family, false);
        FamilyWindow *w = family();
        QCOMPARE(w->memberPlus()->isVisible(), writes);
        QCOMPARE(w->memberMinus()->isVisible(), writes);
        QCOMPARE(w->hobbyPlus()->isVisible(), writes);
        QCOMPARE(w->hobbyMinus()->isVisible(), writes);
        QVERIFY(w->hobbiesGrid()->isVisible());
        auto *name = qobject_cast<QLineEdit *>(w->memberBox(QStringLiteral("NOM_AUTRE")));
        QCOMPARE(name->isReadOnly(), !writes);
        QCOMPARE(w->memberNumberBox()->isReadOnly(), !writes);
        // What a read-only user types reaches nothing.
        typeAndLeave(name, QStringLiteral("DURAND"));
        QCOMPARE(column(QStringLiteral("SELECT NOM_AUTRE FROM famille.FAMILLE")),
                 QStringList{writes ? QStringLiteral("DURAND") : QStringLiteral("MARTIN")});
        // The same rule on the other windows.
        request(ActiveMode::Relations, false);
        QCOMPARE(relations()->plusButton()->isVisible(), writes);
        QCOMPARE(qobject_cast<QLineEdit *>(relations()->box(QStringLiteral("TEL")))->isReadOnly(), !writes);
        request(ActiveMode::Banks, false);
        QCOMPARE(banks()->accountPlus()->isVisible(), writes);
        // On the banks page the toolbar's delete follows the write rights too.
        QCOMPARE(window().action(QStringLiteral("ButtonSupprimer"))->isEnabled(), writes);
        request(ActiveMode::Links, false);
        QCOMPARE(links()->linkBox()->isReadOnly(), !writes);
    }

    // A change of user while a window is in front applies the new rights there at once,
    // in both directions.
    void aChangeOfUserReachesTheWindowInFront()
    {
        // Only the session's access level changes here. The page's boxes and buttons change when
        // applyAccessLevels is called with ChangeOfUser.
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM) VALUES (1, 1)"));
        request(ActiveMode::Family, false);
        auto *name = qobject_cast<QLineEdit *>(family()->memberBox(QStringLiteral("NOM_AUTRE")));
        QVERIFY(!name->isReadOnly());
        firm::session().currentUser.clients = AccessLevel::ReadOnly;
        window().applyAccessLevels(shell::AccessMoment::ChangeOfUser);
        QVERIFY(name->isReadOnly());
        QVERIFY(!family()->memberPlus()->isVisible());
        firm::session().currentUser.clients = AccessLevel::Total;
        window().applyAccessLevels(shell::AccessMoment::ChangeOfUser);
        QVERIFY(!name->isReadOnly());
        QVERIFY(family()->memberPlus()->isVisible());
    }

    void renumberingAMemberMovesItsHobbies()
    {
        // Member 1 has GOLF and TENNIS and member 2 has VOILE. Renumbering 1 to 7 must move only
        // the first two to member 7.
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM) VALUES (1, 1), (1, 2)"));
        db().exec(QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLI, NUM_CLIENT, NOM_HOBBY) VALUES"
                                 " (1, 1, 'GOLF'), (1, 1, 'TENNIS'), (1, 2, 'VOILE')"));
        request(ActiveMode::Family, false);
        QVERIFY(m_module->famille().locate(QStringLiteral("NUM"), 1));
        typeAndLeave(family()->memberNumberBox(), QStringLiteral("7"));
        QCOMPARE(column(QStringLiteral("SELECT NOM_HOBBY FROM famille.HOBBIES WHERE NUM_CLIENT = 7 ORDER BY NOM_HOBBY")),
                 (QStringList{"GOLF", "TENNIS"}));
        QCOMPARE(column(QStringLiteral("SELECT NUM FROM famille.FAMILLE ORDER BY NUM")), (QStringList{"2", "7"}));
        QCOMPARE(family()->selectedMemberLabel()->text(), QStringLiteral("Client sélectionné : 7"));

        // A number another member has is refused, and nothing moves.
        ModalAnswers answers({press("OK")});
        typeAndLeave(family()->memberNumberBox(), QStringLiteral("2"));
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{"Le numéro 2 est déjà celui d'un autre membre de la famille de ce client."});
        QCOMPARE(column(QStringLiteral("SELECT NUM FROM famille.FAMILLE ORDER BY NUM")), (QStringList{"2", "7"}));
        // The box goes back to 7 and both numbers stay as they were.
        QCOMPARE(family()->memberNumberBox()->text(), QStringLiteral("7"));
    }

    void deletingAMemberTakesItsHobbies()
    {
        // One member with one hobby. Confirming with Oui removes both, and the minus button hides
        // because no member is left.
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM) VALUES (1, 1)"));
        db().exec(QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLI, NUM_CLIENT, NOM_HOBBY) VALUES (1, 1, 'GOLF')"));
        request(ActiveMode::Family, false);
        ModalAnswers answers({press("Oui")});
        QTest::mouseClick(family()->memberMinus(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{"Êtes-vous sûr de vouloir supprimer cet enregistrement ?"});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM famille.FAMILLE")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM famille.HOBBIES")), 0);
        QVERIFY(!family()->memberMinus()->isVisible());
    }

    void aNewRelationFromTheClientWindowIsPosted()
    {
        goToClient(2);
        // With insertFirst the relations page posts one relation for client 2 straight away, so
        // its grid has one row.
        request(ActiveMode::Relations, true);
        QCOMPARE(firm::session().activeMode, ActiveMode::Relations);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM clients.RELATIONS WHERE NUM_CLIENT = 2")), 1);
        QCOMPARE(relations()->relationsGrid()->model()->rowCount(), 1);
        QVERIFY(relations()->minusButton()->isVisible());
        // Its details are typed below the grid.
        typeAndLeave(qobject_cast<QLineEdit *>(relations()->box(QStringLiteral("EMAIL"))), QStringLiteral("a@b.fr"));
        QCOMPARE(column(QStringLiteral("SELECT EMAIL FROM clients.RELATIONS")), QStringList{"a@b.fr"});
    }

    void theLinksWindowOpensWithoutPostingAnything()
    {
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS"));
        goToClient(4);
        // With insertFirst the links page only puts the focus on the link box. The number of
        // clients is unchanged.
        request(ActiveMode::Links, true);
        QCOMPARE(firm::session().activeMode, ActiveMode::Links);
        QTRY_VERIFY(links()->linkBox()->hasFocus());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS")), before);
        // Client 4 has no link number: no grid.
        QVERIFY(!links()->linkedGrid()->isVisible());
    }

    void changingTheLinkRereadsTheLinkedClients()
    {
        goToClient(1);
        request(ActiveMode::Links, false);
        // Client 1 starts alone in link group 1.
        QVERIFY(links()->linkedGrid()->isVisible());
        QCOMPARE(links()->linkedGrid()->model()->rowCount(), 1);
        // Typing 2 moves client 1 into group 2 with clients 2 and 3. The grid is reread to show 1,
        // 2 and 3, and the current client stays 1.
        typeAndLeave(links()->linkBox(), QStringLiteral("2"));
        QCOMPARE(count(QStringLiteral("SELECT NUM_CLI_LIE FROM clients.CLIENTS WHERE NUM_CLIENT = 1")), 2);
        QTRY_COMPARE(links()->linkedGrid()->model()->rowCount(), 3);
        QStringList linked;
        for (int row = 0; row < 3; ++row)
            linked << links()->linkedGrid()->model()->index(row, 0).data().toString();
        linked.sort();
        QCOMPARE(linked, (QStringList{"1", "2", "3"}));
        QCOMPARE(clients().integer(QStringLiteral("NUM_CLIENT")), 1);
    }

    void aBankAccountPaysPoliciesAddedAndRemoved()
    {
        // Each click on the plus posts a policy under account 0001234. The minus only shows once a
        // policy exists.
        db().exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE, COMPTE) VALUES (1, 'CIC', '0001234')"));
        request(ActiveMode::Banks, false);
        BanksWindow *w = banks();
        QCOMPARE(w->accountNumberBox()->text(), QStringLiteral("0001234"));
        QVERIFY(w->policyPlus()->isVisible());
        QVERIFY(!w->policyMinus()->isVisible());
        QTest::mouseClick(w->policyPlus(), Qt::LeftButton);
        QTest::mouseClick(w->policyPlus(), Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM banques.POLICES WHERE NUM_COMPTE = '0001234'")), 2);
        QCOMPARE(w->policiesList()->model()->rowCount(), 2);
        QVERIFY(w->policyMinus()->isVisible());

        // The first minus click is answered Non and keeps both policies. The second is answered
        // Oui and removes one; its message is the second one recorded.
        ModalAnswers answers({press("Non"), press("Oui")});
        QTest::mouseClick(w->policyMinus(), Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM banques.POLICES")), 2);
        QTest::mouseClick(w->policyMinus(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(1), QStringLiteral("Êtes-vous sûr de vouloir supprimer cette police ?"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM banques.POLICES")), 1);
    }

    void anAccountWithoutNumberTakesNoPolicy()
    {
        // The account has no number, so adding a policy is refused with a message and nothing is
        // posted.
        db().exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE) VALUES (1, 'CIC')"));
        request(ActiveMode::Banks, false);
        ModalAnswers answers({press("OK")});
        QTest::mouseClick(banks()->policyPlus(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{"Vous devez d'abord attribuer un numéro de compte."});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM banques.POLICES")), 0);
    }

    void changingTheAccountNumberCarriesItsPolicies()
    {
        // Policies AN1 and AN2 belong to account 111, and AUTRE to account 999.
        db().exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE, COMPTE) VALUES (1, 'CIC', '111')"));
        db().exec(QStringLiteral("INSERT INTO banques.POLICES (NUM_COMPTE, NUM_POLICE) VALUES ('111', 'AN1'), ('111', 'AN2'),"
                                 " ('999', 'AUTRE')"));
        request(ActiveMode::Banks, false);
        // Renumbering 111 to 222 carries AN1 and AN2 along and leaves account 999's policy alone.
        typeAndLeave(banks()->accountNumberBox(), QStringLiteral("222"));
        QCOMPARE(column(QStringLiteral("SELECT COMPTE FROM banques.BANQUES")), QStringList{"222"});
        QCOMPARE(column(QStringLiteral("SELECT NUM_POLICE FROM banques.POLICES WHERE NUM_COMPTE = '222' ORDER BY NUM_POLICE")),
                 (QStringList{"AN1", "AN2"}));
        QCOMPARE(column(QStringLiteral("SELECT NUM_POLICE FROM banques.POLICES WHERE NUM_COMPTE = '999'")),
                 QStringList{"AUTRE"});
        QCOMPARE(banks()->policiesList()->model()->rowCount(), 2);
    }

    void theToolbarDeletesTheCurrentAccount()
    {
        // Client 1 owns CIC with AN1, and client 2 owns LCL with AN2. The delete must remove only
        // the current client's account and its policy.
        db().exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE, COMPTE) VALUES (1, 'CIC', '111'),"
                                 " (2, 'LCL', '222')"));
        db().exec(QStringLiteral("INSERT INTO banques.POLICES (NUM_COMPTE, NUM_POLICE) VALUES ('111', 'AN1'), ('222', 'AN2')"));
        request(ActiveMode::Banks, false);
        ModalAnswers answers({press("Oui")});
        window().action(QStringLiteral("ButtonSupprimer"))->trigger();
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{"Êtes-vous sûr de vouloir supprimer la banque CIC ?"});
        QCOMPARE(column(QStringLiteral("SELECT NOM_BQE FROM banques.BANQUES")), QStringList{"LCL"});
        QCOMPARE(column(QStringLiteral("SELECT NUM_POLICE FROM banques.POLICES")), QStringList{"AN2"});

        // A client without account: nothing is asked, nothing happens.
        ModalAnswers none({});
        // Client 1 now has no account, so the toolbar's delete asks nothing and changes nothing.
        window().action(QStringLiteral("ButtonSupprimer"))->trigger();
        QCOMPARE(none.titles, QStringList{});
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM banques.BANQUES")), 1);
    }

    void aFirstAccountIsAddedInTheBanksWindow()
    {
        goToClient(3);
        // Client 3 has no account, and requesting the banks page with insertFirst posts none. Only
        // the plus adds one, and the typed name is stored in capitals.
        request(ActiveMode::Banks, true);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM banques.BANQUES")), 0);
        QTest::mouseClick(banks()->accountPlus(), Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM banques.BANQUES WHERE NUM_CLIENT = 3")), 1);
        typeAndLeave(qobject_cast<QLineEdit *>(banks()->box(QStringLiteral("NOM_BQE"))), QStringLiteral("cic"));
        QCOMPARE(column(QStringLiteral("SELECT NOM_BQE FROM banques.BANQUES")), QStringList{"CIC"});
        QCOMPARE(banks()->banksList()->model()->index(0, 0).data().toString(), QStringLiteral("CIC"));
    }

    void windowsAsPictures()
    {
        // Pictures are only taken when the environment asks for them; otherwise the test is
        // skipped.
        if (!support::screenshotsWanted())
            QSKIP("ARDANE_TEST_SCREENSHOTS is not set");
        db().exec(QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, LIEN_PAREN, NOM_AUTRE, PRENOM_AUT, SEXE_AUTRE)"
                                 " VALUES (1, 1, 'EPOUSE', 'MARTIN', 'CLAIRE', 'F'), (1, 2, 'FILS', 'MARTIN', 'LEO', 'M')"));
        db().exec(QStringLiteral("INSERT INTO famille.HOBBIES (NUM_CLI, NUM_CLIENT, NOM_HOBBY) VALUES (1, 1, 'VOILE')"));
        db().exec(QStringLiteral("INSERT INTO clients.RELATIONS (NUM_CLIENT, TITRE, NOM, PRENOM, FONCTION, TEL) VALUES"
                                 " (1, 'M', 'DUPONT', 'JEAN', 'COMPTABLE', '0240000000')"));
        db().exec(QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_TITULA, NOM_BQE, AGENCE, COMPTE, CLE)"
                                 " VALUES (1, 'MARTIN', 'CIC', 'NANTES CENTRE', '00012345678', '42')"));
        db().exec(QStringLiteral("INSERT INTO banques.POLICES (NUM_COMPTE, NUM_POLICE) VALUES ('00012345678', 'AN00001')"));
        // Reopens after the rows are added, so the module reads them before each page is pictured
        // on client 1.
        open();
        goToClient(1);
        const struct {
            ActiveMode mode;
            const char *name;
        } shots[] = {{ActiveMode::Family, "famille"}, {ActiveMode::Relations, "relations"},
                     {ActiveMode::Banks, "banques"}, {ActiveMode::Links, "liaisons"}};
        for (const auto &shot : shots) {
            request(shot.mode, false);
            // saveScreenshot gives an empty result when no picture was saved, and the test
            // requires a non-empty one for each page.
            QVERIFY(!support::saveScreenshot(&window(), QString::fromLatin1(shot.name)).isEmpty());
        }
    }
};

QTEST_MAIN(TestFamilyWindows)
#include "tst_familywindows.moc"
