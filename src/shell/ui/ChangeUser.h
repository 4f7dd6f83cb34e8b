#pragma once

#include "firm/Session.h"

#include <functional>

class QWidget;

namespace store {
class Database;
}

namespace shell {

// What the logged-in user's rights change on the main window. Each action is the main
// window's; an action left empty is skipped (a window that does not exist yet).
struct UserAccessActions {
    // Menus Compta, ListesEtCodes, Administration and Archives: enabled for an
    // administrator only (Compta then follows enableAccountingMenus).
    std::function<void(bool enabled)> enableAdministratorMenus;
    // The "+" button of the policy window's bonus history.
    std::function<void(bool visible)> showBonusHistoryAdd;
    // The user's colour scheme on every window.
    std::function<void()> applyColourScheme;
    // The data controls with tag 0 of the client, family, relations, banks and links
    // windows become read-only.
    std::function<void()> makeClientWindowsReadOnly;
    // The data controls with tag 0 of the client window become editable again (the four
    // other windows keep their state).
    std::function<void()> makeClientWindowEditable;
    // The data controls with tag 0 of the policy window.
    std::function<void(bool readOnly)> setPolicyWindowReadOnly;
    // Menu Compta and Impression's "Polices", "Quittances" and "Divers"; runs after
    // enableAdministratorMenus and decides Compta's final state.
    std::function<void(bool enabled)> enableAccountingMenus;
    // The client window's screens re-read (controls detached, the active window's main
    // table re-read, controls attached again).
    std::function<void()> refreshClientScreens;
};

enum class AccessMoment {
    StartUp,        // after the first login: only restrictions, nothing to re-read
    ChangeOfUser,   // after "Changement d'utilisateur": rights may widen as well
};

// Applies `user`'s rights in this order: administrator menus; the bonus history's "+"
// (policies "Total" only); the colour scheme; clients other than "Total" make the client
// windows read-only, "Total" (at a change of user) the client window editable; policies
// likewise for the policy window; the accounting menus (accounting "Total" only, at
// start-up as at a change of user); at a change of user, the client screens re-read.
// "Aucun" restricts at least as much as "Lecture seule".
void applyUserAccess(const firm::CurrentUser &user, const UserAccessActions &actions, AccessMoment moment);

// "Changer le message d'accueil de login...": an input box "Entrez le nouveau message"
// with the prompt "Ancien message : " and the current message; the answer is stored.
// Cancelled, the message stays as it is. Administrators only (others get a message).
// Returns whether a message was stored.
bool changeWelcomeMessage(store::Database &db, QWidget *parent = nullptr);

}  // namespace shell
