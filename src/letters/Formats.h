#pragma once

#include <QString>

namespace letters {

// A merge point's value shown in a def_signets FORMAT: a format word (UCFIRST, UCWORDS,
// UPPER, LOWER, NO_USE), a number picture ("0.00", "#0") or a date picture
// ("dd/mm/yyyy", "hh:nn"). An empty format leaves the value as it is; under a picture, a
// value that reads neither as a number nor as a date gives the empty text. Used by the
// merge engine and by the palette's examples.
QString formatValue(const QString &value, const QString &format);

}
