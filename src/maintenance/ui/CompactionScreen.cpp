/*
 * Runs table compaction for an administrator: a confirmation warning, a wait for other connected
 * copies to leave, then the compaction behind a progress window. Any refusal returns an outcome
 * with ran still false. Otherwise the main window is disabled, the session's maintenance flag
 * raised, every data-module table closed with its bookmark noted, and store::compactDatabases run
 * on a worker thread through backup::ui::runInBackground. Afterwards the tables reopen on their
 * records, the flag, cursor and window state are put back, and failures are gathered and shown.
 */
#include "maintenance/ui/CompactionScreen.h"

#include "backup/ui/MaintenanceProgressWindow.h"
#include "controls/NeoDlg.h"
#include "firm/DataModules.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/Sessions.h"
#include "store/Table.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QHash>
#include <QPushButton>
#include <QWidget>

namespace maintenance::ui {

namespace {

void showError(const QString &text)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0, 0);
}

}  // namespace

QString CompactionScreen::warningText() { return QStringLiteral("Assurez-vous que personne n'est connecté !"); }

CompactionOutcome CompactionScreen::compactTables(QWidget *main, store::Database &db,
                                                  const std::function<void()> &closeOtherCopies)
{
    CompactionOutcome outcome;
    // Refused before the warning, so a non-administrator never triggers closeOtherCopies.
    if (!firm::session().currentUser.administrator) {
        showError(QStringLiteral("Seul un administrateur peut compacter les tables."));
        return outcome;
    }
    // Only answer 0, the OK button, goes on; any other answer returns with ran false.
    if (controls::NeoMessageDlg(QStringLiteral("Attention"), warningText(), {QStringLiteral("OK"), QStringLiteral("Annuler")},
                                controls::NeoDlgType::Warning, 0, 1)
        != 0)
        return outcome;
    if (closeOtherCopies)
        closeOtherCopies();
    // Copies on other workstations cannot be closed from here: they must be gone. The
    // copies asked to close answer before they end: a few seconds are left for them to go.
    try {
        int others = store::Sessions::otherCount(db);
        if (others > 0 && closeOtherCopies) {
            // The wait happens only when copies were asked to close. The count is polled every 100
            // to 200 ms (events for up to 100 ms, then a 100 ms sleep) for at most 5 seconds, with
            // user input excluded.
            QDeadlineTimer deadline(5000);
            while (others > 0 && !deadline.hasExpired()) {
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 100);
                QThread::msleep(100);
                others = store::Sessions::otherCount(db);
            }
        }
        // Still connected after the wait, or with no closer given: the refusal gives the count.
        if (others > 0) {
            showError(store::Sessions::connectedMessage(others));
            return outcome;
        }
    } catch (const store::StoreError &e) {
        showError(e.text());
        return outcome;
    }

    // From here on ran is true, even if every database later fails.
    outcome.ran = true;
    backup::ui::MaintenanceProgressWindow window(main, QStringLiteral("Compactage"), QStringLiteral("Compactage en cours..."),
                                                 QStringLiteral("Tables : "));
    window.setDatabaseLine(QStringLiteral("Database : "), QString());
    window.cancelButton()->hide();
    // Kept so that a main window that was already disabled stays disabled afterwards.
    const bool wasEnabled = main && main->isEnabled();
    if (main)
        main->setEnabled(false);
    window.setEnabled(true);
    window.show();
    // The previous flag is restored rather than cleared, so a caller already in maintenance keeps
    // it.
    const bool wasInMaintenance = firm::session().maintenanceInProgress;
    firm::session().maintenanceInProgress = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Every cursor of the program closed, its current record noted to come back to.
    firm::DataModules *modules = firm::DataModules::current();
    // Bookmarks are keyed by table object, taken before closeTables, so the same objects can be
    // moved back after reopenTables.
    QHash<store::Table *, qint64> positions;
    if (modules) {
        for (firm::DataModule &m : modules->modules())
            for (firm::DataModule::Component &c : m.components)
                if (c.table && c.table->isOpen())
                    positions.insert(c.table.get(), c.table->bookmark());
        modules->closeTables([&window](const QString &database, const QString &table) {
            window.setDatabaseLine(QStringLiteral("Database : "), database);
            window.setName(table);
        });
    }

    // The work runs on its own connection, on a worker thread, while this window repaints.
    const QString dataRoot = db.dataRoot();
    const store::ServerSettings settings = db.settings();
    store::CompactionResult result;
    const QString failure = backup::ui::runInBackground(
        [&](const backup::Progress &progress) {
            // Built inside the worker from the root and settings, so the caller's db is never
            // touched from that thread.
            store::Database work(dataRoot, settings);
            result = store::compactDatabases(work, [&progress](const QString &database, const QString &, int done, int total) {
                // Answers true when no progress callback is given; otherwise it forwards the
                // database name and counts and drops the table name.
                return !progress || progress(database, done, total);
            });
        },
        [&window](const QString &name, qint64 done, qint64 total) {
            window.setDatabaseLine(QStringLiteral("Database : "), name);
            window.setName(QStringLiteral("toutes"));
            window.setProgress(done, total);
        },
        window.cancelFlag());

    if (modules) {
        modules->reopenTables(0);
        for (auto it = positions.constBegin(); it != positions.constEnd(); ++it)
            if (it.key()->isOpen() && it.value() > 0)
                it.key()->gotoBookmark(it.value());
    }
    QApplication::restoreOverrideCursor();
    firm::session().maintenanceInProgress = wasInMaintenance;
    window.hide();
    if (main)
        main->setEnabled(wasEnabled);

    // The worker's own failure text follows the per-database failures.
    outcome.failures = result.failures;
    if (!failure.isEmpty())
        outcome.failures << failure;
    if (!outcome.failures.isEmpty())
        showError(QStringLiteral("Compactage incomplet : %1 base(s) compactée(s).\n").arg(result.compacted.size())
                  + outcome.failures.join(QLatin1Char('\n')));
    return outcome;
}

}  // namespace maintenance::ui
