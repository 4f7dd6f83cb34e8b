/*
 * Builds the claim window's cursors and keeps them in step. The constructor opens a cursor on each
 * table. Through setMaster it links the policy, client, detail and letter cursors to the claim
 * cursor. It also installs hooks that refuse every write except an edit of an existing claim by a
 * user with policies write access. open and close walk the cursors in a fixed order, the claim
 * cursor first on open and last on close. showClaim, currentSerial and refresh re-read the claim
 * cursor after the routines of Claims.h have written to the tables.
 */
#include "claims/DataModuleSinistres.h"

#include "firm/Session.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

namespace claims {

namespace {

// Only names the cursor's database, table and order; the order string goes to setIndexName as
// given, either an index name such as IDX_SINISTRE_DATE or a field list such as "NUM_CLIENT;NUM".
std::unique_ptr<store::Table> makeTable(store::Database &db, const char *database, const char *table, const char *order)
{
    auto t = std::make_unique<store::Table>(db, QString::fromLatin1(database), QString::fromLatin1(table));
    t->setIndexName(QString::fromLatin1(order));
    return t;
}

// One lambda serves both hooks, so a post and a delete through this cursor throw the same refusal.
void readOnly(store::Table &t)
{
    t.beforePost = [](store::Table &) {
        throw store::refusal(QStringLiteral("Cette liste se modifie par ses boutons."));
    };
    t.beforeDelete = t.beforePost;
}

}  // namespace

TDataModuleSinistres::TDataModuleSinistres(store::Database &db, QObject *parent) : QObject(parent), m_db(db)
{
    // The claim cursor lists every claim in NUM_CLIENT order; TIERS, ACT_REA and INDEMNITES sit in
    // the sinistres database, the letters in animation.
    m_sinistres = makeTable(db, "sinistres", "SINISTRES", "NUM_CLIENT");
    m_policy = makeTable(db, "polices", "POLICES", "NUM_POLICE");
    m_client = makeTable(db, "clients", "CLIENTS", "NUM_CLIENT");
    m_tiers = makeTable(db, "sinistres", "TIERS", "NUM_SINISTRE;NUM_SERIE");
    m_actions = makeTable(db, "sinistres", "ACT_REA", "IDX_SINISTRE_DATE");
    m_indemnites = makeTable(db, "sinistres", "INDEMNITES", "IDX_SINISTRE_DATE");
    m_courriers = makeTable(db, "animation", "courriers", "NUM_CLIENT;NUM");
    m_ida = makeTable(db, "sinistres", "IDA", "CAS");
    m_natures = makeTable(db, "sinistres", "NAT_SIN", "CODE");
    m_states = makeTable(db, "sinistres", "SITUATION_SINISTRE", "CODE");
    m_actionKinds = makeTable(db, "sinistres", "ACT_SIN", "CODE");
    m_settlementKinds = makeTable(db, "sinistres", "REGL_SIN", "CODE");
    m_experts = makeTable(db, "sinistres", "EXPERT", "NOM");
    m_repairers = makeTable(db, "sinistres", "REPARATEURS", "NOM");

    // Policy and client are details of the current claim, found through its NUM_POLICE and
    // NUM_CLIENT, so moving the claim cursor moves both.
    m_policy->setMaster(m_sinistres.get(), QStringLiteral("NUM_POLICE"), QStringLiteral("NUM_POLICE"));
    m_client->setMaster(m_sinistres.get(), QStringLiteral("NUM_CLIENT"), QStringLiteral("NUM_CLIENT"));
    for (store::Table *detail : {m_tiers.get(), m_actions.get(), m_indemnites.get()})
        detail->setMaster(m_sinistres.get(), QStringLiteral("NUM_SINISTRE"), QStringLiteral("NUM_SINISTRE"));
    // Letters follow NUM_CLIENT, not the claim, so every claim of one client shows the same
    // letters.
    m_courriers->setMaster(m_sinistres.get(), QStringLiteral("NUM_CLIENT"), QStringLiteral("NUM_CLIENT"));
    // Every cursor but the claim cursor refuses writes, the chooser lists included; those tables
    // change only through the routines and the dialogs' save methods.
    for (store::Table *t : {m_policy.get(), m_client.get(), m_tiers.get(), m_actions.get(), m_indemnites.get(),
                            m_courriers.get(), m_ida.get(), m_natures.get(), m_states.get(), m_actionKinds.get(),
                            m_settlementKinds.get(), m_experts.get(), m_repairers.get()})
        readOnly(*t);

    // What the screen types into the claim; the rest belongs to the routines.
    m_sinistres->beforePost = [](store::Table &t) {
        // The rights check runs on every post and comes first, so a user without access gets the
        // rights message even for an insert.
        if (!firm::session().currentUser.canWritePolicies())
            throw store::refusal(
                QStringLiteral("Vos droits d'accès au fichier sinistres ne permettent pas cette opération."));
        // An edit of an existing row passes; a new row is refused because its serial, number and
        // copied fields come from CreerSinistre.
        if (t.state() == store::Table::State::Insert)
            throw store::refusal(QStringLiteral("Un sinistre se crée depuis la fiche de sa police."));
    };
    // Deletion goes through deleteClaim, which also removes the claim's third parties, actions and
    // indemnities.
    m_sinistres->beforeDelete = [](store::Table &) {
        throw store::refusal(QStringLiteral("Un sinistre se supprime depuis la liste des sinistres de sa police."));
    };
    m_sinistres->setEventTexts(QStringLiteral("Sinistres"), QStringLiteral("Insertion sinistre"),
                               QStringLiteral("Modification sinistre"), QStringLiteral("Suppression sinistre"));
}

TDataModuleSinistres::~TDataModuleSinistres() = default;

// Cursors already open are skipped, so a second call only opens what is closed; the claim cursor
// comes first, before the cursors linked to it.
void TDataModuleSinistres::open()
{
    for (store::Table *t : {m_sinistres.get(), m_policy.get(), m_client.get(), m_tiers.get(), m_actions.get(),
                            m_indemnites.get(), m_courriers.get(), m_ida.get(), m_natures.get(), m_states.get(),
                            m_actionKinds.get(), m_settlementKinds.get(), m_experts.get(), m_repairers.get()})
        if (!t->isOpen())
            t->open();
}

void TDataModuleSinistres::close()
{
    // The reverse of open: the linked cursors close first and the claim cursor, their master,
    // last.
    for (store::Table *t : {m_tiers.get(), m_actions.get(), m_indemnites.get(), m_courriers.get(), m_policy.get(),
                            m_client.get(), m_ida.get(), m_natures.get(), m_states.get(), m_actionKinds.get(),
                            m_settlementKinds.get(), m_experts.get(), m_repairers.get(), m_sinistres.get()})
        t->close();
}

bool TDataModuleSinistres::isOpen() const { return m_sinistres->isOpen(); }

// Opens the cursors on demand and re-reads the claim cursor so that a row a routine has just
// written can be located; false when no claim has that serial.
bool TDataModuleSinistres::showClaim(int serial)
{
    if (!isOpen())
        open();
    m_sinistres->checkBrowse();
    m_sinistres->refresh();
    return m_sinistres->locate(QStringLiteral("NUM_SERIE"), serial);
}

int TDataModuleSinistres::currentSerial()
{
    // 0 stands for no claim when the cursor is closed or empty, which matches the serial 0 used
    // elsewhere for "nothing".
    if (!m_sinistres->isOpen() || m_sinistres->isEmpty())
        return 0;
    return m_sinistres->integer(QStringLiteral("NUM_SERIE"));
}

void TDataModuleSinistres::refresh()
{
    if (!isOpen())
        return;
    // Only the claim, its linked cursors and the expert and repairer lists are re-read; the IDA,
    // nature, state, action and settlement code lists are left as loaded.
    m_sinistres->refresh();
    for (store::Table *t : {m_policy.get(), m_client.get(), m_tiers.get(), m_actions.get(), m_indemnites.get(),
                            m_courriers.get(), m_experts.get(), m_repairers.get()})
        t->refresh();
}

}  // namespace claims
