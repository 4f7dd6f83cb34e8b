#pragma once

namespace shell {

class TMainFormArdo;

// Connects the Archives menu ("&Archiver le fichier actuel", "&Gestion des archives...")
// to the archive moves and to the browser.
void connectArchiveCommands(TMainFormArdo &main);

// "Supprimer l'enregistrement" in the client and policy modes: asks, then moves the
// client or policy in front out to the archives with the type "SUPPR". False when the
// mode is another one (nothing done).
bool deleteCurrentFile(TMainFormArdo &main);

}  // namespace shell
