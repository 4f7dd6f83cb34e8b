#pragma once

#include <optional>

class QString;
class QWidget;

namespace store {
class Database;
}

namespace claims::ui {

// "Année du sinistre": the year of a new claim, the current year proposed. Nothing when
// cancelled, when the text is not a four-digit year ("L'année saisie n'est pas
// correcte") or when the user does not confirm a year after the current one.
std::optional<int> askClaimYear(QWidget *parent);

// The creation of a claim for the policy, once the policy screen's question is answered:
// the year asked, then the claim created. Returns its serial, 0 when nothing was created
// (the refusal shown).
int createClaimCommand(store::Database &db, const QString &policyNumber, QWidget *parent);

}  // namespace claims::ui
