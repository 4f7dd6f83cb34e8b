#pragma once

#include <QObject>
#include <memory>

namespace store {
class Database;
class Table;
}

// The claim file's cursors, as the claim window shows them. In the claim mode the links
// are turned round: every claim is listed, and the policy and the client are details of
// the current claim.
//
//   sinistres (every claim, the window's order) ─┬─ claimPolicy  (POLICES by NUM_POLICE)
//                                                ├─ claimClient  (CLIENTS by NUM_CLIENT)
//                                                ├─ tiers, actions, indemnites (NUM_SINISTRE)
//                                                └─ courriers    (the client's letters)
//   ida, natures, states, actionKinds, settlementKinds, experts, repairers: the lists the
//   choosers offer.
//
// The claim row itself is typed in through the cursor (a post needs policies access
// "Total", and NUM_SINISTRE, COUT and the copies of the choosers are not the cursor's to
// change); the details, the choosers, the cost and the deletions go through the routines
// of Claims.h and ClaimDetails.h, and every detail cursor refuses writes of its own.
namespace claims {

class TDataModuleSinistres : public QObject
{
    Q_OBJECT

public:
    explicit TDataModuleSinistres(store::Database &db, QObject *parent = nullptr);
    ~TDataModuleSinistres() override;

    store::Database &database() const { return m_db; }
    void open();
    void close();
    bool isOpen() const;

    store::Table &sinistres() const { return *m_sinistres; }
    store::Table &claimPolicy() const { return *m_policy; }
    store::Table &claimClient() const { return *m_client; }
    store::Table &tiers() const { return *m_tiers; }
    store::Table &actions() const { return *m_actions; }
    store::Table &indemnites() const { return *m_indemnites; }
    store::Table &courriers() const { return *m_courriers; }
    store::Table &ida() const { return *m_ida; }
    store::Table &natures() const { return *m_natures; }
    store::Table &states() const { return *m_states; }
    store::Table &actionKinds() const { return *m_actionKinds; }
    store::Table &settlementKinds() const { return *m_settlementKinds; }
    store::Table &experts() const { return *m_experts; }
    store::Table &repairers() const { return *m_repairers; }

    // Makes the claim of that serial current; false when it is gone.
    bool showClaim(int serial);
    // The current claim's serial, 0 without one.
    int currentSerial();
    // Reads the claim and its details again (after a routine wrote them).
    void refresh();

private:
    store::Database &m_db;
    std::unique_ptr<store::Table> m_sinistres, m_policy, m_client, m_tiers, m_actions, m_indemnites, m_courriers, m_ida,
        m_natures, m_states, m_actionKinds, m_settlementKinds, m_experts, m_repairers;
};

}  // namespace claims
