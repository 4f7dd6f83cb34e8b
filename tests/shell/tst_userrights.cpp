// The running program's access rule, through the real main window: one rule at start-up
// and after a change of user (the accounting menus follow accounting "Total", whoever is
// administrator), and the option "Commission visible en permanence" on the policy window.

#include "clients/DataModuleClients.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "policies/ui/PolicyPage.h"
#include "shell/ui/MainFormArdo.h"
#include "shell/ui/OptionsDlg.h"
#include "shell/ui/StartupUiWidgets.h"
#include "support/ModalAnswers.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using firm::AccessLevel;
using shell::TMainFormArdo;
using support::ModalAnswers;

namespace {

// Only an existing configuration row is updated, so a user number with no row in
// configuration.Divers is left unchanged. The change-of-user test inserts Lucie's row itself for
// that reason.
void setCommissionOption(store::Database &db, int user, bool visible)
{
    db.exec(QStringLiteral("UPDATE configuration.Divers SET CIOS_VISIBLE = ? WHERE NUM_UTILISATEUR = ?"),
            {visible ? 1 : 0, user});
}

}  // namespace

class TestUserRights : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFirm> m_firm;
    std::unique_ptr<clients::TDataModuleClients> m_clients;
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_firm->db(); }
    policies::ui::TMDIChildPolices &policyPage()
    {
        // The cast relies on the policies child being the policy page, which openMainWindow brings
        // up by triggering ButtonPolices. Call this only after that.
        return *static_cast<policies::ui::TMDIChildPolices *>(m_window->policiesChild());
    }
    // "COM" is the column the fixture's policy row fills with 12.5, so the field is expected to
    // read "12.50".
    QWidget *commission() { return policyPage().control(QStringLiteral("COM")); }

    // The main window over the client file, as the program shows it after the login.
    void openMainWindow()
    {
        // The client module is opened before it is handed to the window. The access levels are
        // applied before showing, as after a login.
        m_clients = std::make_unique<clients::TDataModuleClients>(db());
        m_clients->open();
        m_window = std::make_unique<TMainFormArdo>(db());
        m_window->setClientModule(*m_clients);
        m_window->applyAccessLevels();
        m_window->show();
        // Visibility checks mean nothing until the window is really exposed, so the test waits for
        // it here.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->action(QStringLiteral("ButtonPolices"))->trigger();
        // This confirms the button switched the session to the policies view before any test reads
        // the policy page.
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
    }

private Q_SLOTS:
    void init()
    {
        // Each test gets a fresh firm holding one client and one policy with a commission of 12.5.
        m_firm = std::make_unique<TestFirm>();
        db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, NUM_COMPTE)"
                                 " VALUES (1, 'BERNARD', 'LUCIE', '41100001')"));
        db().exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, SITUATION,"
                                 " FRACTION, COM) VALUES ('AN00001', 1, '41100001', 'BERNARD', 'ENCO', 1, 12.5)"));
    }

    void cleanup()
    {
        // The objects are torn down in reverse order of building. The window was given the client
        // module and the database, and the client module the database, so each goes before what it
        // was handed.
        m_window.reset();
        m_clients.reset();
        m_firm.reset();
    }

    // The start-up shows the main window through the same rule as a change of user.
    void startUpAppliesTheAccountingRule_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("accounting");
        QTest::addColumn<bool>("compta");
        // The expected "compta" column always equals accounting == Total, whatever the
        // administrator flag, as the four rows show.
        QTest::newRow("user, Total") << false << int(AccessLevel::Total) << true;
        QTest::newRow("user, Aucun") << false << int(AccessLevel::None) << false;
        QTest::newRow("administrator, Total") << true << int(AccessLevel::Total) << true;
        QTest::newRow("administrator, Aucun") << true << int(AccessLevel::None) << false;
    }
    void startUpAppliesTheAccountingRule()
    {
        QFETCH(bool, administrator);
        QFETCH(int, accounting);
        QFETCH(bool, compta);

        shell::StartupUiWidgets ui;
        // With no current user, the window is built as before any login, so Compta must start
        // disabled.
        firm::session().currentUser = {};
        ui.createMainWindow(db());   // before the login, as the start-up does
        TMainFormArdo &w = *ui.mainWindow();
        QVERIFY(!w.action(QStringLiteral("Compta"))->isEnabled());

        firm::CurrentUser user = TestFirm::administrator();
        user.administrator = administrator;
        user.accounting = AccessLevel(accounting);
        firm::logIn(db(), user);
        // Showing after logIn is what applies the rule for the user now in the session.
        ui.showMainWindow();
        for (const char *menu : {"Compta", "policyListsMenu", "receiptListsMenu", "otherListsMenu"})
            QVERIFY2(w.action(QString::fromLatin1(menu))->isEnabled() == compta, menu);
        // The administration menus follow only the administrator flag, never the accounting level.
        for (const char *menu : {"Administration", "ListesEtCodes", "Archives"})
            QVERIFY2(w.action(QString::fromLatin1(menu))->isEnabled() == administrator, menu);
        ui.hideMainWindow();
    }

    void commissionFollowsTheUsersOption_data()
    {
        QTest::addColumn<bool>("option");
        QTest::newRow("visible en permanence") << true;
        QTest::newRow("cachée") << false;
    }
    void commissionFollowsTheUsersOption()
    {
        QFETCH(bool, option);
        setCommissionOption(db(), 1, option);
        openMainWindow();
        // The field's visibility follows the stored option. Its text is filled and formatted to
        // two decimals even while hidden, and its label stays visible in both cases.
        QCOMPARE(commission()->isVisible(), option);
        QCOMPARE(qobject_cast<QLineEdit *>(commission())->text(), QStringLiteral("12.50"));
        QVERIFY(policyPage().commissionLabel()->isVisible());

        // "Options" › "Divers", the box turned over, "OK": the window follows at once.
        ModalAnswers answers({[option](QWidget *w) {
            auto *box = w->findChild<QCheckBox *>(QStringLiteral("CheckBoxCiosVisible"));
            QVERIFY(box);
            QCOMPARE(box->isChecked(), option);
            box->setChecked(!option);
            support::pressButton(w, QStringLiteral("OK"));
        }});
        shell::showOptionsDialog(db(), m_window.get());
        // This fails if the dialog never came up, since the handler would then be unused.
        QVERIFY(answers.allAnswered());
        // The field is expected to change at once, and the option is stored for user 1 as well.
        QCOMPARE(commission()->isVisible(), !option);
        QCOMPARE(firm::readUserOptions(db(), 1).commissionVisible, !option);
    }

    void commissionOptionIsTheNewUsersAfterAChangeOfUser()
    {
        setCommissionOption(db(), 1, false);
        openMainWindow();
        QVERIFY(!commission()->isVisible());
        // Lucie is an ordinary user with accounting "Total". Her user number is the row id the
        // insert returns.
        const int lucie = db().exec(QStringLiteral("INSERT INTO login.LOGIN (UTILISATEUR, ADMINISTRATEUR, ACCES_CLIENTS,"
                                                   " ACCES_POLICES, ACCES_COMPTA) VALUES ('Lucie', 'Non', 'Total',"
                                                   " 'Total', 'Total')"))
                                .lastInsertId()
                                .toInt();
        db().exec(QStringLiteral("INSERT INTO configuration.Divers (NUM_UTILISATEUR, CIOS_VISIBLE) VALUES (?, 1)"),
                  {lucie});
        // The change-of-user action calls this hook in place of a login prompt, logging Lucie in
        // directly.
        m_window->onChangeUser = [this, lucie] {
            firm::CurrentUser user = TestFirm::administrator();
            user.userName = QStringLiteral("Lucie");
            user.userNumber = lucie;
            user.administrator = false;
            firm::logIn(db(), user);
        };
        m_window->action(QStringLiteral("ButtonChgtUtil"))->trigger();
        // After the change, the field follows Lucie's option (1) rather than user 1's (0). Compta
        // is enabled by her "Total", and Administration is disabled because she is no
        // administrator.
        QVERIFY(commission()->isVisible());
        QVERIFY(m_window->action(QStringLiteral("Compta"))->isEnabled());
        QVERIFY(!m_window->action(QStringLiteral("Administration"))->isEnabled());
    }

    // Without the option, the mouse on "Dont Cios" shows the field for two seconds; the
    // focus in the field keeps it, and leaving the field starts the two seconds again.
    void commissionShownWhileTheMouseAsks()
    {
        setCommissionOption(db(), 1, false);
        openMainWindow();
        QWidget *field = commission();
        QVERIFY(!field->isVisible());

        // An Enter event sent straight to the label stands for the mouse moving onto "Dont Cios".
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(policyPage().commissionLabel(), &enter);
        QVERIFY(field->isVisible());
        // Twice the display time leaves a margin over the hide delay, so the check fails only if
        // the field never hides.
        QTRY_VERIFY_WITH_TIMEOUT(!field->isVisible(), 2 * policies::ui::TMDIChildPolices::CommissionShownMs);

        QApplication::sendEvent(policyPage().commissionLabel(), &enter);
        // Focus is given while the field is still shown from the second hover, so it stays visible
        // however long focus lasts.
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(field->isVisible());
        // Moving focus to "RISQUE" leaves the field, which restarts the hide delay.
        policyPage().control(QStringLiteral("RISQUE"))->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!field->hasFocus());
        QTRY_VERIFY_WITH_TIMEOUT(!field->isVisible(), 2 * policies::ui::TMDIChildPolices::CommissionShownMs);
    }
};

QTEST_MAIN(TestUserRights)
#include "tst_userrights.moc"
