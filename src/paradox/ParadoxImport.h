#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace store {
class Database;
}

namespace paradox {

// Bringing a firm's old Paradox tables into a new, empty firm (made by `ardo-admin init`).
//
// Every table file found under the old data root's "Tables\<database>\" and
// "Archives\<database>\" folders (any case; the term runs under "Tables\quiterm\qtYYYYMM\")
// is read and written into the table of the same database and name of the catalogue,
// field by field by name: text decoded from the table's code page, dates and times
// converted, currency and numbers read into Money (exact to four decimals), the
// auto-increment counter carried over so that no number is given again. Each table is one
// transaction: the new firm's delivered rows of that table are replaced by the old ones.
// Tables and fields the catalogue does not know are listed and left; a row that cannot
// be converted or written is listed with its reason and left, the others go on. The
// user accounts are not taken over (the old passwords are never read). The "Courriers"
// folder (letters and their templates) is copied as it is.

struct TableImport {
    QString source;        // relative to the old data root
    QString database;      // alias
    QString table;         // catalogue name
    qint64 read = 0;
    qint64 written = 0;
    qint64 rejected = 0;
    QStringList unknownFields;
    QStringList rejections;    // "ligne 12 : date impossible (…) dans DATE_EFFET"
    QString summary() const;   // "clients.CLIENTS : 3 lue(s), 2 écrite(s), 1 rejetée(s)"
};

struct ImportResult {
    QList<TableImport> tables;
    QStringList skipped;        // tables and folders left, with the reason
    int copiedFiles = 0;        // letters and templates
    QStringList fileProblems;   // files that could not be copied
};

// Called before each table; false stops the import there (the tables done stay done).
using ImportProgress = std::function<bool(const QString &source, int done, int total)>;

// Refuses (StoreError, French) an old root without a tables folder, or a firm that
// already holds clients, policies or accounting lines.
ImportResult importOldFirm(const QString &oldRoot, store::Database &db, const ImportProgress &progress = {});

// The most rejected-row lines one table keeps in its report (the count stays exact).
inline constexpr int MaxListedRejections = 200;

}  // namespace paradox
