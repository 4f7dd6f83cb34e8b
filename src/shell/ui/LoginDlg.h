#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace store {
class Database;
}

namespace shell {

// How the login and account screens tell the user something or ask a yes/no question.
// The defaults show the program's message dialogs; tests put recorders in their place.
struct UserPrompts {
    static std::function<void(QWidget *parent, const QString &message)> error;
    static std::function<bool(QWidget *parent, const QString &question)> confirm;
};

// "Ardane - Connexion": the user name, the password and the administrator's message.
// Created once and kept for the run: it is shown at start-up and again on each change of
// user, and the user box keeps what was typed the previous time. "OK" checks the login;
// a success replaces firm::session().currentUser (and the database's stamp name) and
// closes with Accepted; the third failure since the dialog was shown closes it as
// cancelled, leaving the session's user as it was.
class TLoginDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TLoginDlg(store::Database &db, QWidget *parent = nullptr);

    int failedAttempts() const { return m_failedAttempts; }

    QLineEdit *userNameEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }

    static constexpr int MaxAttempts = 3;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();

    store::Database &m_db;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_failedAttempts = 0;
};

}  // namespace shell
