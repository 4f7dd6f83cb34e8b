#pragma once

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QStackedWidget;

namespace store {
class Database;
}

namespace shell {

// The main window: a fixed 800 × 599 frame titled "Ardane", with the full menu bar, a
// status bar showing the hint of what the mouse is on, and a stack of pages where the
// record windows live, one of them in front.
//
// Menu entries whose command is not available yet stay disabled. The menus
// Administration, Compta, ListesEtCodes and Archives follow the current user's rights
// (applyAccessLevels).
class TMainFormArdo : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainFormArdo(store::Database &db, QWidget *parent = nullptr);

    // Asked on every close request ("&Quitter", the close box, …); false keeps the window
    // open. When unset the window closes.
    std::function<bool()> closeQuery;

    // The commands of "&Changement d'utilisateur", "Gestion des comptes utilisateurs..."
    // and "Changer le message d'accueil de login...". The access levels are applied again
    // after a change of user.
    std::function<void()> onChangeUser;
    std::function<void()> onManageAccounts;
    std::function<void()> onChangeWelcomeMessage;

    // Enables the menus that session().currentUser may use.
    void applyAccessLevels();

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

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectCommands();
    void quit();
    void changeUser();
    void manageAccounts();
    void changeWelcomeMessage();
    void showAbout();

    store::Database &m_db;
    QStackedWidget *m_pages = nullptr;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_actions;
    bool m_shownOnce = false;
};

}  // namespace shell

using shell::TMainFormArdo;
