#pragma once

#include "store/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Database;
}

// The changes a policy goes through after its creation, as routines the policy window's
// dialogs call: amendments with their risk and policyholder pages, the bonus-malus
// coefficient with its history, the building index of chosen products, the guarantees
// picked from the family's list, and the payment lines a policy's receipts were paid by.
// Every routine that writes checks policies access "Total" and is one transaction.

namespace policies {

// ---------------------------------------------------------------------------------------
// Amendments (AVENANTS)

// The movements that open the amendment dialog's hidden pages.
inline const QString AddressMovement = QStringLiteral("CHAD");
bool isRiskMovement(const QString &movement);   // "CHGA", "CHVE"

struct PolicyRisk {
    QString mrqBien, risque, famille, compagnie, codeProduit, libelleProduit, garanties;
};
struct PolicyHolder {
    QString titre, nom, prenom, adresse1, adresse2, codePostal, ville;
};

// The risk and the policyholder as the policy holds them now (what the hidden pages open
// with); nothing when there is no such live policy.
std::optional<PolicyRisk> policyRisk(store::Database &db, const QString &number);
std::optional<PolicyHolder> policyHolder(store::Database &db, const QString &number);

// "Commentaires" of a CHGA/CHVE or CHAD amendment: the former values joined by single
// blanks, in the order of the page.
QString formerRiskText(const PolicyRisk &risk);
QString formerHolderText(const PolicyHolder &holder);

struct Amendment {
    int number = 0;   // NUM_MVT; 0 for a new amendment
    QDate effectiveDate;
    QString situationCode, situationLabel, movementCode, comments, risque;
    PolicyRisk risk;       // the risk page, read for CHGA and CHVE
    PolicyHolder holder;   // the address page, read for CHAD
};

// "Date d'effet incorrecte"
QString incorrectAmendmentDateMessage();

// "OK" of the amendment dialog. A new amendment (number 0) is written here, never
// before: it takes the policy's highest NUM_MVT + 1; CHAD and CHGA/CHVE put the former
// policyholder or risk into its comments (what was typed there gives way) and write the
// page's values into the policy; the policy's SITUATION and CODE_MVT become the codes
// chosen. An amendment opened again keeps the former values and the movement stored
// with it and leaves the policy as it is: its date, situation label, comments (other
// movements) and risk text change. Refused for an invalid date, an unknown policy or
// amendment. Returns NUM_MVT.
int saveAmendment(store::Database &db, const QString &policyNumber, const Amendment &amendment);

// ---------------------------------------------------------------------------------------
// Bonus-malus

constexpr double MinBonus = 0.50;
constexpr double MaxBonus = 3.50;
// "Cette valeur de bonus n'est pas autorisée."
QString refusedBonusMessage();
bool isAllowedBonus(store::Money coefficient);

// The year of a bonus-history row as typed: one or two digits n give 1900 + n when n is
// above the current year's last two digits, 2000 + n otherwise; anything else stays.
QString fullBonusYear(const QString &typed, int currentYear = QDate::currentDate().year());

// "Nouveau bonus": the policy takes the new coefficient, month and year; with
// `keepFormer` and a former coefficient that is not empty or 0, the former one goes to
// HISTORIQUE_BONUS first. Refused outside MinBonus..MaxBonus, and for a month that is not
// empty or 1..12.
void setNewBonus(store::Database &db, const QString &policyNumber, store::Money coefficient, const QString &month,
                 const QString &year, bool keepFormer);

// ---------------------------------------------------------------------------------------
// Building index

struct IndexProduct {
    QString code, label, family, company;
    QString caption() const;   // "CIE - FAMILLE (CODE) Libellé"
};

// The products whose family is none of AUTO, MOTO, CYCLO, BATEAU, by family, company,
// code.
QList<IndexProduct> indexProducts(store::Database &db);

// Whether the index typed is a number (the only thing the box keeps).
bool isIndexValue(const QString &text);

// "Modifier la valeur": INDICE = `value` for every policy of one of the product codes
// (without regard to case). Returns the number of policies changed. Refused for a value
// that is not a number or an empty product list.
int setIndexForProducts(store::Database &db, const QStringList &productCodes, const QString &value);

// ---------------------------------------------------------------------------------------
// Guarantees

// Whether a ";"-separated family list names `family` as a whole item ("AUTO;HAB;" names
// HAB, not HA), without regard to case.
bool familyListNames(const QString &familyList, const QString &family);

struct GuaranteeChoice {
    QString code, label;
};
// The guarantees of LISTE_GARANTIES that belong to `family`, by ORDRE descending then
// code.
QList<GuaranteeChoice> guaranteesOfFamily(store::Database &db, const QString &family);

// Adds to policy `number` the guarantees of `codes` it does not have yet (amount and
// deductible 0), in one transaction. Returns how many were added.
int addGuarantees(store::Database &db, const QString &number, const QStringList &codes);

// The products of a family at a company (codes without regard to case), by code.
struct ProductChoice {
    QString code, label, guarantees;
};
QList<ProductChoice> productsOf(store::Database &db, const QString &family, const QString &company);
// The product of that list whose code (or, with byLabel, label) is `typed`, ignoring case.
std::optional<ProductChoice> findProduct(const QList<ProductChoice> &products, const QString &typed, bool byLabel = false);

// The pollicitation codes as the policy window's list offers them: code, label, value,
// company, by code.
struct PollicitationChoice {
    QString code, label, company;
    store::Money value;
};
QList<PollicitationChoice> pollicitationChoices(store::Database &db);

// "Le code "ABCDEF" est trop long,\r\ncelui-ci doit faire 5 caractéres maximum"
QString companyCodeTooLongMessage(const QString &code);
constexpr int MaxCompanyCodeLength = 5;

// ---------------------------------------------------------------------------------------
// Payments

// The receipt numbers a payment line covers (NSQ "120;121").
QList<qint64> receiptNumbersOf(const QString &nsq);

struct PolicyPayment {
    QDateTime date;
    QString code, label, means, payer, situation;
    store::Money debit, credit;
};

// "Règlements de la police": the payment lines of account `account` (not the "QT" ones),
// latest first, one row per receipt of the policy each covers, the receipt open (COMPTA)
// or moved to the history (COMPTAR).
QList<PolicyPayment> paymentsOfPolicy(store::Database &db, const QString &account, const QString &policyNumber);

struct PaymentReceipt {
    bool found = false;   // false: "Non Trouvée"
    QString policy, code, company;
    QDate dueDate;
    store::Money total;
};
// "Quittances du règlement": one row per receipt number of the line, in order.
QList<PaymentReceipt> receiptsOfPayment(store::Database &db, const QString &nsq);

// ---------------------------------------------------------------------------------------
// Search of historical receipts

enum class HistorySearchBy { PolicyNumber, ClientNumber, ClientName };

struct HistoryReceipt {
    qint64 number = 0;   // NUM_SERIE
    QString name;        // LIB1
    QString policy, code, company;
    QDate dueDate;
    store::Money fileFees, receiptFees, pollicitation, totalClient, totalCompany, paidToCompany;
    QDate paidToCompanyOn;
    qint64 statement = 0;   // NSB
};

// COMPTAR receipts: by policy number prefix, by the account of a client number
// ("411" + five digits), or by the name of the account's client (prefix, without regard
// to case or accents), each by policy number (name searches by name first); everything
// when the text is empty. A client number that is not a number finds nothing.
QList<HistoryReceipt> searchHistoryReceipts(store::Database &db, HistorySearchBy by, const QString &text);

}  // namespace policies
