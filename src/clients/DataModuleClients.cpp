/*
 * Owns the client tables and links them as master and detail. The current client drives the
 * CONTACT, PERMIS, DISPONIBILITES, RELATIONS, PARRAIN, FAMILLE and BANQUES rows. The current
 * family member drives its HOBBIES, the current bank row drives its POLICES, and a second CLIENTS
 * cursor follows NUM_CLI_LIE. Hooks on every table check write access, stamp DATE_MODIF, number
 * new family members and delete hobbies or policies that a deletion would leave behind. Key
 * changes are checked first, then applied in one transaction that moves the detail rows with
 * ReassignDetailField and posts the master; every failure path refreshes the cursors before
 * rethrowing.
 */
#include "clients/DataModuleClients.h"

#include "clients/RoutinesClients.h"
#include "store/Database.h"
#include "store/Table.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace clients {

using store::StoreError;
using store::Table;

namespace {

// Reads UTF-8 literals, so the accented French messages keep their characters.
QString s(const char *text) { return QString::fromUtf8(text); }

// Writes value into field on every row in the detail's current range, in one transaction that also
// covers evenements. Controls are disabled for the walk, and the guard enables them again even
// when something throws. When field is the link field, each posted row leaves the range, so the
// walk follows bookmarks rather than a simple next().
void reassign(Table &detail, const QString &field, const QVariant &value)
{
    detail.fieldIndex(field);   // an unknown field is refused before anything moves
    if (!detail.isOpen())
        throw StoreError(StoreError::Usage, QStringLiteral("La table %1 n'est pas ouverte").arg(detail.tableName()));

    detail.disableControls();
    const auto attach = qScopeGuard([&detail] { detail.enableControls(); });
    try {
        store::Transaction tx(detail.database(), {detail.databaseName(), QStringLiteral("evenements")});
        detail.checkBrowse();
        // Bookmarks already written. A row that comes back into view is passed over instead of
        // being written twice.
        QSet<qint64> visited;
        bool more = detail.first();
        while (more) {
            const qint64 row = detail.bookmark();
            // A negative bookmark means there is no current row, so the range is exhausted.
            if (row < 0)
                break;
            if (visited.contains(row)) {
                more = detail.next();
                continue;
            }
            visited.insert(row);
            detail.edit();
            detail.setValue(field, value);
            detail.post();
            // Still current: the row stayed in the range, go on to the next. Otherwise it
            // left the range and the row now current took its place.
            more = detail.bookmark() == row ? detail.next() : detail.bookmark() >= 0;
        }
        tx.commit();
    } catch (...) {
        // The transaction has rolled back the rows posted so far: read them again.
        detail.cancel();
        detail.refresh();
        throw;
    }
}

// "12", " 12 " and 12 are 12; anything that is not a whole number is -1.
int memberNumberOf(const QVariant &value)
{
    // Whole numbers of any integer type or a double must lie in 1..INT_MAX, so 0 or 3.5 give -1.
    // The string path accepts any int, so "-4" gives -4; callers refuse anything below 1.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qlonglong n = value.toLongLong();
        return (n > 0 && n <= std::numeric_limits<int>::max()) ? int(n) : -1;
    }
    case QMetaType::Double: {
        const double d = value.toDouble();
        return (std::isfinite(d) && d == std::floor(d) && d > 0 && d <= std::numeric_limits<int>::max()) ? int(d) : -1;
    }
    default: {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : -1;
    }
    }
}

void requireCurrentRow(Table &t, const QString &message)
{
    // Refuses a closed table, or a browsing table with no current row. A row being inserted or
    // edited passes.
    if (!t.isOpen() || (t.state() == Table::State::Browse && t.bookmark() < 0))
        throw store::refusal(message);
}

}  // namespace

void ReassignDetailField(Table &detail, const QString &field, const QString &value)
{
    reassign(detail, field, QVariant(value));
}

void ReassignDetailField(Table &detail, const QString &field, int value) { reassign(detail, field, QVariant(value)); }

// Deletes every row in the detail's current range in one transaction. It refuses a table with
// neither a master link nor a filter, because first() and remove() would then empty the whole
// table. Any pending edit is cancelled first; on failure the rows are read again before the error
// is rethrown.
void DeleteDetailRows(Table &detail)
{
    if (!detail.isOpen())
        throw StoreError(StoreError::Usage, QStringLiteral("La table %1 n'est pas ouverte").arg(detail.tableName()));
    if (!detail.master() && !detail.isFiltered())
        throw StoreError(StoreError::Usage,
                         QStringLiteral("Suppression refusée : la table %1 n'est limitée à aucun enregistrement.")
                             .arg(detail.tableName()));

    detail.disableControls();
    const auto attach = qScopeGuard([&detail] { detail.enableControls(); });
    try {
        store::Transaction tx(detail.database(), {detail.databaseName(), QStringLiteral("evenements")});
        detail.cancel();
        while (detail.first())
            detail.remove();
        tx.commit();
    } catch (...) {
        detail.refresh();
        throw;
    }
}

TDataModuleClients::TDataModuleClients(store::Database &db, QObject *parent)
    : QObject(parent), m_db(db)
{
    // Both client cursors open CLIENTS, each with its own index. The second one shows the clients
    // linked through NUM_CLI_LIE.
    m_clients = makeTable(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
    m_clients->setIndexName(QStringLiteral("IDX_NUM_CLIENT"));

    m_linkedClients = makeTable(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
    m_linkedClients->setIndexName(QStringLiteral("IDX_NUM_CLI_LIE"));
    followWhenSet(*m_linkedClients, *m_clients, QStringLiteral("NUM_CLI_LIE"));

    const QString byClient = QStringLiteral("NUM_CLIENT");
    m_contact = makeTable(QStringLiteral("clients"), QStringLiteral("CONTACT"));
    m_permis = makeTable(QStringLiteral("clients"), QStringLiteral("PERMIS"));
    m_disponibilites = makeTable(QStringLiteral("clients"), QStringLiteral("DISPONIBILITES"));
    m_relations = makeTable(QStringLiteral("clients"), QStringLiteral("RELATIONS"));
    m_parrain = makeTable(QStringLiteral("clients"), QStringLiteral("PARRAIN"));
    m_famille = makeTable(QStringLiteral("famille"), QStringLiteral("FAMILLE"));
    m_banques = makeTable(QStringLiteral("banques"), QStringLiteral("BANQUES"));
    // Each of these details follows the current client through NUM_CLIENT.
    for (Table *detail : {m_contact.get(), m_permis.get(), m_disponibilites.get(), m_relations.get(),
                          m_parrain.get(), m_famille.get(), m_banques.get()})
        detail->setMaster(m_clients.get(), byClient, byClient);

    m_hobbies = makeTable(QStringLiteral("famille"), QStringLiteral("HOBBIES"));
    followWhenSet(*m_hobbies, *m_famille, QStringLiteral("NUM"));
    // Pairs FAMILLE's NUM_CLIENT and NUM with HOBBIES' NUM_CLI and NUM_CLIENT. In HOBBIES,
    // NUM_CLIENT therefore holds the member number, not the client number.
    m_hobbies->setMaster(m_famille.get(), QStringLiteral("NUM_CLIENT;NUM"), QStringLiteral("NUM_CLI;NUM_CLIENT"));

    m_bankPolicies = makeTable(QStringLiteral("banques"), QStringLiteral("POLICES"));
    m_bankPolicies->setIndexName(QStringLiteral("ORD_NUM_COMPTE"));
    followWhenSet(*m_bankPolicies, *m_banques, QStringLiteral("COMPTE"));
    // Policies hang on the account number, not on the bank row, so bank rows that share a number
    // also share its policies.
    m_bankPolicies->setMaster(m_banques.get(), QStringLiteral("COMPTE"), QStringLiteral("NUM_COMPTE"));

    // Connected after followWhenSet: the filter is right before the link is followed.
    m_linkedClients->setMaster(m_clients.get(), QStringLiteral("NUM_CLI_LIE"), QStringLiteral("NUM_CLI_LIE"));

    installHooks();
}

// Cuts the signal connections from the three masters followWhenSet connects to, so no update
// lambda, which holds references to tables, runs while the member tables are being destroyed.
TDataModuleClients::~TDataModuleClients()
{
    for (Table *t : {m_clients.get(), m_famille.get(), m_banques.get()})
        disconnect(t, nullptr, this, nullptr);
}

TDataModuleClients::TablePtr TDataModuleClients::makeTable(const QString &database, const QString &table)
{
    return std::make_unique<Table>(m_db, database, table);
}

// The detail shows no row while the master's value is empty: without this, the link would
// select every row whose link field is empty (every unlinked client, every hobby of a
// member without number). Connected before the detail's own link so that it runs first.
void TDataModuleClients::followWhenSet(Table &detail, Table &master, const QString &masterField)
{
    // A value counts as set unless it is null or blank after trimming; for example a NUM_CLI_LIE
    // of "  " shows no linked client. The early return leaves the filter alone when it already
    // matches. The filter NUM_SERIE = -1 is what empties the detail.
    const auto update = [&detail, &master, masterField] {
        QVariant value;
        if (master.isOpen())
            value = master.value(masterField);
        const bool set = !value.isNull() && !value.toString().trimmed().isEmpty();
        if (set == !detail.isFiltered())
            return;
        if (set) {
            detail.setFiltered(false);
        } else {
            detail.setFilter(QStringLiteral("NUM_SERIE = -1"));
            detail.setFiltered(true);
        }
    };
    connect(&master, &Table::currentChanged, this, update);
    connect(&master, &Table::stateChanged, this, update);
    // Kept so that open() can run each update once all tables are open.
    m_followUpdates.push_back(update);
}

void TDataModuleClients::installHooks()
{
    // Client rows can be inserted and edited, but a delete through either cursor always ends in a
    // refusal. The write check runs first, so a user without write access gets that error instead.
    const auto needsWriteAccess = [](Table &) { requireClientsWrite(); };
    const auto stampModified = [](Table &t) { t.setValue(QStringLiteral("DATE_MODIF"), QDateTime::currentDateTime()); };

    for (Table *t : {m_clients.get(), m_linkedClients.get()}) {
        t->afterEdit = stampModified;
        t->beforePost = needsWriteAccess;
        t->beforeDelete = [](Table &) {
            requireClientsWrite();
            throw store::refusal(s("Un client quitte le fichier par « Supprimer l'enregistrement » ou par "
                                   "l'archivage, qui le déplacent dans les archives."));
        };
        t->setEventTexts(s("Clients"), s("Insertion client"), s("Modification client"), s("Suppression client"));
    }

    struct Detail {
        Table *table;
        const char *category;
        const char *what;
        bool datesClient;   // a change dates the client ("Modifié le")
    };
    // Only CONTACT, PERMIS and RELATIONS changes stamp the client's DATE_MODIF.
    const Detail details[] = {
        {m_contact.get(), "Clients", "contact", true},
        {m_permis.get(), "Clients", "permis", true},
        {m_relations.get(), "Clients", "relation", true},
        {m_disponibilites.get(), "Clients", "disponibilité", false},
        {m_parrain.get(), "Clients", "parrain", false},
        {m_famille.get(), "Famille", "membre de la famille", false},
        {m_hobbies.get(), "Famille", "hobby", false},
        {m_banques.get(), "Banques", "banque", false},
        {m_bankPolicies.get(), "Banques", "police de la banque", false},
    };
    for (const Detail &d : details) {
        const QString what = s(d.what);
        d.table->setEventTexts(s(d.category), s("Insertion ") + what, s("Modification ") + what,
                               s("Suppression ") + what);
        d.table->beforePost = needsWriteAccess;
        d.table->beforeDelete = needsWriteAccess;
        if (d.datesClient) {
            d.table->afterPost = [this](Table &) { stampClientModified(); };
            d.table->afterDelete = [this](Table &) { stampClientModified(); };
        }
    }

    // A new member gets one past the client's highest NUM, and 1 when there is none; for example
    // members 1, 2 and 5 give 6.
    m_famille->afterInsert = [this](Table &t) {
        const QVariant next = m_db.scalar(
            QStringLiteral("SELECT COALESCE(MAX(NUM), 0) + 1 FROM famille.FAMILLE WHERE NUM_CLIENT = ?"),
            {t.value(QStringLiteral("NUM_CLIENT"))});
        t.setValue(QStringLiteral("NUM"), next.toInt());
    };
    // A member without a number has no hobbies to remove. Otherwise its hobbies are deleted before
    // the member, matched with IS, so a null client also matches.
    m_famille->beforeDelete = [this](Table &t) {
        requireClientsWrite();
        const QVariant num = t.value(QStringLiteral("NUM"));
        if (num.isNull())
            return;
        m_db.exec(QStringLiteral("DELETE FROM famille.HOBBIES WHERE NUM_CLI IS ? AND NUM_CLIENT = ?"),
                  {t.value(QStringLiteral("NUM_CLIENT")), num});
    };
    m_famille->afterDelete = [this](Table &) {
        if (m_hobbies->isOpen())
            m_hobbies->refresh();
    };

    // Policies are deleted only when no other bank row, compared under the FR collation, still
    // uses the account number. A blank account deletes nothing.
    m_banques->beforeDelete = [this](Table &t) {
        requireClientsWrite();
        const QString account = t.text(QStringLiteral("COMPTE")).trimmed();
        if (account.isEmpty()
            || isShared(QStringLiteral("SELECT EXISTS (SELECT 1 FROM banques.BANQUES"
                                       " WHERE COMPTE = ? COLLATE FR AND NUM_SERIE <> ?)"),
                        {account, t.value(QStringLiteral("NUM_SERIE"))}))
            return;
        m_db.exec(QStringLiteral("DELETE FROM banques.POLICES WHERE NUM_COMPTE = ? COLLATE FR"), {account});
    };
    m_banques->afterDelete = [this](Table &) {
        if (m_bankPolicies->isOpen())
            m_bankPolicies->refresh();
    };
}

bool TDataModuleClients::isShared(const QString &sql, const QVariantList &values) const
{
    return m_db.scalar(sql, values).toBool();
}

// Masters are opened before their details. Each follow update then runs once, so the empty-link
// filters match the current rows right away.
void TDataModuleClients::open()
{
    for (Table *t : {m_clients.get(), m_linkedClients.get(), m_contact.get(), m_permis.get(), m_disponibilites.get(),
                     m_relations.get(), m_parrain.get(), m_famille.get(), m_hobbies.get(), m_banques.get(),
                     m_bankPolicies.get()})
        t->open();
    for (const auto &update : m_followUpdates)
        update();
}

// Closes in the reverse order of open(), details before their masters.
void TDataModuleClients::close()
{
    for (Table *t : {m_bankPolicies.get(), m_banques.get(), m_hobbies.get(), m_famille.get(), m_parrain.get(),
                     m_relations.get(), m_disponibilites.get(), m_permis.get(), m_contact.get(),
                     m_linkedClients.get(), m_clients.get()})
        t->close();
}

// While the client row is being edited or inserted, the stamp joins that pending change. Otherwise
// a current row is edited and posted so the afterEdit hook stamps it. With no current row nothing
// is stamped.
void TDataModuleClients::stampClientModified()
{
    Table &c = *m_clients;
    if (!c.isOpen())
        return;
    if (c.state() == Table::State::Edit || c.state() == Table::State::Insert) {
        c.setValue(QStringLiteral("DATE_MODIF"), QDateTime::currentDateTime());
        return;
    }
    if (c.bookmark() < 0)
        return;
    try {
        c.edit();   // the edit hook dates the row
        c.post();
    } catch (const StoreError &e) {
        // Another copy changed the client meanwhile: its own post dated the row, and the
        // cursor has read it again. The stamp is all that is lost.
        if (e.number() != StoreError::Conflict && e.number() != StoreError::NotFound)
            throw;
    }
}

// The insert fires the afterInsert hook that numbers the member. A failure cancels the new row and
// reads the family again.
void TDataModuleClients::addFamilyMember()
{
    requireClientsWrite();
    requireCurrentRow(*m_clients, s("Aucun client n'est sélectionné."));
    m_clients->checkBrowse();
    // The number is read under the write lock and the row posted before it is released:
    // two workstations adding a member to one client never get the same number.
    try {
        store::Transaction tx(m_db, {QStringLiteral("famille"), QStringLiteral("evenements")});
        m_famille->insert();
        m_famille->post();
        tx.commit();
    } catch (...) {
        m_famille->cancel();
        m_famille->refresh();
        throw;
    }
}

void TDataModuleClients::deleteFamilyMember()
{
    requireClientsWrite();
    requireCurrentRow(*m_famille, s("Aucun membre de la famille n'est sélectionné."));
    // The delete hooks remove the hobbies inside this transaction, so the member and its hobbies
    // go or stay together.
    try {
        store::Transaction tx(m_db, {QStringLiteral("famille"), QStringLiteral("evenements")});
        m_famille->remove();
        tx.commit();
    } catch (...) {
        m_famille->refresh();
        m_hobbies->refresh();
        throw;
    }
}

void TDataModuleClients::changeFamilyMemberNumber(const QVariant &newNumber)
{
    requireClientsWrite();
    Table &member = *m_famille;
    requireCurrentRow(member, s("Aucun membre de la famille n'est sélectionné."));
    const int number = memberNumberOf(newNumber);
    const QString field = QStringLiteral("NUM");

    // A row still being inserted only gets its number checked and set; the transaction path below
    // is not used.
    if (member.state() == Table::State::Insert) {
        // Not stored yet, so no hobby hangs on it: the number is only checked.
        if (number < 1)
            throw store::refusal(s("Le numéro d'un membre de la famille doit être un nombre entier positif."));
        if (isShared(QStringLiteral("SELECT EXISTS (SELECT 1 FROM famille.FAMILLE WHERE NUM_CLIENT = ? AND NUM = ?)"),
                     {member.value(QStringLiteral("NUM_CLIENT")), number}))
            throw store::refusal(s("Le numéro %1 est déjà celui d'un autre membre de la famille de ce client.")
                                     .arg(number));
        member.setValue(field, number);
        return;
    }

    const QVariant serial = member.value(QStringLiteral("NUM_SERIE"));
    // The stored number and client are read by serial, because the cursor may already hold an
    // unposted value typed by the user.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT NUM, NUM_CLIENT FROM famille.FAMILLE WHERE NUM_SERIE = ?"), {serial});
    if (!q.next())
        throw StoreError(StoreError::NotFound, s("Cet enregistrement a été supprimé par un autre utilisateur."));
    const QVariant oldNumber = q.value(0);
    const QVariant client = q.value(1);
    q.finish();

    // Puts the stored number back into an open edit, so a refused change leaves the row as stored.
    // For example, with 2 stored and 3 typed but taken, the field returns to 2 and the refusal is
    // thrown.
    const auto keepOldNumber = [&] {
        if (member.state() == Table::State::Edit)
            member.setValue(field, oldNumber);
    };
    if (number < 1) {
        keepOldNumber();
        throw store::refusal(s("Le numéro d'un membre de la famille doit être un nombre entier positif."));
    }
    // The same number as the one stored needs no move.
    if (!oldNumber.isNull() && oldNumber.toInt() == number) {
        keepOldNumber();
        return;
    }
    if (isShared(QStringLiteral("SELECT EXISTS (SELECT 1 FROM famille.FAMILLE"
                                " WHERE NUM_CLIENT IS ? AND NUM = ? AND NUM_SERIE <> ?)"),
                 {client, number, serial})) {
        keepOldNumber();
        throw store::refusal(
            s("Le numéro %1 est déjà celui d'un autre membre de la famille de ce client.").arg(number));
    }

    try {
        store::Transaction tx(m_db, {QStringLiteral("famille"), QStringLiteral("evenements")});
        // The hobbies' range is the old number while they move.
        keepOldNumber();
        // A member that had no number has no hobbies to carry over.
        if (!oldNumber.isNull())
            ReassignDetailField(*m_hobbies, QStringLiteral("NUM_CLIENT"), number);
        member.edit();
        member.setValue(field, number);
        member.post();
        tx.commit();
    } catch (...) {
        // On failure the member's old number is restored or the row read again, and the hobbies
        // are reread so they match the database.
        if (member.state() == Table::State::Edit)
            member.setValue(field, oldNumber);
        else
            member.refresh();
        m_hobbies->cancel();
        m_hobbies->refresh();
        throw;
    }
}

void TDataModuleClients::addHobby()
{
    requireClientsWrite();
    requireCurrentRow(*m_famille, s("Aucun membre de la famille n'est sélectionné."));
    // Hobbies link on the member's NUM, so a member without a number cannot take one.
    m_famille->checkBrowse();
    if (m_famille->isNull(QStringLiteral("NUM")))
        throw store::refusal(s("Le membre de la famille doit d'abord avoir un numéro."));
    try {
        store::Transaction tx(m_db, {QStringLiteral("famille"), QStringLiteral("evenements")});
        m_hobbies->insert();
        m_hobbies->post();
        tx.commit();
    } catch (...) {
        m_hobbies->cancel();
        m_hobbies->refresh();
        throw;
    }
}

void TDataModuleClients::addBankPolicy()
{
    requireClientsWrite();
    requireCurrentRow(*m_banques, s("Vous devez d'abord attribuer un numéro de compte."));
    m_banques->checkBrowse();
    if (m_banques->text(QStringLiteral("COMPTE")).trimmed().isEmpty())
        throw store::refusal(s("Vous devez d'abord attribuer un numéro de compte."));
    // Unlike the other add operations, this insert and post run without an explicit transaction.
    m_bankPolicies->insert();
    m_bankPolicies->post();
}

void TDataModuleClients::deleteBankAccount()
{
    requireClientsWrite();
    requireCurrentRow(*m_banques, s("Aucun compte bancaire n'est sélectionné."));
    try {
        store::Transaction tx(m_db, {QStringLiteral("banques"), QStringLiteral("evenements")});
        // The beforeDelete hook removes the policies only when no other bank row shares the
        // account number.
        m_banques->remove();
        tx.commit();
    } catch (...) {
        m_banques->refresh();
        m_bankPolicies->refresh();
        throw;
    }
}

void TDataModuleClients::changeBankAccountNumber(const QString &newAccount)
{
    requireClientsWrite();
    Table &account = *m_banques;
    requireCurrentRow(account, s("Aucun compte bancaire n'est sélectionné."));
    const QString field = QStringLiteral("COMPTE");
    // The new number is trimmed, and an empty result clears the account number.
    const QString number = newAccount.trimmed();

    if (account.state() == Table::State::Insert) {
        account.setValue(field, number);   // not stored yet: no policy row hangs on it
        return;
    }

    const QVariant serial = account.value(QStringLiteral("NUM_SERIE"));
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT COMPTE FROM banques.BANQUES WHERE NUM_SERIE = ?"), {serial});
    if (!q.next())
        throw StoreError(StoreError::NotFound, s("Cet enregistrement a été supprimé par un autre utilisateur."));
    const QString oldNumber = q.value(0).toString().trimmed();
    q.finish();

    const auto keepOldNumber = [&] {
        if (account.state() == Table::State::Edit)
            account.setValue(field, oldNumber);
    };
    if (number == oldNumber) {
        keepOldNumber();
        return;
    }
    // Policies move with the number only when no other bank row shares the old number. For
    // example, when two rows use "123" and one changes to "456", the policies stay on "123".
    const bool hasOwnPolicies =
        !oldNumber.isEmpty()
        && !isShared(QStringLiteral("SELECT EXISTS (SELECT 1 FROM banques.BANQUES"
                                    " WHERE COMPTE = ? COLLATE FR AND NUM_SERIE <> ?)"),
                     {oldNumber, serial});
    // Clearing the number is refused only when the account alone owns policies. A shared number
    // can be cleared, and its policies stay with the other rows.
    if (number.isEmpty() && hasOwnPolicies
        && isShared(QStringLiteral("SELECT EXISTS (SELECT 1 FROM banques.POLICES WHERE NUM_COMPTE = ? COLLATE FR)"),
                    {oldNumber})) {
        keepOldNumber();
        throw store::refusal(s("Le numéro de compte ne peut être effacé : ce compte paie des polices."));
    }

    try {
        store::Transaction tx(m_db, {QStringLiteral("banques"), QStringLiteral("evenements")});
        keepOldNumber();
        if (hasOwnPolicies)
            ReassignDetailField(*m_bankPolicies, QStringLiteral("NUM_COMPTE"), number);
        account.edit();
        account.setValue(field, number);
        account.post();
        tx.commit();
    } catch (...) {
        // As with the member number, the old account number is restored or the row read again, and
        // the policies are reread.
        if (account.state() == Table::State::Edit)
            account.setValue(field, oldNumber);
        else
            account.refresh();
        m_bankPolicies->cancel();
        m_bankPolicies->refresh();
        throw;
    }
}

}  // namespace clients
