#pragma once

namespace shell {

class TMainFormArdo;

// Connects the menu entries "Bordereaux Compagnie..." and "Remise de chèques / espèces..."
// (menu "Compta") to their screens.
void connectStatementCommands(TMainFormArdo &main);

}  // namespace shell
