// The main window with its client window in front: modes, toolbar, sort menu, field box,
// keys and the client's top part, driven as a user does.
#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "clients/ui/ClientPage.h"
#include "clients/ui/CreateClientDlg.h"
#include "controls/ClickToEditField.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using firm::AccessLevel;
using shell::TMainFormArdo;
using clients::ui::TMDIChildClients;

namespace {

// Five clients whose number order, name order and town order all differ.
struct Client {
    int number;
    const char *name;
    const char *town;
};
// The three orders differ on purpose. By name the clients run ARNAUD 4, BERNARD 2, DUBOIS 3,
// MARTIN 1, PETIT 5, giving {4, 2, 3, 1, 5}. By town they run ANGERS 2, BREST 5, NANTES 1, RENNES
// 4, VANNES 3, giving {2, 5, 1, 4, 3}. A navigator order can therefore only match one sort.
const Client kClients[] = {
    {1, "MARTIN", "NANTES"},
    {2, "BERNARD", "ANGERS"},
    {3, "DUBOIS", "VANNES"},
    {4, "ARNAUD", "RENNES"},
    {5, "PETIT", "BREST"},
};

// Starts from a user holding every right and overrides only the two access levels tested here. The
// user is stored in the shared session, where the window reads it. Tests may also edit
// firm::session().currentUser directly once the window is up.
void logIn(firm::AccessLevel clients = AccessLevel::Total, firm::AccessLevel policies = AccessLevel::Total)
{
    firm::CurrentUser user = TestFirm::everyRight();
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    user.clients = clients;
    user.policies = policies;
    firm::session().currentUser = user;
}

using support::ModalAnswers;
using support::press;

}  // namespace

class TestClientPage : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case, so the five seeded clients are shared by every test. Tests
    // that change a seeded row, or add one, put it back themselves.
    std::unique_ptr<TestFirm> m_firm;
    // Rebuilt for each test by init() and dropped by cleanup(), together with m_window.
    std::unique_ptr<clients::TDataModuleClients> m_module;
    std::unique_ptr<TMainFormArdo> m_window;

    TMainFormArdo &window() { return *m_window; }
    // Dereferenced without a check: the window is expected to have built its client child once
    // open() returns.
    TMDIChildClients &page() { return *m_window->clientsChild(); }
    store::Table &clients() { return m_module->clients(); }
    // Every test names "the current client" by this column of the table's current row.
    int current() { return clients().integer(QStringLiteral("NUM_CLIENT")); }

    // Returns nullptr when no entry's text matches exactly, accent included, as in "N° client".
    QAction *sortEntry(const QString &caption)
    {
        for (QAction *a : window().menu(QStringLiteral("OrdreDeTri"))->actions())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // Gathers every checked entry, not just the first. Comparing the result with a one-item list
    // therefore also proves that no other sort entry stays checked.
    QStringList checkedSortEntries()
    {
        QStringList checked;
        for (QAction *a : window().menu(QStringLiteral("OrdreDeTri"))->actions())
            if (a->isChecked())
                checked << a->text();
        return checked;
    }
    // The client numbers in the navigator's order, from first to last.
    QList<int> navigatorOrder()
    {
        QList<int> numbers;
        window().action(QStringLiteral("NavFirst"))->trigger();
        numbers << current();
        for (int i = 1; i < int(std::size(kClients)); ++i) {
            window().action(QStringLiteral("NavNext"))->trigger();
            numbers << current();
        }
        return numbers;
    }

    // Policy access always stays Total here; only client access varies. The window is shown and
    // waited for until exposed, so that focus changes and simulated keys reach its widgets.
    void open(firm::AccessLevel clientsAccess = AccessLevel::Total)
    {
        logIn(clientsAccess);
        m_module = std::make_unique<clients::TDataModuleClients>(m_firm->db());
        m_module->open();
        m_window = std::make_unique<TMainFormArdo>(m_firm->db());
        // The window gets the module by reference, which is why cleanup() destroys the window
        // before the module.
        m_window->setClientModule(*m_module);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private Q_SLOTS:
    // Every seeded address is the mixed-case '1 rue Basse'. The read-only test relies on it to
    // tell the upper-cased display apart from the stored value.
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
        for (const Client &c : kClients)
            m_firm->db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, VILLE, ADRESSE1)"
                                             " VALUES (?, ?, ?, '1 rue Basse')"),
                              {c.number, QString::fromLatin1(c.name), QString::fromLatin1(c.town)});
    }

    // Each test starts on a fresh window with full client rights, in number order, on client 1.
    // Tests needing fewer rights call cleanup() and then open() again.
    void init() { open(); }

    void cleanup()
    {
        // The window goes before the module it was handed in open().
        m_window.reset();
        m_module.reset();
    }

    // Checks the state a freshly opened window must show: the mode, the page in front, the
    // caption, the single checked sort, the default search field, the number order and the lower
    // area.
    void theClientWindowIsInFrontOnceShown()
    {
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
        QCOMPARE(window().pages()->currentWidget(), &page());
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [Clients]"));
        QCOMPARE(checkedSortEntries(), QStringList{QStringLiteral("N° client")});
        QCOMPARE(window().searchFieldBox()->currentText(), QStringLiteral("Nom client"));
        QCOMPARE(navigatorOrder(), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(page().lowerArea()->isVisible());
        // Deleting the client moves it out to the archives.
        QVERIFY(window().action(QStringLiteral("ButtonSupprimer"))->isEnabled());
    }

    // The test first changes the row, the order and the search text, so that a reset by the
    // Clients button would show up in any of the three checks.
    void pressingClientsInTheClientModeDoesNothing()
    {
        window().action(QStringLiteral("NavLast"))->trigger();
        sortEntry(QStringLiteral("Ville"))->trigger();
        window().searchEdit()->setText(QStringLiteral("dub"));
        window().action(QStringLiteral("ButtonClients"))->trigger();
        // Neither the row, nor the order, nor the search box were touched.
        QCOMPARE(current(), 5);
        QCOMPARE(clients().orderFields(), QStringList{QStringLiteral("VILLE")});
        QCOMPARE(window().searchEdit()->text(), QStringLiteral("dub"));
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
    }

    // Going to policies must change the mode, the caption, the page in front and the default
    // search field, and coming back must restore the caption. Insert stays enabled on both sides.
    void theCaptionFollowsThePageInFront()
    {
        window().action(QStringLiteral("ButtonPolices"))->trigger();
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [Polices]"));
        QCOMPARE(window().pages()->currentWidget()->objectName(), QStringLiteral("MDIChildPolices"));
        QCOMPARE(window().searchFieldBox()->currentText(), QStringLiteral("N° police"));
        // Insert makes a policy there, for the policy's client.
        QVERIFY(window().action(QStringLiteral("ButtonInserer"))->isEnabled());
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [Clients]"));
        QVERIFY(window().action(QStringLiteral("ButtonInserer"))->isEnabled());
    }

    // Each row pairs a sort caption with the number order derived in the comment on kClients. For
    // example, "Ville" yields 2, 5, 1, 4, 3.
    void sortOrdersDriveTheNavigator_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("Ville") << QStringLiteral("Ville") << QList<int>{2, 5, 1, 4, 3};
        QTest::newRow("Nom client") << QStringLiteral("Nom client") << QList<int>{4, 2, 3, 1, 5};
        QTest::newRow("N° client") << QStringLiteral("N° client") << QList<int>{1, 2, 3, 4, 5};
    }
    // navigatorOrder() moves the current row, so the second call after the round trip also checks
    // that the trip did not reorder the rows it walked.
    void sortOrdersDriveTheNavigator()
    {
        QFETCH(QString, order);
        QFETCH(QList<int>, expected);
        sortEntry(order)->trigger();
        QCOMPARE(checkedSortEntries(), QStringList{order});
        QCOMPARE(navigatorOrder(), expected);
        // A trip to the policy window and back keeps the order.
        window().action(QStringLiteral("ButtonPolices"))->trigger();
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(checkedSortEntries(), QStringList{order});
        QCOMPARE(navigatorOrder(), expected);
    }

    // The session is changed after the window is built, so the refusal is decided when the button
    // is pressed.
    void aPolicyUserWithoutAccessStaysOnTheClients()
    {
        firm::session().currentUser.policies = AccessLevel::None;
        // Armed before trigger() because a modal box raised by the refusal would block trigger()
        // in its own event loop. Whatever modal is up after 50 ms is closed; if none is up,
        // nothing happens.
        QTimer::singleShot(50, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        window().action(QStringLiteral("ButtonPolices"))->trigger();
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [Clients]"));
    }

    // The test expects "Ville" to be rejected as a search field, since after leaving the box the
    // text reverts to "Nom client". It expects "N° client" to be accepted and remembered across a
    // trip to policies.
    void aFieldBoxTypedByHandRevertsWhenLeft()
    {
        QComboBox *box = window().searchFieldBox();
        // Without an active window, setFocus() does not give focus, and moving focus to the search
        // edit would not trigger the focus-out that reverts the box.
        window().activateWindow();
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("Ville"));
        window().searchEdit()->setFocus();
        QCOMPARE(box->currentText(), QStringLiteral("Nom client"));

        // A field the window offers is kept, and comes back with the window.
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("N° client"));
        window().searchEdit()->setFocus();
        QCOMPARE(box->currentText(), QStringLiteral("N° client"));
        window().action(QStringLiteral("ButtonPolices"))->trigger();
        window().action(QStringLiteral("ButtonClients"))->trigger();
        QCOMPARE(box->currentText(), QStringLiteral("N° client"));
    }

    // Searching the default name field with lower-case "dub" lands on DUBOIS, number 3, so the
    // name search ignores case and matches a prefix. Clearing the text disables the button again.
    void theSearchButtonNeedsTextAndFindsByTheChosenField()
    {
        QPushButton *search = window().searchButton();
        QVERIFY(!search->isEnabled());
        QTest::keyClicks(window().searchEdit(), QStringLiteral("dub"));
        QVERIFY(search->isEnabled());
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(current(), 3);

        window().searchFieldBox()->setCurrentText(QStringLiteral("N° client"));
        window().searchEdit()->setText(QStringLiteral("4"));
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(current(), 4);
        window().searchEdit()->clear();
        QVERIFY(!search->isEnabled());
    }

    // "an00042" only differs in case from AN00042, which belongs to client 2. "AN0004" is a prefix
    // only of AN00042, so it also finds client 2. "AN00099" matches no policy and is expected to
    // find client 5, the owner of AN00090, the only policy sharing its first six characters.
    // "peugeot" begins the risk 'PEUGEOT 208' of client 4.
    void aPolicyNumberOrRiskFindsItsClient_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("policy number, other case") << "N° police" << "an00042" << 2;
        QTest::newRow("policy number prefix") << "N° police" << "AN0004" << 2;
        QTest::newRow("last character wrong") << "N° police" << "AN00099" << 5;
        QTest::newRow("risk prefix") << "Risque" << "peugeot" << 4;
    }
    // Starts on client 3, which owns none of the four policies, so the expected client proves the
    // search moved the row.
    void aPolicyNumberOrRiskFindsItsClient()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, expected);
        // All policies are cleared first, so only the four rows below can match.
        m_firm->db().exec(QStringLiteral("DELETE FROM polices.POLICES"));
        m_firm->db().exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, RISQUE) VALUES "
                                         "('AN00042', 2, 'RENAULT CLIO'), ('AN00090', 5, 'MAISON'), "
                                         "('AN00100', 1, 'APPARTEMENT'), ('MDL-7', 4, 'PEUGEOT 208')"));
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 3));
        window().searchFieldBox()->setCurrentText(field);
        window().searchEdit()->setText(typed);
        QTest::mouseClick(window().searchButton(), Qt::LeftButton);
        QCOMPARE(current(), expected);
    }

    // Every row starts from client 3. Left goes to the prior client (2) and Right to the next (4);
    // Up goes to the first (1) and Down to the last (5).
    void theArrowKeysMoveTheCurrentClient_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");   // from client 3
        QTest::newRow("Left: prior") << int(Qt::Key_Left) << 2;
        QTest::newRow("Up: first") << int(Qt::Key_Up) << 1;
        QTest::newRow("Right: next") << int(Qt::Key_Right) << 4;
        QTest::newRow("Down: last") << int(Qt::Key_Down) << 5;
    }
    // The key goes to the page itself rather than to an edit box. kClients[expected - 1] works
    // because the seeded numbers 1 to 5 sit at indexes 0 to 4.
    void theArrowKeysMoveTheCurrentClient()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 3));
        QTest::keyClick(&page(), Qt::Key(key));
        QCOMPARE(current(), expected);
        auto *name = qobject_cast<QLineEdit *>(page().control(QStringLiteral("NOM")));
        QCOMPARE(name->text(), QString::fromLatin1(kClients[expected - 1].name));
    }

    // With the caret at 3 inside an edit box, Left must move only the caret, to 2, and not be
    // taken as the page's prior-client key.
    void anArrowInsideAnEditBoxStaysThere()
    {
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 3));
        auto *address = qobject_cast<QLineEdit *>(page().control(QStringLiteral("ADRESSE1")));
        window().activateWindow();
        address->setFocus();
        address->setCursorPosition(3);
        QTest::keyClick(address, Qt::Key_Left);
        QCOMPARE(current(), 3);
        QCOMPARE(address->cursorPosition(), 2);
    }

    // Reopens with read-only client rights; the current client is 1, first in number order. After
    // typing and Return, the box still shows the stored address, upper-cased, and the database
    // keeps '1 rue Basse'. Insert and both grids' plus buttons are disabled as well.
    void aReadOnlyUserCannotChangeAClientByTyping()
    {
        cleanup();
        open(AccessLevel::ReadOnly);
        auto *address = qobject_cast<QLineEdit *>(page().control(QStringLiteral("ADRESSE1")));
        window().activateWindow();
        address->setFocus();
        QTest::keyClicks(address, QStringLiteral("XYZ"));
        QTest::keyClick(address, Qt::Key_Return);
        // The box shows the address in upper case, as the client file is typed.
        QCOMPARE(address->text(), QStringLiteral("1 RUE BASSE"));
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT ADRESSE1 FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).toString(),
                 QStringLiteral("1 rue Basse"));
        QVERIFY(!window().action(QStringLiteral("ButtonInserer"))->isEnabled());
        QVERIFY(!page().contactsGrid()->plusButton()->isEnabled());
        QVERIFY(!page().permitsGrid()->plusButton()->isEnabled());
    }

    // An unknown country code on Return is expected to open a picker titled "Pays". Once the
    // picker is escaped, both the table field and the box must be empty.
    void anUnknownCountryIsEmptiedAndOffersThePicker()
    {
        auto *country = qobject_cast<QLineEdit *>(page().control(QStringLiteral("PAYS")));
        window().activateWindow();
        country->setFocus();
        QString pickerTitle;
        // The picker is modal and blocks keyClick(). A polling timer is therefore armed through a
        // zero-delay shot. Every 10 ms it looks for a visible modal, records the modal's title,
        // stops, and escapes the modal.
        QTimer::singleShot(0, [&pickerTitle] {
            auto *timer = new QTimer;
            QObject::connect(timer, &QTimer::timeout, timer, [timer, &pickerTitle] {
                QWidget *box = QApplication::activeModalWidget();
                if (!box || !box->isVisible())
                    return;
                pickerTitle = box->windowTitle();
                timer->stop();
                timer->deleteLater();
                QTest::keyClick(box, Qt::Key_Escape);
            });
            timer->start(10);
        });
        QTest::keyClicks(country, QStringLiteral("QQQ"));
        QTest::keyClick(country, Qt::Key_Return);
        // QTRY waits for the polling timer, since the picker may appear only after keyClick()
        // returns.
        QTRY_COMPARE(pickerTitle, QStringLiteral("Pays"));   // the picker on the country list
        QTRY_COMPARE(clients().text(QStringLiteral("PAYS")), QString());
        QCOMPARE(country->text(), QString());
        // Drops the emptied country on client 1 so that it is not written back to the shared
        // database.
        clients().cancel();
    }

    // Typing alone does not write anything. Moving to the next client is what writes the
    // profession into the row and posts it, as the database check on client 1 shows.
    void aFullUserChangesAClientByTyping()
    {
        auto *profession = qobject_cast<QLineEdit *>(page().control(QStringLiteral("PROFESSION")));
        window().activateWindow();
        profession->setFocus();
        QTest::keyClicks(profession, QStringLiteral("MARIN"));
        // Moving on writes and posts the entry.
        window().action(QStringLiteral("NavNext"))->trigger();
        QCOMPARE(current(), 2);
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT PROFESSION FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).toString(),
                 QStringLiteral("MARIN"));
        // The number is never typed in.
        QVERIFY(qobject_cast<QLineEdit *>(page().control(QStringLiteral("NUM_CLIENT")))->isReadOnly());
    }

    // The mail button must follow the current contact row: hidden on 'tel', shown on 'MAIL'.
    // Clicking it must send the whole address as a mailto path.
    void theMailButtonShowsForMailContactsAndSendsToTheAddress()
    {
        m_firm->db().exec(QStringLiteral("INSERT INTO clients.CONTACT (NUM_CLIENT, TYPE_CONTACT, NUM_ADR) VALUES "
                                         "(2, 'tel', '0240000000'), (2, 'MAIL', 'b&b?x=1@exemple.fr')"));
        QList<QUrl> sent;
        // The static hook is replaced so that the click records the URL instead of handing it to
        // the desktop.
        TMDIChildClients::openUrl = [&sent](const QUrl &url) { sent << url; };
        // First then Next lands on client 2, the owner of both contacts, because a fresh window
        // sorts by number.
        window().action(QStringLiteral("NavFirst"))->trigger();
        window().action(QStringLiteral("NavNext"))->trigger();
        store::Table &contact = m_module->contact();
        QVERIFY(contact.locate(QStringLiteral("TYPE_CONTACT"), QStringLiteral("tel")));
        QVERIFY(page().mailButton()->isHidden());
        QVERIFY(contact.locate(QStringLiteral("TYPE_CONTACT"), QStringLiteral("MAIL")));
        QVERIFY(!page().mailButton()->isHidden());
        QTest::mouseClick(page().mailButton(), Qt::LeftButton);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().scheme(), QStringLiteral("mailto"));
        // The address stays one address: its '?' does not start a query.
        QCOMPARE(sent.first().path(), QStringLiteral("b&b?x=1@exemple.fr"));
        QVERIFY(!sent.first().hasQuery());
        m_firm->db().exec(QStringLiteral("DELETE FROM clients.CONTACT"));
    }

    void insertCreatesAClientThatBecomesCurrent()
    {
        // The error prompt fails the test with its own message, so a refused creation shows why.
        clients::ui::CreateClientPrompts::error = [](QWidget *, const QString &message) { QFAIL(qPrintable(message)); };
        // The two answers are typed into the prompts in the order they appear: the name "ZOLA",
        // then the number "40".
        ModalAnswers answers({support::type(QStringLiteral("ZOLA")), support::type(QStringLiteral("40"))});
        window().action(QStringLiteral("ButtonInserer"))->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(current(), 40);
        QCOMPARE(qobject_cast<QLineEdit *>(page().control(QStringLiteral("NOM")))->text(), QStringLiteral("ZOLA"));
        m_firm->db().exec(QStringLiteral("DELETE FROM clients.CLIENTS WHERE NUM_CLIENT = 40"));
    }

private:
    // A click on the box, "Oui" to the question, the text typed in the entry box, Enter.
    // Returns the messages met.
    QStringList changeThroughTheBox(controls::ClickToEditField *field, const QString &typed,
                                    QList<ModalAnswers::Action> answersAfterEnter)
    {
        // The first answer is always "Oui" to the confirmation question that the click raises. The
        // caller's answers then cover the messages met after Enter.
        window().activateWindow();
        QList<ModalAnswers::Action> actions{press(QStringLiteral("Oui"))};
        actions << answersAfterEnter;
        ModalAnswers answers(actions);
        QTest::mouseClick(field->shownBox(), Qt::LeftButton);
        // Returns a marker message instead of failing here, so the caller's QCOMPARE shows what
        // was met.
        if (!QTest::qWaitFor([field] { return field->isOpen(); }))
            return {QStringLiteral("la saisie ne s'est pas ouverte")};
        // Selecting first makes the typed text replace the current value instead of being added to
        // it.
        field->entryBox()->selectAll();
        QTest::keyClicks(field->entryBox(), typed);
        QTest::keyClick(field->entryBox(), Qt::Key_Return);
        if (!QTest::qWaitFor([&answers] { return answers.allAnswered(); }))
            return answers.messages << QStringLiteral("une question est restée sans réponse");
        // Lets queued updates land before the caller checks the boxes and the database.
        QCoreApplication::processEvents();
        return answers.messages;
    }

private Q_SLOTS:
    // Renumbers client 3 to 33. The permit P-3 must follow the client, and no row numbered 3 may
    // remain. RenumberClient puts the number back, and the permits are deleted, for the tests that
    // share the database.
    void theNumberBoxRenumbersTheClient()
    {
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 3));
        m_firm->db().exec(QStringLiteral("INSERT INTO clients.PERMIS (NUM_CLIENT, NUM_PERMIS) VALUES (3, 'P-3')"));
        const QStringList messages = changeThroughTheBox(page().numberField(), QStringLiteral("33"),
                                                         {press(QStringLiteral("OK"))});
        // The question comes first, as changeThroughTheBox always answers it, then the completion
        // message confirmed by OK.
        QCOMPARE(messages, (QStringList{"Êtes-vous sûr de vouloir changer le numéro du client ?",
                                        "Modification du numéro de client terminée"}));
        QVERIFY(!page().numberField()->isOpen());
        QCOMPARE(current(), 33);
        QCOMPARE(page().numberField()->shownBox()->text(), QStringLiteral("33"));
        QCOMPARE(qobject_cast<QLineEdit *>(page().control(QStringLiteral("NOM")))->text(), QStringLiteral("DUBOIS"));
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT NUM_CLIENT FROM clients.PERMIS WHERE NUM_PERMIS = 'P-3'")).toInt(), 33);
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = 3")).toInt(), 0);
        clients::RenumberClient(m_firm->db(), 33, 3);
        m_firm->db().exec(QStringLiteral("DELETE FROM clients.PERMIS"));
    }

    // Number 2 belongs to BERNARD. The refusal is the message after the question, at index 1.
    // Client 3 keeps its number, the box shows "3" again, and client 2 is left untouched.
    void aNumberInUseIsRefusedAndTheClientKeepsItsOwn()
    {
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 3));
        const QStringList messages = changeThroughTheBox(page().numberField(), QStringLiteral("2"),
                                                         {press(QStringLiteral("OK"))});
        QCOMPARE(messages.value(1), QStringLiteral("Numéro déjà utilisé !"));
        QCOMPARE(current(), 3);
        QCOMPARE(page().numberField()->shownBox()->text(), QStringLiteral("3"));
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 2")).toString(),
                 QStringLiteral("BERNARD"));
    }

    // Any modal would be closed and its title recorded, so an empty title list shows that no
    // question was asked.
    void aReadOnlyUserIsNotOfferedTheNumber()
    {
        cleanup();
        open(AccessLevel::ReadOnly);
        // A question would be met (and closed) before the click returns.
        ModalAnswers answers({[](QWidget *w) { w->close(); }});
        QTest::mouseClick(page().numberField()->shownBox(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(answers.titles.isEmpty());
        QVERIFY(!page().numberField()->isOpen());
    }

    // The typed lower-case name is stored upper-cased, both on client 2 and on the policy RN-1
    // that carries the client's name. The only message met is the question, so no further answer
    // is needed.
    void theNameBoxRenamesTheClientAndItsPolicies()
    {
        m_firm->db().exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM) VALUES "
                                         "('RN-1', 2, 'BERNARD')"));
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 2));
        const QStringList messages = changeThroughTheBox(page().nameField(), QStringLiteral("bernard-legrand"), {});
        QCOMPARE(messages, QStringList{"Êtes-vous sûr de vouloir changer le Nom du client ?"});
        QCOMPARE(qobject_cast<QLineEdit *>(page().control(QStringLiteral("NOM")))->text(),
                 QStringLiteral("BERNARD-LEGRAND"));
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 2")).toString(),
                 QStringLiteral("BERNARD-LEGRAND"));
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT NOM FROM polices.POLICES WHERE NUM_POLICE = 'RN-1'")).toString(),
                 QStringLiteral("BERNARD-LEGRAND"));

        // An empty name is refused; the client keeps its name.
        const QStringList refused = changeThroughTheBox(page().nameField(), QStringLiteral(" "),
                                                        {press(QStringLiteral("OK"))});
        QCOMPARE(refused.value(1), QStringLiteral("Le nom du client ne peut être vide."));
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 2")).toString(),
                 QStringLiteral("BERNARD-LEGRAND"));

        // Puts back the seeded name. Only nom is set on the ClientNames passed in.
        clients::ClientNames back;
        back.nom = QStringLiteral("BERNARD");
        clients::renameClient(m_firm->db(), 2, back);
        m_firm->db().exec(QStringLiteral("DELETE FROM polices.POLICES WHERE NUM_POLICE = 'RN-1'"));
    }

    // The name is typed without Return. Moving on must still write it to client 2, the client it
    // was typed for, and must not write it to client 3, which becomes current.
    void aNameTypedBeforeMovingOnStaysWithItsClient()
    {
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 2));
        window().activateWindow();
        controls::ClickToEditField *name = page().nameField();
        ModalAnswers answers({press(QStringLiteral("Oui"))});
        QTest::mouseClick(name->shownBox(), Qt::LeftButton);
        QTRY_VERIFY(name->isOpen());
        name->entryBox()->selectAll();
        QTest::keyClicks(name->entryBox(), QStringLiteral("LEGRAND"));
        // Waits until the entry box really holds focus, so that the navigator taking focus away is
        // what ends the edit.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(name->entryBox()));
        // The navigator takes the focus from the box, then moves on.
        window().action(QStringLiteral("NavNext"))->trigger();
        QCOMPARE(current(), 3);
        QTRY_COMPARE(m_firm->db().scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 2")).toString(),
                     QStringLiteral("LEGRAND"));
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 3")).toString(),
                 QStringLiteral("DUBOIS"));
        QCOMPARE(qobject_cast<QLineEdit *>(page().control(QStringLiteral("NOM")))->text(), QStringLiteral("DUBOIS"));
        clients::ClientNames back;
        back.nom = QStringLiteral("BERNARD");
        clients::renameClient(m_firm->db(), 2, back);
    }

    // Codes are checked against the firm's lists, using column 0 of the contacts grid
    // (TYPE_CONTACT) and column 2 of the permits grid (CAT_PERMIS). An unknown code is emptied and
    // a picker opens. A known code typed in another case is stored as the list spells it: "MAIL"
    // becomes "mail", and "b" becomes "B".
    void aCodeTypedInAGridCellIsChecked_data()
    {
        QTest::addColumn<bool>("contacts");    // the contacts grid, else the permits grid
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("picker");    // the picker's title, empty when none opens
        QTest::newRow("unknown contact type") << true << "gsm" << "" << "Numéros";
        QTest::newRow("contact type in another case") << true << "MAIL" << "mail" << "";
        QTest::newRow("unknown permit category") << false << "Z9" << "" << "Catégories de permis";
        QTest::newRow("permit category in another case") << false << "b" << "B" << "";
    }
    // Each run starts from one contact and one permit on client 1. The scope guard deletes both
    // tables however the test ends, including an early return from a failed check.
    void aCodeTypedInAGridCellIsChecked()
    {
        QFETCH(bool, contacts);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, picker);
        store::Database &db = m_firm->db();
        // The lists are those a new firm has: contact types "tel", "mail", ..., permit
        // categories "B", "C1E", ...
        db.exec(QStringLiteral("INSERT INTO clients.CONTACT (NUM_CLIENT, TYPE_CONTACT, NUM_ADR) VALUES (1, 'tel', '01')"));
        db.exec(QStringLiteral("INSERT INTO clients.PERMIS (NUM_CLIENT, NUM_PERMIS, CAT_PERMIS) VALUES (1, 'P1', 'B')"));
        const auto cleanCodes = qScopeGuard([&db] {
            for (const char *table : {"clients.CONTACT", "clients.PERMIS"})
                db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        });
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 1));
        // The rows were inserted by SQL behind the detail tables, so both are refreshed before the
        // grids are read.
        m_module->contact().refresh();
        m_module->permis().refresh();

        controls::DbGrid *view = (contacts ? page().contactsGrid() : page().permitsGrid())->grid();
        const QModelIndex cell = view->model()->index(0, contacts ? 0 : 2);
        QVERIFY(cell.isValid());
        window().activateWindow();
        view->setFocus();
        view->setCurrentIndex(cell);
        view->edit(cell);
        // The cell's list box, typed in through its line.
        const auto cellEditor = []() -> QLineEdit * {
            QWidget *focus = QApplication::focusWidget();
            if (auto *box = qobject_cast<QComboBox *>(focus))
                return box->lineEdit();
            return qobject_cast<QLineEdit *>(focus);
        };
        QTRY_VERIFY(cellEditor());
        QLineEdit *editor = cellEditor();

        // Any picker that opens is escaped and its title is recorded. For rows with no picker, the
        // wait is skipped, and titles.value(0) gives an empty string that matches the empty picker
        // column.
        ModalAnswers answers({[](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }});
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        if (!picker.isEmpty())
            QTRY_VERIFY(answers.allAnswered());

        const auto stored = [&db, contacts] {
            return contacts
                ? db.scalar(QStringLiteral("SELECT TYPE_CONTACT FROM clients.CONTACT WHERE NUM_CLIENT = 1")).toString()
                : db.scalar(QStringLiteral("SELECT CAT_PERMIS FROM clients.PERMIS WHERE NUM_CLIENT = 1")).toString();
        };
        QTRY_COMPARE(stored(), kept);
        QCOMPARE(answers.titles.value(0), picker);
        QCOMPARE(view->model()->index(0, cell.column()).data().toString(), kept);
    }
};

// Q_OBJECT is declared in this .cpp file, so the generated moc file has to be included here for
// the test slots to be found.
QTEST_MAIN(TestClientPage)
#include "tst_clientpage.moc"
