#pragma once

#include <QLockFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace store {

// The folders of a data root and the alias map: the alias of a database is the name of
// its folder, "archive_" + name for the folders under "archives". Folders are created in
// lower case and found without regard to case, so that paths written "Tables\CLIENTS" by
// old settings still resolve.
class DataRoot
{
public:
    // "Archives\CLIENTS" -> "archive_clients"; "Tables/CLIENTS" -> "clients";
    // a trailing ".adb" of the last folder name is dropped.
    static QString aliasFromFolder(const QString &folderPath);

    // Finds `relative` under `root`, matching each component without regard to case.
    // Returns the existing path, or `root` + `relative` in lower case when nothing matches.
    static QString resolve(const QString &root, const QString &relative);

    // Creates `relative` under `root` in lower case unless a folder of that name in any case
    // exists; returns the resulting path, or an empty string when it cannot be created.
    static QString ensureFolder(const QString &root, const QString &relative);

    // Folders every data root has besides the databases' own.
    static QStringList standardFolders();

    // Path of the SQLite file of a database: <folder>/<alias without archive_>.sqlite.
    static QString databaseFile(const QString &root, const QString &alias);
};

// While it lives, files and folders this process creates give no access to others and
// full access to the owner and the group (umask 007): a firm's staff group shares its
// data root, nobody else reads it. SQLite
// gives a database's journals the permissions of the database file.
class PrivateFiles
{
public:
    PrivateFiles();
    ~PrivateFiles();
    PrivateFiles(const PrivateFiles &) = delete;
    PrivateFiles &operator=(const PrivateFiles &) = delete;

private:
    unsigned m_previous;
};

// A folder built beside the one it becomes ("." + name + "." + kind + "-" + random), held
// by a lock file beside it so that another run can tell a folder left by a killed run (its
// lock is free) from one still being built. Creating one removes the stale folders of the
// same name and kind first. Removed on destruction unless it was renamed into place.
class StagingFolder
{
public:
    StagingFolder(const QString &target, const QString &kind);
    ~StagingFolder();
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    QString path() const { return m_path; }
    // Renames the folder to its target; false when that fails (the folder stays).
    bool moveIntoPlace(const QString &target);
    // The stale staging folders of `target` for `kind` removed; how many.
    static int removeStale(const QString &target, const QString &kind);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_placed = false;
};

// The twenty aliases re-created at every start, and any registered later (term runs,
// year copies). A map from alias name to folder is all the callers need.
class AliasMap
{
public:
    static QStringList standardAliases();

    void registerAllAliases(const QString &dataRoot);
    void registerAlias(const QString &name, const QString &dataRoot);
    void registerAliasAt(const QString &name, const QString &folder);  // any folder
    bool contains(const QString &name) const { return m_folders.contains(name.toLower()); }
    QString folder(const QString &name) const { return m_folders.value(name.toLower()); }
    QStringList names() const { return m_folders.keys(); }

private:
    QMap<QString, QString> m_folders;
};

}  // namespace store
