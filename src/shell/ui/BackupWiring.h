#pragma once

namespace shell {

class TMainFormArdo;

// Connects "Administration" › "Sauvegarde" › "Tables", "Archives" and "Courriers" to the
// backup screen.
void connectBackupCommands(TMainFormArdo &main);

}  // namespace shell
