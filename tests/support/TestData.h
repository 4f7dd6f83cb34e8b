#pragma once

// Small helpers the tests share to set up rows by SQL and read back what the data holds.

#include "store/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace support {

inline void sql(store::Database &db, const QString &statement, const QVariantList &values = {})
{
    db.exec(statement, values);
}

inline int count(store::Database &db, const QString &statement, const QVariantList &values = {})
{
    return db.scalar(statement, values).toInt();
}

// The first column of every row.
inline QStringList texts(store::Database &db, const QString &statement, const QVariantList &values = {})
{
    QStringList result;
    QSqlQuery q = db.exec(statement, values);
    while (q.next())
        result << q.value(0).toString();
    return result;
}

// The refusal's text, or "(accepté)" when the action went through.
template <typename F>
QString refusalOf(F &&action)
{
    try {
        action();
    } catch (const store::StoreError &e) {
        return e.text();
    }
    return QStringLiteral("(accepté)");
}

// Every row of the tables ("base.TABLE") as text, to show that a refused or failed event
// left each of them exactly as it was.
inline QStringList snapshot(store::Database &db, std::initializer_list<const char *> tables)
{
    QStringList rows;
    for (const char *table : tables) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList values{QLatin1String(table)};
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

}  // namespace support
