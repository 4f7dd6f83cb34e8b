#pragma once

#include <QString>

namespace tablefix {

// Where the index tool finds the firm: "Tervo.ini" beside the program, section
// "Chemins", key "Bases", the data root as written there.
struct DataRootSetting {
    QString dataRoot;   // empty when it could not be read
    QString error;      // French, empty when dataRoot is set
};

inline constexpr const char *SettingsFileName = "Tervo.ini";

DataRootSetting readDataRoot(const QString &programFolder);

}  // namespace tablefix
