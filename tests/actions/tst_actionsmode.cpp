// The actions mode of the main window: the current client's follow-up actions, numbered
// from 0 by "+", deleted by "-" once confirmed, refused to a user who may only read,
// reached from the client window's actions page, and leaving the contacts as they are.
#include "clients/DataModuleClients.h"
#include "clients/ui/ActionsWindow.h"
#include "clients/ui/ClientLowerPages.h"
#include "clients/ui/ClientPage.h"
#include "controls/DbGrids.h"
#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using clients::ui::ActionsWindow;
using clients::ui::LowerPage;
using firm::AccessLevel;
using firm::ActiveMode;
using shell::TMainFormArdo;
using support::ModalAnswers;
using support::press;

Q_DECLARE_METATYPE(firm::AccessLevel)

namespace {

void logIn(AccessLevel clients)
{
    firm::CurrentUser user = TestFirm::everyRight();
    user.userName = QStringLiteral("ANNE");
    user.clients = clients;
    firm::session().currentUser = user;
}

// The texts of a grid's column, top to bottom.
QStringList gridColumn(QAbstractItemView *view, int c)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, c).data().toString();
    return out;
}

}  // namespace

class TestActionsMode : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFirm> m_firm;
    std::unique_ptr<clients::TDataModuleClients> m_module;
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_firm->db(); }
    TMainFormArdo &window() { return *m_window; }
    ActionsWindow *actions() { return qobject_cast<ActionsWindow *>(window().detailChild(ActiveMode::Actions)); }
    clients::ui::ClientLowerPages &lower() { return *window().clientsChild()->lowerPages(); }

    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QStringList texts;
        db().forEachRow(sql, values, [&texts](const QVector<QVariant> &row) { texts << row.at(0).toString(); });
        return texts;
    }
    QStringList actionNumbers(int client)
    {
        return column(QStringLiteral("SELECT NUM FROM animation.actions WHERE NUM_CLIENT = ? ORDER BY NUM"), {client});
    }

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
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        window().activateWindow();
    }
    void goToClient(int number)
    {
        QVERIFY(m_module->clients().locate(QStringLiteral("NUM_CLIENT"), number));
    }
    void enterActions(int client)
    {
        goToClient(client);
        QVERIFY(window().changeMode(ActiveMode::Actions));
        QCOMPARE(firm::session().activeMode, ActiveMode::Actions);
    }
    void showPage(LowerPage p)
    {
        QTabBar *bar = lower().pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(p)).center());
        QCOMPARE(lower().currentPage(), p);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
    }

    void init()
    {
        for (const char *table : {"clients.CLIENTS", "animation.actions", "animation.contacts"})
            db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, SUIVI_PAR) VALUES"
                                 " (1, 'MARTIN', 'PAUL', 'ANNE'), (2, 'BERNARD', 'LUC', 'ANNE'),"
                                 " (3, 'DUBOIS', 'EVE', 'MARC')"));
        db().exec(QStringLiteral("INSERT INTO animation.actions (NUM, NUM_CLIENT, CIBLE, SIT) VALUES"
                                 " (0, 2, 'Retraite', 'EC'), (1, 2, 'Habitation', 'EC'), (4, 2, 'Santé', 'F'),"
                                 " (9, 3, 'Auto', 'EC')"));
        db().exec(QStringLiteral("INSERT INTO animation.contacts (NUM, NUM_CLIENT, INTERLOC) VALUES"
                                 " (1, 1, 'M. DUPONT'), (2, 1, 'Mme LEROY')"));
        open();
    }

    void cleanup()
    {
        m_window.reset();
        m_module.reset();
    }

    void theModeShowsTheClientAndItsActions()
    {
        enterActions(2);
        QCOMPARE(window().pages()->currentWidget(), actions());
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [Actions]"));
        auto *name = actions()->findChild<QLineEdit *>(QStringLiteral("EnteteNOM"));
        QCOMPARE(name->text(), QStringLiteral("BERNARD"));
        QCOMPARE(gridColumn(actions()->actionsGrid(), 0), (QStringList{"0", "1", "4"}));
        QCOMPARE(gridColumn(actions()->actionsGrid(), 2), (QStringList{"Retraite", "Habitation", "Santé"}));
        QStringList titles;
        for (int c = 0; c < actions()->actionsGrid()->model()->columnCount(); ++c)
            titles << actions()->actionsGrid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Numéro", "Date", "Cible", "Moyen", "Description de l'Action", "Suivi par",
                                      "A faire le", "Sit", "Fait le"}));
        // Neither insert nor delete on the toolbar.
        QVERIFY(!window().action(QStringLiteral("ButtonInserer"))->isEnabled());
        QVERIFY(!window().action(QStringLiteral("ButtonSupprimer"))->isEnabled());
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
        support::saveScreenshot(&window(), QStringLiteral("actions-window"));

        // The navigator moves through the clients by number; the actions follow.
        window().action(QStringLiteral("NavNext"))->trigger();
        QCOMPARE(name->text(), QStringLiteral("DUBOIS"));
        QCOMPARE(gridColumn(actions()->actionsGrid(), 0), QStringList{"9"});
        window().action(QStringLiteral("NavFirst"))->trigger();
        QCOMPARE(name->text(), QStringLiteral("MARTIN"));
        QCOMPARE(actions()->actionsGrid()->model()->rowCount(), 0);

        // The simple search on the name finds the client; its actions come with it.
        window().searchEdit()->setText(QStringLiteral("dub"));
        QVERIFY(window().simpleSearch());
        QCOMPARE(name->text(), QStringLiteral("DUBOIS"));
        QCOMPARE(gridColumn(actions()->actionsGrid(), 2), QStringList{"Auto"});

        // Back to the client window, on the same client.
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(firm::session().activeMode, ActiveMode::Clients);
        QCOMPARE(m_module->clients().integer(QStringLiteral("NUM_CLIENT")), 3);
    }

    void plusNumbersTheClientsActionsFromZero_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("no action yet: 0, then 1") << 1 << QStringList{"0", "1"};
        QTest::newRow("after the client's highest, not another client's") << 2 << QStringList{"0", "1", "4", "5", "6"};
    }
    void plusNumbersTheClientsActionsFromZero()
    {
        QFETCH(int, client);
        QFETCH(QStringList, after);
        enterActions(client);
        QVERIFY(actions()->plusButton()->isVisible());
        QTest::mouseClick(actions()->plusButton(), Qt::LeftButton);
        // The new action is current, its date ready to be typed.
        QTRY_VERIFY(actions()->actionsGrid()->hasFocus());
        QCOMPARE(actions()->actionsGrid()->currentIndex().column(), 1);
        QCOMPARE(actions()->actions().text(QStringLiteral("NUM")), after.at(after.size() - 2));
        QTest::mouseClick(actions()->plusButton(), Qt::LeftButton);
        QCOMPARE(actionNumbers(client), after);
        QCOMPARE(gridColumn(actions()->actionsGrid(), 0), after);
        QCOMPARE(actions()->actions().text(QStringLiteral("NUM")), after.last());
        // Dated today and followed by the user who made it.
        QCOMPARE(column(QStringLiteral("SELECT SUIVI_PAR FROM animation.actions WHERE NUM_CLIENT = ? AND NUM = ?"),
                        {client, after.last().toInt()}),
                 QStringList{"ANNE"});
        QCOMPARE(actions()->actions().value(QStringLiteral("DATE")).toDate(), QDate::currentDate());
        // Client 3's action is untouched.
        QCOMPARE(actionNumbers(3), QStringList{"9"});
    }

    void aLineTypedInTheGridIsWritten()
    {
        enterActions(1);
        QTest::mouseClick(actions()->plusButton(), Qt::LeftButton);
        controls::DbGrid *grid = actions()->actionsGrid();
        const QModelIndex target = grid->model()->index(0, 2);
        QVERIFY(grid->model()->setData(target, QStringLiteral("Prévoyance"), Qt::EditRole));
        // Leaving the mode writes what was typed.
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(column(QStringLiteral("SELECT CIBLE FROM animation.actions WHERE NUM_CLIENT = 1")),
                 QStringList{"Prévoyance"});
    }

    void minusAsksThenDeletesTheCurrentAction_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("Oui") << "Oui" << QStringList{"0", "4"};
        QTest::newRow("Non") << "Non" << QStringList{"0", "1", "4"};
    }
    void minusAsksThenDeletesTheCurrentAction()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, left);
        enterActions(2);
        QVERIFY(actions()->actions().locate(QStringLiteral("NUM"), 1));
        QVERIFY(actions()->minusButton()->isVisible());
        ModalAnswers answers({press(answer)});
        QTest::mouseClick(actions()->minusButton(), Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{"Êtes-vous sûr de vouloir supprimer cette action ?"});
        QCOMPARE(actionNumbers(2), left);
        QCOMPARE(gridColumn(actions()->actionsGrid(), 0), left);
    }

    void minusIsHiddenWithoutActions()
    {
        enterActions(1);
        QVERIFY(actions()->plusButton()->isVisible());
        QVERIFY(!actions()->minusButton()->isVisible());
    }

    void aUserWhoMayOnlyReadChangesNothing_data()
    {
        QTest::addColumn<AccessLevel>("access");
        QTest::newRow("Lecture seule") << AccessLevel::ReadOnly;
        QTest::newRow("Aucun") << AccessLevel::None;
    }
    void aUserWhoMayOnlyReadChangesNothing()
    {
        QFETCH(AccessLevel, access);
        open(access);
        enterActions(2);
        QVERIFY(!actions()->plusButton()->isVisible());
        QVERIFY(!actions()->minusButton()->isVisible());
        QVERIFY(actions()->actionsGrid()->isDataReadOnly());
        const QString refusal = QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération.");
        {
            // The buttons, were they reached all the same, are refused by the routines.
            ModalAnswers answers({press("OK")});
            QVERIFY(!actions()->addAction());
            QCOMPARE(answers.messages, QStringList{refusal});
        }
        {
            ModalAnswers answers({press("OK")});
            QVERIFY(!actions()->deleteAction());
            QCOMPARE(answers.messages, QStringList{refusal});
        }
        QCOMPARE(actionNumbers(2), (QStringList{"0", "1", "4"}));
        QCOMPARE(actionNumbers(1), QStringList{});
    }

    void aClientWithoutActionsStillShowsItsContacts()
    {
        enterActions(1);
        QCOMPARE(actions()->actionsGrid()->model()->rowCount(), 0);
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(m_module->clients().integer(QStringLiteral("NUM_CLIENT")), 1);
        showPage(LowerPage::Contacts);
        QCOMPARE(gridColumn(lower().grid(LowerPage::Contacts), 2), (QStringList{"M. DUPONT", "Mme LEROY"}));
        showPage(LowerPage::Actions);
        QCOMPARE(lower().grid(LowerPage::Actions)->model()->rowCount(), 0);
    }

    void theClientWindowsActionsPageOpensTheMode()
    {
        goToClient(2);
        showPage(LowerPage::Actions);
        // "?" on the action numbered 4.
        QVERIFY(lower().table(LowerPage::Actions)->locate(QStringLiteral("NUM"), 4));
        QVERIFY(lower().detailsButton()->isVisible());
        QTest::mouseClick(lower().detailsButton(), Qt::LeftButton);
        QCOMPARE(firm::session().activeMode, ActiveMode::Actions);
        QCOMPARE(actions()->actions().text(QStringLiteral("CIBLE")), QStringLiteral("Santé"));

        // "+" of the page: a new action, then the mode on it with the focus on its date.
        window().action(QStringLiteral("ButtonClients"))->trigger();
        showPage(LowerPage::Actions);
        QTest::mouseClick(lower().plusButton(), Qt::LeftButton);
        QCOMPARE(firm::session().activeMode, ActiveMode::Actions);
        QCOMPARE(actionNumbers(2).size(), 4);
        QCOMPARE(actions()->actions().integer(QStringLiteral("NUM_CLIENT")), 2);
        QVERIFY(actions()->actions().text(QStringLiteral("CIBLE")).isEmpty());
        QTRY_VERIFY(actions()->actionsGrid()->hasFocus());
        QCOMPARE(actions()->actionsGrid()->currentIndex().column(), 1);
    }
};

QTEST_MAIN(TestActionsMode)
#include "tst_actionsmode.moc"
