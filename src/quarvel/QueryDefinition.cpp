/*
 * Holds the editing rules of a report definition: the aggregate prefixes and their French labels,
 * the filter kept as "WHERE " plus a formula, and the column-list edits, which leave the "Unique"
 * columns at the front in their relative order. The text helpers build the names the column list
 * and sort dialog show, and turn free titles into identifiers.
 */
#include "quarvel/QueryDefinition.h"

#include "quarvel/Reachable.h"

#include <algorithm>

namespace quarvel {

namespace Function {

bool isKnown(const QString &prefix)
{
    return prefix == None || prefix == Count || prefix == Average || prefix == Sum || prefix == Distinct
           || prefix == CountDistinct;
}

QString label(const QString &prefix)
{
    if (prefix == Count)
        return QStringLiteral("Total");
    if (prefix == Average)
        return QStringLiteral("Moyenne");
    if (prefix == Sum)
        return QStringLiteral("Somme");
    if (prefix == Distinct)
        return QStringLiteral("Unique");
    if (prefix == CountDistinct)
        return QStringLiteral("CD");
    return {};
}

// Tag 10 and any unknown tag give None; no tag maps to CountDistinct.
QString fromTag(int tag)
{
    switch (tag) {
    case 20: return Count;
    case 30: return Average;
    case 40: return Sum;
    case 50: return Distinct;
    default: return None;
    }
}

}  // namespace Function

QString QueryDefinition::formula() const
{
    // The prefix test ignores case, so "where x = 1" also loses its first six characters.
    return filter.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive) ? filter.mid(6) : filter;
}

void QueryDefinition::setFormula(const QString &formula)
{
    // A formula of only blanks clears the filter; any other is stored untrimmed, so formula()
    // gives it back as passed.
    filter = formula.trimmed().isEmpty() ? QString() : QStringLiteral("WHERE ") + formula;
}

void QueryDefinition::addColumn(const ColumnDefinition &column, const QString &function)
{
    ColumnDefinition added = column;
    added.function = function;
    // Example: Sum on table "contrats", field "montant" gives "Somme_de_contrats_montant"; a plain
    // column keeps whatever title the copy carried.
    if (!function.isEmpty())
        added.title = Function::label(function) + QStringLiteral("_de_") + added.table + QLatin1Char('_') + added.field;
    columns.push_back(added);
    putUniqueColumnsFirst();
}

void QueryDefinition::putUniqueColumnsFirst()
{
    std::stable_partition(columns.begin(), columns.end(), [](const ColumnDefinition &c) { return c.isUnique(); });
}

int QueryDefinition::moveColumn(int from, int to)
{
    const int n = int(columns.size());
    // An index out of range changes nothing and gives back from.
    if (from < 0 || from >= n || to < 0 || to >= n)
        return from;
    ColumnDefinition moved = columns[std::size_t(from)];
    columns.erase(columns.begin() + from);
    columns.insert(columns.begin() + to, moved);
    // Each column is its own object: find the moved one again by address after the
    // partition, not by its text (two columns may read the same).
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    // The partition runs on indices of the already moved list, so the moved column can be followed
    // by its index. Example: [U, A, B] with U unique, from 2 to 0: the move gives [B, U, A], the
    // order [1, 0, 2], index 0 sits at k = 1, so the list becomes [U, B, A] and 1 is returned.
    std::stable_partition(order.begin(), order.end(), [this](int i) { return columns[std::size_t(i)].isUnique(); });
    std::vector<ColumnDefinition> reordered;
    reordered.reserve(std::size_t(n));
    int place = to;
    for (int k = 0; k < n; ++k) {
        if (order[std::size_t(k)] == to)
            place = k;
        reordered.push_back(columns[std::size_t(order[std::size_t(k)])]);
    }
    columns = std::move(reordered);
    return place;
}

void QueryDefinition::removeColumn(int index)
{
    // Out-of-range indices are ignored; sort entries naming the removed column stay until
    // buildQuery drops them.
    if (index >= 0 && index < int(columns.size()))
        columns.erase(columns.begin() + index);
}

QStringList QueryDefinition::sortCandidates() const
{
    QStringList list;
    // Every column carrying a prefix is left out, the "Unique" ones included.
    for (const ColumnDefinition &c : columns)
        if (c.function.isEmpty())
            list << columnText(c);
    return list;
}

// Only tree databases count, so a table repeated only in an archive is not ambiguous.
bool isAmbiguousTable(const QString &table) { return treeDatabasesOf(table).size() > 1; }

QString columnText(const ColumnDefinition &column)
{
    const QString plain = column.table + QLatin1Char('.') + column.field;
    return isAmbiguousTable(column.table) ? column.database + QLatin1Char('.') + plain : plain;
}

QString columnLine(const ColumnDefinition &column)
{
    if (column.function.isEmpty())
        return columnText(column);
    return Function::label(column.function) + QStringLiteral(" (") + columnText(column) + QLatin1Char(')');
}

QString normalizedTitle(const QString &title)
{
    static const struct {
        const char16_t *from;
        char to;
    } accents[] = {
        {u"ÀÁÂÃÄÅ", 'A'}, {u"àáâãäå", 'a'}, {u"ÒÓÔÕÖØ", 'O'}, {u"òóôõöø", 'o'}, {u"ÈÉÊË", 'E'},
        {u"èéêë", 'e'},   {u"Ç", 'C'},      {u"ç", 'c'},      {u"ÌÍÎÏ", 'I'},   {u"ìíîï", 'i'},
        {u"ÙÚÛÜ", 'U'},   {u"ùúûü", 'u'},   {u"ÿ", 'y'},      {u"Ñ", 'N'},      {u"ñ", 'n'},
    };
    QString out;
    out.reserve(title.size());
    // Each UTF-16 unit gives exactly one output character, so the result is as long as the input:
    // "Côte 1" becomes "Cote_1".
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            out += c;
            continue;
        }
        QChar replacement = QLatin1Char('_');
        for (const auto &a : accents)
            if (QStringView(a.from).contains(c))
                replacement = QLatin1Char(a.to);
        out += replacement;
    }
    return out;
}

// An empty title is not plain.
bool isPlainTitle(const QString &title) { return isIdentifier(title); }

}  // namespace quarvel
