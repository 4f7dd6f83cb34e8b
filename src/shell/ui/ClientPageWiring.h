#pragma once

namespace shell {

class TMainFormArdo;

// Gives the client window's pages the receipt, settlement, deposit and account dialogs
// they open, and leads its policy requests to the policy window. Called once the client
// window exists.
void wireClientPages(TMainFormArdo &main);

}  // namespace shell
