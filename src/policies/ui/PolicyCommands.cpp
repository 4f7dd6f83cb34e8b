/*
 * Runs the policy commands as the user meets them: each command first asks its confirmations and
 * inputs through the program's message and input boxes, then calls one policy routine, then
 * reports the outcome. The three helpers in the anonymous namespace wrap NeoMessageDlg for an
 * error, an information and a yes/no question. askNewPolicyNumber is used by the creation command
 * and can also be called alone. Creation and migration call requirePoliciesWrite first, while
 * renaming and the number-change question test canWritePolicies. Any store::StoreError is shown in
 * the error box instead of escaping, and an empty string or false means nothing was changed.
 */
#include "policies/ui/PolicyCommands.h"

#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/RoutinesPolices.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QInputDialog>

namespace policies::ui {

namespace {

using controls::NeoDlgType;

void showError(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

void showInformation(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Information"), message, {QStringLiteral("OK")}, NeoDlgType::Information,
                            0, 0);
}

// The result is the index of the button pressed, so only 0, the first button "Oui", counts as yes.
// Any other result counts as no. The warning type also changes the caption to "Avertissement".
bool askYesNo(const QString &question, NeoDlgType type)
{
    const QString caption =
        type == NeoDlgType::Warning ? QStringLiteral("Avertissement") : QStringLiteral("Confirmation");
    return controls::NeoMessageDlg(caption, question, {QStringLiteral("Oui"), QStringLiteral("Non")}, type, 0, 1) == 0;
}

using controls::InputQuery;


}  // namespace

QString askNewPolicyNumber(store::Database &db, QWidget *parent, const QString &proposal)
{
    QString answer = proposal;
    // With no proposal from the caller, the counter proposes a number. If it fails, its message is
    // shown and the empty result tells the caller that no number could be had.
    if (answer.isEmpty()) {
        try {
            answer = proposePolicyNumber(db);
        } catch (const store::StoreError &e) {
            showError(e.text());
            return {};
        }
    }
    // Asked again, with the last answer, while it names a policy that exists.
    for (;;) {
        // The box is prefilled with `answer`. On a second round this is the number just refused,
        // so the user can correct it rather than retype it.
        if (!InputQuery(parent, QStringLiteral("InputNumeroPolice"), QStringLiteral("Nouvelle Police"),
                      QStringLiteral("N° de police"), answer))
            return {};
        answer = answer.trimmed();
        // An empty answer also ends the loop and is returned as is, so callers treat it like a
        // cancel. A used number loops back to the box without any message.
        if (answer.isEmpty() || !isPolicyNumberUsed(db, answer, true))
            return answer;
    }
}

QString createPolicyCommand(store::Database &db, CreationOrigin origin, int clientNumber, const QString &currentPolicy,
                            TDataModulePolices *module, QWidget *parent, bool alreadyConfirmed)
{
    try {
        requirePoliciesWrite();
        // A toolbar or policy-screen creation with a blank current policy falls back to the client
        // path. For example, Toolbar with "" uses `clientNumber` and sets no addressFromPolicy.
        const bool fromClient = origin == CreationOrigin::ClientScreen || currentPolicy.trimmed().isEmpty();
        const int client = fromClient ? clientNumber : clientOfPolicy(db, currentPolicy);
        // A client number of 0 or less, or one that clientIdentity cannot find, stops the command
        // before any question is asked.
        if (client <= 0 || !clientIdentity(db, client)) {
            showError(QStringLiteral("Aucun client n'est sélectionné : créez d'abord le client, puis sa police."));
            return {};
        }
        // `alreadyConfirmed` short-circuits both questions. Only the toolbar path asks the warning
        // wording; the other two origins ask the confirmation wording.
        const bool sure =
            alreadyConfirmed
            || (origin == CreationOrigin::Toolbar
                ? askYesNo(QStringLiteral("Êtes-vous sûr de vouloir créer une nouvelle police ?"), NeoDlgType::Warning)
                : askYesNo(QStringLiteral("Etes-vous sûr de vouloir créer une nouvelle police pour ce client ?"),
                           NeoDlgType::Confirmation));
        if (!sure)
            return {};
        const QString number = askNewPolicyNumber(db, parent);
        if (number.isEmpty())
            return {};
        NewPolicy policy;
        policy.clientNumber = client;
        policy.number = number;
        // Only the policy-screen and toolbar paths that have a current policy copy its address.
        // The client path leaves addressFromPolicy at its default.
        if (!fromClient)
            policy.addressFromPolicy = currentPolicy;
        const QString created = createPolicy(db, policy);
        // The module shows the number that createPolicy returns, not the number the user typed.
        if (module)
            module->showPolicy(created, true);
        return created;
    } catch (const store::StoreError &e) {
        showError(e.text());
        return {};
    }
}

bool confirmPolicyNumberChange(QWidget *)
{
    // A user without write rights gets false at once, with no question asked. The parent argument
    // is not used.
    if (!firm::session().currentUser.canWritePolicies())
        return false;
    return askYesNo(QStringLiteral("Êtes-vous sûr de vouloir changer le numéro de la police ?"), NeoDlgType::Warning);
}

bool renameCurrentPolicyCommand(TDataModulePolices &module, const QString &newNumber, QWidget *)
{
    if (!firm::session().currentUser.canWritePolicies())
        return false;
    store::Table &p = module.polices();
    // Nothing is done, and false is returned, when the table is closed, has no current record, or
    // the trimmed new number equals the stored one.
    if (!p.isOpen() || p.bookmark() < 0 || p.text(QStringLiteral("NUM_POLICE")) == newNumber.trimmed())
        return false;
    try {
        module.renameCurrentPolicy(newNumber);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return false;
    }
    showInformation(QStringLiteral("Modification du numéro de polices terminée"));
    return true;
}

QString migratePolicyCommand(store::Database &db, const QString &policyNumber, QWidget *parent)
{
    try {
        requirePoliciesWrite();
        const QString number = policyNumber.trimmed();
        // A blank number, or one that names no policy, raises a refusal. The catch below turns it
        // into the error box and an empty result.
        if (number.isEmpty() || !isPolicyNumberUsed(db, number, false))
            throw store::refusal(QStringLiteral("Aucune police n'est sélectionnée."));
        if (!askYesNo(QStringLiteral("Vous êtes sur la police n°") + number + QStringLiteral(" !\n")
                          + QStringLiteral("Cette police va être affectée à un autre client.\n")
                          + QStringLiteral("Continuer ?"),
                      NeoDlgType::Confirmation))
            return {};

        QString typed;
        if (!InputQuery(parent, QStringLiteral("InputNouveauClient"), QStringLiteral("Nouveau client"),
                      QStringLiteral("Entrez le numéro du nouveau client"), typed))
            return {};
        bool isNumber = false;
        // Text that is not an integer skips the lookup and leaves `client` empty, so it gets the
        // same "Numéro de client inexistant" message as an unknown number.
        const int clientNumber = typed.trimmed().toInt(&isNumber);
        const std::optional<ClientIdentity> client =
            isNumber ? clientIdentity(db, clientNumber) : std::optional<ClientIdentity>();
        if (!client) {
            showError(QStringLiteral("Numéro de client inexistant"));
            return {};
        }
        if (!askYesNo(QStringLiteral("Vous avez choisi le Client n°") + QString::number(clientNumber)
                          + QStringLiteral(" !,\n") + QStringLiteral("Nom : ") + client->nom + QStringLiteral(" - ")
                          + client->prenom + QStringLiteral("\nContinuer ?"),
                      NeoDlgType::Confirmation))
            return {};

        const int receipts = controls::NeoMessageDlg(
            QStringLiteral("Confirmation"),
            QStringLiteral("Migrer les quittances - Assurez vous que les quittances sont Impayées ?"),
            {QStringLiteral("Oui"), QStringLiteral("Non"), QStringLiteral("Annuler")}, NeoDlgType::Confirmation, 0, 2);
        // Button index 0 ("Oui") moves the receipts and 1 ("Non") keeps them. Index 2 ("Annuler")
        // or any other result cancels the whole migration.
        if (receipts != 0 && receipts != 1)
            return {};

        // `receipts == 0` becomes the flag for moving the receipts. The returned former number is
        // passed back to the caller unchanged.
        const QString former = migratePolicy(db, number, clientNumber, receipts == 0);
        showInformation(QStringLiteral("Changement de Client effectué"));
        return former;
    } catch (const store::StoreError &e) {
        showError(e.text());
        return {};
    }
}

}  // namespace policies::ui
