/*
 * Turns a QueryDefinition into one SELECT statement plus the name and value kind of each result
 * column. buildQuery first checks every column against the catalogue and gives each distinct table
 * a Tn alias, then builds the select list, FROM list, WHERE clause from the translated filter
 * formula, GROUP BY and ORDER BY, in that order. Failures throw DefinitionError with a French
 * message. It also edits the definition it is given, dropping sort entries that match no displayed
 * column.
 */
#include "quarvel/QueryBuilder.h"

#include "quarvel/FilterFormula.h"
#include "quarvel/Reachable.h"
#include "store/Catalogue.h"

#include <QSet>

namespace quarvel {

namespace {

// One entry per distinct table used; its index n is the alias Tn, and database and table are the
// names as the columns wrote them, lower-cased for matching formula references.
struct UsedTable {
    QString database;   // lower case
    QString table;      // lower case
    const store::TableDef *def;
};

// Booleans count as integers; any type not listed falls to Text.
ValueKind kindOf(store::FieldType type)
{
    switch (type) {
    case store::FieldType::SmallInt:
    case store::FieldType::Integer:
    case store::FieldType::AutoInc:
    case store::FieldType::Boolean: return ValueKind::Integer;
    case store::FieldType::Float: return ValueKind::Float;
    case store::FieldType::Date: return ValueKind::Date;
    case store::FieldType::DateTime: return ValueKind::DateTime;
    case store::FieldType::Time: return ValueKind::Time;
    default: return ValueKind::Text;
    }
}

// Counts give Integer whatever the field, Average gives Float, and Sum stays Integer only over
// integer-like fields, so a Sum over a Float field is Float.
ValueKind resultKind(const ColumnDefinition &c, store::FieldType type)
{
    if (c.function == Function::Count || c.function == Function::CountDistinct)
        return ValueKind::Integer;
    if (c.function == Function::Average)
        return ValueKind::Float;
    if (c.function == Function::Sum)
        return kindOf(type) == ValueKind::Integer ? ValueKind::Integer : ValueKind::Float;
    return kindOf(type);
}

// The titles as the AS clauses name them: cut, and made unique without regard to case.
QStringList uniqueTitles(const std::vector<ColumnDefinition> &columns)
{
    QStringList titles;
    QSet<QString> used;
    for (const ColumnDefinition &c : columns) {
        // Untitled columns keep an empty slot so titles stays index-aligned with columns.
        if (c.title.isEmpty()) {
            titles << QString();
            continue;
        }
        QString title = c.title.left(MaxTitleLength);
        // On a clash the suffix replaces the end of the full title, and n grows until the
        // lower-cased name is free: with Total used, total becomes total_2, and a third TOTAL
        // becomes TOTAL_3.
        for (int n = 2; used.contains(title.toLower()); ++n) {
            const QString suffix = QLatin1Char('_') + QString::number(n);
            title = c.title.left(MaxTitleLength - int(suffix.size())) + suffix;
        }
        used.insert(title.toLower());
        titles << title;
    }
    return titles;
}

}  // namespace

BuiltQuery buildQuery(QueryDefinition &definition)
{
    // Every column is validated before any SQL is built; each failure throws rather than returning
    // a partial query.
    if (definition.columns.empty())
        throw DefinitionError(QStringLiteral("Aucune colonne n'est affichée : ajoutez au moins un champ."));
    if (int(definition.columns.size()) > QueryDefinition::MaxColumns)
        throw DefinitionError(QStringLiteral("Trop de colonnes (%1 au plus).").arg(QueryDefinition::MaxColumns));

    BuiltQuery built;
    std::vector<UsedTable> tables;
    std::vector<int> aliasOf;        // per column
    std::vector<const store::FieldDef *> fieldOf;
    for (const ColumnDefinition &c : definition.columns) {
        if (!Function::isKnown(c.function))
            throw DefinitionError(QStringLiteral("Fonction inconnue pour la colonne %1.").arg(columnText(c)));
        if (!isPlainTitle(c.title) && !c.title.isEmpty())
            throw DefinitionError(QStringLiteral("Titre incorrect pour la colonne %1.").arg(columnText(c)));
        const store::TableDef *table = reachableTable(c.database, c.table);
        if (!table)
            throw DefinitionError(QStringLiteral("Table inconnue : %1.%2").arg(c.database, c.table));
        const store::FieldDef *field = reachableField(c.database, c.table, c.field);
        if (!field)
            throw DefinitionError(QStringLiteral("Champ inconnu : %1.%2").arg(c.table, c.field));
        // Columns resolving to the same TableDef share an alias, so several fields of one table
        // read from one Tn instead of repeating the table.
        int alias = -1;
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (tables[i].def == table)
                alias = int(i);
        if (alias < 0) {
            alias = int(tables.size());
            tables.push_back({c.database.toLower(), c.table.toLower(), table});
            // built.databases lists each database whose tables appear, lower-cased, without
            // repeats, in order of first use.
            if (!built.databases.contains(table->database.toLower()))
                built.databases << table->database.toLower();
        }
        aliasOf.push_back(alias);
        fieldOf.push_back(field);
    }

    const auto columnRef = [&](std::size_t i) {
        return QLatin1Char('T') + QString::number(aliasOf[i]) + QLatin1Char('.') + fieldOf[i]->name;
    };

    // Select list.
    bool distinct = false, grouped = false;
    // One unique column makes the whole select DISTINCT, and one aggregate makes the query
    // grouped.
    for (const ColumnDefinition &c : definition.columns) {
        distinct = distinct || c.isUnique();
        grouped = grouped || c.isAggregate();
    }
    const QStringList titles = uniqueTitles(definition.columns);
    QStringList items;
    for (std::size_t i = 0; i < definition.columns.size(); ++i) {
        const ColumnDefinition &c = definition.columns[i];
        QString item;
        // COUNT(DISTINCT ...) is written out; other aggregates put the function's text directly
        // before the column reference and close it with a parenthesis.
        if (c.function == Function::CountDistinct)
            item = QStringLiteral("COUNT(DISTINCT ") + columnRef(i) + QLatin1Char(')');
        else if (c.isAggregate())
            item = c.function + columnRef(i) + QLatin1Char(')');
        else
            item = columnRef(i);
        if (!titles[int(i)].isEmpty())
            item += QStringLiteral(" AS \"") + titles[int(i)] + QLatin1Char('"');
        items << item;
        // The result column is named by its title, else by the lower-cased field name, and typed
        // by resultKind.
        built.columns.push_back({titles[int(i)].isEmpty() ? c.field.toLower() : titles[int(i)],
                                 resultKind(c, fieldOf[i]->type)});
    }
    QString sql = (distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ")) + items.join(QStringLiteral(", "));

    // From.
    QStringList from;
    // Tables are only listed with commas; no join condition is added here, so their rows combine
    // as a cross product unless the WHERE clause restricts them.
    for (std::size_t n = 0; n < tables.size(); ++n)
        from << tables[n].def->database.toLower() + QLatin1Char('.') + tables[n].def->name + QStringLiteral(" T")
                    + QString::number(n);
    sql += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));

    // Where: the formula's references become the aliases of the displayed tables.
    const QString formula = definition.formula();
    if (!formula.trimmed().isEmpty()) {
        // References resolve only to tables that already have a displayed column, matched by table
        // name and, when given, database; the field is then looked up case-insensitively in that
        // table.
        const ReferenceResolver resolve = [&](const QString &database, const QString &table, const QString &field,
                                              QString *replacement, QString *reason) {
            int found = -1;
            for (std::size_t n = 0; n < tables.size(); ++n) {
                if (tables[n].table != table || (!database.isEmpty() && tables[n].database != database))
                    continue;
                // A second table matching a reference that names no database is ambiguous and
                // refused, asking for base.table.field.
                if (found >= 0) {
                    *reason = QStringLiteral("la table « %1 » est affichée depuis deux bases : écrivez base.%1.%2")
                                  .arg(table, field);
                    return false;
                }
                found = int(n);
            }
            if (found < 0) {
                *reason = QStringLiteral("la table de « %1.%2 » n'a aucune colonne affichée").arg(table, field);
                return false;
            }
            const store::FieldDef *f = nullptr;
            for (const store::FieldDef &candidate : tables[std::size_t(found)].def->fields)
                if (candidate.name.compare(field, Qt::CaseInsensitive) == 0)
                    f = &candidate;
            if (!f) {
                *reason = QStringLiteral("champ inconnu « %1.%2 »").arg(table, field);
                return false;
            }
            *replacement = QLatin1Char('T') + QString::number(found) + QLatin1Char('.') + f->name;
            return true;
        };
        QString reason;
        const QString where = translateFormula(formula, resolve, &reason);
        if (where.isNull())
            throw DefinitionError(QStringLiteral("Filtre incorrect : %1.").arg(reason));
        sql += QStringLiteral(" WHERE ") + where.trimmed();
    }

    // Group by: beside an aggregate, every column that is not aggregated.
    if (grouped) {
        // With an aggregate, each non-aggregated column is grouped once; when every column is
        // aggregated no GROUP BY is written.
        QStringList groups;
        for (std::size_t i = 0; i < definition.columns.size(); ++i)
            if (!definition.columns[i].isAggregate() && !groups.contains(columnRef(i)))
                groups << columnRef(i);
        if (!groups.isEmpty())
            sql += QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
    }

    // Order by: entries whose column is no longer displayed are dropped for good.
    std::vector<SortEntry> kept;
    QStringList orders;
    for (const SortEntry &s : definition.sorts) {
        int match = -1;
        // A sort matches the first column without a function whose columnText or table.field
        // equals it, ignoring case, so aggregated columns are never sort targets.
        for (std::size_t i = 0; i < definition.columns.size() && match < 0; ++i) {
            const ColumnDefinition &c = definition.columns[i];
            if (!c.function.isEmpty())
                continue;
            const QString plain = c.table + QLatin1Char('.') + c.field;
            if (s.column.compare(columnText(c), Qt::CaseInsensitive) == 0
                || s.column.compare(plain, Qt::CaseInsensitive) == 0)
                match = int(i);
        }
        if (match < 0)
            continue;
        kept.push_back(s);
        orders << columnRef(std::size_t(match)) + (s.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    // The caller's definition loses the sort entries that matched nothing, even though only the
    // SQL is returned.
    definition.sorts = std::move(kept);
    if (!orders.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orders.join(QStringLiteral(", "));

    built.sql = sql;
    return built;
}

}  // namespace quarvel
