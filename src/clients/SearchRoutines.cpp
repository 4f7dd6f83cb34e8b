/*
 * Runs the advanced client and policy searches from the search windows' boxes. Each search checks
 * read access and returns an empty result when every box is blank. It picks a sort label from the
 * first filled box in a fixed priority, builds a bound-value WHERE clause through Conditions, and
 * reads the rows into result structures. In the client search, a typed policy number or risk
 * bypasses the other boxes and looks up the client of a single policy. Typed text reaches SQL only
 * as bound values; field names are literals of this file.
 */
#include "clients/SearchRoutines.h"

#include "firm/Session.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/StoreError.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace clients {

namespace {

// The literals here are UTF-8 with accents, so they are decoded explicitly.
QString s(const char *text) { return QString::fromUtf8(text); }

QString noResultMessage() { return s("Aucun résultat correspondant à vos critères."); }
QString badNumberMessage() { return s("Le N° de client doit être un nombre entier."); }

// The pattern of a "commençant par" box for `fold(FIELD) LIKE ? ESCAPE '\'`: the folded
// text made literal, then "%".
QString prefixPattern(const QString &typed)
{
    // Backslash, % and _ are escaped after folding, so LIKE matches the typed text literally. For
    // example, a folded text 10% becomes 10\%%, which matches only values beginning with 10%.
    QString folded = store::foldForCompare(typed);
    QString pattern;
    pattern.reserve(folded.size() + 1);
    for (const QChar c : folded) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

// The WHERE clause being built: conditions joined by AND, each with its bound values.
// Field names come from this file, never from the user.
struct Conditions {
    QStringList sql;
    QVariantList values;

    void prefix(const char *field, const QString &typed)
    {
        // Both sides are folded, so case and accents are handled as foldForCompare handles them.
        sql << QStringLiteral("fold(%1) LIKE ? ESCAPE '\\'").arg(QLatin1String(field));
        values << prefixPattern(typed);
    }
    void nameOrName2(const QString &typed)
    {
        // The condition has two placeholders, so the pattern is pushed twice. A row matches when
        // either the first or the second person's name begins with the text.
        sql << QStringLiteral("(fold(NOM) LIKE ? ESCAPE '\\' OR fold(NOM2) LIKE ? ESCAPE '\\')");
        values << prefixPattern(typed) << prefixPattern(typed);
    }
    void equalsCode(const char *field, const QString &typed)
    {
        // Compares the whole value under the FR collation, with no wildcard.
        sql << QStringLiteral("%1 = ? COLLATE FR").arg(QLatin1String(field));
        values << typed;
    }
    void equalsNumber(const char *field, int number)
    {
        sql << QStringLiteral("%1 = ?").arg(QLatin1String(field));
        values << number;
    }
    // Each method appends its SQL and its values together, so values stay in placeholder order.
    // With no condition the result is empty text.
    QString where() const { return sql.join(QStringLiteral(" AND ")); }
};

// A client number as typed: a whole number, or nothing.
std::optional<int> numberOf(const QString &typed)
{
    bool ok = false;
    // QString::toInt accepts a sign, so "-3" is a number that simply finds nothing. Text such as
    // "12a", or a number beyond the int range, gives nullopt.
    const int n = typed.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// readClients reads these columns by index, so the list and readClients must change together.
const QString kClientColumns =
    QStringLiteral("NUM_CLIENT, NOM, PRENOM, ADRESSE1, ADRESSE2, CODE_POSTAL, VILLE, PROFESSION");

QList<FoundClient> readClients(QSqlQuery &q)
{
    QList<FoundClient> found;
    while (q.next()) {
        FoundClient c;
        c.number = q.value(0).toInt();
        c.nom = q.value(1).toString();
        c.prenom = q.value(2).toString();
        c.adresse1 = q.value(3).toString();
        c.adresse2 = q.value(4).toString();
        c.codePostal = q.value(5).toString();
        c.ville = q.value(6).toString();
        c.profession = q.value(7).toString();
        found.append(c);
    }
    return found;
}

// The live client of the first policy whose field equals the text without regard to case.
QList<FoundClient> clientOfPolicy(store::Database &db, const char *field, const QString &typed)
{
    // The subquery picks a single policy, the lowest by NUM_POLICE then NUM_SERIE, so at most one
    // client comes back. If that policy's client is not in the live table, the list is empty.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM clients.CLIENTS WHERE NUM_CLIENT ="
                                         " (SELECT NUM_CLIENT FROM polices.POLICES WHERE %2 = ? COLLATE FR"
                                         " ORDER BY NUM_POLICE, NUM_SERIE LIMIT 1)")
                              .arg(kClientColumns, QLatin1String(field)),
                          {typed});
    return readClients(q);
}

void requireClientsRead()
{
    // Reading is refused only at level None; any other level may search.
    if (firm::session().currentUser.clients == firm::AccessLevel::None)
        throw store::refusal(s("Accès au fichier clients interdit."));
}

void requirePoliciesRead()
{
    if (firm::session().currentUser.policies == firm::AccessLevel::None)
        throw store::refusal(s("Accès au fichier polices interdit."));
}

}  // namespace

bool ClientSearchBoxes::isEmpty() const
{
    // A box holding only whitespace counts as empty.
    for (const QString *box : {&name, &clientNumber, &town, &postalCode, &profession, &policyNumber, &risk, &address1,
                               &address2})
        if (!box->trimmed().isEmpty())
            return false;
    return true;
}

ClientSearchResult advancedClientSearch(store::Database &db, const ClientSearchBoxes &typed)
{
    requireClientsRead();
    ClientSearchResult result;
    if (typed.isEmpty())
        return result;
    const QString name = typed.name.trimmed();
    const QString number = typed.clientNumber.trimmed();
    const QString town = typed.town.trimmed();
    const QString postalCode = typed.postalCode.trimmed();
    const QString profession = typed.profession.trimmed();

    // The sort label is only reported back: the query below always orders by name, first name and
    // number. The label stays empty when only addresses, a policy or a risk are typed.
    if (!number.isEmpty())
        result.sortOrder = s("N° client");
    else if (!name.isEmpty())
        result.sortOrder = s("Nom client");
    else if (!town.isEmpty())
        result.sortOrder = s("Ville");
    else if (!postalCode.isEmpty())
        result.sortOrder = s("Code postal");
    else if (!profession.isEmpty())
        result.sortOrder = s("Profession");

    // A policy number takes precedence over the risk and over every client box, all of which are
    // then ignored.
    if (const QString policy = typed.policyNumber.trimmed(); !policy.isEmpty()) {
        result.clients = clientOfPolicy(db, "NUM_POLICE", policy);
        if (result.clients.isEmpty())
            result.message = s("Aucun client ayant cette police / police inexistante.");
        return result;
    }
    if (const QString risk = typed.risk.trimmed(); !risk.isEmpty()) {
        result.clients = clientOfPolicy(db, "RISQUE", risk);
        if (result.clients.isEmpty())
            result.message = s("Aucun client ayant ce risque / risque inexistant.");
        return result;
    }

    Conditions where;
    // A client number overrides the name, address, town, profession and postal code boxes. A
    // non-integer number stops the search with a message and no query.
    if (!number.isEmpty()) {
        const std::optional<int> n = numberOf(number);
        if (!n) {
            result.message = badNumberMessage();
            return result;
        }
        where.equalsNumber("NUM_CLIENT", *n);
    } else {
        if (!name.isEmpty())
            where.nameOrName2(name);
        if (const QString a = typed.address1.trimmed(); !a.isEmpty())
            where.prefix("ADRESSE1", a);
        if (const QString a = typed.address2.trimmed(); !a.isEmpty())
            where.prefix("ADRESSE2", a);
        if (!town.isEmpty())
            where.prefix("VILLE", town);
        if (!profession.isEmpty())
            where.prefix("PROFESSION", profession);
        // Five characters are a postal code, matched whole; fewer, a department.
        if (postalCode.size() == 5)
            where.equalsCode("CODE_POSTAL", postalCode);
        else if (!postalCode.isEmpty())
            where.prefix("CODE_POSTAL", postalCode);
    }
    if (where.sql.isEmpty())
        return result;
    // Conditions are joined by AND, so every filled box must match. For example, a name DU and a
    // postal code 75 find clients whose folded NOM or NOM2 begins with the folded DU and whose
    // postal code begins with 75.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM clients.CLIENTS WHERE %2"
                                         " ORDER BY NOM COLLATE FR, PRENOM COLLATE FR, NUM_CLIENT")
                              .arg(kClientColumns, where.where()),
                          where.values);
    result.clients = readClients(q);
    // Only an empty result carries a message.
    if (result.clients.isEmpty())
        result.message = noResultMessage();
    return result;
}

bool PolicySearchBoxes::isEmpty() const
{
    for (const QString *box : {&name, &clientNumber, &introducer, &policyNumber, &company, &productFamily, &product, &risk})
        if (!box->trimmed().isEmpty())
            return false;
    return true;
}

PolicySearchResult advancedPolicySearch(store::Database &db, const PolicySearchBoxes &typed)
{
    // The policy search checks the policies access level, not the clients one.
    requirePoliciesRead();
    PolicySearchResult result;
    if (typed.isEmpty())
        return result;
    const QString name = typed.name.trimmed();
    const QString number = typed.clientNumber.trimmed();
    const QString policy = typed.policyNumber.trimmed();
    const QString risk = typed.risk.trimmed();
    const QString product = typed.product.trimmed();
    const QString company = typed.company.trimmed();
    const QString family = typed.productFamily.trimmed();

    // The priority differs from the client search: policy, client number, risk, name, product,
    // company, then family.
    if (!policy.isEmpty())
        result.sortOrder = s("N° police");
    else if (!number.isEmpty())
        result.sortOrder = s("N° client");
    else if (!risk.isEmpty())
        result.sortOrder = s("Risque");
    else if (!name.isEmpty())
        result.sortOrder = s("Nom client");
    else if (!product.isEmpty())
        result.sortOrder = s("N° produit");
    else if (!company.isEmpty())
        result.sortOrder = s("Code cie");
    else if (!family.isEmpty())
        result.sortOrder = s("Famille produit");

    Conditions where;
    // A policy number is matched whole and replaces every other box. Otherwise all filled boxes
    // combine, and a non-integer client number stops the search.
    if (!policy.isEmpty()) {
        where.equalsCode("NUM_POLICE", policy);
    } else {
        if (!number.isEmpty()) {
            const std::optional<int> n = numberOf(number);
            if (!n) {
                result.message = badNumberMessage();
                return result;
            }
            where.equalsNumber("NUM_CLIENT", *n);
        }
        // The name is matched against the NOM and NOM2 columns of POLICES, not against the client
        // file.
        if (!name.isEmpty())
            where.nameOrName2(name);
        if (const QString code = typed.introducer.trimmed(); !code.isEmpty())
            where.equalsCode("APPORTEUR", code);
        if (!family.isEmpty())
            where.equalsCode("FAMILLE_PRODUIT", family);
        if (!company.isEmpty())
            where.equalsCode("COMPAGNIE", company);
        if (!product.isEmpty())
            where.equalsCode("CODE_PRODUIT", product);
        // The risk is a prefix match here, whereas the client search compares it whole.
        if (!risk.isEmpty())
            where.prefix("RISQUE", risk);
    }
    // Each filled box adds one condition, so any form that is not blank gives a non-empty WHERE.
    // Rows come sorted by client, then by policy number.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_CLIENT, NOM, PRENOM, NOM2, NUM_POLICE, FAMILLE_PRODUIT, COMPAGNIE,"
                                         " CODE_PRODUIT, RISQUE FROM polices.POLICES WHERE %1"
                                         " ORDER BY NUM_CLIENT, NUM_POLICE COLLATE FR")
                              .arg(where.where()),
                          where.values);
    while (q.next()) {
        FoundPolicy p;
        p.clientNumber = q.value(0).toInt();
        p.nom = q.value(1).toString();
        p.prenom = q.value(2).toString();
        p.nom2 = q.value(3).toString();
        p.policyNumber = q.value(4).toString();
        p.productFamily = q.value(5).toString();
        p.company = q.value(6).toString();
        p.product = q.value(7).toString();
        p.risk = q.value(8).toString();
        result.policies.append(p);
    }
    if (result.policies.isEmpty())
        result.message = noResultMessage();
    return result;
}

}  // namespace clients
