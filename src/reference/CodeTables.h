#pragma once

#include "firm/Session.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QVector>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Database;
class Table;
}

// The reference lists: the code tables delivered with the system (`codes`), the firm's
// own lists (`codes_cab`, APPORTEURS of `polices`, PARAMETRES of `configuration`), and
// the rules that go with them. Codes always compare without regard to case or accents.

namespace reference {

// A code table with its text key CODE and its label LIBELLE, as the lists show them.
struct CodeTable {
    QString database;
    QString table;
    QString codeCaption;
    QString labelCaption;
    QString order;   // index or field list the lists use
};

// Every table keyed by CODE: TITRES, PERMIS, CONTACT, PAYS, TGEOB, TGEOE,
// LISTE_GARANTIES, CIES, PRODUITS, FAMILLE_PRODUITS, APPORTEURS.
const QList<CodeTable> &codeTables();
const CodeTable *codeTable(const QString &table);   // by name, any case; nullptr if none

// The codes of a code table in code order (the pick lists of the product grid).
QStringList listCodes(store::Database &db, const QString &database, const QString &table);

// The lists the code picker offers.
enum class CodeList {
    PermitCategories,   // PERMIS
    ContactTypes,       // CONTACT
    Guarantees,         // LISTE_GARANTIES
    Titles,             // TITRES
    Countries,          // PAYS
    ProductFamilies,    // FAMILLE_PRODUITS
    Companies,          // CIES
    Products,           // PRODUITS
};

struct PickerColumn {
    QString field;
    QString title;
    int width = 0;   // pixels
};

struct PickerVariant {
    QString caption;        // the dialog's title
    QString database;
    QString table;
    QString order;          // index name or field list of the picker's cursor
    PickerColumn code;
    PickerColumn label;
    QString targetField;    // the field written when the caller names none
    QString targetLabelField;  // also written with the row's LIBELLE (products)
};

const PickerVariant &pickerVariant(CodeList list);
const QList<CodeList> &allCodeLists();

// The stored form of a code typed in a field, looked up without regard to case; empty
// when the table has no such code (or the text is empty).
QString storedCode(store::Database &db, const QString &database, const QString &table,
                   const QString &typed);
QString storedCode(store::Database &db, CodeList list, const QString &typed);

// Whether the picker's "OK" may write into `target` for this user in this mode. In a
// client window (the client, family, relations, banks and links modes) it needs clients
// access "Total", in the policy and claim modes policies access "Total"; elsewhere it is
// open. Whatever the mode, a field of the client databases still needs clients "Total"
// and one of the policy databases policies "Total".
bool pickerMayWrite(const firm::CurrentUser &user, firm::ActiveMode activeMode, const QString &targetDatabase);
bool pickerMayWrite(const store::Table &target);   // the session's user and mode

// Writes a picked code (and for products the product's label) into the current row of
// `target` and posts it. Refuses (StoreError Refused) when pickerMayWrite does not allow
// it; a failed post leaves the row as stored and lets the error travel.
void writePickedCode(store::Table &target, CodeList list, const QString &field,
                     const QString &code, const QString &label);

// Company-has-product: the companies offering at least one product of a family. One
// statement over PRODUITS; family and company codes compare without regard to case.
QSet<QString> companiesOfferingFamilyKeys(store::Database &db, const QString &family);  // folded codes
QStringList companiesOfferingFamily(store::Database &db, const QString &family);  // CIES order
bool companyHasProduct(store::Database &db, const QString &family, const QString &company);
// Keeps only those companies in a CIES cursor (filter on); call it again when the family
// changes, clearCompanyFilter to show every company again.
void filterCompaniesByFamily(store::Table &companies, const QString &family);
void clearCompanyFilter(store::Table &companies);
// Limits a PRODUITS cursor to the products of one family at one company, in code order.
void filterProducts(store::Table &products, const QString &family, const QString &company);
void clearProductFilter(store::Table &products);

// Introducers as the lists offer them: rows with an empty CODE are left out.
struct Introducer {
    QString code;
    QString name;
    double rate = 0;          // POURCENTAGE, a fraction of the commission
    int retrocessionYears = 0;
};
QList<Introducer> introducers(store::Database &db);

// The firm's identity (the one INFOS_CAB row); nothing when the row is missing.
struct FirmInfo {
    QString name, address1, address2, postalCode, town, phone, fax, email, website;
    int paymentDelayDays = 0;
};
std::optional<FirmInfo> firmInfo(store::Database &db);

// A company's code changed from oldCode to newCode: its contacts, its products and its
// policy-request contracts follow (CONTACTS_CIES, PRODUITS and TCONTPOL.CODE_CIE), in one
// transaction (it joins the caller's when there is one). Refuses an empty new code.
// Returns the number of rows changed.
int carryCompanyCode(store::Database &db, const QString &oldCode, const QString &newCode);

// A code with its label, as list boxes and combo boxes show them.
struct CodeAndLabel {
    QString code;
    QString label;          // LIBELLE
};
// The product families (codes_cab.FAMILLE_PRODUITS) by code, and the guarantees of the
// guarantee list (codes.LISTE_GARANTIES) by ORDRE descending, then code: rows with an
// empty CODE are left out. The companies (codes_cab.CIES) by code, every row.
QList<CodeAndLabel> productFamilies(store::Database &db);
QList<CodeAndLabel> guaranteeList(store::Database &db);
QList<CodeAndLabel> companyList(store::Database &db);

// The rows a list inserted (row id -> every field's value as inserted) and that the user
// left as they were: deleted again, in one transaction, each only while it still holds
// the values it was inserted with (a row filled in meanwhile, here or on another
// workstation, stays).
void discardUntouchedRows(store::Table &table, const QHash<qint64, QVector<QVariant>> &insertedRows);

// Makes a code list cursor refuse, before posting, a CODE that another row of the table
// already has (compared without regard to case), with a French message. For PARAMETRES
// the code must be free within its list (TABLENAME).
void guardUniqueCodes(store::Table &table);

// The lists of the `Listes et codes` menu and the firm parameters are the
// administrator's.
bool mayMaintainLists(const firm::CurrentUser &user);
QString listsRefusedMessage();

}  // namespace reference
