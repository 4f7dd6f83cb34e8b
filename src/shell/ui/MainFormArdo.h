#pragma once

#include "shell/ui/ChangeUser.h"
#include "controls/ModeWindow.h"
#include "firm/Session.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolBar;

namespace clients {
class TDataModuleClients;
}
namespace firm {
struct UserOptions;
}

namespace policies {
class TDataModulePolices;
}

namespace claims {
class TDataModuleSinistres;
}

namespace store {
class Database;
}

namespace clients::ui {
class TMDIChildClients;
}

namespace shell {

using controls::ModeWindow;
using clients::ui::TMDIChildClients;

// The main window: a fixed 800 × 599 frame titled "Ardane", with the full menu bar, a
// status bar showing the hint of what the mouse is on, and a stack of pages where the
// record windows live, one of them in front.
//
// Menu entries whose command is not available yet stay disabled. The menus
// Administration, Compta, ListesEtCodes and Archives, Impression's business lists and the
// record windows follow the current user's rights (applyAccessLevels).
class TMainFormArdo : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainFormArdo(store::Database &db, QWidget *parent = nullptr);
    ~TMainFormArdo() override;

    // Asked on every close request ("&Quitter", the close box, …); false keeps the window
    // open. When unset the window closes.
    std::function<bool()> closeQuery;

    // The commands of "&Changement d'utilisateur", "Gestion des comptes utilisateurs..."
    // and "Changer le message d'accueil de login...". onChangeUser shows the login; when
    // it leaves another user (or the same one with other rights) in the session, the new
    // user's rights are applied (AccessMoment::ChangeOfUser); otherwise nothing changes.
    std::function<void()> onChangeUser;
    std::function<void()> onManageAccounts;
    std::function<void()> onChangeWelcomeMessage;

    // Applies session().currentUser's rights through applyUserAccess: menus, record
    // windows, colours and, at a change of user, the client screens re-read.
    void applyAccessLevels(AccessMoment moment = AccessMoment::StartUp);

    // A menu entry, or a menu's own action, by objectName (nullptr when unknown).
    QAction *action(const QString &objectName) const;
    QMenu *menu(const QString &objectName) const;

    // The pages of the record windows; an empty page is in front until one is added.
    QStackedWidget *pages() const { return m_pages; }

    // "Ardane - [caption]" while a record window is in front; "Ardane" for an empty caption.
    void setActiveChildCaption(const QString &caption);

    // Checks one of the two client-numbering entries: the first free number or the
    // auto-incremented one.
    void setClientNumberingChecked(bool firstFreeNumber);
    // Reads the numbering mode from the Configuration table and checks its entry.
    void loadClientNumberingMode();

    store::Database &database() const { return m_db; }

    // Creates the record windows over the client file's cursors (which must be open): the
    // client window and the policy window, over the policy file's cursors that the main
    // window opens and keeps. The client mode comes in front when the window is first
    // shown.
    void setClientModule(clients::TDataModuleClients &module);
    // Writes the pending entries and removes the record windows, before the cursors they
    // show are destroyed; the policy file's cursors are closed.
    void releaseClientModule();
    TMDIChildClients *clientsChild() const { return m_clientsChild; }
    ModeWindow *policiesChild() const { return m_policiesChild; }
    ModeWindow *activeChild() const { return m_activeChild; }
    policies::TDataModulePolices *policyModule() const { return m_policyModule.get(); }

    // Brings the record window of a mode to front (clients or policies). Nothing happens
    // when the mode is already active; false when it was refused or is not available.
    // The policy window opens on the policy the client window's client has first (in the
    // order of the client's policy list), or empty for that client when it has none; the
    // client window comes back on the client of the policy shown.
    bool changeMode(firm::ActiveMode mode);

    // The toolbar. Its buttons are actions reached by action(): "ButtonRetour",
    // "NavFirst", "NavPrior", "NavNext", "NavLast", "ButtonRechAv", "ButtonClients",
    // "ButtonPolices", "ButtonChgtUtil", "ButtonInserer", "ButtonSupprimer".
    QToolBar *toolBar() const { return m_toolBar; }
    QLineEdit *searchEdit() const { return m_searchEdit; }           // EditRechSimple
    QComboBox *searchFieldBox() const { return m_searchFieldBox; }   // ComboBoxChpsRechSimple
    QPushButton *searchButton() const { return m_searchButton; }     // "Rech."

    // The navigator's moves on the main table of the mode in front: pending entries are
    // written and the tables re-read first. False when the move could not be made.
    bool navigate(controls::ModeWindow::Move move);

    // The simple search: locates the first row whose chosen field begins with the text.
    // In the policy mode the order becomes the field searched ("Aucune police trouvée."
    // when none matches).
    bool simpleSearch();

    // "Insérer un enregistrement": in the client mode the creation of a client, in the
    // policy mode a policy for the current policy's client (or for the client of an empty
    // policy window); it becomes current.
    void insertRecord();

    // Outils › "Migration de la police vers un autre client...": the current policy goes
    // to another client, through its questions. Only in the policy mode with policies
    // access "Total" (the entry is enabled so, and the command checks it again).
    void migratePolicy();

    // Brings the policy window to front on that policy (a message when it is not found).
    void showPolicy(const QString &policyNumber);

    // The family, relations, banks, links and actions windows (nullptr for another mode).
    ModeWindow *detailChild(firm::ActiveMode mode) const;
    // The client window's request for one of them: the mode changes and, when asked, the
    // window starts a new row of its own.
    void openDetailMode(firm::ActiveMode mode, bool insertFirst);
    // "Supprimer l'enregistrement": in the banks mode, the current account once confirmed.
    void deleteRecord();

    // "Rech. av.": the advanced search of the mode in front (clients or policies).
    void advancedSearch();
    // Outils › "Rechercher" › "Une Quittance...".
    void searchReceipt();
    // Selects client `number` without any message, in whatever mode is in front (the
    // receipt search's double click).
    void selectClientSilently(int number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectCommands();
    UserAccessActions userAccessActions();
    void showCommission(const firm::UserOptions &options);
    void quit();
    void changeUser();
    void manageAccounts();
    void changeWelcomeMessage();
    void checkBooks();
    void startReportGenerator();
    void showAbout();
    void buildToolBar();
    void addChild(ModeWindow *child);
    void showChild(ModeWindow *child);
    void activateChild(ModeWindow *child);
    void leaveChild(ModeWindow *child);
    void rebuildSortMenu(ModeWindow *child);
    void OnTriClick(QAction *entry);
    void applySearchFieldRule();
    void updateToolBar();
    bool simplePolicySearch(const QString &text);
    void addDetailModes(clients::TDataModuleClients &module);
    void releaseDetailModes();
    void enterDetailMode(ModeWindow *child);
    void leaveDetailMode(ModeWindow *child);
    void wireSearches();
    bool clientSearchFailed(const QString &text, const QString &field);
    bool openAdvancedClientSearch(const QString &field, const QString &text);
    void openAdvancedPolicySearch(const QString &field, const QString &text);
    void selectFoundClient(int number, const QString &order);
    void selectFoundPolicy(const QString &policyNumber, const QString &order);
    void checkSortEntry(const QString &caption);
    void enterPolicyMode();
    void enterClientMode();
    QAction *addToolAction(const QString &name, const QString &caption, const QString &hint);

    store::Database &m_db;
    QStackedWidget *m_pages = nullptr;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_actions;
    bool m_shownOnce = false;

    QToolBar *m_toolBar = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QComboBox *m_searchFieldBox = nullptr;
    QPushButton *m_searchButton = nullptr;
    clients::TDataModuleClients *m_clientModule = nullptr;
    std::unique_ptr<policies::TDataModulePolices> m_policyModule;
    TMDIChildClients *m_clientsChild = nullptr;
    ModeWindow *m_policiesChild = nullptr;
    ModeWindow *m_activeChild = nullptr;
    QList<ModeWindow *> m_detailChildren;   // family, relations, banks, links, actions
    QDialog *m_clientSearch = nullptr;      // kept for "Dernière rech."
    QDialog *m_policySearch = nullptr;
    bool m_silentSearch = false;            // a search started by the program: no message

    // The claim mode (ClaimMode.cpp): the claim window over its own cursors, entered from
    // the claims pages of the client and policy windows.
public:
    ModeWindow *claimsChild() const { return m_claimsChild; }
    claims::TDataModuleSinistres *claimModule() const { return m_claimModule.get(); }
    // The claim mode on claim `serial` (or on the claim of that number); a message when it
    // is not found. False when the mode was refused.
    bool openClaim(int serial);
    bool openClaimNumber(const QString &number);
    // The policy window's "+" on its claims page, once its question was answered: the
    // year, the claim, then the claim mode on it.
    void createClaim(const QString &policyNumber);
    // "-" of a claims page: the question, then the claim and all its details deleted.
    // False when nothing was deleted.
    bool deleteClaimWithQuestion(int serial, const QString &shownNumber);
    // Impression › "Sinistres...".
    void printClaims();

private:
    void addClaimMode();
    void releaseClaimMode();
    bool mayEnterClaimMode();
    void enterClaimMode();
    bool simpleClaimSearch(const QString &text);
    void openAdvancedClaimSearch(const QString &field, const QString &text);

    ModeWindow *m_claimsChild = nullptr;
    std::unique_ptr<claims::TDataModuleSinistres> m_claimModule;
    QDialog *m_claimSearch = nullptr;
};

}  // namespace shell

using shell::TMainFormArdo;
