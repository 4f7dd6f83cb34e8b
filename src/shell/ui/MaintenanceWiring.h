#pragma once

namespace shell {

class TMainFormArdo;

// Connects "Administration" › "Compactage des tables" to its screen; "Restructurer les
// tables" stays disabled.
void connectMaintenanceCommands(TMainFormArdo &main);

}  // namespace shell
