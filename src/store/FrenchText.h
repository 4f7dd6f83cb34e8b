#pragma once

#include <QString>
#include <QStringView>

// Comparison of names and codes without regard to case or accents, for every letter of
// French. Two texts compare equal when their folded forms are equal; the order is the
// order of the folded forms, UTF-16 unit by unit, so that it is a total order usable by a
// sorted list, a binary search and an SQLite collation alike.

namespace store {

// Canonical decomposition, combining marks dropped, case folded, and the ligatures spelt
// out: "Émile" -> "emile", "Œuvre" -> "oeuvre", "Æ" -> "ae", "ß" -> "ss".
QString foldForCompare(QStringView text);

// Negative, zero or positive as the folded form of a sorts before, with or after that of b.
// Allocates nothing for Latin text (runs inside SQLite's index comparisons).
int compareFrench(QStringView a, QStringView b);

inline bool equalsFrench(QStringView a, QStringView b) { return compareFrench(a, b) == 0; }

// Whether the folded form of text begins with the folded form of prefix.
bool startsWithFrench(QStringView text, QStringView prefix);

} // namespace store
