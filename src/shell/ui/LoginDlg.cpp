/*
 * Implements the login dialog and the default user prompts. The constructor lays out the user and
 * password boxes, a read-only administrator's message and OK/Annuler. showEvent runs each time the
 * dialog appears: it resets the failure count, rereads the message and puts the focus on the user
 * name. okClicked asks firm::checkLogin about the typed name and password. On success it logs in
 * through firm::logIn and accepts. On failure it counts the attempt and rejects once the count
 * reaches MaxAttempts. UserPrompts holds replaceable std::function defaults, so the message boxes
 * can be swapped.
 */
#include "shell/ui/LoginDlg.h"

#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "firm/Users.h"
#include "store/Database.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

// The default error prompt ignores its parent argument and shows an Error-type message dialog with
// a single "OK" button.
std::function<void(QWidget *, const QString &)> UserPrompts::error = [](QWidget *, const QString &message) {
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0,
                            0);
};

std::function<bool(QWidget *, const QString &)> UserPrompts::confirm = [](QWidget *, const QString &question) {
    // Yes is a result of 0, the index of "Oui" in the button list; any other result, "Non"
    // included, counts as no.
    return controls::NeoMessageDlg(QStringLiteral("Confirmation"), question,
                                   {QStringLiteral("Oui"), QStringLiteral("Non")},
                                   controls::NeoDlgType::Confirmation, 1, 1)
           == 0;
};

// The widgets get object names, which lets other code find them by name.
TLoginDlg::TLoginDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("LoginDlg"));
    setWindowTitle(QStringLiteral("Ardane - Connexion"));

    auto *userLabel = new QLabel(QStringLiteral("Utilisateur"), this);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("EditUtilisateur"));
    userLabel->setBuddy(m_user);

    auto *passwordLabel = new QLabel(QStringLiteral("Mot de passe"), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EditMotDePasse"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_password);

    auto *messageLabel = new QLabel(QStringLiteral("Message de l'administrateur"), this);
    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("MemoMessage"));
    m_message->setReadOnly(true);
    m_message->setTabChangesFocus(true);
    // With no focus, the message memo is left out of the tab chain, which the tab order set below
    // relies on.
    m_message->setFocusPolicy(Qt::NoFocus);
    // The memo is sized to four lines of the current font plus 12 pixels; with a 15-pixel line
    // spacing that gives 72 pixels.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 4 + 12);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    // OK is the default button, and Annuler is made non-auto-default, so Enter in either box
    // triggers OK.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    m_cancel->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(userLabel, 0, 0);
    fields->addWidget(m_user, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addWidget(messageLabel);
    layout->addWidget(m_message);
    layout->addLayout(buttons);

    setMinimumWidth(360);
    // The order runs user, password, OK, Annuler; the memo is out of it because it takes no focus.
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);

    connect(m_ok, &QPushButton::clicked, this, &TLoginDlg::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Failures are counted per showing, so each change of user gets its own MaxAttempts tries.
    m_failedAttempts = 0;
    // The message may have been changed since the dialog was last shown.
    try {
        // The message is reread from the database at each showing; on a StoreError the memo keeps
        // whatever it showed before.
        m_message->setPlainText(firm::welcomeMessage(m_db));
    } catch (const store::StoreError &) {
        // A missing message is no reason to keep anybody out: the memo stays as it was.
    }
    // selectAll on the kept name lets a new user type straight over the previous one.
    m_user->setFocus(Qt::OtherFocusReason);
    m_user->selectAll();
}

void TLoginDlg::okClicked()
{
    std::optional<firm::CurrentUser> user;
    try {
        // The session's current user goes in with the typed name and password; an empty optional
        // means the name or password was refused.
        user = firm::checkLogin(m_db, m_user->text(), m_password->text(), firm::session().currentUser);
    } catch (const store::StoreError &e) {
        // A database error is shown but not counted as a failed attempt, and the dialog stays
        // open.
        UserPrompts::error(this, e.text());
        return;
    }
    if (user) {
        // firm::logIn runs before the password is cleared and the dialog is accepted, so the new
        // user is in force when exec() returns Accepted.
        firm::logIn(m_db, *user);
        // The name stays for the next time; the password does not outlive the login.
        m_password->clear();
        accept();
        return;
    }
    // Example with MaxAttempts at 3: the first and second failures show the error and refocus the
    // name; the third shows the error, then rejects.
    ++m_failedAttempts;
    UserPrompts::error(this, QStringLiteral("Nom d'utilisateur ou mot de passe incorrect."));
    // Rejecting leaves firm::session().currentUser untouched, which the main window's
    // change-of-user check relies on.
    if (m_failedAttempts >= MaxAttempts) {
        reject();
        return;
    }
    // The name is selected again for another try; the password box keeps its text.
    m_user->setFocus(Qt::OtherFocusReason);
    m_user->selectAll();
}

}  // namespace shell
