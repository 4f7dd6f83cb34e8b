/*
 * Handles the program's closing in two phases. closeQuery() runs while the main window is about to
 * close: it may offer the list of new policies without a receipt, which cancels the closing, then
 * asks for confirmation, leaves the active control and posts pending edits. closeApplication()
 * runs after the window has closed and closes every table behind the splash window. The two
 * std::function hooks are optional and skipped when unset.
 */
#include "shell/Shutdown.h"

#include "firm/DataModules.h"
#include "policies/RoutinesPolices.h"
#include "shell/Startup.h"
#include "store/Database.h"

namespace shell {

Shutdown::Shutdown(StartupUi &ui, store::Database &db, firm::DataModules &modules,
                   std::function<void(const QString &)> trace)
    : m_ui(ui), m_db(db), m_modules(modules), m_trace(std::move(trace))
{
}

QString Shutdown::newPoliciesQuestion()
{
    return QStringLiteral("Il existe des Affaires nouvelles sans Quittance ! \n"
                          "Voir la liste des Affaires nouvelles ?");
}

QString Shutdown::quitQuestion() { return QStringLiteral("Êtes-vous sûr de vouloir quitter le logiciel ?"); }

QString Shutdown::postFailedMessage(const QString &module, const QString &dataset)
{
    return QStringLiteral("Impossible de mettre à jour la table ") + module + QLatin1Char('.') + dataset;
}

void Shutdown::trace(const QString &text) const
{
    if (m_trace)
        m_trace(text);
}

bool Shutdown::hasNewPoliciesWithoutReceipt(store::Database &db, const QDate &today)
{
    return policies::hasNewPoliciesWithoutReceipt(db, today);
}

bool Shutdown::closeQuery(const QDate &today)
{
    bool askList = false;
    try {
        // Any std::exception from the check counts as "nothing to remind", so a failing query
        // never blocks quitting.
        askList = hasNewPoliciesWithoutReceipt(m_db, today);
    } catch (const std::exception &) {
        // The reminder is a courtesy: a failing query must not keep the program open.
        askList = false;
    }
    // Answering yes to the reminder cancels the closing even when no list hook is set.
    if (askList && m_ui.question(StartupUi::Kind::Warning, newPoliciesQuestion())) {
        if (showNewPoliciesWithoutReceipt)
            showNewPoliciesWithoutReceipt();
        return false;
    }
    if (!m_ui.question(StartupUi::Kind::Confirmation, quitQuestion()))
        return false;

    m_ui.leaveActiveControl();
    postPendingEdits();
    trace(QStringLiteral("Fermeture du lien avec le moteur de données"));
    return true;
}

void Shutdown::postPendingEdits()
{
    // Each failed post is shown as "module.dataset" through m_ui.error.
    m_modules.postPendingEdits([this](const QString &module, const QString &component) {
        m_ui.error(postFailedMessage(module, component));
    });
}

void Shutdown::closeApplication()
{
    m_ui.hideMainWindow();
    m_ui.setWaitCursor(true);
    m_ui.showSplash(QStringLiteral("Fermeture de l'application"));
    m_ui.splashProgress(QString(), QStringLiteral("Veuillez patienter..."));
    // Called once per table, so the splash shows which module and table is being closed.
    m_modules.closeTables([this](const QString &moduleLabel, const QString &tableLabel) {
        m_ui.splashProgress(moduleLabel, tableLabel);
    });
    m_ui.hideSplash();
    m_ui.setWaitCursor(false);
    // The other copies are asked to close only after this program's own tables have been closed.
    if (closeOtherCopies)
        closeOtherCopies();
}

}  // namespace shell
