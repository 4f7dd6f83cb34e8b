// The searches as a user meets them in the main window: the simple search that finds
// nothing and opens the advanced search, "Rech. av." with its results and "Dernière
// rech.", and the receipt search of the menu Outils with its double click.
#include "clients/DataModuleClients.h"
#include "clients/ui/AdvancedSearchDlg.h"
#include "clients/ui/ClientPage.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "receipts/ui/ReceiptLookupDlg.h"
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
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using clients::ui::AdvancedClientSearchDlg;
using clients::ui::AdvancedSearchDlg;
using clients::ui::SearchResultsDlg;
using receipts::ui::ReceiptLookupDlg;
using shell::TMainFormArdo;
using support::ModalAnswers;
using support::on;
using support::press;

// Qt Test fixture that drives the main window as a user would, with a ModalAnswers object in scope
// that answers each modal dialog in the order listed. The rows inserted in initTestCase are shared
// by every slot, while the client module and the window are rebuilt around each slot by init and
// cleanup. Several slots therefore expect client 1 to be current when they start and still current
// after a search that chooses nothing.
class TestSearchDialogs : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and never reset in cleanup, so the rows inserted there are seen
    // by every test slot.
    std::unique_ptr<TestFirm> m_firm;
    // Rebuilt in init and reset in cleanup, so each slot starts with the client table freshly
    // opened.
    std::unique_ptr<clients::TDataModuleClients> m_module;
    // Reset before m_module in cleanup because init hands the window the module by reference
    // through setClientModule.
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_firm->db(); }
    TMainFormArdo &window() { return *m_window; }
    store::Table &clients() { return m_module->clients(); }
    // Client number at the current record of the module's client table; the tests read it to see
    // which client a search chose.
    int current() { return clients().integer(QStringLiteral("NUM_CLIENT")); }
    // Texts of the checked actions in the "OrdreDeTri" menu; the tests expect exactly one entry,
    // the sort order in force.
    QStringList checkedOrders()
    {
        QStringList checked;
        for (QAction *a : window().menu(QStringLiteral("OrdreDeTri"))->actions())
            if (a->isChecked())
                checked << a->text();
        return checked;
    }
    // Any dialog opened during the click is answered by the ModalAnswers object active at that
    // moment.
    void simpleSearch(const QString &field, const QString &text)
    {
        window().searchFieldBox()->setCurrentText(field);
        window().searchEdit()->setText(text);
        QTest::mouseClick(window().searchButton(), Qt::LeftButton);
    }
    // Presses a button once the answer is over: a dialog the button opens is then the
    // next one answered, not one opened inside this answer.
    static void pressLater(QWidget *dialog, const QString &button)
    {
        // If the dialog is destroyed before the timer fires, the guard becomes null and nothing is
        // pressed.
        QPointer<QWidget> d(dialog);
        // A zero timeout runs only after the current answer has returned to the event loop.
        QTimer::singleShot(0, [d, button] {
            if (d)
                support::pressButton(d, button);
        });
    }
    // An answer that types into boxes of the advanced search (by objectName), then
    // presses a button.
    static ModalAnswers::Action fill(const QList<QPair<QString, QString>> &typed, const QString &button)
    {
        // The lambda keeps copies of typed and button because it is called after fill returns. A
        // box that cannot be found is skipped silently, and an empty text clears a box, as
        // {"EditNom", ""} does with a prefilled name.
        return [typed, button](QWidget *w) {
            for (const auto &[name, text] : typed)
                if (auto *box = w->findChild<QLineEdit *>(name))
                    box->setText(text);
            pressLater(w, button);
        };
    }

private Q_SLOTS:
    // Clients 2 and 3 differ only in the accent of their name, so name order and number order put
    // them differently. There are two policies and two receipts, both with a TOTAL_CIE of 100: one
    // is followed to client 42, and the window refuses to follow the other.
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
        db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, CODE_POSTAL, VILLE) VALUES"
                                 " (1, 'MARTIN', 'PAUL', '44000', 'NANTES'), (2, 'ÉMERY', 'ÉMILIE', '75011', 'PARIS'),"
                                 " (3, 'EMERY', 'ALAIN', '75001', 'PARIS'), (42, 'ZOLA', 'EMILE', '13000', 'AIX')"));
        db().exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, RISQUE) VALUES"
                                 " ('AN100', 1, 'MARTIN', 'RENAULT CLIO'), ('AN200', 42, 'ZOLA', 'MAISON')"));
        db().exec(QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, NUM_COMPTE, LIB1, LIB2, TOTAL_CIE, TOT_DEBIT,"
                                 " NET_CLIENT, NET_CIE, SITUATION, ECHEANCE) VALUES"
                                 " ('AN200', '41100042', 'ZOLA', 'EMILE', 100, 120, 120, 90, 'I', '2026-03-01'),"
                                 " ('AN100', '401AXA00', 'AXA', '', 100, 0, 0, 0, 'I', '2026-03-02')"));
    }

    void init()
    {
        // The current user must be set before the module and the window are built.
        firm::session().currentUser = TestFirm::administrator();
        m_module = std::make_unique<clients::TDataModuleClients>(db());
        m_module->open();
        m_window = std::make_unique<TMainFormArdo>(db());
        m_window->setClientModule(*m_module);
        m_window->show();
        // Waiting until the window is exposed ensures the clicks that follow land on a window that
        // is shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_module.reset();
    }

    void aSimpleSearchWithoutMatchOpensTheAdvancedSearchPrefilled_data()
    {
        // Each row pairs a field of the simple search with the advanced-search box that should
        // receive the typed text. None of the typed values matches a client inserted in
        // initTestCase.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("box");
        QTest::newRow("name") << "Nom client" << "XAVIER" << "EditNom";
        QTest::newRow("number") << "N° client" << "999" << "EditNumClient";
        QTest::newRow("policy") << "N° police" << "ZZ9" << "EditNumPolice";
        QTest::newRow("risk") << "Risque" << "YACHT" << "EditRisque";
    }
    void aSimpleSearchWithoutMatchOpensTheAdvancedSearchPrefilled()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, box);
        QStringList filled;
        // Expected sequence: the "nothing found" message is answered with OK, then the advanced
        // search has its non-empty boxes recorded and is cancelled.
        ModalAnswers answers({press("OK"), [&filled](QWidget *w) {
                                  for (QLineEdit *e : w->findChildren<QLineEdit *>())
                                      if (!e->text().isEmpty())
                                          filled << e->objectName() + QLatin1Char('=') + e->text();
                                  support::pressButton(w, QStringLiteral("Annuler"));
                              }});
        simpleSearch(field, typed);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Aucun client trouvé."));
        QCOMPARE(answers.titles.value(1), QStringLiteral("Recherche avancée"));
        // Exactly one entry is expected, so only the box that matches the chosen field is
        // prefilled.
        QCOMPARE(filled, QStringList{box + QLatin1Char('=') + typed});
        QCOMPARE(current(), 1);
    }

    void aNameIsLookedForInTheNameOrder()
    {
        // In number order ÉMERY ÉMILIE (2) comes first; in name order EMERY ALAIN (3).
        simpleSearch(QStringLiteral("Nom client"), QStringLiteral("emer"));
        QCOMPARE(current(), 3);
        // A successful name search switches the sort order to name order.
        QCOMPARE(checkedOrders(), QStringList{"Nom client"});

        // Nothing found: the order in force before stays.
        window().menu(QStringLiteral("OrdreDeTri"))->actions().at(2)->trigger();   // "Ville"
        // A search with no match shows the message, then the advanced search; cancelling it must
        // leave both the order and the current client as they were.
        ModalAnswers answers({press("OK"), press("Annuler")});
        simpleSearch(QStringLiteral("Nom client"), QStringLiteral("xyz"));
        QVERIFY(answers.allAnswered());
        QCOMPARE(checkedOrders(), QStringList{"Ville"});
        QCOMPARE(current(), 3);
    }

    void lettersInANumberDoNothing()
    {
        // An empty answer list; an empty title list afterwards proves that "4x" opened no dialog
        // at all.
        ModalAnswers none({});
        simpleSearch(QStringLiteral("N° client"), QStringLiteral("4x"));
        QCOMPARE(none.titles, QStringList{});
        QCOMPARE(current(), 1);
    }

    void theAdvancedSearchChoosesTheClientItFound()
    {
        // The advanced search comes prefilled with EditNom=XAVIER, so the name is cleared before
        // "aix" is typed into EditVille. The lower-case text still finds AIX, client 42.
        ModalAnswers answers({press("OK"), fill({{"EditNom", ""}, {"EditVille", "aix"}}, "OK")});
        simpleSearch(QStringLiteral("Nom client"), QStringLiteral("XAVIER"));
        QVERIFY(answers.allAnswered());
        QCOMPARE(current(), 42);
        // The order follows the field that found the client, here the town.
        QCOMPARE(checkedOrders(), QStringList{"Ville"});
    }

    void severalClientsAreListedAndOneChosen()
    {
        int shownRows = -1;
        QString count;
        // "emer" matches both ÉMERY and EMERY, so a results list opens after the advanced search
        // and shows two rows in name order.
        ModalAnswers answers({fill({{"EditNom", "emer"}}, "OK"), [&](QWidget *w) {
                                  auto *results = qobject_cast<SearchResultsDlg *>(w);
                                  QVERIFY(results);
                                  shownRows = results->grid()->model()->rowCount();
                                  count = results->countLabel()->text();
                                  // The second row (ÉMERY ÉMILIE, after EMERY ALAIN), double-clicked.
                                  support::doubleClick(results->grid(), results->grid()->model()->index(1, 1));
                              }});
        window().action(QStringLiteral("ButtonRechAv"))->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles, (QStringList{"Recherche avancée", "Résultats de la recherche"}));
        QCOMPARE(shownRows, 2);
        QCOMPARE(count, QStringLiteral("2 clients trouvés"));
        QCOMPARE(current(), 2);
        QCOMPARE(checkedOrders(), QStringList{"Nom client"});

        // "Dernière rech." shows the same list again; "Annuler" there closes the search.
        QVERIFY(clients().locate(QStringLiteral("NUM_CLIENT"), 1));
        int again = -1;
        ModalAnswers last({[](QWidget *w) {
                               auto *search = qobject_cast<AdvancedSearchDlg *>(w);
                               QVERIFY(search && search->lastSearchButton()->isEnabled());
                               // pressLater is used because this button opens the results dialog,
                               // which must be taken by the next answer.
                               pressLater(w, QStringLiteral("ButtonDerniereRech"));
                           },
                           [&again](QWidget *w) {
                               again = qobject_cast<SearchResultsDlg *>(w)->grid()->model()->rowCount();
                               // OK is pressed with no row double-clicked; the test expects the
                               // first row, EMERY ALAIN (3), to be chosen.
                               support::pressButton(w, QStringLiteral("OK"));
                           }});
        window().action(QStringLiteral("ButtonRechAv"))->trigger();
        QVERIFY(last.allAnswered());
        QCOMPARE(again, 2);
        QCOMPARE(current(), 3);   // the first row
    }

    void anAdvancedSearchWithoutResultStaysOpen()
    {
        QString lastEnabled;
        // Three answers: the search with no match, the message, then the same advanced search
        // shown again, where the "Dernière rech." button is checked before cancelling.
        ModalAnswers answers({fill({{"EditNom", "inconnu"}}, "OK"), press("OK"), [&lastEnabled](QWidget *w) {
                                  lastEnabled = qobject_cast<AdvancedSearchDlg *>(w)->lastSearchButton()->isEnabled()
                                      ? QStringLiteral("oui")
                                      : QStringLiteral("non");
                                  support::pressButton(w, QStringLiteral("Annuler"));
                              }});
        // The dialog comes back to the top once the message is closed.
        window().action(QStringLiteral("ButtonRechAv"))->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{"Aucun résultat correspondant à vos critères."});
        QCOMPARE(lastEnabled, QStringLiteral("non"));
        QCOMPARE(current(), 1);
    }

    void okWithEveryBoxEmptySearchesNothing()
    {
        // Clearing every box, including any that were prefilled, before OK tests the case where no
        // criterion is given.
        ModalAnswers answers({[](QWidget *w) {
            for (QLineEdit *e : w->findChildren<QLineEdit *>())
                e->clear();
            support::pressButton(w, QStringLiteral("OK"));
        }});
        window().action(QStringLiteral("ButtonRechAv"))->trigger();
        QVERIFY(answers.allAnswered());
        // Only the search dialog itself appears, with no message and no results list, and the
        // client stays 1.
        QCOMPARE(answers.titles, QStringList{"Recherche avancée"});
        QCOMPARE(current(), 1);
    }

    void thePolicyWindowSearchesPolicies()
    {
        // In policy mode the same "ButtonRechAv" action opens the policy search instead.
        QVERIFY(window().changeMode(firm::ActiveMode::Policies));
        ModalAnswers answers({[](QWidget *w) {
            // The policy search, its focus in "N° de police".
            QCOMPARE(w->objectName(), QStringLiteral("RechAvanceePolicesDlg"));
            // QTRY_COMPARE polls because the focus may reach the box only after the dialog is
            // shown.
            QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                         QStringLiteral("EditNumPolice"));
            // "mai" in the risk box matches only MAISON, so policy AN200 becomes current and the
            // order switches to "Risque".
            fill({{"EditRisque", "mai"}}, "OK")(w);
        }});
        window().action(QStringLiteral("ButtonRechAv"))->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(window().policyModule()->polices().text(QStringLiteral("NUM_POLICE")), QStringLiteral("AN200"));
        QCOMPARE(checkedOrders(), QStringList{"Risque"});
    }

    void theReceiptSearchBringsTheClientWithoutAWord()
    {
        bool followed = false;
        ModalAnswers answers({on<ReceiptLookupDlg>([&followed](ReceiptLookupDlg *dlg) {
            // The dialog opens in client mode, and its search button stays disabled while nothing
            // has been entered.
            QVERIFY(dlg->clientButton()->isChecked());
            QVERIFY(!dlg->searchButton()->isEnabled());
            dlg->amountButton()->click();
            QCOMPARE(dlg->marginEdit()->text(), QStringLiteral("0.10"));
            QTest::keyClicks(dlg->amountEdit(), QStringLiteral("-100"));
            // The margin 0.10 shown on switching to amount mode is replaced with 10 before
            // searching for -100.
            dlg->marginEdit()->setText(QStringLiteral("10"));
            QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
            // Both receipts of 100 (total cie), by their amounts.
            QCOMPARE(dlg->grid()->rowCount(), 2);
            // AXA comes before ZOLA; column 6 of the ZOLA row shows 120.00.
            QCOMPARE(dlg->grid()->item(0, 0)->text(), QStringLiteral("AXA"));
            QCOMPARE(dlg->grid()->item(1, 0)->text(), QStringLiteral("ZOLA"));
            QCOMPARE(dlg->grid()->item(1, 6)->text(), QStringLiteral("120.00"));
            followed = true;
            // Double-clicking the ZOLA receipt brings client 42 to the front, even though the
            // policy-family window was active.
            support::doubleClick(dlg->grid(), dlg->grid()->model()->index(1, 0));
        })});
        // In front: another window than the clients; the client comes all the same.
        QVERIFY(window().changeMode(firm::ActiveMode::Family));
        window().action(QStringLiteral("searchReceipt"))->trigger();
        QVERIFY(answers.allAnswered());
        QVERIFY(followed);
        QCOMPARE(answers.titles, QStringList{"Recherche"});
        QCOMPARE(current(), 42);
        // The simple-search box is also filled with the number of the client that was followed.
        QCOMPARE(window().searchEdit()->text(), QStringLiteral("42"));
    }

    void aReceiptOfACompanyAccountIsNotFollowed()
    {
        ModalAnswers answers({on<ReceiptLookupDlg>([](ReceiptLookupDlg *dlg) {
                                  dlg->nameButton()->click();
                                  QTest::keyClicks(dlg->nameEdit(), QStringLiteral("axa"));
                                  QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
                                  QCOMPARE(dlg->grid()->rowCount(), 1);
                                  // The double-click is deferred, with dlg as the timer's context,
                                  // so that the message it raises opens after this answer returns
                                  // and is answered by press("OK"). The lookup dialog then stays
                                  // open and is closed with "Fermer".
                                  QTimer::singleShot(0, dlg, [dlg] {
                                      support::doubleClick(dlg->grid(), dlg->grid()->model()->index(0, 0));
                                  });
                              }),
                              press("OK"), press("Fermer")});
        window().action(QStringLiteral("searchReceipt"))->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{"Cette quittance n'est pas sur le compte d'un client."});
        // Refusing to follow the receipt leaves the current client unchanged.
        QCOMPARE(current(), 1);
    }

    void dialogsAsPictures()
    {
        // Screenshots are only taken when the environment asks for them; otherwise the slot is
        // skipped rather than failed.
        if (!support::screenshotsWanted())
            QSKIP("ARDANE_TEST_SCREENSHOTS is not set");
        // The dialogs are built directly on the database rather than opened through the window, so
        // no ModalAnswers object is needed.
        AdvancedClientSearchDlg search(db(), &window());
        search.prefill(AdvancedClientSearchDlg::Name, QStringLiteral("EMER"));
        search.show();
        QVERIFY(!support::saveScreenshot(&search, QStringLiteral("recherche-avancee")).isEmpty());
        // The results list is filled by hand with the same two rows that the "emer" search gives
        // in name order.
        search.resultsDialog()->setResults(QStringLiteral("2 clients trouvés"), {"N° Client", "Nom", "Prénom"},
                                           {{"3", "EMERY", "ALAIN"}, {"2", "ÉMERY", "ÉMILIE"}});
        search.resultsDialog()->show();
        QVERIFY(!support::saveScreenshot(search.resultsDialog(), QStringLiteral("resultats")).isEmpty());
        ReceiptLookupDlg receipts(db(), &window());
        receipts.show();
        receipts.clientEdit()->setText(QStringLiteral("42"));
        // The search is run for client 42 before the picture, so the grid shows its receipt.
        receipts.runSearch();
        QVERIFY(!support::saveScreenshot(&receipts, QStringLiteral("recherche-quittance")).isEmpty());
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include that
// follows is needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSearchDialogs)
#include "tst_searchdialogs.moc"
