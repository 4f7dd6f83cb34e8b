/*
 * Provides the frame the client detail windows share: a read-only header bound to the client
 * table, a body layout that subclasses fill, and a front panel that covers the window while it is
 * prepared. enter re-reads each open table from ownTables and then applies access. leave writes
 * the pending entries and checks each open table. Subclasses run their store actions through run,
 * which shows a StoreError, can re-read a table, and refreshes the buttons through the virtual
 * updateButtons.
 */
#include "clients/ui/DetailModeWindow.h"

#include "clients/DataModuleClients.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/KestPanel.h"
#include "firm/Session.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace clients::ui {

DetailModeWindow::DetailModeWindow(clients::TDataModuleClients &module, const QString &caption,
                                   firm::ActiveMode mode, QWidget *parent)
    : ModeWindow(caption, parent), m_module(module)
{
    setMode(mode);
    // The client table is the main table, so the window's navigation moves between clients.
    setMainTable(&module.clients());
    searchFields = {QStringLiteral("Nom client"), QStringLiteral("N° client"), QStringLiteral("N° police"),
                    QStringLiteral("Risque")};
    searchField = QStringLiteral("Nom client");
    // Each sort order maps a caption to the fields it sorts by; "N° client" is in force at the
    // start.
    sortOrders = {{QStringLiteral("N° client"), QStringLiteral("NUM_CLIENT")},
                  {QStringLiteral("Nom client"), QStringLiteral("NOM;PRENOM")}};
    currentOrder = QStringLiteral("N° client");
    indexFields = QStringLiteral("NUM_CLIENT");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);

    m_header = new controls::TKestPanel(this);
    m_header->setObjectName(QStringLiteral("PanelEntete"));
    auto *grid = new QGridLayout(m_header);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    store::Table *clients = &module.clients();
    const struct {
        const char *caption;
        const char *field;
        int stretch;
    } shown[] = {{"N° Client", "NUM_CLIENT", 1}, {"Nom", "NOM", 3}, {"Prénom", "PRENOM", 2}, {"Suivi par", "SUIVI_PAR", 2}};
    int column = 0;
    for (const auto &s : shown) {
        grid->addWidget(new QLabel(QString::fromUtf8(s.caption), m_header), 0, column);
        auto *box = new controls::TDBEditKest(clients, QString::fromLatin1(s.field), m_header);
        box->setObjectName(QStringLiteral("Entete") + QString::fromLatin1(s.field));
        // The header only shows the client: it keeps out of the access rule.
        box->setProperty("tag", 1);
        // The boxes cannot be typed in and take no focus, so tabbing never stops in the header.
        box->setDataReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(box, 0, column + 1);
        grid->setColumnStretch(column + 1, s.stretch);
        column += 2;
    }
    layout->addWidget(m_header);

    m_body = new QVBoxLayout;
    m_body->setSpacing(4);
    layout->addLayout(m_body, 1);

    m_front = new controls::TKestPanel(this);
    m_front->setObjectName(QStringLiteral("PanelDevant"));
    m_front->hide();
}

void DetailModeWindow::resizeEvent(QResizeEvent *event)
{
    ModeWindow::resizeEvent(event);
    // Keeps the front panel sized to the whole window, so it still covers everything when it is
    // shown after a resize.
    m_front->setGeometry(rect());
}

void DetailModeWindow::enter()
{
    m_front->setGeometry(rect());
    m_front->show();
    // The front panel is raised above the other children so that it covers the window during the
    // re-reads and applyAccess; it is hidden once both are done.
    m_front->raise();
    for (store::Table *t : ownTables()) {
        if (!t->isOpen())
            continue;
        // Each table's error is shown on its own and the loop goes on, so one failing table does
        // not stop the others from being re-read.
        try {
            t->refresh();
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
    }
    applyAccess();
    m_front->hide();
}

void DetailModeWindow::leave()
{
    // The entry being typed is written before the tables are checked, so the check covers it.
    controls::writePendingEntries(this);
    for (store::Table *t : ownTables()) {
        if (!t->isOpen())
            continue;
        try {
            t->checkBrowse();
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
    }
}

void DetailModeWindow::applyAccess()
{
    // The boxes follow the user in both directions: a user given "Total" after one with
    // "Lecture seule" can type again without restarting.
    controls::applyReadOnly(this, !firm::session().currentUser.canWriteClients());
    updateButtons();
}

QPushButton *DetailModeWindow::smallButton(const QString &caption, const QString &name, const QString &hint)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setFixedSize(24, 22);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Returns true and updates the buttons when the action finishes. On a StoreError, it re-reads
// `reread` when given and open, updates the buttons, and shows the action's error.
bool DetailModeWindow::run(const std::function<void()> &action, store::Table *reread)
{
    try {
        action();
        updateButtons();
        return true;
    } catch (const store::StoreError &e) {
        if (reread && reread->isOpen()) {
            try {
                reread->refresh();
            } catch (const store::StoreError &) {
                // The first failure is the one the user needs to read.
            }
        }
        // The buttons are updated after the re-read, so they match the rows now in the table.
        updateButtons();
        controls::showErrorBox(e.text());
        return false;
    }
}

bool DetailModeWindow::ask(const QString &question) const
{
    // Delegates to the program's yes/no dialog.
    return controls::askYesNo(question);
}

}  // namespace clients::ui
