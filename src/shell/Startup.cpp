/*
 * Drives the program's start-up as one ordered sequence: run() calls the private steps in turn,
 * and a step that fails shows its message through StartupUi and returns through end(), which
 * records the exit code and gives Ended. The steps share their state through members: readSettings
 * fills the settings and data root that reachDataRoot, the restore mode and initialiseEngine use;
 * initialiseEngine creates the database that the login, DataModules and Shutdown are built on;
 * DataModules must exist before openTables, readRunValues and loadPostalCodes run. Store traces
 * reach the UI's trace only in debug mode, and the sink is removed in the destructor. The message
 * texts are public statics, built the same way on every call.
 */
#include "shell/Startup.h"

#include "firm/DataModules.h"
#include "firm/Session.h"
#include "shell/Shutdown.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/Table.h"
#include "store/Trace.h"

#include <QFileInfo>

namespace shell {

namespace {

// Store errors give their own text; any other exception falls back to what(), read as UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *storeError = dynamic_cast<const store::StoreError *>(&e))
        return storeError->text();
    return QString::fromUtf8(e.what());
}

// Only store errors carry a number; any other exception gives 0, which shows in the engine failure
// trace as "erreur n° 0".
int errorNumber(const std::exception &e)
{
    if (const auto *storeError = dynamic_cast<const store::StoreError *>(&e))
        return storeError->number();
    return 0;
}

}  // namespace

// A null update check is replaced by the member NoUpdate, so m_updates is never null and
// checkForUpdate calls it without a test.
Startup::Startup(StartupUi &ui, const QString &programFolder, const QStringList &arguments,
                 UpdateCheck *updates)
    : m_ui(ui), m_programFolder(programFolder), m_arguments(arguments),
      m_updates(updates ? updates : &m_noUpdate)
{
}

Startup::~Startup()
{
    // The sink calls back into the screens.
    if (m_traceSinkInstalled)
        store::setTraceSink({});
}

// The flag records whether the sink captures this object, so the destructor knows to clear it;
// false installs an empty sink.
void Startup::installTraceSink(bool on)
{
    m_traceSinkInstalled = on;
    if (on)
        store::setTraceSink([this](const QString &text) { m_ui.trace(text); });
    else
        store::setTraceSink({});
}

QString Startup::iniNotFoundMessage() { return QStringLiteral("Erreur : fichier \"Ardo.ini\" non trouvé."); }

QString Startup::dataRootUnreachableMessage(const QString &dataRoot)
{
    return QStringLiteral("Le répertoire \"") + dataRoot
           + QStringLiteral("\" est inaccessible\nl'application va se fermer");
}

QString Startup::engineFailureMessage()
{
    return QStringLiteral("Le moteur DBE n'est pas correctement installé\nl'application va se fermer");
}

QString Startup::openTableFailureMessage(const QString &database, const QString &table,
                                         const QString &engineText)
{
    return QStringLiteral("ERREUR IMPOSSIBLE D'OUVRIR LA TABLE ") + database + QLatin1Char('.') + table
           + QLatin1Char('\n') + engineText;
}

QString Startup::updateQuestion()
{
    return QStringLiteral("Une nouvelle version de Ardane est disponible.\nVoulez-vous l'installer ?");
}

QString Startup::updateFailedMessage() { return QStringLiteral("Erreur lors de la mise à jour, veuillez réessayer!"); }

QString Startup::restoreQuestion()
{
    return QStringLiteral("Vous entrez dans le mode \"Restauration\". Confirmez-vous ce choix ?");
}

QString Startup::restoreWarning() { return QStringLiteral("Assurez-vous que personne n'est connecté !"); }

QString Startup::restoreUnavailableMessage() { return QStringLiteral("Restauration indisponible dans cette version."); }

// debugMode is read from the session on each call rather than kept here, so a change made by run()
// applies at once.
void Startup::trace(const QString &text)
{
    if (firm::session().debugMode)
        m_ui.trace(text);
}

// Every early exit goes through here, so exitCode() matches the Ended outcome; on Running,
// m_exitCode stays 0.
Startup::Outcome Startup::end(int exitCode)
{
    m_exitCode = exitCode;
    return Outcome::Ended;
}

Startup::Outcome Startup::run()
{
    // The update check comes before debug mode is read; an update that was offered and accepted
    // ends the program with 0, whether its install succeeded or failed.
    if (checkForUpdate())
        return end(0);

    // Only the first argument is read, and value(0) gives an empty string when there is none, so
    // "/debug" and "/restore" cannot be used together.
    firm::session().debugMode = m_arguments.value(0) == QLatin1String("/debug");
    installTraceSink(firm::session().debugMode);

    // readSettings does not fail here: a missing settings file only sets m_terminateRequested,
    // which is acted on after createMainWindow.
    readSettings();
    if (!reachDataRoot())
        return end(1);

    // Restore mode runs once the data root is reached but before the engine is initialised, and
    // ends with 0 whatever the user answered.
    if (m_arguments.value(0) == QLatin1String("/restore")) {
        runRestoreMode();
        return end(0);
    }

    trace(QStringLiteral("Vous êtes en mode DEBUG"));
    if (!initialiseEngine())
        return end(1);

    firm::session().activeMode = firm::ActiveMode::None;
    firm::session().maintenanceInProgress = false;
    m_ui.createMainWindow(*m_db);
    // A settings file that could not be read ends the program here, once the data root
    // and the engine had their say.
    if (m_terminateRequested)
        return end(1);

    m_db->aliases().registerAllAliases(m_dataRoot);

    // The login reads its own databases; one that cannot be reached is re-registered and
    // tried once more before the program gives up.
    for (const QString &alias : {QStringLiteral("login"), QStringLiteral("configuration")}) {
        // The inner catch takes only a store error from the first attach; a failing second attach,
        // or any other exception, reaches the outer catch and ends with 1.
        try {
            try {
                m_db->attach(alias);
            } catch (const store::StoreError &) {
                m_db->aliases().registerAlias(alias, m_dataRoot);
                m_db->attach(alias);
            }
        } catch (const std::exception &e) {
            m_ui.error(errorText(e));
            return end(1);
        }
    }
    // A cancelled login ends with 0; an exception during it ends with 1.
    try {
        if (!m_ui.runLogin(*m_db))
            return end(0);
    } catch (const std::exception &e) {
        m_ui.error(errorText(e));
        return end(1);
    }
    // The logged-in user's name is handed to the database before any data module is built on it.
    m_db->setUserName(firm::session().currentUser.userName);

    m_ui.showSplash(QStringLiteral("Chargement de l'application en cours"));
    m_ui.splashProgress(QString(), QString());
    try {
        // If the data modules cannot be built, the splash is hidden before the error is shown.
        m_modules = std::make_unique<firm::DataModules>(*m_db);
    } catch (const std::exception &e) {
        m_ui.hideSplash();
        m_ui.error(errorText(e));
        return end(1);
    }
    // The Shutdown's trace callback goes through Startup::trace, so its traces also follow debug
    // mode; it captures this, and Startup owns the Shutdown, so the callback cannot outlive it.
    m_shutdown = std::make_unique<Shutdown>(m_ui, *m_db, *m_modules,
                                            [this](const QString &text) { trace(text); });

    firm::session().activeMode = firm::ActiveMode::Clients;
    if (!openTables()) {
        m_ui.hideSplash();
        return end(1);
    }
    m_ui.splashProgress(QString(), QString());
    // Reads the configuration table, so it must come after openTables; it cannot fail.
    readRunValues();
    if (!loadPostalCodes()) {
        m_ui.hideSplash();
        return end(1);
    }
    m_ui.hideSplash();
    m_ui.showMainWindow();
    return Outcome::Running;
}

// True only when an update was available and the user accepted it; a refused or absent update lets
// start-up go on.
bool Startup::checkForUpdate()
{
    if (!m_updates->isUpdateAvailable())
        return false;
    if (!m_ui.question(StartupUi::Kind::Confirmation, updateQuestion()))
        return false;
    if (!m_updates->downloadAndStart())
        m_ui.error(updateFailedMessage());
    else if (const QString done = m_updates->doneMessage(); !done.isEmpty())
        m_ui.information(done);
    return true;
}

// The data root is still derived from the settings when the file is missing; the program ends
// later, in run().
void Startup::readSettings()
{
    m_settings = firm::ArdoSettings::read(m_programFolder);
    if (m_settings.isMissing()) {
        m_ui.error(iniNotFoundMessage());
        m_terminateRequested = true;
    }
    m_dataRoot = m_settings.dataRoot(m_programFolder);
    firm::session().programFolder = m_programFolder;
    firm::session().dataRoot = m_dataRoot;
    m_documentManagerFolder = firm::documentManagerFolder(m_programFolder);
}

bool Startup::reachDataRoot()
{
    // There is no share to connect on this system: the data root is used as written, and
    // a folder that cannot be reached ends the program.
    if (QFileInfo(m_dataRoot).isDir())
        return true;
    m_ui.error(dataRootUnreachableMessage(m_dataRoot));
    return false;
}

// A No to the first question returns quietly; an exception from the restore tool is shown and not
// passed on, so restore mode always ends with exit code 0.
void Startup::runRestoreMode()
{
    if (!m_ui.question(StartupUi::Kind::Warning, restoreQuestion()))
        return;
    m_ui.warning(restoreWarning());
    if (!restoreTool) {
        m_ui.information(restoreUnavailableMessage());
        return;
    }
    try {
        // The workstation's own [Base] section wins over the data root's base.ini.
        restoreTool(m_dataRoot, m_settings.namesEngine() ? store::ServerSettings::fromIni(m_settings.iniPath)
                                                         : store::ServerSettings::read(m_dataRoot));
    } catch (const std::exception &e) {
        m_ui.error(errorText(e));
    }
}

// The sink is switched back on in both the success and failure paths, so the failure trace itself
// still reaches the screen in debug mode.
bool Startup::initialiseEngine()
{
    trace(QStringLiteral("Tentative de l'initialisation du moteur de données"));
    try {
        // The connection registers the aliases as it opens; they are registered again,
        // traced, once the main window exists.
        installTraceSink(false);
        // The workstation's own [Base] section wins over the data root's base.ini.
        m_db = m_settings.namesEngine()
                   ? std::make_unique<store::Database>(m_dataRoot, store::ServerSettings::fromIni(m_settings.iniPath))
                   : std::make_unique<store::Database>(m_dataRoot);
        installTraceSink(firm::session().debugMode);
    } catch (const std::exception &e) {
        installTraceSink(firm::session().debugMode);
        trace(QStringLiteral("Erreur lors de l'initialisation du moteur de données, erreur n° ")
              + QString::number(errorNumber(e)) + QStringLiteral(" : ") + errorText(e));
        m_ui.error(engineFailureMessage());
        return false;
    }
    trace(QStringLiteral("Initialisation du moteur de données réussie"));
    return true;
}

// The callback puts each module and table name on the splash as it opens; a failure gives its
// database, table and engine text, e.g. database "login" and table "Users" show "ERREUR IMPOSSIBLE
// D'OUVRIR LA TABLE login.Users" followed by the engine text on a second line.
bool Startup::openTables()
{
    const auto failure = m_modules->openTables(0, [this](const QString &module, const QString &table) {
        m_ui.splashProgress(module, table);
    });
    if (!failure)
        return true;
    m_ui.error(openTableFailureMessage(failure->database, failure->table, failure->engineText));
    return false;
}

// The cash account comes from the first configuration row; a missing, closed or empty table clears
// it rather than keeping an earlier value. The journal codes are fixed.
void Startup::readRunValues()
{
    store::Table *configuration = m_modules->table(QStringLiteral("configuration"), QStringLiteral("Configuration"));
    if (configuration && configuration->isOpen() && configuration->first())
        firm::session().cashAccountNumber = configuration->text(QStringLiteral("COMPTE_CAISSE"));
    else
        firm::session().cashAccountNumber.clear();
    firm::session().odJournalCode = QStringLiteral("ODJOURNA");
    firm::session().salesJournalCode = QStringLiteral("VENTEJOU");
}

// The postal codes come from the "tables" folder resolved under the data root; on failure, the
// loader's own message is shown as it is.
bool Startup::loadPostalCodes()
{
    QString message;
    if (m_modules->postalCodes().load(store::DataRoot::resolve(m_dataRoot, QStringLiteral("tables")), &message))
        return true;
    m_ui.error(message);
    return false;
}

}  // namespace shell
