/*
 * Connects the client window's request to open an action to the actions window; QPointers make a
 * request that arrives after either window is destroyed do nothing.
 */
#include "shell/ui/ActionsMode.h"

#include "clients/ui/ActionsWindow.h"
#include "clients/ui/ClientLowerPages.h"
#include "clients/ui/ClientPage.h"
#include "shell/ui/MainFormArdo.h"

#include <QPointer>

namespace shell {

void wireActionsMode(TMainFormArdo &main)
{
    clients::ui::TMDIChildClients *child = main.clientsChild();
    auto *actions = qobject_cast<clients::ui::ActionsWindow *>(main.detailChild(firm::ActiveMode::Actions));
    if (!child || !actions)
        return;
    QPointer<TMainFormArdo> window(&main);
    QPointer<clients::ui::ActionsWindow> actionsWindow(actions);
    // The client window's client is the actions window's: the action is found among its.
    child->lowerPages()->requests.openAction = [window, actionsWindow](int serial, bool focusDate) {
        // The action is shown only when the main window accepts the switch to actions mode.
        if (!window || !actionsWindow || !window->changeMode(firm::ActiveMode::Actions))
            return;
        actionsWindow->showAction(serial, focusDate);
    };
    // Refreshes the buttons now that openAction is set.
    child->lowerPages()->updateButtons();
}

}  // namespace shell
