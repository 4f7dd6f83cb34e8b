/*
 * Carries out the policy window's follow-up edits against the polices, compta, codes and clients
 * databases through store::Database, each routine standing alone. Writing routines open a
 * transaction over polices and evenements, resolve the typed policy number to its stored spelling
 * with storedPolicyNumber, write, log each change with recordEvent, and commit last. Reading
 * routines map query rows straight into the header's structs. Stored dates are converted through
 * the catalogue's field definitions (fieldOf, toStored, fromStored) and amounts through Money.
 * Policy lookups take the first row by NUM_SERIE under the FR collation.
 */
#include "policies/PolicyChanges.h"

#include "policies/RoutinesPolices.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/StoreError.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace policies {

using store::Database;
using store::Money;
using store::refusal;

namespace {

// Database names passed to the catalogue lookups and to each transaction; the SQL text names its
// databases inline.
const QString Polices = QStringLiteral("polices");
const QString Compta = QStringLiteral("compta");
const QString Evenements = QStringLiteral("evenements");

// Throws a Usage StoreError for an unknown database, table or field rather than returning null, so
// the two conversions below never work on a missing definition.
const store::FieldDef &fieldOf(const QString &database, const QString &table, const QString &field)
{
    const store::TableDef *t = store::Catalogue::instance().table(database, table);
    const store::FieldDef *f = t ? t->field(field) : nullptr;
    if (!f)
        throw store::StoreError(store::StoreError::Usage, QStringLiteral("Champ inconnu : %1.%2").arg(table, field));
    return *f;
}

// Turns a value into its stored form by the catalogue definition of that column, e.g. a QDate for
// AVENANTS.DATE_EFFET; the format itself is decided by Database::toStorage.
QVariant toStored(const QString &database, const QString &table, const QString &field, const QVariant &value)
{
    return Database::toStorage(fieldOf(database, table, field), value);
}

// The reverse of toStored, used for dates read back from COMPTA, COMPTAR and PAIEMENT.
QVariant fromStored(const QString &database, const QString &table, const QString &field, const QVariant &value)
{
    return Database::fromStorage(fieldOf(database, table, field), value);
}

// A typed text as stored: trimmed, NULL when empty.
QVariant textOrNull(const QString &text)
{
    const QString t = text.trimmed();
    // Whitespace-only input such as "  " trims to empty and is stored as NULL as well.
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// The stored number of policy `number` (its case as stored); refused when no live policy
// has it.
QString storedPolicyNumber(Database &db, const QString &number)
{
    // Returns the spelling found in the table, because several later UPDATEs match NUM_POLICE = ?
    // without COLLATE FR and need the stored form exactly.
    const QVariant stored = db.scalar(QStringLiteral("SELECT NUM_POLICE FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"
                                                     " ORDER BY NUM_SERIE LIMIT 1"),
                                      {number.trimmed()});
    // No row gives an invalid variant; a NULL NUM_POLICE is treated the same way, so both are
    // refused.
    if (!stored.isValid() || stored.isNull())
        throw refusal(QStringLiteral("La police %1 n'existe pas.").arg(number.trimmed()));
    return stored.toString();
}

}  // namespace

// ---------------------------------------------------------------------------------------

bool isRiskMovement(const QString &movement)
{
    // Trimmed and upper-cased, so " chga" also counts as a risk movement.
    const QString m = movement.trimmed().toUpper();
    return m == QLatin1String("CHGA") || m == QLatin1String("CHVE");
}

std::optional<PolicyRisk> policyRisk(Database &db, const QString &number)
{
    // Column order follows PolicyRisk's member order, which the aggregate initialisation below
    // relies on.
    QSqlQuery q = db.exec(QStringLiteral("SELECT MRQ_BIEN, RISQUE, FAMILLE_PRODUIT, COMPAGNIE, CODE_PRODUIT,"
                                         " LIBELLE_PRODUIT, GARANTIES FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"
                                         " ORDER BY NUM_SERIE LIMIT 1"),
                          {number.trimmed()});
    if (!q.next())
        return std::nullopt;
    return PolicyRisk{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
}

std::optional<PolicyHolder> policyHolder(Database &db, const QString &number)
{
    // Column order follows PolicyHolder's member order: title, name, first name, two address
    // lines, postcode, town.
    QSqlQuery q = db.exec(QStringLiteral("SELECT TIT_CONTRACTAN, NOM_CONTRACTAN, PRE_CONTRACTAN, ADR_CONTRACTAN,"
                                         " ADR2_CONTRACTAN, CP_CONTRACTAN, VILLE_CONTRACTAN FROM polices.POLICES"
                                         " WHERE NUM_POLICE = ? COLLATE FR ORDER BY NUM_SERIE LIMIT 1"),
                          {number.trimmed()});
    if (!q.next())
        return std::nullopt;
    return PolicyHolder{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
}

QString formerRiskText(const PolicyRisk &r)
{
    // Empty members still add their separator, so ("A", "", "B", …) joins to "A  B …" with two
    // blanks.
    return QStringList{r.mrqBien, r.risque, r.famille, r.compagnie, r.codeProduit, r.libelleProduit, r.garanties}.join(
        QLatin1Char(' '));
}

QString formerHolderText(const PolicyHolder &h)
{
    return QStringList{h.titre, h.nom, h.prenom, h.adresse1, h.adresse2, h.codePostal, h.ville}.join(QLatin1Char(' '));
}

QString incorrectAmendmentDateMessage() { return QStringLiteral("Date d'effet incorrecte"); }

int saveAmendment(Database &db, const QString &policyNumber, const Amendment &a)
{
    requirePoliciesWrite();
    // The date is checked and converted before the transaction opens, so an invalid date is
    // refused without reading the database.
    if (!a.effectiveDate.isValid())
        throw refusal(incorrectAmendmentDateMessage());
    const QString av = QStringLiteral("AVENANTS");
    const QVariant date = toStored(Polices, av, QStringLiteral("DATE_EFFET"), a.effectiveDate);

    // Everything below runs in one transaction over polices and evenements; commit is only reached
    // when no refusal was thrown on the way.
    store::Transaction tx(db, {Polices, Evenements});
    // Resolved first, so an unknown policy is refused before any number is drawn or any row
    // written.
    const QString number = storedPolicyNumber(db, policyNumber);
    int mvt = a.number;
    // Zero or a negative number means a new amendment. With no amendment yet, COALESCE gives 0 + 1
    // = 1; with amendments 1 to 4 it gives 5.
    if (mvt <= 0) {
        // Read and written under the write lock: two workstations never share a number.
        mvt = db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM_MVT), 0) + 1 FROM polices.AVENANTS"
                                       " WHERE NUM_POLICE = ? COLLATE FR"),
                        {number})
                  .toInt();
        // Typed comments are kept unless the movement is CHAD or a risk movement, where the former
        // values replace them.
        QString comments = a.comments;
        const QString movement = a.movementCode.trimmed().toUpper();
        if (movement == AddressMovement) {
            // The former holder is read before the UPDATE below overwrites it; the dereference
            // relies on the row that storedPolicyNumber just found in this transaction.
            comments = formerHolderText(*policyHolder(db, number));
            const PolicyHolder &h = a.holder;
            // Each holder field is trimmed, blanks become NULL and case is kept as typed.
            db.exec(QStringLiteral("UPDATE polices.POLICES SET TIT_CONTRACTAN = ?, NOM_CONTRACTAN = ?, PRE_CONTRACTAN = ?,"
                                   " ADR_CONTRACTAN = ?, ADR2_CONTRACTAN = ?, CP_CONTRACTAN = ?, VILLE_CONTRACTAN = ?"
                                   " WHERE NUM_POLICE = ?"),
                    {textOrNull(h.titre), textOrNull(h.nom), textOrNull(h.prenom), textOrNull(h.adresse1),
                     textOrNull(h.adresse2), textOrNull(h.codePostal), textOrNull(h.ville), number});
        } else if (isRiskMovement(movement)) {
            // Same order as for the address: the former risk is captured, then the policy's risk
            // columns are rewritten.
            comments = formerRiskText(*policyRisk(db, number));
            const PolicyRisk &r = a.risk;
            // Risk, family and company are upper-cased before storing; brand, product code,
            // product label and guarantees keep their case.
            db.exec(QStringLiteral("UPDATE polices.POLICES SET MRQ_BIEN = ?, RISQUE = ?, FAMILLE_PRODUIT = ?, COMPAGNIE = ?,"
                                   " CODE_PRODUIT = ?, LIBELLE_PRODUIT = ?, GARANTIES = ? WHERE NUM_POLICE = ?"),
                    {textOrNull(r.mrqBien), textOrNull(r.risque.toUpper()), textOrNull(r.famille.toUpper()),
                     textOrNull(r.compagnie.toUpper()), textOrNull(r.codeProduit), textOrNull(r.libelleProduit),
                     textOrNull(r.garanties), number});
        }
        // The amendment row takes the drawn number, the converted date, the normalised movement
        // code and the comments chosen above.
        db.exec(QStringLiteral("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, DATE_EFFET, CODE_SITUATION,"
                               " LIB_SITUATION, LIBELLE, CODE_MVT, RISQUE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, mvt, date, textOrNull(a.situationCode.toUpper()), textOrNull(a.situationLabel),
                 textOrNull(comments), textOrNull(movement), textOrNull(a.risque.toUpper())});
        // The policy takes the amendment's situation and movement codes, with today's date as
        // DATE_MODIF converted by that column's catalogue definition.
        db.exec(QStringLiteral("UPDATE polices.POLICES SET SITUATION = ?, CODE_MVT = ?, DATE_MODIF = ? WHERE NUM_POLICE = ?"),
                {textOrNull(a.situationCode.toUpper()), textOrNull(movement),
                 toStored(Polices, QStringLiteral("POLICES"), QStringLiteral("DATE_MODIF"), QDate::currentDate()),
                 number});
        // Two events are logged, one for the new amendment row and one for the policy change, both
        // keyed by the stored policy number.
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion avenant"), av, number);
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Modification police"), QStringLiteral("POLICES"), number);
    } else {
        // The stored movement of the existing amendment, not the one passed in, decides below
        // which columns change.
        QSqlQuery q = db.exec(QStringLiteral("SELECT CODE_MVT FROM polices.AVENANTS WHERE NUM_POLICE = ? COLLATE FR"
                                             " AND NUM_MVT = ?"),
                              {number, mvt});
        if (!q.next())
            throw refusal(QStringLiteral("L'avenant %1 de la police %2 n'existe pas.").arg(mvt).arg(number));
        const QString storedMovement = q.value(0).toString().trimmed().toUpper();
        // The former values stored with an address or risk amendment stay as they are.
        const bool keepsFormer = storedMovement == AddressMovement || isRiskMovement(storedMovement);
        // The column list is built at run time: LIBELLE is left out for CHAD, CHGA and CHVE
        // amendments and included otherwise. The parameter lists must stay in step with the
        // placeholders, with LIBELLE's value just before the two WHERE values.
        db.exec(QStringLiteral("UPDATE polices.AVENANTS SET DATE_EFFET = ?, CODE_SITUATION = ?, LIB_SITUATION = ?,"
                               " RISQUE = ?%1 WHERE NUM_POLICE = ? COLLATE FR AND NUM_MVT = ?")
                    .arg(keepsFormer ? QString() : QStringLiteral(", LIBELLE = ?")),
                keepsFormer ? QVariantList{date, textOrNull(a.situationCode.toUpper()), textOrNull(a.situationLabel),
                                           textOrNull(a.risque.toUpper()), number, mvt}
                            : QVariantList{date, textOrNull(a.situationCode.toUpper()), textOrNull(a.situationLabel),
                                           textOrNull(a.risque.toUpper()), textOrNull(a.comments), number, mvt});
        // Only the amendment is logged on an edit, since the policy row is not touched.
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Modification avenant"), av, number);
    }
    tx.commit();
    // The drawn number for a new amendment, or the number passed in for an edit.
    return mvt;
}

// ---------------------------------------------------------------------------------------

QString refusedBonusMessage() { return QStringLiteral("Cette valeur de bonus n'est pas autorisée."); }

bool isAllowedBonus(Money coefficient)
{
    // Both bounds are inclusive, so 0.50 and 3.50 are accepted.
    return coefficient >= Money::fromDouble(MinBonus) && coefficient <= Money::fromDouble(MaxBonus);
}

QString fullBonusYear(const QString &typed, int currentYear)
{
    // Static, so the pattern is compiled once; after trimming, only one or two digits count as a
    // short year.
    static const QRegularExpression shortYear(QStringLiteral("^\\d{1,2}$"));
    const QString t = typed.trimmed();
    // Anything else, such as "2024", "" or "9a", is returned as passed, untrimmed.
    if (!shortYear.match(t).hasMatch())
        return typed;
    const int n = t.toInt();
    // With currentYear 2025 the pivot is 25: "25" gives 2025, "26" gives 1926 and "7" gives 2007.
    return QString::number(n > currentYear - 2000 ? 1900 + n : 2000 + n);
}

void setNewBonus(Database &db, const QString &policyNumber, Money coefficient, const QString &month,
                 const QString &year, bool keepFormer)
{
    requirePoliciesWrite();
    // All checks run before the transaction, so a refused coefficient or month writes nothing.
    if (!isAllowedBonus(coefficient))
        throw refusal(refusedBonusMessage());
    const QString m = month.trimmed();
    // An empty month is accepted and stored as NULL; otherwise it must parse as an integer from 1
    // to 12.
    if (!m.isEmpty()) {
        bool ok = false;
        const int value = m.toInt(&ok);
        if (!ok || value < 1 || value > 12)
            throw refusal(QStringLiteral("Le mois du bonus doit être compris entre 01 et 12."));
    }
    // Zero-padded to two digits: "3" becomes "03" and "12" stays "12".
    const QString monthText = m.isEmpty() ? QString() : QStringLiteral("%1").arg(m.toInt(), 2, 10, QLatin1Char('0'));
    // A two-digit year is widened here, so "98" is stored as 1998 while the current year's last
    // two digits are below 98.
    const QString yearText = fullBonusYear(year.trimmed());

    store::Transaction tx(db, {Polices, Evenements});
    const QString number = storedPolicyNumber(db, policyNumber);
    // The current coefficient, month and year are read before they are overwritten; the row exists
    // because storedPolicyNumber just found it.
    QSqlQuery q = db.exec(QStringLiteral("SELECT BONUS, BONUS_MOIS, BONUS_ANNEE FROM polices.POLICES WHERE NUM_POLICE = ?"),
                          {number});
    q.next();
    const QVariant former = q.value(0);
    // A NULL or zero coefficient counts as no former value and is never copied to the history.
    const bool hasFormer = !former.isNull() && !Money::fromDouble(former.toDouble()).isZero();
    if (keepFormer && hasFormer) {
        // The history row keeps the former month and year exactly as they were stored.
        db.exec(QStringLiteral("INSERT INTO polices.HISTORIQUE_BONUS (NUM_POLICE, BONUS, MOIS, ANNEE) VALUES (?, ?, ?, ?)"),
                {number, former.toDouble(), q.value(1), q.value(2)});
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion histo bonus"), QStringLiteral("HISTORIQUE_BONUS"),
                       number);
    }
    // The coefficient is stored as a double; empty month or year text becomes NULL.
    db.exec(QStringLiteral("UPDATE polices.POLICES SET BONUS = ?, BONUS_MOIS = ?, BONUS_ANNEE = ? WHERE NUM_POLICE = ?"),
            {coefficient.toDouble(), textOrNull(monthText), textOrNull(yearText), number});
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Modification police"), QStringLiteral("POLICES"), number);
    tx.commit();
}

// ---------------------------------------------------------------------------------------

QString IndexProduct::caption() const
{
    // Company "CIE1", family "HAB", code "H1" and label "Habitation" give "CIE1 - HAB (H1)
    // Habitation".
    return QStringLiteral("%1 - %2 (%3) %4").arg(company, family, code, label);
}

QList<IndexProduct> indexProducts(Database &db)
{
    // COALESCE keeps products with a NULL family, because NULL NOT IN (...) would otherwise leave
    // them out.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, FAMILLE, CODE_CIE FROM codes_cab.PRODUITS"
                                         " WHERE COALESCE(FAMILLE, '') NOT IN ('AUTO', 'MOTO', 'CYCLO', 'BATEAU')"
                                         " ORDER BY FAMILLE, CODE_CIE, CODE"));
    QList<IndexProduct> products;
    while (q.next())
        products.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return products;
}

bool isIndexValue(const QString &text)
{
    bool ok = false;
    // The trimmed text must parse as a double and must contain no comma, so "1.5" passes while
    // "1,5" and "abc" do not.
    text.trimmed().toDouble(&ok);
    return ok && !text.contains(QLatin1Char(','));
}

int setIndexForProducts(Database &db, const QStringList &productCodes, const QString &value)
{
    requirePoliciesWrite();
    if (!isIndexValue(value))
        throw refusal(QStringLiteral("La valeur d'indice doit être un nombre."));
    if (productCodes.isEmpty())
        throw refusal(QStringLiteral("Aucun produit n'est coché."));
    // Validation comes first, so a refused value or an empty list never opens the transaction.
    store::Transaction tx(db, {Polices, Evenements});
    int changed = 0;
    // Each code runs its own UPDATE and the affected counts are added up. A code listed twice
    // updates its policies twice and counts them twice.
    for (const QString &code : productCodes)
        changed += db.execCount(QStringLiteral("UPDATE polices.POLICES SET INDICE = ? WHERE CODE_PRODUIT = ? COLLATE FR"),
                                {value.trimmed(), code.trimmed()});
    // One event covers the whole batch and is keyed by the new value rather than by a policy
    // number.
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Modification police"), QStringLiteral("POLICES"),
                   QStringLiteral("INDICE = %1").arg(value.trimmed()));
    tx.commit();
    return changed;
}

// ---------------------------------------------------------------------------------------

bool familyListNames(const QString &familyList, const QString &family)
{
    const QString wanted = family.trimmed();
    // A blank family never matches, even against a list that has empty items.
    if (wanted.isEmpty())
        return false;
    // SkipEmptyParts drops the empty items of ";;" or of a trailing ";". Each item is trimmed
    // before the comparison, so " hab " in the list matches "HAB".
    for (const QString &item : familyList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (item.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<GuaranteeChoice> guaranteesOfFamily(Database &db, const QString &family)
{
    // Every row is read and filtered in C++, because a row's families are a list held in one
    // column.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, FAMILLE FROM codes.LISTE_GARANTIES"
                                         " ORDER BY ORDRE DESC, CODE"));
    QList<GuaranteeChoice> choices;
    while (q.next())
        if (familyListNames(q.value(2).toString(), family))
            choices.append({q.value(0).toString(), q.value(1).toString()});
    return choices;
}

int addGuarantees(Database &db, const QString &number, const QStringList &codes)
{
    requirePoliciesWrite();
    store::Transaction tx(db, {Polices, Evenements});
    const QString policy = storedPolicyNumber(db, number);
    int added = 0;
    for (const QString &code : codes) {
        const QString c = code.trimmed();
        // Blank codes are skipped without counting.
        if (c.isEmpty())
            continue;
        const QVariant has = db.scalar(QStringLiteral("SELECT COUNT(*) FROM polices.GARANTIES WHERE NUM_POLICE = ?"
                                                      " AND CODE_GAR = ? COLLATE FR"),
                                       {policy, c});
        // A code the policy already has, compared under the FR collation, is skipped. A code
        // repeated in `codes` is added once, because its second check sees the first insert within
        // the same transaction.
        if (has.toInt() > 0)
            continue;
        // A new guarantee starts with amount and deductible 0 and gets its own event.
        db.exec(QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR, MONTANT, FRANCHISE) VALUES (?, ?, 0, 0)"),
                {policy, c});
        db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Insertion garantie"), QStringLiteral("GARANTIES"), policy);
        ++added;
    }
    tx.commit();
    return added;
}

QList<ProductChoice> productsOf(Database &db, const QString &family, const QString &company)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, GARANTIES FROM codes_cab.PRODUITS"
                                         " WHERE FAMILLE = ? COLLATE FR AND CODE_CIE = ? COLLATE FR ORDER BY CODE"),
                          {family.trimmed(), company.trimmed()});
    QList<ProductChoice> products;
    while (q.next())
        products.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return products;
}

std::optional<ProductChoice> findProduct(const QList<ProductChoice> &products, const QString &typed, bool byLabel)
{
    const QString t = typed.trimmed();
    // Empty or blank input finds nothing, even when a product has an empty code.
    if (t.isEmpty())
        return std::nullopt;
    // The first match in list order wins, which for a list from productsOf means the lowest code.
    for (const ProductChoice &p : products)
        if (store::equalsFrench(byLabel ? p.label.trimmed() : p.code.trimmed(), t))
            return p;
    return std::nullopt;
}

QList<PollicitationChoice> pollicitationChoices(Database &db)
{
    // Rows with a NULL or empty code are left out.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, VALEUR, CODE_CIE FROM codes_cab.POLLICITATION"
                                         " WHERE CODE IS NOT NULL AND CODE <> '' ORDER BY CODE"));
    QList<PollicitationChoice> choices;
    while (q.next())
        choices.append({q.value(0).toString(), q.value(1).toString(), q.value(3).toString(),
                        Money::fromDouble(q.value(2).toDouble())});
    return choices;
}

QString companyCodeTooLongMessage(const QString &code)
{
    // The message keeps a CR LF line break between its two parts.
    return QStringLiteral("Le code \"%1\" est trop long,\r\ncelui-ci doit faire 5 caractéres maximum").arg(code);
}

// ---------------------------------------------------------------------------------------

QList<qint64> receiptNumbersOf(const QString &nsq)
{
    QList<qint64> numbers;
    // Parts that do not parse are dropped: "120;x;121;" gives 120 and 121.
    for (const QString &part : nsq.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok);
        if (ok)
            numbers.append(n);
    }
    return numbers;
}

QList<PolicyPayment> paymentsOfPolicy(Database &db, const QString &account, const QString &policyNumber)
{
    const QString pa = QStringLiteral("PAIEMENT");
    // "QT" lines are excluded in SQL. Rows come latest first, with ties ordered by NUM_SERIE
    // descending.
    QSqlQuery lines = db.exec(QStringLiteral("SELECT DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT, REGLEMT, PAYEUR, SITUATION, NSQ"
                                             " FROM compta.PAIEMENT WHERE NUM_COMPTE = ? AND COALESCE(CODE, '') <> 'QT'"
                                             " ORDER BY DATE_REGL DESC, NUM_SERIE DESC"),
                              {account});
    QList<PolicyPayment> rows;
    const QString policy = policyNumber.trimmed();
    while (lines.next()) {
        // One payment line can give several rows, one for each of its receipts that belongs to the
        // policy.
        for (qint64 receipt : receiptNumbersOf(lines.value(8).toString())) {
            // The receipt may be open or already moved to the history.
            const QVariant of = db.scalar(QStringLiteral("SELECT NUM_POLICE FROM compta.COMPTA WHERE NUM_SERIE = ?"
                                                         " UNION ALL SELECT NUM_POLICE FROM compta.COMPTAR WHERE NUM_SERIE = ?"),
                                          {receipt, receipt});
            // scalar takes the first value of the UNION. A receipt found in neither table, or
            // belonging to another policy by case-insensitive comparison, is skipped.
            if (!of.isValid() || of.toString().compare(policy, Qt::CaseInsensitive) != 0)
                continue;
            PolicyPayment p;
            // The date is converted through the catalogue definition of PAIEMENT.DATE_REGL.
            p.date = fromStored(Compta, pa, QStringLiteral("DATE_REGL"), lines.value(0)).toDateTime();
            p.code = lines.value(1).toString();
            p.label = lines.value(2).toString();
            p.debit = Money::fromDouble(lines.value(3).toDouble());
            p.credit = Money::fromDouble(lines.value(4).toDouble());
            p.means = lines.value(5).toString();
            p.payer = lines.value(6).toString();
            p.situation = lines.value(7).toString();
            rows.append(p);
        }
    }
    return rows;
}

QList<PaymentReceipt> receiptsOfPayment(Database &db, const QString &nsq)
{
    QList<PaymentReceipt> rows;
    // Only the open COMPTA table is searched. A receipt not found there still adds a row with
    // found false, so rows stay one per number and in order.
    for (qint64 receipt : receiptNumbersOf(nsq)) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE, CODE, CIE, ECHEANCE, TOT_DEBIT FROM compta.COMPTA"
                                             " WHERE NUM_SERIE = ?"),
                              {receipt});
        PaymentReceipt r;
        if (q.next()) {
            r.found = true;
            r.policy = q.value(0).toString();
            r.code = q.value(1).toString();
            r.company = q.value(2).toString();
            r.dueDate = fromStored(Compta, QStringLiteral("COMPTA"), QStringLiteral("ECHEANCE"), q.value(3)).toDate();
            r.total = Money::fromDouble(q.value(4).toDouble());
        }
        rows.append(r);
    }
    return rows;
}

// ---------------------------------------------------------------------------------------

QList<HistoryReceipt> searchHistoryReceipts(Database &db, HistorySearchBy by, const QString &text)
{
    const QString t = text.trimmed();
    // Fourteen columns, indexed 0 to 13; the name search appends CL.NOM as index 14, which the
    // loop reads.
    const QString columns = QStringLiteral("R.NUM_SERIE, R.LIB1, R.NUM_POLICE, R.CODE, R.CIE, R.ECHEANCE, R.FRAIS_CBT,"
                                           " R.FRAIS_QIT, R.POL1, R.TOT_DEBIT, R.TOTAL_CIE, R.REGL_A_CIE, R.DAT_REG_CIE,"
                                           " R.NSB");
    QSqlQuery q;
    bool byName = false;
    // Empty text lists the whole history, whatever `by` is.
    if (t.isEmpty()) {
        q = db.exec(QStringLiteral("SELECT %1 FROM compta.COMPTAR R ORDER BY R.NUM_POLICE, R.NUM_SERIE").arg(columns));
    } else if (by == HistorySearchBy::PolicyNumber) {
        // A prefix compared as the policy numbers are, without regard to case; checked
        // here rather than with LIKE, so that "%" and "_" typed stay plain characters.
        q = db.exec(QStringLiteral("SELECT %1 FROM compta.COMPTAR R WHERE R.NUM_POLICE >= ? COLLATE FR"
                                   " ORDER BY R.NUM_POLICE, R.NUM_SERIE")
                        .arg(columns),
                    {t});
    } else if (by == HistorySearchBy::ClientNumber) {
        bool ok = false;
        const int client = t.toInt(&ok);
        // Only 1 to 99999 can form an account number; anything else returns no rows without
        // running a query.
        if (!ok || client <= 0 || client > 99999)
            return {};
        // Client 42 gives account "41100042".
        q = db.exec(QStringLiteral("SELECT %1 FROM compta.COMPTAR R WHERE R.NUM_COMPTE = ? ORDER BY R.NUM_POLICE, R.NUM_SERIE")
                        .arg(columns),
                    {QStringLiteral("411%1").arg(client, 5, 10, QLatin1Char('0'))});
    } else {
        byName = true;
        // The name filter runs in C++ on each joined row, so this query reads every history
        // receipt that has a client.
        q = db.exec(QStringLiteral("SELECT %1, CL.NOM FROM compta.COMPTAR R, clients.CLIENTS CL"
                                   " WHERE R.NUM_COMPTE = CL.NUM_COMPTE ORDER BY CL.NOM, R.NUM_POLICE, R.NUM_SERIE")
                        .arg(columns));
    }
    const QString cr = QStringLiteral("COMPTAR");
    QList<HistoryReceipt> rows;
    while (q.next()) {
        // The client name is compared as a prefix through startsWithFrench.
        if (byName && !store::startsWithFrench(q.value(14).toString(), t))
            continue;
        // The SQL only bounds the policy numbers from below, so this check drops rows past the
        // prefix: text "AB" keeps "AB12" and drops "AC1".
        if (!t.isEmpty() && by == HistorySearchBy::PolicyNumber && !store::startsWithFrench(q.value(2).toString(), t))
            continue;
        HistoryReceipt r;
        r.number = q.value(0).toLongLong();
        r.name = q.value(1).toString();
        r.policy = q.value(2).toString();
        r.code = q.value(3).toString();
        r.company = q.value(4).toString();
        r.dueDate = fromStored(Compta, cr, QStringLiteral("ECHEANCE"), q.value(5)).toDate();
        r.fileFees = Money::fromDouble(q.value(6).toDouble());
        r.receiptFees = Money::fromDouble(q.value(7).toDouble());
        r.pollicitation = Money::fromDouble(q.value(8).toDouble());
        r.totalClient = Money::fromDouble(q.value(9).toDouble());
        r.totalCompany = Money::fromDouble(q.value(10).toDouble());
        r.paidToCompany = Money::fromDouble(q.value(11).toDouble());
        // DAT_REG_CIE is converted as a date-time and only its date is kept.
        r.paidToCompanyOn = fromStored(Compta, cr, QStringLiteral("DAT_REG_CIE"), q.value(12)).toDateTime().date();
        r.statement = q.value(13).toLongLong();
        rows.append(r);
    }
    return rows;
}

}  // namespace policies
