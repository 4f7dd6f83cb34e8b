/*
 * Writes the detail rows of a claim (third parties, actions and indemnities), each inside a
 * store::Transaction after requireClaimsWrite, and logs every change through recordEvent. Shared
 * helpers check that the detail row or the claim still exists, then update or insert the row and
 * record the event. Indemnities whose code is the firm-paid one follow extra rules. Adding one
 * also posts its payment as an accounting entry in the same transaction, and its code and amount
 * cannot change afterwards. The claim's COUT is recomputed as the Money sum of those indemnities
 * whenever they change. Also lists bank journals and the allowed code lists for the screens.
 */
#include "claims/ClaimDetails.h"

#include "claims/ClaimStore.h"
#include "claims/Claims.h"
#include "receipts/Accounts.h"
#include "receipts/Posting.h"
#include "receipts/StatusLetters.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QSqlQuery>

#include <algorithm>

namespace claims {

using store::Database;
using store::Money;
using store::refusal;

namespace {

const QString Tiers = QStringLiteral("TIERS");
const QString ActRea = QStringLiteral("ACT_REA");
const QString Indemnites = QStringLiteral("INDEMNITES");

// The claim a detail row belongs to: its NUM_SINISTRE, refused when the row is gone.
QString requireDetail(Database &db, const QString &table, int serial)
{
    // The table name is placed in the SQL text, so callers pass only the fixed names Tiers, ActRea
    // or Indemnites. An invalid QVariant means no row matched.
    const QVariant claim =
        db.scalar(QStringLiteral("SELECT NUM_SINISTRE FROM sinistres.%1 WHERE NUM_SERIE = ?").arg(table), {serial});
    if (!claim.isValid())
        throw refusal(goneMessage());
    return claim.toString();
}

// A positive serial updates the existing row after checking that it is still there. Zero or less
// inserts a new row tied to the claim and returns its new serial. The event reads "Modification
// <name>" or "Insertion <name>" with the row's serial.
int saveDetail(Database &db, const QString &table, int claimSerial, int serial, const FieldValues &values,
               const char *eventName)
{
    int result = serial;
    if (serial > 0) {
        requireDetail(db, table, serial);
        updateRow(db, table, serial, values);
        db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Modification %1").arg(QLatin1String(eventName)), table,
                       QString::number(serial));
    } else {
        FieldValues withClaim = values;
        // NUM_SINISTRE goes first, resolved from the claim serial by requireClaim.
        withClaim.prepend({QStringLiteral("NUM_SINISTRE"), requireClaim(db, claimSerial)});
        result = insertRow(db, table, withClaim);
        db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Insertion %1").arg(QLatin1String(eventName)), table,
                       QString::number(result));
    }
    return result;
}

// The row is checked first, so a row that is already gone is refused with goneMessage instead of
// the delete silently doing nothing.
void deleteDetail(Database &db, const QString &table, int serial, const char *eventName)
{
    requireDetail(db, table, serial);
    db.exec(QStringLiteral("DELETE FROM sinistres.%1 WHERE NUM_SERIE = ?").arg(table), {serial});
    db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Suppression %1").arg(QLatin1String(eventName)), table,
                   QString::number(serial));
}

// COUT := the Money sum of the claim's "CAB" indemnities, in the caller's transaction.
void recomputeCost(Database &db, const QString &claimNumber)
{
    // The Money sum is converted to double only when it is written to the column.
    db.exec(QStringLiteral("UPDATE sinistres.SINISTRES SET COUT = ? WHERE NUM_SINISTRE = ?"),
            {claimCost(db, claimNumber).toDouble(), claimNumber});
}

FieldValues indemnityValues(Database &db, const Indemnity &i)
{
    // An invalid date is refused before any lookup is made.
    if (!i.date.isValid())
        throw refusal(QStringLiteral("Date non valide"));
    QString label = i.label;
    // A blank label takes the REGL_SIN label of the code, or stays empty when the code has none.
    if (label.isEmpty())
        label = codeLabel(db, QStringLiteral("REGL_SIN"), i.code).value_or(QString());
    const QVariantMap typed{{QStringLiteral("DATE"), i.date},
                            {QStringLiteral("CODE_REGL"), storedCode(db, QStringLiteral("REGL_SIN"), i.code)},
                            {QStringLiteral("LIB_REGL"), label},
                            {QStringLiteral("MONTANT"), i.amount.toDouble()},
                            {QStringLiteral("BANQUE"), i.cheque},
                            {QStringLiteral("OBS"), i.obs}};
    return checkedFields(Indemnites, typed, {});
}

struct ClaimForPayment {
    QString number;
    QString policy;
    QString company;
    QString nom;
    QString prenom;
};

ClaimForPayment claimForPayment(Database &db, int claimSerial)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SINISTRE, NUM_POLICE, COMPAGNIE, NOM_CLIENT, PRENOM_CLIENT"
                                         " FROM sinistres.SINISTRES WHERE NUM_SERIE = ?"),
                          {claimSerial});
    if (!q.next())
        throw refusal(goneMessage());
    // COMPAGNIE is trimmed because it is later looked up as a code in CIES.
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString().trimmed(), q.value(3).toString(),
            q.value(4).toString()};
}

// The payment of a "CAB" indemnity: the journal credited, the company debited. Everything
// it needs is read first; nothing is written when something is missing.
void postIndemnityPayment(Database &db, const ClaimForPayment &claim, const Indemnity &indemnity,
                          const QString &journalAccount)
{
    // The journal must exist with an account number starting with 5, compared with the FR
    // collation.
    QSqlQuery j = db.exec(QStringLiteral("SELECT NUM_COMPTE, LIB1, LIB2 FROM compta.JOURNAL_BANQUE"
                                         " WHERE NUM_COMPTE = ? COLLATE FR AND NUM_COMPTE LIKE '5%'"),
                          {journalAccount.trimmed()});
    if (!j.next())
        throw refusal(QStringLiteral("Le journal %1 n'est pas un journal de banque : aucun paiement n'a été enregistré.")
                          .arg(journalAccount.trimmed()));
    const QString journal = j.value(0).toString().trimmed();
    const QString journalLabel = j.value(1).toString();
    const QString journalLabel2 = j.value(2).toString();
    // Each query is finished before the next one runs and before the entry is written.
    j.finish();
    QSqlQuery c = db.exec(QStringLiteral("SELECT LIBELLE, NUM_COMPTE FROM codes_cab.CIES WHERE CODE = ? COLLATE FR"),
                          {claim.company});
    // An empty company is refused even though the query ran.
    if (claim.company.isEmpty() || !c.next())
        throw refusal(QStringLiteral("La compagnie « %1 » du sinistre est introuvable : aucun paiement n'a été enregistré.")
                          .arg(claim.company));
    const QString companyLabel = c.value(0).toString();
    const QString companyAccount = c.value(1).toString().trimmed();
    c.finish();
    if (companyAccount.isEmpty())
        throw refusal(QStringLiteral("La compagnie « %1 » n'a pas de compte comptable : aucun paiement n'a été enregistré.")
                          .arg(claim.company));

    // Every lookup is done before the entry is built, so a refusal leaves no line written. Both
    // lines share code RSI, a value date at the start of the indemnity's day, means B, not
    // remitted, and an observation made of the claim number, policy and client names joined by
    // spaces.
    receipts::EntryLine common;
    common.code = QStringLiteral("RSI");
    common.label = QStringLiteral("REGL. INDEMNITE");
    common.valueDate = indemnity.date.startOfDay();
    common.journal = journal;
    common.means = QStringLiteral("B");
    common.kind = receipts::line_kind::ReceiptSplit;   // "R", as the firm's settlements
    common.remitted = receipts::No;
    common.obs = QStringList{claim.number, claim.policy, claim.nom, claim.prenom}.join(QLatin1Char(' '));
    common.policy = claim.policy;
    receipts::EntryBuilder entry(common);
    // The credit line first, then the debit line.
    entry.credit(journal, indemnity.amount, {journalLabel, journalLabel2});
    // The same amount on both sides keeps the entry balanced.
    entry.debit(companyAccount, indemnity.amount, {companyLabel});
    receipts::writeEntry(db, entry);
}

}  // namespace

// Trimmed and compared without regard to case, so a code with surrounding spaces or different
// letter case still counts as firm-paid.
bool isFirmPaid(const QString &code) { return code.trimmed().compare(FirmPaidCode, Qt::CaseInsensitive) == 0; }

QString noPaymentMessage() { return QStringLiteral("Aucun paiement enregistré"); }

int saveThirdParty(Database &db, int claimSerial, int serial, const QVariantMap &fields)
{
    requireClaimsWrite();
    // The fields are checked before the transaction opens.
    const FieldValues values = checkedFields(Tiers, fields, {});
    store::Transaction tx(db, {Sinistres, Evenements});
    const int result = saveDetail(db, Tiers, claimSerial, serial, values, "tiers");
    tx.commit();
    return result;
}

void deleteThirdParty(Database &db, int serial)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    deleteDetail(db, Tiers, serial, "tiers");
    tx.commit();
}

int saveAction(Database &db, int claimSerial, int serial, const QVariantMap &fields)
{
    requireClaimsWrite();
    FieldValues values = checkedFields(ActRea, fields, {});
    store::Transaction tx(db, {Sinistres, Evenements});
    QString state;
    std::optional<QString> actionLabel;
    // One pass over the fields. A non-blank CODE_ACTION is replaced by its stored form, and its
    // ACT_SIN label is fetched when the caller gave no LIB_ACTION. SITUATION is kept trimmed.
    for (auto &[field, value] : values) {
        if (field == QLatin1String("CODE_ACTION") && !value.toString().trimmed().isEmpty()) {
            if (fields.value(QStringLiteral("LIB_ACTION")).toString().isEmpty())
                actionLabel = codeLabel(db, QStringLiteral("ACT_SIN"), value.toString());
            value = storedCode(db, QStringLiteral("ACT_SIN"), value.toString());
        }
        if (field == QLatin1String("SITUATION"))
            state = value.toString().trimmed();
    }
    // Set only when a label was looked up and found. The caller's empty LIB_ACTION is removed and
    // the found label appended, so the row keeps a single LIB_ACTION.
    if (actionLabel) {
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [](const auto &v) { return v.first == QLatin1String("LIB_ACTION"); }),
                     values.end());
        values.append({QStringLiteral("LIB_ACTION"), *actionLabel});
    }
    std::optional<QString> stateLabel;
    // A non-empty situation must exist in SITUATION_SINISTRE. Its stored form replaces the
    // SITUATION value before saving, and its label is later copied to the claim.
    if (!state.isEmpty()) {
        stateLabel = codeLabel(db, QStringLiteral("SITUATION_SINISTRE"), state);
        if (!stateLabel)
            throw refusal(QStringLiteral("La situation « %1 » n'existe pas.").arg(state));
        state = storedCode(db, QStringLiteral("SITUATION_SINISTRE"), state);
        for (auto &[field, value] : values)
            if (field == QLatin1String("SITUATION"))
                value = state;
    }
    const int result = saveDetail(db, ActRea, claimSerial, serial, values, "action");
    if (stateLabel) {
        // On an update the claim is read back from the saved action's NUM_SINISTRE, and a failed
        // lookup gives 0. On an insert it is claimSerial. The claim then gets the situation's code
        // and label.
        const int claim = serial > 0 ? claimSerialOf(db, requireDetail(db, ActRea, result)).value_or(0) : claimSerial;
        updateClaim(db, claim, {{QStringLiteral("CODE_SIT"), state}, {QStringLiteral("LIB_SIT"), *stateLabel}});
    }
    tx.commit();
    return result;
}

void deleteAction(Database &db, int serial)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    deleteDetail(db, ActRea, serial, "action");
    tx.commit();
}

int addIndemnity(Database &db, int claimSerial, const Indemnity &indemnity, const QString &journalAccount)
{
    requireClaimsWrite();
    // A firm-paid indemnity also needs accounting write rights, a journal and a non-zero amount,
    // all checked before the transaction opens.
    const bool firmPaid = isFirmPaid(indemnity.code);
    if (firmPaid) {
        receipts::requireAccountingWrite();
        if (journalAccount.trimmed().isEmpty())
            throw refusal(noPaymentMessage());
        if (indemnity.amount.isZero())
            throw refusal(QStringLiteral("Le montant d'une indemnité réglée par le cabinet ne peut être nul."));
    }
    // The posting databases plus Sinistres, so one transaction covers both the indemnity row and
    // its accounting entry.
    QStringList databases = receipts::postingDatabases();
    databases << Sinistres;
    store::Transaction tx(db, databases);
    const FieldValues values = indemnityValues(db, indemnity);
    // The claim is read before the insert, so a missing claim is refused before anything is
    // written.
    const ClaimForPayment claim = claimForPayment(db, claimSerial);
    const int serial = saveDetail(db, Indemnites, claimSerial, 0, values, "indemnité");
    if (firmPaid) {
        // COUT is recomputed only for a firm-paid indemnity, the only kind it counts.
        recomputeCost(db, claim.number);
        postIndemnityPayment(db, claim, indemnity, journalAccount);
    }
    tx.commit();
    return serial;
}

void updateIndemnity(Database &db, int serial, const Indemnity &indemnity)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SINISTRE, CODE_REGL, MONTANT FROM sinistres.INDEMNITES"
                                         " WHERE NUM_SERIE = ?"),
                          {serial});
    if (!q.next())
        throw refusal(goneMessage());
    const QString claim = q.value(0).toString();
    const bool wasFirmPaid = isFirmPaid(q.value(1).toString());
    const Money before = Money::fromDouble(q.value(2).toDouble());
    q.finish();
    // Example: a firm-paid indemnity of 100 is refused if its amount becomes 90 or its code
    // changes. Its date, label, cheque and remarks can still change.
    if (wasFirmPaid && (!isFirmPaid(indemnity.code) || indemnity.amount != before))
        throw refusal(QStringLiteral("Le paiement de cette indemnité est enregistré en comptabilité : son code et son "
                                     "montant ne se modifient plus."));
    // The reverse change is refused too, since a firm-paid indemnity is only created together with
    // its payment through addIndemnity.
    if (!wasFirmPaid && isFirmPaid(indemnity.code))
        throw refusal(QStringLiteral("Une indemnité réglée par le cabinet se saisit avec son paiement : créez-en une "
                                     "nouvelle."));
    saveDetail(db, Indemnites, 0, serial, indemnityValues(db, indemnity), "indemnité");
    recomputeCost(db, claim);
    tx.commit();
}

void deleteIndemnity(Database &db, int serial)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    // The claim number is read before the row is deleted, because recomputeCost needs it
    // afterwards.
    const QString claim = requireDetail(db, Indemnites, serial);
    deleteDetail(db, Indemnites, serial, "indemnité");
    recomputeCost(db, claim);
    tx.commit();
}

// Adds only the rows whose code is firm-paid, each MONTANT converted with Money::fromDouble. A
// claim with no such rows gives a default-constructed Money.
Money claimCost(Database &db, const QString &claimNumber)
{
    Money cost;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE_REGL, MONTANT FROM sinistres.INDEMNITES WHERE NUM_SINISTRE = ?"),
                          {claimNumber});
    while (q.next())
        if (isFirmPaid(q.value(0).toString()))
            cost += Money::fromDouble(q.value(1).toDouble());
    return cost;
}

std::vector<PaymentJournal> paymentJournals(Database &db)
{
    std::vector<PaymentJournal> result;
    // Same rule as the payment posting: only accounts starting with 5, trimmed, in account order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, LIB1, LIB2 FROM compta.JOURNAL_BANQUE"
                                         " WHERE NUM_COMPTE LIKE '5%' ORDER BY NUM_COMPTE"));
    while (q.next())
        result.push_back({q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString()});
    return result;
}

std::vector<Code> codeList(Database &db, const QString &list)
{
    // The list name is placed in the SQL text, so only these four tables are accepted and any
    // other name is a usage error.
    static const QStringList lists{QStringLiteral("NAT_SIN"), QStringLiteral("SITUATION_SINISTRE"),
                                   QStringLiteral("ACT_SIN"), QStringLiteral("REGL_SIN")};
    if (!lists.contains(list))
        throw store::StoreError(store::StoreError::Usage, QStringLiteral("Liste inconnue : %1").arg(list));
    std::vector<Code> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE FROM sinistres.%1 ORDER BY CODE").arg(list));
    while (q.next())
        result.push_back({q.value(0).toString(), q.value(1).toString()});
    return result;
}

}  // namespace claims
