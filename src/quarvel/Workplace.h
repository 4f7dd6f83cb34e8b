#pragma once

#include "store/ServerSettings.h"

#include <QString>

// Where the report generator reads: the data root and engine of "Ardo.ini" beside the
// program ([Chemins] Bases, [Base]), as the back office reads them, or a data root given
// on the command line. The state files live in its "etats" folder.

namespace quarvel {

struct Workplace {
    QString dataRoot;                 // without trailing separator
    store::ServerSettings settings;
    QString error;                    // French, when the firm cannot be reached

    bool isValid() const { return error.isEmpty(); }

    static Workplace fromProgramFolder(const QString &programFolder);
    static Workplace fromRoot(const QString &root);

    // The state folder; created when `create` is set and it is missing. Empty when it
    // cannot be made.
    QString stateFolder(bool create) const;
};

}  // namespace quarvel
