#pragma once

#include <QString>
#include <QStringList>

namespace store {

class Database;

// The databases of the monthly term runs. Each run is a database of its own, named
// "qt" + year (4 digits) + month (2 digits), with the tables of the catalogue database
// quiterm_modele: on SQLite the file tables/quiterm/qtYYYYMM/qtYYYYMM.sqlite, on
// PostgreSQL the schema of that name (and the same, empty folder). The check and the copy
// of a firm treat each run like a database of the catalogue.
namespace TermRunDatabases {

inline const QString TemplateDatabase = QStringLiteral("quiterm_modele");

// "qt200406" for June 2004; empty for a month outside 1-12 or a year outside 1000-9999.
QString runName(int month, int year);
// Whether `name` is a run's name ("qt" and six digits, any case).
bool isRunName(const QString &name);

// Makes the run's alias known to the connection (its folder under tables/quiterm). The
// database itself is neither created nor opened.
void registerRun(Database &db, const QString &name);

// Whether the run's database exists (file or schema).
bool runExists(Database &db, const QString &name);

// The runs of the data root, in name order, each registered on the connection.
QStringList existingRuns(Database &db);

}  // namespace TermRunDatabases
}  // namespace store
