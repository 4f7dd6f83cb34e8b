/*
 * Builds a guarded UPDATE or DELETE whose WHERE clause pins the row by its rowid and by the stored
 * value of every catalogue field, and returns the engine's count of rows touched. Both public
 * functions share one condition builder. It appends its values after any already in the list, so
 * the value order matches the placeholder order in the statement text.
 */
#include "store/RowGuard.h"

#include "store/Catalogue.h"
#include "store/Database.h"

namespace store {

namespace {

// "rowid = ? AND "F1" IS ? AND …" with its values.
QString unchangedCondition(const TableDef &def, qint64 rowId, const QVariantList &stored, QVariantList *values)
{
    // The stored row must hold exactly one value per catalogue field, in field order, or the
    // condition could not name every field.
    if (stored.size() != int(def.fields.size()))
        throw StoreError(StoreError::Usage, QStringLiteral("%1 valeur(s) lue(s) pour %2 champ(s) : %3")
                                                .arg(stored.size())
                                                .arg(def.fields.size())
                                                .arg(def.name));
    QStringList same;
    *values << rowId;
    for (size_t i = 0; i < def.fields.size(); ++i) {
        same << QLatin1Char('"') + def.fields[i].name + QStringLiteral("\" IS ?");
        *values << stored.at(int(i));
    }
    return QStringLiteral("rowid = ? AND ") + same.join(QStringLiteral(" AND "));
}

}  // namespace

int updateIfUnchanged(Database &db, const TableDef &def, const QString &qualifiedName, qint64 rowId,
                      const QStringList &assignments, const QVariantList &assignmentValues, const QVariantList &stored)
{
    // Assignment values go first because the SET placeholders come before the WHERE ones: for
    // fields A and B the list becomes [assignments…, rowId, a, b].
    QVariantList values = assignmentValues;
    const QString condition = unchangedCondition(def, rowId, stored, &values);
    return db.execCount(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(qualifiedName, assignments.join(QStringLiteral(", ")), condition),
                        values);
}

int deleteIfUnchanged(Database &db, const TableDef &def, const QString &qualifiedName, qint64 rowId,
                      const QVariantList &stored)
{
    QVariantList values;
    const QString condition = unchangedCondition(def, rowId, stored, &values);
    return db.execCount(QStringLiteral("DELETE FROM %1 WHERE %2").arg(qualifiedName, condition), values);
}

}  // namespace store
