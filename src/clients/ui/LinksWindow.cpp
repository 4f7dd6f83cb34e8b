/*
 * Builds the "Liaisons" window: a box bound to the client's NUM_CLI_LIE field above a grid over
 * the linked clients. A change typed in the box is noted by fieldChanged, but only while the box
 * has the focus. Once the clients table is back in Browse, meaning the box's post has finished,
 * rereadLinks runs from a zero-delay timer and refreshes the clients table, then the linked list.
 * updateButtons, which is called on every cursor or row change of either table, shows the grid
 * only when there is something to list.
 */
#include "clients/ui/LinksWindow.h"

#include "clients/DataModuleClients.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/KestPanel.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace clients::ui {

LinksWindow::LinksWindow(clients::TDataModuleClients &module, QWidget *parent)
    : DetailModeWindow(module, QStringLiteral("Liaisons"), firm::ActiveMode::Links, parent)
{
    setObjectName(QStringLiteral("MDIChildLiaisons"));
    store::Table *clientTable = &module.clients();

    auto *panel = new controls::TKestPanel(this);
    panel->setObjectName(QStringLiteral("PanelLiaison"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    row->addWidget(new QLabel(QStringLiteral("N° Client lié"), panel));
    m_link = new controls::TDBEditKest(clientTable, QStringLiteral("NUM_CLI_LIE"), panel);
    m_link->setObjectName(QStringLiteral("DBNUM_CLI_LIE"));
    m_link->setPostOnLeave(true);
    m_link->setFixedWidth(90);
    row->addWidget(m_link);
    row->addStretch();
    body()->addWidget(panel);

    m_grid = new controls::DbGrid(&module.linkedClients(),
                                  {{QStringLiteral("NUM_CLIENT"), QStringLiteral("N° Client"), 70},
                                   {QStringLiteral("NUM_CLI_LIE"), QStringLiteral("Lien"), 60},
                                   {QStringLiteral("NOM"), QStringLiteral("Nom"), 170},
                                   {QStringLiteral("PRENOM"), QStringLiteral("Prénom"), 130},
                                   {QStringLiteral("ADRESSE1"), QStringLiteral("Adresse"), 170},
                                   {QStringLiteral("VILLE"), QStringLiteral("Ville"), 120}},
                                  this);
    m_grid->setObjectName(QStringLiteral("GridLiaisons"));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The height fits the header, six rows and the frame on both sides, so the grid shows exactly
    // six rows.
    m_grid->setFixedHeight(m_grid->horizontalHeader()->sizeHint().height()
                           + 6 * m_grid->verticalHeader()->defaultSectionSize() + 2 * m_grid->frameWidth());
    body()->addWidget(m_grid);
    body()->addStretch(1);

    f12Control = m_link;

    // The number typed in the box is written when the box is left (the box posts it);
    // the clients are then read again, once the box's own event is over.
    connect(clientTable, &store::Table::fieldChanged, this, [this](const QString &field) {
        // Changes to the field made from anywhere other than this box don't lead to a re-read.
        if (field == QLatin1String("NUM_CLI_LIE") && m_link->hasFocus())
            m_linkChanged = true;
    });
    connect(clientTable, &store::Table::stateChanged, this, [this, clientTable] {
        // The zero-delay timer runs the refresh after the table's own signal handling is over, not
        // from inside it.
        if (m_linkChanged && clientTable->state() == store::Table::State::Browse)
            QTimer::singleShot(0, this, &LinksWindow::rereadLinks);
    });
    store::Table *linked = &module.linkedClients();
    for (store::Table *t : {clientTable, linked}) {
        connect(t, &store::Table::currentChanged, this, &LinksWindow::updateButtons);
        connect(t, &store::Table::rowsChanged, this, &LinksWindow::updateButtons);
    }
    applyAccess();
}

QList<store::Table *> LinksWindow::ownTables() const
{
    return {&module().linkedClients()};
}

void LinksWindow::rereadLinks()
{
    // Two posts can queue two timers. The flag lets only the first one re-read.
    if (!m_linkChanged)
        return;
    m_linkChanged = false;
    store::Table &clientTable = module().clients();
    try {
        clientTable.disableControls();
        // The guard turns the controls back on even when refresh throws, before the catch shows
        // the error.
        const auto attach = qScopeGuard([&clientTable] { clientTable.enableControls(); });
        clientTable.refresh();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    // This is a separate try, so the linked list is still refreshed after a failed client refresh.
    try {
        module().linkedClients().refresh();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    updateButtons();
}

void LinksWindow::updateButtons()
{
    store::Table &clientTable = module().clients();
    store::Table &linked = module().linkedClients();
    // There is a link only for an existing client whose NUM_CLI_LIE is not null.
    const bool hasLink = clientTable.isOpen() && !clientTable.isEmpty() && !clientTable.isNull(QStringLiteral("NUM_CLI_LIE"));
    m_grid->setVisible(hasLink && linked.isOpen() && !linked.isEmpty());
}

void LinksWindow::startNewRow()
{
    m_link->setFocus(Qt::OtherFocusReason);
    m_link->selectAll();
}

}  // namespace clients::ui
