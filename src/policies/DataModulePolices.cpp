/*
 * Builds the policy module's cursors and links each dependent cursor to the policy cursor
 * m_polices: the client cursor and the client-policy list follow it through NUM_CLIENT, and the
 * five detail tables follow it through NUM_POLICE. Hooks on these cursors check access rights and
 * policy numbers before rows are posted or deleted. The public commands act on the current row of
 * m_polices. Each one checks that a row is current, opens an edit only when none is open, posts,
 * and on failure cancels only the edit it opened itself. m_newPolicySerial, m_computingTotal and
 * m_clientWithoutPolicy carry state between these calls.
 */
#include "policies/DataModulePolices.h"

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "policies/PolicyChanges.h"
#include "policies/Pollicitations.h"
#include "policies/RoutinesPolices.h"
#include "reference/CodeTables.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/Table.h"

#include <QDate>

namespace policies {

using store::Money;
using store::StoreError;
using store::Table;

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

const QString NumPolice = QStringLiteral("NUM_POLICE");
const QString NumClient = QStringLiteral("NUM_CLIENT");

// Insert counts as editing too, so callers that call edit() only when this is false never call it
// on a row that is being inserted.
bool isEditing(const Table &t) { return t.state() == Table::State::Edit || t.state() == Table::State::Insert; }

void requireCurrentPolicy(Table &t)
{
    // A closed cursor, or a browsing cursor whose bookmark is negative (no row under it), is
    // refused. A row in edit or insert state always passes.
    if (!t.isOpen() || (t.state() == Table::State::Browse && t.bookmark() < 0))
        throw store::refusal(s("Aucune police n'est sélectionnée."));
}

Money amountOf(const Table &t, const QString &field) { return Money::fromDouble(t.value(field).toDouble()); }

// The field that a premium field forms its relation with, and whether the field left is
// the annual one.
struct PremiumPair {
    // Field names of one pair: applyPremiumRelation matches the field just left against both
    // names, without regard to case, and writes the other one.
    const char *annual;
    const char *term;
};
// Two pairs, net and all-taxes-included premium, each giving the annual field and its per-term
// counterpart.
constexpr PremiumPair premiumPairs[] = {{"PRIME_NETTE_AN", "PRIME_NETTE_FRA"}, {"PRIME_TTC_AN", "PRIME_TTC_FRA"}};

}  // namespace

// m_polices and m_clientPolicies are two cursors on the same POLICES table with different indexes.
// Only m_polices acts as master here; m_clientPolicies can later be moved to another master.
TDataModulePolices::TDataModulePolices(store::Database &db, QObject *parent)
    : QObject(parent), m_db(db)
{
    const QString polices = QStringLiteral("polices");
    m_polices = makeTable(polices, QStringLiteral("POLICES"));
    m_polices->setIndexName(QStringLiteral("ORD_NUM_POLICE"));

    m_policyClient = makeTable(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
    m_policyClient->setIndexName(QStringLiteral("IDX_NUM_CLIENT"));
    // Both key sides are NUM_CLIENT, so the client cursor stays on the client of the current
    // policy.
    m_policyClient->setMaster(m_polices.get(), NumClient, NumClient);

    m_clientPolicies = makeTable(polices, QStringLiteral("POLICES"));
    m_clientPolicies->setIndexName(QStringLiteral("ORD_NUM_CLIENT_DATE_EFFET"));
    // This is the default policy mode. followClients() later replaces this master with the client
    // window's cursor.
    m_clientPolicies->setMaster(m_polices.get(), NumClient, NumClient);

    m_garanties = makeTable(polices, QStringLiteral("GARANTIES"));
    m_avenants = makeTable(polices, QStringLiteral("AVENANTS"));
    m_historiqueAvts = makeTable(polices, QStringLiteral("HISTORIQUE_AVTS"));
    m_historiqueBonus = makeTable(polices, QStringLiteral("HISTORIQUE_BONUS"));
    m_pollicit = makeTable(polices, QStringLiteral("POLLICIT"));
    // All five detail tables are read in NUM_POLICE order and filtered on the current policy's
    // number.
    for (Table *detail : {m_garanties.get(), m_avenants.get(), m_historiqueAvts.get(), m_historiqueBonus.get(),
                          m_pollicit.get()}) {
        detail->setIndexName(QStringLiteral("ORD_NUM_POLICE"));
        detail->setMaster(m_polices.get(), NumPolice, NumPolice);
    }

    m_apporteurs = makeTable(polices, QStringLiteral("APPORTEURS"));
    m_apporteurs->setIndexName(QStringLiteral("ORD_CODE"));
    m_pollicitations = makeTable(QStringLiteral("codes_cab"), QStringLiteral("POLLICITATION"));
    m_pollicitations->setIndexName(QStringLiteral("NUM_SERIE"));

    // Runs after every table exists, because the hooks take the tables' pointers.
    installHooks();

    // The flag belongs to one policy: any other current policy drops it.
    connect(m_polices.get(), &Table::currentChanged, this, [this] {
        // The flag holds a bookmark, not a number, so it matches only the row that showPolicy()
        // recorded.
        if (m_newPolicySerial >= 0 && m_polices->bookmark() != m_newPolicySerial)
            m_newPolicySerial = -1;
    });
    // Every field change of the policy cursor comes here. followNewPolicyTotals does its own
    // filtering.
    connect(m_polices.get(), &Table::fieldChanged, this, &TDataModulePolices::followNewPolicyTotals);
}

TDataModulePolices::~TDataModulePolices()
{
    // Members are destroyed before the QObject base breaks its connections, so this cuts the links
    // from m_polices first. Otherwise the lambda and slot could run on a module that is partly
    // destroyed.
    disconnect(m_polices.get(), nullptr, this, nullptr);
}

TDataModulePolices::TablePtr TDataModulePolices::makeTable(const QString &database, const QString &table)
{
    return std::make_unique<Table>(m_db, database, table);
}

void TDataModulePolices::installPolicyHooks(Table &t)
{
    t.setEventTexts(s("Polices"), s("Insertion police"), s("Modification police"), s("Suppression police"));
    // The stamp is written each time the row enters edit state, even if nothing is changed
    // afterwards.
    t.afterEdit = [](Table &row) { row.setValue(QStringLiteral("DATE_MODIF"), QDate::currentDate()); };
    // Checks run in this order: access, then FRACTION, then the number. For an edit, the stored
    // NUM_POLICE and NUM_CLIENT are read again by NUM_SERIE, so a value changed in the buffer is
    // caught even though the cursor shows the new one.
    t.beforePost = [this](Table &row) {
        requirePoliciesWrite();
        const QVariant fraction = row.value(QStringLiteral("FRACTION"));
        // A null FRACTION is not checked here; it is left for fractionWarning().
        if (!fraction.isNull() && needsFractionWarning(fraction))
            throw store::refusal(refusedFractionMessage(fraction));

        const QString number = row.text(NumPolice).trimmed();
        if (row.state() == Table::State::Insert) {
            if (number.isEmpty())
                throw store::refusal(s("Le numéro de police ne peut être vide."));
            if (isPolicyNumberUsed(m_db, number, true))
                throw store::refusal(s("Numéro déjà utilisé !"));
            // An insert stops here, so the comparisons with stored values below apply only to rows
            // that already exist.
            return;
        }
        const QVariant before = m_db.scalar(QStringLiteral("SELECT NUM_POLICE FROM polices.POLICES WHERE NUM_SERIE = ?"),
                                            {row.value(QStringLiteral("NUM_SERIE"))});
        // The comparison is made only when a stored value came back for this NUM_SERIE.
        if (before.isValid() && before.toString() != row.text(NumPolice))
            throw store::refusal(s("Le numéro d'une police se change par « Modification du numéro de police », qui "
                                   "le reporte dans toutes les tables où il figure."));
        const QVariant client = m_db.scalar(QStringLiteral("SELECT NUM_CLIENT FROM polices.POLICES WHERE NUM_SERIE = ?"),
                                            {row.value(QStringLiteral("NUM_SERIE"))});
        if (client.isValid() && client.toInt() != row.integer(NumClient))
            throw store::refusal(s("Une police change de client par « Migration de la police vers un autre client... » "
                                   "(menu Outils), qui emporte son compte et ses quittances."));
    };
    // The access check comes first, so a user without write access gets that refusal. Every other
    // user gets the message below, so no delete through a policy cursor ever succeeds.
    t.beforeDelete = [](Table &) {
        requirePoliciesWrite();
        throw store::refusal(s("Une police quitte le fichier par « Supprimer l'enregistrement » ou par "
                               "l'archivage, qui la déplacent dans les archives."));
    };
}

void TDataModulePolices::installHooks()
{
    // Both cursors on POLICES get the same hooks, so editing from the client's policy list follows
    // the same rules.
    installPolicyHooks(*m_polices);
    installPolicyHooks(*m_clientPolicies);

    // Shared by the detail tables. The hooks set later for historiqueBonus replace it for that
    // table.
    const auto needsWriteAccess = [](Table &) { requirePoliciesWrite(); };
    struct Detail {
        Table *table;
        const char *what;   // as the journal names it; nothing for POLLICIT
    };
    const Detail details[] = {{m_garanties.get(), "garantie"},
                              {m_avenants.get(), "avenant"},
                              {m_historiqueAvts.get(), "histo avts"},
                              {m_historiqueBonus.get(), "histo bonus"},
                              {m_pollicit.get(), nullptr}};
    for (const Detail &d : details) {
        d.table->beforePost = needsWriteAccess;
        d.table->beforeDelete = needsWriteAccess;
        // POLLICIT has no text and so gets no event texts.
        if (d.what) {
            const QString what = s(d.what);
            d.table->setEventTexts(s("Polices"), s("Insertion ") + what, s("Modification ") + what,
                                   s("Suppression ") + what);
        }
    }
    // A bonus year typed on one or two digits takes its century when the row is saved.
    m_historiqueBonus->beforePost = [](Table &t) {
        // This replaces the generic hook set in the loop above, so it has to repeat the access
        // check itself.
        requirePoliciesWrite();
        const QString typed = t.text(QStringLiteral("ANNEE"));
        const QString full = fullBonusYear(typed);
        // The field is written only when the year actually gains a century, so a full year causes
        // no extra field change.
        if (full != typed)
            t.setValue(QStringLiteral("ANNEE"), full);
    };
    m_avenants->afterInsert = [this](Table &t) {
        // Numbering is per policy and counts only stored rows. For example, movements 1, 2 and 5
        // give 6, and a policy with none gives COALESCE 0 + 1 = 1.
        const QVariant next = m_db.scalar(
            QStringLiteral("SELECT COALESCE(MAX(NUM_MVT), 0) + 1 FROM polices.AVENANTS WHERE NUM_POLICE = ? COLLATE FR"),
            {t.value(NumPolice)});
        t.setValue(QStringLiteral("NUM_MVT"), next.toInt());
    };

    // Posting a client from the policy screen needs client rights, not policy rights.
    m_policyClient->beforePost = [](Table &) { clients::requireClientsWrite(); };
    m_policyClient->beforeDelete = [](Table &) {
        throw store::refusal(s("Un client ne peut être supprimé depuis la fiche police."));
    };
    m_policyClient->setEventTexts(s("Clients"), s("Insertion client"), s("Modification client"),
                                  s("Suppression client"));

    const auto listsOnly = [](Table &) {
        // Decided by the current session user each time a row is posted or deleted.
        if (!reference::mayMaintainLists(firm::session().currentUser))
            throw store::refusal(reference::listsRefusedMessage());
    };
    for (Table *list : {m_apporteurs.get(), m_pollicitations.get()}) {
        list->beforePost = listsOnly;
        list->beforeDelete = listsOnly;
    }
}

void TDataModulePolices::open()
{
    // The master opens first, then the cursors that follow it.
    for (Table *t : {m_polices.get(), m_policyClient.get(), m_clientPolicies.get(), m_garanties.get(),
                     m_avenants.get(), m_historiqueAvts.get(), m_historiqueBonus.get(), m_pollicit.get(),
                     m_apporteurs.get(), m_pollicitations.get()})
        t->open();
}

void TDataModulePolices::close()
{
    // The reverse of open(): the dependent cursors close before their master.
    for (Table *t : {m_pollicitations.get(), m_apporteurs.get(), m_pollicit.get(), m_historiqueBonus.get(),
                     m_historiqueAvts.get(), m_avenants.get(), m_garanties.get(), m_clientPolicies.get(),
                     m_policyClient.get(), m_polices.get()})
        t->close();
}

void TDataModulePolices::followClients(Table &clients)
{
    // Only clientPolicies moves. policyClient stays linked to the policy cursor.
    m_clientPolicies->setMaster(&clients, NumClient, NumClient);
}

void TDataModulePolices::followPolicyClient()
{
    m_clientPolicies->setMaster(m_polices.get(), NumClient, NumClient);
}

void TDataModulePolices::setClientPoliciesOrder(ClientPolicyOrder order)
{
    // The master is read before the index changes and set again afterwards, so the NUM_CLIENT link
    // is kept under the new index. Without a master, only the index changes.
    Table *master = m_clientPolicies->master();
    switch (order) {
    case ClientPolicyOrder::ByNumber:
        m_clientPolicies->setIndexName(QStringLiteral("ORD_NUM_CLIENT_NUM_POLICE_DATE_EFFET"));
        break;
    case ClientPolicyOrder::ByEffectDate:
        m_clientPolicies->setIndexName(QStringLiteral("ORD_NUM_CLIENT_DATE_EFFET"));
        break;
    case ClientPolicyOrder::BySituation:
        m_clientPolicies->setIndexName(QStringLiteral("ORD_NUM_CLIENT_SITUATION"));
        break;
    }
    if (master)
        m_clientPolicies->setMaster(master, NumClient, NumClient);
}

bool TDataModulePolices::showPolicy(const QString &number, bool newPolicy)
{
    // The flag is cleared first, so a failed search leaves it down.
    m_newPolicySerial = -1;
    if (!m_polices->isOpen())
        m_polices->open();
    m_polices->checkBrowse();
    // Removes the one-client filter. Without this, the search below could only find that client's
    // policies.
    leaveClientWithoutPolicy();
    // The policy may have been written by a routine since the cursor read its range.
    m_polices->refresh();
    // The number is trimmed and compared without case. Returning false leaves the cursor wherever
    // locate left it.
    if (!m_polices->locate(NumPolice, number.trimmed(), Table::CaseInsensitive))
        return false;
    if (newPolicy)
        m_newPolicySerial = m_polices->bookmark();
    return true;
}

void TDataModulePolices::showClientWithoutPolicy(int clientNumber)
{
    m_newPolicySerial = -1;
    if (!m_polices->isOpen())
        m_polices->open();
    m_polices->checkBrowse();
    m_clientWithoutPolicy = clientNumber;
    // The filter holds the client's own policies: whatever another workstation creates
    // for that client shows here, nothing of another client ever does.
    m_polices->setFilter(QStringLiteral("NUM_CLIENT = %1").arg(clientNumber));
    m_polices->setFiltered(true);
    m_polices->refresh();
    m_polices->first();
    // The link is cut and a range set, so the client cursor stands on the client even though the
    // policy cursor has no row to follow.
    m_policyClient->setLinkEnabled(false);
    m_policyClient->setRange({clientNumber});
    if (m_policyClient->isOpen())
        m_policyClient->refresh();
}

void TDataModulePolices::leaveClientWithoutPolicy()
{
    // 0 means the module is not in this state, so client number 0 cannot be shown this way.
    if (m_clientWithoutPolicy == 0)
        return;
    m_clientWithoutPolicy = 0;
    // Undoes showClientWithoutPolicy step by step: filter off, then range cancelled, then link
    // restored.
    m_polices->setFiltered(false);
    m_polices->setFilter({});
    m_policyClient->cancelRange();
    m_policyClient->setLinkEnabled(true);
    if (m_polices->isOpen())
        m_polices->refresh();
    if (m_policyClient->isOpen())
        m_policyClient->refresh();
}

void TDataModulePolices::followNewPolicyTotals(const QString &field)
{
    static const QStringList terms{QStringLiteral("PRIME_TTC_FRA"), QStringLiteral("FRAIS_DOSSIER"),
                                   QStringLiteral("FRAIS_ECHEANCE"), QStringLiteral("MONTANT_POLLICITATION")};
    Table &p = *m_polices;
    // Acts only on the flagged row while it is being edited. m_computingTotal keeps the writes
    // made below from starting the calculation again.
    if (m_computingTotal || m_newPolicySerial < 0 || p.bookmark() != m_newPolicySerial || !isEditing(p))
        return;
    if (field == QLatin1String("DATE_EFFET")) {
        // A new policy's first term is its effective date.
        p.setValue(QStringLiteral("DERQUIT"), p.value(field));
        return;
    }
    if (!terms.contains(field))
        return;
    m_computingTotal = true;
    // Clears the guard even when perTermTotal or setValue throws.
    const auto done = qScopeGuard([this] { m_computingTotal = false; });
    // The four amounts are passed in the order of the list: term premium, file fees, receipt fees,
    // then pollicitation amount.
    const Money total = perTermTotal(amountOf(p, terms.at(0)), amountOf(p, terms.at(1)), amountOf(p, terms.at(2)),
                                     amountOf(p, terms.at(3)));
    p.setValue(QStringLiteral("PRIME_TTC_COMPT"), total.toDouble());
}

bool TDataModulePolices::applyPremiumRelation(const QString &leftField)
{
    Table &p = *m_polices;
    requireCurrentPolicy(p);
    const PremiumPair *pair = nullptr;
    bool leftIsAnnual = false;
    // For example, "prime_ttc_an" matches the annual name of the second pair. The field is then
    // left PRIME_TTC_AN and the field to fill is PRIME_TTC_FRA.
    for (const PremiumPair &candidate : premiumPairs) {
        if (leftField.compare(QLatin1String(candidate.annual), Qt::CaseInsensitive) == 0) {
            pair = &candidate;
            leftIsAnnual = true;
        } else if (leftField.compare(QLatin1String(candidate.term), Qt::CaseInsensitive) == 0) {
            pair = &candidate;
        }
    }
    if (!pair)
        return false;
    const std::optional<int> fraction = fractionOf(p.value(QStringLiteral("FRACTION")));
    if (!fraction || !isAllowedFraction(*fraction))
        return false;
    const QString left = QLatin1String(leftIsAnnual ? pair->annual : pair->term);
    const QString other = QLatin1String(leftIsAnnual ? pair->term : pair->annual);
    // A counterpart that already holds an amount is never overwritten.
    if (!amountOf(p, other).isZero())
        return false;
    const Money amount = amountOf(p, left);
    const Money result = leftIsAnnual ? termPremiumFromAnnual(amount, *fraction) : annualPremiumFromTerm(amount, *fraction);
    if (result.isZero())
        return false;

    // Access is checked only once a change will really be written, so the cases that return false
    // need no rights.
    requirePoliciesWrite();
    const bool wasEditing = isEditing(p);
    if (!wasEditing)
        p.edit();
    // When the other field is PRIME_TTC_FRA on a new policy, this write also triggers the
    // PRIME_TTC_COMPT recalculation.
    p.setValue(other, result.toDouble());
    if (!wasEditing) {
        try {
            // If the post fails, only the edit opened here is cancelled. An edit the caller had
            // open keeps its buffer.
            p.post();
        } catch (...) {
            p.cancel();
            throw;
        }
    }
    return true;
}

void TDataModulePolices::changeFamily(const QString &family)
{
    requirePoliciesWrite();
    Table &p = *m_polices;
    requireCurrentPolicy(p);
    QString code;
    // A blank family leaves code empty, which clears FAMILLE_PRODUIT. A non-blank family with no
    // stored code is refused.
    if (!family.trimmed().isEmpty()) {
        code = storedFamilyCode(m_db, family);
        if (code.isEmpty())
            throw store::refusal(s("La famille de produits %1 n'existe pas.").arg(family.trimmed()));
    }
    // Compared with the stored spelling of the code, so retyping the current family in another
    // case does nothing.
    if (p.text(QStringLiteral("FAMILLE_PRODUIT")).trimmed() == code)
        return;

    try {
        store::Transaction tx(m_db, {QStringLiteral("polices"), QStringLiteral("configuration"),
                                     QStringLiteral("codes_cab"), QStringLiteral("evenements")});
        p.edit();
        p.setValue(QStringLiteral("FAMILLE_PRODUIT"), code.isEmpty() ? QVariant() : QVariant(code));
        // The family's receipt fees go in only when the policy has none, so an amount already
        // typed is kept.
        if (!code.isEmpty() && amountOf(p, QStringLiteral("FRAIS_ECHEANCE")).isZero())
            p.setValue(QStringLiteral("FRAIS_ECHEANCE"), familyReceiptFees(m_db, code).toDouble());
        p.post();
        applyFamilyDefaultGuarantees(m_db, p.text(NumPolice), code);
        tx.commit();
    } catch (...) {
        p.cancel();
        p.refresh();
        refreshDetails();
        throw;
    }
    refreshDetails();
}

void TDataModulePolices::familyPicked(const QString &formerFamily)
{
    requirePoliciesWrite();
    Table &p = *m_polices;
    requireCurrentPolicy(p);
    // The picker has already written the family, so the row has to leave edit state before the new
    // value is read.
    p.checkBrowse();
    const QString family = p.text(QStringLiteral("FAMILLE_PRODUIT")).trimmed();
    // Unlike changeFamily, the picked code is not looked up before it is used.
    if (family.compare(formerFamily.trimmed(), Qt::CaseInsensitive) == 0)
        return;
    try {
        store::Transaction tx(m_db, {QStringLiteral("polices"), QStringLiteral("configuration"),
                                     QStringLiteral("codes_cab"), QStringLiteral("evenements")});
        if (amountOf(p, QStringLiteral("FRAIS_ECHEANCE")).isZero()) {
            p.edit();
            p.setValue(QStringLiteral("FRAIS_ECHEANCE"), familyReceiptFees(m_db, family).toDouble());
            p.post();
        }
        applyFamilyDefaultGuarantees(m_db, p.text(NumPolice), family);
        tx.commit();
    } catch (...) {
        p.cancel();
        p.refresh();
        refreshDetails();
        throw;
    }
    refreshDetails();
}

void TDataModulePolices::applyTypedClientNumber()
{
    Table &p = *m_polices;
    requireCurrentPolicy(p);
    const QVariant stored = m_db.scalar(QStringLiteral("SELECT NUM_CLIENT FROM polices.POLICES WHERE NUM_SERIE = ?"),
                                        {p.value(QStringLiteral("NUM_SERIE"))});
    // No stored value for this NUM_SERIE: the typed number is left as it is.
    if (!stored.isValid())
        return;
    const int typed = p.integer(NumClient);
    if (typed != stored.toInt()) {
        const bool editing = isEditing(p);
        // The stored client is put back only in an open buffer. Both refusals below follow in
        // either case.
        if (editing)
            p.setValue(NumClient, stored);
        if (!clientIdentity(m_db, typed))
            throw store::refusal(s("Numéro de client inexistant"));
        throw store::refusal(s("La police appartient au client n° %1. Une police change de client par « Migration de "
                               "la police vers un autre client... » (menu Outils), qui emporte son compte et ses "
                               "quittances.")
                                 .arg(stored.toInt()));
    }
    // Reached only when the typed number is the stored one. The names are read again from that
    // client, and empty ones are written as null.
    const std::optional<ClientIdentity> client = clientIdentity(m_db, typed);
    if (!client)
        return;
    requirePoliciesWrite();
    const bool wasEditing = isEditing(p);
    if (!wasEditing)
        p.edit();
    try {
        const auto orNull = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
        p.setValue(QStringLiteral("NOM"), orNull(client->nom));
        p.setValue(QStringLiteral("PRENOM"), orNull(client->prenom));
        p.setValue(QStringLiteral("NOM2"), orNull(client->nom2));
        p.setValue(QStringLiteral("PRENOM2"), orNull(client->prenom2));
        // The policy is posted even if the caller already had an edit open. On failure, that
        // caller's edit is not cancelled.
        p.post();
    } catch (...) {
        if (!wasEditing)
            p.cancel();
        throw;
    }
}

void TDataModulePolices::saveFieldNow(const QString &field, const QVariant &value)
{
    Table &p = *m_polices;
    requireCurrentPolicy(p);
    requirePoliciesWrite();
    if (!isEditing(p))
        p.edit();
    p.setValue(field, value);
    if (field.compare(QStringLiteral("FRACTION"), Qt::CaseInsensitive) == 0) {
        const QVariant fraction = p.value(QStringLiteral("FRACTION"));
        // Such a FRACTION stays unposted in the buffer. Posting it would make beforePost refuse
        // it.
        if (!fraction.isNull() && needsFractionWarning(fraction))
            return;
    }
    p.post();
}

void TDataModulePolices::setPollicitationCode(const QString &code)
{
    requirePoliciesWrite();
    Table &p = *m_polices;
    requireCurrentPolicy(p);
    QString stored;
    Money value;
    // A blank code leaves stored empty and value default-constructed, so both fields are cleared.
    if (!code.trimmed().isEmpty()) {
        const std::optional<Money> found = pollicitationValue(m_db, code);
        if (!found)
            throw store::refusal(s("Le code de pollicitation %1 n'existe pas.").arg(code.trimmed()));
        // The code is stored as the list spells it (the first match by NUM_SERIE), not as it was
        // typed.
        stored = m_db.scalar(QStringLiteral("SELECT CODE FROM codes_cab.POLLICITATION WHERE CODE = ? COLLATE FR"
                                            " ORDER BY NUM_SERIE LIMIT 1"),
                             {code.trimmed()})
                     .toString();
        value = *found;
    }
    const bool wasEditing = isEditing(p);
    if (!wasEditing)
        p.edit();
    try {
        p.setValue(QStringLiteral("CODE_POLLICITATION"), stored.isEmpty() ? QVariant() : QVariant(stored));
        // On a new policy this write also recalculates PRIME_TTC_COMPT.
        p.setValue(QStringLiteral("MONTANT_POLLICITATION"), value.toDouble());
        p.post();
    } catch (...) {
        if (!wasEditing)
            p.cancel();
        throw;
    }
}

void TDataModulePolices::renameCurrentPolicy(const QString &newNumber)
{
    Table &p = *m_polices;
    requireCurrentPolicy(p);
    if (p.state() == Table::State::Edit) {
        // The number typed in the opened field goes through the rename, not the post;
        // the other pending changes of the row are kept.
        const QVariant stored = m_db.scalar(QStringLiteral("SELECT NUM_POLICE FROM polices.POLICES WHERE NUM_SERIE = ?"),
                                            {p.value(QStringLiteral("NUM_SERIE"))});
        // The row then no longer carries a changed number, which beforePost would refuse.
        if (stored.isValid())
            p.setValue(NumPolice, stored);
    }
    p.checkBrowse();
    const QString oldNumber = p.text(NumPolice);
    const qint64 row = p.bookmark();
    // refresh and gotoBookmark move the cursor, and the currentChanged handler drops the flag. It
    // is saved here and set again for the same bookmark.
    const bool wasNew = m_newPolicySerial == row;
    renamePolicy(m_db, oldNumber, newNumber);
    p.refresh();
    p.gotoBookmark(row);
    if (wasNew)
        m_newPolicySerial = row;
    refreshDetails();
}

QString TDataModulePolices::fractionWarning() const
{
    const Table &p = *m_polices;
    // The same test as requireCurrentPolicy, but this returns an empty text instead of throwing.
    if (!p.isOpen() || (p.state() == Table::State::Browse && p.bookmark() < 0))
        return {};
    return needsFractionWarning(p.value(QStringLiteral("FRACTION"))) ? incorrectFractionMessage() : QString();
}

void TDataModulePolices::refreshDetails()
{
    // policyClient is not included, and cursors that are closed are skipped.
    for (Table *t : {m_clientPolicies.get(), m_garanties.get(), m_avenants.get(), m_historiqueAvts.get(),
                     m_historiqueBonus.get(), m_pollicit.get()})
        if (t->isOpen())
            t->refresh();
}

}  // namespace policies
