#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace store {
class Database;
class Table;
}

namespace receipts {

// The accounting tables' cursors: receipts (COMPTA), their history (COMPTAR), the lines of
// the books (PAIEMENT), the chart of accounts (NCOMPTE), deposits (ACOMPTES), the journals
// (JOURNAL_BANQUE) and the firm's posting accounts (configuration NUM_COMPTE, opened on
// demand).
//
// Views of one client (after linkToClient): its receipts and history by account and due
// date (latest first), its lines by account (latest value date first, lines of code "QT"
// hidden), its account row by NUM_CLIENT and its deposits latest first. Views of one
// policy (after linkToPolicy): its receipts and history by due date, latest first.
//
// Hooks:
// - every post and delete needs accounting access "Total";
// - NCOMPTE: a new account starts with zero totals; every save sets SOLDE = DEBIT - CREDIT
//   (in Money); an account that carries lines cannot be deleted;
// - PAIEMENT: lines are written and deleted by the posting and journal routines, whole
//   entries at a time, so that the books stay balanced: a cursor may not insert or delete
//   a line, nor change the account, amounts, side, journal or entry of one; a validated
//   (VALIDE "O") or remitted (REMIS "O") line cannot be changed at all;
// - COMPTA: a receipt that is paid or split (SITUATION "R", "A" or "V", VALIDE "O", or
//   PAYE not 0) cannot be deleted;
// - every insert, post and delete is written to the event journal with the texts of the
//   accounting tables (categories "Compta" and "ACompta").
class TDataModuleCompta : public QObject
{
    Q_OBJECT

public:
    explicit TDataModuleCompta(store::Database &db, QObject *parent = nullptr);
    ~TDataModuleCompta() override;

    store::Database &database() const { return m_db; }

    // Opens every cursor but the posting accounts'.
    void open();
    void close();
    // The posting accounts' cursor (configuration NUM_COMPTE), opened when first needed.
    store::Table &postingAccounts();

    store::Table &compta() const { return *m_compta; }
    store::Table &comptar() const { return *m_comptar; }
    store::Table &paiement() const { return *m_paiement; }
    store::Table &ncompte() const { return *m_ncompte; }
    store::Table &acomptes() const { return *m_acomptes; }
    store::Table &journalBanque() const { return *m_journalBanque; }

    // Follow `clients` (a CLIENTS cursor) or `policies` (a POLICES cursor); null unlinks.
    // Until linked, these views show no row.
    void linkToClient(store::Table *clients);
    void linkToPolicy(store::Table *policies);
    store::Table &clientReceipts() const { return *m_clientReceipts; }
    store::Table &clientHistory() const { return *m_clientHistory; }
    store::Table &clientPayments() const { return *m_clientPayments; }
    store::Table &clientAccount() const { return *m_clientAccount; }
    store::Table &clientDeposits() const { return *m_clientDeposits; }
    store::Table &policyReceipts() const { return *m_policyReceipts; }
    store::Table &policyHistory() const { return *m_policyHistory; }

    // Makes receipt `number` current in the receipts cursor; false when it is not there.
    bool locateReceipt(int number);
    // Makes the account current in the chart (exact number, case ignored).
    bool locateAccount(const QString &number);

private:
    using TablePtr = std::unique_ptr<store::Table>;
    TablePtr makeTable(const QString &database, const QString &table, const QString &order);
    void installHooks();
    void showNothing(store::Table &view);

    store::Database &m_db;
    TablePtr m_compta;
    TablePtr m_comptar;
    TablePtr m_paiement;
    TablePtr m_ncompte;
    TablePtr m_acomptes;
    TablePtr m_journalBanque;
    TablePtr m_postingAccounts;
    TablePtr m_clientReceipts;
    TablePtr m_clientHistory;
    TablePtr m_clientPayments;
    TablePtr m_clientAccount;
    TablePtr m_clientDeposits;
    TablePtr m_policyReceipts;
    TablePtr m_policyHistory;
};

}  // namespace receipts
