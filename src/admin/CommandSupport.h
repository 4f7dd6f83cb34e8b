#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

class QTextStream;

// What every ardo-admin verb shares: the two output streams, the usage text, the reader of
// a verb's words and the French fault report.
namespace admin {

QTextStream &err();
QTextStream &out();

// Prints "ardo-admin : message" on standard error; returns the exit code 1.
int fail(const QString &message);

// The usage text of every verb, in UTF-8.
extern const char *usageText;
QString usage();

// The words of a verb: one folder and the options it knows, each followed by its value;
// `flags` are options without a value (stored with an empty value). An option given
// twice, an option without its value (at the end, or followed by another option) and an
// unknown option are refused with their French reason in `error`.
struct Arguments {
    QString dir;
    QHash<QString, QString> options;
    QString error;   // French, empty when the words are right

    bool has(const QString &option) const { return options.contains(option); }
    QString value(const QString &option) const { return options.value(option); }
};
Arguments parseArguments(const QStringList &words, const QStringList &valueOptions, const QStringList &flags = {});

// The folder of an existing firm, or the French reason it cannot be used. A folder that
// holds no firm (no database of the catalogue, no server settings) is refused before
// anything is opened, so that nothing is ever written into it.
QString firmFolderError(const Arguments &a, const QString &missingFolder, const QString &notFound);
extern const QString folderNotFound;   // "le dossier %1 est introuvable."
// The same check for a folder named otherwise (the source of a copy).
QString notAFirmError(const QString &folder);

// Refuses (French reason) an output file that would land in the data root's tables or
// archives, on any database file the firm has open, or on a folder. Symbolic links and
// ".." are resolved first. Empty when the file may be written.
QString outputFileError(const QString &output, const QString &dataRoot);

// Prints one line per fault and the summary; exit code 1 when there is any fault.
int reportFaults(const QStringList &faults, const QString &faultSummary, const QString &soundText);

// A date typed as dd/mm/yyyy or yyyy-mm-dd, the whole text (blanks around it aside), with
// a year from 1900 to 2199; invalid otherwise.
QDate typedDate(const QString &text);
// Reads the date of `option` when it was given into *date; the French reason when it is
// no date, empty otherwise.
QString dateOptionError(const Arguments &a, const QString &option, QDate *date);

}  // namespace admin
