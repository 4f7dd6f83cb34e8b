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
// `flags` are options without a value (stored with an empty value).
struct Arguments {
    QString dir;
    QHash<QString, QString> options;
    QString error;   // French, empty when the words are right

    bool has(const QString &option) const { return options.contains(option); }
    QString value(const QString &option) const { return options.value(option); }
};
Arguments parseArguments(const QStringList &words, const QStringList &valueOptions, const QStringList &flags = {});

// The folder of an existing firm, or the French reason it cannot be used.
QString firmFolderError(const Arguments &a, const QString &missingFolder, const QString &notFound);
extern const QString folderNotFound;   // "le dossier %1 est introuvable."

// Prints one line per fault and the summary; exit code 1 when there is any fault.
int reportFaults(const QStringList &faults, const QString &faultSummary, const QString &soundText);

// A date typed as dd/mm/yyyy or yyyy-mm-dd; invalid otherwise.
QDate typedDate(const QString &text);

}  // namespace admin
