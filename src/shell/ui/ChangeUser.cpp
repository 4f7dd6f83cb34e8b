/*
 * Applies the logged-in user's rights to the main window through callbacks the window supplies,
 * and lets an administrator edit the login welcome message. applyUserAccess only decides which
 * callbacks to call and with which argument; the window code lives in the callbacks, and run skips
 * an empty one.
 */
#include "shell/ui/ChangeUser.h"

#include "firm/Users.h"
#include "shell/ui/LoginDlg.h"
#include "store/Database.h"

#include <QInputDialog>

namespace shell {

namespace {
// Calls a std::function only when it holds a target and forwards the arguments, so an empty
// callback does nothing instead of throwing std::bad_function_call.
template <typename F, typename... Args>
void run(const F &action, Args &&...args)
{
    if (action)
        action(std::forward<Args>(args)...);
}
}  // namespace

void applyUserAccess(const firm::CurrentUser &user, const UserAccessActions &actions, AccessMoment moment)
{
    const bool changeOfUser = moment == AccessMoment::ChangeOfUser;

    run(actions.enableAdministratorMenus, user.administrator);
    run(actions.showBonusHistoryAdd, user.policies == firm::AccessLevel::Total);
    run(actions.applyColourScheme);

    // At start-up only restrictions are applied. The editable branch runs only at a change of
    // user, where a previous user's read-only state must be lifted; for example clients "Lecture
    // seule" followed by a user with "Total".
    if (user.clients != firm::AccessLevel::Total)
        run(actions.makeClientWindowsReadOnly);
    else if (changeOfUser)
        run(actions.makeClientWindowEditable);

    if (user.policies != firm::AccessLevel::Total)
        run(actions.setPolicyWindowReadOnly, true);
    else if (changeOfUser)
        run(actions.setPolicyWindowReadOnly, false);

    // Last of the menus: it decides Compta whatever the administrator flag said.
    run(actions.enableAccountingMenus, user.accounting == firm::AccessLevel::Total);

    if (changeOfUser)
        run(actions.refreshClientScreens);
}

bool changeWelcomeMessage(store::Database &db, QWidget *parent)
{
    if (!firm::session().currentUser.administrator) {
        UserPrompts::error(parent, QStringLiteral("Seul un administrateur peut changer le message d'accueil."));
        return false;
    }
    // A store error while reading or writing the message is shown to the user and reported as
    // nothing stored.
    try {
        const QString current = firm::welcomeMessage(db);
        QInputDialog box(parent);
        box.setObjectName(QStringLiteral("InputMessageAccueil"));
        box.setWindowTitle(QStringLiteral("Entrez le nouveau message"));
        box.setLabelText(QStringLiteral("Ancien message : ") + current);
        box.setInputMode(QInputDialog::TextInput);
        // The message is shown in a memo and may hold several lines.
        box.setOption(QInputDialog::UsePlainTextEditForTextInput);
        box.setTextValue(current);
        box.setOkButtonText(QStringLiteral("OK"));
        box.setCancelButtonText(QStringLiteral("Annuler"));
        if (box.exec() != QDialog::Accepted)
            return false;
        firm::setWelcomeMessage(db, box.textValue());
        return true;
    } catch (const store::StoreError &e) {
        UserPrompts::error(parent, e.text());
        return false;
    }
}

}  // namespace shell
