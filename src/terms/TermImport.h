#pragma once

#include "printing/Report.h"
#include "terms/TermRun.h"

#include "store/Money.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Database;
class IniFile;
}

// Import of the term files insurers send: fixed-width text lines whose layout is told by a
// description file (an ini of the folder "desc/" of the data root). The lines read are
// shown, the user ticks those to take, and the import copies their premiums into the
// month's run, adding the policies the run does not hold yet.
namespace terms {

// One CHAMPSn section of a description.
struct ImportField {
    QString section;     // "CHAMPS3", as named in messages
    bool used = false;   // Use=1
    bool numeric = false;   // Type=N: values are added; otherwise appended
    int start = 0;       // first character, from 1, counted after decoding
    int size = 0;
    QString format;      // edit mask, may be empty
    QString zone;        // NUM_POLICE, PRIME_NETTE, PRIME_TTC, COMMISSION, BONUS, INDIC, NOM or FRAC
};

struct ImportDescription {
    int skipLines = 0;
    QList<ImportField> fields;   // CHAMPS1 to CHAMPSn, in order
};

// The zones a field may fill.
const QStringList &importZones();

// Checks the description: refused (naming the section) when a used field has a Start or
// Size below 1, an unknown Zone, or Type N on a text zone; when NbChamps or NbSkipLine is
// not a number of 0 or more.
ImportDescription parseImportDescription(const store::IniFile &ini);
// The description "NAME" (or "NAME.ini") of the folder "desc/" of the data root. Refused
// for a name that would leave that folder, or a file that is missing or unreadable.
ImportDescription readImportDescription(const QString &dataRoot, const QString &name);
// The ".ini" files of "desc/", by name, without their extension.
QStringList importDescriptions(const QString &dataRoot);
QString descriptionFolder(const QString &dataRoot);

// The text formatted by an edit mask ("mask;keepLiterals;blank"): the characters of the
// value fill the mask's input positions, its literals are put in place, and the input
// positions left without a character are blanks (trailing ones; leading ones when the
// mask holds "!"). ">" and "<" turn what follows to upper or lower case.
QString applyEditMask(const QString &mask, const QString &value);

// The insurer's fraction code turned into a number of terms a year; 0 for an unknown code.
int fractionFromCode(const QString &code);

// One line of the term file.
struct ImportLine {
    int lineNumber = 0;          // in the file, from 1
    QString policy;              // NUM_POLICE
    store::Money netPremium, premium, commission, bonus, index;
    int fraction = 0;            // FRAC, shown only
    QString nom;                 // NOM, shown only
    bool ticked = false;         // S
    QString error;               // why the line cannot be imported; empty when it can
};

// The lines of a term file (Windows-1252 or UTF-8) after the skipped ones; empty lines
// are left out. A line with an amount that cannot be read, no policy number, or a policy
// number another line also has, carries the reason in `error`. Nothing is ticked.
QList<ImportLine> readTermLines(const ImportDescription &description, const QByteArray &bytes);
// The same from a file; refused when the file cannot be read.
QList<ImportLine> readTermFile(const ImportDescription &description, const QString &path);

// Ticks the lines without error whose policy has a line still to validate in the run.
int preselectLines(store::Database &db, const RunMonth &month, QList<ImportLine> &lines);

struct ImportResult {
    int imported = 0;        // run lines updated and ticked
    int added = 0;           // of those, policies added to the run first
    int unchanged = 0;       // run lines already ticked: left as they were
    QStringList messages;    // "Impossible d'ajouter la police n°..." and the like, in order
};
// Writes the ticked lines into the run, in the order given, in one transaction: a line
// the run holds (not validated) takes the premiums and is ticked, unless it was ticked
// already; a policy the run does not hold is added first. A ticked line carrying an
// error is refused as a whole. Needs accounting access "Total".
ImportResult importLines(store::Database &db, const RunMonth &month, const QList<ImportLine> &lines);

// "N terme(s) importé(s)"
QString importedMessage(int imported);
// "Impossible d'ajouter la police n°X"
QString cannotAddMessage(const QString &policy);

// The listing of the import lines ("ReportImptTerme"): those given, in their order.
class ImptTermeReport : public printing::Report
{
public:
    enum class Which { All, Ticked, Unticked };
    ImptTermeReport(store::Database &db, const QList<ImportLine> &lines, Which which);
    static QString reportName() { return QStringLiteral("ReportImptTerme"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    QList<ImportLine> m_lines;
    Which m_which;
};

}  // namespace terms
