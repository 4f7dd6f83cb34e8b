#pragma once

#include "store/Money.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <vector>

namespace store {
class Database;
}

namespace firm {

struct CurrentUser;

// ---------------------------------------------------------------------------------------
// The firm-wide row of configuration.Configuration. The program reads and edits the one
// row a new data root is delivered with; it never adds or removes one. Every setter
// throws StoreError(NotFound) when that row is missing.

struct FirmConfiguration {
    int maxClientNumber = 0;          // MAX_NUM_CLIENT
    bool firstFreeClientNumber = false;  // ATTRIB_1ER_NUM_CLIENT_LIB
    int maxPolicyNumber = 0;          // MAX_NUM_POLICE
    QString cashAccount;              // COMPTE_CAISSE
    int defaultJournal = 0;           // JOURNAL_DEFAUT: NUM_SERIE of a JOURNAL_BANQUE row
    store::Money paymentTolerance;    // TOLERANCE_PAIEMENT
    QString welcomeMessage;           // MSG_ACCUEIL_LOGIN
};

// The row as stored; the defaults above when it is missing.
FirmConfiguration readConfiguration(store::Database &db);

void setMaxClientNumber(store::Database &db, int number);
void setFirstFreeClientNumber(store::Database &db, bool firstFree);
void setMaxPolicyNumber(store::Database &db, int number);
void setCashAccount(store::Database &db, const QString &account);
void setDefaultJournal(store::Database &db, int journalSerial);
void setPaymentTolerance(store::Database &db, store::Money tolerance);

// The firm's SIREN (nine digits), which names its legal export of the entries; empty
// when not set. Storing refuses, with the message to show, a text that is not nine
// digits (blanks aside) and stores nothing.
QString firmSiren(store::Database &db);
QString storeFirmSiren(store::Database &db, const QString &typed);

// The account of the default bank journal, empty when JOURNAL_DEFAUT names no journal.
QString defaultJournalAccount(store::Database &db);

// The payment tolerance as the user types it: digits with "." as decimal separator,
// rounded to four decimals, ties to even. A text that is not such a number (a comma, a
// letter, nothing) or a negative amount is refused with a StoreError(Refused) carrying the
// message to show, and nothing is stored.
store::Money storePaymentTolerance(store::Database &db, const QString &typed);

// The tolerance as the input box shows it: two decimals at least, four at most
// ("0.50", "0.0050"), so that accepting the proposal changes nothing.
QString paymentToleranceText(store::Money tolerance);

// Who may change the tolerance: the accounting menu's users, those with accounting
// "Total", administrators or not.
bool canEditPaymentTolerance(const CurrentUser &user);

// ---------------------------------------------------------------------------------------
// The colours of a user (configuration.Couleurs, one row per user by NUM_UTILISATEUR).
//
// A colour is stored as an integer: 0xRRGGBB for a colour of its own, or a system colour
// as the old screens wrote it, the high byte set (0xFF000000 + index, negative when read
// as a signed 32-bit value): these follow the desktop's palette.

enum class SchemeColour {
    Labels,            // LABELS: text of labels
    LabelBackground,   // LAB_FD
    Edit,              // EDIT: text of edit boxes
    EditBackground,    // EDIT_FD
    Panels,            // PANELS: panels, group boxes, record grids
    SelectedRow,       // LIGN_SEL: selected row of record grids
    Windows,           // FENETRES: every window but the three below
    ClientWindow,      // FENETRECLI
    PolicyWindow,      // FENETREPOL
    ClaimWindow,       // FENETRESIN
};
inline constexpr int SchemeColourCount = 10;

// "LABELS", "LAB_FD", … in SchemeColour order.
const QStringList &colourFieldNames();

// The stored values of the ten colours, in SchemeColour order.
using ColourCodes = std::array<std::int64_t, SchemeColourCount>;

// The colour a stored value stands for. A system colour takes the colour of the palette
// role that plays its part today (window background, highlight, button text, …) from the
// application's palette; a value that names no colour gives an invalid QColor, meaning
// "as the style paints it".
QColor colourFromCode(std::int64_t code);
bool isSystemColourCode(std::int64_t code);
std::int64_t systemColourCode(int index);          // index 0 to 30, as the old screens
std::int64_t colourCode(const QColor &colour);     // 0xRRGGBB

// The scheme applied to the screens.
struct ColourScheme {
    QColor labels;
    QColor labelBackground;
    QColor edit;
    QColor editBackground;
    QColor panels;
    QColor selectedRow;
    QColor windows;
    QColor clientWindow;
    QColor policyWindow;
    QColor claimWindow;

    QColor colour(SchemeColour which) const;
    void setColour(SchemeColour which, const QColor &colour);

    static ColourScheme fromCodes(const ColourCodes &codes);
    friend bool operator==(const ColourScheme &, const ColourScheme &) = default;
};

// The colours a data root is delivered with (those of its administrator).
ColourCodes defaultColourCodes();

// The user's row; failing that the first user's (a new account copies it), failing that
// the delivered colours.
ColourCodes readColourCodes(store::Database &db, int userNumber);
inline ColourScheme readColourScheme(store::Database &db, int userNumber)
{
    return ColourScheme::fromCodes(readColourCodes(db, userNumber));
}

// ---------------------------------------------------------------------------------------
// The options of a user (configuration.Divers, one row per user).

struct UserOptions {
    bool commissionVisible = false;   // CIOS_VISIBLE
    int nameTolerance = 0;            // TOLERANCE_CREATION_CLI, in characters
    QString signature;                // SIGNATURE
    double amountSearchMargin = 0.0;  // MARGE_RECH_MONTANT, in percent
};

UserOptions readUserOptions(store::Database &db, int userNumber);

// What "OK" of the options writes: the user's colours and the three options of its
// "Divers" page (the search margin is left alone), in one transaction. A missing row is
// created.
void writeUserOptions(store::Database &db, int userNumber, const ColourCodes &colours,
                      const UserOptions &options);

// The amount searches write their margin back when they close.
void setAmountSearchMargin(store::Database &db, int userNumber, double margin);

// ---------------------------------------------------------------------------------------
// Default ticks of the client and policy sheets (IMPR_CLIENT, IMPR_POLICE: one row each).

enum class PrintSheet { Client, Policy };

// Field name → tick, for every field of the table (all false when the row is missing).
QMap<QString, bool> readPrintDefaults(store::Database &db, PrintSheet sheet);
// Writes the given ticks; a name that is not a field of the table is refused
// (StoreError Usage) before anything is written.
void writePrintDefaults(store::Database &db, PrintSheet sheet, const QMap<QString, bool> &ticks);

// ---------------------------------------------------------------------------------------
// Captions of the policies' free fields, one LABELS_R row per product family.

// "R1" … "R12", "R21" … "R25", "R31" … "R33", "R41" … "R45".
const QStringList &policyLabelFields();

struct PolicyLabels {
    QString family;                   // FAM_PROD
    QMap<QString, QString> captions;  // field → caption; a missing field has none

    QString caption(const QString &field) const { return captions.value(field); }
};

// The families a caption set can be kept for: those of LABELS_R and those of the
// product-family list, each once (without regard to case), in code order.
QStringList policyLabelFamilies(store::Database &db);

// The captions of a family (matched without regard to case); every caption empty when
// the family has no row.
PolicyLabels readPolicyLabels(store::Database &db, const QString &family);

// Writes the caption sets in one transaction, adding the row of a family that has none.
void writePolicyLabels(store::Database &db, const std::vector<PolicyLabels> &labels);

// ---------------------------------------------------------------------------------------
// Code lists for combo boxes.

struct CodeLabel {
    QString code;
    QString label;
    friend bool operator==(const CodeLabel &, const CodeLabel &) = default;
};

// CODE and LIBELLE of every row of a code table, in code order. The table is looked up in
// the catalogue (database name without regard to case) and must have both fields;
// otherwise StoreError(Usage).
std::vector<CodeLabel> codeTableList(store::Database &db, const QString &database, const QString &table);

// CODE and LIBELLE of one list of configuration.PARAMETRES (TABLENAME, without regard to
// case), in code order.
std::vector<CodeLabel> parameterList(store::Database &db, const QString &listName);

// ---------------------------------------------------------------------------------------
// Display formats of the screens' fields.

// The formats in use: "0.00" (amounts), "0.00%" (percentages), "00" (day and month).
// A value that is not a number is returned as its text; an empty value gives "".
QString formatDisplayValue(const QString &format, const QVariant &value);

inline const QString AmountFormat = QStringLiteral("0.00");
inline const QString PercentFormat = QStringLiteral("0.00%");
inline const QString TwoDigitFormat = QStringLiteral("00");
inline const QString DateEditMask = QStringLiteral("!99/99/9999;1;_");
inline const QString PhoneEditMask = QStringLiteral("!99.99.99.99.99;1;_");

}  // namespace firm
