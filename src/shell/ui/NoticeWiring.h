#pragma once

namespace shell {

class TMainFormArdo;

// Connects "Impression", "Avis d'échéance..." and "Rappel Avis d'échéance..." to the
// notice screen.
void connectNoticeCommands(TMainFormArdo &main);

}  // namespace shell
