#pragma once

#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace store {
class Database;
}

// The monthly term run: the policies falling due in a month become lines of the run's
// QUITERM table (the others that cannot be scheduled go to its ERREURS table), the user
// reviews and ticks them, and the validation turns each ticked line into a "QT" receipt
// and moves its policy on by one term.
//
// A run is a database of its own (store/TermRunDatabases.h) named after its month,
// "qt" + year + month; its tables are named "qt200406.QUITERM" and "qt200406.ERREURS".
// Preparation is one transaction: an enrichment or a reinitialisation that fails or is
// cancelled leaves the run as it was. Validation is one transaction per company.

namespace terms {

// The month of a run.
struct RunMonth {
    int month = 0;
    int year = 0;

    bool isValid() const { return month >= 1 && month <= 12 && year >= 1000 && year <= 9999; }
    QString name() const;    // "qt200406"
    QString label() const;   // "06/2004"
    QString table(const char *name) const;   // "qt200406.QUITERM"
    bool operator==(const RunMonth &) const = default;
};
// "06/2004" (or "6/2004"); nothing when it is no month of a four-digit year.
std::optional<RunMonth> parseRunMonth(const QString &text);
// The month after the one of `today`, as the date dialog proposes it.
RunMonth followingMonth(const QDate &today);

// The date of `day` in that month, cut to the month's length (31 in a 30-day month gives
// the 30th, in February the 28th or 29th).
QDate clippedDate(int year, int month, int day);

// ---------------------------------------------------------------------------------------
// The due rule

// What the schedule of one policy says for the run's month.
enum class Schedule {
    Due,             // a line of the run
    NotDue,          // nothing this month
    Monthly,         // FRACTION 12: counted, never issued by the run
    Unschedulable,   // to the error journal, with the reason
};
struct ScheduleVerdict {
    Schedule schedule = Schedule::NotDue;
    QString reason;   // French, for Unschedulable
    int day = 0;      // the anniversary day, 1 to 31, when it could be read
};
// The rule: FRACTION must be 1, 2, 3, 4, 6 or 12 and MOIS_ECH 1 to 12 (else the policy
// can never be scheduled: every run lists it); with P = 12 / FRACTION the policy is due
// when month mod P = MOIS_ECH mod P. A due policy (or one whose next-term date falls in
// the month) also needs a day of 1 to 31 and an index that reads as a number.
ScheduleVerdict checkSchedule(const QVariant &fraction, const QVariant &anniversaryMonth, const QVariant &day,
                              const QString &index, int runMonth, bool nextTermInMonth);

// The value of an index typed as text ("," or "." as decimal separator); nothing when it
// is not a number. An empty index is 0.
std::optional<double> indexValue(const QString &text);

// ---------------------------------------------------------------------------------------
// The run's storage

bool runExists(store::Database &db, const RunMonth &month);
// Makes the run's tables reachable; refused ("Le quittancement terme de 06/2004 n'existe
// pas.") when the run does not exist.
void openRun(store::Database &db, const RunMonth &month);
// Removes the run (its database and folder). Outside any transaction.
void removeRun(store::Database &db, const RunMonth &month);

// Company codes of CIES in code order.
QStringList allCompanies(store::Database &db);
// Company codes having lines in QUITERM (all, or only those with S = `ticked`, or only
// those with ticked lines still to validate), upper case.
enum class LineFilter { Any, Ticked, Unticked, ToValidate, Validated };
QStringList companiesWithLines(store::Database &db, const RunMonth &month, LineFilter filter);

// ---------------------------------------------------------------------------------------
// Preparation

enum class PrepareMode {
    Create,         // a new month (refused when the run exists)
    Enrich,         // adds the policies of companies that have no line yet
    Reinitialise,   // every line is replaced, validated ones included
};

// Called now and then: the rows done and the total; false cancels (nothing is kept).
using Progress = std::function<bool(int done, int total)>;

struct PrepareRequest {
    RunMonth month;
    PrepareMode mode = PrepareMode::Create;
    QStringList companies;   // the companies ticked; policies of others are not considered
};

struct PrepareResult {
    int lines = 0;            // lines added to QUITERM
    int errors = 0;           // lines added to ERREURS
    int monthly = 0;          // monthly policies counted and skipped
    int warnings = 0;         // lines added whose next-term date named another month
    int skippedCompanies = 0; // enrichment: companies already in the run
    bool created = false;     // the run did not exist before
    bool cancelled = false;   // nothing was changed
};

// Refused when the month is invalid, when Create finds the run or Enrich does not, or
// without accounting access "Total".
PrepareResult prepareRun(store::Database &db, const PrepareRequest &request, const Progress &progress = {});

// "Il y a N quittances avec un fractionnement à 12" LF "Qui n'ont pas été quittancées."
QString monthlyMessage(int monthly);
// "Aucune police n'a été rajouté au quittancement terme."
QString nothingAddedMessage();
// "Avertissement police : prochain quiterm erroné"
QString wrongNextTermWarning();

// ---------------------------------------------------------------------------------------
// Review

// One line of the run as the screens show it.
struct TermLine {
    int id = 0;                 // NUM_SERIE
    QString policy;
    QString company;            // CODE_CIE
    QString companyName;
    QString nom, prenom, account;
    store::Money netPremium;    // PRIME_NETTE
    store::Money premium;       // PRIME_TTC
    store::Money previousPremium;   // ANC_PRIME_TTC
    store::Money commission;
    store::Money companyNet;    // NETCIE
    double rise = 0;            // POURCEN_AUGM
    store::Money bonus;
    QString index;              // INDIC
    bool ticked = false;        // S
    bool validated = false;     // VALIDE
    QString comment;            // COMMENTAIRES
    QDate termDate;             // ASSUR_AU
};
std::optional<TermLine> readLine(store::Database &db, const RunMonth &month, int id);

// The orders of the grid's sort buttons.
enum class GridOrder { Policy, CompanyName, Account, Name, Rise };
// The lines still to validate, in that order.
QList<TermLine> pendingLines(store::Database &db, const RunMonth &month, GridOrder order);
// The error journal's lines (ERREURS), or the lines taken whose next-term date was wrong,
// by company and policy.
QList<TermLine> journalLines(store::Database &db, const RunMonth &month, bool takenWithWarning);

// NETCIE = PRIME_TTC - COMMISSION; POURCEN_AUGM = rise of PRIME_TTC over ANC_PRIME_TTC in
// percent, 0 when ANC_PRIME_TTC is 0.
store::Money companyNetOf(store::Money premium, store::Money commission);
double riseOf(store::Money premium, store::Money previousPremium);

// The editable values of a line. A changed premium ticks the line.
struct LineEdit {
    store::Money netPremium, premium, commission, bonus;
    QString index;
    bool ticked = false;
};
// Saves the values and recomputes NETCIE and POURCEN_AUGM. Refused for a validated or
// missing line, or an index that is not a number.
void saveLine(store::Database &db, const RunMonth &month, int id, const LineEdit &edit);
// Ticks or unticks every line still to validate of the companies given (all when empty).
int tickLines(store::Database &db, const RunMonth &month, const QStringList &companies, bool ticked);
// "Modifier l'indice par Code Produit" over the run: every line still to validate whose
// policy has one of the products gets the index as INDIC (and INDICE), and its policy gets
// it as INDICE, in one transaction. Returns the lines changed. Refused for an index that
// is not a number or without product.
int setRunIndexForProducts(store::Database &db, const RunMonth &month, const QStringList &productCodes,
                           const QString &value);

// ---------------------------------------------------------------------------------------
// Manual addition

enum class AdditionCheck {
    UnknownPolicy, AlreadyInRun, NoAnniversary, NotThisMonth, UnknownCompany,   // first that applies
    Resiliated, CompanyNotChosen, WrongNextTerm, Fine,
};
struct AdditionVerdict {
    AdditionCheck check = AdditionCheck::UnknownPolicy;
    QString message;          // what the dialog shows ("Erreur : ...", "Avertissement : ...")
    bool canValidate = false; // "Valider" enabled
    int existingLine = 0;     // the policy's line when it has one (validated or not)
    bool existingValidated = false;
    QList<QPair<QString, QString>> details;   // what the dialog shows of the policy
};
AdditionVerdict checkAddition(store::Database &db, const RunMonth &month, const QString &policy);
// Adds the policy's line as the selection fills it; returns its id, or the id of the
// line it already has. Refused for an unknown policy.
int addPolicy(store::Database &db, const RunMonth &month, const QString &policy);

// ---------------------------------------------------------------------------------------
// The run's report

struct CompanyTotals {
    QString company;
    int lines = 0;
    store::Money netPremium, premium, commission;
};
struct RunReport {
    int policies = 0;         // policies in POLICES
    int lines = 0;            // lines still to validate
    int warnings = 0;         // of those, lines with a comment
    int errors = 0;           // ERREURS lines
    QList<CompanyTotals> companies;   // in company code order
    CompanyTotals total;      // "Total Cies :"
};
RunReport runReport(store::Database &db, const RunMonth &month);

// ---------------------------------------------------------------------------------------
// Validation

enum class NotEntrusted {
    UpdateOnly,         // "MàJ seule": the policy is moved on, no receipt
    UpdateAndRecord,    // "MàJ + création d'une Quittance en H"
    Ignore,             // "Les ignorer": nothing written, the line is done
};

struct ValidateRequest {
    RunMonth month;
    QStringList companies;
    NotEntrusted notEntrusted = NotEntrusted::Ignore;
    QDateTime now;   // DATE_JOUR and HEURE of the receipts; the current time when invalid
};

struct CompanyValidation {
    QString company;
    int lines = 0;          // lines marked validated
    int receipts = 0;       // receipts written (I and H)
    store::Money total;     // their TOT_DEBIT
};

struct ValidationReport {
    QList<int> receipts;          // "I" receipts written, for the due notices
    QList<int> recordReceipts;    // "H" receipts written
    int policiesMoved = 0;
    int bonusRows = 0;
    int linesValidated = 0;
    int alreadyIssued = 0;        // lines whose term was issued before: nothing written again
    QList<CompanyValidation> companies;
    QStringList messages;         // warnings and errors met, in order
    bool cancelled = false;
    store::Money total;
};

// Called before each company: its code, the companies done and their count; false stops
// before that company (those done stay validated).
using CompanyProgress = std::function<bool(const QString &company, int done, int total)>;

ValidationReport validateRun(store::Database &db, const ValidateRequest &request,
                             const CompanyProgress &progress = {});

// "Que voulez-vous faire des polices non confiées ?" and the titles the screens use.
QString notEntrustedQuestion();
QString wrongFractionMessage(const QString &policy);   // "La police n°X a un fractionnement incorrect !"
QString missingPolicyMessage(const QString &policy);

}  // namespace terms
