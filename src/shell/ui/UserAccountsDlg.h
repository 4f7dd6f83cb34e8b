#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace store {
class Database;
class Table;
}

namespace shell {

class LoginAccountsModel;

// Asks a new password twice ("Entrez un nouveau mot de passe"); the old one is never
// shown, only whether there is one. "OK" with two different entries says so and stays.
class NewPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit NewPasswordDlg(bool hasOldPassword, QWidget *parent = nullptr);
    QString password() const;

private:
    void okClicked();

    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
};

// "Gestion des comptes utilisateurs": a grid over LOGIN in account order with the
// columns "Utilisateur", "Mot de passe" (hidden, changed through its "..." button),
// "Administrateur", "Accès clients", "Accès polices" and "Accès Compta", a navigator
// (first, prior, next, last, insert, delete) and "OK"; Escape closes. Each cell is
// written to the table as soon as it is left. Only an administrator may open it.
class UserAccountsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit UserAccountsDlg(store::Database &db, QWidget *parent = nullptr);
    ~UserAccountsDlg() override;

    // The entry point of the menu: refuses anybody but an administrator, with a message.
    // Returns whether the dialog was shown.
    static bool execute(store::Database &db, QWidget *parent = nullptr);
    static bool userMayOpen();

    int exec() override;
    void setVisible(bool visible) override;

    QTableView *grid() const { return m_grid; }
    store::Table &accounts() const { return *m_login; }

    enum Column { ColUser, ColPassword, ColAdministrator, ColClients, ColPolicies, ColAccounting, ColumnCount };

private:
    void insertRecordClicked();
    void deleteRecordClicked();
    void passwordClicked(int row);
    void navigate(bool (store::Table::*move)());
    void followCursor();
    void placePasswordButtons();
    void showError(const QString &message);

    store::Database &m_db;
    store::Table *m_login = nullptr;
    LoginAccountsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_syncing = false;
};

}  // namespace shell
