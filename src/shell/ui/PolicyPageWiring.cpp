#include "shell/ui/PolicyPageWiring.h"

#include "clients/DataModuleClients.h"
#include "clients/ui/ClientPage.h"
#include "controls/DataControl.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/ui/PolicyCommands.h"
#include "policies/ui/PolicyPage.h"
#include "shell/ui/MainFormArdo.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAction>

namespace shell {

namespace {

policies::ui::TMDIChildPolices *policyPage(TMainFormArdo &window)
{
    return qobject_cast<policies::ui::TMDIChildPolices *>(window.policiesChild());
}

}  // namespace

QString createPolicyFromClientWindow(TMainFormArdo &window, int clientNumber)
{
    policies::TDataModulePolices *module = window.policyModule();
    auto *page = policyPage(window);
    if (!module || !page)
        return {};
    if (TMDIChildClients *clients = window.clientsChild())
        controls::writePendingEntries(clients);
    const QString created = policies::ui::createPolicyCommand(
        window.database(), policies::ui::CreationOrigin::ClientScreen, clientNumber, {}, nullptr, &window, true);
    if (created.isEmpty() || !window.changeMode(firm::ActiveMode::Policies))
        return created;
    try {
        module->showPolicy(created, true);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    page->requestFractionWarning();
    return created;
}

void wirePolicyPages(TMainFormArdo &window)
{
    TMDIChildClients *clients = window.clientsChild();
    if (clients && window.policyModule()) {
        QObject::connect(clients, &TMDIChildClients::newPolicyRequested, &window, [&window, clients] {
            store::Table &current = clients->module().clients();
            if (!current.isOpen() || current.isEmpty())
                return;
            createPolicyFromClientWindow(window, current.integer(QStringLiteral("NUM_CLIENT")));
        });
    }
}

}  // namespace shell
