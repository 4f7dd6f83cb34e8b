#pragma once

#include <QString>

class QWidget;

namespace store {
class Database;
}

namespace policies {
class TDataModulePolices;
}

// The policy commands as the user goes through them: every question comes first, then
// one routine does the whole event, then the outcome is told. The messages are the
// program's message dialogs (NeoMessageDlg) and input boxes.

namespace policies::ui {

// Where a creation is started from; it decides the question asked and where the new
// policy's address, account and introducer come from.
enum class CreationOrigin {
    ClientScreen,   // "+" of the client window's policy page: the client's address
    PolicyScreen,   // "+" of the policy window's first page: the current policy's
    Toolbar,        // "Insérer un enregistrement" in the policy mode: the current policy's
};

// Asks "Etes-vous sûr de vouloir créer une nouvelle police pour ce client ?" (or, from
// the toolbar, the warning "Êtes-vous sûr de vouloir créer une nouvelle police ?"), then
// the number: the box "Nouvelle Police" / "N° de police" holds the proposal
// (proposePolicyNumber) and is asked again, with the last answer, while the answer is a
// number a policy has. Cancel, an empty answer or no proposal end without creating.
// Then createPolicy for `clientNumber` (from the client screen) or for the client of
// `currentPolicy` (the two others). Returns the new number, empty when nothing was
// created. With a module, the new policy becomes its current policy with the
// new-policy flag set.
//
// From the toolbar with no current policy (the window of a client that has none yet),
// the policy is made for `clientNumber` with the client's address. `alreadyConfirmed`
// skips the first question (the client window asked it).
QString createPolicyCommand(store::Database &db, CreationOrigin origin, int clientNumber,
                            const QString &currentPolicy, TDataModulePolices *module = nullptr,
                            QWidget *parent = nullptr, bool alreadyConfirmed = false);

// The number box of a creation alone (also for the archive manager when a restored
// policy's number is taken): empty when cancelled or when no number could be proposed
// (the reason then shown). `proposal` skips the counter.
QString askNewPolicyNumber(store::Database &db, QWidget *parent = nullptr, const QString &proposal = {});

// A click on the policy number: with policies access "Total", asks "Êtes-vous sûr de
// vouloir changer le numéro de la police ?" (warning); true when the field may open.
bool confirmPolicyNumberChange(QWidget *parent = nullptr);

// Leaving the opened number field with `newNumber`: renames the module's current policy
// and shows "Modification du numéro de polices terminée", or the refusal ("Numéro déjà
// utilisé !", ...), the policy keeping its number. A user whose policies access is not
// "Total" changes nothing. Returns whether the number changed.
bool renameCurrentPolicyCommand(TDataModulePolices &module, const QString &newNumber, QWidget *parent = nullptr);

// "Migration de la police vers un autre client...": the questions of the migration (the
// policy, the new client's number, that client's name, whether the receipts move), then
// migratePolicy and "Changement de Client effectué". Returns the number the former
// record took ("X" + number), empty when nothing changed.
QString migratePolicyCommand(store::Database &db, const QString &policyNumber, QWidget *parent = nullptr);

}  // namespace policies::ui
