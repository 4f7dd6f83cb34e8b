/*
 * Connects the letter screens to the main window and to the record windows' letter hooks.
 * connectLetterCommands enables the templates entry. The wire* functions fill in the std::function
 * hooks of the client pages, the policy pages and the claim window. Each hook builds a
 * letters::MergeSubject from what the record shows and calls newLetter or openLetter. The database
 * is captured by reference, so it must outlive every hook.
 */
#include "shell/ui/LetterWiring.h"

#include "claims/DataModuleSinistres.h"
#include "claims/ui/ClaimWindow.h"
#include "clients/ui/ClientLowerPages.h"
#include "letters/ui/LetterScreens.h"
#include "policies/ui/PolicyPages.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Table.h"

#include <QAction>

namespace shell {

void connectLetterCommands(TMainFormArdo &main)
{
    QAction *templates = main.action(QStringLiteral("templateManagement"));
    // Without the entry nothing is enabled or connected.
    if (!templates)
        return;
    templates->setEnabled(true);
    QObject::connect(templates, &QAction::triggered, &main,
                     [&main] { letters::ui::manageTemplates(main.database(), &main); });
}

void wireClientLetters(store::Database &db, clients::ui::ClientPageRequests &requests, QWidget *parent)
{
    // The client letter's subject carries only the client number; the policy field stays empty and
    // the two numeric fields stay 0.
    requests.newLetter = [&db, parent](int client) { letters::ui::newLetter(db, {client, {}, 0, 0}, parent); };
    requests.openLetter = [&db, parent](int serial) { letters::ui::openLetter(db, serial, parent); };
}

void wirePolicyLetters(store::Database &db, policies::ui::PolicyPageCommands &commands, QWidget *parent)
{
    // The policy letter's subject carries the policy number with client 0, so the letter is about
    // the policy alone.
    commands.newLetter = [&db, parent](const QString &policy) { letters::ui::newLetter(db, {0, policy, 0, 0}, parent); };
}

void wireClaimLetters(store::Database &db, claims::ui::TMDIChildSinistres &window)
{
    // The hooks live on the window itself and capture this pointer, which serves as the letter
    // dialogs' parent.
    claims::ui::TMDIChildSinistres *w = &window;
    window.newLetter = [&db, w](int client) {
        // The claim shown, with its policy and client, is what the letter is about.
        letters::MergeSubject subject{client, {}, 0, 0};
        store::Table &claim = w->module().sinistres();
        // With no claim table open, or an empty one, claimSerial keeps its 0 and the letter goes
        // out with the client only.
        if (claim.isOpen() && !claim.isEmpty())
            subject.claimSerial = claim.integer(QStringLiteral("NUM_SERIE"));
        // The claim window, not the main window, parents the new-letter dialog.
        letters::ui::newLetter(db, subject, w);
    };
    window.openLetter = [&db, w](int serial) { letters::ui::openLetter(db, serial, w); };
}

}  // namespace shell
