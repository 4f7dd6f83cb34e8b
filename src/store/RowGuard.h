#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace store {

class Database;
struct TableDef;

// Writes that act on a row only when nobody changed it since it was read: every field
// must still hold the value read (`stored`, one per field of the table, as stored; NULL
// compares equal to NULL). Several copies of the program share the tables, and an edit
// made by one is never overwritten or deleted unseen by another. Each gives the number of
// rows written: 0 means the row was changed or deleted meanwhile.
int updateIfUnchanged(Database &db, const TableDef &def, const QString &qualifiedName, qint64 rowId,
                      const QStringList &assignments, const QVariantList &assignmentValues, const QVariantList &stored);
int deleteIfUnchanged(Database &db, const TableDef &def, const QString &qualifiedName, qint64 rowId,
                      const QVariantList &stored);

}  // namespace store
