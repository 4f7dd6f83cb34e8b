/*
 * Creates claims, fills them in and deletes them. Each writing routine checks the user's rights
 * first, then opens a store::Transaction over the databases it touches and checks with
 * requireClaim that the claim still exists. It writes through the ClaimStore helpers and commits
 * last, so a refusal thrown on the way leaves the transaction uncommitted. CreerSinistre copies a
 * policy and its client into a new SINISTRES row; the choose routines copy a code-list entry, an
 * IDA case or a person's contact into the claim. The remaining functions build messages and look
 * claims up.
 */
#include "claims/Claims.h"

#include "claims/ClaimStore.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace claims {

using store::Database;
using store::refusal;

// The year's digits are followed by the serial's, with no separator or padding: year 2023 and
// serial 57 give "202357".
QString claimNumber(int year, qint64 serial) { return QString::number(year) + QString::number(serial); }

YearCheck checkClaimYear(const QString &typed, int currentYear, int *year)
{
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    const QString text = typed.trimmed();
    // The trimmed text must be exactly four digits, so "23" and "2023a" are both Invalid.
    if (!fourDigits.match(text).hasMatch())
        return YearCheck::Invalid;
    const int value = text.toInt();
    if (value < MinClaimYear || value > MaxClaimYear)
        return YearCheck::Invalid;
    // `year` may be null, and it is written only for a Valid or Future result.
    if (year)
        *year = value;
    // Both Valid and Future lie within MinClaimYear..MaxClaimYear; Future marks a year after
    // currentYear.
    return value > currentYear ? YearCheck::Future : YearCheck::Valid;
}

QString invalidYearMessage() { return QStringLiteral("L'année saisie n'est pas correcte"); }

QString futureYearQuestion()
{
    return QStringLiteral("L'année saisie est supérieure à l'année actuel\nContinuer ?");
}

QString policyNotInForceMessage() { return QStringLiteral("ATTENTION !!! La police n'est pas En cours "); }

QString newClaimQuestion()
{
    return QStringLiteral("Etes-vous sûr de vouloir créer un nouveau sinistre pour cette police ?");
}

void requireClaimsWrite()
{
    // Claim writes are governed by the user's canWritePolicies() right.
    if (!firm::session().currentUser.canWritePolicies())
        throw refusal(QStringLiteral("Vos droits d'accès au fichier sinistres ne permettent pas cette opération."));
}

bool isPolicyInForce(Database &db, const QString &policyNumber)
{
    // Only the exact situation "ENCO" counts. A policy that is not found gives an empty string, so
    // the result is false.
    return db.scalar(QStringLiteral("SELECT SITUATION FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"),
                     {policyNumber.trimmed()})
               .toString()
        == QLatin1String("ENCO");
}

CreatedClaim CreerSinistre(Database &db, const QString &policyNumber, int year)
{
    // Rights and year are checked before the transaction opens, so a refusal here touches no
    // database.
    requireClaimsWrite();
    if (year < MinClaimYear || year > MaxClaimYear)
        throw refusal(invalidYearMessage());
    // The transaction spans the claims, policies, clients and events databases, because the new
    // claim is copied from a policy and its client and the creation is journalled.
    store::Transaction tx(db, {Sinistres, QStringLiteral("polices"), QStringLiteral("clients"), Evenements});
    QSqlQuery p = db.exec(QStringLiteral("SELECT NUM_POLICE, SITUATION, DATE_EFFET, COMPAGNIE, RISQUE, CODE_PRODUIT,"
                                         " LIBELLE_PRODUIT, GARANTIES, PORTEFEUILLE, NUM_CLIENT"
                                         " FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"),
                          {policyNumber.trimmed()});
    if (!p.next())
        throw refusal(QStringLiteral("La police %1 n'existe pas.").arg(policyNumber.trimmed()));
    FieldValues values;
    // Each pair is a policy column and the claim field it fills. The loop reads them by position,
    // so their order must follow the first nine SELECT columns; column 9 is NUM_CLIENT, which is
    // handled apart.
    const char *policyFields[][2] = {{"NUM_POLICE", "NUM_POLICE"},     {"SITUATION", "SITUATION"},
                                     {"DATE_EFFET", "DATE_EFFET"},     {"COMPAGNIE", "COMPAGNIE"},
                                     {"RISQUE", "RISQUE"},             {"CODE_PRODUIT", "NUM_PRODUIT"},
                                     {"LIBELLE_PRODUIT", "FAM_PRODUIT"}, {"GARANTIES", "GARANTIE"},
                                     {"PORTEFEUILLE", "PORTEFEUILLE"}};
    for (int i = 0; i < 9; ++i)
        values.append({QString::fromLatin1(policyFields[i][1]), p.value(i)});
    const QVariant client = p.value(9);
    p.finish();
    values.append({QStringLiteral("NUM_CLIENT"), client});
    QSqlQuery c = db.exec(QStringLiteral("SELECT TITRE, NOM, PRENOM, ADRESSE1, ADRESSE2, CODE_POSTAL, VILLE"
                                         " FROM clients.CLIENTS WHERE NUM_CLIENT = ?"),
                          {client});
    // A policy whose client row is missing still gives a claim, only without the client's title,
    // name and address.
    if (c.next()) {
        const char *clientFields[] = {"TITRE_CLI", "NOM_CLIENT", "PRENOM_CLIENT", "ADR1_CLI",
                                      "ADR2_CLI",  "CP_CLI",     "VILLE_CLI"};
        for (int i = 0; i < 7; ++i)
            values.append({QString::fromLatin1(clientFields[i]), c.value(i)});
    }
    c.finish();
    values.append({QStringLiteral("CLOTURE"), false});
    values.append({QStringLiteral("SELECTION"), false});
    values.append({QStringLiteral("COUT"), 0.0});
    values.append({QStringLiteral("EVALUATION"), 0.0});
    values.append({QStringLiteral("FRAIS_DOSSIER"), 0.0});
    values.append({QStringLiteral("RESPONSABLE"), 0.0});

    // The number needs the serial, so the row is inserted first without NUM_SINISTRE and numbered
    // afterwards. fitted() cuts the copied texts to the SINISTRES field widths.
    const int serial = insertRow(db, QStringLiteral("SINISTRES"), fitted(QStringLiteral("SINISTRES"), values));
    const QString number = claimNumber(year, serial);
    // A claim of the old system may already carry the number (a three-digit year).
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM sinistres.SINISTRES WHERE NUM_SINISTRE = ? AND NUM_SERIE <> ?"),
                  {number, serial})
            .toInt()
        > 0)
        throw refusal(QStringLiteral("Le numéro de sinistre %1 est déjà utilisé : aucun sinistre n'a été créé.").arg(number));
    // This line is reached only when no other row holds the number; the refusal above throws
    // before commit, so the inserted row is never committed.
    db.exec(QStringLiteral("UPDATE sinistres.SINISTRES SET NUM_SINISTRE = ? WHERE NUM_SERIE = ?"), {number, serial});
    db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Insertion sinistre"), QStringLiteral("SINISTRES"), number);
    tx.commit();
    return {serial, number};
}

// ---------------------------------------------------------------------------------------

void chooseIdaCase(Database &db, int claimSerial, const QString &cas)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    requireClaim(db, claimSerial);
    // The IDA case is matched under the FR collation, and the claim stores the IDA row's own CAS
    // spelling along with its XY and RESPONSABLE.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CAS, XY, RESPONSABLE FROM sinistres.IDA WHERE CAS = ? COLLATE FR"),
                          {cas.trimmed()});
    if (!q.next())
        throw refusal(QStringLiteral("Le cas IDA « %1 » n'existe pas.").arg(cas.trimmed()));
    const FieldValues values{{QStringLiteral("CAS_IDA"), q.value(0)},
                             {QStringLiteral("XY"), q.value(1)},
                             {QStringLiteral("RESPONSABLE"), q.value(2)}};
    q.finish();
    updateClaim(db, claimSerial, fitted(QStringLiteral("SINISTRES"), values));
    tx.commit();
}

QString personTable(PersonList list)
{
    // Any list other than Experts reads the REPARATEURS table.
    return list == PersonList::Experts ? QStringLiteral("EXPERT") : QStringLiteral("REPARATEURS");
}

void choosePerson(Database &db, int claimSerial, PersonList list, int personSerial)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    requireClaim(db, claimSerial);
    QSqlQuery q = db.exec(QStringLiteral("SELECT NOM, PRENOM, ADR1, ADR2, CP, VILLE, TEL, FAX FROM sinistres.%1"
                                         " WHERE NUM_SERIE = ?")
                              .arg(personTable(list)),
                          {personSerial});
    if (!q.next())
        throw refusal(list == PersonList::Experts ? QStringLiteral("Cet expert n'existe plus.")
                                                  : QStringLiteral("Ce réparateur n'existe plus."));
    // By position, these eight claim fields take the eight columns, NOM to FAX, of the person's
    // row, so both lists must keep the same order as the SELECT.
    const QStringList fields =
        list == PersonList::Experts
            ? QStringList{QStringLiteral("NOM_EXPERT"), QStringLiteral("PRENOM_EXP"), QStringLiteral("ADR1_EXP"),
                          QStringLiteral("ADR2_EXP"),   QStringLiteral("CP_EXP"),     QStringLiteral("VILLE_EXP"),
                          QStringLiteral("TEL_EXP"),    QStringLiteral("FAX_EXP")}
            : QStringList{QStringLiteral("NOM_REP"),  QStringLiteral("PRENOM_REP"), QStringLiteral("ADR1_REP"),
                          QStringLiteral("ADR2_REP"), QStringLiteral("CP_REP"),     QStringLiteral("VILLE_REP"),
                          QStringLiteral("TEL_REP"),  QStringLiteral("FAX_REP")};
    FieldValues values;
    for (int i = 0; i < fields.size(); ++i)
        values.append({fields[i], q.value(i)});
    q.finish();
    updateClaim(db, claimSerial, fitted(QStringLiteral("SINISTRES"), values));
    tx.commit();
}

void chooseClaimState(Database &db, int claimSerial, const QString &code)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    requireClaim(db, claimSerial);
    // The label lookup both checks the code and gives LIB_SIT; CODE_SIT takes the list's stored
    // spelling of the code.
    const std::optional<QString> label = codeLabel(db, QStringLiteral("SITUATION_SINISTRE"), code);
    if (!label)
        throw refusal(QStringLiteral("La situation « %1 » n'existe pas.").arg(code.trimmed()));
    updateClaim(db, claimSerial,
                {{QStringLiteral("CODE_SIT"), storedCode(db, QStringLiteral("SITUATION_SINISTRE"), code)},
                 {QStringLiteral("LIB_SIT"), *label}});
    tx.commit();
}

void chooseClaimNature(Database &db, int claimSerial, const QString &code)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    requireClaim(db, claimSerial);
    // Only NATURE_SIN changes; the label serves just to check that the code exists.
    if (!codeLabel(db, QStringLiteral("NAT_SIN"), code))
        throw refusal(QStringLiteral("La nature « %1 » n'existe pas.").arg(code.trimmed()));
    updateClaim(db, claimSerial, {{QStringLiteral("NATURE_SIN"), storedCode(db, QStringLiteral("NAT_SIN"), code)}});
    tx.commit();
}

void setClaimClosed(Database &db, int claimSerial, bool closed, const QDate &today)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    requireClaim(db, claimSerial);
    FieldValues values{{QStringLiteral("CLOTURE"), closed}};
    // Closing keeps a closing date already set and writes `today` only when DATE_CLOTURE holds no
    // valid date. Reopening clears CLOTURE but leaves the date as it is.
    if (closed
        && !store::dateFromStorage(db.scalar(QStringLiteral("SELECT DATE_CLOTURE FROM sinistres.SINISTRES"
                                                            " WHERE NUM_SERIE = ?"),
                                             {claimSerial}))
                .isValid())
        values.append({QStringLiteral("DATE_CLOTURE"), today});
    updateClaim(db, claimSerial, values);
    tx.commit();
}

int savePerson(Database &db, PersonList list, int serial, const QVariantMap &fields)
{
    requireClaimsWrite();
    const QString table = personTable(list);
    // NOM is required before the fields are checked or any transaction opens.
    if (fields.value(QStringLiteral("NOM")).toString().trimmed().isEmpty())
        throw refusal(QStringLiteral("Le nom est obligatoire."));
    const FieldValues values = checkedFields(table, fields, {});
    store::Transaction tx(db, {Sinistres, Evenements});
    int result = serial;
    // A positive serial updates that row and is refused when the row is gone; a serial of zero or
    // below inserts a new person.
    if (serial > 0) {
        if (!db.scalar(QStringLiteral("SELECT NUM_SERIE FROM sinistres.%1 WHERE NUM_SERIE = ?").arg(table), {serial})
                 .isValid())
            throw refusal(goneMessage());
        updateRow(db, table, serial, values);
        db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Modification ") + table.toLower(), table,
                       QString::number(serial));
    } else {
        result = insertRow(db, table, values);
        db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Insertion ") + table.toLower(), table,
                       QString::number(result));
    }
    tx.commit();
    return result;
}

int personByName(Database &db, PersonList list, const QString &name)
{
    // NOM must match exactly. Among people with the same name the lowest serial wins, and 0 means
    // none was found, since toInt() of an empty result is 0.
    return db.scalar(QStringLiteral("SELECT NUM_SERIE FROM sinistres.%1 WHERE NOM = ? ORDER BY NUM_SERIE LIMIT 1")
                         .arg(personTable(list)),
                     {name})
        .toInt();
}

// ---------------------------------------------------------------------------------------

QString deleteClaimQuestion(const QString &shownNumber)
{
    return QStringLiteral("Êtes-vous sûr de vouloir supprimer le sinistre %1 ?").arg(shownNumber);
}

void deleteClaim(Database &db, int claimSerial)
{
    requireClaimsWrite();
    store::Transaction tx(db, {Sinistres, Evenements});
    const QString number = requireClaim(db, claimSerial);
    // The TIERS, ACT_REA and INDEMNITES rows are linked by NUM_SINISTRE, which requireClaim read
    // before anything was deleted; the claim row goes last.
    for (const char *detail : {"TIERS", "ACT_REA", "INDEMNITES"})
        db.exec(QStringLiteral("DELETE FROM sinistres.%1 WHERE NUM_SINISTRE = ?").arg(QLatin1String(detail)), {number});
    db.exec(QStringLiteral("DELETE FROM sinistres.SINISTRES WHERE NUM_SERIE = ?"), {claimSerial});
    db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Suppression sinistre"), QStringLiteral("SINISTRES"),
                   number);
    tx.commit();
}

std::optional<QString> claimOfClient(Database &db, int clientNumber, int claimSerial)
{
    // Serial and client must both match, so a claim of another client gives nullopt, as does a
    // missing claim.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SINISTRE FROM sinistres.SINISTRES WHERE NUM_SERIE = ?"
                                         " AND NUM_CLIENT = ?"),
                          {claimSerial, clientNumber});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

QString noClaimToDeleteMessage()
{
    return QStringLiteral("Ce client n'a pas de sinistre à supprimer.");
}

std::optional<int> claimSerialOf(Database &db, const QString &claimNumber)
{
    const QVariant serial = db.scalar(QStringLiteral("SELECT NUM_SERIE FROM sinistres.SINISTRES"
                                                     " WHERE NUM_SINISTRE = ? COLLATE FR ORDER BY NUM_SERIE LIMIT 1"),
                                      {claimNumber.trimmed()});
    // Among rows sharing the number, the lowest serial is returned; nullopt comes back when no row
    // is found or NUM_SERIE is null.
    if (!serial.isValid() || serial.isNull())
        return std::nullopt;
    return serial.toInt();
}

}  // namespace claims
