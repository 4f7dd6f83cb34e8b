/*
 * Carries out the delete and archive commands on the client or policy in front, and wires the
 * archive menu actions. Both commands go through moveCurrentFile, which checks the mode and the
 * user's rights, writes pending entries, reads the current number, asks for confirmation, calls
 * the archive command and, on success, re-reads the screens through reread. For a policy, the
 * neighbour is found before the move, so the policy window can land on it afterwards.
 */
#include "shell/ui/ArchiveWiring.h"

#include "archives/ui/TGestionArchivesDlg.h"
#include "clients/DataModuleClients.h"
#include "clients/ui/ClientPage.h"
#include "controls/DataControl.h"
#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "shell/ui/MainFormArdo.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAction>
#include <QMessageBox>

namespace shell {

namespace {

using archives::ArchiveType;
using controls::NeoDlgType;

QString s(const char *text) { return QString::fromUtf8(text); }

bool confirmed(const QString &message)
{
    // True only when the dialog returns 0, the index of "Oui" in the button list; any other answer
    // counts as a refusal.
    return controls::NeoMessageDlg(s("Avertissement"), message, {s("Oui"), s("Non")}, NeoDlgType::Warning, 0, 1) == 0;
}

// The screens after a move: the client list comes back to its first row, the policy
// window stands on `policy` when given (a neighbour of the one that left), else re-reads.
void reread(TMainFormArdo &main, const QString &policy = {})
{
    // The client list is refreshed in any mode but put back on its first row only in clients mode;
    // a store error is shown rather than thrown.
    try {
        if (TMDIChildClients *child = main.clientsChild()) {
            store::Table &clients = child->module().clients();
            if (clients.isOpen()) {
                clients.refresh();
                if (firm::session().activeMode == firm::ActiveMode::Clients)
                    clients.first();
            }
        }
        if (policies::TDataModulePolices *module = main.policyModule(); module && module->polices().isOpen()) {
            // An empty neighbour, or one that showPolicy cannot find, leaves the policy table
            // refreshed where it stands.
            if (policy.isEmpty() || !module->showPolicy(policy))
                module->polices().refresh();
        }
    } catch (const store::StoreError &e) {
        QMessageBox::critical(&main, QStringLiteral("Ardane"), e.text());
    }
}

// The client or policy in front: its number, or empty when the window shows none.
QString currentNumber(TMainFormArdo &main, firm::ActiveMode mode)
{
    // An empty result (closed or empty table, another mode, no window) makes moveCurrentFile stop
    // without asking anything.
    if (mode == firm::ActiveMode::Clients && main.clientsChild()) {
        store::Table &clients = main.clientsChild()->module().clients();
        return clients.isOpen() && !clients.isEmpty() ? clients.text(QStringLiteral("NUM_CLIENT")) : QString();
    }
    if (mode == firm::ActiveMode::Policies && main.policyModule()) {
        store::Table &policies = main.policyModule()->polices();
        return policies.isOpen() && !policies.isEmpty() ? policies.text(QStringLiteral("NUM_POLICE")) : QString();
    }
    return {};
}

// The policy the policy window goes to once `number` has left: the one before it in the
// policy file, else the one after.
QString neighbourOf(TMainFormArdo &main)
{
    // Called only in policies mode after currentNumber found a number, so the policy module
    // exists. On the third of five policies this gives the second; on the first, the second; alone
    // in the file, empty. The position goes back to `at` in every case, so the current policy is
    // still the one moved.
    store::Table &all = main.policyModule()->polices();
    const qint64 at = all.bookmark();
    QString neighbour;
    if (all.prior())
        neighbour = all.text(QStringLiteral("NUM_POLICE"));
    else if (all.gotoBookmark(at) && all.next())
        neighbour = all.text(QStringLiteral("NUM_POLICE"));
    all.gotoBookmark(at);
    return neighbour;
}

// Moves the file in front out with `type`, once `question` is answered Yes. True when it
// left the live tables.
bool moveCurrentFile(TMainFormArdo &main, ArchiveType type, const std::function<QString(const QString &)> &question)
{
    const firm::ActiveMode mode = firm::session().activeMode;
    if (mode != firm::ActiveMode::Clients && mode != firm::ActiveMode::Policies)
        return false;
    const firm::CurrentUser &user = firm::session().currentUser;
    // Clients need write rights on clients and policies on policies; a refusal is told here and
    // moves nothing.
    if (mode == firm::ActiveMode::Clients ? !user.canWriteClients() : !user.canWritePolicies()) {
        QMessageBox::warning(&main, QStringLiteral("Ardane"),
                             s("Vos droits d'accès ne permettent pas de supprimer ou d'archiver ce fichier."));
        return false;
    }
    // Edits still pending on screen are written before the number is read and the record is moved.
    controls::writePendingEntries(&main);
    QString number;
    QString neighbour;
    try {
        number = currentNumber(main, mode);
        if (number.isEmpty())
            return false;
        if (mode == firm::ActiveMode::Policies)
            neighbour = neighbourOf(main);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(&main, QStringLiteral("Ardane"), e.text());
        return false;
    }
    const QString object = mode == firm::ActiveMode::Clients ? s("le client ") + number : s("la police ") + number;
    if (!confirmed(question(object)))
        return false;
    // A client number is passed as an integer; text that is not a number gives 0 through
    // QString::toInt.
    const bool moved = mode == firm::ActiveMode::Clients
                           ? archives::ui::archiveClientCommand(main.database(), number.toInt(), type, &main)
                           : archives::ui::archivePolicyCommand(main.database(), number, type, &main);
    if (moved)
        reread(main, neighbour);
    return moved;
}

}  // namespace

// Returns true whenever the mode is clients or policies, whether the file was deleted, the user
// refused, or rights were lacking; false only for other modes.
bool deleteCurrentFile(TMainFormArdo &main)
{
    const firm::ActiveMode mode = firm::session().activeMode;
    if (mode != firm::ActiveMode::Clients && mode != firm::ActiveMode::Policies)
        return false;
    moveCurrentFile(main, ArchiveType::Deleted,
                    [](const QString &object) { return s("Êtes-vous sûr de vouloir supprimer ") + object + s(" ?"); });
    return true;
}

void connectArchiveCommands(TMainFormArdo &main)
{
    // Actions not found by name are skipped; those found are enabled and connected.
    if (QAction *archive = main.action(QStringLiteral("archiveCurrent"))) {
        archive->setEnabled(true);
        QObject::connect(archive, &QAction::triggered, &main, [&main] {
            // Told only when the file really left: a refusal shows its own message.
            if (moveCurrentFile(main, ArchiveType::Archived,
                                [](const QString &) { return s("Êtes-vous sûr de vouloir archiver cet enregistrement ?"); }))
                controls::NeoMessageDlg(s("Information"), s("Enregistrement archivé"), {s("OK")}, NeoDlgType::Information, 0,
                                        0);
        });
    }
    if (QAction *manage = main.action(QStringLiteral("manageArchives"))) {
        manage->setEnabled(true);
        QObject::connect(manage, &QAction::triggered, &main, [&main] {
            // The archive manager gets a callback that re-reads the screens without a neighbour.
            archives::ui::openArchiveManager(main.database(), &main, [&main] { reread(main); });
        });
    }
}

}  // namespace shell
