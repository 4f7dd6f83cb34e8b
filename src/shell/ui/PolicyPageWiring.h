#pragma once

#include <QString>

namespace shell {

class TMainFormArdo;

// Connects the policy window and what it asks of the other windows: the client window's
// "+" of its policies page (a first policy for the client in front, then the policy
// window on it), and the menu entries of the policy window's own dialogs. The policy
// window knows nothing of the floors above it; this file does the joining.
void wirePolicyPages(TMainFormArdo &window);

// The creation the client window asks for, its question already answered: the number
// box, the policy for `clientNumber` with the client's address, then the policy window
// in front on it as a new policy, with the fraction warning. Returns the new number,
// empty when nothing was created.
QString createPolicyFromClientWindow(TMainFormArdo &window, int clientNumber);

}  // namespace shell
