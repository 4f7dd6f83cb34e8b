/*
 * Builds one module per entry of a fixed list, each holding a cursor for every table the catalogue
 * gives its databases, and makes the new registry the one current() returns. openTables opens the
 * cursors whose module tag and component tag both match the asked tag, retrying each failure once.
 * closeTables detaches each cursor's controls once and closes it, and reopenTables reattaches
 * those same cursors when it opens them again. Every lookup by module, component or database and
 * table name ignores case and returns the first match in creation order.
 */
#include "firm/DataModules.h"

#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/Table.h"

namespace firm {

namespace {

// Set by the last registry constructed and cleared only when the destroyed registry is still
// current, so an older registry's destructor leaves a newer one in place.
DataModules *g_current = nullptr;

// A StoreError gives its own text; any other exception falls back to what(), read as UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *storeError = dynamic_cast<const store::StoreError *>(&e))
        return storeError->text();
    return QString::fromUtf8(e.what());
}

// The two tag-1 entries list no databases, so the catalogue gives them no cursors; they hold only
// the cursors that addTable puts in.
struct ModuleDef {
    const char *name;
    QStringList databases;
    int tag;
};

// In the order the modules are created, which is the order their tables open: the login
// and configuration modules first (the login needs them), the term-invoicing module
// bound only when a run starts, the document manager's never opened.
const std::vector<ModuleDef> &moduleDefs()
{
    // Function-local static: the list is built on the first call and shared afterwards.
    static const std::vector<ModuleDef> defs = {
        {"DataModuleLogin", {QStringLiteral("login")}, 0},
        {"DataModuleConfig", {QStringLiteral("configuration")}, 0},
        {"DataModuleEvenements", {QStringLiteral("evenements")}, 0},
        {"DataModuleArchiveClients", {QStringLiteral("archive_clients")}, 0},
        {"DataModuleArchivePolices", {QStringLiteral("archive_polices")}, 0},
        {"DataModuleArchiveCompta", {QStringLiteral("archive_compta")}, 0},
        {"DataModuleArchiveFamille", {QStringLiteral("archive_famille")}, 0},
        {"DataModuleArchiveBanques", {QStringLiteral("archive_banques")}, 0},
        {"DataModuleArchiveAnimation", {QStringLiteral("archive_animation")}, 0},
        {"DataModuleClients", {QStringLiteral("clients")}, 0},
        {"DataModulePolices", {QStringLiteral("polices")}, 0},
        {"DataModuleBanques", {QStringLiteral("banques")}, 0},
        {"DataModuleCompta", {QStringLiteral("compta")}, 0},
        {"DataModuleCodes", {QStringLiteral("codes"), QStringLiteral("codes_cab")}, 0},
        {"DataModuleAnimation", {QStringLiteral("animation")}, 0},
        {"DataModuleFamille", {QStringLiteral("famille")}, 0},
        {"DataModuleQuiterm", {}, 1},
        {"DataModuleSinistres", {QStringLiteral("sinistres")}, 0},
        {"DataModuleGED", {}, 1},
    };
    return defs;
}

}  // namespace

store::Table *DataModule::table(const QString &componentName) const
{
    // Case-insensitive; the first matching component wins and nullptr means none matched.
    for (const Component &c : components)
        if (c.name.compare(componentName, Qt::CaseInsensitive) == 0)
            return c.table.get();
    return nullptr;
}

DataModules::DataModules(store::Database &db)
    : m_db(db)
{
    const store::Catalogue &catalogue = store::Catalogue::instance();
    for (const ModuleDef &def : moduleDefs()) {
        DataModule module;
        module.name = QString::fromLatin1(def.name);
        module.databases = def.databases;
        module.tag = def.tag;
        // Each component is named after its table and takes the table's catalogue tag. The
        // constructor only creates cursors and never calls open().
        for (const QString &database : def.databases)
            for (const store::TableDef *t : catalogue.tablesOf(database))
                module.components.push_back(
                    {t->name, t->tag, std::make_unique<store::Table>(db, database, t->name)});
        m_modules.push_back(std::move(module));
    }
    // A second registry replaces the first as current.
    g_current = this;
}

DataModules::~DataModules()
{
    if (g_current == this)
        g_current = nullptr;
}

DataModules *DataModules::current() { return g_current; }

DataModule *DataModules::module(const QString &name)
{
    for (DataModule &m : m_modules)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

store::Table *DataModules::table(const QString &database, const QString &tableName) const
{
    for (const DataModule &m : m_modules)
        for (const DataModule::Component &c : m.components)
            if (c.table->databaseName().compare(database, Qt::CaseInsensitive) == 0
                && c.table->tableName().compare(tableName, Qt::CaseInsensitive) == 0)
                return c.table.get();
    return nullptr;
}

store::Table &DataModules::addTable(const QString &moduleName, const QString &componentName,
                                    std::unique_ptr<store::Table> table, int tag)
{
    // An unknown module throws before anything is added, and the passed table is then destroyed
    // with its unique_ptr.
    DataModule *m = module(moduleName);
    if (!m)
        throw store::StoreError(store::StoreError::Usage,
                                QStringLiteral("Module de données inconnu : %1").arg(moduleName));
    // The reference is taken before the move; the Table itself stays where it is when the vector
    // of components grows.
    store::Table &added = *table;
    m->components.push_back({componentName, tag, std::move(table)});
    return added;
}

std::optional<DataModules::OpenFailure> DataModules::openTables(int tag, const Progress &progress)
{
    for (DataModule &m : m_modules) {
        // Both tags must match. For example, a tag-1 cursor added to a tag-0 module stays closed
        // after openTables(0) and also after openTables(1).
        if (m.tag != tag)
            continue;
        const QString moduleLabel = m.name + QStringLiteral("...");
        // Called once per module with an empty table label, then once for each of its matching
        // tables.
        if (progress)
            progress(moduleLabel, QString());
        for (DataModule::Component &c : m.components) {
            if (c.tag != tag)
                continue;
            if (progress)
                progress(moduleLabel, c.name + QStringLiteral("..."));
            try {
                c.table->open();
            } catch (const std::exception &) {
                // A table busy for a moment (another copy rebuilding it) usually opens on
                // the second try.
                try {
                    c.table->close();
                    c.table->open();
                } catch (const std::exception &again) {
                    c.table->close();
                    // The failed cursor is left closed. Cursors opened earlier stay open, and the
                    // later ones are not tried.
                    return OpenFailure{c.table->databaseName(), c.table->tableName(), errorText(again)};
                }
            }
        }
    }
    // Every matching cursor opened.
    return std::nullopt;
}

void DataModules::reopenTables(int tag)
{
    for (DataModule &m : m_modules) {
        if (m.tag != tag)
            continue;
        for (DataModule::Component &c : m.components) {
            if (c.tag != tag)
                continue;
            try {
                c.table->open();
            } catch (const std::exception &) {
                // Maintenance reports its own failures; a table that stays closed shows
                // as empty until the next start.
                c.table->close();
            }
            // remove() is true only for a cursor that closeTables detached, so each
            // disableControls gets one enableControls, even when the open failed.
            if (m_detached.remove(c.table.get()))
                c.table->enableControls();
        }
    }
}

void DataModules::postPendingEdits(
    const std::function<void(const QString &module, const QString &component)> &failed)
{
    for (DataModule &m : m_modules)
        for (DataModule::Component &c : m.components) {
            const auto state = c.table->state();
            // Only cursors in edit or insert state are posted. A failure is reported and the loop
            // moves on to the remaining cursors.
            if (state != store::Table::State::Edit && state != store::Table::State::Insert)
                continue;
            try {
                c.table->post();
            } catch (const std::exception &) {
                if (failed)
                    failed(m.name, c.name);
            }
        }
}

void DataModules::closeTables(const Progress &progress)
{
    for (DataModule &m : m_modules) {
        // Exact, case-sensitive match on the module name. Tags are not checked here, so tag-1
        // cursors of other modules are closed too.
        if (m.name == DocumentManagerModule)
            continue;
        for (DataModule::Component &c : m.components) {
            if (progress)
                progress(c.table->databaseName().toLower(), c.table->tableName().toLower());
            try {
                // The set keeps a second closeTables before reopenTables from calling
                // disableControls twice on the same cursor.
                if (!m_detached.contains(c.table.get())) {
                    c.table->disableControls();
                    m_detached.insert(c.table.get());
                }
                c.table->close();
            } catch (const std::exception &) {
                // Nothing is left to save here: pending edits were posted before.
            }
        }
    }
}

}  // namespace firm
