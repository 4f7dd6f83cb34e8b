#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace store {
class Database;
class Table;
}

namespace clients {

// Sets `field` to `value` on every row of the detail cursor's current range (its master
// link, range and filter), each row visited and posted once, in one transaction. When
// the field is the one the range is made of, each row leaves the range as it is posted
// and the row that takes its place is the next one processed. Controls are detached
// meanwhile. The cursor must be open.
void ReassignDetailField(store::Table &detail, const QString &field, const QString &value);
void ReassignDetailField(store::Table &detail, const QString &field, int value);

// Deletes the rows of the detail cursor's current range one by one (each delete runs the
// table's hooks), in one transaction. A cursor that follows no master and has no filter
// is refused: its range would be the whole table.
void DeleteDetailRows(store::Table &detail);

// The client file's cursors: the clients (in client-number order) and the rows that hang
// on the current client, each following its master:
//
//   clients ─┬─ contact, permis, disponibilites, relations, parrain   (NUM_CLIENT)
//            ├─ famille (NUM_CLIENT) ── hobbies (NUM_CLIENT = member's NUM)
//            ├─ banques (NUM_CLIENT) ── bankPolicies (NUM_COMPTE = COMPTE)
//            └─ linkedClients (the clients sharing the client's NUM_CLI_LIE)
//
// A detail whose master value is empty (a client without link number, a member without
// number, an account without number) shows no row.
//
// Hooks: putting a client row in edit state stamps DATE_MODIF; posting or deleting a
// means of contact, a permit or a relation stamps the client's DATE_MODIF; a new family
// member gets the next number within its client; deleting a member deletes its hobbies,
// deleting an account its policy rows; every post and delete needs clients access
// "Total"; a client row cannot be deleted through these cursors (a client leaves the live
// tables by the archive move). Every insert, post and delete is written to the event
// journal (categories "Clients", "Famille", "Banques").
//
// HOBBIES rows name their member by FAMILLE.NUM alone, and a member's number is unique
// only within its client: hobbies under a number that a member of another client also
// carries cannot be told apart. They are then left where they are when a member is
// deleted or renumbered, so that no other client's hobbies are lost or moved.
// The same holds for bank policy rows under an account number two accounts share.
class TDataModuleClients : public QObject
{
    Q_OBJECT

public:
    explicit TDataModuleClients(store::Database &db, QObject *parent = nullptr);
    ~TDataModuleClients() override;

    store::Database &database() const { return m_db; }

    // Opens every cursor, masters first; the first client becomes current.
    void open();
    void close();

    store::Table &clients() const { return *m_clients; }
    store::Table &linkedClients() const { return *m_linkedClients; }
    store::Table &contact() const { return *m_contact; }
    store::Table &permis() const { return *m_permis; }
    store::Table &disponibilites() const { return *m_disponibilites; }
    store::Table &relations() const { return *m_relations; }
    store::Table &parrain() const { return *m_parrain; }
    store::Table &famille() const { return *m_famille; }
    store::Table &hobbies() const { return *m_hobbies; }
    store::Table &banques() const { return *m_banques; }
    store::Table &bankPolicies() const { return *m_bankPolicies; }

    // "+" of the family: a member with the next number of the client, posted at once.
    void addFamilyMember();
    // "-" of the family, once confirmed: the member and its hobbies, in one transaction.
    void deleteFamilyMember();
    // Gives the current member a new number (a text typed in the box, or a number).
    // Refused unless it is a positive integer that no other member of the client has;
    // the member's hobbies follow it. Other pending edits of the row are posted with it.
    void changeFamilyMemberNumber(const QVariant &newNumber);

    // "+" of the hobbies: an empty hobby of the current member, posted at once.
    void addHobby();

    // "+" of an account's policies: refused with "Vous devez d'abord attribuer un numéro
    // de compte." while the account has no number.
    void addBankPolicy();
    // Deletes the current account and its policy rows, in one transaction.
    void deleteBankAccount();
    // Gives the current account a new COMPTE; its policy rows follow it. Emptying the
    // number of an account that pays policies is refused.
    void changeBankAccountNumber(const QString &newAccount);

    // Stamps the current client's DATE_MODIF with now (the "Modifié le" box).
    void stampClientModified();

private:
    using TablePtr = std::unique_ptr<store::Table>;
    TablePtr makeTable(const QString &database, const QString &table);
    void followWhenSet(store::Table &detail, store::Table &master, const QString &masterField);
    void installHooks();
    bool isShared(const QString &sql, const QVariantList &values) const;

    store::Database &m_db;
    // Masters are declared before their details and so destroyed after them.
    TablePtr m_clients;
    TablePtr m_linkedClients;
    TablePtr m_contact;
    TablePtr m_permis;
    TablePtr m_disponibilites;
    TablePtr m_relations;
    TablePtr m_parrain;
    TablePtr m_famille;
    TablePtr m_hobbies;
    TablePtr m_banques;
    TablePtr m_bankPolicies;
    std::vector<std::function<void()>> m_followUpdates;
};

}  // namespace clients
