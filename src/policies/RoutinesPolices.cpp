/*
 * Carries out the operations on insurance policies in polices.POLICES and the rows that depend on
 * them. It proposes the next "AN" policy number from the configuration counter. It creates a
 * policy from a client's identity plus fields the caller names from the catalogue, renames a
 * number across every table that holds it, and moves a policy to another client as a copy that
 * keeps the number. It also manages each product family's default guarantees, checks the payment
 * fraction, does the premium arithmetic and lists recent policies that have no receipt. Each
 * change checks the user's rights first, then runs inside a store::Transaction naming the schemas
 * it touches, logs through recordEvent and commits last. Values go through Database::toStorage by
 * way of the catalogue field definitions before they are written.
 */
#include "policies/RoutinesPolices.h"

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "receipts/StatusLetters.h"
#include "reference/CodeTables.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace policies {

namespace {

using store::Database;
using store::Money;
using store::refusal;

// Schema names, passed to store::Transaction so that the tables used inside a transaction are
// reachable under these names.
const QString Polices = QStringLiteral("polices");
const QString ArchivePolices = QStringLiteral("archive_polices");
const QString Clients = QStringLiteral("clients");
const QString Compta = QStringLiteral("compta");
const QString Configuration = QStringLiteral("configuration");
const QString CodesCab = QStringLiteral("codes_cab");
const QString Codes = QStringLiteral("codes");
const QString Evenements = QStringLiteral("evenements");

// Dereferences the catalogue entry without a check, so every caller depends on the catalogue
// defining polices.POLICES.
const store::TableDef &policyTable()
{
    return *store::Catalogue::instance().table(Polices, QStringLiteral("POLICES"));
}

// Converts a value to the stored form of a catalogue field. A field name the catalogue lacks is a
// Usage error, not a refusal.
QVariant stored(const store::TableDef &table, const QString &field, const QVariant &value)
{
    const store::FieldDef *f = table.field(field);
    if (!f)
        throw store::StoreError(store::StoreError::Usage, QStringLiteral("Champ inconnu : %1").arg(field));
    return Database::toStorage(*f, value);
}

QVariant storedPolicyValue(const QString &field, const QVariant &value) { return stored(policyTable(), field, value); }

// Expects a number that is already trimmed. A number is refused when it is empty or longer than
// the NUM_POLICE width.
void requireNumberFits(const QString &number)
{
    if (number.isEmpty())
        throw refusal(QStringLiteral("Le numéro de police ne peut être vide."));
    if (number.size() > policyNumberWidth())
        throw refusal(QStringLiteral("Le numéro de police « %1 » est trop long : %2 caractères au plus.")
                          .arg(number)
                          .arg(policyNumberWidth()));
}

// The counter values that a live or archived policy number already holds, whatever its
// case: "AN" followed by five digits up to MaxPolicyCounter. The ranges run on the
// NUM_POLICE indexes (both compare without regard to case).
QSet<int> takenCounterValues(Database &db)
{
    // Matches the trimmed, uppercased value exactly. "an00042 " gives 42, while "AN000420" and
    // "AN0042" do not match.
    static const QRegularExpression counterNumber(QStringLiteral("^AN(\\d{5})$"));
    QSet<int> taken;
    for (const QString &table : {QStringLiteral("polices.POLICES"), QStringLiteral("archive_polices.POLICES")}) {
        // The two bounds limit the rows read to those from policyNumberFromCounter(0) up to, but
        // not including, "AN1". Each row read still has to pass the pattern.
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE FROM %1 WHERE NUM_POLICE >= ? COLLATE FR"
                                             " AND NUM_POLICE < ? COLLATE FR")
                                  .arg(table),
                              {policyNumberFromCounter(0), QStringLiteral("AN1")});
        while (q.next()) {
            const QRegularExpressionMatch m = counterNumber.match(q.value(0).toString().trimmed().toUpper());
            // Values above MaxPolicyCounter are ignored, because nextPolicyCounter never proposes
            // them.
            if (m.hasMatch() && m.captured(1).toInt() <= MaxPolicyCounter)
                taken.insert(m.captured(1).toInt());
        }
    }
    return taken;
}

// A policy's own row of a live table, by number.
struct PolicyRow {
    // -1 means the field was never filled in.
    qint64 serial = -1;
    QString number;   // as stored
};

// When several rows match with COLLATE FR, the lowest NUM_SERIE wins. The number comes back as
// stored, and callers use that spelling for their later updates.
std::optional<PolicyRow> livePolicy(Database &db, const QString &number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, NUM_POLICE FROM polices.POLICES"
                                         " WHERE NUM_POLICE = ? COLLATE FR ORDER BY NUM_SERIE LIMIT 1"),
                          {number});
    if (!q.next())
        return std::nullopt;
    return PolicyRow{q.value(0).toLongLong(), q.value(1).toString()};
}

// INSERT INTO polices.POLICES with the values of `row` (catalogue field names only).
void insertPolicyRow(Database &db, const QVariantMap &row)
{
    QStringList columns, marks;
    QVariantList values;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        columns << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO polices.POLICES (%1) VALUES (%2)")
                .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
}

void requireListsWrite()
{
    if (!reference::mayMaintainLists(firm::session().currentUser))
        throw refusal(reference::listsRefusedMessage());
}

// Returns the code as LISTE_GARANTIES spells it. The result is empty when no row matches.
QString storedGuaranteeCode(Database &db, const QString &code)
{
    return db.scalar(QStringLiteral("SELECT CODE FROM codes.LISTE_GARANTIES WHERE CODE = ? COLLATE FR LIMIT 1"),
                     {code.trimmed()})
        .toString();
}

// Replaces the guarantees of a policy by its family's defaults; inside the caller's
// transaction, which has `polices`, `configuration` and `evenements` attached.
int replaceGuarantees(Database &db, const QString &number, const QString &family)
{
    const QStringList codes = family.isEmpty() ? QStringList() : familyDefaultGuarantees(db, family);
    QSqlQuery old = db.exec(QStringLiteral("SELECT NUM_SERIE FROM polices.GARANTIES WHERE NUM_POLICE = ? COLLATE FR"),
                            {number});
    QVariantList oldRows;
    while (old.next())
        oldRows << old.value(0);
    old.finish();
    for (const QVariant &serial : oldRows) {
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Suppression garantie"), QStringLiteral("GARANTIES"),
                       serial.toString());
        db.exec(QStringLiteral("DELETE FROM polices.GARANTIES WHERE NUM_SERIE = ?"), {serial});
    }
    for (const QString &code : codes) {
        QSqlQuery q = db.exec(QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR, MONTANT, FRANCHISE)"
                                             " VALUES (?, ?, 0, 0)"),
                              {number, code});
        const QString serial = db.insertedId(q).toString();
        q.finish();
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion garantie"), QStringLiteral("GARANTIES"),
                       serial);
    }
    return int(codes.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------

QString policyNumberFromCounter(int counter)
{
    // 42 gives "AN00042". rightJustified does not truncate, so a counter of six digits gives seven
    // characters after the prefix.
    return QStringLiteral("AN") + QString::number(counter).rightJustified(5, QLatin1Char('0'));
}

// Wraps around: -1 and MaxPolicyCounter both give 0, and 41 gives 42.
int nextPolicyCounter(int counter)
{
    return (counter < 0 || counter >= MaxPolicyCounter) ? 0 : counter + 1;
}

// Read from the catalogue on every call. requireNumberFits and migratePolicy check lengths against
// it.
int policyNumberWidth() { return policyTable().field(QStringLiteral("NUM_POLICE"))->width; }

// Rests only on the session user's canWritePolicies.
void requirePoliciesWrite()
{
    if (!firm::session().currentUser.canWritePolicies())
        throw refusal(QStringLiteral("Vos droits d'accès au fichier polices ne permettent pas cette opération."));
}

// The number is trimmed and compared with COLLATE FR. The archive is read only when includeArchive
// is set, because && stops after a false value.
bool isPolicyNumberUsed(Database &db, const QString &number, bool includeArchive)
{
    const QString key = number.trimmed();
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR)"), {key})
            .toBool())
        return true;
    return includeArchive
           && db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM archive_polices.POLICES"
                                       " WHERE NUM_POLICE = ? COLLATE FR)"),
                        {key})
                  .toBool();
}

QString unavailableNumberMessage(const QString &number)
{
    return QStringLiteral("Erreur lors de l'attribution du numéro de la nouvelle police : Le numéro ") + number
           + QStringLiteral(" n'est pas disponible, ") + QStringLiteral("veuillez contacter votre administrateur.");
}

// Reserves a counter value; it does not create a policy. Take a stored counter of 41 with 42 and
// 43 already taken. The first candidate is 42, the loop skips to 44, 44 is written back to
// MAX_NUM_POLICE, and the result is "AN00044". The next call then starts from 45.
QString proposePolicyNumber(Database &db)
{
    requirePoliciesWrite();
    store::Transaction tx(db, {Configuration, Polices, ArchivePolices});
    QSqlQuery q = db.exec(QStringLiteral("SELECT MAX_NUM_POLICE FROM configuration.Configuration LIMIT 1"));
    if (!q.next())
        throw refusal(QStringLiteral("La configuration du cabinet est introuvable."));
    const int current = q.value(0).toInt();
    q.finish();

    const QSet<int> taken = takenCounterValues(db);
    const int first = nextPolicyCounter(current);
    int candidate = first;
    // tried limits the search to MaxPolicyCounter steps, so the loop ends even when every value in
    // the cycle is taken. The refusal names the first candidate.
    for (int tried = 0; taken.contains(candidate); ++tried) {
        if (tried >= MaxPolicyCounter)
            throw refusal(unavailableNumberMessage(policyNumberFromCounter(first)));
        candidate = nextPolicyCounter(candidate);
    }
    db.exec(QStringLiteral("UPDATE configuration.Configuration SET MAX_NUM_POLICE = ?"), {candidate});
    tx.commit();
    return policyNumberFromCounter(candidate);
}

// ---------------------------------------------------------------------------------------

QString createPolicy(Database &db, const NewPolicy &policy)
{
    requirePoliciesWrite();
    const QString number = policy.number.trimmed();
    // The number is trimmed and its length checked before any transaction opens.
    requireNumberFits(number);

    // Every field named by the caller is a field of the catalogue, so that only known
    // identifiers reach the statement.
    static const QStringList setByCreation{QStringLiteral("NUM_SERIE"), QStringLiteral("NUM_POLICE"),
                                           QStringLiteral("NUM_CLIENT")};
    // Each key is resolved through the catalogue and stored under the catalogue's own spelling.
    // The three fields that creation sets are refused whatever their case.
    QVariantMap extra;
    for (auto it = policy.fields.constBegin(); it != policy.fields.constEnd(); ++it) {
        const store::FieldDef *f = policyTable().field(it.key());
        if (!f)
            throw refusal(QStringLiteral("La table des polices n'a pas de champ %1.").arg(it.key()));
        if (setByCreation.contains(f->name, Qt::CaseInsensitive))
            throw refusal(QStringLiteral("Le champ %1 est donné par la création de la police.").arg(f->name));
        extra.insert(f->name, it.value());
    }
    // An empty or null FRACTION is accepted. Any other value must parse and be in the allowed set,
    // so "12" passes and "5" or "2.5" is refused.
    if (extra.contains(QStringLiteral("FRACTION"))) {
        const QVariant fraction = extra.value(QStringLiteral("FRACTION"));
        const bool empty = fraction.isNull() || fraction.toString().trimmed().isEmpty();
        if (!empty && !(fractionOf(fraction) && isAllowedFraction(*fractionOf(fraction))))
            throw refusal(refusedFractionMessage(fraction));
    }

    store::Transaction tx(db, {Polices, ArchivePolices, Clients, Configuration, CodesCab, Evenements});
    // The archive is checked too, so a number that was ever archived cannot be given again.
    if (isPolicyNumberUsed(db, number, true))
        throw refusal(QStringLiteral("Le numéro de police %1 est déjà utilisé.").arg(number));
    const std::optional<ClientIdentity> client = clientIdentity(db, policy.clientNumber);
    if (!client)
        throw refusal(QStringLiteral("Le client %1 n'existe pas.").arg(policy.clientNumber));

    QVariantMap row;
    // Every value goes through storedPolicyValue before it enters the row.
    const auto set = [&row](const char *field, const QVariant &value) {
        const QString name = QLatin1String(field);
        row.insert(name, storedPolicyValue(name, value));
    };
    const QDate today = QDate::currentDate();
    set("SELECTION", false);
    set("NUM_POLICE", number);
    set("NUM_CLIENT", client->number);
    set("DATE_MODIF", today);
    set("NOM", client->nom);
    set("PRENOM", client->prenom);
    set("NOM2", client->nom2);
    set("PRENOM2", client->prenom2);
    set("TIT_CONTRACTAN", client->titre);
    set("NOM_CONTRACTAN", client->nom);
    set("PRE_CONTRACTAN", client->prenom);
    set("SITUATION", QStringLiteral("ENCO"));
    set("DATE_REALI", today);

    // With no source policy, the account and address come from the client, and APPORTEUR comes
    // from the client's SUIVI_PAR. With a source policy, the six values are copied as read,
    // because they come from a column of this same table.
    if (policy.addressFromPolicy.trimmed().isEmpty()) {
        const QString introducer = db.scalar(QStringLiteral("SELECT SUIVI_PAR FROM clients.CLIENTS WHERE NUM_CLIENT = ?"),
                                             {client->number})
                                       .toString();
        set("NUM_COMPTE", client->account);
        set("ADR_CONTRACTAN", client->adresse1);
        set("ADR2_CONTRACTAN", client->adresse2);
        set("CP_CONTRACTAN", client->codePostal);
        set("VILLE_CONTRACTAN", client->ville);
        set("APPORTEUR", introducer);
    } else {
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, ADR_CONTRACTAN, ADR2_CONTRACTAN, CP_CONTRACTAN,"
                                             " VILLE_CONTRACTAN, APPORTEUR FROM polices.POLICES"
                                             " WHERE NUM_POLICE = ? COLLATE FR LIMIT 1"),
                              {policy.addressFromPolicy.trimmed()});
        if (!q.next())
            throw refusal(QStringLiteral("La police %1 n'existe pas.").arg(policy.addressFromPolicy.trimmed()));
        static const char *const copied[] = {"NUM_COMPTE",   "ADR_CONTRACTAN",   "ADR2_CONTRACTAN",
                                             "CP_CONTRACTAN", "VILLE_CONTRACTAN", "APPORTEUR"};
        for (int i = 0; i < 6; ++i)
            row.insert(QLatin1String(copied[i]), q.value(i));
    }

    // The caller's fields go in after the defaults above, so they replace them. SITUATION or
    // DATE_REALI, for example, can be given by the caller.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        row.insert(it.key(), storedPolicyValue(it.key(), it.value()));

    // The family is replaced by its stored spelling. FRAIS_ECHEANCE takes the family's fee only
    // when it comes to zero, and a missing value also reads as 0. A given fee of 5, for instance,
    // is kept.
    QString family = row.value(QStringLiteral("FAMILLE_PRODUIT")).toString().trimmed();
    if (!family.isEmpty()) {
        const QString known = storedFamilyCode(db, family);
        if (known.isEmpty())
            throw refusal(QStringLiteral("La famille de produits %1 n'existe pas.").arg(family));
        family = known;
        row.insert(QStringLiteral("FAMILLE_PRODUIT"), family);
        if (Money::fromDouble(row.value(QStringLiteral("FRAIS_ECHEANCE")).toDouble()).isZero())
            row.insert(QStringLiteral("FRAIS_ECHEANCE"), familyReceiptFees(db, family).toDouble());
    }

    insertPolicyRow(db, row);
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion police"), QStringLiteral("POLICES"), number);
    // The default guarantees are added only after the policy row exists, and inside the same
    // transaction.
    if (!family.isEmpty())
        replaceGuarantees(db, number, family);
    tx.commit();
    return number;
}

// ---------------------------------------------------------------------------------------

void renamePolicy(Database &db, const QString &oldNumber, const QString &newNumber)
{
    requirePoliciesWrite();
    const QString number = newNumber.trimmed();
    requireNumberFits(number);
    // Only an exact match stops here. A change of case only goes on to the rename.
    if (number == oldNumber)
        return;

    store::Transaction tx(db, {Polices, ArchivePolices, Compta, QStringLiteral("sinistres"), QStringLiteral("banques"),
                               Evenements});
    const std::optional<PolicyRow> policy = livePolicy(db, oldNumber);
    if (!policy)
        throw refusal(QStringLiteral("La police %1 n'existe pas.").arg(oldNumber));
    // For a change of case only, such as "an00042" to "AN00042", the uniqueness check is skipped.
    // That check would find the policy itself.
    const bool sameNumber = store::equalsFrench(number, policy->number);
    if (!sameNumber && isPolicyNumberUsed(db, number, true))
        throw refusal(QStringLiteral("Numéro déjà utilisé !"));

    // The rows that hang on the number first, the policy last.
    static const char *const holders[] = {
        "polices.GARANTIES", "polices.POLLICIT", "polices.AVENANTS", "polices.HISTORIQUE_AVTS",
        "polices.HISTORIQUE_BONUS", "compta.COMPTA", "compta.COMPTAR", "compta.PAIEMENT", "compta.ACOMPTES",
        "sinistres.SINISTRES", "banques.POLICES"};
    // Each update uses the number as stored and compares with COLLATE FR, so dependent rows
    // written in any case follow the policy.
    for (const char *table : holders)
        db.exec(QStringLiteral("UPDATE %1 SET NUM_POLICE = ? WHERE NUM_POLICE = ? COLLATE FR").arg(QLatin1String(table)),
                {number, policy->number});
    // The policy row is found by serial, not by number, so the rename cannot touch another row
    // that has a similar number.
    db.exec(QStringLiteral("UPDATE polices.POLICES SET NUM_POLICE = ?, DATE_MODIF = ? WHERE NUM_SERIE = ?"),
            {number, storedPolicyValue(QStringLiteral("DATE_MODIF"), QDate::currentDate()), policy->serial});
    db.recordEvent(QStringLiteral("Polices"),
                   QStringLiteral("Modification du numéro de police : %1 devient %2").arg(policy->number, number),
                   QStringLiteral("POLICES"), number);
    tx.commit();
}

// ---------------------------------------------------------------------------------------

std::optional<ClientIdentity> clientIdentity(Database &db, int clientNumber)
{
    // A blank NUM_COMPTE falls back to clients::clientAccountNumber for that client number.
    QSqlQuery q = db.exec(QStringLiteral("SELECT TITRE, NOM, PRENOM, NOM2, PRENOM2, ADRESSE1, ADRESSE2, CODE_POSTAL,"
                                         " VILLE, NUM_COMPTE FROM clients.CLIENTS WHERE NUM_CLIENT = ?"),
                          {clientNumber});
    if (!q.next())
        return std::nullopt;
    ClientIdentity c;
    c.number = clientNumber;
    c.titre = q.value(0).toString();
    c.nom = q.value(1).toString();
    c.prenom = q.value(2).toString();
    c.nom2 = q.value(3).toString();
    c.prenom2 = q.value(4).toString();
    c.adresse1 = q.value(5).toString();
    c.adresse2 = q.value(6).toString();
    c.codePostal = q.value(7).toString();
    c.ville = q.value(8).toString();
    c.account = q.value(9).toString().trimmed();
    if (c.account.isEmpty())
        c.account = clients::clientAccountNumber(clientNumber);
    return c;
}

// The live row keeps its serial, is renamed to "X" followed by its number and marked RESI. A copy
// under the original number then goes to the new client. The function returns the "X" number that
// stays with the former client.
QString migratePolicy(Database &db, const QString &number, int newClient, bool moveUnpaidReceipts)
{
    requirePoliciesWrite();
    store::Transaction tx(db, {Polices, ArchivePolices, Clients, Compta, Evenements});

    const std::optional<PolicyRow> policy = livePolicy(db, number.trimmed());
    if (!policy)
        throw refusal(QStringLiteral("La police %1 n'existe pas.").arg(number.trimmed()));
    const std::optional<ClientIdentity> client = clientIdentity(db, newClient);
    if (!client)
        throw refusal(QStringLiteral("Numéro de client inexistant"));

    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM polices.POLICES WHERE NUM_SERIE = ?"), {policy->serial});
    if (!q.next())
        throw refusal(QStringLiteral("La police %1 n'existe pas.").arg(policy->number));
    QVariantMap copy;
    const QSqlRecord record = q.record();
    // Copies every catalogue field the row has except auto-increment fields, so the inserted copy
    // gets a new serial.
    for (const store::FieldDef &f : policyTable().fields) {
        const int i = record.indexOf(f.name);
        if (f.type != store::FieldType::AutoInc && i >= 0)
            copy.insert(f.name, q.value(i));
    }
    q.finish();
    if (copy.value(QStringLiteral("NUM_CLIENT")).toInt() == newClient)
        throw refusal(QStringLiteral("La police %1 appartient déjà au client %2.").arg(policy->number).arg(newClient));

    // For "AN00042" this gives "XAN00042". It has to fit in NUM_POLICE and be free in both the
    // live and the archived tables.
    const QString former = QStringLiteral("X") + policy->number;
    if (former.size() > policyNumberWidth())
        throw refusal(QStringLiteral("Le numéro %1 serait trop long : la police n'a pas été migrée.").arg(former));
    if (isPolicyNumberUsed(db, former, true))
        throw refusal(QStringLiteral("Le numéro %1 est déjà utilisé : la police n'a pas été migrée.").arg(former));

    const QVariant today = storedPolicyValue(QStringLiteral("DATE_MODIF"), QDate::currentDate());
    // The record that stays with the former client gives up the number first, so that
    // the copy can take it.
    db.exec(QStringLiteral("UPDATE polices.POLICES SET NUM_POLICE = ?, SITUATION = 'RESI', CODE_MVT = 'RESI',"
                           " DATE_MODIF = ? WHERE NUM_SERIE = ?"),
            {former, today, policy->serial});
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Modification police"), QStringLiteral("POLICES"), former);

    const auto put = [&copy](const char *field, const QVariant &value) {
        const QString name = QLatin1String(field);
        copy.insert(name, storedPolicyValue(name, value));
    };
    put("NUM_CLIENT", client->number);
    put("NUM_COMPTE", client->account);
    put("NOM", client->nom);
    put("PRENOM", client->prenom);
    put("NOM2", client->nom2);
    put("PRENOM2", client->prenom2);
    put("TIT_CONTRACTAN", client->titre);
    put("NOM_CONTRACTAN", client->nom);
    put("PRE_CONTRACTAN", client->prenom);
    put("ADR_CONTRACTAN", client->adresse1);
    put("ADR2_CONTRACTAN", client->adresse2);
    put("CP_CONTRACTAN", client->codePostal);
    put("VILLE_CONTRACTAN", client->ville);
    // The copy takes the new client's identity and address. Every other field keeps the former
    // row's values.
    put("DATE_MODIF", QDate::currentDate());
    insertPolicyRow(db, copy);
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion police"), QStringLiteral("POLICES"),
                   policy->number);

    // Only receipts that fail receipts::paidOrSplitCondition are changed, by taking the new
    // client's name and account. The event is logged only when at least one receipt moved.
    if (moveUnpaidReceipts) {
        const int moved = db.execCount(
            QStringLiteral("UPDATE compta.COMPTA SET LIB1 = ?, LIB2 = ?, NUM_COMPTE = ?"
                           " WHERE NUM_POLICE = ? COLLATE FR AND NOT ")
                + receipts::paidOrSplitCondition(),
            {client->nom, client->prenom, client->account, policy->number});
        if (moved > 0)
            db.recordEvent(QStringLiteral("Compta"),
                           QStringLiteral("Quittances de la police %1 transférées au compte %2 (%3)")
                               .arg(policy->number, client->account)
                               .arg(moved),
                           QStringLiteral("COMPTA"), policy->number);
    }
    tx.commit();
    return former;
}

// ---------------------------------------------------------------------------------------

int clientOfPolicy(Database &db, const QString &number)
{
    // A missing row and a NULL client both give the same refusal.
    const QVariant client = db.scalar(
        QStringLiteral("SELECT NUM_CLIENT FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR LIMIT 1"),
        {number.trimmed()});
    if (!client.isValid() || client.isNull())
        throw refusal(QStringLiteral("Aucune police n'est sélectionnée."));
    return client.toInt();
}

QStringList policyNumbersOfClient(Database &db, int clientNumber)
{
    QStringList numbers;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE FROM polices.POLICES WHERE NUM_CLIENT = ?"
                                         " ORDER BY NUM_POLICE COLLATE FR"),
                          {clientNumber});
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

std::optional<int> clientOfNearestPolicy(Database &db, PolicySearchField field, const QString &text)
{
    // The field name comes from the enum, never from the user.
    const QString name = field == PolicySearchField::Risk ? QStringLiteral("RISQUE") : QStringLiteral("NUM_POLICE");
    const QString exact = QStringLiteral("SELECT NUM_CLIENT FROM polices.POLICES WHERE %1 = ? COLLATE FR "
                                         "ORDER BY %1 COLLATE FR LIMIT 1").arg(name);
    const QString prefix = QStringLiteral("SELECT NUM_CLIENT FROM polices.POLICES WHERE %1 >= ? COLLATE FR "
                                          "AND %1 < ? COLLATE FR ORDER BY %1 COLLATE FR LIMIT 1").arg(name);
    // Shortens the text one character at a time. "AN0004X" tries "AN0004X", then "AN0004", and so
    // on. For each text, an exact match comes first. Then comes the range from t up to t followed
    // by U+FFFF, which catches values that begin with t. The first non-null client wins. Empty
    // text gives nothing.
    for (QString t = text; !t.isEmpty(); t.chop(1)) {
        QVariant client = db.scalar(exact, {t});
        if (!client.isValid())
            client = db.scalar(prefix, {t, t + QChar(0xFFFF)});
        if (client.isValid() && !client.isNull())
            return client.toInt();
    }
    return std::nullopt;
}

// rowid keeps the order in which the defaults were inserted. Blank codes are left out.
QStringList familyDefaultGuarantees(Database &db, const QString &family)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE_GAR FROM configuration.GAR_DEF_FAM_PROD"
                                         " WHERE FAM_PROD = ? COLLATE FR ORDER BY rowid"),
                          {family.trimmed()});
    QStringList codes;
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

// Returns the code as FAMILLE_PRODUITS spells it, or empty for a blank or unknown family.
QString storedFamilyCode(Database &db, const QString &family)
{
    if (family.trimmed().isEmpty())
        return {};
    return db.scalar(QStringLiteral("SELECT CODE FROM codes_cab.FAMILLE_PRODUITS WHERE CODE = ? COLLATE FR LIMIT 1"),
                     {family.trimmed()})
        .toString();
}

// A missing family or a NULL FRAIS_ECH gives a default Money.
Money familyReceiptFees(Database &db, const QString &family)
{
    const QVariant fees = db.scalar(
        QStringLiteral("SELECT FRAIS_ECH FROM codes_cab.FAMILLE_PRODUITS WHERE CODE = ? COLLATE FR LIMIT 1"),
        {family.trimmed()});
    return fees.isValid() && !fees.isNull() ? Money::fromDouble(fees.toDouble()) : Money();
}

// The family and the guarantee must both exist and are stored under their listed spellings. A pair
// already present is refused. The event key is "family;code".
void addFamilyDefaultGuarantee(Database &db, const QString &family, const QString &guarantee)
{
    requireListsWrite();
    store::Transaction tx(db, {Configuration, CodesCab, Codes, Evenements});
    const QString familyCode = storedFamilyCode(db, family);
    if (familyCode.isEmpty())
        throw refusal(QStringLiteral("La famille de produits %1 n'existe pas.").arg(family.trimmed()));
    const QString code = storedGuaranteeCode(db, guarantee);
    if (code.isEmpty())
        throw refusal(QStringLiteral("La garantie %1 n'existe pas.").arg(guarantee.trimmed()));
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM configuration.GAR_DEF_FAM_PROD"
                                 " WHERE FAM_PROD = ? COLLATE FR AND CODE_GAR = ? COLLATE FR)"),
                  {familyCode, code})
            .toBool())
        throw refusal(QStringLiteral("La garantie %1 est déjà une garantie par défaut de la famille %2.")
                          .arg(code, familyCode));
    db.exec(QStringLiteral("INSERT INTO configuration.GAR_DEF_FAM_PROD (FAM_PROD, CODE_GAR) VALUES (?, ?)"),
            {familyCode, code});
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion garantie par défaut"),
                   QStringLiteral("GAR_DEF_FAM_PROD"), familyCode + QLatin1Char(';') + code);
    tx.commit();
}

// Nothing is refused here. When no pair matches, the transaction commits with no change and no
// event.
void removeFamilyDefaultGuarantee(Database &db, const QString &family, const QString &guarantee)
{
    requireListsWrite();
    store::Transaction tx(db, {Configuration, Evenements});
    const int removed = db.execCount(QStringLiteral("DELETE FROM configuration.GAR_DEF_FAM_PROD"
                                                    " WHERE FAM_PROD = ? COLLATE FR AND CODE_GAR = ? COLLATE FR"),
                                     {family.trimmed(), guarantee.trimmed()});
    if (removed > 0)
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Suppression garantie par défaut"),
                       QStringLiteral("GAR_DEF_FAM_PROD"), family.trimmed() + QLatin1Char(';') + guarantee.trimmed());
    tx.commit();
}

// Rewrites the guarantees under the policy's stored number. An empty family removes them all and
// returns 0.
int applyFamilyDefaultGuarantees(Database &db, const QString &number, const QString &family)
{
    requirePoliciesWrite();
    store::Transaction tx(db, {Polices, Configuration, Evenements});
    const std::optional<PolicyRow> policy = livePolicy(db, number.trimmed());
    if (!policy)
        throw refusal(QStringLiteral("La police %1 n'existe pas.").arg(number.trimmed()));
    const int added = replaceGuarantees(db, policy->number, family.trimmed());
    tx.commit();
    return added;
}

// ---------------------------------------------------------------------------------------

bool isAllowedFraction(int fraction)
{
    // The allowed fractions are exactly the divisors of 12 from 1 to 12.
    switch (fraction) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 12:
        return true;
    default:
        return false;
    }
}

// A Double must be finite, whole and at most 1e9 in size, so 2.0 gives 2 and 2.5 gives nothing.
// Any other type goes through its trimmed text, so " 4 " gives 4 and "4.0" gives nothing.
std::optional<int> fractionOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e9)
            return std::nullopt;
        return int(d);
    }
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString incorrectFractionMessage()
{
    return QStringLiteral("ATTENTION!!! Le fractionnement est INCORRECT ! Veuillez le modifier");
}

// Also true for a null or unparsable fraction, not only for a value outside the set.
bool needsFractionWarning(const QVariant &fraction)
{
    const std::optional<int> n = fractionOf(fraction);
    return !n || !isAllowedFraction(*n);
}

QString refusedFractionMessage(const QVariant &fraction)
{
    return QStringLiteral("Le fractionnement « %1 » est incorrect : il doit valoir 1, 2, 3, 4, 6 ou 12.")
        .arg(fraction.toString().trimmed());
}

// The term premium is the annual premium divided by the fraction, so 1200 with a fraction of 12
// gives 100 per term.
Money termPremiumFromAnnual(Money annual, int fraction)
{
    if (!isAllowedFraction(fraction))
        throw refusal(refusedFractionMessage(fraction));
    return annual.dividedBy(fraction);
}

// The opposite of termPremiumFromAnnual: 100 per term with a fraction of 12 gives 1200.
Money annualPremiumFromTerm(Money term, int fraction)
{
    if (!isAllowedFraction(fraction))
        throw refusal(refusedFractionMessage(fraction));
    return term * fraction;
}

// The amount of one term: the premium plus the file fees, the receipt fees and the pollicitation.
Money perTermTotal(Money premium, Money fileFees, Money receiptFees, Money pollicitation)
{
    return premium + fileFees + receiptFees + pollicitation;
}

// ---------------------------------------------------------------------------------------

namespace {

// Not terminated, made on or after the first day, and in no receipt, open or settled.
// The receipt tables are read through their NUM_POLICE indexes, which compare without
// regard to case as the policy numbers do.
const char *const WithoutReceiptConditions =
    " FROM polices.POLICES p JOIN clients.CLIENTS c ON c.NUM_CLIENT = p.NUM_CLIENT"
    " WHERE p.DATE_REALI >= ?"
    " AND upper(trim(coalesce(p.SITUATION, ''))) <> 'RESI'"
    " AND NOT EXISTS (SELECT 1 FROM compta.COMPTA r WHERE r.NUM_POLICE = p.NUM_POLICE COLLATE FR)"
    " AND NOT EXISTS (SELECT 1 FROM compta.COMPTAR h WHERE h.NUM_POLICE = p.NUM_POLICE COLLATE FR)";

// days is clamped to the range from MinNewPolicyDays to MaxNewPolicyDays. The first day is then
// today minus days, in DATE_REALI's stored form.
QVariant firstDay(const QDate &today, int days)
{
    days = std::clamp(days, MinNewPolicyDays, MaxNewPolicyDays);
    return storedPolicyValue(QStringLiteral("DATE_REALI"), today.addDays(-days));
}

}  // namespace

// The newest DATE_REALI comes first, and numbers sort in FR order within a day. Dates are read
// from the first ten characters as ISO dates.
QList<PolicyWithoutReceipt> newPoliciesWithoutReceipt(Database &db, int days, const QDate &today)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT c.NUM_DOSSIER, p.NUM_POLICE, p.COMPAGNIE, p.DATE_REALI, p.DATE_EFFET,"
                                         " c.NOM, c.PRENOM, p.FRACTION")
                              + QLatin1String(WithoutReceiptConditions)
                              + QStringLiteral(" ORDER BY p.DATE_REALI DESC, p.NUM_POLICE COLLATE FR ASC"),
                          {firstDay(today, days)});
    QList<PolicyWithoutReceipt> result;
    while (q.next()) {
        PolicyWithoutReceipt p;
        p.numDossier = q.value(0);
        p.numPolice = q.value(1).toString();
        p.compagnie = q.value(2).toString();
        p.dateReali = QDate::fromString(q.value(3).toString().left(10), Qt::ISODate);
        p.dateEffet = QDate::fromString(q.value(4).toString().left(10), Qt::ISODate);
        p.nom = q.value(5).toString();
        p.prenom = q.value(6).toString();
        p.fraction = q.value(7);
        result.push_back(p);
    }
    return result;
}

// Same conditions as newPoliciesWithoutReceipt, as one EXISTS. Here today comes before days, the
// other way round from the list function.
bool hasNewPoliciesWithoutReceipt(Database &db, const QDate &today, int days)
{
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1") + QLatin1String(WithoutReceiptConditions)
                         + QStringLiteral(")"),
                     {firstDay(today, days)})
        .toBool();
}

}  // namespace policies
