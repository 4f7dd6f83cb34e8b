#pragma once

#include <QString>

class QWidget;

namespace store {
class Database;
}

// The changes of a client's number and names as the client window offers them: the
// question comes first, then one routine carries the change into every table, then the
// outcome is told. Messages are the program's message dialogs (NeoMessageDlg).

namespace clients::ui {

// A click on the client number: with clients access "Total", asks "Êtes-vous sûr de
// vouloir changer le numéro du client ?" (warning, Yes/No); true when the box may open.
bool confirmClientNumberChange(QWidget *parent = nullptr);

// Which name a click is on.
enum class ClientNameField { Nom, Prenom };

// A click on the name or the first name: with clients access "Total", asks "Êtes-vous sûr
// de vouloir changer le Nom du client ?" (or "le Prénom"); true when the box may open.
bool confirmClientNameChange(ClientNameField field, QWidget *parent = nullptr);

// Leaving the opened number box: RenumberClient from `oldNumber` to the number typed,
// then "Modification du numéro de client terminée"; a refusal ("Numéro déjà utilisé !",
// a text that is no number, ...) is shown and nothing changes. Returns the new number,
// or -1 when the client kept its number.
int renumberClientCommand(store::Database &db, int oldNumber, const QString &typed, QWidget *parent = nullptr);

// Leaving the opened name box: renameClient with the name typed (the account's label and
// the client's policies follow). A refusal is shown. Returns whether the name changed.
bool renameClientCommand(store::Database &db, int number, ClientNameField field, const QString &typed,
                         QWidget *parent = nullptr);

}  // namespace clients::ui
