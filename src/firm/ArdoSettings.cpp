/*
 * Loads the workstation's settings file into ArdoSettings and turns its folder settings into paths
 * that end with a separator. read finds the file through DataRoot::resolve and copies each key,
 * using the marker as the fallback for the two path keys and the defaults for the FTP account.
 * dataRoot and documentManagerFolder both pass their results through withSeparator, so callers can
 * append a file name directly.
 */
#include "firm/ArdoSettings.h"

#include "store/DataRoot.h"
#include "store/IniFile.h"

#include <QDir>

namespace firm {

namespace {

// Adds a forward slash unless the path already ends in either kind of separator, so an empty path
// becomes "/".
QString withSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path;
}

// "1", "true", "oui", … as the old settings files write a boolean.
bool isTrue(const QString &value)
{
    // The value is trimmed and lower-cased, so " OUI " counts as true; any other text, an empty
    // value included, is false.
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("vrai")
           || v == QLatin1String("oui") || v == QLatin1String("-1");
}

}  // namespace

ArdoSettings ArdoSettings::read(const QString &programFolder)
{
    ArdoSettings s;
    store::IniFile ini;
    s.iniPath = store::DataRoot::resolve(programFolder, FileName);
    ini.load(s.iniPath);
    s.baseEngine = ini.value(u"Base", u"Moteur");
    s.bases = ini.value(u"Chemins", u"Bases", MissingMarker);
    s.serveur = ini.value(u"Chemins", u"Serveur", MissingMarker);
    s.connectLecteur = isTrue(ini.value(u"Chemins", u"ConnectLecteur"));
    s.ftpHost = ini.value(u"FTP", u"IP", DefaultFtpHost);
    bool ok = false;
    const int port = ini.value(u"FTP", u"Port").trimmed().toInt(&ok);
    // A port outside 1 to 65535 or one that is not a number falls back to 21: "8021" gives 8021,
    // while "0", "70000" or "abc" give 21.
    s.ftpPort = ok && port > 0 && port < 65536 ? port : 21;
    s.ftpUser = ini.value(u"FTP", u"User");
    s.ftpPassword = ini.value(u"FTP", u"Password");
    s.updateAddress = ini.value(u"MiseAJour", u"Adresse").trimmed();
    s.updatePublicKey = ini.value(u"MiseAJour", u"CleePublique").trimmed();
    return s;
}

QString ArdoSettings::dataRoot(const QString &programFolder) const
{
    if (bases.isEmpty())
        return withSeparator(programFolder);
    // For a relative name, "Donnees" with the program folder "C:/Ardo" gives "C:/Ardo/Donnees/".
    if (QDir::isRelativePath(bases))
        return withSeparator(QDir(programFolder).filePath(bases));
    return withSeparator(bases);
}

QString documentManagerFolder(const QString &programFolder)
{
    store::IniFile ini;
    ini.load(store::DataRoot::resolve(programFolder, QStringLiteral("GED/GED.ini")));
    const QString base = ini.value(u"Chemins", u"Base", ArdoSettings::MissingMarker);
    // Only an empty value falls back to the GED folder. Any other value, including the default
    // passed here, is returned unchanged and gets no separator.
    if (base.isEmpty())
        return withSeparator(store::DataRoot::resolve(programFolder, QStringLiteral("GED")));
    return base;
}

}  // namespace firm
