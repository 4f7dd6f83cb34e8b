/*
 * Finds the firm's data folder from the settings file beside the program. It returns either an
 * absolute folder path or a French message naming the step that failed: file missing, file
 * unreadable, key empty, or folder missing. Exactly one of the two result fields is set on each
 * path.
 */
#include "tablefix/TablefixSettings.h"

#include "store/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace tablefix {

DataRootSetting readDataRoot(const QString &programFolder)
{
    DataRootSetting result;
    const QString path = QDir(programFolder).filePath(QString::fromLatin1(SettingsFileName));
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("Le fichier %1 est introuvable : indiquez le dossier des données du cabinet dans sa "
                                      "section [Chemins], clé Bases.")
                           .arg(QDir::toNativeSeparators(path));
        return result;
    }
    store::IniFile ini;
    if (!ini.load(path)) {
        result.error = QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(QDir::toNativeSeparators(path));
        return result;
    }
    // The value is trimmed, so a key holding only spaces counts as missing.
    const QString value = ini.value(u"Chemins", u"Bases").trimmed();
    if (value.isEmpty()) {
        result.error = QStringLiteral("La clé Bases de la section [Chemins] manque dans %1 : indiquez-y le dossier des "
                                      "données du cabinet.")
                           .arg(QDir::toNativeSeparators(path));
        return result;
    }
    // A path written on the old system ends with a backslash; here either separator.
    QString root = QDir::fromNativeSeparators(value);
    // fromNativeSeparators only turns backslashes into slashes on Windows; the explicit replace
    // does it on every platform.
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(root).isDir()) {
        result.error = QStringLiteral("Le dossier des données %1 (clé Bases de %2) est introuvable.")
                           .arg(value, QDir::toNativeSeparators(path));
        return result;
    }
    // The returned root is absolute, even when the key holds a relative path.
    result.dataRoot = QFileInfo(root).absoluteFilePath();
    return result;
}

}  // namespace tablefix
