#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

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
