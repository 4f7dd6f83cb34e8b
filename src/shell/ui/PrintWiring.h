#pragma once

namespace shell {

class TMainFormArdo;

// The menu "Impression": the client and policy sheets of "Client/Police" and the business
// lists of "Polices", "Quittances" and "Divers".
void connectPrintCommands(TMainFormArdo &main);

}  // namespace shell
