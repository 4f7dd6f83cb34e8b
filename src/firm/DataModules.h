#pragma once

#include "store/PostalCodes.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {
class Database;
class Table;
}

namespace firm {

// One group of related tables, as the screens share them: a name ("DataModuleClients"),
// the databases it reaches, a tag (0 opened at start-up, 1 on demand) and its cursors,
// each with a component name and a tag of its own.
struct DataModule {
    struct Component {
        QString name;                        // shown while the table opens
        int tag = 0;
        std::unique_ptr<store::Table> table;
    };

    QString name;
    QStringList databases;
    int tag = 0;
    std::vector<Component> components;

    store::Table *table(const QString &componentName) const;
};

// The data modules of the program and their cursors, created once after login and kept
// for the whole run, in the order they open. Each module holds a cursor on every table
// that the catalogue gives its databases; those of tag 0 open at start-up, the others
// (NUM_COMPTE) stay closed until a routine opens them.
//
// One registry is current at a time (the program's); record windows and dialogs reach
// the shared cursors through current().
class DataModules
{
public:
    explicit DataModules(store::Database &db);
    ~DataModules();
    DataModules(const DataModules &) = delete;
    DataModules &operator=(const DataModules &) = delete;

    static DataModules *current();

    store::Database &database() const { return m_db; }
    std::vector<DataModule> &modules() { return m_modules; }
    const std::vector<DataModule> &modules() const { return m_modules; }
    DataModule *module(const QString &name);

    // The first cursor over database.table, in module order.
    store::Table *table(const QString &database, const QString &tableName) const;

    // Adds a cursor to a module (a second view of a table with another order or link).
    store::Table &addTable(const QString &moduleName, const QString &componentName,
                           std::unique_ptr<store::Table> table, int tag = 0);

    // Opening every table of a tag. `progress` receives the module's and the table's
    // labels before each opening. A table that fails to open is closed and opened once
    // more; a second failure stops the opening and is returned.
    struct OpenFailure {
        QString database;
        QString table;
        QString engineText;
    };
    using Progress = std::function<void(const QString &moduleLabel, const QString &tableLabel)>;
    std::optional<OpenFailure> openTables(int tag, const Progress &progress = {});

    // The same without labels or retry, errors ignored: after maintenance has closed them.
    void reopenTables(int tag);

    // Posts every cursor in edit or insert state. `failed` receives the module and
    // component names of each one that could not be posted; the others are still posted.
    void postPendingEdits(const std::function<void(const QString &module, const QString &component)> &failed);

    // Closes every cursor but the document manager's; `progress` receives the database
    // name as module label and the table name as table label, in lower case. Errors are
    // ignored: nothing is left to save once the pending edits were posted.
    void closeTables(const Progress &progress = {});

    // The postal-code list, read once after login.
    store::PostalCodes &postalCodes() { return m_postalCodes; }

    static inline const QString DocumentManagerModule = QStringLiteral("DataModuleGED");

private:
    store::Database &m_db;
    std::vector<DataModule> m_modules;
    QSet<store::Table *> m_detached;   // controls detached by closeTables
    store::PostalCodes m_postalCodes;
};

}  // namespace firm
