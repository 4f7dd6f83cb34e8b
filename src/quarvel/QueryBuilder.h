#pragma once

#include "quarvel/QueryDefinition.h"

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// The statement of a definition. Each displayed column's table gets the alias "T" + n in
// order of first use (two columns of one table share it); the tables are listed in the
// FROM, joined only by what the filter says. Columns with "Unique" make the select
// DISTINCT; beside an aggregate every column that is not aggregated is grouped. Names come
// from the catalogue, never from the definition as written; titles are quoted and unique.

namespace quarvel {

// A definition that cannot become a statement; the text is the French message to show.
class DefinitionError : public std::runtime_error
{
public:
    explicit DefinitionError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What a result column holds, for display, totals and export.
enum class ValueKind { Text, Integer, Float, Date, DateTime, Time };

struct ResultColumn {
    QString caption;      // the title, else the field name
    ValueKind kind = ValueKind::Text;
    bool isNumber() const { return kind == ValueKind::Integer || kind == ValueKind::Float; }
};

struct BuiltQuery {
    QString sql;
    std::vector<ResultColumn> columns;
    QStringList databases;   // the databases the statement reads
};

constexpr int MaxTitleLength = 25;

// Builds the statement. The sort entries whose column is no longer displayed are removed
// from the definition. Throws DefinitionError.
BuiltQuery buildQuery(QueryDefinition &definition);

}  // namespace quarvel
