#pragma once

class QWidget;

namespace store {
class Database;
}
namespace clients::ui {
struct ClientPageRequests;
}
namespace policies::ui {
struct PolicyPageCommands;
}
namespace claims::ui {
class TMDIChildSinistres;
}

namespace shell {

class TMainFormArdo;

// "Outils" › "Gestion des Maquettes..." opens the templates screen.
void connectLetterCommands(TMainFormArdo &main);

// The letter hooks of the record windows: "@" opens "Nouveau courrier" for the record
// shown, "?" on a letter of a list opens the letter's dialog.
void wireClientLetters(store::Database &db, clients::ui::ClientPageRequests &requests, QWidget *parent);
void wirePolicyLetters(store::Database &db, policies::ui::PolicyPageCommands &commands, QWidget *parent);
void wireClaimLetters(store::Database &db, claims::ui::TMDIChildSinistres &window);

}  // namespace shell
