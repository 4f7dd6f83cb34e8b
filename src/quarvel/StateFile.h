#pragma once

#include "quarvel/QueryDefinition.h"

#include <QString>

// The state files (".esx"): a definition saved as a Windows-style ini file.
//
//   [INFOS]  Name, Decimal
//   [SELECT] Count, then per column i: DBNi, TBNi, FDNi, SIZEi, TITLEi, FUNCi (this order)
//   [ORDER]  Count, then per entry i: CHPSi, ODRi
//   [WHERE]  RQ (the filter with its "WHERE ")
//   [COMMUN] FONTNAME, FONTSIZE
//
// Reading checks every value that could reach a statement against what the program itself
// writes; a file holding anything else is refused whole, with the key named. Writing keeps
// the keys of the file it replaces that it does not write, and the file's encoding
// (Windows-1252 for a file of the old system, UTF-8 otherwise), under a temporary name
// renamed once complete.

namespace quarvel {

struct StateFileResult {
    bool ok = false;
    QString message;   // French, when !ok
};

// Reads `path` into `definition` (replaced whole only on success).
StateFileResult readStateFile(const QString &path, QueryDefinition &definition);
// Writes the definition to `path`.
StateFileResult writeStateFile(const QString &path, const QueryDefinition &definition);

// The name with ".esx" added unless its extension is exactly ".esx".
QString withStateExtension(const QString &path);

}  // namespace quarvel
