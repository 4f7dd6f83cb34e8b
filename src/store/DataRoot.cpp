#include "store/DataRoot.h"

#include "store/Trace.h"

#include <QDir>
#include <QFileInfo>

namespace store {

QString DataRoot::aliasFromFolder(const QString &folderPath)
{
    QString path = QString(folderPath).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString name = path.section(QLatin1Char('/'), -1);
    if (name.endsWith(QLatin1String(".adb")))
        name.chop(4);
    if (path.contains(QLatin1String("archives")))
        name = QStringLiteral("archive_") + name;
    return name;
}

QString DataRoot::resolve(const QString &root, const QString &relative)
{
    QString current = QDir::cleanPath(root);
    const QStringList parts =
        QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QDir dir(current);
        QString match;
        if (dir.exists()) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    if (e == part)
                        break;
                }
        }
        current += QLatin1Char('/') + (match.isEmpty() ? part.toLower() : match);
    }
    return current;
}

QString DataRoot::ensureFolder(const QString &root, const QString &relative)
{
    const QString path = resolve(root, relative);
    if (!QDir().mkpath(path))
        return {};
    return path;
}

QStringList DataRoot::standardFolders()
{
    return {QStringLiteral("tables"),
            QStringLiteral("archives"),
            QStringLiteral("tables/quiterm"),
            QStringLiteral("courriers"),
            QStringLiteral("courriers/modeles"),
            QStringLiteral("sauvegardes"),
            QStringLiteral("rapports rave"),
            QStringLiteral("etats")};
}

QString DataRoot::databaseFile(const QString &root, const QString &alias)
{
    const QString a = alias.toLower();
    const QString base = a.startsWith(QLatin1String("archive_")) ? a.mid(8) : a;
    const QString folder = a.startsWith(QLatin1String("archive_"))
                               ? QStringLiteral("archives/") + base
                               : QStringLiteral("tables/") + base;
    return resolve(root, folder) + QLatin1Char('/') + base + QStringLiteral(".sqlite");
}

QStringList AliasMap::standardAliases()
{
    return {QStringLiteral("animation"),         QStringLiteral("banques"),
            QStringLiteral("clients"),           QStringLiteral("codes"),
            QStringLiteral("codes_cab"),         QStringLiteral("compta"),
            QStringLiteral("configuration"),     QStringLiteral("evenements"),
            QStringLiteral("famille"),           QStringLiteral("login"),
            QStringLiteral("polices"),           QStringLiteral("quiterm"),
            QStringLiteral("sinistres"),         QStringLiteral("archive_animation"),
            QStringLiteral("archive_banques"),   QStringLiteral("archive_clients"),
            QStringLiteral("archive_compta"),    QStringLiteral("archive_famille"),
            QStringLiteral("archive_polices"),   QStringLiteral("archive_sinistres")};
}

void AliasMap::registerAllAliases(const QString &dataRoot)
{
    for (const QString &name : standardAliases())
        registerAlias(name, dataRoot);
}

void AliasMap::registerAlias(const QString &name, const QString &dataRoot)
{
    const QString alias = name.toLower();
    const QString relative = alias.startsWith(QLatin1String("archive_"))
                                 ? QStringLiteral("archives/") + alias.mid(8)
                                 : QStringLiteral("tables/") + alias;
    registerAliasAt(alias, DataRoot::resolve(dataRoot, relative));
}

void AliasMap::registerAliasAt(const QString &name, const QString &folder)
{
    const QString alias = name.toLower();
    trace(QStringLiteral("Suppression de l'alias : ") + alias);
    m_folders.remove(alias);
    trace(QStringLiteral("Ajout de l'alias : ") + alias + QStringLiteral(" = PATH:") + folder);
    m_folders.insert(alias, folder);
}

}  // namespace store
