// The family, relations, banks, links and actions windows in the main window: their creation over
// the client file's cursors, entering and leaving their modes, the client window's
// requests for them, and the toolbar's delete in the banks mode.
#include "shell/ui/MainFormArdo.h"

#include "clients/DataModuleClients.h"
#include "clients/ui/ActionsWindow.h"
#include "clients/ui/BanksWindow.h"
#include "clients/ui/ClientPage.h"
#include "clients/ui/FamilyWindow.h"
#include "clients/ui/LinksWindow.h"
#include "clients/ui/RelationsWindow.h"
#include "firm/Session.h"
#include "shell/ui/ActionsMode.h"
#include "shell/ui/ArchiveWiring.h"

#include <QAction>
#include <QStackedWidget>

namespace shell {

using clients::ui::DetailModeWindow;

void TMainFormArdo::addDetailModes(clients::TDataModuleClients &module)
{
    releaseDetailModes();
    m_detailChildren = {new clients::ui::FamilyWindow(module, m_pages), new clients::ui::RelationsWindow(module, m_pages),
                        new clients::ui::BanksWindow(module, m_pages), new clients::ui::LinksWindow(module, m_pages),
                        new clients::ui::ActionsWindow(module, m_pages)};
    for (ModeWindow *child : m_detailChildren)
        addChild(child);
    wireActionsMode(*this);
    connect(m_clientsChild, &TMDIChildClients::detailModeRequested, this, &TMainFormArdo::openDetailMode);
    connect(action(QStringLiteral("ButtonSupprimer")), &QAction::triggered, this, &TMainFormArdo::deleteRecord,
            Qt::UniqueConnection);
}

void TMainFormArdo::releaseDetailModes()
{
    for (ModeWindow *child : std::as_const(m_detailChildren)) {
        if (m_activeChild == child)
            m_activeChild = nullptr;
        delete child;
    }
    m_detailChildren.clear();
}

ModeWindow *TMainFormArdo::detailChild(firm::ActiveMode mode) const
{
    for (ModeWindow *child : m_detailChildren)
        if (child->mode() == mode)
            return child;
    return nullptr;
}

// The client table is the mode's main table: from the policy window it comes back on the
// policy's client, as for the client window; the window's own tables are then re-read.
void TMainFormArdo::enterDetailMode(ModeWindow *child)
{
    enterClientMode();
    if (auto *window = qobject_cast<DetailModeWindow *>(child))
        window->enter();
}

void TMainFormArdo::leaveDetailMode(ModeWindow *child)
{
    if (auto *window = qobject_cast<DetailModeWindow *>(child))
        window->leave();
}

void TMainFormArdo::openDetailMode(firm::ActiveMode mode, bool insertFirst)
{
    auto *window = qobject_cast<DetailModeWindow *>(detailChild(mode));
    if (!window || !changeMode(mode))
        return;
    if (insertFirst)
        window->startNewRow();
}

void TMainFormArdo::deleteRecord()
{
    // Clients and policies leave for the archives.
    if (deleteCurrentFile(*this))
        return;
    if (!m_activeChild || m_activeChild->mode() != firm::ActiveMode::Banks)
        return;
    if (auto *banks = qobject_cast<clients::ui::BanksWindow *>(m_activeChild))
        banks->deleteAccount();
}

}  // namespace shell
