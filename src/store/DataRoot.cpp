/*
 * Maps between database aliases and data-root folders, and finds paths without regard to case so
 * that mixed-case folders on disk still resolve. The alias map records each alias's folder under a
 * lower-case key, and its lookups lower-case the name first. PrivateFiles narrows the process
 * umask for as long as it lives. Staging folders carry a random suffix and a lock file beside
 * them, which lets a later run remove the folders left by killed runs before it starts its own.
 */
#include "store/DataRoot.h"

#include "store/Trace.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace store {

// Traced: "D:\Data\Archives\CLIENTS.ADB\" becomes "d:/data/archives/clients.adb", then
// "clients.adb", then "clients", then "archive_clients". The prefix is added when "archives"
// appears anywhere in the lowered path.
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
    // An exact-case entry stops the scan; otherwise the last entry that matches without regard to
    // case is kept.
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
        // Once a component is missing, the folders below it do not exist either, so every later
        // component is appended in lower case.
        current += QLatin1Char('/') + (match.isEmpty() ? part.toLower() : match);
    }
    return current;
}

QString DataRoot::ensureFolder(const QString &root, const QString &relative)
{
    const QString path = resolve(root, relative);
    // mkpath also succeeds when the path already exists.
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

// For example, "archive_polices" gives <root>/archives/polices/polices.sqlite. The folders are
// resolved without regard to case, but the file name is always lower case.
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

// The lower-case key is what contains() and folder() look up, and a later registration of the same
// alias replaces the earlier folder.
void AliasMap::registerAliasAt(const QString &name, const QString &folder)
{
    const QString alias = name.toLower();
    trace(QStringLiteral("Suppression de l'alias : ") + alias);
    m_folders.remove(alias);
    trace(QStringLiteral("Ajout de l'alias : ") + alias + QStringLiteral(" = PATH:") + folder);
    m_folders.insert(alias, folder);
}

// Exactly 007, whatever the user's own mask: the staff group must be able to write too.
PrivateFiles::PrivateFiles() : m_previous(::umask(S_IRWXO)) {}

// Restores the mask that was in place before this object was built.
PrivateFiles::~PrivateFiles() { ::umask(mode_t(m_previous)); }

namespace {

// For a target ".../clients" and a kind "new", this gives ".clients.new-".
QString stagingPrefix(const QString &target, const QString &kind)
{
    const QFileInfo fi(target);
    return QStringLiteral(".") + fi.fileName() + QLatin1Char('.') + kind + QLatin1Char('-');
}

}  // namespace

int StagingFolder::removeStale(const QString &target, const QString &kind)
{
    const QFileInfo fi(target);
    const QDir parent(fi.absolutePath());
    const QString prefix = stagingPrefix(target, kind);
    int removed = 0;
    // Only folders match, so the ".lock" files that share the prefix are never candidates.
    for (const QFileInfo &candidate : parent.entryInfoList({prefix + QLatin1Char('*')},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Symbolic links are skipped, so the recursive removal never follows one outside the
        // parent.
        if (candidate.isSymLink())
            continue;
        // A free lock (its process gone, or none ever taken) marks a folder nobody builds.
        QLockFile lock(candidate.absoluteFilePath() + QStringLiteral(".lock"));
        // A stale time of 0 lets tryLock take over a lock whose owning process is gone. A lock
        // held by a live process fails and leaves its folder in place.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        if (QDir(candidate.absoluteFilePath()).removeRecursively()) {
            trace(QStringLiteral("Dossier de préparation abandonné supprimé : ") + candidate.absoluteFilePath());
            ++removed;
        }
        // The lock is held throughout the removal and is released only after the folder is gone.
        lock.unlock();
    }
    return removed;
}

StagingFolder::StagingFolder(const QString &target, const QString &kind)
{
    removeStale(target, kind);
    const QFileInfo fi(target);
    // The folder itself is not created here; the caller builds it at path().
    m_path = fi.absolutePath() + QLatin1Char('/') + stagingPrefix(target, kind)
             + QUuid::createUuid().toString(QUuid::Id128).left(8);
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    // When the lock cannot be taken, m_lock stays empty and the destructor has nothing to unlock.
    if (!m_lock->tryLock(0))
        m_lock.reset();
}

StagingFolder::~StagingFolder()
{
    // After a successful moveIntoPlace, m_path no longer exists under that name, so nothing is
    // removed.
    if (!m_placed)
        QDir(m_path).removeRecursively();
    if (m_lock)
        m_lock->unlock();
}

bool StagingFolder::moveIntoPlace(const QString &target)
{
    // On failure m_placed stays false, so the destructor still removes the staging folder.
    if (!QDir().rename(m_path, QFileInfo(target).absoluteFilePath()))
        return false;
    m_placed = true;
    return true;
}

}  // namespace store
