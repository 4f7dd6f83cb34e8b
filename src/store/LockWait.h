#pragma once

#include <functional>

namespace store {

// Told when a statement starts waiting for tables that another connection holds (true)
// and when that wait is over, whether the tables came free or the wait gave up (false).
// The window program shows a wait cursor, ardo-admin a line on a terminal. One observer
// for the process; none by default.
void setLockWaitObserver(std::function<void(bool waiting)> observer);
void notifyLockWait(bool waiting);

// Installs the observer of a command-line program: one line on standard error, when it
// is a terminal, as a wait starts ("Tables occupées par un autre poste : attente…").
void printLockWaitsOnTerminal();

// The default wait, in seconds, when neither the [Base] section (AttenteVerrous=) nor the
// ARDANE_LOCK_WAIT environment variable sets one.
constexpr int DefaultLockWaitSeconds = 30;

}  // namespace store
