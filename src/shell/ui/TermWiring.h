#pragma once

namespace shell {

class TMainFormArdo;

// Connects the term run's menu entry ("Compta", "Quittancement terme...") to its screen.
void connectTermCommands(TMainFormArdo &main);

}  // namespace shell
