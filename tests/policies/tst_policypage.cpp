// The main window in the policy mode: the policy window in front, what it shows while the
// navigator moves, the toolbar's insert, the migration entry, the simple search and the
// number box, driven as a user does.
//
// With ARDANE_TEST_SCREENSHOTS set to a folder, the main window in the policy mode is saved
// there as a picture.

#include "clients/DataModuleClients.h"
#include "clients/ui/ClientPage.h"
#include "controls/ClickToEditField.h"
#include "firm/Session.h"
#include "clients/RoutinesClients.h"
#include "policies/DataModulePolices.h"
#include "policies/RoutinesPolices.h"
#include "policies/ui/PolicyPage.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using firm::AccessLevel;
using shell::TMainFormArdo;
using support::ModalAnswers;
using support::press;

namespace {

// Types into an input box (replacing its default, kept in `shown`) and presses OK.
ModalAnswers::Action type(const QString &text, QString *shown = nullptr)
{
    // The lambda captures `text` and the `shown` pointer by value, so the string that `shown`
    // points to must outlive the dialog that this answer handles.
    return [=](QWidget *w) {
        auto *box = qobject_cast<QInputDialog *>(w);
        QVERIFY(box);
        // Takes the first line edit found in the dialog and dereferences it without a check, so
        // this answer only suits input boxes that have one.
        auto *edit = box->findChild<QLineEdit *>();
        if (shown)
            *shown = edit->text();
        // Selecting all and pressing Delete empties the box first, so the typed text replaces the
        // proposed default instead of being added to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        // Closes the box through its own OK button, the way a user would, so that the dialog's
        // accept path runs.
        QTest::mouseClick(box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
}

// Replaces the session's current user with an administrator who has every right except the
// policies level given here; open() calls it before the window is built, and a test can call it
// again from the change-user hook.
void logIn(firm::AccessLevel policies)
{
    firm::CurrentUser user = TestFirm::everyRight();
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    user.policies = policies;
    firm::session().currentUser = user;
}

}  // namespace

// Each test function gets a freshly seeded firm in init() and a freshly opened main window, and
// cleanup() tears them down again, so no test sees another test's rows or window state.
class TestPolicyPage : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order (window, then client module, then firm), the same
    // order cleanup() uses, because the window is given the client module and both are built over
    // the firm's database.
    std::unique_ptr<TestFirm> m_firm;
    std::unique_ptr<clients::TDataModuleClients> m_clients;
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_firm->db(); }
    TMainFormArdo &window() { return *m_window; }
    policies::ui::TMDIChildPolices &page()
    {
        // The static_cast assumes that the policy child is a TMDIChildPolices and checks nothing.
        return *static_cast<policies::ui::TMDIChildPolices *>(m_window->policiesChild());
    }
    store::Table &policy() { return m_window->policyModule()->polices(); }
    // The text a field's box shows: an entry box, or a list (family, company, product).
    QString shown(const QString &field)
    {
        // An unknown field gives a null control; qobject_cast on null yields null, so the method
        // falls through to the placeholder text.
        QWidget *control = page().control(field);
        if (auto *list = qobject_cast<QComboBox *>(control))
            return list->currentText();
        auto *edit = qobject_cast<QLineEdit *>(control);
        // Returning a "(pas de champ …)" text instead of crashing makes a missing control fail a
        // QCOMPARE with a message that names the field.
        return edit ? edit->text() : QStringLiteral("(pas de champ %1)").arg(field);
    }
    QVariant stored(const QString &number, const char *field)
    {
        // The column name is spliced into the SQL and only the policy number is bound, so `field`
        // must be a plain column name written in the test.
        return db().scalar(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_POLICE = ?").arg(QLatin1String(field)),
                           {number});
    }

    // The default of Total gives full policy rights; tests that need other rights reset the window
    // and client module and call this again with another level.
    void open(firm::AccessLevel policies = AccessLevel::Total)
    {
        logIn(policies);
        // A new client module replaces any previous one; callers reset m_window before this,
        // because the window holds a reference to the module it was given.
        m_clients = std::make_unique<clients::TDataModuleClients>(db());
        m_clients->open();
        m_window = std::make_unique<TMainFormArdo>(db());
        m_window->setClientModule(*m_clients);
        m_window->show();
        // Waiting until the window is exposed makes the later mouse and key events reach mapped
        // widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The policy window in front, from the client window on client `client`.
    void showPoliciesOf(int client)
    {
        // locate() moves the client cursor onto the client; only then does the Polices button open
        // the policy window for that client, and the mode must then be Policies.
        QVERIFY(m_clients->clients().locate(QStringLiteral("NUM_CLIENT"), client));
        window().action(QStringLiteral("ButtonPolices"))->trigger();
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
    }

private Q_SLOTS:
    void init()
    {
        // Seeds three clients, one company and three policies: AN00001 for client 1, AN00002 and
        // AN00003 for client 2, and nothing for client 3.
        m_firm = std::make_unique<TestFirm>();
        db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, TITRE, ADRESSE1, VILLE, NUM_COMPTE)"
                                 " VALUES (1, 'BERNARD', 'LUCIE', 'MME', '1 RUE HAUTE', 'LYON', '41100001'),"
                                 " (2, 'LEROY', 'CLAIRE', 'MLLE', '2 RUE BASSE', 'NANTES', '41100002'),"
                                 " (3, 'ARNAUD', 'PAUL', 'M', '3 PLACE NEUVE', 'BREST', '41100003')"));
        // The MAAF code is the COMPAGNIE of every seeded policy, so the company list has an entry
        // to show.
        db().exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES ('MAAF', 'MAAF Assurances')"));
        // Client 2 has two policies, client 1 one, client 3 none.
        db().exec(QStringLiteral(
            "INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, PRENOM, SITUATION, COMPAGNIE,"
            " RISQUE, DATE_EFFET, DATE_REALI, FRACTION, PRIME_TTC_AN, PRIME_TTC_FRA, ADR_CONTRACTAN, APPORTEUR)"
            " VALUES ('AN00001', 1, '41100001', 'BERNARD', 'LUCIE', 'ENCO', 'MAAF', 'MAISON', '2024-01-15',"
            " '2024-01-10', 4, 400, 100, '1 RUE HAUTE', 'APP1'),"
            " ('AN00002', 2, '41100002', 'LEROY', 'CLAIRE', 'ENCO', 'MAAF', 'RENAULT CLIO', '2024-03-01',"
            " '2024-02-20', 12, 600, 50, 'ADRESSE DE LA POLICE', 'APP2'),"
            " ('AN00003', 2, '41100002', 'LEROY', 'CLAIRE', 'ENCO', 'MAAF', 'APPARTEMENT', '2024-05-01',"
            " '2024-04-20', 1, 200, 200, '2 RUE BASSE', 'APP2')"));
        // The window is opened only after seeding, so the client module reads the rows above when
        // it opens.
        open();
    }

    void cleanup()
    {
        // Order matters: the window goes before the client module it uses, and both go before the
        // firm that owns their database.
        m_window.reset();
        m_clients.reset();
        m_firm.reset();
    }

    void thePolicyWindowShowsTheClientsPolicyAndFollowsTheNavigator()
    {
        // Client 2's first policy is AN00002; its stored 2024-03-01 is shown as 01/03/2024 and its
        // premium of 600 as 600.00.
        showPoliciesOf(2);
        QCOMPARE(window().pages()->currentWidget(), &page());
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [Polices]"));
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00002"));
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("LEROY"));
        QCOMPARE(shown(QStringLiteral("CLIENT_PRENOM")), QStringLiteral("CLAIRE"));
        QCOMPARE(shown(QStringLiteral("COMPAGNIE")), QStringLiteral("MAAF"));
        QCOMPARE(shown(QStringLiteral("DATE_EFFET")), QStringLiteral("01/03/2024"));
        QCOMPARE(shown(QStringLiteral("FRACTION")), QStringLiteral("12"));
        QCOMPARE(shown(QStringLiteral("PRIME_TTC_AN")), QStringLiteral("600.00"));

        // The navigator moves the policies, in client order; the client follows.
        window().action(QStringLiteral("NavFirst"))->trigger();
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00001"));
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("BERNARD"));
        window().action(QStringLiteral("NavLast"))->trigger();
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00003"));
        QCOMPARE(shown(QStringLiteral("RISQUE")), QStringLiteral("APPARTEMENT"));

        // Back in the client window, on the client of the policy shown.
        window().action(QStringLiteral("NavFirst"))->trigger();
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(m_clients->clients().integer(QStringLiteral("NUM_CLIENT")), 1);

        // Only when ARDANE_TEST_SCREENSHOTS is set; processing events before saving lets the
        // policy window be laid out and painted.
        if (support::screenshotsWanted()) {
            showPoliciesOf(2);
            QCoreApplication::processEvents();
            support::saveScreenshot(&window(), QStringLiteral("policy-window"));
        }
    }

    // What a double click in the list of policies without receipt does.
    void showPolicyBringsThePolicyWindowOnThatPolicy()
    {
        // init() leaves the window in client mode, so the switch to Policies below is caused by
        // showPolicy() alone.
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
        window().showPolicy(QStringLiteral("AN00003"));
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00003"));
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("LEROY"));
    }

    void aNewUserWithoutPolicyAccessIsTakenBackToTheClients()
    {
        showPoliciesOf(2);
        // The hook stands in for the change-user dialog: the next user has no policy access at
        // all.
        window().onChangeUser = [] { logIn(AccessLevel::None); };
        window().action(QStringLiteral("ButtonChgtUtil"))->trigger();
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
        QCOMPARE(window().pages()->currentWidget(), static_cast<QWidget *>(window().clientsChild()));
        // The client cursor stays on client 2, the client of AN00002, which was in front when the
        // user changed.
        QCOMPARE(m_clients->clients().integer(QStringLiteral("NUM_CLIENT")), 2);
    }

    // Never another client's policy: the window is that client's, empty, until its first
    // policy is made.
    void aClientWithoutPolicyGetsAnEmptyPolicyWindowOfItsOwn()
    {
        // Showing client 1 first puts AN00001 in front, so the empty window for client 3 proves
        // that the previous client's policy is not carried over.
        showPoliciesOf(1);
        window().action(QStringLiteral("ButtonClients"))->trigger();
        showPoliciesOf(3);
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QString());
        QCOMPARE(shown(QStringLiteral("RISQUE")), QString());
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("ARNAUD"));
        QVERIFY(page().emptyClientNote()->isVisible());
        // The note names the client by number, here "n° 3".
        QVERIFY(page().emptyClientNote()->text().contains(QStringLiteral("n° 3")));
        // The navigator stays within the client: nothing of another client comes.
        window().action(QStringLiteral("NavNext"))->trigger();
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QString());

        // A policy shown by number leaves the empty window.
        window().showPolicy(QStringLiteral("AN00002"));
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00002"));
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("LEROY"));
        QVERIFY(!page().emptyClientNote()->isVisible());
    }

    // The first policy of a client, from the policy window ("Insérer") or from the client
    // window's policies page: made for that client with the client's address, shown as a
    // new policy, and its empty fraction is said at once.
    void aClientsFirstPolicyIsMadeFromTheScreen_data()
    {
        // One row per way of starting the first policy, run against the same client 3.
        QTest::addColumn<bool>("fromClientWindow");
        QTest::newRow("Insérer in the empty policy window") << false;
        QTest::newRow("+ of the client window's policies page") << true;
    }
    void aClientsFirstPolicyIsMadeFromTheScreen()
    {
        QFETCH(bool, fromClientWindow);
        // Client 3 is made current in both rows; the client-window signal acts on the current
        // client without opening the policy window first.
        QVERIFY(m_clients->clients().locate(QStringLiteral("NUM_CLIENT"), 3));
        if (fromClientWindow) {
            // From the client window no confirmation is asked: the answers are the number box and
            // then the OK of the fraction message.
            ModalAnswers answers({type(QStringLiteral("PREM-3")), press(QStringLiteral("OK"))});
            Q_EMIT window().clientsChild()->newPolicyRequested();
            // QTRY_VERIFY waits for the dialogs, which may be opened after the emit or trigger
            // returns.
            QTRY_VERIFY(answers.allAnswered());
            QCOMPARE(answers.messages.last(), policies::incorrectFractionMessage());
        } else {
            showPoliciesOf(3);
            // From the policy window the order is the confirmation, then the number box, then the
            // fraction message.
            ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("PREM-3")),
                                  press(QStringLiteral("OK"))});
            window().action(QStringLiteral("ButtonInserer"))->trigger();
            QTRY_VERIFY(answers.allAnswered());
            QCOMPARE(answers.messages.value(0), QStringLiteral("Êtes-vous sûr de vouloir créer une nouvelle police ?"));
            QCOMPARE(answers.messages.last(), policies::incorrectFractionMessage());
        }
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("PREM-3"));
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("ARNAUD"));
        QVERIFY(!page().emptyClientNote()->isVisible());
        QVERIFY(window().policyModule()->isNewPolicy());
        // The policy takes client 3's number, its account 41100003 and its ADRESSE1 "3 PLACE
        // NEUVE".
        QCOMPARE(stored(QStringLiteral("PREM-3"), "NUM_CLIENT").toInt(), 3);
        QCOMPARE(stored(QStringLiteral("PREM-3"), "NUM_COMPTE").toString(), QStringLiteral("41100003"));
        QCOMPARE(stored(QStringLiteral("PREM-3"), "ADR_CONTRACTAN").toString(), QStringLiteral("3 PLACE NEUVE"));
        // Four rows: the three seeded policies plus PREM-3, so exactly one policy was written.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toInt(), 4);
    }

    // While a policy is new, its effective date is also its first term (DERQUIT); an older
    // policy's first term stays.
    void aNewPolicysEffectiveDateIsItsFirstTerm_data()
    {
        // The "older policy" row edits the seeded AN00002, whose DERQUIT was never seeded.
        QTest::addColumn<bool>("isNew");
        QTest::newRow("new policy") << true;
        QTest::newRow("older policy") << false;
    }
    void aNewPolicysEffectiveDateIsItsFirstTerm()
    {
        QFETCH(bool, isNew);
        showPoliciesOf(2);
        QString number = QStringLiteral("AN00002");
        // Only the new row inserts NV-9 and switches `number`, so both rows check the policy that
        // was edited.
        if (isNew) {
            ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("NV-9")), press(QStringLiteral("OK"))});
            window().action(QStringLiteral("ButtonInserer"))->trigger();
            QTRY_VERIFY(answers.allAnswered());
            number = QStringLiteral("NV-9");
        }
        // Activating the window lets setFocus and the key events below reach the date box.
        window().activateWindow();
        auto *date = qobject_cast<QLineEdit *>(page().control(QStringLiteral("DATE_EFFET")));
        date->setFocus();
        date->selectAll();
        // The date is typed as bare digits from the start of the box, and the test expects
        // "01092024" to be stored as 2024-09-01.
        QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClick(date, Qt::Key_Home);
        QTest::keyClicks(date, QStringLiteral("01092024"));
        // Tab leaves the box, so the edit is taken before the navigator moves.
        QTest::keyClick(date, Qt::Key_Tab);
        QVERIFY(window().navigate(controls::ModeWindow::Move::First));   // posts
        QCOMPARE(stored(number, "DATE_EFFET").toString(), QStringLiteral("2024-09-01"));
        // The older policy's DERQUIT stays empty, as seeded, while the new one gets the effective
        // date.
        QCOMPARE(stored(number, "DERQUIT").toString(), isNew ? QStringLiteral("2024-09-01") : QString());
    }

    // A firm that has never had a policy: its first client, then that client's first policy.
    void anEmptyFirmMakesItsFirstPolicyFromTheScreen()
    {
        // cleanup() drops the seeded firm; a fresh TestFirm without init()'s inserts has no client
        // and no policy.
        cleanup();
        m_firm = std::make_unique<TestFirm>();
        open();
        // CreateClient returns the new client's number; refresh() makes the open client module see
        // that row before locate() looks for it.
        const int client = clients::CreateClient(db(), QStringLiteral("NOUVEAU"), 1);
        m_clients->clients().refresh();
        showPoliciesOf(client);
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QString());
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("NOUVEAU"));
        // Confirmation, policy number, then the OK of the message that follows the creation.
        ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("AN00001")), press(QStringLiteral("OK"))});
        window().action(QStringLiteral("ButtonInserer"))->trigger();
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00001"));
        // The first policy is written with the new client's number and name.
        QCOMPARE(stored(QStringLiteral("AN00001"), "NUM_CLIENT").toInt(), client);
        QCOMPARE(stored(QStringLiteral("AN00001"), "NOM").toString(), QStringLiteral("NOUVEAU"));
    }

    // In a firm without any client there is nobody to make a policy for: it is said, and
    // nothing is written.
    void noClientMeansNoPolicy()
    {
        // An empty firm again, this time without creating any client.
        cleanup();
        m_firm = std::make_unique<TestFirm>();
        open();
        // The mode is changed directly because there is no client to locate; the switch is still
        // expected to succeed.
        QVERIFY(window().changeMode(firm::ActiveMode::Policies));
        // A single OK answers the "no client" message; any further dialog would be left unanswered
        // and fail allAnswered().
        ModalAnswers answers({press(QStringLiteral("OK"))});
        window().action(QStringLiteral("ButtonInserer"))->trigger();
        QTRY_VERIFY(answers.allAnswered());
        QVERIFY(answers.messages.value(0).startsWith(QStringLiteral("Aucun client n'est sélectionné")));
        // Zero rows: refusing the insert wrote nothing.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toInt(), 0);
    }

    void aPolicyWithAnIncorrectFractionIsSaidWhenItComesInFront()
    {
        // A NULL fraction on AN00003 makes it the one policy whose fraction is incorrect.
        db().exec(QStringLiteral("UPDATE polices.POLICES SET FRACTION = NULL WHERE NUM_POLICE = 'AN00003'"));
        showPoliciesOf(2);   // AN00002, fraction 12: nothing said
        ModalAnswers answers({press(QStringLiteral("OK"))});
        window().action(QStringLiteral("NavLast"))->trigger();
        QTRY_VERIFY(answers.allAnswered());
        // Exactly one message is expected, which shows that AN00002 raised none on the way.
        QCOMPARE(answers.messages, QStringList{policies::incorrectFractionMessage()});
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00003"));
    }

    void insertMakesAPolicyOfTheCurrentPolicysClient()
    {
        showPoliciesOf(2);
        QVERIFY(window().action(QStringLiteral("ButtonInserer"))->isEnabled());
        // Receives the number box's proposed default before type() replaces it.
        QString proposal;
        ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("NV-100"), &proposal),
                              press(QStringLiteral("OK"))});
        window().action(QStringLiteral("ButtonInserer"))->trigger();
        QTRY_VERIFY(answers.allAnswered());
        // A new policy has no fraction yet: that is said once it is shown.
        QCOMPARE(answers.messages.last(), policies::incorrectFractionMessage());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Êtes-vous sûr de vouloir créer une nouvelle police ?"));
        // Title index 1 is the number box, which follows the confirmation at index 0.
        QCOMPARE(answers.titles.value(1), QStringLiteral("Nouvelle Police"));
        // The counter passes over the numbers in use.
        QCOMPARE(proposal, QStringLiteral("AN00004"));

        // The new policy belongs to client 2, the client of AN00002 in front, and carries that
        // client's name.
        QCOMPARE(stored(QStringLiteral("NV-100"), "NUM_CLIENT").toInt(), 2);
        QCOMPARE(stored(QStringLiteral("NV-100"), "NOM").toString(), QStringLiteral("LEROY"));
        // The address comes from the policy in front, not from the client.
        QCOMPARE(stored(QStringLiteral("NV-100"), "ADR_CONTRACTAN").toString(), QStringLiteral("ADRESSE DE LA POLICE"));
        // The new policy is stored with situation ENCO.
        QCOMPARE(stored(QStringLiteral("NV-100"), "SITUATION").toString(), QStringLiteral("ENCO"));
        // The new policy is the one shown, as a new policy.
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("NV-100"));
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("LEROY"));
        QVERIFY(window().policyModule()->isNewPolicy());
    }

    void insertAnsweredNoCreatesNothing()
    {
        showPoliciesOf(1);
        // The question is answered at once with Non, so nothing further is asked.
        ModalAnswers answers({press(QStringLiteral("Non"))});
        window().action(QStringLiteral("ButtonInserer"))->trigger();
        // Plain QVERIFY rather than QTRY: the question is expected to be asked and answered before
        // trigger() returns.
        QVERIFY(answers.allAnswered());
        // The count stays at the three seeded policies, and AN00001 is still in front.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toInt(), 3);
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00001"));
    }

    void migrationEntryFollowsTheModeAndTheRights_data()
    {
        // `mode` is 1 for client mode and 2 for policy mode; `policies` carries an AccessLevel as
        // an int.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("policies");
        QTest::addColumn<bool>("enabled");
        // In client mode migration is off even with Total rights, while Insérer stays on.
        QTest::newRow("client mode") << 1 << int(AccessLevel::Total) << false;
        QTest::newRow("policy mode, Total") << 2 << int(AccessLevel::Total) << true;
        QTest::newRow("policy mode, Lecture seule") << 2 << int(AccessLevel::ReadOnly) << false;
    }
    void migrationEntryFollowsTheModeAndTheRights()
    {
        QFETCH(int, mode);
        QFETCH(int, policies);
        QFETCH(bool, enabled);
        // init() already opened with Total, so only the other rights need the window rebuilt; the
        // window is reset before the client module it holds.
        if (policies != int(AccessLevel::Total)) {
            m_window.reset();
            m_clients.reset();
            open(firm::AccessLevel(policies));
        }
        if (mode == 2)
            showPoliciesOf(2);
        // Emitting aboutToShow stands in for a user opening the Outils menu, before the entry's
        // state is read.
        Q_EMIT window().menu(QStringLiteral("Outils"))->aboutToShow();
        QCOMPARE(window().action(QStringLiteral("migratePolicy"))->isEnabled(), enabled);
        // Insérer is enabled in client mode whatever the rights; in policy mode it follows the
        // same rule as migration.
        QCOMPARE(window().action(QStringLiteral("ButtonInserer"))->isEnabled(), mode == 1 || enabled);
        if (!enabled) {
            // Run anyway (a shortcut, a script): nothing is asked, nothing moves.
            ModalAnswers answers({});
            window().migratePolicy();
            QVERIFY(answers.titles.isEmpty());
            QCOMPARE(stored(QStringLiteral("AN00002"), "NUM_CLIENT").toInt(), 2);
        }
    }

    void migrationMovesThePolicyToTheChosenClient()
    {
        db().exec(QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, NUM_COMPTE, SITUATION) VALUES"
                                 " ('AN00003', '41100002', 'I'), ('AN00003', '41100002', 'R')"));
        showPoliciesOf(2);
        window().action(QStringLiteral("NavLast"))->trigger();
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00003"));

        // Confirmation, the target client 3 in the input box, two further Oui answers, and the OK
        // of the final message.
        ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("3")), press(QStringLiteral("Oui")),
                              press(QStringLiteral("Oui")), press(QStringLiteral("OK"))});
        window().action(QStringLiteral("migratePolicy"))->trigger();
        // All answers are given before trigger() returns; no waiting is needed.
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Vous êtes sur la police n°AN00003 !\nCette police va être "
                                                           "affectée à un autre client.\nContinuer ?"));
        QCOMPARE(answers.messages.last(), QStringLiteral("Changement de Client effectué"));

        // AN00003 moves to client 3 with that client's account 41100003.
        QCOMPARE(stored(QStringLiteral("AN00003"), "NUM_CLIENT").toInt(), 3);
        QCOMPARE(stored(QStringLiteral("AN00003"), "NUM_COMPTE").toString(), QStringLiteral("41100003"));
        // A copy named XAN00003 stays with client 2, with situation RESI.
        QCOMPARE(stored(QStringLiteral("XAN00003"), "NUM_CLIENT").toInt(), 2);
        QCOMPARE(stored(QStringLiteral("XAN00003"), "SITUATION").toString(), QStringLiteral("RESI"));
        // Only the unpaid receipt follows the policy.
        QCOMPARE(db().scalar(QStringLiteral("SELECT group_concat(r.line) FROM (SELECT NUM_COMPTE || ':' || SITUATION AS line"
                                            " FROM compta.COMPTA ORDER BY NUM_SERIE) AS r"))
                     .toString(),
                 QStringLiteral("41100003:I,41100002:R"));
        // The window shows the policy with its new client.
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00003"));
        QCOMPARE(shown(QStringLiteral("CLIENT_NOM")), QStringLiteral("ARNAUD"));
    }

    void simpleSearchFindsAPolicyAndOrdersByTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The field is given by its label in the search box: a number typed in lower case, a
        // prefix of "RENAULT CLIO", and a client number.
        QTest::newRow("number, other case") << "N° police" << "an00003" << "AN00003";
        QTest::newRow("risk prefix") << "Risque" << "renault" << "AN00002";
        QTest::newRow("client number") << "N° client" << "1" << "AN00001";
    }
    void simpleSearchFindsAPolicyAndOrdersByTheField()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The search starts from AN00003, the last policy, so rows 2 and 3 must move the window to
        // find their policy.
        showPoliciesOf(1);
        window().action(QStringLiteral("NavLast"))->trigger();
        window().searchFieldBox()->setCurrentText(field);
        window().searchEdit()->setText(typed);
        QTest::mouseClick(window().searchButton(), Qt::LeftButton);
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), expected);
        // Exactly one sort entry is checked, and its text is the search field's label.
        QStringList checked;
        for (QAction *a : window().menu(QStringLiteral("OrdreDeTri"))->actions())
            if (a->isChecked())
                checked << a->text();
        QCOMPARE(checked, QStringList{field});
    }

    void anUnknownPolicyIsSaid()
    {
        showPoliciesOf(1);
        QString prefilled;
        // The first answer is the OK of the not-found message; the second handles the advanced
        // search, reads its number box and closes it with Annuler.
        ModalAnswers answers({press(QStringLiteral("OK")), [&prefilled](QWidget *w) {
                                  if (auto *box = w->findChild<QLineEdit *>(QStringLiteral("EditNumPolice")))
                                      prefilled = box->text();
                                  support::pressButton(w, QStringLiteral("Annuler"));
                              }});
        window().searchEdit()->setText(QStringLiteral("ZZ"));
        QTest::mouseClick(window().searchButton(), Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        // The advanced search opens with the text in its policy-number box.
        QCOMPARE(answers.titles, (QStringList{QStringLiteral("Ardane"), QStringLiteral("Recherche avancée")}));
        QCOMPARE(prefilled, QStringLiteral("ZZ"));
        // Cancelling the advanced search leaves AN00001 in front.
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00001"));
    }

    void theNumberBoxRenamesThePolicyEverywhere()
    {
        // One accounting line for AN00001, so that the rename can be checked there as well.
        db().exec(QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, NUM_COMPTE, SITUATION) VALUES"
                                 " ('AN00001', '41100001', 'I')"));
        showPoliciesOf(1);
        window().activateWindow();
        controls::ClickToEditField *number = page().numberField();
        ModalAnswers answers({press(QStringLiteral("Oui")), press(QStringLiteral("OK"))});
        // A click on the shown number asks a confirmation first; the entry box opens only after
        // Oui.
        QTest::mouseClick(number->shownBox(), Qt::LeftButton);
        QTRY_VERIFY(number->isOpen());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Êtes-vous sûr de vouloir changer le numéro de la police ?"));
        number->entryBox()->selectAll();
        // The number is typed in lower case; the window and the accounting line show it as MDL-7.
        QTest::keyClicks(number->entryBox(), QStringLiteral("mdl-7"));
        // Return commits the new number; the second answer is the OK of the completion message.
        QTest::keyClick(number->entryBox(), Qt::Key_Return);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(1), QStringLiteral("Modification du numéro de polices terminée"));
        QVERIFY(!number->isOpen());
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("MDL-7"));
        // COMPTA holds a single line, so the scalar query reads exactly the renamed one.
        QCOMPARE(db().scalar(QStringLiteral("SELECT NUM_POLICE FROM compta.COMPTA")).toString(), QStringLiteral("MDL-7"));
    }

    void aNumberInUseIsRefusedAndKept()
    {
        showPoliciesOf(1);
        window().activateWindow();
        controls::ClickToEditField *number = page().numberField();
        ModalAnswers answers({press(QStringLiteral("Oui")), press(QStringLiteral("OK"))});
        QTest::mouseClick(number->shownBox(), Qt::LeftButton);
        QTRY_VERIFY(number->isOpen());
        number->entryBox()->selectAll();
        // AN00002 is already used by a policy of client 2.
        QTest::keyClicks(number->entryBox(), QStringLiteral("AN00002"));
        QTest::keyClick(number->entryBox(), Qt::Key_Return);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(1), QStringLiteral("Numéro déjà utilisé !"));
        QCOMPARE(shown(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00001"));
        // AN00001 keeps its number and its client 1.
        QCOMPARE(stored(QStringLiteral("AN00001"), "NUM_CLIENT").toInt(), 1);
    }

    void leavingAnAnnualPremiumFillsTheTermPremium()
    {
        // Zeroing both net premiums on every policy means a term premium of 250 can only come from
        // the annual amount typed below.
        db().exec(QStringLiteral("UPDATE polices.POLICES SET PRIME_NETTE_AN = 0, PRIME_NETTE_FRA = 0"));
        showPoliciesOf(1);   // FRACTION 4
        window().activateWindow();
        auto *annual = qobject_cast<QLineEdit *>(page().control(QStringLiteral("PRIME_NETTE_AN")));
        annual->setFocus();
        annual->selectAll();
        // 1000 annual over a fraction of 4 gives 250, shown as 250.00.
        QTest::keyClicks(annual, QStringLiteral("1000"));
        QTest::keyClick(annual, Qt::Key_Return);
        // QTRY_COMPARE waits because the term premium is filled once the annual box is left.
        QTRY_COMPARE(shown(QStringLiteral("PRIME_NETTE_FRA")), QStringLiteral("250.00"));
        window().action(QStringLiteral("NavNext"))->trigger();   // posts
        QCOMPARE(stored(QStringLiteral("AN00001"), "PRIME_NETTE_FRA").toDouble(), 250.0);
        QCOMPARE(stored(QStringLiteral("AN00001"), "PRIME_NETTE_AN").toDouble(), 1000.0);
    }

    void aReadOnlyUserCannotTypeInThePolicy()
    {
        // The window is rebuilt with read-only policy rights, the window first and then the client
        // module it holds.
        m_window.reset();
        m_clients.reset();
        open(AccessLevel::ReadOnly);
        showPoliciesOf(1);
        auto *risk = qobject_cast<QLineEdit *>(page().control(QStringLiteral("RISQUE")));
        // The risk box is read-only and Insérer is disabled.
        QVERIFY(risk->isReadOnly());
        QVERIFY(!window().action(QStringLiteral("ButtonInserer"))->isEnabled());
        // A click on the number asks nothing: a question would be met (and closed) before
        // the click returns.
        ModalAnswers answers({[](QWidget *w) { w->close(); }});
        QTest::mouseClick(page().numberField()->shownBox(), Qt::LeftButton);
        // Processing events once more lets any queued dialog open, so that it would show up in
        // `titles`.
        QCoreApplication::processEvents();
        QVERIFY(answers.titles.isEmpty());
        QVERIFY(!page().numberField()->isOpen());
    }
};

// QTEST_MAIN supplies main() and runs every private slot as a test; including the .moc file is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPolicyPage)
#include "tst_policypage.moc"
