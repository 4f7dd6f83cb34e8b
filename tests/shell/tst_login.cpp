// Users: the login and its three attempts, the case rules of names and passwords, the
// access levels read from LOGIN, the accounts dialog, a new account's defaults, the
// administrator account's protection, password changes, the change of user and the
// welcome message.

#include "firm/Passwords.h"
#include "firm/Session.h"
#include "firm/Users.h"
#include "shell/ui/ChangeUser.h"
#include "shell/ui/LoginDlg.h"
#include "shell/ui/MainFormArdo.h"
#include "shell/ui/UserAccountsDlg.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace shell;

// Tests user accounts end to end: the login check against LOGIN rows, the login dialog and its
// three-attempt limit, creating and deleting accounts with their option rows, password storage,
// the administrator-only accounts dialog, the order in which rights reach the main window, the
// change of user, and the welcome message. Each test builds its own TestFirm database, and helpers
// write LOGIN rows directly with hashed passwords, bypassing the firm functions under test. init
// resets the shared session user and swaps UserPrompts' error and confirm hooks for recorders, so
// messages, questions and the confirmation answer live in the test object. support::whenModal
// drives modal boxes. The two metatype declarations let AccessLevel and AccessMoment serve as
// data-driven columns.
Q_DECLARE_METATYPE(firm::AccessLevel)
Q_DECLARE_METATYPE(shell::AccessMoment)

namespace {

// Hashing is slow on purpose; each password of the run is hashed once.
QString hashed(const QString &password)
{
    // Static, so the cache lives for the whole test process: data-driven tests insert the same
    // passwords again for every row, and each distinct text is hashed only on its first use. The
    // key is the plain text as given.
    static QHash<QString, QString> cache;
    if (!cache.contains(password))
        cache.insert(password, firm::hashPassword(password));
    // value() returns the hash stored for this text, whether it was inserted just now or by an
    // earlier call.
    return cache.value(password);
}

// One LOGIN row as addAccount writes it. With only a name and a password given, the defaults make
// a non-administrator with "Total" on all three accesses. This differs from the defaults of
// firm::createAccount, which the tests expect to be "Non", "Lecture seule", "Aucun", "Aucun".
struct Account {
    QVariant name;   // a null QVariant stores a null UTILISATEUR
    // Plain text; addAccount stores only its hash, so tests can log in with the text itself.
    QString password;
    // Stored exactly as given. The login tests expect "OUI" and "oui" to mean administrator and
    // "O" not to.
    QString administrator = QStringLiteral("Non");
    // A QVariant rather than a QString, so a data row can bind a null access text, as the
    // unknown-levels cases do.
    QVariant clients = QStringLiteral("Total");
    QVariant policies = QStringLiteral("Total");
    QVariant accounting = QStringLiteral("Total");
};

// Inserts straight into login.LOGIN without firm::createAccount, so no Couleurs or Divers rows are
// written. Tests that need those rows call addOptionRows. It returns the new row's NUM_SERIE.
int addAccount(store::Database &db, const Account &a)
{
    // A null name is bound as a null of string type instead of the untyped null the field holds.
    // An empty but non-null QString is passed unchanged and stored as empty text, which the
    // empty-name test needs to tell apart from NULL.
    QSqlQuery q = db.exec(QStringLiteral("INSERT INTO login.LOGIN (UTILISATEUR, MOT_DE_PASSE, ADMINISTRATEUR, "
                                         "ACCES_CLIENTS, ACCES_POLICES, ACCES_COMPTA) VALUES (?, ?, ?, ?, ?, ?)"),
                          {a.name.isNull() ? QVariant(QMetaType(QMetaType::QString)) : a.name, hashed(a.password),
                           a.administrator, a.clients, a.policies, a.accounting});
    // lastInsertId is the generated NUM_SERIE. toInt gives 0 if the driver reports no id.
    return q.lastInsertId().toInt();
}

// Writes the per-user colour and option rows that a real account has. Only LABELS varies, so rows
// of different users can be told apart; for example 222 for an extra account against 111 set on
// account 1 shows which user a new account's colours were copied from.
void addOptionRows(store::Database &db, int number, int labelsColour)
{
    db.exec(QStringLiteral("INSERT INTO configuration.Couleurs (NUM_UTILISATEUR, LABELS, LAB_FD, EDIT, EDIT_FD, PANELS, "
                           "LIGN_SEL, FENETRES, FENETRECLI, FENETREPOL, FENETRESIN) VALUES (?, ?, 1, 2, 3, 4, 5, 6, 7, 8, 9)"),
            {number, labelsColour});
    // CIOS_VISIBLE is 1 here, while a fresh account from firm::createAccount is expected to get 0.
    db.exec(QStringLiteral("INSERT INTO configuration.Divers (NUM_UTILISATEUR, CIOS_VISIBLE) VALUES (?, 1)"), {number});
}

// Returns the columns of the first result row only, or an empty list if there is none. Comparing
// two such lists compares whole rows in one check.
QVariantList row(store::Database &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = db.exec(sql, binds);
    QVariantList values;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i);
    return values;
}

// login.LOGIN is keyed by NUM_SERIE and the configuration tables by NUM_UTILISATEUR. Any table
// name other than exactly "login.LOGIN" uses NUM_UTILISATEUR. The table name is formatted into the
// SQL; only the number is bound.
int count(store::Database &db, const QString &table, int number)
{
    const QString key = table == QLatin1String("login.LOGIN") ? QStringLiteral("NUM_SERIE")
                                                              : QStringLiteral("NUM_UTILISATEUR");
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, key), {number}).toInt();
}

// Reads the raw stored hash, so tests can check it never contains the plain text and stays the
// same after a refused change.
QString storedPassword(store::Database &db, int number)
{
    return db.scalar(QStringLiteral("SELECT MOT_DE_PASSE FROM login.LOGIN WHERE NUM_SERIE = ?"), {number}).toString();
}

// The text the login dialog passes to UserPrompts::error on each failed attempt. It is the same
// for an unknown name and for a wrong password.
const QString Refused = QStringLiteral("Nom d'utilisateur ou mot de passe incorrect.");

// Types into a box as the user does: what it held is replaced.
void retype(QLineEdit *edit, const QString &text)
{
    // Selecting all and pressing Delete empties the box through key events, like a user would.
    // Typing an empty text then leaves the box empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Fills both boxes and presses OK; the dialog's check runs inside the click. The recording error
// hook means a refusal opens no blocking box.
void tryLogin(TLoginDlg &dialog, const QString &name, const QString &password)
{
    retype(dialog.findChild<QLineEdit *>(QStringLiteral("EditUtilisateur")), name);
    QLineEdit *pw = dialog.findChild<QLineEdit *>(QStringLiteral("EditMotDePasse"));
    retype(pw, password);
    // Focus is moved to the password box before OK. After a refusal, the tests' check that focus
    // went back to the user box then proves the dialog moved it.
    pw->setFocus();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK")), Qt::LeftButton);
}

// What the main window was asked to do, in order.
struct ActionLog {
    // One entry per callback, in call order. A bool argument prints as 1 or 0, matching the
    // expected lists of the order test.
    QStringList calls;
    // Every callback captures this, so the log must outlive the returned actions. The order test
    // keeps both in the same scope.
    UserAccessActions actions()
    {
        UserAccessActions a;
        a.enableAdministratorMenus = [this](bool on) { calls << QStringLiteral("menus admin %1").arg(on); };
        a.showBonusHistoryAdd = [this](bool on) { calls << QStringLiteral("bonus + %1").arg(on); };
        a.applyColourScheme = [this] { calls << QStringLiteral("couleurs"); };
        a.makeClientWindowsReadOnly = [this] { calls << QStringLiteral("clients lecture seule"); };
        a.makeClientWindowEditable = [this] { calls << QStringLiteral("client modifiable"); };
        a.setPolicyWindowReadOnly = [this](bool on) { calls << QStringLiteral("polices lecture seule %1").arg(on); };
        a.enableAccountingMenus = [this](bool on) { calls << QStringLiteral("menus compta %1").arg(on); };
        a.refreshClientScreens = [this] { calls << QStringLiteral("relecture"); };
        return a;
    }
};

}  // namespace

// Each private slot is a test run by QTEST_MAIN. A slot ending in _data supplies the rows of the
// slot of the same name. init runs before each test and before each data row.
class TestLogin : public QObject
{
    Q_OBJECT

private:
    // Every text given to UserPrompts::error since the last init, in order.
    QStringList m_messages;
    // What the confirm hook answers. init resets it to true; a test sets it to false to decline
    // the next question.
    bool m_confirmAnswer = true;
    // Every question given to UserPrompts::confirm since the last init.
    QStringList m_questions;

    // Sets the session user directly, with no database access. The administrator is number 1 named
    // ADMIN, matching the account TestFirm provides. Number 2 has no LOGIN row unless a test adds
    // one. Access levels keep CurrentUser's defaults.
    void loginAs(bool administrator)
    {
        firm::CurrentUser u;
        u.userName = administrator ? QStringLiteral("ADMIN") : QStringLiteral("Lucie");
        u.userNumber = administrator ? 1 : 2;
        u.administrator = administrator;
        firm::session().currentUser = u;
    }

    // Looks up a navigator button by object name; returns null if the dialog has none of that
    // name.
    QToolButton *navButton(UserAccountsDlg &dialog, const char *name)
    {
        return dialog.findChild<QToolButton *>(QLatin1String(name));
    }

    // Cells of the password column hold an index widget containing the button. This returns null
    // when the cell has no widget, so a test can check that the button exists.
    QToolButton *passwordButton(UserAccountsDlg &dialog, int row)
    {
        QWidget *cell = dialog.grid()->indexWidget(dialog.grid()->model()->index(row, UserAccountsDlg::ColPassword));
        return cell ? cell->findChild<QToolButton *>(QStringLiteral("ButtonMotDePasse")) : nullptr;
    }

    // The display text the model gives for a cell, as the grid shows it, such as the asterisks of
    // a set password.
    QString cell(UserAccountsDlg &dialog, int row, int column)
    {
        return dialog.grid()->model()->index(row, column).data().toString();
    }

private Q_SLOTS:
    // The session user is shared process state, so resetting it keeps one test's login from
    // leaking into the next.
    void init()
    {
        firm::session().currentUser = firm::CurrentUser{};
        m_messages.clear();
        m_questions.clear();
        m_confirmAnswer = true;
        // Replaces the prompt hooks so no real message box opens and blocks the test. The parent
        // widget is ignored.
        UserPrompts::error = [this](QWidget *, const QString &message) { m_messages << message; };
        // Records the question and returns m_confirmAnswer as it is at call time, so a test
        // changing it between clicks changes the answer to the next question.
        UserPrompts::confirm = [this](QWidget *, const QString &question) {
            m_questions << question;
            return m_confirmAnswer;
        };
    }

    // --- checking a login ----------------------------------------------------------------

    void namesMatchIgnoringCaseAndPasswordsExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // An expected value of "" means the account whose name is the empty text.
        QTest::addColumn<QString>("expected");   // the account's stored name, or "-" for none

        // Uses TestFirm's ADMIN account, whose password is "secret" by this row, plus the four
        // accounts the test adds.
        QTest::newRow("name in other case") << "admin" << "secret" << "ADMIN";
        QTest::newRow("mixed-case account typed in capitals") << "MARIE DUPONT" << "Soleil" << "Marie Dupont";
        // Case folding also covers accented capitals. Passwords must match exactly, so dropping an
        // accent fails in the row after next.
        QTest::newRow("accented capitals") << "ÉLODIE" << "été" << "Élodie";
        QTest::newRow("password in other case") << "ADMIN" << "Secret" << "-";
        QTest::newRow("password with accent dropped") << "Élodie" << "ete" << "-";
        QTest::newRow("empty password for an account with one") << "admin" << "" << "-";
        QTest::newRow("beginning of a name") << "Marie" << "Soleil" << "-";
        QTest::newRow("unknown name") << "Inconnu" << "" << "-";
        // Only the account with an empty name and this password matches. The row after shows that
        // a wrong password for it is refused.
        QTest::newRow("empty name, its password") << "" << "lune" << "";
        QTest::newRow("empty name, another password") << "" << "x" << "-";
        QTest::newRow("empty name and password") << "" << "" << "-";
        // An account stored without a password cannot be opened by typing nothing.
        QTest::newRow("account without password, nothing typed") << "Paul" << "" << "-";
        // A correct name combined with another account's password fails, so the password is
        // checked against the matched account's own row.
        QTest::newRow("password of another account") << "Marie Dupont" << "secret" << "-";
    }
    void namesMatchIgnoringCaseAndPasswordsExactly()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, expected);

        // A fresh database for each data row, so rows cannot affect each other.
        TestFirm firm;
        addAccount(firm.db(), {QStringLiteral("Marie Dupont"), QStringLiteral("Soleil")});
        addAccount(firm.db(), {QStringLiteral("Élodie"), QStringLiteral("été")});
        // Stored as empty text, not NULL.
        addAccount(firm.db(), {QStringLiteral(""), QStringLiteral("lune")});
        addAccount(firm.db(), {QStringLiteral("Paul"), QString()});

        // The result tests as false when no account matches and can be dereferenced when one does.
        const auto user = firm::checkLogin(firm.db(), name, password);
        if (expected == QLatin1String("-")) {
            QVERIFY(!user);
            return;
        }
        QVERIFY(user);
        QCOMPARE(user->userName, expected);
        // userName is the stored spelling and typedUserName is the text as typed. For example, a
        // name typed in capitals gives the mixed-case stored name plus the capitals as typed.
        QCOMPARE(user->typedUserName, name);
    }

    // With only a NULL-named account, an empty typed name finds it. Once an empty-text account
    // exists, that one is found instead, even though it was added later.
    void emptyNameFindsTheEmptyAccountThenTheNullOne()
    {
        TestFirm firm;
        // A null QVariant, which addAccount stores as a NULL name.
        const int nullName = addAccount(firm.db(), {QVariant(), QStringLiteral("pw")});
        auto user = firm::checkLogin(firm.db(), QString(), QStringLiteral("pw"));
        QVERIFY(user);
        QCOMPARE(user->userNumber, nullName);

        const int emptyName = addAccount(firm.db(), {QStringLiteral(""), QStringLiteral("pw")});
        user = firm::checkLogin(firm.db(), QString(), QStringLiteral("pw"));
        QVERIFY(user);
        QCOMPARE(user->userNumber, emptyName);
    }

    // Access and administrator texts are matched ignoring case: "TOTAL", "lecture seule" and
    // "AUCUN" name levels, and "OUI" and "oui" mean administrator.
    void loginReadsRightsFromTheAccount_data()
    {
        QTest::addColumn<QString>("administrator");
        QTest::addColumn<QVariant>("clients");
        QTest::addColumn<QVariant>("policies");
        QTest::addColumn<QVariant>("accounting");
        QTest::addColumn<bool>("isAdministrator");
        QTest::addColumn<firm::AccessLevel>("clientsLevel");
        QTest::addColumn<firm::AccessLevel>("policiesLevel");
        QTest::addColumn<firm::AccessLevel>("accountingLevel");

        // The previous user had clients "Lecture seule", policies "Aucun", accounting
        // "Aucun": texts naming no level keep those.
        const QVariant null;
        QTest::newRow("administrator written in capitals") << "OUI" << QVariant("Total") << QVariant("Total")
                                                           << QVariant("Total") << true << firm::AccessLevel::Total
                                                           << firm::AccessLevel::Total << firm::AccessLevel::Total;
        QTest::newRow("oui in lower case") << "oui" << QVariant("TOTAL") << QVariant("lecture seule")
                                           << QVariant("AUCUN") << true << firm::AccessLevel::Total
                                           << firm::AccessLevel::ReadOnly << firm::AccessLevel::None;
        QTest::newRow("Non") << "Non" << QVariant("Lecture seule") << QVariant("Aucun") << QVariant("Total") << false
                             << firm::AccessLevel::ReadOnly << firm::AccessLevel::None << firm::AccessLevel::Total;
        // Only the whole word counts as yes: "O" gives a non-administrator.
        QTest::newRow("O is not oui") << "O" << QVariant("Total") << QVariant("Total") << QVariant("Total") << false
                                      << firm::AccessLevel::Total << firm::AccessLevel::Total << firm::AccessLevel::Total;
        // "Complet", a NULL and an empty text name no level, so each falls back to the previous
        // user's level: clients read-only, policies none, accounting none.
        QTest::newRow("unknown texts keep the previous levels")
            << "Non" << QVariant("Complet") << null << QVariant("") << false << firm::AccessLevel::ReadOnly
            << firm::AccessLevel::None << firm::AccessLevel::None;
    }
    void loginReadsRightsFromTheAccount()
    {
        QFETCH(QString, administrator);
        QFETCH(QVariant, clients);
        QFETCH(QVariant, policies);
        QFETCH(QVariant, accounting);
        QFETCH(bool, isAdministrator);
        QFETCH(firm::AccessLevel, clientsLevel);
        QFETCH(firm::AccessLevel, policiesLevel);
        QFETCH(firm::AccessLevel, accountingLevel);

        TestFirm firm;
        // Aggregate initialisation in member order: name, password, administrator flag, then the
        // three accesses.
        Account a{QStringLiteral("Paul"), QStringLiteral("pw"), administrator, clients, policies, accounting};
        const int number = addAccount(firm.db(), a);
        // The fourth argument of checkLogin supplies the levels used when a stored text names no
        // level. It is built here rather than taken from the session.
        firm::CurrentUser previous;
        previous.clients = firm::AccessLevel::ReadOnly;
        previous.policies = firm::AccessLevel::None;
        previous.accounting = firm::AccessLevel::None;

        // The name is typed in lower case, so the rights are read after a case-folded match.
        const auto user = firm::checkLogin(firm.db(), QStringLiteral("paul"), QStringLiteral("pw"), previous);
        QVERIFY(user);
        QCOMPARE(user->userNumber, number);
        QCOMPARE(user->administrator, isAdministrator);
        QCOMPARE(user->clients, clientsLevel);
        QCOMPARE(user->policies, policiesLevel);
        QCOMPARE(user->accounting, accountingLevel);
    }

    // Rights fail closed: an account whose access texts name no level gets nothing at the
    // first login, and keeps the levels of the user before at a change of user.
    void unknownLevelsGiveNoAccessAtTheFirstLogin()
    {
        TestFirm firm;
        // A NULL clients text, "Lecture" (not "Lecture seule") for policies and an empty
        // accounting text: none of the three names a level.
        addAccount(firm.db(), {QStringLiteral("Paul"), QStringLiteral("pw"), QStringLiteral("Non"), QVariant(),
                               QStringLiteral("Lecture"), QStringLiteral("")});
        // Without a previous user, the three-argument form falls back to None for each unknown
        // text.
        const auto user = firm::checkLogin(firm.db(), QStringLiteral("Paul"), QStringLiteral("pw"));
        QVERIFY(user);
        QCOMPARE(user->clients, firm::AccessLevel::None);
        QCOMPARE(user->policies, firm::AccessLevel::None);
        QCOMPARE(user->accounting, firm::AccessLevel::None);
        // With accounting None, canReadAccounting is false.
        QVERIFY(!user->canReadAccounting());

        // With the administrator as previous user, the same account inherits Total. Its rights
        // therefore depend on who was logged in before.
        const auto next = firm::checkLogin(firm.db(), QStringLiteral("Paul"), QStringLiteral("pw"), TestFirm::administrator());
        QVERIFY(next);
        QCOMPARE(next->clients, firm::AccessLevel::Total);
        QCOMPARE(next->accounting, firm::AccessLevel::Total);
    }

    // --- the login dialog ----------------------------------------------------------------

    void loginDialogShowsItsControlsAndTheWelcomeMessage()
    {
        TestFirm firm;
        // The welcome message comes from the firm database, as the welcome-message test shows
        // after changing it.
        TLoginDlg dialog(firm.db());
        dialog.show();

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ardane - Connexion"));
        QStringList labels;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral("Utilisateur")));
        QVERIFY(labels.contains(QStringLiteral("Mot de passe")));
        QVERIFY(labels.contains(QStringLiteral("Message de l'administrateur")));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("EditMotDePasse"))->echoMode(), QLineEdit::Password);
        auto *memo = dialog.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessage"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("Bienvenue dans Ardane."));
        QVERIFY(memo->isReadOnly());
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK"))->isDefault());
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("ButtonAnnuler"))->text(), QStringLiteral("Annuler"));
        // Focus starts on the user box.
        QCOMPARE(dialog.focusWidget(), dialog.findChild<QLineEdit *>(QStringLiteral("EditUtilisateur")));
    }

    void successfulLoginSetsTheSessionUser()
    {
        TestFirm firm;
        // An administrator with a different level on each access, so each field of the session
        // user is checked against its own column.
        const int number = addAccount(firm.db(), {QStringLiteral("Marie Dupont"), QStringLiteral("Soleil"),
                                                  QStringLiteral("OUI"), QStringLiteral("Lecture seule"),
                                                  QStringLiteral("Aucun"), QStringLiteral("Total")});
        TLoginDlg dialog(firm.db());
        dialog.show();
        // Typed in another case than stored.
        tryLogin(dialog, QStringLiteral("marie DUPONT"), QStringLiteral("Soleil"));

        // An accepted dialog hides itself and records Accepted.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(m_messages.isEmpty());
        const firm::CurrentUser &u = firm::session().currentUser;
        QCOMPARE(u.userName, QStringLiteral("Marie Dupont"));
        QCOMPARE(u.typedUserName, QStringLiteral("marie DUPONT"));
        QCOMPARE(u.userNumber, number);
        QVERIFY(u.administrator);
        QCOMPARE(u.clients, firm::AccessLevel::ReadOnly);
        QCOMPARE(u.policies, firm::AccessLevel::None);
        QCOMPARE(u.accounting, firm::AccessLevel::Total);
        // The database's user name is set to the stored spelling, not the typed one.
        QCOMPARE(firm.db().userName(), QStringLiteral("Marie Dupont"));
    }

    // An account without name and without password no longer opens on an empty dialog:
    // no empty password ever logs in.
    void okOnAnEmptyDialogIsRefusedEvenForAnAccountWithoutPassword()
    {
        TestFirm firm;
        // A user is logged in first, so it can be shown that a refused login leaves that user in
        // place.
        loginAs(true);
        const firm::CurrentUser before = firm::session().currentUser;
        // An account with an empty name and no password, the case an empty dialog could otherwise
        // match.
        addAccount(firm.db(), {QStringLiteral(""), QString()});
        TLoginDlg dialog(firm.db());
        dialog.show();
        // OK is pressed with both boxes left empty.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK")), Qt::LeftButton);

        QCOMPARE(m_messages, QStringList{Refused});
        QVERIFY(dialog.isVisible());
        // The session keeps the user logged in before.
        QCOMPARE(firm::session().currentUser.userNumber, before.userNumber);
    }

    void thirdFailureClosesTheDialogAsCancelled()
    {
        TestFirm firm;
        loginAs(true);
        const firm::CurrentUser before = firm::session().currentUser;
        TLoginDlg dialog(firm.db());
        dialog.show();
        auto *user = dialog.findChild<QLineEdit *>(QStringLiteral("EditUtilisateur"));

        // The right name with the password in capitals counts as a failure.
        tryLogin(dialog, QStringLiteral("ADMIN"), QStringLiteral("SECRET"));
        QCOMPARE(m_messages, QStringList{Refused});
        QVERIFY(dialog.isVisible());
        // After each refusal the dialog stays open with focus back on the user box.
        QCOMPARE(dialog.focusWidget(), user);

        tryLogin(dialog, QStringLiteral("personne"), QStringLiteral("secret"));
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), user);

        // The third failure closes the dialog as Rejected, after the third refusal message, and
        // the session user is unchanged.
        tryLogin(dialog, QStringLiteral("ADMIN"), QString());
        QCOMPARE(m_messages, (QStringList{Refused, Refused, Refused}));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(firm::session().currentUser.userName, before.userName);
        QCOMPARE(firm::session().currentUser.userNumber, before.userNumber);
    }

    void attemptsCountFromZeroEachTimeAndTheNameIsKept()
    {
        TestFirm firm;
        TLoginDlg dialog(firm.db());
        dialog.show();
        tryLogin(dialog, QStringLiteral("admin"), QStringLiteral("faux"));
        tryLogin(dialog, QStringLiteral("admin"), QStringLiteral("faux"));
        // Cancelling after two failures closes the dialog as Rejected.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonAnnuler")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        dialog.show();
        // Showing the dialog resets the count. Two more failures then leave it open, although two
        // carried-over failures plus these would pass the limit of three.
        QCOMPARE(dialog.failedAttempts(), 0);
        QCOMPARE(dialog.userNameEdit()->text(), QStringLiteral("admin"));
        tryLogin(dialog, QStringLiteral("admin"), QStringLiteral("faux"));
        tryLogin(dialog, QStringLiteral("admin"), QStringLiteral("faux"));
        QVERIFY(dialog.isVisible());
        // The right password on the third try of the second showing is accepted and logs in
        // account 1.
        tryLogin(dialog, QStringLiteral("admin"), TestFirm::adminPassword());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(firm::session().currentUser.userNumber, 1);

        // Shown again for a change of user: the name is still there, the password is not.
        dialog.show();
        // After a successful login the typed name stays for the next showing, and the password box
        // is cleared.
        QCOMPARE(dialog.userNameEdit()->text(), QStringLiteral("admin"));
        QVERIFY(dialog.passwordEdit()->text().isEmpty());
    }

    // --- accounts ------------------------------------------------------------------------

    void newAccountGetsTheDefaultsAndTheFirstUsersColours()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        // Account 1's colours get distinctive values, so a copy of them can be recognised.
        db.exec(QStringLiteral("UPDATE configuration.Couleurs SET LABELS = 111, FENETRESIN = 999 WHERE NUM_UTILISATEUR = 1"));
        // A second account with its own colours (LABELS 222) shows that the new account copies
        // account 1, not some other user.
        const int other = addAccount(db, {QStringLiteral("Paul"), QString()});
        addOptionRows(db, other, 222);

        // Returns the new account's NUM_SERIE, which is above every existing one.
        const int number = firm::createAccount(db);
        QVERIFY(number > other);
        const QVariantList account = row(db, QStringLiteral("SELECT UTILISATEUR, MOT_DE_PASSE, ADMINISTRATEUR, "
                                                            "ACCES_CLIENTS, ACCES_POLICES, ACCES_COMPTA FROM login.LOGIN "
                                                            "WHERE NUM_SERIE = ?"),
                                         {number});
        QCOMPARE(account.size(), 6);
        // toString of NULL is also empty, so these two checks accept either NULL or empty text for
        // name and password.
        QVERIFY(account.at(0).toString().isEmpty());
        QVERIFY(account.at(1).toString().isEmpty());
        // New accounts start as non-administrators with read-only client access and no policies or
        // accounting access.
        QCOMPARE(account.mid(2), (QVariantList{QStringLiteral("Non"), QStringLiteral("Lecture seule"),
                                               QStringLiteral("Aucun"), QStringLiteral("Aucun")}));
        const QString colours = QStringLiteral("SELECT LABELS, LAB_FD, EDIT, EDIT_FD, PANELS, LIGN_SEL, FENETRES, "
                                               "FENETRECLI, FENETREPOL, FENETRESIN FROM configuration.Couleurs "
                                               "WHERE NUM_UTILISATEUR = ?");
        const QVariantList first = row(db, colours, {1});
        QCOMPARE(first.value(0).toInt(), 111);
        // The whole colour row must equal account 1's.
        QCOMPARE(row(db, colours, {number}), first);
        QCOMPARE(count(db, QStringLiteral("configuration.Couleurs"), number), 1);
        // The new account gets exactly one Divers row, with CIOS_VISIBLE 0.
        QCOMPARE(row(db, QStringLiteral("SELECT CIOS_VISIBLE FROM configuration.Divers WHERE NUM_UTILISATEUR = ?"),
                     {number}),
                 QVariantList{0});
        QCOMPARE(count(db, QStringLiteral("configuration.Divers"), number), 1);

        // The number of a deleted account is not given again.
        firm::deleteAccount(db, number);
        // Numbers are not reused: after the deletion, the next account still gets a higher number.
        QVERIFY(firm::createAccount(db) > number);
    }

    void newAccountIsWrittenWholeOrNotAtAll()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        // Dropping Divers makes the account's last insert fail. The counts below show that neither
        // the LOGIN row nor the Couleurs row written before it is kept.
        db.exec(QStringLiteral("DROP TABLE configuration.Divers"));
        const int accounts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM login.LOGIN")).toInt();
        const int colours = db.scalar(QStringLiteral("SELECT COUNT(*) FROM configuration.Couleurs")).toInt();

        // createAccount is expected to throw StoreError.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, firm::createAccount(db));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM login.LOGIN")).toInt(), accounts);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM configuration.Couleurs")).toInt(), colours);
    }

    void administratorAccountCannotBeDeleted()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        // Caught by hand so the error's number and text can be checked; QFAIL ends the test if no
        // error is thrown.
        try {
            firm::deleteAccount(db, 1);
            QFAIL("account 1 was deleted");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Refused));
            QCOMPARE(e.text(), QStringLiteral("Le compte administrateur ne peut être supprimé."));
        }
        // Account 1 keeps all three of its rows.
        QCOMPARE(count(db, QStringLiteral("login.LOGIN"), 1), 1);
        QCOMPARE(count(db, QStringLiteral("configuration.Couleurs"), 1), 1);
        QCOMPARE(count(db, QStringLiteral("configuration.Divers"), 1), 1);
    }

    void deletingAnAccountTakesItsColoursAndOptions()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        const int paul = addAccount(db, {QStringLiteral("Paul"), QString()});
        addOptionRows(db, paul, 5);
        // The deletion removes the account's own LOGIN, Couleurs and Divers rows and no rows of
        // account 1.
        firm::deleteAccount(db, paul);
        QCOMPARE(count(db, QStringLiteral("login.LOGIN"), paul), 0);
        QCOMPARE(count(db, QStringLiteral("configuration.Couleurs"), paul), 0);
        QCOMPARE(count(db, QStringLiteral("configuration.Divers"), paul), 0);
        QCOMPARE(count(db, QStringLiteral("configuration.Couleurs"), 1), 1);
        QCOMPARE(count(db, QStringLiteral("configuration.Divers"), 1), 1);
    }

    void passwordChangeStoresAHashThatVerifies()
    {
        TestFirm firm;
        store::Database &db = firm.db();
        const int paul = addAccount(db, {QStringLiteral("Paul"), QStringLiteral("ancien")});

        // setPassword stores the hash of the new text, never the text itself.
        firm::setPassword(db, paul, QStringLiteral("Nouveau-1"));
        const QString stored = storedPassword(db, paul);
        QVERIFY(!stored.contains(QStringLiteral("Nouveau")));
        // An Argon2id encoded hash, identified by its prefix.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(firm::verifyPassword(QStringLiteral("Nouveau-1"), stored));
        // The new password works with a case-folded name, and the old one no longer does.
        QVERIFY(firm::checkLogin(db, QStringLiteral("paul"), QStringLiteral("Nouveau-1")));
        QVERIFY(!firm::checkLogin(db, QStringLiteral("paul"), QStringLiteral("ancien")));

        // An empty password is refused; the account keeps the one it has.
        QVERIFY_THROWS_EXCEPTION(store::StoreError, firm::setPassword(db, paul, QString()));
        // Called again to read the error's number and text.
        try {
            firm::setPassword(db, paul, QString());
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Refused));
            QCOMPARE(e.text(), QStringLiteral("Le mot de passe ne peut pas être vide."));
        }
        // The stored hash is unchanged after the refusal, and the previous password still logs in.
        QCOMPARE(storedPassword(db, paul), stored);
        QVERIFY(firm::checkLogin(db, QStringLiteral("paul"), QStringLiteral("Nouveau-1")));
        QVERIFY(!firm::checkLogin(db, QStringLiteral("paul"), QString()));
    }

    // --- the accounts dialog -------------------------------------------------------------

    void accountsDialogIsForAdministratorsOnly()
    {
        TestFirm firm;
        loginAs(false);
        const QString refusal = QStringLiteral("Seul un administrateur peut gérer les comptes utilisateurs.");

        // The static entry point returns false and reports the refusal through the error hook.
        QVERIFY(!UserAccountsDlg::execute(firm.db()));
        QCOMPARE(m_messages, QStringList{refusal});

        UserAccountsDlg dialog(firm.db());
        // A dialog built directly refuses as well: exec returns Rejected and show leaves it
        // hidden. With the static call, that makes three refusals.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        dialog.show();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(m_messages, (QStringList{refusal, refusal, refusal}));

        // The same instance now shows, so the check is made against the session user at show time,
        // not at construction.
        loginAs(true);
        dialog.show();
        QVERIFY(dialog.isVisible());
    }

    void accountsGridShowsEveryAccountButNoPassword()
    {
        TestFirm firm;
        addAccount(firm.db(), {QStringLiteral("Paul"), QString(), QStringLiteral("Non"), QStringLiteral("Lecture seule"),
                               QStringLiteral("Aucun"), QStringLiteral("Aucun")});
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Gestion des comptes utilisateurs"));
        QAbstractItemModel *model = dialog.grid()->model();
        QStringList headers;
        for (int c = 0; c < model->columnCount(); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Utilisateur", "Mot de passe", "Administrateur", "Accès clients",
                                       "Accès polices", "Accès Compta"}));
        // Two rows: TestFirm's ADMIN account and the added one.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(cell(dialog, 0, 0), QStringLiteral("ADMIN"));
        // A set password shows as eight asterisks and an account without one shows an empty cell.
        // The stored hash is never displayed.
        QCOMPARE(cell(dialog, 0, 1), QStringLiteral("********"));
        QCOMPARE(cell(dialog, 1, 0), QStringLiteral("Paul"));
        QCOMPARE(cell(dialog, 1, 1), QString());
        QCOMPARE(cell(dialog, 1, 3), QStringLiteral("Lecture seule"));
        // The password column is not editable in place; password changes go through the cell's
        // button.
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(passwordButton(dialog, 0));
        QVERIFY(passwordButton(dialog, 1));
    }

    void navigatorMovesTheCursor()
    {
        TestFirm firm;
        addAccount(firm.db(), {QStringLiteral("Paul"), QString()});
        addAccount(firm.db(), {QStringLiteral("Zoé"), QString()});
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();
        // Reads the name from the dialog's accounts cursor, while the row checks confirm the grid
        // follows the same record.
        auto current = [&] { return dialog.accounts().text(QStringLiteral("UTILISATEUR")); };

        // The rows are expected in the order the accounts were added, with ADMIN first, so the
        // last row is the account added last.
        QTest::mouseClick(navButton(dialog, "ButtonDernier"), Qt::LeftButton);
        QCOMPARE(current(), QStringLiteral("Zoé"));
        QCOMPARE(dialog.grid()->currentIndex().row(), 2);
        QTest::mouseClick(navButton(dialog, "ButtonPrecedent"), Qt::LeftButton);
        QCOMPARE(current(), QStringLiteral("Paul"));
        QTest::mouseClick(navButton(dialog, "ButtonPremier"), Qt::LeftButton);
        QCOMPARE(current(), QStringLiteral("ADMIN"));
        QTest::mouseClick(navButton(dialog, "ButtonSuivant"), Qt::LeftButton);
        QCOMPARE(current(), QStringLiteral("Paul"));
        QCOMPARE(dialog.grid()->currentIndex().row(), 1);
    }

    void insertedAccountHasTheDefaultsAndTakesTheTypedName()
    {
        TestFirm firm;
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();

        // Insert adds a row with the new-account defaults and opens the name editor on it.
        QTest::mouseClick(navButton(dialog, "ButtonInserer"), Qt::LeftButton);
        QCOMPARE(dialog.grid()->model()->rowCount(), 2);
        QCOMPARE(cell(dialog, 1, UserAccountsDlg::ColAdministrator), QStringLiteral("Non"));
        QCOMPARE(cell(dialog, 1, UserAccountsDlg::ColClients), QStringLiteral("Lecture seule"));
        QCOMPARE(cell(dialog, 1, UserAccountsDlg::ColPolicies), QStringLiteral("Aucun"));
        // The open cell editor is searched for inside the grid's viewport only.
        auto *editor = dialog.grid()->viewport()->findChild<QLineEdit *>(QStringLiteral("EditUtilisateur"));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("Paul"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the grid commits a typed cell once Return is handled

        // The new account's number is read from the dialog's cursor.
        const int number = dialog.accounts().integer(QStringLiteral("NUM_SERIE"));
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT UTILISATEUR FROM login.LOGIN WHERE NUM_SERIE = ?"), {number})
                     .toString(),
                 QStringLiteral("Paul"));
        // Unlike addAccount, an account inserted through the dialog also gets its Couleurs and
        // Divers rows.
        QCOMPARE(count(firm.db(), QStringLiteral("configuration.Couleurs"), number), 1);
        QCOMPARE(count(firm.db(), QStringLiteral("configuration.Divers"), number), 1);
    }

    void nameUsedByAnotherAccountIsRefused()
    {
        TestFirm firm;
        const int paul = addAccount(firm.db(), {QStringLiteral("Paul"), QString()});
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();

        const QModelIndex name = dialog.grid()->model()->index(1, UserAccountsDlg::ColUser);
        dialog.grid()->setCurrentIndex(name);
        dialog.grid()->edit(name);
        auto *editor = dialog.grid()->viewport()->findChild<QLineEdit *>(QStringLiteral("EditUtilisateur"));
        QVERIFY(editor);
        // "admin" collides with ADMIN, so names are compared ignoring case when checked for
        // uniqueness.
        retype(editor, QStringLiteral("admin"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the commit
        QCoreApplication::processEvents();   // the refusal, shown once the editor has closed

        // Exactly one refusal, and both the database and the grid keep the old name.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("déjà utilisé")));
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT UTILISATEUR FROM login.LOGIN WHERE NUM_SERIE = ?"), {paul})
                     .toString(),
                 QStringLiteral("Paul"));
        QCOMPARE(cell(dialog, 1, UserAccountsDlg::ColUser), QStringLiteral("Paul"));
    }

    void administratorAccountKeepsItsAdministratorFlag()
    {
        TestFirm firm;
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();
        QAbstractItemModel *model = dialog.grid()->model();
        // setData writes through the model as an editor commit would. The two event passes that
        // follow match the commit and the deferred refusal in the name test.
        model->setData(model->index(0, UserAccountsDlg::ColAdministrator), QStringLiteral("Non"));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("doit rester administrateur")));
        // Account 1 is expected to hold "Oui" afterwards.
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT ADMINISTRATEUR FROM login.LOGIN WHERE NUM_SERIE = 1")).toString(),
                 QStringLiteral("Oui"));
    }

    // Each choice column offers its own list: clients have no "Aucun", and accounting has no
    // "Lecture seule".
    void choiceColumnsOfferTheirChoices_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("Administrateur") << int(UserAccountsDlg::ColAdministrator) << "ADMINISTRATEUR"
                                        << QStringList{"Oui", "Non"};
        QTest::newRow("Accès clients") << int(UserAccountsDlg::ColClients) << "ACCES_CLIENTS"
                                       << QStringList{"Total", "Lecture seule"};
        QTest::newRow("Accès polices") << int(UserAccountsDlg::ColPolicies) << "ACCES_POLICES"
                                       << QStringList{"Total", "Lecture seule", "Aucun"};
        QTest::newRow("Accès Compta") << int(UserAccountsDlg::ColAccounting) << "ACCES_COMPTA"
                                      << QStringList{"Total", "Aucun"};
    }
    void choiceColumnsOfferTheirChoices()
    {
        QFETCH(int, column);
        QFETCH(QString, field);
        QFETCH(QStringList, choices);

        TestFirm firm;
        // The added account is row 1, so the administrator row's protections play no part here.
        const int paul = addAccount(firm.db(), {QStringLiteral("Paul"), QString()});
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();

        const QModelIndex index = dialog.grid()->model()->index(1, column);
        dialog.grid()->setCurrentIndex(index);
        dialog.grid()->edit(index);
        auto *combo = dialog.grid()->viewport()->findChild<QComboBox *>(QStringLiteral("ComboChoix"));
        QVERIFY(combo);
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        QCOMPARE(offered, choices);

        // Picking another choice writes it at once.
        int other = 0;
        // Skips the item equal to the cell's current text. For example, on the administrator
        // column the cell holds "Non", item 0 is "Oui", and that is picked; on the clients column
        // "Total" is skipped and "Lecture seule" is picked.
        while (combo->itemText(other) == cell(dialog, 1, column))
            ++other;
        const QString picked = combo->itemText(other);
        combo->setCurrentIndex(other);
        // setCurrentIndex alone does not emit activated, which Qt sends only on user interaction,
        // so it is emitted here to stand for a user's pick.
        Q_EMIT combo->activated(other);
        // The pick is written to the database and shown in the grid without a separate commit.
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT %1 FROM login.LOGIN WHERE NUM_SERIE = ?").arg(field), {paul})
                     .toString(),
                 picked);
        QCOMPARE(cell(dialog, 1, column), picked);
    }

    void administratorAccountStaysWhenDeletedFromTheGrid()
    {
        TestFirm firm;
        const int paul = addAccount(firm.db(), {QStringLiteral("Paul"), QString()});
        addOptionRows(firm.db(), paul, 7);
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();

        QTest::mouseClick(navButton(dialog, "ButtonPremier"), Qt::LeftButton);
        // Deleting ADMIN is refused with a message. No question is asked first, since one declined
        // question is the only one recorded below.
        QTest::mouseClick(navButton(dialog, "ButtonSupprimer"), Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Le compte administrateur ne peut être supprimé.")});
        QCOMPARE(dialog.grid()->model()->rowCount(), 2);
        QCOMPARE(count(firm.db(), QStringLiteral("login.LOGIN"), 1), 1);

        QTest::mouseClick(navButton(dialog, "ButtonSuivant"), Qt::LeftButton);
        // The user declines the confirmation, so the account stays.
        m_confirmAnswer = false;
        QTest::mouseClick(navButton(dialog, "ButtonSupprimer"), Qt::LeftButton);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(count(firm.db(), QStringLiteral("login.LOGIN"), paul), 1);

        m_confirmAnswer = true;
        // Once confirmed, the row and the account's LOGIN and Couleurs rows are removed.
        QTest::mouseClick(navButton(dialog, "ButtonSupprimer"), Qt::LeftButton);
        QCOMPARE(dialog.grid()->model()->rowCount(), 1);
        QCOMPARE(count(firm.db(), QStringLiteral("login.LOGIN"), paul), 0);
        QCOMPARE(count(firm.db(), QStringLiteral("configuration.Couleurs"), paul), 0);
    }

    void passwordButtonAsksTheNewPasswordTwice()
    {
        TestFirm firm;
        const int paul = addAccount(firm.db(), {QStringLiteral("Paul"), QString()});
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();

        // Two different entries: said so, nothing stored; then two equal ones.
        QString title, oldShown;
        // The modal box's state is recorded inside the callback and checked once the box has
        // closed.
        bool stillOpenAfterMismatch = false;
        bool stillOpenAfterEmpty = false;
        bool found = false;
        // The callback runs on the next NewPasswordDlg opened modally. found records whether it
        // ran, and so whether the box appeared.
        support::whenModal<NewPasswordDlg>(
            [&](NewPasswordDlg *ask) {
                title = ask->windowTitle();
                oldShown = ask->findChild<QLabel *>(QStringLiteral("LabelAncien"))->text();
                auto *first = ask->findChild<QLineEdit *>(QStringLiteral("EditNouveauMotDePasse"));
                auto *second = ask->findChild<QLineEdit *>(QStringLiteral("EditConfirmation"));
                auto *ok = ask->findChild<QPushButton *>(QStringLiteral("ButtonOK"));
                // Two empty entries: refused, the box stays open.
                QTest::mouseClick(ok, Qt::LeftButton);
                stillOpenAfterEmpty = ask->isVisible();
                // The two entries differ, so the change is refused.
                QTest::keyClicks(first, QStringLiteral("Lune-42"));
                QTest::keyClicks(second, QStringLiteral("Lune-24"));
                QTest::mouseClick(ok, Qt::LeftButton);
                stillOpenAfterMismatch = ask->isVisible();
                // keyClicks appends, so the stored hash can only verify against Lune-42 if the
                // dialog emptied both boxes after the mismatch.
                QTest::keyClicks(first, QStringLiteral("Lune-42"));
                QTest::keyClicks(second, QStringLiteral("Lune-42"));
                QTest::mouseClick(ok, Qt::LeftButton);
            },
            &found);
        // Clicking row 1's password button opens the box, which the callback handles while it is
        // modal.
        QTest::mouseClick(passwordButton(dialog, 1), Qt::LeftButton);

        QVERIFY(found);
        QCOMPARE(title, QStringLiteral("Entrez un nouveau mot de passe"));
        // For an account without a password, the old-password label reads "(aucun)".
        QCOMPARE(oldShown, QStringLiteral("Ancien mot de passe : (aucun)"));
        QVERIFY(stillOpenAfterEmpty);
        QVERIFY(stillOpenAfterMismatch);
        // Two refusals, one for the empty entries and one for the mismatch; only the first text is
        // checked.
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.value(0), QStringLiteral("Le mot de passe ne peut pas être vide."));
        const QString stored = storedPassword(firm.db(), paul);
        QVERIFY(firm::verifyPassword(QStringLiteral("Lune-42"), stored));
        QVERIFY(!stored.contains(QStringLiteral("Lune")));
        QCOMPARE(cell(dialog, 1, UserAccountsDlg::ColPassword), QStringLiteral("********"));

        // The old password is never shown, and a cancelled box changes nothing.
        support::whenModal<NewPasswordDlg>([&](NewPasswordDlg *ask) {
            oldShown = ask->findChild<QLabel *>(QStringLiteral("LabelAncien"))->text();
            QTest::keyClicks(ask->findChild<QLineEdit *>(QStringLiteral("EditNouveauMotDePasse")), QStringLiteral("x"));
            QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("ButtonAnnuler")), Qt::LeftButton);
        });
        QTest::mouseClick(passwordButton(dialog, 1), Qt::LeftButton);
        QVERIFY(!oldShown.contains(QStringLiteral("Lune")));
        QCOMPARE(storedPassword(firm.db(), paul), stored);
    }

    void escapeClosesTheAccountsDialog_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("grid") << "GridComptes";
        QTest::newRow("OK button") << "ButtonOK";
    }
    void escapeClosesTheAccountsDialog()
    {
        QFETCH(QString, target);
        TestFirm firm;
        loginAs(true);
        UserAccountsDlg dialog(firm.db());
        dialog.show();
        QWidget *widget = dialog.findChild<QWidget *>(target);
        QVERIFY(widget);
        // Escape closes the dialog whether focus is in the grid or on the OK button.
        QTest::keyClick(widget, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    // --- change of user ------------------------------------------------------------------

    void rightsAreAppliedInOrder_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<firm::AccessLevel>("clients");
        QTest::addColumn<firm::AccessLevel>("policies");
        QTest::addColumn<firm::AccessLevel>("accounting");
        QTest::addColumn<AccessMoment>("moment");
        QTest::addColumn<QStringList>("calls");

        // One-letter aliases for the three levels, to keep the rows short.
        const auto T = firm::AccessLevel::Total, R = firm::AccessLevel::ReadOnly, N = firm::AccessLevel::None;
        // At a change of user the callbacks run in a fixed order: administrator menus, bonus add,
        // colours, clients, policies, accounting menus, then refresh.
        QTest::newRow("administrator with every right, change of user")
            << true << T << T << T << AccessMoment::ChangeOfUser
            << QStringList{"menus admin 1", "bonus + 1", "couleurs", "client modifiable", "polices lecture seule 0",
                           "menus compta 1", "relecture"};
        QTest::newRow("read-only clerk, change of user")
            << false << R << R << N << AccessMoment::ChangeOfUser
            << QStringList{"menus admin 0", "bonus + 0", "couleurs", "clients lecture seule",
                           "polices lecture seule 1", "menus compta 0", "relecture"};
        // "Aucun" on clients gives the same read-only call as "Lecture seule". Accounting Total
        // enables the accounting menus for a non-administrator.
        QTest::newRow("Aucun restricts like Lecture seule")
            << false << N << N << T << AccessMoment::ChangeOfUser
            << QStringList{"menus admin 0", "bonus + 0", "couleurs", "clients lecture seule",
                           "polices lecture seule 1", "menus compta 1", "relecture"};
        QTest::newRow("administrator without accounting loses Compta")
            << true << T << T << N << AccessMoment::ChangeOfUser
            << QStringList{"menus admin 1", "bonus + 1", "couleurs", "client modifiable", "polices lecture seule 0",
                           "menus compta 0", "relecture"};
        // At start-up there is no policy call and no refresh. The client call appears only when
        // client access is restricted, and the bonus button is shown even for a non-administrator.
        QTest::newRow("start-up only restricts, accounting included")
            << false << R << T << N << AccessMoment::StartUp
            << QStringList{"menus admin 0", "bonus + 1", "couleurs", "clients lecture seule", "menus compta 0"};
        // With every right at start-up, only four calls are made.
        QTest::newRow("start-up with every right")
            << true << T << T << T << AccessMoment::StartUp
            << QStringList{"menus admin 1", "bonus + 1", "couleurs", "menus compta 1"};
    }
    void rightsAreAppliedInOrder()
    {
        QFETCH(bool, administrator);
        QFETCH(firm::AccessLevel, clients);
        QFETCH(firm::AccessLevel, policies);
        QFETCH(firm::AccessLevel, accounting);
        QFETCH(AccessMoment, moment);
        QFETCH(QStringList, calls);

        // Only these four fields of the user feed applyUserAccess here; no database is involved.
        firm::CurrentUser u;
        u.administrator = administrator;
        u.clients = clients;
        u.policies = policies;
        u.accounting = accounting;
        ActionLog log;
        // The callbacks run during the call. The whole list is compared, so both order and count
        // matter.
        applyUserAccess(u, log.actions(), moment);
        QCOMPARE(log.calls, calls);
    }

    // "&Changement d'utilisateur" of the real main window, with the real login dialog.
    void failedChangeOfUserKeepsThePreviousUser()
    {
        TestFirm firm;
        // Logs the administrator in, so the session can later be compared with
        // TestFirm::administrator().
        firm::logIn(firm.db(), TestFirm::administrator());
        TMainFormArdo window(firm.db());
        TLoginDlg dialog(firm.db(), &window);
        // The window's change-user hook runs this login dialog modally; the action below reaches
        // it.
        window.onChangeUser = [&dialog] { dialog.exec(); };
        // Applied first, so the check below sees the administrator's rights in the menus.
        window.applyAccessLevels();
        QVERIFY(window.action(QStringLiteral("Compta"))->isEnabled());

        // Three failed attempts, after which the dialog closes itself as Rejected.
        support::whenModal<TLoginDlg>([](TLoginDlg *login) {
            for (int i = 0; i < 3; ++i)
                tryLogin(*login, QStringLiteral("ADMIN"), QStringLiteral("faux"));
        });
        window.action(QStringLiteral("changeUser"))->trigger();
        QCOMPARE(m_messages.size(), 3);
        // The session user and the menus stay as they were for the administrator.
        QVERIFY(firm::session().currentUser == TestFirm::administrator());
        QVERIFY(window.action(QStringLiteral("Compta"))->isEnabled());
        QVERIFY(window.action(QStringLiteral("Administration"))->isEnabled());

        support::whenModal<TLoginDlg>([](TLoginDlg *login) {
            // Cancelling the change of user also leaves everything as it was.
            QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("ButtonAnnuler")), Qt::LeftButton);
        });
        window.action(QStringLiteral("changeUser"))->trigger();
        QVERIFY(firm::session().currentUser == TestFirm::administrator());
        QVERIFY(window.action(QStringLiteral("Compta"))->isEnabled());
    }

    // The accounting menus follow accounting "Total" alone, administrator or not.
    void changeOfUserAppliesTheNewUsersRights_data()
    {
        QTest::addColumn<QString>("administrator");
        QTest::addColumn<QString>("accounting");
        QTest::addColumn<bool>("adminMenus");
        QTest::addColumn<bool>("compta");
        QTest::newRow("user without accounting") << "Non" << "Aucun" << false << false;
        QTest::newRow("user with accounting") << "Non" << "Total" << false << true;
        QTest::newRow("administrator without accounting") << "Oui" << "Aucun" << true << false;
        QTest::newRow("administrator with accounting") << "Oui" << "Total" << true << true;
    }
    void changeOfUserAppliesTheNewUsersRights()
    {
        QFETCH(QString, administrator);
        QFETCH(QString, accounting);
        QFETCH(bool, adminMenus);
        QFETCH(bool, compta);

        TestFirm firm;
        addAccount(firm.db(), {QStringLiteral("Lucie"), QStringLiteral("pw"), administrator,
                               QStringLiteral("Lecture seule"), QStringLiteral("Total"), accounting});
        TMainFormArdo window(firm.db());
        TLoginDlg dialog(firm.db(), &window);
        window.onChangeUser = [&dialog] { dialog.exec(); };
        // The name is typed in lower case and the password is correct.
        support::whenModal<TLoginDlg>([](TLoginDlg *login) { tryLogin(*login, QStringLiteral("lucie"), QStringLiteral("pw")); });
        window.action(QStringLiteral("changeUser"))->trigger();
        QCOMPARE(firm::session().currentUser.userName, QStringLiteral("Lucie"));
        // The database's user name follows the new session user.
        QCOMPARE(firm.db().userName(), QStringLiteral("Lucie"));
        // The administration menus follow the administrator flag, and the accounting menus follow
        // accounting "Total" alone.
        for (const char *menu : {"Administration", "ListesEtCodes", "Archives"})
            QCOMPARE(window.action(QString::fromLatin1(menu))->isEnabled(), adminMenus);
        for (const char *menu : {"Compta", "policyListsMenu", "receiptListsMenu", "otherListsMenu"})
            QCOMPARE(window.action(QString::fromLatin1(menu))->isEnabled(), compta);
    }

    // --- welcome message -----------------------------------------------------------------

    void welcomeMessageIsChangedThroughAnInputBox()
    {
        TestFirm firm;
        loginAs(true);
        QString title, prompt, preset;
        // Title, prompt and preset are captured before the new text is set and the box accepted.
        support::whenModal<QInputDialog>([&](QInputDialog *box) {
            title = box->windowTitle();
            prompt = box->labelText();
            preset = box->textValue();
            box->setTextValue(QStringLiteral("Clôture des comptes vendredi."));
            box->accept();
        });
        // Returns true when a new message was stored.
        QVERIFY(changeWelcomeMessage(firm.db()));
        QCOMPARE(title, QStringLiteral("Entrez le nouveau message"));
        // The prompt shows the old message, which is also the box's preset text.
        QCOMPARE(prompt, QStringLiteral("Ancien message : Bienvenue dans Ardane."));
        QCOMPARE(preset, QStringLiteral("Bienvenue dans Ardane."));
        QCOMPARE(firm::welcomeMessage(firm.db()), QStringLiteral("Clôture des comptes vendredi."));

        // Cancelled: the message stays.
        support::whenModal<QInputDialog>([](QInputDialog *box) {
            // Text typed before rejecting is not stored, and the call returns false.
            box->setTextValue(QStringLiteral("autre"));
            box->reject();
        });
        QVERIFY(!changeWelcomeMessage(firm.db()));
        QCOMPARE(firm::welcomeMessage(firm.db()), QStringLiteral("Clôture des comptes vendredi."));

        // The login dialog shows the new message.
        TLoginDlg dialog(firm.db());
        // A dialog shown after the change shows the new message.
        dialog.show();
        QCOMPARE(dialog.findChild<QPlainTextEdit *>(QStringLiteral("MemoMessage"))->toPlainText(),
                 QStringLiteral("Clôture des comptes vendredi."));
    }

    void welcomeMessageIsForAdministratorsOnly()
    {
        TestFirm firm;
        loginAs(false);
        bool asked = false;
        // The callback does nothing. asked stays false unless an input box opens.
        support::whenModal<QInputDialog>([](QInputDialog *) {}, &asked);
        QVERIFY(!changeWelcomeMessage(firm.db()));
        // Lets any queued event run before asserting that no input box appeared.
        QCoreApplication::processEvents();
        QVERIFY(!asked);
        // One refusal message, and the default message is unchanged.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(firm::welcomeMessage(firm.db()), QStringLiteral("Bienvenue dans Ardane."));
    }
};

// Creates the application object and runs each private slot. The moc include is needed because a
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
