#pragma once

#include "letters/MergeSources.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace store {
class Database;
}

namespace letters {

// Letters are files of courriers/ listed per client in animation.courriers; templates are
// the .docx (and old .doc) files of courriers/modeles/. Every routine here checks the
// user's client rights itself and confines every file name to its folder.

QString lettersFolder(const QString &dataRoot);     // <root>/courriers
QString templatesFolder(const QString &dataRoot);   // <root>/courriers/modeles

// "<client>_<yyyy-mm-dd>_<name><extension>": the letter file a name gives on `day`.
QString letterFileName(int client, const QDate &day, const QString &name, const QString &extension);
// The French reason a letter or template name is refused (empty when it is sound): no
// folder separators, no "..", nothing a file name cannot hold.
QString nameProblem(const QString &name);

struct NewLetter {
    QString name;          // the letter's own name, as typed
    QString templateFile;  // a file name of courriers/modeles; empty for a blank letter
    MergeSubject subject;  // the client (and policy, claim, receipt) it is written about
};

struct CreatedLetter {
    qint64 serial = 0;   // courriers.NUM_SERIE
    int number = 0;      // courriers.NUM
    QString path;        // the file written
};

// The letter file the name would give at `when` already exists.
bool letterExists(const QString &dataRoot, int client, const QDateTime &when, const QString &name,
                  const QString &templateFile);

// Merges the template (read in place, never copied) with the subject's records, or takes
// the blank document, writes the letter under courriers/ (temporary name, then renamed)
// and adds its row: NUM from 1, DATE and the file name from the one timestamp `when`,
// DOC_FIN the file name actually written, DOC_ORIG the template's file name (empty for a
// blank letter), ID_GED -1. A fault leaves neither file nor row. Throws LetterError.
CreatedLetter createLetter(store::Database &db, const NewLetter &letter, const QDateTime &when);

struct LetterRow {
    qint64 serial = 0;
    int number = 0;
    int client = 0;
    QDateTime date;
    QString code, docOrig, docFin, sit;
};
LetterRow readLetter(store::Database &db, qint64 serial);   // throws LetterError when gone
// The letter's file inside courriers/ (whatever DOC_FIN holds, never outside it).
QString letterPath(const QString &dataRoot, const LetterRow &row);
// Writes back only CODE and SIT.
void updateLetter(store::Database &db, qint64 serial, const QString &code, const QString &sit);
// A letter is deleted by clients::deleteLetter (the row, then its own file, as one event).

// Templates: the file names of courriers/modeles (.docx, and .doc not yet converted),
// without the blank document, in name order.
QStringList templateFiles(const QString &dataRoot);
QString templatePath(const QString &dataRoot, const QString &fileName);   // confined; throws
// A new template "<name>.docx" from `basedOn` (a template's file name) or the blank
// document; "Nom de fichier existant. Veuillez le modifier" when it exists.
QString createTemplate(const QString &dataRoot, const QString &name, const QString &basedOn);
void deleteTemplate(const QString &dataRoot, const QString &fileName);

}  // namespace letters
