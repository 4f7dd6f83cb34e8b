/*
 * Describes the code tables that lists and pickers draw on and reads codes and labels from them,
 * sorted and matched with the FR collation. It also decides whether the current user may write a
 * picked code into a record, filters the company and product tables by product family, carries a
 * renamed company code into the tables that refer to it, and refuses duplicate codes before a
 * post. Any table name spliced into a statement with %1 either comes from a literal here or first
 * passes checkedDef against the catalogue; typed values always go in as bound parameters.
 */
#include "reference/CodeTables.h"

#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/RowGuard.h"
#include "store/Table.h"

#include <QSqlQuery>

namespace reference {

namespace {

// Column names shared by every code table; they also serve as field names inside the table and
// picker entries below.
const QString Code = QStringLiteral("CODE");
const QString Label = QStringLiteral("LIBELLE");

// Table and database names below come from this file only, and each is checked against
// the catalogue before it reaches a statement.
const store::TableDef &checkedDef(const QString &database, const QString &table)
{
    // Throws a Usage StoreError when the catalogue does not know the table or the table has no
    // CODE field. The returned reference points into the catalogue singleton, not into a copy.
    const store::TableDef *def = store::Catalogue::instance().table(database, table);
    if (!def || !def->field(Code))
        throw store::StoreError(store::StoreError::Usage,
                                QStringLiteral("Table de codes inconnue : %1.%2").arg(database, table));
    return *def;
}

// Gives the "database.table" form the statements use, for example "codes_cab.CIES".
QString qualified(const store::TableDef &def) { return def.database + QLatin1Char('.') + def.name; }

}  // namespace

const QList<CodeTable> &codeTables()
{
    // A function-local static, so the returned list, and the pointers codeTable hands out into it,
    // stay valid for the life of the program.
    static const QList<CodeTable> tables{
        {QStringLiteral("codes"), QStringLiteral("TITRES"), QStringLiteral("Titre"), QStringLiteral("Description"), Code},
        {QStringLiteral("codes"), QStringLiteral("PERMIS"), QStringLiteral("Catégorie"), QStringLiteral("Description"), Code},
        {QStringLiteral("codes"), QStringLiteral("CONTACT"), QStringLiteral("Abréviation"), QStringLiteral("Description"), Code},
        {QStringLiteral("codes"), QStringLiteral("PAYS"), Code, QStringLiteral("Nom"), Label},
        {QStringLiteral("codes"), QStringLiteral("TGEOB"), Code, Label, Code},
        {QStringLiteral("codes"), QStringLiteral("TGEOE"), Code, Label, Code},
        {QStringLiteral("codes"), QStringLiteral("LISTE_GARANTIES"), QStringLiteral("Code garantie"), QStringLiteral("Libellé"), Code},
        {QStringLiteral("codes_cab"), QStringLiteral("CIES"), QStringLiteral("Code"), QStringLiteral("Nom"), Code},
        {QStringLiteral("codes_cab"), QStringLiteral("PRODUITS"), QStringLiteral("Code"), QStringLiteral("Libellé"), Code},
        {QStringLiteral("codes_cab"), QStringLiteral("FAMILLE_PRODUITS"), QStringLiteral("Code"), QStringLiteral("Libellé"), Code},
        {QStringLiteral("polices"), QStringLiteral("APPORTEURS"), QStringLiteral("Code"), QStringLiteral("Nom"), QStringLiteral("ORD_CODE")},
    };
    return tables;
}

// Matches on the table name alone, ignoring case and database, and returns the first entry that
// matches. For example, "pays" finds the PAYS entry, and a name not listed gives nullptr.
const CodeTable *codeTable(const QString &table)
{
    for (const CodeTable &t : codeTables())
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Returns the non-null, non-empty codes. Equal codes under FR are ordered by rowid, so duplicates
// come back in insertion order.
QStringList listCodes(store::Database &db, const QString &database, const QString &table)
{
    const store::TableDef &def = checkedDef(database, table);
    QStringList codes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE FROM %1 WHERE CODE IS NOT NULL AND CODE <> '' "
                                         "ORDER BY CODE COLLATE FR, rowid")
                              .arg(qualified(def)));
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

const PickerVariant &pickerVariant(CodeList list)
{
    // The entry is picked by the enumerator's integer value, so entry i must describe the CodeList
    // whose value is i. Only the product list names a second target field, for the product label.
    static const PickerVariant variants[] = {
        {QStringLiteral("Catégories de permis"), QStringLiteral("codes"), QStringLiteral("PERMIS"), Code,
         {Code, QStringLiteral("Catégorie"), 50}, {Label, QStringLiteral("Description"), 160},
         QStringLiteral("CAT_PERMIS"), {}},
        {QStringLiteral("Numéros"), QStringLiteral("codes"), QStringLiteral("CONTACT"), Code,
         {Code, QStringLiteral("Abréviation"), 60}, {Label, QStringLiteral("Description"), 150},
         QStringLiteral("TYPE_CONTACT"), {}},
        {QStringLiteral("Garanties"), QStringLiteral("codes"), QStringLiteral("LISTE_GARANTIES"), Code,
         {Code, QStringLiteral("Code garantie"), 70}, {Label, QStringLiteral("Libellé"), 140},
         QStringLiteral("CODE_GAR"), {}},
        {QStringLiteral("Titres"), QStringLiteral("codes"), QStringLiteral("TITRES"), Code,
         {Code, QStringLiteral("Titre"), 40}, {Label, QStringLiteral("Description"), 170},
         QStringLiteral("TITRE"), {}},
        {QStringLiteral("Pays"), QStringLiteral("codes"), QStringLiteral("PAYS"), Label,
         {Code, QStringLiteral("Code"), 30}, {Label, QStringLiteral("Nom"), 180},
         QStringLiteral("PAYS"), {}},
        {QStringLiteral("Familles de produits"), QStringLiteral("codes_cab"), QStringLiteral("FAMILLE_PRODUITS"), Code,
         {Code, QStringLiteral("Code"), 40}, {Label, QStringLiteral("Nom"), 170},
         QStringLiteral("FAMILLE_PRODUIT"), {}},
        {QStringLiteral("Compagnies"), QStringLiteral("codes_cab"), QStringLiteral("CIES"), Code,
         {Code, QStringLiteral("Code"), 40}, {Label, QStringLiteral("Nom"), 170},
         QStringLiteral("COMPAGNIE"), {}},
        {QStringLiteral("Produits"), QStringLiteral("codes_cab"), QStringLiteral("PRODUITS"), Code,
         {Code, QStringLiteral("Code"), 30}, {Label, QStringLiteral("Nom"), 250},
         QStringLiteral("CODE_PRODUIT"), QStringLiteral("LIBELLE_PRODUIT")},
    };
    return variants[int(list)];
}

const QList<CodeList> &allCodeLists()
{
    // Lists the enumerators in the same order as the variants array in pickerVariant.
    static const QList<CodeList> lists{CodeList::PermitCategories, CodeList::ContactTypes, CodeList::Guarantees,
                                       CodeList::Titles,           CodeList::Countries,    CodeList::ProductFamilies,
                                       CodeList::Companies,        CodeList::Products};
    return lists;
}

// Returns the code as it is stored, whose spelling may differ from the typed text wherever FR
// treats the two as equal. Blank input returns an empty string without a query. When nothing
// matches, the scalar is invalid and the result is empty. When several rows match, the lowest
// rowid wins.
QString storedCode(store::Database &db, const QString &database, const QString &table, const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const store::TableDef &def = checkedDef(database, table);
    return db.scalar(QStringLiteral("SELECT CODE FROM %1 WHERE CODE = ? COLLATE FR ORDER BY rowid LIMIT 1")
                         .arg(qualified(def)),
                     {text})
        .toString();
}

QString storedCode(store::Database &db, CodeList list, const QString &typed)
{
    const PickerVariant &v = pickerVariant(list);
    return storedCode(db, v.database, v.table, typed);
}

// The client side and the policy side are decided apart, each by the active mode or by the target
// database, compared in lower case. Both can hold at once: in Policies mode, writing into
// "clients" needs both rights. In None or Actions mode with a codes database, no right is checked
// and the answer is true.
bool pickerMayWrite(const firm::CurrentUser &user, firm::ActiveMode activeMode, const QString &targetDatabase)
{
    static const QStringList clientDatabases{QStringLiteral("clients"), QStringLiteral("famille"),
                                             QStringLiteral("banques")};
    static const QStringList policyDatabases{QStringLiteral("polices"), QStringLiteral("sinistres")};
    const QString database = targetDatabase.toLower();
    using firm::ActiveMode;
    bool clientMode = false;
    bool policyMode = false;
    switch (activeMode) {
    case ActiveMode::Clients:
    case ActiveMode::Family:
    case ActiveMode::Relations:
    case ActiveMode::Banks:
    case ActiveMode::Links:
        clientMode = true;
        break;
    case ActiveMode::Policies:
    case ActiveMode::Claims:
        policyMode = true;
        break;
    case ActiveMode::None:
    case ActiveMode::Actions:
        break;
    }
    const bool clientSide = clientMode || clientDatabases.contains(database);
    const bool policySide = policyMode || policyDatabases.contains(database);
    if (clientSide && !user.canWriteClients())
        return false;
    if (policySide && !user.canWritePolicies())
        return false;
    return true;
}

// Takes the user and the active mode from the global session, and the database from the target
// table.
bool pickerMayWrite(const store::Table &target)
{
    const firm::Session &s = firm::session();
    return pickerMayWrite(s.currentUser, s.activeMode, target.databaseName());
}

// An empty field falls back to the variant's targetField. The label is written only when the
// variant names a label field and the target table defines it.
void writePickedCode(store::Table &target, CodeList list, const QString &field, const QString &code,
                     const QString &label)
{
    if (!pickerMayWrite(target))
        throw store::refusal(QStringLiteral("Vos droits d'accès ne permettent pas de modifier cette fiche."));
    const PickerVariant &v = pickerVariant(list);
    const QString codeField = field.isEmpty() ? v.targetField : field;
    // Only a table this call put into edit is cancelled on failure. A record that was already
    // being edited or inserted is left in that state for the caller, and the error is thrown
    // again.
    const bool wasBrowsing = target.state() == store::Table::State::Browse;
    try {
        if (wasBrowsing)
            target.edit();
        target.setValue(codeField, code);
        if (!v.targetLabelField.isEmpty() && target.def().field(v.targetLabelField))
            target.setValue(v.targetLabelField, label);
        target.post();
    } catch (const store::StoreError &) {
        if (wasBrowsing)
            target.cancel();
        throw;
    }
}

// The codes are folded with foldForCompare, the same folding the company filter applies to each
// row, so the membership test compares like with like. A NULL FAMILLE counts as '', so an empty
// family matches products that have no family.
QSet<QString> companiesOfferingFamilyKeys(store::Database &db, const QString &family)
{
    QSet<QString> keys;
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT CODE_CIE FROM codes_cab.PRODUITS "
                                         "WHERE COALESCE(FAMILLE, '') = ? COLLATE FR AND CODE_CIE IS NOT NULL"),
                          {family.trimmed()});
    while (q.next())
        keys.insert(store::foldForCompare(q.value(0).toString()));
    return keys;
}

// Lists the companies in CIES that have at least one product of the family, in FR order with rowid
// breaking ties.
QStringList companiesOfferingFamily(store::Database &db, const QString &family)
{
    QStringList codes;
    QSqlQuery q = db.exec(QStringLiteral("SELECT C.CODE FROM codes_cab.CIES C WHERE EXISTS "
                                         "(SELECT 1 FROM codes_cab.PRODUITS P "
                                         "WHERE COALESCE(P.FAMILLE, '') = ? COLLATE FR AND P.CODE_CIE = C.CODE COLLATE FR) "
                                         "ORDER BY C.CODE COLLATE FR, C.rowid"),
                          {family.trimmed()});
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// True as soon as one product matches both family and company; scalar gives an invalid value when
// no row is found.
bool companyHasProduct(store::Database &db, const QString &family, const QString &company)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM codes_cab.PRODUITS "
                                    "WHERE COALESCE(FAMILLE, '') = ? COLLATE FR AND CODE_CIE = ? COLLATE FR LIMIT 1"),
                     {family.trimmed(), company.trimmed()})
        .isValid();
}

// The keys are read once, when the filter is set, and the callback keeps its own copy. Products
// changed later have no effect until this is called again.
void filterCompaniesByFamily(store::Table &companies, const QString &family)
{
    const QSet<QString> keys = companiesOfferingFamilyKeys(companies.database(), family);
    companies.setFilterCallback([keys](const store::Table &row) {
        return keys.contains(store::foldForCompare(row.text(Code)));
    });
    companies.setFiltered(true);
}

// Filtering is turned off before the callback is removed.
void clearCompanyFilter(store::Table &companies)
{
    companies.setFiltered(false);
    companies.setFilterCallback({});
}

// The range is set on the composite index over family, then company, then code, so only that
// family and company's products remain, ordered by code. clearProductFilter restores the CODE
// index.
void filterProducts(store::Table &products, const QString &family, const QString &company)
{
    products.setIndexName(QStringLiteral("ORD_FAMILLE_CODE_CIE_CODE"));
    products.setRange({family.trimmed(), company.trimmed()});
}

void clearProductFilter(store::Table &products)
{
    products.cancelRange();
    products.setIndexName(Code);
}

// TRIM also drops codes made only of spaces. Rows with the same code keep NUM_SERIE order.
QList<Introducer> introducers(store::Database &db)
{
    QList<Introducer> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, POURCENTAGE, NB_RETROCESSION FROM polices.APPORTEURS "
                                         "WHERE CODE IS NOT NULL AND TRIM(CODE) <> '' ORDER BY CODE COLLATE FR, NUM_SERIE"));
    while (q.next())
        result.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toInt()});
    return result;
}

// Takes the first row by NUM_SERIE. Returns nullopt only when INFOS_CAB is empty.
std::optional<FirmInfo> firmInfo(store::Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NOM, ADRESSE1, ADRESSE2, CP, VILLE, TEL, FAX, EMAIL, SITE_WEB, "
                                         "DELAI_PAIEMENT FROM codes_cab.INFOS_CAB ORDER BY NUM_SERIE LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    FirmInfo info;
    info.name = q.value(0).toString();
    info.address1 = q.value(1).toString();
    info.address2 = q.value(2).toString();
    info.postalCode = q.value(3).toString();
    info.town = q.value(4).toString();
    info.phone = q.value(5).toString();
    info.fax = q.value(6).toString();
    info.email = q.value(7).toString();
    info.website = q.value(8).toString();
    info.paymentDelayDays = q.value(9).toInt();
    return info;
}

// An empty new code is refused. An empty old code, or one equal to the new code after trimming,
// changes nothing and returns 0 before any transaction starts.
int carryCompanyCode(store::Database &db, const QString &oldCode, const QString &newCode)
{
    const QString from = oldCode.trimmed();
    const QString to = newCode.trimmed();
    if (to.isEmpty())
        throw store::refusal(QStringLiteral("Le code de la compagnie ne peut pas être vide."));
    if (from.isEmpty() || from == to)
        return 0;
    // One transaction covers the three updates, and commit is reached only after all three have
    // run. The return value is their total, for example 2 contacts + 5 products + 0 policy rows =
    // 7.
    store::Transaction tx(db, {QStringLiteral("codes_cab")});
    int changed = 0;
    for (const char *table : {"CONTACTS_CIES", "PRODUITS", "TCONTPOL"}) {
        const store::TableDef &def = *store::Catalogue::instance().table(QStringLiteral("codes_cab"),
                                                                          QLatin1String(table));
        changed += db.execCount(QStringLiteral("UPDATE %1 SET CODE_CIE = ? WHERE CODE_CIE = ? COLLATE FR")
                                    .arg(qualified(def)),
                                {to, from});
    }
    tx.commit();
    return changed;
}

// PARAMETRES holds several lists told apart by TABLENAME, so its codes are checked for uniqueness
// within one list only. Any other table is checked against the catalogue once, when the guard is
// installed, and throws there when unknown.
void guardUniqueCodes(store::Table &table)
{
    const bool byList = table.tableName().compare(QStringLiteral("PARAMETRES"), Qt::CaseInsensitive) == 0;
    if (!byList)
        checkedDef(table.databaseName(), table.tableName());
    // Assigning beforePost replaces any hook the table already had. A blank code is never checked.
    table.beforePost = [byList](store::Table &t) {
        const QString code = t.text(Code).trimmed();
        if (code.isEmpty())
            return;
        QString sql = QStringLiteral("SELECT COUNT(*) FROM %1.%2 WHERE CODE = ? COLLATE FR")
                          .arg(t.databaseName(), t.tableName());
        QVariantList binds{code};
        if (byList) {
            sql += QStringLiteral(" AND COALESCE(TABLENAME, '') = ? COLLATE FR");
            binds << t.text(QStringLiteral("TABLENAME")).trimmed();
        }
        // A row being edited is stored already: it does not count against itself.
        if (t.state() == store::Table::State::Edit) {
            sql += QStringLiteral(" AND rowid <> ?");
            binds << t.bookmark();
        }
        if (t.database().scalar(sql, binds).toInt() > 0)
            throw store::refusal(byList ? QStringLiteral("Le code « %1 » existe déjà dans la liste %2.")
                                              .arg(code, t.text(QStringLiteral("TABLENAME")))
                                        : QStringLiteral("Le code « %1 » existe déjà.").arg(code));
    };
}

// Only an administrator may maintain the lists; the current mode plays no part.
bool mayMaintainLists(const firm::CurrentUser &user) { return user.administrator; }

QString listsRefusedMessage()
{
    return QStringLiteral("Seul un administrateur peut modifier les listes et codes.");
}

namespace {

// Column 0 gives the code and column 1 the label. When skipEmptyCodes is set, codes that are empty
// or only spaces are dropped; companyList keeps them.
QList<CodeAndLabel> codesAndLabels(store::Database &db, const QString &statement, bool skipEmptyCodes)
{
    QList<CodeAndLabel> list;
    QSqlQuery q = db.exec(statement);
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (skipEmptyCodes && code.trimmed().isEmpty())
            continue;
        list.append({code, q.value(1).toString()});
    }
    return list;
}

}  // namespace

QList<CodeAndLabel> productFamilies(store::Database &db)
{
    return codesAndLabels(db, QStringLiteral("SELECT CODE, LIBELLE FROM codes_cab.FAMILLE_PRODUITS ORDER BY CODE COLLATE FR"),
                          true);
}

QList<CodeAndLabel> guaranteeList(store::Database &db)
{
    // Rows with a higher ORDRE come first, then codes follow in FR order.
    return codesAndLabels(
        db, QStringLiteral("SELECT CODE, LIBELLE FROM codes.LISTE_GARANTIES ORDER BY ORDRE DESC, CODE COLLATE FR"), true);
}

QList<CodeAndLabel> companyList(store::Database &db)
{
    return codesAndLabels(db, QStringLiteral("SELECT CODE, LIBELLE FROM codes_cab.CIES ORDER BY CODE COLLATE FR"), false);
}

// Each key is the rowid of a row inserted earlier; its value holds the field values the row was
// inserted with, in the order of def.fields. The vector needs at least as many entries as the
// table has fields.
void discardUntouchedRows(store::Table &table, const QHash<qint64, QVector<QVariant>> &insertedRows)
{
    // An empty map returns before a transaction is opened.
    if (insertedRows.isEmpty())
        return;
    store::Database &db = table.database();
    const store::TableDef &def = table.def();
    store::Transaction tx(db, {table.databaseName()});
    for (auto it = insertedRows.cbegin(); it != insertedRows.cend(); ++it) {
        // Removed only when every field still holds what the row was inserted with.
        QVariantList stored;
        // Each value is converted to its storage form, so it can be compared with what the row
        // holds now. deleteIfUnchanged then receives the full list for that rowid, and all
        // deletions share a single transaction.
        for (size_t i = 0; i < def.fields.size(); ++i)
            stored << store::Database::toStorage(def.fields[i], it.value().at(int(i)));
        store::deleteIfUnchanged(db, def, table.qualifiedName(), it.key(), stored);
    }
    tx.commit();
}

}  // namespace reference
