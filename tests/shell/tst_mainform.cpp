/*
 * Qt Test suite for the main window TMainFormArdo, run against a shared TestFirm database and the
 * global firm::session(). It checks the frame, the menu tree, rights-driven enabling, client
 * numbering, closing, status hints, the title and the archive entry captions. window() builds the
 * form lazily and cleanup() destroys it, so each test constructs a fresh window from whatever
 * user, configuration and session state it set up first. Tests that open a modal box arm a
 * zero-delay timer before triggering the action; the timer then reads and dismisses the box from
 * inside its modal loop.
 */
#include "firm/Session.h"
#include "shell/ui/MainFormArdo.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using firm::AccessLevel;
using shell::TMainFormArdo;

namespace {

// The action reached by following captions from the menu bar, as a user opens menus.
QAction *actionAt(TMainFormArdo &window, const QStringList &captions)
{
    // Starts from the top-level menu bar actions and descends one level per caption. Captions must
    // match exactly, including the '&' mnemonic, and the first non-separator match wins when
    // captions repeat.
    QList<QAction *> level = window.menuBar()->actions();
    QAction *found = nullptr;
    for (const QString &caption : captions) {
        // Reset on each caption, so a miss at any level is reported rather than the previous
        // level's match. An empty caption list skips the loop and returns nullptr.
        found = nullptr;
        for (QAction *a : level) {
            if (!a->isSeparator() && a->text() == caption) {
                found = a;
                break;
            }
        }
        if (!found)
            return nullptr;
        // A matched action without a submenu leaves an empty level, so any further caption fails.
        // For example {"&Fichier", "&Quitter", "x"} yields nullptr.
        level = found->menu() ? found->menu()->actions() : QList<QAction *>{};
    }
    return found;
}

// Sets the session's current user as a login would. Clients and policies rights are always Total
// here; only the administrator flag and the accounting level vary between callers.
void logIn(bool administrator, firm::AccessLevel accounting)
{
    firm::CurrentUser &user = firm::session().currentUser;
    // Resets every field to its default first, so nothing from the previous test's user survives.
    user = {};
    user.userName = administrator ? QStringLiteral("ADMIN") : QStringLiteral("Martine");
    user.administrator = administrator;
    user.clients = firm::AccessLevel::Total;
    user.policies = firm::AccessLevel::Total;
    user.accounting = accounting;
}

}  // namespace

// Most tests read the window right after construction, so the login, configuration or session
// values they depend on must be set before their first window() call.
class TestMainForm : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and kept for every test, so database changes made by one test
    // are seen by the later ones.
    std::unique_ptr<TestFirm> m_firm;
    std::unique_ptr<TMainFormArdo> m_window;

    // Lazy creation means the constructor reads the session user and the database configuration as
    // they stand at the first call within a test.
    TMainFormArdo &window()
    {
        if (!m_window)
            m_window = std::make_unique<TMainFormArdo>(m_firm->db());
        return *m_window;
    }

private Q_SLOTS:
    void initTestCase() { m_firm = std::make_unique<TestFirm>(); }

    // Every test starts as an administrator with total accounting rights unless it logs in
    // otherwise.
    void init() { logIn(true, firm::AccessLevel::Total); }

    // Destroying the window here makes the next test's window() build a new one.
    void cleanup() { m_window.reset(); }

    void frameIsAFixedArdaneWindowCentredOnTheScreen()
    {
        TMainFormArdo &w = window();
        QCOMPARE(w.windowTitle(), QStringLiteral("Ardane"));
        QCOMPARE(w.size(), QSize(800, 599));
        // Equal minimum and maximum sizes mean the frame cannot be resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);

        // The one-pixel tolerance allows for integer rounding when the frame's centre is compared
        // with the screen area's centre.
        const QRect area = w.screen()->availableGeometry();
        QVERIFY(qAbs(w.geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(w.geometry().center().y() - area.center().y()) <= 1);

        // Record windows go into the pages; an empty one is in front at first.
        QCOMPARE(w.centralWidget(), w.pages());
        // At construction the stacked pages show the widget named "emptyPage".
        QCOMPARE(w.pages()->currentWidget()->objectName(), QStringLiteral("emptyPage"));
    }

    void menuBarListsTheMenusInOrder()
    {
        // Captions keep their '&' mnemonics, and the comparison checks their order as well as
        // their set.
        QStringList captions;
        for (QAction *a : window().menuBar()->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{"&Fichier", "Ordre de &tri", "&Impression", "&Compta",
                                        "&Listes et codes", "A&dministration", "&Outils",
                                        "A&rchives", "&Aide"}));
    }

    void menuEntry_data()
    {
        // The path column is split on '|' and fed to actionAt, so each row locates its entry the
        // way a user opens menus.
        QTest::addColumn<QString>("path");        // captions from the menu bar, "|" between
        QTest::addColumn<QString>("objectName");
        // All rows run under init's administrator login with total accounting, so a false value
        // here is independent of the user's rights.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checkable");

        QTest::newRow("quit") << "&Fichier|&Quitter" << "quit" << true << false;
        QTest::newRow("change user") << "&Fichier|&Changement d'utilisateur" << "changeUser" << true << false;
        QTest::newRow("accounts") << "A&dministration|Gestion des comptes utilisateurs..."
                                  << "manageAccounts" << true << false;
        QTest::newRow("welcome message") << "A&dministration|Changer le message d'accueil de login..."
                                         << "changeWelcomeMessage" << true << false;
        QTest::newRow("about") << "&Aide|&A propos..." << "about" << true << false;
        QTest::newRow("sheet preview") << "&Impression|Client/Police|&Aperçu..." << "sheetPreview"
                                       << true << false;
        QTest::newRow("printer setup") << "&Impression|Client/Police|&Configuration de l'imprimante..."
                                       << "sheetPrinterSetup" << true << false;
        QTest::newRow("account view") << "&Compta|Visualisation des comptes..." << "accountView" << true << false;
        QTest::newRow("journal printing") << "&Compta|Edition des journaux..." << "journalPrinting" << true << false;
        QTest::newRow("due notices") << "&Impression|Avis d'&échéance..." << "dueNotices" << true << false;
        QTest::newRow("reminders") << "&Impression|Rappel Avis d'é&chéance..." << "dueNoticeReminders"
                                   << true << false;
        QTest::newRow("unpaid positive") << "&Impression|Quittances|Impayées (Positives)"
                                         << "unpaidPositiveReceiptsList" << true << false;
        QTest::newRow("introducers") << "&Impression|Divers|Rétrocessions commissions aux Apporteurs..."
                                     << "introducerCommissionsList" << true << false;
        QTest::newRow("od journal") << "&Compta|Ecritures du Journal d'O.D..." << "odJournal"
                                    << true << false;
        QTest::newRow("bank journal settings") << "&Compta|Paramètre Journal de Banque..." << "bankJournalSettings"
                                               << true << false;
        QTest::newRow("deposit slips") << "&Compta|Remise de chèques / espèces..." << "depositSlips"
                                       << true << false;
        QTest::newRow("insurer statements") << "&Compta|Bordereaux Compagnie..." << "insurerStatements"
                                            << true << false;
        QTest::newRow("summary journal") << "&Compta|Edition|Journal Général Synthétique"
                                         << "summaryGeneralJournal" << true << false;
        QTest::newRow("year-end closing") << "&Compta|Opérations diverses|Clôture anuelle..."
                                          << "yearEndClosing" << true << false;
        QTest::newRow("fec export") << "&Compta|Export FEC..." << "fecExport" << true << false;
        QTest::newRow("policy labels") << "&Listes et codes|Labels Polices/Ecran +..." << "policyLabels"
                                       << true << false;
        QTest::newRow("options") << "&Outils|&Options..." << "options" << true << false;
        QTest::newRow("payment tolerance") << "&Compta|Tolérance paiement..." << "paymentTolerance" << true << false;
        QTest::newRow("introducer list") << "&Listes et codes|Liste Apporteurs..." << "introducers"
                                         << true << false;
        QTest::newRow("product list") << "&Listes et codes|Liste des Produits..." << "products" << true << false;
        QTest::newRow("company list") << "&Listes et codes|Liste des Compagnies..." << "companies" << true << false;
        QTest::newRow("firm parameters") << "A&dministration|Paramètres cabinet..." << "firmParameters" << true << false;
        QTest::newRow("check books") << "A&dministration|Vérifier la comptabilité" << "checkBooks" << true << false;
        // Expected disabled even for the administrator logged in by init.
        QTest::newRow("restructure") << "A&dministration|Restructurer les tables" << "restructureTables"
                                     << false << false;
        QTest::newRow("backup letters") << "A&dministration|Sauvegarde|Courriers" << "backupLetters"
                                        << true << false;
        // The two client-numbering entries are the only checkable rows in this table.
        QTest::newRow("auto numbering") << "A&dministration|Attribution des n° de clients : n° auto incrémenté"
                                        << "clientNumberAutoIncrement" << true << true;
        QTest::newRow("first free number") << "A&dministration|Attribution des n° de clients : 1er n° libre"
                                           << "clientNumberFirstFree" << true << true;
        QTest::newRow("ftp options") << "A&dministration|Options du FTP..." << "ftpOptions" << true << false;
        QTest::newRow("document manager") << "&Outils|&Gestionnaire de documents" << "documentManager"
                                          << false << false;
        QTest::newRow("report generator") << "&Outils|Modules supplémentaires|Générateur d'états"
                                          << "reportGenerator" << true << false;
        QTest::newRow("receipt search") << "&Outils|Rechercher|Une Quittance..." << "searchReceipt"
                                        << true << false;
        QTest::newRow("archive current") << "A&rchives|&Archiver le fichier actuel" << "archiveCurrent"
                                         << true << false;
        QTest::newRow("archive browser") << "A&rchives|&Gestion des archives..." << "manageArchives"
                                         << true << false;
    }

    void menuEntry()
    {
        QFETCH(QString, path);
        QFETCH(QString, objectName);
        QFETCH(bool, enabled);
        QFETCH(bool, checkable);

        TMainFormArdo &w = window();
        QAction *a = actionAt(w, path.split(QLatin1Char('|')));
        QVERIFY2(a, qPrintable(path));
        // The lookup by object name must return the very same QAction pointer that the caption
        // path reached.
        QCOMPARE(w.action(objectName), a);
        QCOMPARE(a->isEnabled(), enabled);
        QCOMPARE(a->isCheckable(), checkable);
    }

    void clientNumberingEntriesFollowTheConfiguration_data()
    {
        QTest::addColumn<bool>("firstFree");
        QTest::newRow("auto-incremented") << false;
        QTest::newRow("first free number") << true;
    }

    void clientNumberingEntriesFollowTheConfiguration()
    {
        QFETCH(bool, firstFree);
        // Written before window() so that the constructor reads the value.
        m_firm->db().exec(QStringLiteral("UPDATE configuration.Configuration SET ATTRIB_1ER_NUM_CLIENT_LIB = ?"),
                          {firstFree ? 1 : 0});
        TMainFormArdo &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.action(QStringLiteral("clientNumberFirstFree"))->isChecked(), firstFree);
        QCOMPARE(w.action(QStringLiteral("clientNumberAutoIncrement"))->isChecked(), !firstFree);

        // The two entries exclude each other.
        w.setClientNumberingChecked(!firstFree);
        QCOMPARE(w.action(QStringLiteral("clientNumberFirstFree"))->isChecked(), !firstFree);
        QCOMPARE(w.action(QStringLiteral("clientNumberAutoIncrement"))->isChecked(), firstFree);

        // Choosing an entry writes the mode.
        w.action(firstFree ? QStringLiteral("clientNumberAutoIncrement") : QStringLiteral("clientNumberFirstFree"))->trigger();
        // Reads the column back through SQL, so the test sees the stored value and not only the
        // menu state.
        QCOMPARE(m_firm->db().scalar(QStringLiteral("SELECT ATTRIB_1ER_NUM_CLIENT_LIB FROM configuration.Configuration")).toBool(),
                 !firstFree);
        QCOMPARE(w.action(QStringLiteral("clientNumberFirstFree"))->isChecked(), !firstFree);
    }

    void menusFollowTheUsersRights_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("accounting");
        // In these rows adminMenus follows the administrator flag alone, while compta and
        // businessLists follow the accounting level alone.
        QTest::addColumn<bool>("adminMenus");   // Administration, Listes et codes, Archives
        QTest::addColumn<bool>("compta");
        QTest::addColumn<bool>("businessLists"); // Impression › Polices, Quittances, Divers

        QTest::newRow("administrator, full accounting") << true << int(firm::AccessLevel::Total) << true << true << true;
        QTest::newRow("administrator, no accounting") << true << int(firm::AccessLevel::None) << true << false << false;
        QTest::newRow("user, full accounting") << false << int(firm::AccessLevel::Total) << false << true << true;
        QTest::newRow("user, no accounting") << false << int(firm::AccessLevel::None) << false << false << false;
    }

    void menusFollowTheUsersRights()
    {
        QFETCH(bool, administrator);
        QFETCH(int, accounting);
        QFETCH(bool, adminMenus);
        QFETCH(bool, compta);
        QFETCH(bool, businessLists);

        TMainFormArdo &w = window();
        // The window was built under init's administrator, so the new rights show only through the
        // explicit applyAccessLevels() call that follows.
        logIn(administrator, firm::AccessLevel(accounting));
        w.applyAccessLevels();

        QCOMPARE(actionAt(w, {"A&dministration"})->isEnabled(), adminMenus);
        QCOMPARE(actionAt(w, {"&Listes et codes"})->isEnabled(), adminMenus);
        QCOMPARE(actionAt(w, {"A&rchives"})->isEnabled(), adminMenus);
        QCOMPARE(actionAt(w, {"&Compta"})->isEnabled(), compta);
        // Submenus are checked through their menu actions under "&Impression", found by caption.
        QCOMPARE(actionAt(w, {"&Impression", "Polices"})->isEnabled(), businessLists);
        QCOMPARE(actionAt(w, {"&Impression", "Quittances"})->isEnabled(), businessLists);
        QCOMPARE(actionAt(w, {"&Impression", "Divers"})->isEnabled(), businessLists);
        // What every user keeps.
        QVERIFY(actionAt(w, {"&Fichier"})->isEnabled());
        QVERIFY(actionAt(w, {"&Impression"})->isEnabled());
        QVERIFY(actionAt(w, {"&Impression", "Client/Police"})->isEnabled());
        QVERIFY(actionAt(w, {"&Outils"})->isEnabled());
        QVERIFY(actionAt(w, {"&Aide"})->isEnabled());
    }

    void rightsAreAppliedFromConstruction()
    {
        // No applyAccessLevels() call here: the constructor alone must leave Administration
        // disabled for a non-administrator.
        logIn(false, firm::AccessLevel::Total);
        TMainFormArdo &w = window();
        QVERIFY(!actionAt(w, {"A&dministration"})->isEnabled());
        QVERIFY(actionAt(w, {"&Compta"})->isEnabled());
    }

    // The window is made before the login: until somebody logs in, nothing is offered.
    void nobodyLoggedInGetsNoMenuOfRights()
    {
        // A default CurrentUser, the same state logIn starts from before filling in any field.
        firm::session().currentUser = {};
        TMainFormArdo &w = window();
        for (const QStringList &path : {QStringList{"A&dministration"}, {"&Listes et codes"}, {"A&rchives"},
                                        {"&Compta"}, {"&Impression", "Polices"}, {"&Impression", "Quittances"},
                                        {"&Impression", "Divers"}})
            QVERIFY2(!actionAt(w, path)->isEnabled(), qPrintable(path.join(QLatin1String(" › "))));
        // The insert command is disabled as well, not only the menus.
        QVERIFY(!w.action(QStringLiteral("ButtonInserer"))->isEnabled());
    }

    void changingUserAppliesTheNewUsersRights()
    {
        logIn(false, firm::AccessLevel::Total);
        TMainFormArdo &w = window();
        int calls = 0;
        // The handler swaps in an administrator. The window must then show that user's rights with
        // no applyAccessLevels() call from the test, and the counter proves the handler ran
        // exactly once.
        w.onChangeUser = [&calls] {
            ++calls;
            logIn(true, firm::AccessLevel::Total);
        };
        actionAt(w, {"&Fichier", "&Changement d'utilisateur"})->trigger();
        QCOMPARE(calls, 1);
        QVERIFY(actionAt(w, {"A&dministration"})->isEnabled());
        QVERIFY(actionAt(w, {"&Compta"})->isEnabled());
    }

    void administrationCommandsRunForAdministratorsOnly_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("runs");
        QTest::newRow("accounts, administrator") << "manageAccounts" << true << true;
        QTest::newRow("accounts, user") << "manageAccounts" << false << false;
        QTest::newRow("welcome, administrator") << "changeWelcomeMessage" << true << true;
        QTest::newRow("welcome, user") << "changeWelcomeMessage" << false << false;
    }

    void administrationCommandsRunForAdministratorsOnly()
    {
        QFETCH(QString, objectName);
        QFETCH(bool, administrator);
        QFETCH(bool, runs);

        logIn(administrator, firm::AccessLevel::Total);
        TMainFormArdo &w = window();
        // Stays empty when no handler runs, which is why a row that must not run expects an empty
        // QString.
        QString ran;
        w.onManageAccounts = [&ran] { ran = QStringLiteral("manageAccounts"); };
        w.onChangeWelcomeMessage = [&ran] { ran = QStringLiteral("changeWelcomeMessage"); };
        // Triggered directly: the disabled menu must not be the only guard.
        w.action(objectName)->trigger();
        QCOMPARE(ran, runs ? objectName : QString());
    }

    void quitAsksTheClosingQuestion_data()
    {
        QTest::addColumn<int>("answer");  // -1: no question set
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("yes") << 1 << false;
        QTest::newRow("no") << 0 << true;
        QTest::newRow("no question") << -1 << false;
    }

    void quitAsksTheClosingQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, staysOpen);

        TMainFormArdo &w = window();
        int asked = 0;
        // For the "no question" row closeQuery is left unset, so quitting must close the window
        // without asking and the counter stays at 0.
        if (answer >= 0)
            w.closeQuery = [&asked, answer] {
                ++asked;
                // An answer of 1 allows the close; 0 refuses it.
                return answer == 1;
            };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        actionAt(w, {"&Fichier", "&Quitter"})->trigger();
        QCOMPARE(asked, answer >= 0 ? 1 : 0);
        // A hidden window after the trigger means it closed; the "no" row must keep it visible.
        QCOMPARE(w.isVisible(), staysOpen);
    }

    void closeBoxAsksTheClosingQuestionToo()
    {
        TMainFormArdo &w = window();
        int asked = 0;
        w.closeQuery = [&asked] {
            ++asked;
            return false;
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCloseEvent closeBox;
        // sendEvent delivers the close event synchronously, so its accepted flag can be read
        // afterwards. A closeQuery returning false must leave it ignored.
        QApplication::sendEvent(&w, &closeBox);
        QCOMPARE(asked, 1);
        QVERIFY(!closeBox.isAccepted());
        QVERIFY(w.isVisible());
    }

    void statusBarShowsTheHintOfTheHoveredEntry()
    {
        TMainFormArdo &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction *quit = w.action(QStringLiteral("quit"));
        QMenu *fichier = w.menu(QStringLiteral("Fichier"));
        QVERIFY(w.statusBar()->currentMessage().isEmpty());

        // Opened from the menu bar, as the user does.
        QTest::mouseClick(w.menuBar(), Qt::LeftButton, {},
                          w.menuBar()->actionGeometry(fichier->menuAction()).center());
        QTRY_VERIFY(fichier->isVisible());
        // Moving the mouse over the entry makes it the active action, and the status bar is
        // expected to show its hint "Quitter".
        QTest::mouseMove(fichier, fichier->actionGeometry(quit).center());
        QTRY_COMPARE(fichier->activeAction(), quit);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Quitter"));

        // A disabled entry shows its hint as well: it says what the entry will do.
        QAction *migrate = w.action(QStringLiteral("migratePolicy"));
        // showStatusText sends the entry's status tip to the menu bar as an event, from which it
        // must reach the window's status bar even though the entry may be disabled.
        migrate->showStatusText(w.menuBar());
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Migration de la police vers un autre client"));
        // Closes the popup opened by the click before the test ends.
        fichier->close();
    }

    void captionNamesTheRecordWindowInFront_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("caption");
        QTest::newRow("clients") << "Clients" << "Ardane - [Clients]";
        QTest::newRow("policies") << "Polices" << "Ardane - [Polices]";
        // An empty child name must give back the bare application title.
        QTest::newRow("none") << "" << "Ardane";
    }

    void captionNamesTheRecordWindowInFront()
    {
        QFETCH(QString, child);
        QFETCH(QString, caption);
        TMainFormArdo &w = window();
        // Set first so that each row replaces an existing child caption. The "none" row then
        // proves that an empty name restores "Ardane" rather than keeping "[Sinistres]".
        w.setActiveChildCaption(QStringLiteral("Sinistres"));
        w.setActiveChildCaption(child);
        QCOMPARE(w.windowTitle(), caption);
    }

    void aboutShowsTheAboutBox()
    {
        TMainFormArdo &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString title;
        QString text;
        // Queued before trigger(), this timer fires once the about box's modal loop is running. It
        // copies the title and text and accepts the box so trigger() returns; any other modal
        // widget is closed so the test cannot hang.
        QTimer::singleShot(0, [&title, &text] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->accept();
            } else if (QWidget *other = QApplication::activeModalWidget()) {
                other->close();
            }
        });
        actionAt(w, {"&Aide", "&A propos..."})->trigger();
        QCOMPARE(title, QStringLiteral("A propos de Ardane"));
        QVERIFY(text.contains(QStringLiteral("Ardane")));
    }

    void archiveEntryNamesTheRecordInFront_data()
    {
        // Each value is cast to firm::ActiveMode; the row names tell which record window is in
        // front.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("caption");
        QTest::newRow("clients") << 1 << true << "&Archiver le Client actuel";
        QTest::newRow("policies") << 2 << true << "&Archiver la Police actuelle";
        QTest::newRow("claims") << 3 << false << "";
    }
    void archiveEntryNamesTheRecordInFront()
    {
        QFETCH(int, mode);
        QFETCH(bool, visible);
        QFETCH(QString, caption);
        TMainFormArdo &w = window();
        const firm::ActiveMode before = firm::session().activeMode;
        firm::session().activeMode = firm::ActiveMode(mode);
        // Emitting aboutToShow directly runs the menu's update without opening a popup. The active
        // mode is changed only around this emission and restored right after, so later tests see
        // the previous mode.
        Q_EMIT w.menu(QStringLiteral("Archives"))->aboutToShow();
        firm::session().activeMode = before;
        QAction *archive = w.action(QStringLiteral("archiveCurrent"));
        // For the "claims" row the entry must be hidden, and its caption is not checked.
        QCOMPARE(archive->isVisible(), visible);
        if (visible)
            QCOMPARE(archive->text(), caption);
    }

    void missingReportGeneratorIsSaid()
    {
        // No "quarvel" in the program's folder.
        QTemporaryDir programFolder;
        const QString before = firm::session().programFolder;
        // The empty temporary folder is used as the program folder for this test.
        firm::session().programFolder = programFolder.path();
        // Restores the previous folder when the function exits, including an early return from a
        // failing check.
        auto restore = qScopeGuard([&before] { firm::session().programFolder = before; });
        TMainFormArdo &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString text;
        QTimer::singleShot(0, [&text] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            } else if (QWidget *other = QApplication::activeModalWidget()) {
                other->close();
            }
        });
        w.action(QStringLiteral("reportGenerator"))->trigger();
        QCOMPARE(text, QStringLiteral("Module non-installé"));
    }

    void checkingTheBooksTellsWhatIsWrong()
    {
        TMainFormArdo &w = window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Arms the modal-box reader, runs the check, and returns the box text and its detailed
        // text joined by '|', so one string can be searched for both.
        auto runCheck = [&w] {
            QString text, details;
            QTimer::singleShot(0, [&text, &details] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    text = box->text();
                    details = box->detailedText();
                    box->accept();
                } else if (QWidget *other = QApplication::activeModalWidget()) {
                    other->close();
                }
            });
            actionAt(w, {"A&dministration", "Vérifier la comptabilité"})->trigger();
            return text + QLatin1Char('|') + details;
        };
        // The shared test database must start out balanced.
        QVERIFY(runCheck().startsWith(QStringLiteral("La comptabilité est équilibrée")));
        // One payment line with a debit of 10 and a credit of 0 leaves entry 77 unbalanced.
        m_firm->db().exec(QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DEBIT, CREDIT, CONTREPART) "
                                         "VALUES ('51200001', 10, 0, 77)"));
        const QString result = runCheck();
        // Deleted before the assertions, so a failing check still leaves the shared database as it
        // was for the later tests.
        m_firm->db().exec(QStringLiteral("DELETE FROM compta.PAIEMENT WHERE CONTREPART = 77"));
        QVERIFY2(result.contains(QStringLiteral("Écriture 77 déséquilibrée")), qPrintable(result));
        // startsWith tests the box's main text, which comes before the '|' separator; the
        // unbalanced entry may be named in either part.
        QVERIFY(result.startsWith(QStringLiteral("2 anomalie(s)")));
    }
};

// Creates the QApplication the widgets need and runs every private slot of TestMainForm as a test,
// with init and cleanup around each one.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
