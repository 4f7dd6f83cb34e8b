#pragma once

namespace shell {

class TMainFormArdo;

// Connects the general ledger's menu entries ("Compta": chart of accounts, the four
// statements of "Edition", "Opérations diverses", the FEC export; "Listes et codes": the
// company list) to their screens.
void connectLedgerCommands(TMainFormArdo &main);

}  // namespace shell
