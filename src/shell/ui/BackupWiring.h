#pragma once

namespace shell {

class TMainFormArdo;

// Connects "Administration" › "Sauvegarde" › "Tables", "Archives" and "Courriers" to the
// backup screen, and the support entries ("Envoyer une sauvegarde...", "Envoyer une
// capture d'écran...", "Options du FTP...") to theirs.
void connectBackupCommands(TMainFormArdo &main);

}  // namespace shell
