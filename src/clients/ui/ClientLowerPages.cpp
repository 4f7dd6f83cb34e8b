/*
 * Builds the tabbed lower half of the client window from pageDefs. Every page but "Ecran +" gets a
 * table opened here and a grid over it; "Compte" adds the account totals, and "Ecran +" holds
 * boxes bound to the client and sponsor tables. showClient records the current client's number and
 * account, refresh marks every page stale, and readPage ranges a page's table on that number or
 * account only when the page is shown. The "+", "-", "?" and "@" buttons appear per page through
 * the *Allowed checks, which combine the user's rights with whether the matching callback in
 * requests is set. The actions call those callbacks or the follow-up routines and then refresh the
 * pages.
 */
#include "clients/ui/ClientLowerPages.h"

#include "clients/ClientFollowUp.h"
#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/KestPanel.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/StoreError.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace clients::ui {

namespace {

using controls::GridColumn;
using firm::AccessLevel;

// Turns a UTF-8 literal into a QString, for titles with accents.
QString s(const char *text) { return QString::fromUtf8(text); }

const firm::CurrentUser &user() { return firm::session().currentUser; }

// What no client and no account matches: the pages stay empty without a current client.
const QVariant kNoClient = -1;
const QVariant kNoAccount = QStringLiteral("-");

// One lower page: its tab caption, the database and table to open, the order given to
// setIndexName, the range key, and the grid columns as field, title and width.
struct PageDef {
    const char *caption;
    const char *database;   // empty: the page has no list of its own
    const char *table;
    const char *order;
    bool byAccount;         // ranged on the client's account, else on its number
    QList<GridColumn> columns;
};

// Built once on first use. Pages, tables and grids are all indexed by LowerPage value, so the
// entries must stay in the enum's order.
const std::array<PageDef, LowerPageCount> &pageDefs()
{
    // The field-list orders begin with NUM_CLIENT, the key that setRange restricts to one client.
    static const std::array<PageDef, LowerPageCount> defs{{
        {"Polices", "polices", "POLICES", "NUM_CLIENT;NUM_POLICE", false,
         {{"NUM_POLICE", s("N° police"), 90},
          {"DATE_EFFET", s("Effet"), 82},
          {"SITUATION", s("Situation"), 60},
          {"COMPAGNIE", s("Cie"), 45},
          {"LIBELLE_PRODUIT", s("Produit"), 140},
          {"RISQUE", s("Risque"), 170},
          {"FRACTION", s("Fract."), 45},
          {"PRIME_TTC_AN", s("Prime TTC an"), 85}}},
        {"Quittances", "compta", "COMPTA", "IDX_COMPTE_ECHEANCE_DESC", true,
         {{"NUM_SERIE", s("N° quittance"), 80},
          {"NUM_POLICE", s("N° police"), 90},
          {"ECHEANCE", s("Echéance"), 82},
          {"CODE", s("Code"), 40},
          {"CIE", s("Cie"), 45},
          {"TOT_DEBIT", s("Total"), 80},
          {"NET_CLIENT", s("Reste dû"), 80},
          {"SITUATION", s("Situation"), 60},
          {"VALIDE", s("Eclatée"), 50}}},
        {"Hist. Quit", "compta", "COMPTAR", "IDX_COMPTE_ECHEANCE_DESC", true,
         {{"NUM_SERIE", s("N° quittance"), 80},
          {"NUM_POLICE", s("N° police"), 90},
          {"ECHEANCE", s("Echéance"), 82},
          {"CODE", s("Code"), 40},
          {"CIE", s("Cie"), 45},
          {"TOT_DEBIT", s("Total"), 80},
          {"REGL_A_CIE", s("Réglé à Cie"), 80},
          {"NSB", s("Bordereau"), 70},
          {"SITUATION", s("Situation"), 60}}},
        {"Règlements", "compta", "PAIEMENT", "IDX_NUM_COMPTE_D", true,
         {{"DATE_REGL", s("Date"), 82},
          {"CODE", s("Code"), 45},
          {"LIBELLE", s("Libellé"), 200},
          {"DEBIT", s("Débit"), 80},
          {"CREDIT", s("Crédit"), 80},
          {"REGLEMT", s("Mode"), 40},
          {"NUM_POLICE", s("N° police"), 90},
          {"NUM_SERIE", s("N°"), 60}}},
        {"Compte", "compta", "ACOMPTES", "ORD_NUM_COMPTE_DATE_REG", true,
         {{"DATE_REG", s("Date règ."), 82},
          {"MONTANT", s("Montant"), 80},
          {"NUM_POLICE", s("N° police"), 90},
          {"SITUATION", s("Situation"), 60},
          {"CHQ_BANQ", s("Chq banq"), 120},
          {"NUM_SERIE", s("Numéro"), 60}}},
        {"Sinistres", "sinistres", "SINISTRES", "IDX_CLIENT_DATE_EFFET", false,
         {{"NUM_SINISTRE", s("N° sinistre"), 90},
          {"NUM_POLICE", s("N° police"), 90},
          {"DATE_SIN", s("Date"), 82},
          {"NATURE_SIN", s("Nature"), 140},
          {"RISQUE", s("Risque"), 150},
          {"LIB_SIT", s("Situation"), 110},
          {"DATE_CLOTURE", s("Clôturé le"), 82}}},
        {"Contacts", "animation", "contacts", "NUM_CLIENT;NUM", false,
         {{"NUM", s("N°"), 45},
          {"DATE", s("Date"), 82},
          {"INTERLOC", s("Interlocuteur"), 120},
          {"MOYEN", s("Moyen"), 80},
          {"DESCR_CONT", s("Description"), 200},
          {"SUIVI_PAR", s("Suivi par"), 80},
          {"COMMENTAIR", s("Commentaire"), 160},
          {"SIT", s("Situation"), 60}}},
        {"Courriers", "animation", "courriers", "NUM_CLIENT;NUM", false,
         {{"NUM", s("N°"), 45},
          {"DATE", s("Date"), 82},
          {"CODE", s("Modèle"), 90},
          {"DOC_FIN", s("Document"), 260},
          {"SIT", s("Situation"), 80}}},
        {"Actions", "animation", "actions", "NUM_CLIENT;NUM", false,
         {{"NUM", s("N°"), 45},
          {"DATE", s("Date"), 82},
          {"CIBLE", s("Cible"), 120},
          {"MOYEN", s("Moyen"), 80},
          {"DESCR_ACTION", s("Description"), 200},
          {"A_FAIRE_LE", s("A faire le"), 82},
          {"SIT", s("Situation"), 60},
          {"FAIT_LE", s("Fait le"), 82}}},
        {"Ecran +", "", "", "", false, {}},
    }};
    return defs;
}

// The orders the sortable titles set, by field of the clicked column.
QString orderOfTitle(LowerPage page, const QString &field)
{
    // Only these titles sort. For example, "Effet" on Polices gives NUM_CLIENT;DATE_EFFET, still
    // led by the client number so the range holds. Any other column returns empty, and sortBy
    // ignores the click.
    if (page == LowerPage::Policies) {
        if (field == QLatin1String("NUM_POLICE"))
            return QStringLiteral("NUM_CLIENT;NUM_POLICE");
        if (field == QLatin1String("DATE_EFFET"))
            return QStringLiteral("NUM_CLIENT;DATE_EFFET");
        if (field == QLatin1String("SITUATION"))
            return QStringLiteral("NUM_CLIENT;SITUATION");
    } else if (page == LowerPage::Receipts || page == LowerPage::ReceiptHistory) {
        if (field == QLatin1String("NUM_POLICE"))
            return QStringLiteral("IDX_COMPTE_POL_ECH_DESC");
        if (field == QLatin1String("ECHEANCE"))
            return QStringLiteral("IDX_COMPTE_ECHEANCE_DESC");
    }
    return {};
}

// A column shown but not typed in (the number of a contact).
class FixedColumn : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor keeps column 0 read-only in an otherwise editable grid.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }
};

// A null or non-numeric value counts as 0; the amount is shown with 2 decimals.
QString amountText(const QVariant &value)
{
    return store::Money::fromDouble(value.toDouble()).toString(2);
}

}  // namespace

namespace {
// A single process-wide title for the policy list, starting at NUM_POLICE. setPolicyListTitle
// changes it, and followPolicyListTitle reads it each time Polices is shown.
QString &policyListTitleValue()
{
    static QString title = QStringLiteral("NUM_POLICE");
    return title;
}
}  // namespace

QString policyListTitle() { return policyListTitleValue(); }

// Only the three sortable policy fields are accepted; any other field leaves the title unchanged.
void setPolicyListTitle(const QString &field)
{
    if (field == QLatin1String("NUM_POLICE") || field == QLatin1String("DATE_EFFET")
        || field == QLatin1String("SITUATION"))
        policyListTitleValue() = field;
}

// ---- SortTitles ------------------------------------------------------------------------

SortTitles::SortTitles(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Clickable titles without the selection highlight, so the only mark on a title is the
    // underline of the sort column.
    setSectionsClickable(true);
    setHighlightSections(false);
}

// Repaints the viewport so the old and the new titles redraw together. A value no column has, such
// as -1, underlines nothing.
void SortTitles::setUnderlined(int section)
{
    m_underlined = section;
    viewport()->update();
}

void SortTitles::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The painter is saved and restored so the underlined font does not carry over to the next
    // section.
    painter->save();
    QFont f = font();
    f.setUnderline(logicalIndex == m_underlined);
    painter->setFont(f);
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
}

// ---- ClientLowerPages -------------------------------------------------------------------

ClientLowerPages::ClientLowerPages(clients::TDataModuleClients &module, QWidget *parent)
    : QWidget(parent), m_module(module)
{
    // Every question asked in add and remove goes through confirm, which starts as askYesNo and
    // can be replaced.
    confirm = controls::askYesNo;
    setObjectName(QStringLiteral("PagesClients2"));
    // Every page starts stale, so each one reads its rows the first time it is shown.
    m_stale.fill(true);
    build();
}

ClientLowerPages::~ClientLowerPages() = default;

void ClientLowerPages::build()
{
    store::Database &db = m_module.database();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlClients2"));
    m_tabs->setDocumentMode(true);

    for (int i = 0; i < LowerPageCount; ++i) {
        const PageDef &def = pageDefs()[size_t(i)];
        const auto page = LowerPage(i);
        // A page with an empty database name gets no table and no grid.
        if (*def.database) {
            auto table = std::make_unique<store::Table>(db, QLatin1String(def.database), QLatin1String(def.table));
            table->setIndexName(QLatin1String(def.order));
            // The table is first ranged on a key no row has (-1 or "-"), so opening it reads no
            // client's rows until showClient sets one.
            table->setRange({def.byAccount ? kNoAccount : kNoClient});
            if (page == LowerPage::Settlements) {
                // The term receipts' own lines are shown on the receipts page.
                table->setFilterCallback(
                    [](const store::Table &t) { return t.text(QStringLiteral("CODE")).trimmed() != QLatin1String("QT"); });
                table->setFiltered(true);
            }
            // These lists are read, not written, apart from the contacts typed in; nothing
            // is written through them without the right to.
            table->beforePost = [](store::Table &) { requireClientsWrite(); };
            table->beforeDelete = [](store::Table &) { requireClientsWrite(); };
            // A table that fails to open is still kept and given a grid. readPage and hasRows skip
            // it because it is not open.
            try {
                table->open();
            } catch (const store::StoreError &e) {
                report(e.text());
            }
            m_tables[size_t(i)] = std::move(table);
            auto *grid = new controls::DbGrid(m_tables[size_t(i)].get(), def.columns, this);
            grid->setObjectName(QStringLiteral("Grid") + QString::fromUtf8(def.table));
            // The three sortable pages get clickable titles. Column widths are kept by the header,
            // so they are set again on the new one.
            if (page == LowerPage::Policies || page == LowerPage::Receipts || page == LowerPage::ReceiptHistory) {
                auto *titles = new SortTitles(grid);
                grid->setHorizontalHeader(titles);
                for (int c = 0; c < def.columns.size(); ++c)
                    if (def.columns.at(c).width > 0)
                        grid->setColumnWidth(c, def.columns.at(c).width);
                // The underline matches the order in pageDefs: column 0 (N° police) on Polices,
                // column 2 (Echéance) on the two receipt pages.
                titles->setUnderlined(page == LowerPage::Policies ? 0 : 2);
                connect(titles, &QHeaderView::sectionClicked, this, [this, page](int column) { sortBy(page, column); });
            }
            if (page == LowerPage::Contacts) {
                // Contacts are typed in the list itself; their number is given by "+".
                grid->setEditable(true);
                grid->setItemDelegateForColumn(0, new FixedColumn(grid));
            }
            // A double click opens details only on the page shown, and only when the "?" button
            // would be shown.
            connect(grid, &QAbstractItemView::doubleClicked, this, [this, page] {
                if (page == currentPage() && detailsAllowed(page))
                    details();
            });
            // A reload of rows re-evaluates the buttons, since most of them depend on whether the
            // page has rows.
            connect(m_tables[size_t(i)].get(), &store::Table::rowsChanged, this, &ClientLowerPages::updateButtons);
            m_grids[size_t(i)] = grid;
        }
        // The Compte tab wraps its grid in the account page. The Account grid is created earlier
        // in this same pass, which buildAccountPage relies on. Ecran + holds boxes only; the other
        // tabs show their grid directly.
        QWidget *content = page == LowerPage::Account ? buildAccountPage()
                         : page == LowerPage::Extra   ? buildExtraPage()
                                                      : m_grids[size_t(i)];
        m_tabs->addTab(content, QString::fromUtf8(def.caption));
    }

    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("ButtonPlusPages"));
    m_minus = new QPushButton(QStringLiteral("-"), this);
    m_minus->setObjectName(QStringLiteral("ButtonMoinsPages"));
    m_details = new QPushButton(QStringLiteral("?"), this);
    m_details->setObjectName(QStringLiteral("ButtonDetailsPages"));
    m_letter = new QPushButton(QStringLiteral("@"), this);
    m_letter->setObjectName(QStringLiteral("ButtonCourrier"));
    m_letter->setToolTip(QStringLiteral("Nouveau courrier"));
    // Fixed width and no focus, so clicking a button leaves the focus where it was.
    for (QPushButton *b : {m_plus, m_minus, m_details, m_letter}) {
        b->setFixedWidth(28);
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_plus);
    buttons->addWidget(m_minus);
    buttons->addWidget(m_details);
    buttons->addWidget(m_letter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(m_plus, &QPushButton::clicked, this, &ClientLowerPages::add);
    connect(m_minus, &QPushButton::clicked, this, &ClientLowerPages::remove);
    connect(m_details, &QPushButton::clicked, this, &ClientLowerPages::details);
    connect(m_letter, &QPushButton::clicked, this, &ClientLowerPages::newLetter);
    // Switching tabs reads the new page if it is stale.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { readPage(index); });
    updateButtons();
}

// Four right-aligned framed labels (account, debits, credits, balance) that readAccount fills, a
// button for the account moves, and the Acomptes grid beside them.
QWidget *ClientLowerPages::buildAccountPage()
{
    auto *page = new QWidget(this);
    auto *totals = new controls::TKestPanel(page);
    totals->setObjectName(QStringLiteral("PanelCompte"));
    auto *grid = new QGridLayout(totals);
    grid->setContentsMargins(4, 4, 4, 4);
    const auto value = [totals](const QString &name) {
        auto *l = new QLabel(totals);
        l->setObjectName(name);
        l->setMinimumWidth(90);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    m_accountNumber = value(QStringLiteral("LabelNumCompte"));
    m_debit = value(QStringLiteral("LabelTotalDebits"));
    m_credit = value(QStringLiteral("LabelTotalCredits"));
    m_balance = value(QStringLiteral("LabelSolde"));
    grid->addWidget(new QLabel(QStringLiteral("N° Compte"), totals), 0, 0);
    grid->addWidget(m_accountNumber, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Total Débits"), totals), 0, 1);
    grid->addWidget(m_debit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Total Crédits"), totals), 0, 2);
    grid->addWidget(m_credit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Solde"), totals), 0, 3);
    grid->addWidget(m_balance, 1, 3);
    m_accountMoves = new QPushButton(QStringLiteral("Visualiser les Mvts du compte"), totals);
    m_accountMoves->setObjectName(QStringLiteral("ButtonMvtsCompte"));
    grid->addWidget(m_accountMoves, 2, 0, 1, 4);
    grid->setRowStretch(3, 1);
    connect(m_accountMoves, &QPushButton::clicked, this, &ClientLowerPages::openAccountMoves);

    auto *deposits = new QVBoxLayout;
    deposits->setSpacing(1);
    deposits->addWidget(new QLabel(QStringLiteral("Acomptes"), page));
    deposits->addWidget(m_grids[size_t(LowerPage::Account)], 1);

    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(totals);
    layout->addLayout(deposits, 1);
    return page;
}

QWidget *ClientLowerPages::buildExtraPage()
{
    // Boxes bound to the clients table (named "DB"+field) and to the sponsor table (named
    // "DBPARRAIN_"+field), plus the two geotype labels that readGeotypes fills.
    auto *page = new controls::TKestPanel(this);
    page->setObjectName(QStringLiteral("PanelEcranPlus"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    store::Table *clients = &m_module.clients();
    store::Table *sponsor = &m_module.parrain();
    const auto edit = [page](store::Table *table, const QString &field, const QString &name) {
        auto *e = new controls::TDBEditKest(table, field, page);
        e->setObjectName(name);
        return e;
    };
    const auto clientEdit = [&](const char *field) {
        return edit(clients, QLatin1String(field), QStringLiteral("DB") + QLatin1String(field));
    };
    const auto label = [page, grid](const QString &text, int row, int column) {
        grid->addWidget(new QLabel(text, page), row, column);
    };

    label(QStringLiteral("N° Action"), 0, 0);
    grid->addWidget(clientEdit("NUM_ORIGINE"), 0, 1);
    label(QStringLiteral("Libellé de l'Action"), 0, 2);
    grid->addWidget(clientEdit("LIBELLE_ACTION"), 0, 3, 1, 3);

    label(QStringLiteral("Parrain : Nom"), 1, 0);
    grid->addWidget(edit(sponsor, QStringLiteral("NOM"), QStringLiteral("DBPARRAIN_NOM")), 1, 1);
    label(QStringLiteral("Prénom"), 1, 2);
    grid->addWidget(edit(sponsor, QStringLiteral("PRENOM"), QStringLiteral("DBPARRAIN_PRENOM")), 1, 3);
    label(QStringLiteral("Num cli"), 1, 4);
    auto *sponsorNumber = edit(sponsor, QStringLiteral("NUM_PAR_CLI"), QStringLiteral("DBPARRAIN_NUM_PAR_CLI"));
    // Shown, never typed: the sponsoring client is chosen where sponsors are managed.
    sponsorNumber->setProperty("tag", 1);
    sponsorNumber->setDataReadOnly(true);
    grid->addWidget(sponsorNumber, 1, 5);

    label(QStringLiteral("Employeur"), 2, 0);
    grid->addWidget(clientEdit("EMPLOYEUR"), 2, 1);
    label(QStringLiteral("Ape"), 2, 2);
    grid->addWidget(clientEdit("CODE_APE"), 2, 3);
    label(QStringLiteral("Revenus"), 2, 4);
    auto *incomes = new QHBoxLayout;
    incomes->addWidget(clientEdit("REVENUS"));
    incomes->addWidget(clientEdit("REVENUS2"), 2);
    grid->addLayout(incomes, 2, 5);

    m_geotype1 = new QLabel(page);
    m_geotype1->setObjectName(QStringLiteral("LabelGeotype1"));
    m_geotype2 = new QLabel(page);
    m_geotype2->setObjectName(QStringLiteral("LabelGeotype2"));
    const auto geotype = [&](const char *field, QLabel *name) {
        auto *box = new QHBoxLayout;
        auto *code = clientEdit(field);
        code->setMaximumWidth(40);
        box->addWidget(code);
        box->addWidget(name, 1);
        return box;
    };
    label(QStringLiteral("Géotype 1"), 3, 0);
    grid->addLayout(geotype("GEOTYPE_1", m_geotype1), 3, 1);
    label(QStringLiteral("Géotype 2"), 3, 2);
    grid->addLayout(geotype("GEOTYPE_2", m_geotype2), 3, 3);
    label(QStringLiteral("Hobby"), 3, 4);
    grid->addWidget(clientEdit("HOBBY"), 3, 5);
    // Changing a geotype code updates its label at once, but only while Ecran + is shown;
    // otherwise readPage reads the labels when the page appears.
    connect(clients, &store::Table::fieldChanged, this, [this](const QString &field) {
        if (field.startsWith(QLatin1String("GEOTYPE_")) && currentPage() == LowerPage::Extra)
            readGeotypes();
    });

    label(QStringLiteral("Alphanumériques"), 4, 0);
    grid->addWidget(clientEdit("C1"), 4, 1);
    grid->addWidget(clientEdit("C2"), 4, 2);
    grid->addWidget(clientEdit("C3"), 4, 3);
    label(QStringLiteral("Numériques"), 5, 0);
    grid->addWidget(clientEdit("C4"), 5, 1);
    grid->addWidget(clientEdit("C5"), 5, 2);
    grid->addWidget(clientEdit("C6"), 5, 3);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

// Only a show requested by the program, not one from the window system, rereads the current page.
void ClientLowerPages::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

LowerPage ClientLowerPages::currentPage() const { return LowerPage(m_tabs->currentIndex()); }

void ClientLowerPages::setCurrentPage(LowerPage page) { m_tabs->setCurrentIndex(int(page)); }

// Takes the number and account from the current client row. Without a client row, number 0 and an
// empty account range the pages on the keys that match nothing.
void ClientLowerPages::showClient()
{
    store::Table &clients = m_module.clients();
    int number = 0;
    QString account;
    if (clients.isOpen() && !clients.isEmpty()) {
        number = clients.integer(QStringLiteral("NUM_CLIENT"));
        account = clients.text(QStringLiteral("NUM_COMPTE")).trimmed();
        // A client row with no NUM_COMPTE has its account looked up by number.
        if (account.isEmpty() && number > 0)
            account = clientAccountNumber(number);
    }
    // Moving within the same client rereads nothing.
    if (number == m_client && account == m_account)
        return;
    m_client = number;
    m_account = account;
    refresh();
}

// Marks every page and the account totals stale, then reads only the tab shown.
void ClientLowerPages::refresh()
{
    m_stale.fill(true);
    m_accountStale = true;
    readPage(m_tabs->currentIndex());
}

// A page's cursor is ranged on the client (or its account) when the page is shown; the
// pages not shown wait until they are.
void ClientLowerPages::readPage(int index)
{
    // Nothing is read during maintenance; the page stays stale, so it is read the next time it is
    // shown.
    if (index < 0 || index >= LowerPageCount || firm::session().maintenanceInProgress)
        return;
    if (index == int(LowerPage::Policies))
        followPolicyListTitle();
    try {
        // The range is set only for an open, stale table; a page already read keeps its rows when
        // its tab is shown again.
        if (store::Table *table = m_tables[size_t(index)].get(); table && table->isOpen() && m_stale[size_t(index)]) {
            const bool byAccount = pageDefs()[size_t(index)].byAccount;
            // Example: client 1234 without an account gives Polices the range 1234, while
            // Quittances gets "-" and shows nothing.
            const QVariant value = byAccount ? (m_account.isEmpty() ? kNoAccount : QVariant(m_account))
                                             : (m_client > 0 ? QVariant(m_client) : kNoClient);
            m_stale[size_t(index)] = false;
            table->setRange({value});
        }
        // The totals are queried only when they are stale and the Compte tab is shown.
        if (index == int(LowerPage::Account) && m_accountStale)
            readAccount();
        if (index == int(LowerPage::Extra))
            readGeotypes();
    } catch (const store::StoreError &e) {
        report(e.text());
    }
    updateButtons();
}

// Reads DEBIT, CREDIT and SOLDE of the account from compta.NCOMPTE. No account, or no matching
// row, leaves the three totals empty rather than zero.
void ClientLowerPages::readAccount()
{
    m_accountStale = false;
    m_accountNumber->setText(m_account);
    QString debit, credit, balance;
    // With no account the query is skipped, so only the account number label is filled.
    if (!m_account.isEmpty()) {
        QSqlQuery q = m_module.database().exec(
            QStringLiteral("SELECT DEBIT, CREDIT, SOLDE FROM compta.NCOMPTE WHERE NUM_COMPTE = ?"), {m_account});
        if (q.next()) {
            debit = amountText(q.value(0));
            credit = amountText(q.value(1));
            balance = amountText(q.value(2));
        }
    }
    m_debit->setText(debit);
    m_credit->setText(credit);
    m_balance->setText(balance);
}

// A geographic type shows its label from its list (TGEOB for the first, TGEOE for the
// second); an unknown code shows none.
void ClientLowerPages::readGeotypes()
{
    store::Table &clients = m_module.clients();
    const bool any = clients.isOpen() && !clients.isEmpty();
    const auto labelOf = [&](const char *field, const char *list) {
        const QString code = any ? clients.text(QLatin1String(field)).trimmed() : QString();
        if (code.isEmpty())
            return QString();
        return m_module.database()
            .scalar(QStringLiteral("SELECT LIBELLE FROM codes.%1 WHERE CODE = ?").arg(QLatin1String(list)), {code})
            .toString();
    };
    m_geotype1->setText(labelOf("GEOTYPE_1", "TGEOB"));
    m_geotype2->setText(labelOf("GEOTYPE_2", "TGEOE"));
}

bool ClientLowerPages::hasRows(LowerPage page) const
{
    store::Table *table = m_tables[size_t(page)].get();
    return table && table->isOpen() && !table->isEmpty();
}

// NUM_SERIE of the current row, or 0 when the page has no rows; the callbacks receive it as the
// row's key.
int ClientLowerPages::currentSerial(LowerPage page) const
{
    return hasRows(page) ? m_tables[size_t(page)]->integer(QStringLiteral("NUM_SERIE")) : 0;
}

// Requires rows, then the read right on policies (on clients for Courriers and Actions). Every
// page but Polices also needs its callback set. Contacts and Ecran + never offer details.
bool ClientLowerPages::detailsAllowed(LowerPage page) const
{
    if (!hasRows(page))
        return false;
    switch (page) {
    case LowerPage::Policies: return user().policies != AccessLevel::None;
    case LowerPage::Receipts: return user().policies != AccessLevel::None && bool(requests.openReceipt);
    case LowerPage::ReceiptHistory: return user().policies != AccessLevel::None && bool(requests.openHistoryReceipt);
    case LowerPage::Settlements: return user().policies != AccessLevel::None && bool(requests.openSettlement);
    case LowerPage::Account: return user().policies != AccessLevel::None && bool(requests.openDeposit);
    case LowerPage::Claims: return user().policies != AccessLevel::None && bool(requests.openClaim);
    case LowerPage::Letters: return user().clients != AccessLevel::None && bool(requests.openLetter);
    case LowerPage::Actions: return user().clients != AccessLevel::None && bool(requests.openAction);
    default: return false;
    }
}

// Needs the clients write right and a current client. Polices, Quittances and Règlements also need
// the policies write right, and each page that uses a callback needs it set. Contacts and Actions
// are created here by the follow-up routines.
bool ClientLowerPages::addAllowed(LowerPage page) const
{
    if (!user().canWriteClients() || m_client <= 0)
        return false;
    switch (page) {
    case LowerPage::Policies: return user().canWritePolicies();
    case LowerPage::Receipts: return user().canWritePolicies() && bool(requests.newReceipt);
    case LowerPage::Settlements: return user().canWritePolicies() && bool(requests.newSettlement);
    case LowerPage::Account: return bool(requests.newDeposit);
    case LowerPage::Contacts:
    case LowerPage::Actions: return true;
    default: return false;
    }
}

// Needs the clients write right and a current row. Contacts, Courriers and Actions are deleted
// here after a question; the other pages need their callback and, except Compte, the policies
// write right.
bool ClientLowerPages::removeAllowed(LowerPage page) const
{
    if (!user().canWriteClients() || !hasRows(page))
        return false;
    switch (page) {
    case LowerPage::Policies: return user().canWritePolicies() && bool(requests.deletePolicy);
    case LowerPage::Receipts: return user().canWritePolicies() && bool(requests.deleteReceipt);
    case LowerPage::ReceiptHistory: return user().canWritePolicies() && bool(requests.deleteHistoryReceipt);
    // A settlement line is never deleted from a list: it is cancelled as an entry, so
    // that the books stay balanced.
    case LowerPage::Settlements: return false;
    case LowerPage::Account: return bool(requests.deleteDeposit);
    case LowerPage::Claims: return user().canWritePolicies() && bool(requests.deleteClaim);
    case LowerPage::Contacts:
    case LowerPage::Letters:
    case LowerPage::Actions: return true;
    default: return false;
    }
}

// "@" appears only on Règlements (policies write right) and Courriers (clients write right), and
// only with a current client and a newLetter callback.
bool ClientLowerPages::letterAllowed(LowerPage page) const
{
    if (!requests.newLetter || m_client <= 0)
        return false;
    if (page == LowerPage::Settlements)
        return user().canWritePolicies();
    if (page == LowerPage::Letters)
        return user().canWriteClients();
    return false;
}

void ClientLowerPages::updateButtons()
{
    const LowerPage page = currentPage();
    m_details->setVisible(detailsAllowed(page));
    m_plus->setVisible(addAllowed(page));
    m_minus->setVisible(removeAllowed(page));
    m_letter->setVisible(letterAllowed(page));
    // The account-moves button is guarded because it exists only once buildAccountPage has run. It
    // needs a client, a showAccount callback and the accounting read right.
    if (m_accountMoves)
        m_accountMoves->setEnabled(m_client > 0 && bool(requests.showAccount) && user().canReadAccounting());
}

void ClientLowerPages::report(const QString &message) { controls::showErrorBox(message); }

void ClientLowerPages::afterAction()
{
    // The client row itself may have been rewritten (its account, its names).
    refresh();
}

// Polices only asks the question and emits newPolicyRequested. Contacts and actions are created by
// the follow-up routines, and their new row, found by its NUM, is made current.
void ClientLowerPages::add()
{
    const LowerPage page = currentPage();
    if (!addAllowed(page))
        return;
    const int client = m_client;
    try {
        switch (page) {
        case LowerPage::Policies:
            if (confirm(QStringLiteral("Etes-vous sûr de vouloir créer une nouvelle police pour ce client ?")))
                Q_EMIT newPolicyRequested();
            break;
        case LowerPage::Receipts: requests.newReceipt(client); break;
        case LowerPage::Settlements: requests.newSettlement(client); break;
        case LowerPage::Account: requests.newDeposit(client); break;
        case LowerPage::Contacts: {
            // The new contact's number is returned by the routine and used to put the cursor on
            // its row after the reread.
            const int number = addFollowUpContact(m_module.database(), client);
            refresh();
            table(page)->locate(QStringLiteral("NUM"), number);
            // Returns without afterAction, so no second refresh runs after the new contact has
            // been located.
            return;
        }
        case LowerPage::Actions: {
            const int number = addFollowUpAction(m_module.database(), client);
            refresh();
            table(page)->locate(QStringLiteral("NUM"), number);
            // The new action is opened at once, with true as the second argument where details
            // passes false.
            if (requests.openAction)
                requests.openAction(currentSerial(page), true);
            break;
        }
        default: return;
        }
    } catch (const store::StoreError &e) {
        report(e.text());
    }
    // A refusal is shown, and the pages are still refreshed afterwards.
    afterAction();
}

// Contacts, letters, actions and policies are confirmed here; receipts, history, deposits and
// claims go straight to their callbacks. The question names the row, e.g. "Êtes-vous sûr de
// vouloir supprimer la police 123 ?".
void ClientLowerPages::remove()
{
    const LowerPage page = currentPage();
    if (!removeAllowed(page))
        return;
    store::Table &rows = *table(page);
    const QString question = QStringLiteral("Êtes-vous sûr de vouloir supprimer %1 ?");
    // The serial is read before anything is deleted, while the row is still current.
    const int serial = currentSerial(page);
    try {
        switch (page) {
        case LowerPage::Policies: {
            const QString policy = rows.text(QStringLiteral("NUM_POLICE"));
            if (confirm(question.arg(QStringLiteral("la police ") + policy)))
                requests.deletePolicy(policy);
            break;
        }
        case LowerPage::Receipts: requests.deleteReceipt(serial); break;
        case LowerPage::ReceiptHistory: requests.deleteHistoryReceipt(serial); break;
        case LowerPage::Account: requests.deleteDeposit(serial); break;
        case LowerPage::Claims: requests.deleteClaim(serial); break;
        case LowerPage::Contacts:
            if (confirm(question.arg(QStringLiteral("le contact ") + rows.text(QStringLiteral("NUM")))))
                deleteFollowUpContact(m_module.database(), serial);
            break;
        case LowerPage::Letters:
            if (confirm(question.arg(QStringLiteral("le courrier ") + rows.text(QStringLiteral("DOC_FIN")))))
                deleteLetter(m_module.database(), serial);
            break;
        case LowerPage::Actions:
            if (confirm(question.arg(QStringLiteral("l'action ") + rows.text(QStringLiteral("NUM")))))
                deleteFollowUpAction(m_module.database(), serial);
            break;
        default: return;
        }
    } catch (const store::StoreError &e) {
        report(e.text());
    }
    afterAction();
}

// Polices emits policyRequested and returns without a refresh. The other pages call their
// callback, then refresh, since the client row or the lists may have been rewritten meanwhile.
void ClientLowerPages::details()
{
    const LowerPage page = currentPage();
    if (!detailsAllowed(page))
        return;
    const int serial = currentSerial(page);
    try {
        switch (page) {
        case LowerPage::Policies:
            // The policy number is read as the current row's text and passed unchanged.
            Q_EMIT policyRequested(table(page)->text(QStringLiteral("NUM_POLICE")));
            return;
        case LowerPage::Receipts: requests.openReceipt(serial); break;
        case LowerPage::ReceiptHistory: requests.openHistoryReceipt(serial); break;
        case LowerPage::Settlements: requests.openSettlement(serial); break;
        case LowerPage::Account: requests.openDeposit(serial); break;
        case LowerPage::Claims: requests.openClaim(serial); break;
        case LowerPage::Letters: requests.openLetter(serial); break;
        case LowerPage::Actions: requests.openAction(serial, false); break;
        default: return;
        }
    } catch (const store::StoreError &e) {
        report(e.text());
    }
    afterAction();
}

// The same check as the button's visibility, so a direct call does nothing where "@" is hidden.
void ClientLowerPages::newLetter()
{
    if (!letterAllowed(currentPage()))
        return;
    try {
        requests.newLetter(m_client);
    } catch (const store::StoreError &e) {
        report(e.text());
    }
    afterAction();
}

// The same checks as the button's enabled state, so a direct call also does nothing without a
// client, a callback or the right. No refresh follows.
void ClientLowerPages::openAccountMoves()
{
    if (m_client <= 0 || !requests.showAccount || !user().canReadAccounting())
        return;
    try {
        requests.showAccount(m_client);
    } catch (const store::StoreError &e) {
        report(e.text());
    }
}

// The clicked column's field selects an order, and the table is reread in that order. Example:
// Situation (column 2) on Polices sets NUM_CLIENT;SITUATION, underlines column 2 and stores
// SITUATION as the policy list title.
void ClientLowerPages::sortBy(LowerPage page, int column)
{
    store::Table *rows = table(page);
    controls::DbGrid *view = grid(page);
    if (!rows || !view)
        return;
    // A column with no order, or a page without a table or grid, ignores the click.
    const QString order = orderOfTitle(page, view->fieldAt(column));
    if (order.isEmpty())
        return;
    try {
        rows->setIndexName(order);
        if (rows->isOpen())
            rows->refresh();
    } catch (const store::StoreError &e) {
        report(e.text());
        return;
    }
    // Reached only when the new order was applied, so the underline never marks an order that
    // failed.
    if (auto *titles = qobject_cast<SortTitles *>(view->horizontalHeader()))
        titles->setUnderlined(column);
    // Only the policy list shares its title beyond this widget.
    if (page == LowerPage::Policies)
        setPolicyListTitle(view->fieldAt(column));
}

// The policy window may have ordered the client's policies by another title meanwhile.
void ClientLowerPages::followPolicyListTitle()
{
    controls::DbGrid *view = grid(LowerPage::Policies);
    if (!view)
        return;
    // Nothing is done when the underlined column already has the shared title's field.
    const int shown = sortColumn(LowerPage::Policies);
    if (shown >= 0 && view->fieldAt(shown) == policyListTitle())
        return;
    // Sorting the column that holds that field also underlines it.
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->fieldAt(c) == policyListTitle())
            sortBy(LowerPage::Policies, c);
}

// The underlined column of a page, or -1 on pages without sortable titles.
int ClientLowerPages::sortColumn(LowerPage page) const
{
    controls::DbGrid *view = grid(page);
    auto *titles = view ? qobject_cast<SortTitles *>(view->horizontalHeader()) : nullptr;
    return titles ? titles->underlined() : -1;
}

}  // namespace clients::ui
