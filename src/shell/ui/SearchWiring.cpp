// The searches of the main window beyond the simple search itself: "Rech. av.", the
// advanced searches opened when the simple search finds nothing, the selection of what
// they found, and the receipt search of the menu Outils.
#include "shell/ui/MainFormArdo.h"

#include "clients/DataModuleClients.h"
#include "clients/ui/AdvancedSearchDlg.h"
#include "clients/ui/ClientPage.h"
#include "controls/DataControl.h"
#include "policies/DataModulePolices.h"
#include "receipts/ui/ReceiptLookupDlg.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

namespace shell {

using clients::ui::AdvancedClientSearchDlg;
using clients::ui::AdvancedPolicySearchDlg;

void TMainFormArdo::wireSearches()
{
    connect(action(QStringLiteral("ButtonRechAv")), &QAction::triggered, this, &TMainFormArdo::advancedSearch);
    QAction *receipt = action(QStringLiteral("searchReceipt"));
    receipt->setEnabled(true);
    connect(receipt, &QAction::triggered, this, &TMainFormArdo::searchReceipt);
}

void TMainFormArdo::advancedSearch()
{
    if (!m_activeChild)
        return;
    if (m_activeChild == m_policiesChild)
        openAdvancedPolicySearch({}, {});
    else if (m_clientModule && m_activeChild->mainTable() == &m_clientModule->clients())
        openAdvancedClientSearch({}, {});
}

// Unless the search was the program's own: the message, then the advanced search with
// the text in the box of the field searched. True when a client was chosen there.
bool TMainFormArdo::clientSearchFailed(const QString &text, const QString &field)
{
    if (m_silentSearch)
        return false;
    QMessageBox::information(this, QStringLiteral("Ardane"), QStringLiteral("Aucun client trouvé."));
    return openAdvancedClientSearch(field, text);
}

bool TMainFormArdo::openAdvancedClientSearch(const QString &field, const QString &text)
{
    if (!m_clientSearch)
        m_clientSearch = new AdvancedClientSearchDlg(m_db, this);
    auto *dialog = static_cast<AdvancedClientSearchDlg *>(m_clientSearch);
    if (!field.isEmpty())
        dialog->prefill(AdvancedClientSearchDlg::boxOfSearchField(field), text);
    if (!dialog->choose())
        return false;
    selectFoundClient(dialog->chosenKey().toInt(), dialog->chosenOrder());
    return true;
}

void TMainFormArdo::openAdvancedPolicySearch(const QString &field, const QString &text)
{
    if (!m_policySearch)
        m_policySearch = new AdvancedPolicySearchDlg(m_db, this);
    auto *dialog = static_cast<AdvancedPolicySearchDlg *>(m_policySearch);
    if (!field.isEmpty())
        dialog->prefill(AdvancedPolicySearchDlg::boxOfSearchField(field), text);
    if (dialog->choose())
        selectFoundPolicy(dialog->chosenKey(), dialog->chosenOrder());
}

// The order goes through the sort menu, as if chosen there; a window that does not offer
// it keeps its own.
void TMainFormArdo::checkSortEntry(const QString &caption)
{
    for (QAction *entry : menu(QStringLiteral("OrdreDeTri"))->actions()) {
        if (QString(entry->text()).remove(QLatin1Char('&')) == caption) {
            OnTriClick(entry);
            return;
        }
    }
}

void TMainFormArdo::selectFoundClient(int number, const QString &order)
{
    if (!m_clientModule || !m_activeChild || m_activeChild == m_policiesChild)
        return;
    store::Table &clients = m_clientModule->clients();
    try {
        controls::writePendingEntries(clients);
        clients.checkBrowse();
        if (!order.isEmpty())
            checkSortEntry(order);
        clients.refresh();
        clients.locate(QStringLiteral("NUM_CLIENT"), number);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, QStringLiteral("Ardane"), e.text());
    }
}

void TMainFormArdo::selectFoundPolicy(const QString &policyNumber, const QString &order)
{
    if (!m_policyModule || m_activeChild != m_policiesChild)
        return;
    store::Table &policies = m_policyModule->polices();
    try {
        controls::writePendingEntries(policies);
        policies.checkBrowse();
        if (!order.isEmpty())
            checkSortEntry(order);
        // Through the module, which also leaves the empty window of a client without policy.
        m_policyModule->showPolicy(policyNumber);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, QStringLiteral("Ardane"), e.text());
    }
}

void TMainFormArdo::searchReceipt()
{
    receipts::ui::ReceiptLookupDlg dialog(m_db, this);
    dialog.clientChosen = [this](int number) { selectClientSilently(number); };
    dialog.exec();
}

// As the user would: "N° client" in the field box, the number in the search box, and the
// simple search of the window in front, without any message.
void TMainFormArdo::selectClientSilently(int number)
{
    if (!m_activeChild)
        return;
    m_activeChild->searchField = QStringLiteral("N° client");
    m_searchFieldBox->setCurrentIndex(m_searchFieldBox->findText(m_activeChild->searchField));
    m_searchEdit->setText(QString::number(number));
    m_silentSearch = true;
    const auto loud = qScopeGuard([this] { m_silentSearch = false; });
    simpleSearch();
}

}  // namespace shell
