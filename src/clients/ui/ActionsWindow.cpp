/*
 * Builds the follow-up actions window: its own cursor on the "actions" table follows the client
 * table's current row through a NUM_CLIENT master link and is shown in an editable grid beside "+"
 * and "-". "+" writes pending entries, has addClientAction create the client's next action,
 * refreshes the cursor and moves the focus to the new row's date. "-" checks the right first,
 * writes pending entries, takes the current row's NUM_SERIE, asks `confirm`, then deletes that
 * action. Each database step goes through run, and the buttons are updated on the cursor's
 * currentChanged and rowsChanged signals.
 */
#include "clients/ui/ActionsWindow.h"

#include "clients/ClientFollowUp.h"
#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "controls/DbGrids.h"
#include "firm/Session.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace clients::ui {

namespace {

// The action's number is given by "+": its column is never typed in.
class FixedColumn : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // With no editor, column 0 stays read-only even though the grid is editable, so an action's
    // number can only come from "+".
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }
};

// Index of "DATE" in the grid's column list below, where focusDate puts the current cell; it must
// change if the columns are reordered.
constexpr int DateColumn = 1;

}  // namespace

ActionsWindow::ActionsWindow(clients::TDataModuleClients &module, QWidget *parent)
    : DetailModeWindow(module, QStringLiteral("Actions"), firm::ActiveMode::Actions, parent),
      confirm(controls::askYesNo)
{
    setObjectName(QStringLiteral("MDIChildActions"));

    m_actions = std::make_unique<store::Table>(module.database(), QStringLiteral("animation"), QStringLiteral("actions"));
    // The index orders the rows by action number within each client, matching the NUM_CLIENT
    // master link set on the next line.
    m_actions->setIndexName(QStringLiteral("NUM_CLIENT;NUM"));
    m_actions->setMaster(&module.clients(), QStringLiteral("NUM_CLIENT"), QStringLiteral("NUM_CLIENT"));
    // Whatever the grid allows, nothing is written without the right to.
    m_actions->beforePost = [](store::Table &) { requireClientsWrite(); };
    m_actions->beforeDelete = [](store::Table &) { requireClientsWrite(); };
    // A failed open only shows the error; the window is still built, and updateButtons then hides
    // "-" because the cursor is not open.
    try {
        m_actions->open();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }

    auto *row = new QHBoxLayout;
    m_grid = new controls::DbGrid(m_actions.get(),
                                  {{QStringLiteral("NUM"), QStringLiteral("Numéro"), 55},
                                   {QStringLiteral("DATE"), QStringLiteral("Date"), 82},
                                   {QStringLiteral("CIBLE"), QStringLiteral("Cible"), 100},
                                   {QStringLiteral("MOYEN"), QStringLiteral("Moyen"), 80},
                                   {QStringLiteral("DESCR_ACTION"), QStringLiteral("Description de l'Action"), 160},
                                   {QStringLiteral("SUIVI_PAR"), QStringLiteral("Suivi par"), 80},
                                   {QStringLiteral("A_FAIRE_LE"), QStringLiteral("A faire le"), 82},
                                   {QStringLiteral("SIT"), QStringLiteral("Sit"), 40},
                                   {QStringLiteral("FAIT_LE"), QStringLiteral("Fait le"), 82}},
                                  this);
    m_grid->setObjectName(QStringLiteral("GridActions"));
    m_grid->setEditable(true);
    m_grid->setItemDelegateForColumn(0, new FixedColumn(m_grid));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The header, five rows and the frame on both sides, so exactly five actions are visible at
    // once.
    m_grid->setFixedHeight(m_grid->horizontalHeader()->sizeHint().height()
                           + 5 * m_grid->verticalHeader()->defaultSectionSize() + 2 * m_grid->frameWidth());
    row->addWidget(m_grid, 1);
    auto *buttons = new QVBoxLayout;
    m_plus = smallButton(QStringLiteral("+"), QStringLiteral("ButtonNouvAction"), QStringLiteral("Nouvelle action"));
    m_minus = smallButton(QStringLiteral("-"), QStringLiteral("ButtonSupprAction"), QStringLiteral("Supprimer l'action"));
    buttons->addWidget(m_plus);
    buttons->addWidget(m_minus);
    buttons->addStretch();
    row->addLayout(buttons);
    body()->addLayout(row);
    body()->addStretch(1);

    f12Control = m_grid;

    connect(m_plus, &QPushButton::clicked, this, &ActionsWindow::addAction);
    connect(m_minus, &QPushButton::clicked, this, &ActionsWindow::deleteAction);
    connect(m_actions.get(), &store::Table::currentChanged, this, &ActionsWindow::updateButtons);
    connect(m_actions.get(), &store::Table::rowsChanged, this, &ActionsWindow::updateButtons);
    applyAccess();
}

ActionsWindow::~ActionsWindow()
{
    // The grid goes before the cursor it shows.
    delete m_grid;
    m_grid = nullptr;
}

QString ActionsWindow::deleteQuestion()
{
    return QStringLiteral("Êtes-vous sûr de vouloir supprimer cette action ?");
}

QList<store::Table *> ActionsWindow::ownTables() const
{
    return {m_actions.get()};
}

void ActionsWindow::updateButtons()
{
    // Guard for calls made before the buttons are created.
    if (!m_plus)
        return;
    const bool total = firm::session().currentUser.canWriteClients();
    m_plus->setVisible(total);
    // "-" is shown only when the cursor has a current action that could be deleted.
    m_minus->setVisible(total && m_actions->isOpen() && !m_actions->isEmpty());
}

bool ActionsWindow::addAction()
{
    store::Table &clientTable = module().clients();
    // Edits still pending in this window are written first; if that fails, no action is added.
    if (!controls::writePendingEntries(this))
        return false;
    int serial = 0;
    // `serial` is filled inside the lambda; the write right is checked again there, whatever the
    // buttons show.
    const bool done = run(
        [&] {
            requireClientsWrite();
            clientTable.checkBrowse();
            // No current client: refused with a message instead of creating an action for client
            // 0.
            if (!clientTable.isOpen() || clientTable.isEmpty())
                throw store::refusal(QStringLiteral("Aucun client n'est sélectionné."));
            serial = addClientAction(module().database(), clientTable.integer(QStringLiteral("NUM_CLIENT")));
            // Refreshed so that the new row is in the cursor before showAction looks for it by
            // NUM_SERIE.
            m_actions->refresh();
        },
        m_actions.get());
    if (done)
        showAction(serial, true);
    return done;
}

bool ActionsWindow::deleteAction()
{
    // No current action: false, without a message or question.
    if (!m_actions->isOpen() || m_actions->isEmpty())
        return false;
    // A user who may not delete is told so before being asked anything.
    if (!run([] { requireClientsWrite(); }))
        return false;
    if (!controls::writePendingEntries(this))
        return false;
    // Read before the question so that the action deleted is the one that was current when "-" was
    // pressed.
    const int serial = m_actions->integer(QStringLiteral("NUM_SERIE"));
    if (!confirm(deleteQuestion()))
        return false;
    return run(
        [&] {
            deleteFollowUpAction(module().database(), serial);
            m_actions->refresh();
        },
        m_actions.get());
}

bool ActionsWindow::showAction(int serial, bool focusOnDate)
{
    bool found = false;
    run([&] {
        // Stays false when the cursor is not open or no row of the current client has that serial.
        if (m_actions->isOpen())
            found = m_actions->locate(QStringLiteral("NUM_SERIE"), serial);
    });
    if (found && focusOnDate)
        focusDate();
    return found;
}

void ActionsWindow::startNewRow()
{
    addAction();
}

void ActionsWindow::focusDate()
{
    // A negative recNo is taken as the first row.
    const int row = qMax(0, m_actions->recNo());
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->setCurrentIndex(m_grid->model()->index(row, DateColumn));
}

}  // namespace clients::ui
