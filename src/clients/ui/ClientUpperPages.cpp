/*
 * Builds a tab control with one page per UpperPage. Each page is a stack holding a data grid over
 * one of the module's detail tables and an empty panel with a label and an add button. Grid clicks
 * and add clicks raise detailModeRequested with the page's ActiveMode. Table signals call
 * updatePage, which chooses the grid or the empty panel from whether that table, and the client
 * table, have rows. Choosing a tab calls refresh, which re-reads the shown table before updating
 * it. The four per-page arrays are filled by index here and read by index elsewhere, so the order
 * of defs must match the UpperPage values.
 */
#include "clients/ui/ClientUpperPages.h"

#include "clients/DataModuleClients.h"
#include "controls/DbGrids.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace clients::ui {

namespace {

// Turns a UTF-8 literal into a QString; it is used for the column titles that carry accented
// characters.
QString s(const char *text) { return QString::fromUtf8(text); }

}  // namespace

ClientUpperPages::ClientUpperPages(clients::TDataModuleClients &module, QWidget *parent)
    : QWidget(parent), m_module(module)
{
    setObjectName(QStringLiteral("PagesClients1"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlClients1"));
    m_tabs->setDocumentMode(true);

    struct Def {
        const char *caption;
        const char *name;
        QList<controls::GridColumn> columns;
    };
    // Entry i describes page UpperPage(i): caption, the name suffix of its widgets, and its
    // columns as field, title and width. Reordering entries without reordering the enum would put
    // columns over the wrong table.
    const Def defs[UpperPageCount] = {
        {"Famille", "Famille",
         {{QStringLiteral("NOM_AUTRE"), s("Nom"), 100},
          {QStringLiteral("PRENOM_AUT"), s("Prénom"), 90},
          {QStringLiteral("DATE_NAISS"), s("Né le"), 75},
          {QStringLiteral("SEXE_AUTRE"), s("Sexe"), 40},
          {QStringLiteral("REGIME_AUT"), s("Régime"), 50}}},
        {"Relations", "Relations",
         {{QStringLiteral("TITRE"), s("Titre"), 45},
          {QStringLiteral("NOM"), s("Nom"), 100},
          {QStringLiteral("PRENOM"), s("Prénom"), 90},
          {QStringLiteral("FONCTION"), s("Fonction"), 100}}},
        {"Banques", "Banques",
         {{QStringLiteral("NOM_BQE"), s("Banque"), 110},
          {QStringLiteral("AGENCE"), s("Agence"), 100},
          {QStringLiteral("TEL_BQE"), s("Téléphone"), 90}}},
        {"Liaisons", "Liaisons",
         {{QStringLiteral("NUM_CLIENT"), s("N° Client"), 65},
          {QStringLiteral("PRENOM"), s("Prénom"), 90},
          {QStringLiteral("NOM"), s("Nom"), 120}}},
    };

    for (int i = 0; i < UpperPageCount; ++i) {
        const auto page = UpperPage(i);
        const Def &def = defs[i];
        auto *stack = new QStackedWidget(this);
        auto *grid = new controls::DbGrid(&table(page), def.columns, stack);
        // Object names are built from the page name, for example "GridFamille", "VideFamille" and
        // "AjouterFamille".
        grid->setObjectName(QStringLiteral("Grid") + QLatin1String(def.name));
        auto *empty = new QWidget(stack);
        empty->setObjectName(QStringLiteral("Vide") + QLatin1String(def.name));
        auto *emptyLayout = new QVBoxLayout(empty);
        auto *nothing = new QLabel(QStringLiteral("Actuellement vide"), empty);
        nothing->setAlignment(Qt::AlignCenter);
        auto *add = new QPushButton(QStringLiteral("Ajouter un enregistrement"), empty);
        add->setObjectName(QStringLiteral("Ajouter") + QLatin1String(def.name));
        // The stretches above and below keep the label and the button centred vertically in the
        // page.
        emptyLayout->addStretch(1);
        emptyLayout->addWidget(nothing);
        emptyLayout->addWidget(add, 0, Qt::AlignHCenter);
        emptyLayout->addStretch(1);
        // The grid must be added first (index 0) and the empty panel second (index 1); updatePage
        // and showsRows rely on that order.
        stack->addWidget(grid);
        stack->addWidget(empty);
        m_tabs->addTab(stack, QString::fromUtf8(def.caption));
        m_stacks[size_t(i)] = stack;
        m_grids[size_t(i)] = grid;
        m_empty[size_t(i)] = empty;
        m_add[size_t(i)] = add;

        // The window opens on the row clicked, which the click has made current.
        connect(grid, &QAbstractItemView::clicked, this,
                [this, page] { Q_EMIT detailModeRequested(modeOf(page), false); });
        // The rights and the current client are tested again at click time, since they may have
        // changed after updatePage last set the button's visibility; when the test fails, the
        // click does nothing.
        connect(add, &QPushButton::clicked, this, [this, page] {
            store::Table &clients = m_module.clients();
            if (firm::session().currentUser.canWriteClients() && clients.isOpen() && !clients.isEmpty())
                Q_EMIT detailModeRequested(modeOf(page), true);
        });
        // A change of rows updates the page even when it is hidden, but a move of the current row
        // only updates the shown page; a hidden page catches up when its tab is chosen, through
        // refresh.
        connect(&table(page), &store::Table::rowsChanged, this, [this, page] { updatePage(page); });
        connect(&table(page), &store::Table::currentChanged, this, [this, page] {
            if (page == currentPage())
                updatePage(page);
        });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // Choosing a tab re-reads that page's table rather than only updating its panel.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { refresh(); });
    // Gives every page its grid or empty panel before the widget is first shown.
    for (int i = 0; i < UpperPageCount; ++i)
        updatePage(UpperPage(i));
}

// Tab indexes equal UpperPage values because the tabs were added in enum order.
UpperPage ClientUpperPages::currentPage() const { return UpperPage(m_tabs->currentIndex()); }

void ClientUpperPages::setCurrentPage(UpperPage page) { m_tabs->setCurrentIndex(int(page)); }

store::Table &ClientUpperPages::table(UpperPage page) const
{
    switch (page) {
    case UpperPage::Family: return m_module.famille();
    case UpperPage::Relations: return m_module.relations();
    case UpperPage::Banks: return m_module.banques();
    case UpperPage::Links: break;
    }
    // Links falls out of the switch so that every path returns a table, the linked clients being
    // the default.
    return m_module.linkedClients();
}

firm::ActiveMode ClientUpperPages::modeOf(UpperPage page)
{
    switch (page) {
    case UpperPage::Family: return firm::ActiveMode::Family;
    case UpperPage::Relations: return firm::ActiveMode::Relations;
    case UpperPage::Banks: return firm::ActiveMode::Banks;
    case UpperPage::Links: break;
    }
    // As in table(), Links is the value returned when no earlier case matched.
    return firm::ActiveMode::Links;
}

bool ClientUpperPages::showsRows(UpperPage page) const
{
    // Index 0 of each stack is the grid.
    return m_stacks[size_t(page)]->currentIndex() == 0;
}

void ClientUpperPages::refresh()
{
    // Only the shown page is re-read. Reading is skipped while its table is closed or a
    // maintenance is in progress, and a store error is shown before the page is updated all the
    // same.
    const UpperPage page = currentPage();
    store::Table &rows = table(page);
    try {
        if (rows.isOpen() && !firm::session().maintenanceInProgress)
            rows.refresh();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    updatePage(page);
}

void ClientUpperPages::updatePage(UpperPage page)
{
    // Example: the Links table is open with 3 rows but the current client's NUM_CLI_LIE is null,
    // so any becomes false and the empty panel is shown.
    store::Table &rows = table(page);
    store::Table &clients = m_module.clients();
    bool any = false;
    bool client = false;
    try {
        client = clients.isOpen() && !clients.isEmpty();
        any = rows.isOpen() && !rows.isEmpty();
        // The linked clients are those of a link number the client has.
        if (page == UpperPage::Links)
            any = any && client && !clients.isNull(QStringLiteral("NUM_CLI_LIE"));
    } catch (const store::StoreError &) {
        // The list could not be read: the page says it is empty; the error was shown
        // where the read was asked for.
        any = false;
    }
    m_stacks[size_t(page)]->setCurrentIndex(any ? 0 : 1);
    // The add button appears only on an empty page, with a client current, for a user who may
    // write clients. For example, an empty Relations page for a "Total" user shows it, while the
    // same page for a read-only user does not.
    m_add[size_t(page)]->setVisible(!any && client && firm::session().currentUser.canWriteClients());
}

}  // namespace clients::ui
