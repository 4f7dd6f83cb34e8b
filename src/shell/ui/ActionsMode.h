#pragma once

namespace shell {

class TMainFormArdo;

// The actions mode reached from the client window: the "?" and the double click of its
// actions page, and its "+" once the action is made, bring the actions window to front on
// that action (on its date for a new one). Called once the client window and the actions
// window exist.
void wireActionsMode(TMainFormArdo &main);

}  // namespace shell
