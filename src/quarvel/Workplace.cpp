/*
 * Builds a Workplace either from the Ardo.ini settings beside the program or from a root folder
 * named directly. On failure the result carries a French error, which isValid reports, and it has
 * no settings read.
 */
#include "quarvel/Workplace.h"

#include "firm/ArdoSettings.h"
#include "store/DataRoot.h"

#include <QDir>
#include <QFileInfo>

namespace quarvel {

namespace {

QString unreachable(const QString &root)
{
    return QStringLiteral("Le dossier des données « %1 » est inaccessible.").arg(root);
}

}  // namespace

Workplace Workplace::fromProgramFolder(const QString &programFolder)
{
    Workplace w;
    const firm::ArdoSettings ini = firm::ArdoSettings::read(programFolder);
    if (ini.isMissing()) {
        w.error = QStringLiteral("Erreur : fichier \"Ardo.ini\" non trouvé.");
        return w;
    }
    // cleanPath removes a trailing separator and any "." or ".." parts, as the dataRoot field
    // requires.
    w.dataRoot = QDir::cleanPath(ini.dataRoot(programFolder));
    if (!QFileInfo(w.dataRoot).isDir()) {
        w.error = unreachable(w.dataRoot);
        return w;
    }
    // The workstation's own [Base] section wins over the data root's base.ini.
    w.settings = ini.namesEngine() ? store::ServerSettings::fromIni(ini.iniPath) : store::ServerSettings::read(w.dataRoot);
    return w;
}

Workplace Workplace::fromRoot(const QString &root)
{
    Workplace w;
    w.dataRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    if (!QFileInfo(w.dataRoot).isDir()) {
        // The message shows the root as it was given, not its absolute form.
        w.error = unreachable(root);
        return w;
    }
    w.settings = store::ServerSettings::read(w.dataRoot);
    return w;
}

QString Workplace::stateFolder(bool create) const
{
    // Only with create is the folder made; otherwise the path is only resolved.
    if (create)
        return store::DataRoot::ensureFolder(dataRoot, QStringLiteral("etats"));
    return store::DataRoot::resolve(dataRoot, QStringLiteral("etats"));
}

}  // namespace quarvel
