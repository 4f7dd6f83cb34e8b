#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace store {
class Database;
class Table;
}

namespace policies {

// The policy file's cursors and the rules of the tables:
//
//   polices (every policy, the policy window's order) ─┬─ policyClient   (CLIENTS by NUM_CLIENT)
//                                                      ├─ garanties, avenants, historiqueAvts,
//                                                      │  historiqueBonus, pollicit (NUM_POLICE)
//   clientPolicies (POLICES of one client: of the current policy's client, or of the
//                   client window's client once followClients() was called)
//   apporteurs, pollicitations (codes_cab.POLLICITATION by NUM_SERIE)
//
// Hooks: putting a policy in edit state stamps DATE_MODIF with today; posting a policy
// refuses a FRACTION that is not 1, 2, 3, 4, 6 or 12 (an empty one is left for the screen's
// warning), a number changed through the cursor (renaming is renamePolicy, which carries
// the number into every table) and, for a new row, a number a live or archived policy has;
// a policy cannot be deleted through these cursors (it leaves the live tables by the
// archive move); a new amendment takes the policy's highest NUM_MVT + 1; a bonus-history
// year of one or two digits takes its century (fullBonusYear) when its row is posted. Every post and
// delete needs policies access "Total". Every insert, post and delete is written to the
// event journal under "Polices" with the texts of the tables ("Insertion police", ...,
// "Suppression garantie").
//
// While the new-policy flag is set (a creation command made the policy current), a change
// of PRIME_TTC_FRA, FRAIS_DOSSIER, FRAIS_ECHEANCE or MONTANT_POLLICITATION of the policy
// being edited recomputes PRIME_TTC_COMPT. The flag drops as soon as another policy
// becomes current.
class TDataModulePolices : public QObject
{
    Q_OBJECT

public:
    explicit TDataModulePolices(store::Database &db, QObject *parent = nullptr);
    ~TDataModulePolices() override;

    store::Database &database() const { return m_db; }

    void open();
    void close();

    store::Table &polices() const { return *m_polices; }
    store::Table &policyClient() const { return *m_policyClient; }
    store::Table &clientPolicies() const { return *m_clientPolicies; }
    store::Table &garanties() const { return *m_garanties; }
    store::Table &avenants() const { return *m_avenants; }
    store::Table &historiqueAvts() const { return *m_historiqueAvts; }
    store::Table &historiqueBonus() const { return *m_historiqueBonus; }
    store::Table &pollicit() const { return *m_pollicit; }
    store::Table &apporteurs() const { return *m_apporteurs; }
    store::Table &pollicitations() const { return *m_pollicitations; }

    // The client's policy list follows the client window's cursor (client mode), or the
    // current policy's client (policy mode, the default).
    void followClients(store::Table &clients);
    void followPolicyClient();

    // The three orders of the client's policy list.
    enum class ClientPolicyOrder { ByNumber, ByEffectDate, BySituation };
    void setClientPoliciesOrder(ClientPolicyOrder order);

    // Makes policy `number` current (ignoring case); with `newPolicy`, sets the
    // new-policy flag for it. False when no live policy has that number (the flag is then
    // left down).
    bool showPolicy(const QString &number, bool newPolicy = false);
    bool isNewPolicy() const { return m_newPolicySerial >= 0; }

    // The policy window of a client that has no policy yet: the policy cursor holds only
    // that client's policies (none, so every policy field is empty) and the client cursor
    // stands on the client. It lasts until showPolicy() or leaveClientWithoutPolicy().
    // clientWithoutPolicy() is that client's number, 0 outside that state.
    void showClientWithoutPolicy(int clientNumber);
    void leaveClientWithoutPolicy();
    int clientWithoutPolicy() const { return m_clientWithoutPolicy; }

    // The premium relation of the field just left (PRIME_NETTE_AN, PRIME_NETTE_FRA,
    // PRIME_TTC_AN or PRIME_TTC_FRA) on the policy being edited: the other side of the
    // pair, when it is 0, takes the amount divided or multiplied by FRACTION (rounded to
    // four decimals). Nothing changes while FRACTION is not an allowed one. Returns
    // whether a field changed.
    bool applyPremiumRelation(const QString &leftField);

    // The family of the current policy becomes `family` (a code of FAMILLE_PRODUITS, any
    // case; empty to clear it): the policy is posted with it and its guarantees replaced
    // by the family's defaults, in one transaction. When FRAIS_ECHEANCE is 0 it takes the
    // family's FRAIS_ECH. Refused for an unknown family. Nothing happens when the family
    // does not change.
    void changeFamily(const QString &family);

    // The family of the current policy was just written by the code picker, changing from
    // `formerFamily`: its default guarantees replace the policy's, and FRAIS_ECHEANCE, when
    // 0, takes the family's fees; one transaction.
    void familyPicked(const QString &formerFamily);

    // "N° Client" was left: the number in the policy's buffer must be the client the
    // policy belongs to (its names NOM, PRENOM, NOM2, PRENOM2 are then read again from
    // the client, and the policy posted). Any other number is put back and refused: with
    // "Numéro de client inexistant" when no live client has it, otherwise with the way to
    // move a policy (the migration), which carries its account and receipts.
    void applyTypedClientNumber();

    // A field saved as it is typed (MRQ_BIEN, RISQUE, FRACTION; COMPAGNIE and SITUATION
    // when chosen in their list): written and the policy posted at once. A FRACTION that
    // may not be stored is kept in the buffer, unposted, for the warning on leaving.
    void saveFieldNow(const QString &field, const QVariant &value);

    // The pollicitation code of the current policy: MONTANT_POLLICITATION takes the code's
    // VALEUR, and the policy is posted. An empty code empties both. Refused for a code
    // that is not in the list.
    void setPollicitationCode(const QString &code);

    // Renames the current policy (renamePolicy) and re-reads the cursors on it.
    void renameCurrentPolicy(const QString &newNumber);

    // The warning the policy screen shows for the current policy's fraction, empty when
    // there is nothing to say.
    QString fractionWarning() const;

private:
    using TablePtr = std::unique_ptr<store::Table>;
    TablePtr makeTable(const QString &database, const QString &table);
    void installHooks();
    void installPolicyHooks(store::Table &t);
    void followNewPolicyTotals(const QString &field);
    void refreshDetails();

    store::Database &m_db;
    TablePtr m_polices;
    TablePtr m_policyClient;
    TablePtr m_clientPolicies;
    TablePtr m_garanties;
    TablePtr m_avenants;
    TablePtr m_historiqueAvts;
    TablePtr m_historiqueBonus;
    TablePtr m_pollicit;
    TablePtr m_apporteurs;
    TablePtr m_pollicitations;
    qint64 m_newPolicySerial = -1;
    bool m_computingTotal = false;
    int m_clientWithoutPolicy = 0;
};

}  // namespace policies
