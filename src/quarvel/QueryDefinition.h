#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// What a user builds in the report generator: the displayed columns, each with its own
// definition, the filter, the sort entries and the result's look. Plain values, no
// widget: the main window, the state files and the command line share them.

namespace quarvel {

// Aggregate prefixes a column may carry; nothing else ever reaches the SQL text.
namespace Function {
inline const QString None;
inline const QString Count = QStringLiteral("COUNT(");
inline const QString Average = QStringLiteral("AVG(");
inline const QString Sum = QStringLiteral("SUM(");
inline const QString Distinct = QStringLiteral("DISTINCT(");
inline const QString CountDistinct = QStringLiteral("COUNT(DISTINCT");

// Whether `prefix` is one of the prefixes above (exactly as written).
bool isKnown(const QString &prefix);
// "Total", "Moyenne", "Somme", "Unique", "CD"; empty for none.
QString label(const QString &prefix);
// The prefix of a popup entry's tag (10 plain, 20 Total, 30 Moyenne, 40 Somme, 50 Unique).
QString fromTag(int tag);
}  // namespace Function

struct ColumnDefinition {
    QString database;   // alias, lower case
    QString table;      // lower case
    QString field;      // lower case
    QString title;      // SQL alias; empty for a plain column
    int width = 0;      // pixels in the result grid; 0 until shown
    QString function;   // one of Function's prefixes

    bool isAggregate() const { return !function.isEmpty() && function != Function::Distinct; }
    bool isUnique() const { return function == Function::Distinct; }
};

struct SortEntry {
    QString column;      // a column's text, as the sort dialog shows it (table.field)
    bool descending = false;
};

struct QueryDefinition {
    static constexpr int MaxColumns = 250;
    static constexpr int MaxSorts = 15;
    static constexpr int MaxDecimals = 8;
    static inline const QString DefaultFontName = QStringLiteral("MS Sans Serif");
    static constexpr int DefaultFontSize = 8;
    static constexpr int DefaultDecimals = 3;

    QString name;
    std::vector<ColumnDefinition> columns;
    QString filter;                 // empty, or "WHERE " + the formula
    std::vector<SortEntry> sorts;
    int decimals = DefaultDecimals;
    QString fontName = DefaultFontName;
    int fontSize = DefaultFontSize;
    QString fileName;               // the state file; empty for a new definition

    // The formula of the filter, without its "WHERE ".
    QString formula() const;
    void setFormula(const QString &formula);

    // Adds a copy of `column` with the function of the popup entry: an aggregate gets its
    // title (label + "_de_" + table + "_" + field); the "Unique" columns then go first.
    void addColumn(const ColumnDefinition &column, const QString &function);
    // Moves the column at `from` to `to` (both within the list), the "Unique" columns
    // staying first; gives the new place of the moved column.
    int moveColumn(int from, int to);
    void removeColumn(int index);
    // The "Unique" columns first, the others keeping their order.
    void putUniqueColumnsFirst();

    // The texts the sort dialog offers: the columns without function, as columnText().
    QStringList sortCandidates() const;
};

// A table name found in more than one database of the tree is written with its database
// ("polices.polices.num_police"), so that nobody mistakes one table for the other.
bool isAmbiguousTable(const QString &table);
// "table.field", or "database.table.field" for an ambiguous table.
QString columnText(const ColumnDefinition &column);
// The line of the column list: columnText, or label + " (" + columnText + ")".
QString columnLine(const ColumnDefinition &column);

// A title made into an identifier: accented letters lose their accents, letters and
// digits stay, anything else becomes "_".
QString normalizedTitle(const QString &title);
// Whether `title` is a title the program itself could have made (letters, digits, "_").
bool isPlainTitle(const QString &title);

}  // namespace quarvel
