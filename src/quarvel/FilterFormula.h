#pragma once

#include <QString>
#include <functional>

// The filter formula of a definition, as typed in the filter dialog or read from a state
// file, rebuilt token by token into SQL the engines accept. Only what the dialog itself
// can produce gets through: column references, string and number literals, comparison
// and arithmetic operators, parentheses, AND OR NOT LIKE IS NULL IN BETWEEN, and the
// old engine's date forms, which are rewritten for dates stored as ISO texts:
//   CAST('mm/dd/yyyy' AS DATE)       -> 'yyyy-mm-dd'
//   EXTRACT(YEAR FROM t.f)           -> CAST(SUBSTR(t.f, 1, 4) AS INTEGER)  (MONTH, DAY too)
//   SUBSTRING(t.f FROM a FOR b)      -> SUBSTR(t.f, a, b)
// Anything else (a ";", a comment, a quoted name, an unknown word or function) refuses the
// formula with a French reason.

namespace quarvel {

// A column reference of the formula ("table.field" or "database.table.field"), turned into
// the text that stands for it in the statement; false with a French reason to refuse it.
using ReferenceResolver = std::function<bool(const QString &database, const QString &table,
                                             const QString &field, QString *replacement, QString *reason)>;

// The formula rebuilt, or a null string with `reason` set.
QString translateFormula(const QString &formula, const ReferenceResolver &resolve, QString *reason);

// Checks the formula against the catalogue alone (every reference names a field of a
// reachable table); empty when sound, else the reason.
QString checkFormula(const QString &formula);

}  // namespace quarvel
