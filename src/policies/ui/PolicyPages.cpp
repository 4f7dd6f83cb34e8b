/*
 * Builds and drives the tab pages under the policy window: the client's policies, guarantees, free
 * fields, direct debit, amendments, receipts, receipt history, payments, account and claims. Each
 * page shows grids bound either to the module's own cursors or to cursors created here by
 * ownTable, which follow the policy cursor as details and refuse any post or delete. Showing a
 * page through pageShown closes the other pages' owned cursors and opens its own. refresh then
 * re-reads them and updateButtons sets the shared "+", "-" and "?" buttons from buttonsFor, which
 * looks at the page, the user's policy access and the row count. plus, minus and info each check
 * those rights again, act on the module, a dialog or a `commands` callback for the current page,
 * and refresh afterwards; when a callback is not set, a message says the command is not available.
 */
#include "policies/ui/PolicyPages.h"

#include "clients/ui/ClientLowerPages.h"
#include "clients/ui/GridChoices.h"
#include "controls/DataControl.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/NeoDlg.h"
#include "firm/Configuration.h"
#include "policies/DataModulePolices.h"
#include "policies/ui/PolicyCommands.h"
#include "policies/ui/PolicyDialogs.h"
#include "reference/CodeTables.h"
#include "reference/ui/CodePickerDlg.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAction>
#include <algorithm>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace policies::ui {

using controls::NeoDlgType;
using firm::AccessLevel;

namespace {

// Shows a modal error box with a single OK button; the dialog's result is ignored.
void showError(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

// Same single-button box as showError, shown as information; used for warnings that do not stop
// the action and for unavailable commands.
void showInformation(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Information"), message, {QStringLiteral("OK")}, NeoDlgType::Information, 0,
                            0);
}

// Returns true only when the dialog gives 0, the index of "Oui" in the button list; any other
// result, such as 1 for "Non", counts as a refusal.
bool confirm(const QString &question)
{
    return controls::NeoMessageDlg(QStringLiteral("Confirmation"), question, {QStringLiteral("Oui"), QStringLiteral("Non")},
                                   NeoDlgType::Confirmation, 0, 1)
           == 0;
}

// The object text is spliced into the question, so "la police 123" gives "Êtes-vous sûr de vouloir
// supprimer la police 123 ?"; true only for "Oui".
bool confirmDelete(const QString &object)
{
    return controls::NeoMessageDlg(QStringLiteral("Avertissement"),
                                   QStringLiteral("Êtes-vous sûr de vouloir supprimer ") + object + QStringLiteral(" ?"),
                                   {QStringLiteral("Oui"), QStringLiteral("Non")}, NeoDlgType::Warning, 0, 1)
           == 0;
}

// The policy-number field: the master and detail key of the per-policy cursors, and the field read
// to find the current or selected policy.
const QString NumPolice = QStringLiteral("NUM_POLICE");

}  // namespace

// Gives the button flags for a page from three inputs. Pages without a case, including the hidden
// ones and -1 when there are no tabs, keep Buttons' default values. Example: Receipts with Total
// access and no rows gives {true, true, true, false, true, false}. Every flag that depends on rows
// drops to false until the grid has a line, and ReceiptHistory's first two flags are false
// whatever the access.
PolicyPages::Buttons PolicyPages::buttonsFor(int page, AccessLevel access, int rows)
{
    // full only for Total access, notNone for any level but None, and some when the first grid of
    // the page has rows; rowsOf reports 0 for a closed cursor or a failed count.
    const bool full = access == AccessLevel::Total;
    const bool notNone = access != AccessLevel::None;
    const bool some = rows > 0;
    Buttons b;
    switch (page) {
    case ClientPolicies:
        b = {true, full, true, full, true, true};
        break;
    case Guarantees:
        b = {true, full, true, full && some, false, false};
        break;
    case FreeFields:
    case Pollicitation:
    case DirectDebit:
    case AmendmentHistory:
        break;
    case ReceiptHistory:
        b = {false, false, true, full && some, true, notNone && some};
        break;
    case Amendments:
    case Receipts:
    case Payments:
    case Account:
    case Claims:
        b = {true, full, true, full && some, true, notNone && some};
        break;
    default:
        break;
    }
    return b;
}

// The module is held by reference, so it must outlive this widget; build() creates every page, so
// the grids and owned cursors exist from construction.
PolicyPages::PolicyPages(TDataModulePolices &module, QWidget *parent) : QWidget(parent), m_module(module)
{
    setObjectName(QStringLiteral("PolicyPages"));
    build();
}

// Member destruction frees m_owned only after this body has run, so deleting the tab widget here
// removes every grid while its table still exists.
PolicyPages::~PolicyPages()
{
    // The grids go before the cursors they show.
    delete m_tabs;
    // Nulled so that currentPage() answers -1 if anything still calls in during the rest of the
    // teardown.
    m_tabs = nullptr;
    // The search dialog is parented to the top window, not to this widget, so it is deleted here
    // only when it still exists.
    if (m_historySearch)
        delete m_historySearch;
}

// Creates a cursor on database.table, ordered by the index named `order` and linked as a detail of
// the policy cursor through masterField and detailField, so it follows the current policy. This
// object keeps ownership in m_owned, and the returned pointer stays valid as long as this object
// does. The cursor is created closed as far as this code goes: pageShown opens it.
store::Table *PolicyPages::ownTable(const QString &database, const QString &table, const QString &order,
                                   const QString &masterField, const QString &detailField)
{
    auto t = std::make_unique<store::Table>(m_module.database(), database, table);
    t->setIndexName(order);
    t->setMaster(&m_module.polices(), masterField, detailField);
    // Read-only lists: what changes them goes through the dialogs and their routines.
    t->beforePost = [](store::Table &) {
        throw store::refusal(QStringLiteral("Cette liste se modifie par ses boutons."));
    };
    // Deleting through the same cursor throws the same refusal as posting.
    t->beforeDelete = t->beforePost;
    store::Table *raw = t.get();
    m_owned.push_back(std::move(t));
    return raw;
}

// Wraps the (field, title) pairs into grid columns and names the grid "Grille" + page + "_" + its
// index on that page, so the Receipts page's second grid ends in "_1".
controls::DbGrid *PolicyPages::addGrid(int page, store::Table *table, const QList<QPair<QString, QString>> &columns,
                                       QWidget *parent)
{
    QList<controls::GridColumn> cols;
    for (const auto &c : columns)
        cols.append({c.first, c.second, 0});
    auto *grid = new controls::DbGrid(table, cols, parent);
    grid->setObjectName(QStringLiteral("Grille%1_%2").arg(page).arg(m_views[page].grids.size()));
    grid->horizontalHeader()->setDefaultSectionSize(72);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    m_views[page].grids.push_back(grid);
    // A table is recorded once per page even when several grids show it; the page's tables list is
    // what pageShown opens and closes and what refresh re-reads.
    if (std::find(m_views[page].tables.begin(), m_views[page].tables.end(), table) == m_views[page].tables.end())
        m_views[page].tables.push_back(table);
    return grid;
}

// The tabs are added in the order of the page constants: the tab index is used as the page number
// everywhere (currentPage, pageShown, setTabVisible), so inserting or moving a tab shifts every
// page.
void PolicyPages::build()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlPolices"));
    m_tabs->addTab(buildPoliciesPage(), QStringLiteral("Ttes les pol."));
    m_tabs->addTab(buildGuaranteesPage(), QStringLiteral("Garanties"));
    m_tabs->addTab(buildFreeFieldsPage(), QStringLiteral("Ecran +"));
    // Pollicitation and "Hist. Avts" are empty widgets kept only to hold their indexes; both are
    // hidden below.
    m_tabs->addTab(new QWidget(this), QStringLiteral("Pollicit."));
    m_tabs->addTab(buildDirectDebitPage(), QStringLiteral("Prélèvemt"));
    m_tabs->addTab(buildAmendmentsPage(), QStringLiteral("Avenants"));
    m_tabs->addTab(new QWidget(this), QStringLiteral("Hist. Avts"));
    m_tabs->addTab(buildReceiptsPage(), QStringLiteral("Quit."));
    m_tabs->addTab(buildHistoryPage(), QStringLiteral("Hist Quit."));
    m_tabs->addTab(buildPaymentsPage(), QStringLiteral("Règlmts"));
    m_tabs->addTab(buildAccountPage(), QStringLiteral("Compte"));
    m_tabs->addTab(buildClaimsPage(), QStringLiteral("Sinistres"));
    m_tabs->setTabVisible(Pollicitation, false);
    m_tabs->setTabVisible(AmendmentHistory, false);

    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("ButtonNouv"));
    m_minus = new QPushButton(QStringLiteral("-"), this);
    m_minus->setObjectName(QStringLiteral("ButtonSuppr"));
    m_info = new QPushButton(QStringLiteral("?"), this);
    m_info->setObjectName(QStringLiteral("ButtonInfo"));
    m_letter = new QPushButton(QStringLiteral("@"), this);
    m_letter->setObjectName(QStringLiteral("ButtonCourrier"));
    m_letter->setToolTip(QStringLiteral("Nouveau courrier"));
    // The four buttons are shared by every page; updateButtons shows, hides and enables them
    // according to the current page.
    for (QPushButton *b : {m_plus, m_minus, m_info, m_letter})
        b->setFixedWidth(28);

    // The "Rechercher" action only reaches the user as the tab bar's context menu, which pageShown
    // installs on the ReceiptHistory page; the dialog is created on first use and reused
    // afterwards.
    m_search = new QAction(QStringLiteral("Rechercher"), this);
    m_search->setObjectName(QStringLiteral("MenuRechercher"));
    connect(m_search, &QAction::triggered, this, [this] {
        if (!m_historySearch)
            m_historySearch = new TResRechComptaRDlg(m_module.database(), window());
        m_historySearch->exec();
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QPushButton *b : {m_plus, m_minus, m_info, m_letter})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(m_plus, &QPushButton::clicked, this, &PolicyPages::plus);
    connect(m_minus, &QPushButton::clicked, this, &PolicyPages::minus);
    connect(m_info, &QPushButton::clicked, this, &PolicyPages::info);
    connect(m_letter, &QPushButton::clicked, this, &PolicyPages::letter);
    connect(m_tabs, &QTabWidget::currentChanged, this, &PolicyPages::pageShown);
    // When the policy cursor moves while the pages are visible, the free-field captions are
    // re-read because they depend on the policy's family, and the buttons are updated because the
    // current policy and the row counts change.
    connect(&m_module.polices(), &store::Table::currentChanged, this, [this] {
        if (!isVisible())
            return;
        if (currentPage() == FreeFields)
            reloadCaptions();
        updateButtons();
    });
    // The tab widget signalled the first tab before the currentChanged connection existed, so the
    // first page's cursors are opened and refreshed explicitly here.
    pageShown(m_tabs->currentIndex());
}

// Lists the client's policies from the module's clientPolicies cursor; a title click orders it and
// a double click makes the clicked policy current.
QWidget *PolicyPages::buildPoliciesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    store::Table *policies = &m_module.clientPolicies();
    controls::DbGrid *grid = addGrid(ClientPolicies, policies,
                                     {{QStringLiteral("NUM_POLICE"), QStringLiteral("N° police")},
                                      {QStringLiteral("FAMILLE_PRODUIT"), QStringLiteral("Famille")},
                                      {QStringLiteral("COMPAGNIE"), QStringLiteral("Cie")},
                                      {QStringLiteral("MRQ_BIEN"), QStringLiteral("Marque / Bien")},
                                      {QStringLiteral("RISQUE"), QStringLiteral("Risque")},
                                      {QStringLiteral("SITUATION"), QStringLiteral("Situation")},
                                      {QStringLiteral("DATE_EFFET"), QStringLiteral("Effet")},
                                      {QStringLiteral("FRACTION"), QStringLiteral("Fr")},
                                      {QStringLiteral("PRIME_TTC_FRA"), QStringLiteral("Prime")}},
                                     page);
    // The client's policy list is the module's: it stays open with the policy cursor.
    m_views[ClientPolicies].tables.clear();
    // Titles that show, underlined, the one ordering the list (shared with the client window).
    QList<int> widths;
    // Widths are read before the SortTitles header replaces the grid's header and are written back
    // after it, so the columns keep the sizes they had.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        widths << grid->columnWidth(c);
    auto *titles = new clients::ui::SortTitles(grid);
    grid->setHorizontalHeader(titles);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths.at(c));
    titles->setCursor(Qt::PointingHandCursor);
    // Every title click goes to orderClientPolicies; only "N° police", "Effet" and "Situation"
    // change anything there.
    connect(titles, &QHeaderView::sectionClicked, this,
            [this, grid](int section) { orderClientPolicies(grid->fieldAt(section)); });
    // The module starts in policy-number order; refresh() follows another title.
    underlineClientPolicies(grid, m_policyListTitle);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { info(); });
    layout->addWidget(grid);
    return page;
}

// The client's policies by "N° police", "Effet" or "Situation", the title underlined; the
// client window's policies page follows the same title.
void PolicyPages::orderClientPolicies(const QString &field)
{
    // The grid is looked up first; it is null only if the policies page has no grid.
    controls::DbGrid *list = grid(ClientPolicies);
    using Order = TDataModulePolices::ClientPolicyOrder;
    // A field outside the three orders returns before anything changes. A store error also leaves
    // the order and the underlined title as they were.
    try {
        if (field == QLatin1String("NUM_POLICE"))
            m_module.setClientPoliciesOrder(Order::ByNumber);
        else if (field == QLatin1String("DATE_EFFET"))
            m_module.setClientPoliciesOrder(Order::ByEffectDate);
        else if (field == QLatin1String("SITUATION"))
            m_module.setClientPoliciesOrder(Order::BySituation);
        else
            return;
    } catch (const store::StoreError &e) {
        showError(e.text());
        return;
    }
    // The title is recorded here and shared with the client window only once the module has
    // accepted the order. Example: a click on "Effet" gives DATE_EFFET, ByEffectDate, and
    // DATE_EFFET as the shared title.
    m_policyListTitle = field;
    clients::ui::setPolicyListTitle(field);
    if (list)
        underlineClientPolicies(list, field);
}

// Does nothing unless the grid's header is a SortTitles; otherwise it underlines the column whose
// field matches, so an unknown field underlines nothing.
void PolicyPages::underlineClientPolicies(controls::DbGrid *list, const QString &field)
{
    auto *titles = list ? qobject_cast<clients::ui::SortTitles *>(list->horizontalHeader()) : nullptr;
    if (!titles)
        return;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        if (list->fieldAt(c) == field)
            titles->setUnderlined(c);
}

// Edits the module's guarantee cursor directly in the grid; the "Garantie" column is picked from
// the guarantee code list.
QWidget *PolicyPages::buildGuaranteesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    store::Table *guarantees = &m_module.garanties();
    controls::DbGrid *grid = addGrid(Guarantees, guarantees,
                                     {{QStringLiteral("CODE_GAR"), QStringLiteral("Garantie")},
                                      {QStringLiteral("MONTANT"), QStringLiteral("Montant")},
                                      {QStringLiteral("FRANCHISE"), QStringLiteral("Franchise")}},
                                     page);
    // The guarantee cursor belongs to the module, so it is kept out of the page's tables:
    // pageShown never closes it, and refresh re-reads it explicitly.
    m_views[Guarantees].tables.clear();
    grid->setEditable(true);
    // "Garantie" is chosen from the guarantee codes (the list is read when the page shows).
    const store::FieldDef *code = guarantees->def().field(QStringLiteral("CODE_GAR"));
    // Created with no choices; refresh fills them each time this page is refreshed. The entry
    // width follows CODE_GAR's field width, or 0 when the definition has no such field.
    m_guaranteeCodes = new clients::ui::ChoiceDelegate({}, false, true, code ? code->width : 0, grid);
    grid->setItemDelegateForColumn(0, m_guaranteeCodes);
    // The "Garantie" title opens the guarantee list on the code of the current row.
    grid->horizontalHeader()->setSectionsClickable(true);
    // Acts only on the first title, and only when the guarantee cursor is open and has a current
    // row (bookmark 0 or more); the picker is created once, with the top window as parent.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        store::Table &g = m_module.garanties();
        if (section != 0 || !g.isOpen() || g.bookmark() < 0)
            return;
        if (!m_picker)
            m_picker = new reference::CodePickerDlg(m_module.database(), window());
        try {
            m_picker->execute(reference::CodeList::Guarantees, g, QStringLiteral("CODE_GAR"));
        } catch (const store::StoreError &e) {
            showError(e.text());
        }
        // Refreshes whether the picker succeeded or raised an error, so the grid always shows what
        // the table now holds.
        refresh();
    });
    layout->addWidget(grid);
    m_addGuarantees = new QPushButton(QStringLiteral("Ajouter les garanties"), page);
    m_addGuarantees->setObjectName(QStringLiteral("ButtonAjouterGaranties"));
    layout->addWidget(m_addGuarantees, 0, Qt::AlignLeft);
    // Does nothing without a current policy; the dialog gets the policy number and its product
    // family, and the page is re-read after it closes.
    connect(m_addGuarantees, &QPushButton::clicked, this, [this] {
        const QString policy = currentPolicyNumber();
        if (policy.isEmpty())
            return;
        TGarantiesDlg dialog(m_module.database(), policy, m_module.polices().text(QStringLiteral("FAMILLE_PRODUIT")),
                             window());
        dialog.exec();
        refresh();
    });
    return page;
}

// Puts the free policy fields in a grid of nine rows, each field with its caption on its left; the
// edits write to the policy cursor.
QWidget *PolicyPages::buildFreeFieldsPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    const QStringList fields = firm::policyLabelFields();
    for (int i = 0; i < fields.size(); ++i) {
        // Nine fields per column pair. Example: the field at index 10 goes to row 1, caption in
        // column 2 and edit in column 3.
        const int row = i % 9;
        const int column = (i / 9) * 2;
        auto *caption = new QLabel(fields.at(i), page);
        caption->setObjectName(QStringLiteral("Label") + fields.at(i));
        m_freeCaptions.push_back(caption);
        auto *edit = new controls::TDBEditKest(&m_module.polices(), fields.at(i), page);
        edit->setObjectName(QStringLiteral("DB") + fields.at(i));
        grid->addWidget(caption, row, column);
        grid->addWidget(edit, row, column + 1);
    }
    return page;
}

// Called when the free-fields page is refreshed or when the policy moves while that page is shown.
void PolicyPages::reloadCaptions()
{
    const QStringList fields = firm::policyLabelFields();
    firm::PolicyLabels labels;
    try {
        labels = firm::readPolicyLabels(m_module.database(), m_module.polices().text(QStringLiteral("FAMILLE_PRODUIT")));
    } catch (const store::StoreError &) {
        // Without captions the fields keep their names.
    }
    // Bounded by both lists; an empty caption, which is also what a failed read leaves, falls back
    // to the field's own name.
    for (size_t i = 0; i < m_freeCaptions.size() && int(i) < fields.size(); ++i) {
        const QString caption = labels.caption(fields.at(int(i)));
        m_freeCaptions[i]->setText(caption.isEmpty() ? fields.at(int(i)) : caption);
    }
}

// Shows the policy's bank and account number as read-only edits on the policy cursor; the
// stretches keep both rows in the top-left corner.
QWidget *PolicyPages::buildDirectDebitPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    const auto shown = [this, page](const QString &field) {
        auto *e = new controls::TDBEditKest(&m_module.polices(), field, page);
        e->setObjectName(QStringLiteral("DBPRELEV_") + field);
        e->setProperty("tag", 1);
        e->setDataReadOnly(true);
        return e;
    };
    grid->addWidget(new QLabel(QStringLiteral("Banque"), page), 0, 0);
    grid->addWidget(shown(QStringLiteral("BANQUE")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("N° de compte"), page), 1, 0);
    grid->addWidget(shown(QStringLiteral("NUM_COMPTE")), 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget *PolicyPages::buildAmendmentsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    controls::DbGrid *grid = addGrid(Amendments, &m_module.avenants(),
                                     {{QStringLiteral("NUM_MVT"), QStringLiteral("N°")},
                                      {QStringLiteral("CODE_SITUATION"), QStringLiteral("Code sit.")},
                                      {QStringLiteral("LIB_SITUATION"), QStringLiteral("Libellé sit.")},
                                      {QStringLiteral("CODE_MVT"), QStringLiteral("Code mvt")},
                                      {QStringLiteral("LIBELLE"), QStringLiteral("Commentaires")},
                                      {QStringLiteral("DATE_EFFET"), QStringLiteral("Date d'effet")},
                                      {QStringLiteral("RISQUE"), QStringLiteral("Risque")}},
                                     page);
    // As with guarantees, the module's amendment cursor is kept out of the page's tables and
    // refreshed explicitly by refresh.
    m_views[Amendments].tables.clear();
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { openAmendment(); });
    layout->addWidget(grid);
    return page;
}

// Two lists on two separate COMPTA cursors: the top one follows the policy by NUM_POLICE, newest
// due date first, and the bottom one lists every receipt of the policy's account by NUM_COMPTE.
QWidget *PolicyPages::buildReceiptsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("NUM_SERIE"), QStringLiteral("Numéro")},   {QStringLiteral("NUM_POLICE"), QStringLiteral("N° police")},
        {QStringLiteral("CODE"), QStringLiteral("Code")},          {QStringLiteral("CIE"), QStringLiteral("Cie")},
        {QStringLiteral("ECHEANCE"), QStringLiteral("Echéance")},  {QStringLiteral("CONFIE"), QStringLiteral("Conf")},
        {QStringLiteral("TOTAL_CIE"), QStringLiteral("Total Cie")}, {QStringLiteral("FRAIS_CBT"), QStringLiteral("Fr Dos")},
        {QStringLiteral("FRAIS_QIT"), QStringLiteral("Fr Quit")},  {QStringLiteral("POL1"), QStringLiteral("Pollicit")},
        {QStringLiteral("TOT_DEBIT"), QStringLiteral("Total Cbt")}, {QStringLiteral("NET_CLIENT"), QStringLiteral("Reste Dû")},
        {QStringLiteral("CIO_TOT"), QStringLiteral("Cios")},       {QStringLiteral("SITUATION"), QStringLiteral("Sit")}};
    store::Table *ofPolicy = ownTable(QStringLiteral("compta"), QStringLiteral("COMPTA"),
                                      QStringLiteral("IDX_POLICE_ECHEANCE_DESC"), NumPolice, NumPolice);
    store::Table *ofClient = ownTable(QStringLiteral("compta"), QStringLiteral("COMPTA"),
                                      QStringLiteral("IDX_COMPTE_POL_ECH_DESC"), QStringLiteral("NUM_COMPTE"),
                                      QStringLiteral("NUM_COMPTE"));
    controls::DbGrid *first = addGrid(Receipts, ofPolicy, columns, page);
    connect(first, &QAbstractItemView::doubleClicked, this, [this] { info(); });
    layout->addWidget(first, 1);
    layout->addWidget(new QLabel(QStringLiteral("Toutes les quittances "), page));
    controls::DbGrid *second = addGrid(Receipts, ofClient, columns, page);
    second->horizontalHeader()->setSectionsClickable(true);
    // Clicking "N° police" or "Echéance" on the bottom list switches its cursor between
    // policy-then-due-date and due-date order; other titles are ignored. Both captured pointers
    // live as long as this object.
    connect(second->horizontalHeader(), &QHeaderView::sectionClicked, this, [ofClient, second](int section) {
        const QString field = second->fieldAt(section);
        if (field == QLatin1String("NUM_POLICE"))
            ofClient->setIndexName(QStringLiteral("IDX_COMPTE_POL_ECH_DESC"));
        else if (field == QLatin1String("ECHEANCE"))
            ofClient->setIndexName(QStringLiteral("IDX_COMPTE_ECHEANCE_DESC"));
    });
    // The bottom list opens through openFromSecondList, because info() reads the selection of the
    // page's first grid only.
    connect(second, &QAbstractItemView::doubleClicked, this, [this] { openFromSecondList(); });
    layout->addWidget(second, 1);
    return page;
}

// Shows the policy's archived receipts from COMPTAR, newest due date first; its "-" and "?" act on
// this list.
QWidget *PolicyPages::buildHistoryPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    store::Table *history = ownTable(QStringLiteral("compta"), QStringLiteral("COMPTAR"),
                                     QStringLiteral("IDX_POLICE_ECHEANCE_DESC"), NumPolice, NumPolice);
    controls::DbGrid *grid = addGrid(ReceiptHistory, history,
                                     {{QStringLiteral("NUM_SERIE"), QStringLiteral("Numéro")},
                                      {QStringLiteral("NUM_POLICE"), QStringLiteral("N° police")},
                                      {QStringLiteral("CODE"), QStringLiteral("Code")},
                                      {QStringLiteral("CIE"), QStringLiteral("Cie")},
                                      {QStringLiteral("ECHEANCE"), QStringLiteral("Echéance")},
                                      {QStringLiteral("TOT_DEBIT"), QStringLiteral("Total Cbt")},
                                      {QStringLiteral("TOTAL_CIE"), QStringLiteral("Total Cie")},
                                      {QStringLiteral("FRAIS_CBT"), QStringLiteral("Fr Dos")},
                                      {QStringLiteral("FRAIS_QIT"), QStringLiteral("Fr Quit")},
                                      {QStringLiteral("POL1"), QStringLiteral("Pollicit")},
                                      {QStringLiteral("REGL_A_CIE"), QStringLiteral("Régl. à Cie")},
                                      {QStringLiteral("DAT_REG_CIE"), QStringLiteral("Date")},
                                      {QStringLiteral("NSB"), QStringLiteral("Bord")}},
                                     page);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { info(); });
    layout->addWidget(grid);
    return page;
}

// Lists the payments of the policy's account, newest first by index name, with a button for those
// of the current policy alone.
QWidget *PolicyPages::buildPaymentsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Tous les règlements :"), page));
    store::Table *payments = ownTable(QStringLiteral("compta"), QStringLiteral("PAIEMENT"),
                                      QStringLiteral("IDX_NUM_COMPTE_D"), QStringLiteral("NUM_COMPTE"),
                                      QStringLiteral("NUM_COMPTE"));
    // Hides every line whose CODE, trimmed, is "QT" in any case; for example " qt " is hidden.
    payments->setFilterCallback([](const store::Table &t) {
        return t.text(QStringLiteral("CODE")).trimmed().compare(QStringLiteral("QT"), Qt::CaseInsensitive) != 0;
    });
    payments->setFiltered(true);
    controls::DbGrid *grid = addGrid(Payments, payments,
                                     {{QStringLiteral("DATE_REGL"), QStringLiteral("Date")},
                                      {QStringLiteral("DEBIT"), QStringLiteral("Débit")},
                                      {QStringLiteral("CREDIT"), QStringLiteral("Crédit")},
                                      {QStringLiteral("LIBELLE"), QStringLiteral("Libellé")},
                                      {QStringLiteral("REGLEMT"), QStringLiteral("Moyen")},
                                      {QStringLiteral("PAYEUR"), QStringLiteral("Payeur")},
                                      {QStringLiteral("SITUATION"), QStringLiteral("Sit")},
                                      {QStringLiteral("VALIDE"), QStringLiteral("Valid")},
                                      {QStringLiteral("DATEVALID"), QStringLiteral("Date valid")},
                                      {QStringLiteral("REMIS"), QStringLiteral("Remis")},
                                      {QStringLiteral("DATEREM"), QStringLiteral("Date remis")}},
                                     page);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { info(); });
    layout->addWidget(grid, 1);
    m_policyPayments = new QPushButton(QStringLiteral("Règlements de la police actuelle"), page);
    m_policyPayments->setObjectName(QStringLiteral("ButtonReglementsPolice"));
    layout->addWidget(m_policyPayments, 0, Qt::AlignLeft);
    // Needs a current policy; the dialog gets the account number and the policy number, and
    // nothing is refreshed after it.
    connect(m_policyPayments, &QPushButton::clicked, this, [this] {
        const QString policy = currentPolicyNumber();
        if (policy.isEmpty())
            return;
        TRegPolActuDlg dialog(m_module.database(), m_module.polices().text(QStringLiteral("NUM_COMPTE")), policy,
                              window());
        dialog.exec();
    });
    return page;
}

// Shows the account's totals from NCOMPTE beside the account's deposits from ACOMPTES, both linked
// to the policy by NUM_COMPTE.
QWidget *PolicyPages::buildAccountPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *account = new QGroupBox(QStringLiteral("Compte"), page);
    auto *form = new QGridLayout(account);
    store::Table *ncompte = ownTable(QStringLiteral("compta"), QStringLiteral("NCOMPTE"), QStringLiteral("ORD_NUM_COMPTE"),
                                     QStringLiteral("NUM_COMPTE"), QStringLiteral("NUM_COMPTE"));
    // NCOMPTE has no grid, so addGrid never records it; it is added by hand so that pageShown
    // opens and closes it with this page.
    m_views[Account].tables.push_back(ncompte);
    // Captions are UTF-8 because they hold accented letters; field names are plain ASCII and read
    // as Latin-1.
    const struct {
        const char *caption;
        const char *field;
    } rows[] = {{"N° Compte", "NUM_COMPTE"}, {"Total Débits", "DEBIT"}, {"Total Crédits", "CREDIT"}, {"Solde", "SOLDE"}};
    int row = 0;
    for (const auto &r : rows) {
        form->addWidget(new QLabel(QString::fromUtf8(r.caption), account), row, 0);
        auto *e = new controls::TDBEditKest(ncompte, QString::fromLatin1(r.field), account);
        e->setObjectName(QStringLiteral("DBNCOMPTE_") + QString::fromLatin1(r.field));
        e->setProperty("tag", 1);
        e->setDataReadOnly(true);
        form->addWidget(e, row++, 1);
    }
    form->setRowStretch(row, 1);
    layout->addWidget(account);
    auto *deposits = new QGroupBox(QStringLiteral("Acomptes"), page);
    auto *depositLayout = new QVBoxLayout(deposits);
    store::Table *acomptes = ownTable(QStringLiteral("compta"), QStringLiteral("ACOMPTES"),
                                      QStringLiteral("ORD_NUM_COMPTE_DATE_REG"), QStringLiteral("NUM_COMPTE"),
                                      QStringLiteral("NUM_COMPTE"));
    controls::DbGrid *grid = addGrid(Account, acomptes,
                                     {{QStringLiteral("NUM_SERIE"), QStringLiteral("Numéro")},
                                      {QStringLiteral("DATE_REG"), QStringLiteral("Date")},
                                      {QStringLiteral("NUM_POLICE"), QStringLiteral("N° police")},
                                      {QStringLiteral("MONTANT"), QStringLiteral("Montant")},
                                      {QStringLiteral("SITUATION"), QStringLiteral("Sit")},
                                      {QStringLiteral("CHQ_BANQ"), QStringLiteral("Chèque / banque")}},
                                     deposits);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { info(); });
    depositLayout->addWidget(grid);
    layout->addWidget(deposits, 1);
    return page;
}

// Two lists on two SINISTRES cursors: the top one holds the policy's claims by NUM_POLICE, the
// bottom one every claim of the policy's client by NUM_CLIENT.
QWidget *PolicyPages::buildClaimsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("NUM_SINISTRE"), QStringLiteral("Numéro")}, {QStringLiteral("DATE_SIN"), QStringLiteral("Date")},
        {QStringLiteral("NATURE_SIN"), QStringLiteral("Nature")},   {QStringLiteral("RISQUE"), QStringLiteral("Risque")},
        {QStringLiteral("COMPAGNIE"), QStringLiteral("Cie")},       {QStringLiteral("NUM_POLICE"), QStringLiteral("N° police")},
        {QStringLiteral("COUT"), QStringLiteral("Coût")},           {QStringLiteral("SITUATION"), QStringLiteral("Sit")},
        {QStringLiteral("RESPONSABLE"), QStringLiteral("Resp")}};
    store::Table *ofPolicy = ownTable(QStringLiteral("sinistres"), QStringLiteral("SINISTRES"),
                                      QStringLiteral("ORD_NUM_POLICE"), NumPolice, NumPolice);
    store::Table *ofClient = ownTable(QStringLiteral("sinistres"), QStringLiteral("SINISTRES"),
                                      QStringLiteral("IDX_CLIENT_DATE_EFFET"), QStringLiteral("NUM_CLIENT"),
                                      QStringLiteral("NUM_CLIENT"));
    controls::DbGrid *first = addGrid(Claims, ofPolicy, columns, page);
    connect(first, &QAbstractItemView::doubleClicked, this, [this] { info(); });
    layout->addWidget(first, 1);
    layout->addWidget(new QLabel(QStringLiteral("Tous Sinistres "), page));
    controls::DbGrid *second = addGrid(Claims, ofClient, columns, page);
    connect(second, &QAbstractItemView::doubleClicked, this, [this] { openFromSecondList(); });
    layout->addWidget(second, 1);
    return page;
}

// Returns null for a page or index out of range, and for pages that have no grid, such as
// FreeFields or DirectDebit.
controls::DbGrid *PolicyPages::grid(int page, int which) const
{
    if (page < 0 || page >= PageCount || which < 0 || size_t(which) >= m_views[page].grids.size())
        return nullptr;
    return m_views[page].grids[size_t(which)];
}

// The table shown by that grid, or null when there is no such grid.
store::Table *PolicyPages::table(int page, int which) const
{
    controls::DbGrid *g = grid(page, which);
    return g ? g->table() : nullptr;
}

// Null until "Rechercher" has been used once.
TResRechComptaRDlg *PolicyPages::historySearch() const { return m_historySearch.data(); }

// -1 once the tab widget is gone, which makes refresh return early and buttonsFor fall to its
// default.
int PolicyPages::currentPage() const { return m_tabs ? m_tabs->currentIndex() : -1; }

// QTabWidget sends no change signal when the page is already current, so pageShown is called
// directly to re-read it.
void PolicyPages::showPage(int page)
{
    if (m_tabs->currentIndex() == page)
        pageShown(page);
    else
        m_tabs->setCurrentIndex(page);
}

// Only the shown page's own cursors are open: the others read nothing while the policy
// moves.
void PolicyPages::pageShown(int page)
{
    // The search action and its context menu are removed on every page change and given back only
    // on ReceiptHistory.
    m_tabs->setContextMenuPolicy(Qt::NoContextMenu);
    m_tabs->removeAction(m_search);
    try {
        // Closes the other pages' cursors before opening this page's own. A store error stops the
        // loops, so some cursors may stay closed; the error is shown and the page is still
        // refreshed.
        for (int p = 0; p < PageCount; ++p)
            if (p != page)
                for (store::Table *t : m_views[p].tables)
                    if (t->isOpen())
                        t->close();
        for (store::Table *t : m_views[page].tables)
            if (!t->isOpen())
                t->open();
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
    m_shown = page;
    if (page == ReceiptHistory) {
        m_tabs->addAction(m_search);
        m_tabs->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    refresh();
}

void PolicyPages::refresh()
{
    const int page = currentPage();
    if (page < 0)
        return;
    // The guarantee codes are read again on each refresh of that page, highest ORDRE first, then
    // by code, each one trimmed.
    if (page == Guarantees && m_guaranteeCodes) {
        try {
            QStringList codes;
            QSqlQuery q = m_module.database().exec(
                QStringLiteral("SELECT CODE FROM codes.LISTE_GARANTIES ORDER BY ORDRE DESC, CODE"));
            while (q.next())
                codes << q.value(0).toString().trimmed();
            m_guaranteeCodes->setChoices(codes);
        } catch (const store::StoreError &e) {
            showError(e.text());
        }
    }
    // If the client window has changed the shared title meanwhile, the list adopts that order
    // before it is re-read.
    if (page == ClientPolicies && m_policyListTitle != clients::ui::policyListTitle())
        orderClientPolicies(clients::ui::policyListTitle());
    try {
        // These three pages show module cursors that are not in their tables lists, so their first
        // grid's cursor is refreshed here.
        if (page == ClientPolicies || page == Guarantees || page == Amendments) {
            store::Table *t = table(page);
            if (t && t->isOpen())
                t->refresh();
        }
        for (store::Table *t : m_views[page].tables)
            if (t->isOpen())
                t->refresh();
        if (page == FreeFields)
            reloadCaptions();
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
    // Applied again after the re-read so the title underlined matches the order in use.
    if (page == ClientPolicies)
        underlineClientPolicies(grid(ClientPolicies), m_policyListTitle);
    updateButtons();
}

int PolicyPages::rowsOf(int page)
{
    // Counts only the page's first grid; 0 for pages without a grid, for a closed cursor, or when
    // the count fails.
    store::Table *t = table(page);
    if (!t || !t->isOpen())
        return 0;
    try {
        return t->recordCount();
    } catch (const store::StoreError &) {
        return 0;
    }
}

// Hides and disables the three buttons by buttonsFor; the add-guarantees, policy-payments and
// letter buttons instead need a current policy, and adding guarantees also needs the right to
// write policies.
void PolicyPages::updateButtons()
{
    const int page = currentPage();
    const Buttons b = buttonsFor(page, firm::session().currentUser.policies, rowsOf(page));
    m_plus->setVisible(b.plusShown);
    m_plus->setEnabled(b.plusEnabled);
    m_minus->setVisible(b.minusShown);
    m_minus->setEnabled(b.minusEnabled);
    m_info->setVisible(b.infoShown);
    m_info->setEnabled(b.infoEnabled);
    const bool hasPolicy = !currentPolicyNumber().isEmpty();
    m_addGuarantees->setEnabled(hasPolicy && firm::session().currentUser.canWritePolicies());
    m_policyPayments->setEnabled(hasPolicy);
    m_letter->setEnabled(hasPolicy);
}

// Empty when the policy cursor is closed or has no current row (bookmark below 0); callers treat
// empty as "no policy".
QString PolicyPages::currentPolicyNumber() const
{
    const store::Table &p = m_module.polices();
    if (!p.isOpen() || p.bookmark() < 0)
        return {};
    return p.text(NumPolice);
}

// Without a current policy, falls back to the module's client that has no policy yet, so "+" can
// still create one for that client.
int PolicyPages::currentClient() const
{
    const store::Table &p = m_module.polices();
    if (!p.isOpen() || p.bookmark() < 0)
        return m_module.clientWithoutPolicy();
    return p.integer(QStringLiteral("NUM_CLIENT"));
}

// The field of the current row of the page's grid `which`, or empty. A numeric field converted
// with toInt() then gives 0.
QString PolicyPages::selected(int page, const QString &field, int which) const
{
    store::Table *t = table(page, which);
    if (!t || !t->isOpen() || t->bookmark() < 0)
        return {};
    return t->text(field);
}

void PolicyPages::unavailable()
{
    showInformation(QStringLiteral("Cette commande n'est pas disponible depuis la fiche police."));
}

// Each button checks the rights again: a hidden or disabled button is not the only guard.
void PolicyPages::plus()
{
    const int page = currentPage();
    const Buttons b = buttonsFor(page, firm::session().currentUser.policies, rowsOf(page));
    if (!b.plusShown || !b.plusEnabled)
        return;
    // Pending edits in the window are written first, so the command reads the policy as it is on
    // screen.
    controls::writePendingEntries(window());
    const QString policy = currentPolicyNumber();
    switch (page) {
    case ClientPolicies:
        // A non-empty result means a policy was created, and the window is told to show the
        // current policy.
        if (!createPolicyCommand(m_module.database(), CreationOrigin::PolicyScreen, currentClient(), policy, &m_module,
                                 window())
                 .isEmpty())
            Q_EMIT policyShown();
        break;
    case Guarantees: {
        if (policy.isEmpty())
            return;
        // Inserts and posts a guarantee row carrying only the policy number; on failure the insert
        // is cancelled so the cursor is not left in insert state.
        store::Table &g = m_module.garanties();
        try {
            g.insert();
            g.setValue(NumPolice, policy);
            g.post();
        } catch (const store::StoreError &e) {
            g.cancel();
            showError(e.text());
        }
        break;
    }
    case Amendments:
        addAmendment();
        break;
    case Receipts:
        if (policy.isEmpty())
            return;
        // Each page command is an optional callback; an unset one shows the unavailable message
        // instead of acting.
        if (!commands.newReceipt)
            return unavailable();
        commands.newReceipt(policy, m_module.isNewPolicy());
        break;
    case Payments:
        if (!commands.newSettlement)
            return unavailable();
        commands.newSettlement(currentClient());
        break;
    case Account:
        if (!commands.newDeposit)
            return unavailable();
        commands.newDeposit(currentClient(), policy);
        break;
    case Claims:
        if (policy.isEmpty())
            return;
        if (!commands.newClaim)
            return unavailable();
        // A policy whose situation is not "ENCO" only gets a warning; the claim is still created
        // if the user confirms.
        if (m_module.polices().text(QStringLiteral("SITUATION")) != QLatin1String("ENCO"))
            showInformation(QStringLiteral("ATTENTION !!! La police n'est pas En cours "));
        if (!confirm(QStringLiteral("Etes-vous sûr de vouloir créer un nouveau sinistre pour cette police ?")))
            return;
        commands.newClaim(policy);
        break;
    default:
        return;
    }
    // Reached only when the page's action ran; the early returns above skip the refresh.
    refresh();
}

void PolicyPages::minus()
{
    const int page = currentPage();
    const Buttons b = buttonsFor(page, firm::session().currentUser.policies, rowsOf(page));
    if (!b.minusShown || !b.minusEnabled)
        return;
    controls::writePendingEntries(window());
    try {
        switch (page) {
        case ClientPolicies: {
            // Reads the policy selected in the client's list, which may differ from the window's
            // current policy.
            const QString number = selected(ClientPolicies, NumPolice);
            if (!commands.deletePolicy)
                return unavailable();
            if (number.isEmpty() || !confirmDelete(QStringLiteral("la police ") + number))
                return;
            // Where the window goes afterwards: the policy the client's list stands on,
            // else the one before the deleted one in the policy file.
            const bool wasCurrent = number.compare(currentPolicyNumber(), Qt::CaseInsensitive) == 0;
            store::Table &all = m_module.polices();
            QString neighbour;
            if (wasCurrent) {
                // Looks for the previous policy, else the next one, then returns to the deleted
                // policy's position. Example: with A, B, C in order, deleting B gives A, and
                // deleting A gives B.
                const qint64 at = all.bookmark();
                if (all.prior())
                    neighbour = all.text(NumPolice);
                else if (all.gotoBookmark(at) && all.next())
                    neighbour = all.text(NumPolice);
                all.gotoBookmark(at);
            }
            // Nothing else happens when the delete command reports failure.
            if (!commands.deletePolicy(number))
                return;
            if (wasCurrent) {
                store::Table &list = m_module.clientPolicies();
                list.refresh();
                // After the client's list is re-read, the window moves to the row that list stands
                // on, else to the neighbour found before; with neither, the policy file itself is
                // refreshed.
                QString next = list.isEmpty() ? neighbour : list.text(NumPolice);
                if (!next.isEmpty())
                    m_module.showPolicy(next);
                else
                    all.refresh();
                Q_EMIT policyShown();
            }
            break;
        }
        case Guarantees: {
            store::Table &g = m_module.garanties();
            if (!confirmDelete(QStringLiteral("la garantie ") + g.text(QStringLiteral("CODE_GAR"))))
                return;
            // Guarantees and amendments are removed directly through the module's cursors, not
            // through an owned read-only cursor.
            g.remove();
            break;
        }
        case Amendments: {
            store::Table &a = m_module.avenants();
            if (!confirmDelete(QStringLiteral("l'avenant ") + a.text(QStringLiteral("NUM_MVT"))))
                return;
            a.remove();
            break;
        }
        case Receipts:
            if (!commands.deleteReceipt)
                return unavailable();
            commands.deleteReceipt(selected(Receipts, QStringLiteral("NUM_SERIE")).toInt());
            // The bottom, client-wide receipt list is re-read and put back on its first row; the
            // top list is re-read by refresh() below.
            if (store::Table *all = table(Receipts, 1); all && all->isOpen()) {
                all->refresh();
                all->first();
            }
            break;
        case ReceiptHistory:
            if (!commands.deleteHistoryReceipt)
                return unavailable();
            commands.deleteHistoryReceipt(selected(ReceiptHistory, QStringLiteral("NUM_SERIE")).toInt());
            break;
        case Payments:
            // A payment line is part of an accounting entry: it is cancelled as a whole
            // entry, never deleted alone from a list.
            showInformation(QStringLiteral("Un règlement ne se supprime pas depuis cette liste : il s'annule avec son "
                                           "écriture (Compta › Opérations diverses › Annuler une écriture...)."));
            return;
        case Account:
            if (!commands.deleteDeposit)
                return unavailable();
            commands.deleteDeposit(selected(Account, QStringLiteral("NUM_SERIE")).toInt());
            break;
        case Claims:
            if (!commands.deleteClaim)
                return unavailable();
            commands.deleteClaim(selected(Claims, QStringLiteral("NUM_SINISTRE")));
            break;
        default:
            return;
        }
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
    refresh();
}

void PolicyPages::info()
{
    const int page = currentPage();
    const Buttons b = buttonsFor(page, firm::session().currentUser.policies, rowsOf(page));
    if (!b.infoShown || !b.infoEnabled)
        return;
    controls::writePendingEntries(window());
    try {
        switch (page) {
        case ClientPolicies: {
            const QString number = selected(ClientPolicies, NumPolice);
            // Makes the selected policy the window's current one and returns without refreshing
            // the pages.
            if (!number.isEmpty() && m_module.showPolicy(number))
                Q_EMIT policyShown();
            return;
        }
        case Amendments:
            openAmendment();
            return;
        case Receipts:
            if (!commands.openReceipt)
                return unavailable();
            commands.openReceipt(selected(Receipts, QStringLiteral("NUM_SERIE")).toInt());
            break;
        case ReceiptHistory:
            if (!commands.openHistoryReceipt)
                return unavailable();
            commands.openHistoryReceipt(selected(ReceiptHistory, QStringLiteral("NUM_SERIE")).toInt());
            break;
        case Payments: {
            store::Table *t = table(Payments);
            // Opens the settlement from the current payment row's DATE_REGL and NSQ.
            TQitRegDlg dialog(m_module.database(), t->value(QStringLiteral("DATE_REGL")).toDateTime(),
                              t->text(QStringLiteral("NSQ")), window());
            dialog.exec();
            return;
        }
        case Account:
            if (!commands.openDeposit)
                return unavailable();
            commands.openDeposit(selected(Account, QStringLiteral("NUM_SERIE")).toInt());
            break;
        case Claims:
            if (!commands.openClaim)
                return unavailable();
            // Claims return without refreshing, unlike receipts, history receipts and deposits,
            // which refresh after the command.
            commands.openClaim(selected(Claims, QStringLiteral("NUM_SINISTRE")));
            return;
        default:
            return;
        }
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
    refresh();
}

// Opens the row chosen in a page's second list (index 1). Only None access is refused here,
// because buttonsFor looks at the first list.
void PolicyPages::openFromSecondList()
{
    const int page = currentPage();
    if (firm::session().currentUser.policies == AccessLevel::None)
        return;
    if (page == Receipts) {
        const int number = selected(Receipts, QStringLiteral("NUM_SERIE"), 1).toInt();
        // No row selected gives an empty number, which toInt() makes 0, so nothing opens.
        if (number <= 0)
            return;
        if (!commands.openReceipt)
            return unavailable();
        commands.openReceipt(number);
        refresh();
    } else if (page == Claims) {
        const QString claim = selected(Claims, QStringLiteral("NUM_SINISTRE"), 1);
        if (claim.isEmpty())
            return;
        if (!commands.openClaim)
            return unavailable();
        commands.openClaim(claim);
    }
}

// Starts a letter for the current policy; nothing happens without one.
void PolicyPages::letter()
{
    const QString policy = currentPolicyNumber();
    if (policy.isEmpty())
        return;
    if (!commands.newLetter)
        return unavailable();
    commands.newLetter(policy);
}

void PolicyPages::addAmendment()
{
    const QString policy = currentPolicyNumber();
    if (policy.isEmpty())
        return;
    // A new amendment is asked for with 0 where openAmendment passes the selected NUM_MVT; nothing
    // follows unless the dialog is accepted.
    TAvenantDlg dialog(m_module.database(), policy, 0, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // The policy's situation, movement, risk or policyholder changed with it.
        m_module.showPolicy(policy);
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
    refresh();
    // After a saved amendment the user may chain a new receipt, which goes through the same
    // callback as "+" on the receipts page.
    if (!confirm(QStringLiteral("Voulez-vous créer une quittance suite à cet Avenant ?")))
        return;
    if (!commands.newReceipt)
        return unavailable();
    commands.newReceipt(policy, m_module.isNewPolicy());
}

void PolicyPages::openAmendment()
{
    const QString policy = currentPolicyNumber();
    const int number = selected(Amendments, QStringLiteral("NUM_MVT")).toInt();
    // The selected number is 0 when the list has no row; with no policy, no row or no access,
    // nothing opens.
    if (policy.isEmpty() || number <= 0 || firm::session().currentUser.policies == AccessLevel::None)
        return;
    TAvenantDlg dialog(m_module.database(), policy, number, window());
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

}  // namespace policies::ui
