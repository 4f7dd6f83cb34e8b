/*
 * Holds the accounting tables as store::Table objects: one of each compta table in its main order,
 * the configuration's posting accounts, and second copies of COMPTA, COMPTAR, PAIEMENT, NCOMPTE
 * and ACOMPTES sorted by client or policy indexes and tied to a master client or policy table. The
 * constructor builds every table, blanks the detail views, and then installHooks attaches event
 * texts and the checks that run before a post or a delete. linkToClient and linkToPolicy attach or
 * detach the detail views. open and close work on the whole set, while the posting accounts are
 * opened only on first request through postingAccounts().
 */
#include "receipts/DataModuleCompta.h"

#include "receipts/Accounts.h"
#include "receipts/StatusLetters.h"
#include "store/Database.h"
#include "store/Table.h"

#include <QSqlQuery>

namespace receipts {

using store::Money;
using store::Table;

namespace {

// Turns UTF-8 literals with accents into QString, for the messages and the event texts.
QString s(const char *text) { return QString::fromUtf8(text); }

bool isYes(const QVariant &value)
{
    return isLetter(value.toString(), Yes);
}

// The fields of a line that decide the books: who is debited or credited, by how much,
// in which journal and entry.
const QStringList &balanceFields()
{
    // This order is the column order of the SELECT in the lines' beforePost, which compares field
    // i with column i, and VALIDE and REMIS follow there at 7 and 8; the two must be kept in step.
    static const QStringList fields{QStringLiteral("NUM_COMPTE"), QStringLiteral("MONTANT"),  QStringLiteral("DEBIT"),
                                    QStringLiteral("CREDIT"),     QStringLiteral("DR"),       QStringLiteral("BANQCAB"),
                                    QStringLiteral("CONTREPART")};
    return fields;
}

bool sameValue(const QString &field, const QVariant &stored, const QVariant &edited)
{
    // Amounts compare as Money, so a stored 12.5 and an edited "12.50" are equal. CONTREPART
    // compares as an integer, and the rest as trimmed text with case ignored, so "411abc00 "
    // equals "411ABC00".
    if (field == QLatin1String("MONTANT") || field == QLatin1String("DEBIT") || field == QLatin1String("CREDIT"))
        return moneyOf(stored) == moneyOf(edited);
    if (field == QLatin1String("CONTREPART"))
        return stored.toInt() == edited.toInt();
    return stored.toString().trimmed().compare(edited.toString().trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

TDataModuleCompta::TDataModuleCompta(store::Database &db, QObject *parent)
    : QObject(parent), m_db(db)
{
    const QString compta = QStringLiteral("compta");
    // These are the main tables in their main order; the client and policy views below read the
    // same tables through other indexes.
    m_compta = makeTable(compta, QStringLiteral("COMPTA"), QStringLiteral("NUM_SERIE"));
    m_comptar = makeTable(compta, QStringLiteral("COMPTAR"), QStringLiteral("NUM_SERIE"));
    m_paiement = makeTable(compta, QStringLiteral("PAIEMENT"), QStringLiteral("NUM_SERIE"));
    m_ncompte = makeTable(compta, QStringLiteral("NCOMPTE"), QStringLiteral("ORD_NUM_COMPTE"));
    m_acomptes = makeTable(compta, QStringLiteral("ACOMPTES"), QStringLiteral("NUM_SERIE"));
    m_journalBanque = makeTable(compta, QStringLiteral("JOURNAL_BANQUE"), QStringLiteral("ORD_NUM_COMPTE"));
    // With no index name, the configuration table keeps its default order.
    m_postingAccounts = makeTable(QStringLiteral("configuration"), QStringLiteral("NUM_COMPTE"), QString());

    m_clientReceipts = makeTable(compta, QStringLiteral("COMPTA"), QStringLiteral("IDX_COMPTE_ECHEANCE_DESC"));
    m_clientHistory = makeTable(compta, QStringLiteral("COMPTAR"), QStringLiteral("IDX_COMPTE_ECHEANCE_DESC"));
    m_clientPayments = makeTable(compta, QStringLiteral("PAIEMENT"), QStringLiteral("IDX_NUM_COMPTE_D"));
    m_clientAccount = makeTable(compta, QStringLiteral("NCOMPTE"), QStringLiteral("ORD_NUM_CLIENT"));
    m_clientDeposits = makeTable(compta, QStringLiteral("ACOMPTES"), QStringLiteral("ORD_NUM_COMPTE_DATE_REG"));
    m_policyReceipts = makeTable(compta, QStringLiteral("COMPTA"), QStringLiteral("IDX_POLICE_ECHEANCE_DESC"));
    m_policyHistory = makeTable(compta, QStringLiteral("COMPTAR"), QStringLiteral("IDX_POLICE_ECHEANCE_DESC"));

    // The client's list of payments leaves out the term receipts' lines.
    m_clientPayments->setFilterCallback(
        [](const Table &t) { return t.text(QStringLiteral("CODE")).trimmed().compare(QLatin1String("QT"), Qt::CaseInsensitive) != 0; });
    // Every detail view starts blank until linkToClient or linkToPolicy gives it a master.
    for (Table *view : {m_clientReceipts.get(), m_clientHistory.get(), m_clientPayments.get(), m_clientAccount.get(),
                        m_clientDeposits.get(), m_policyReceipts.get(), m_policyHistory.get()})
        showNothing(*view);

    // installHooks reads every table pointer, so it runs only after all of them are made.
    installHooks();
}

TDataModuleCompta::~TDataModuleCompta() = default;

TDataModuleCompta::TablePtr TDataModuleCompta::makeTable(const QString &database, const QString &table,
                                                         const QString &order)
{
    auto t = std::make_unique<Table>(m_db, database, table);
    // An empty order keeps the table's default index.
    if (!order.isEmpty())
        t->setIndexName(order);
    return t;
}

void TDataModuleCompta::showNothing(Table &view)
{
    // The master is cleared and a filter on NUM_SERIE = -1 is switched on; the filter text stays
    // until a link clears it.
    view.clearMaster();
    view.setFilter(QStringLiteral("NUM_SERIE = -1"));
    view.setFiltered(true);
}

void TDataModuleCompta::linkToClient(Table *clients)
{
    const QString account = QStringLiteral("NUM_COMPTE");
    for (Table *view : {m_clientReceipts.get(), m_clientHistory.get(), m_clientPayments.get(), m_clientDeposits.get(),
                        m_clientAccount.get()}) {
        // A null master sends every client view back to showing nothing.
        if (!clients) {
            showNothing(*view);
            continue;
        }
        // The placeholder filter is cleared, so that for the payments only the callback filters.
        view->setFilter(QString());
        // Only the payments keep a filter on: the callback that hides "QT" lines.
        view->setFiltered(view == m_clientPayments.get());
        // The account view matches NUM_CLIENT on both sides, while the others follow the client's
        // NUM_COMPTE.
        if (view == m_clientAccount.get())
            view->setMaster(clients, QStringLiteral("NUM_CLIENT"), QStringLiteral("NUM_CLIENT"));
        else
            view->setMaster(clients, account, account);
    }
}

void TDataModuleCompta::linkToPolicy(Table *policies)
{
    const QString policy = QStringLiteral("NUM_POLICE");
    for (Table *view : {m_policyReceipts.get(), m_policyHistory.get()}) {
        // A null master blanks both policy views; otherwise they are unfiltered and follow the
        // policy's NUM_POLICE.
        if (!policies) {
            showNothing(*view);
            continue;
        }
        view->setFilter(QString());
        view->setFiltered(false);
        view->setMaster(policies, policy, policy);
    }
}

void TDataModuleCompta::installHooks()
{
    // This is the shared default check. The loops further down replace beforePost or beforeDelete
    // for the chart, the lines and the receipts with hooks that repeat this check themselves.
    const auto needsWriteAccess = [](Table &) { requireAccountingWrite(); };

    struct Texts {
        Table *table;
        const char *category;
        const char *insert;
        const char *post;
        const char *remove;
    };
    const Texts texts[] = {
        {m_compta.get(), "Compta", "Insertion qit", "Modification qit", "Suppression qit"},
        {m_clientReceipts.get(), "Compta", "Insertion qit", "Modification qit", "Suppression qit"},
        {m_policyReceipts.get(), "Compta", "Insertion qit", "Modification qit", "Suppression qit"},
        {m_comptar.get(), "Compta", "Insertion histo qit", "Modification histo qit", "Suppression histo qit"},
        {m_clientHistory.get(), "Compta", "Insertion histo qit", "Modification histo qit", "Suppression histo qit"},
        {m_policyHistory.get(), "Compta", "Insertion histo qit", "Modification histo qit", "Suppression histo qit"},
        {m_paiement.get(), "Compta", "Insertion règlements", "Modification règlements", "Suppression règlements"},
        {m_clientPayments.get(), "Compta", "Insertion règlements", "Modification règlements", "Suppression règlements"},
        {m_ncompte.get(), "Compta", "Insertion Ncompte", "Modification Ncompte", "Suppression Ncompte"},
        {m_clientAccount.get(), "Compta", "Insertion Ncompte", "Modification Ncompte", "Suppression Ncompte"},
        {m_acomptes.get(), "ACompta", "Insertion d'un Acompte", "Modification d'un Acompte", "Suppression d'un Acompte"},
        {m_clientDeposits.get(), "ACompta", "Insertion d'un Acompte", "Modification d'un Acompte",
         "Suppression d'un Acompte"},
    };
    // Twelve tables get event texts and the rights check on post and delete, and the main copy and
    // the view copy of a table share the same texts.
    for (const Texts &t : texts) {
        t.table->setEventTexts(s(t.category), s(t.insert), s(t.post), s(t.remove));
        t.table->beforePost = needsWriteAccess;
        t.table->beforeDelete = needsWriteAccess;
    }
    // The bank journal and the posting accounts get the rights check only, with no event texts.
    m_journalBanque->beforePost = needsWriteAccess;
    m_journalBanque->beforeDelete = needsWriteAccess;
    m_postingAccounts->beforePost = needsWriteAccess;
    m_postingAccounts->beforeDelete = needsWriteAccess;

    // Chart of accounts.
    for (Table *t : {m_ncompte.get(), m_clientAccount.get()}) {
        // A new chart row starts with NUM_CLIENT 0 and zero totals, the same values createAccount
        // writes.
        t->afterInsert = [](Table &row) {
            row.setValue(QStringLiteral("NUM_CLIENT"), 0);
            row.setValue(QStringLiteral("DEBIT"), 0.0);
            row.setValue(QStringLiteral("CREDIT"), 0.0);
            row.setValue(QStringLiteral("SOLDE"), 0.0);
        };
        t->beforePost = [](Table &row) {
            requireAccountingWrite();
            // SOLDE is recomputed on every post as DEBIT less CREDIT in Money, so 150.10 and 50.10
            // store 100.
            const Money balance = moneyOf(row.value(QStringLiteral("DEBIT"))) - moneyOf(row.value(QStringLiteral("CREDIT")));
            row.setValue(QStringLiteral("SOLDE"), balance.toDouble());
        };
        t->beforeDelete = [this](Table &row) {
            requireAccountingWrite();
            const QString account = row.text(QStringLiteral("NUM_COMPTE")).trimmed();
            // An account with lines in PAIEMENT cannot be deleted, and a blank number skips the
            // test.
            if (!account.isEmpty()
                && m_db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.PAIEMENT WHERE NUM_COMPTE = ? COLLATE FR)"),
                               {account})
                       .toBool())
                throw store::refusal(s("Impossible : des écritures sont passées sur le compte %1.").arg(account));
        };
    }

    // Lines of the books.
    for (Table *t : {m_paiement.get(), m_clientPayments.get()}) {
        t->beforePost = [this](Table &line) {
            requireAccountingWrite();
            // Lines are never inserted through the table; the refusal sends the user to a journal
            // entry or a settlement instead.
            if (line.state() == Table::State::Insert)
                throw store::refusal(s("Une ligne d'écriture s'enregistre par la saisie d'une écriture complète "
                                       "dans un journal ou par un règlement."));
            // The stored row is read again so that the checks see the database's current values,
            // not the values loaded in the table.
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT NUM_COMPTE, MONTANT, DEBIT, CREDIT, DR, BANQCAB, CONTREPART,"
                                                   " VALIDE, REMIS FROM compta.PAIEMENT WHERE NUM_SERIE = ?"),
                                    {line.value(QStringLiteral("NUM_SERIE"))});
            // No row means another user has deleted the line since it was loaded.
            if (!q.next())
                throw store::StoreError(store::StoreError::NotFound,
                                        s("Cet enregistrement a été supprimé par un autre utilisateur."));
            if (isYes(q.value(7)))
                throw store::refusal(s("Impossible, cet enregistrement est validé !"));
            if (isYes(q.value(8)))
                throw store::refusal(s("Impossible, cet enregistrement a été remis en banque !"));
            // Only fields outside balanceFields, such as the label or the payer, can change here;
            // a difference in any of the seven listed fields refuses the post.
            const QStringList &fields = balanceFields();
            for (int i = 0; i < fields.size(); ++i)
                if (!sameValue(fields.at(i), q.value(i), line.value(fields.at(i))))
                    throw store::refusal(s("Le compte, le montant, le sens, le journal ou l'écriture d'une ligne se "
                                           "modifient par l'écriture entière, depuis son journal."));
        };
        t->beforeDelete = [](Table &) {
            requireAccountingWrite();
            // The delete is refused for everyone, but a user without write rights gets the rights
            // refusal first.
            throw store::refusal(s("Une ligne d'écriture se supprime avec son écriture entière, depuis son journal."));
        };
    }

    // Receipts.
    for (Table *t : {m_compta.get(), m_clientReceipts.get(), m_policyReceipts.get()}) {
        // Only beforeDelete is replaced for receipts, so their beforePost stays the shared rights
        // check.
        t->beforeDelete = [](Table &receipt) {
            requireAccountingWrite();
            // paidOrSplit decides from SITUATION, VALIDE and the paid amount. Only Neither lets
            // the delete go on, and Settled gets its own message.
            switch (paidOrSplit(receipt.text(QStringLiteral("SITUATION")), receipt.text(QStringLiteral("VALIDE")),
                                moneyOf(receipt.value(QStringLiteral("PAYE"))))) {
            case PaidOrSplit::Neither:
                return;
            case PaidOrSplit::Settled:
                throw store::refusal(s("Impossible de supprimer la Quittance, sa situation est \"R\" ou \"A\""));
            case PaidOrSplit::Paid:
            case PaidOrSplit::Split:
                throw store::refusal(s("Impossible de supprimer la Quittance : elle est réglée ou passée en comptabilité."));
            }
        };
    }
}

void TDataModuleCompta::open()
{
    // The posting accounts are left out here, because postingAccounts() opens them on demand.
    for (Table *t : {m_compta.get(), m_comptar.get(), m_paiement.get(), m_ncompte.get(), m_acomptes.get(),
                     m_journalBanque.get(), m_clientReceipts.get(), m_clientHistory.get(), m_clientPayments.get(),
                     m_clientAccount.get(), m_clientDeposits.get(), m_policyReceipts.get(), m_policyHistory.get()})
        t->open();
}

void TDataModuleCompta::close()
{
    // Closes the tables in the reverse order of open, with the posting accounts included.
    for (Table *t : {m_policyHistory.get(), m_policyReceipts.get(), m_clientDeposits.get(), m_clientAccount.get(),
                     m_clientPayments.get(), m_clientHistory.get(), m_clientReceipts.get(), m_postingAccounts.get(),
                     m_journalBanque.get(), m_acomptes.get(), m_ncompte.get(), m_paiement.get(), m_comptar.get(),
                     m_compta.get()})
        t->close();
}

store::Table &TDataModuleCompta::postingAccounts()
{
    // The first call opens the table, and later calls return it as it is.
    if (!m_postingAccounts->isOpen())
        m_postingAccounts->open();
    return *m_postingAccounts;
}

bool TDataModuleCompta::locateReceipt(int number)
{
    // Moves the main COMPTA table, not the client or policy views.
    return m_compta->locate(QStringLiteral("NUM_SERIE"), number);
}

bool TDataModuleCompta::locateAccount(const QString &number)
{
    // The number is trimmed and case is ignored, as in the NCOMPTE lookups of Accounts.cpp.
    return m_ncompte->locate(QStringLiteral("NUM_COMPTE"), number.trimmed(), Table::CaseInsensitive);
}

}  // namespace receipts
