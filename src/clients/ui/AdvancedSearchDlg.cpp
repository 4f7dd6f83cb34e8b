/*
 * Dialogs of the advanced client and policy searches. AdvancedSearchDlg lays out one labelled box
 * per caption; on "OK" it calls the subclass's run, which copies the boxes into the routine's
 * search struct and turns its result into an Outcome: display rows, one key per row, a message and
 * a sort order. With several keys a SearchResultsDlg lets the user pick a row, while a single key
 * is taken directly. After choose returns true, the caller reads the chosen key and order. The
 * last outcome that found something is kept for "Dernière rech.".
 */
#include "clients/ui/AdvancedSearchDlg.h"

#include "clients/SearchRoutines.h"
#include "store/StoreError.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace clients::ui {

// The rows of a search as texts, for a read-only grid.
class TextRowsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void reset(const QStringList &headers, const QList<QStringList> &rows)
    {
        // Headers and rows are replaced together, between begin and end of the reset, so attached
        // views read everything again.
        beginResetModel();
        m_headers = headers;
        m_rows = rows;
        endResetModel();
    }
    // A flat table: any valid parent has no child rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // value() gives an empty cell for a row shorter than the headers instead of failing.
        return m_rows.at(index.row()).value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headers.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_headers;
    QList<QStringList> m_rows;
};

namespace {

// Turns the UTF-8 literals with accented letters into QString.
QString s(const char *text) { return QString::fromUtf8(text); }

void showMessage(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Ardane"), message, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

// ---------------------------------------------------------------------------------------

SearchResultsDlg::SearchResultsDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ResultatsRechercheDlg"));
    setWindowTitle(s("Résultats de la recherche"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LabelNombre"));
    layout->addWidget(m_count);
    m_model = new TextRowsModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridResultats"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &SearchResultsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &SearchResultsDlg::reject);
    // A double-click on a row chooses it, like "OK".
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            accept();
    });
}

void SearchResultsDlg::setResults(const QString &countText, const QStringList &headers, const QList<QStringList> &rows)
{
    m_count->setText(countText);
    m_model->reset(headers, rows);
    m_grid->resizeColumnsToContents();
    // The previous choice is dropped so that stale results cannot be returned.
    m_chosen = -1;
    // Preselecting the first row lets "OK" choose it without a click.
    if (!rows.isEmpty())
        m_grid->selectRow(0);
}

void SearchResultsDlg::accept()
{
    const QModelIndex current = m_grid->currentIndex();
    // The current row, or the first row when no cell is current; with no rows at all the dialog
    // stays open.
    m_chosen = current.isValid() ? current.row() : (m_model->rowCount() > 0 ? 0 : -1);
    if (m_chosen < 0)
        return;
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

AdvancedSearchDlg::AdvancedSearchDlg(store::Database &db, const QStringList &captions, const QStringList &names,
                                     int firstFocus, QWidget *parent)
    : QDialog(parent), m_db(db), m_firstFocus(firstFocus)
{
    setWindowTitle(s("Recherche avancée"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(s("Remplissez un ou plusieurs des champs :"), this));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // `names` needs at least as many entries as `captions`; box i is found again by text(i), so
    // the subclasses' Box values must follow the caption order.
    for (int i = 0; i < captions.size(); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(names.at(i));
        edit->setMinimumWidth(180);
        grid->addWidget(new QLabel(captions.at(i), this), i, 0);
        grid->addWidget(edit, i, 1);
        m_boxes.append(edit);
    }
    layout->addLayout(grid);
    layout->addWidget(new QLabel(s("* : commençant par"), this));
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    m_last = new QPushButton(s("Dernière rech."), this);
    m_last->setObjectName(QStringLiteral("ButtonDerniereRech"));
    // Enabled only once a search has found something.
    m_last->setEnabled(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_last);
    layout->addLayout(buttons);
    // One results dialog, filled again by each search.
    m_results = new SearchResultsDlg(this);

    connect(m_ok, &QPushButton::clicked, this, &AdvancedSearchDlg::search);
    connect(m_cancel, &QPushButton::clicked, this, &AdvancedSearchDlg::reject);
    connect(m_last, &QPushButton::clicked, this, &AdvancedSearchDlg::lastSearch);
}

QString AdvancedSearchDlg::text(int index) const
{
    return m_boxes.at(index)->text();
}

void AdvancedSearchDlg::prefill(int index, const QString &text)
{
    for (QLineEdit *box : std::as_const(m_boxes))
        box->clear();
    if (QLineEdit *box = m_boxes.value(index))
        box->setText(text);
}

bool AdvancedSearchDlg::choose()
{
    // Cleared first, so cancelling or closing on all-empty boxes returns false and leaves no
    // earlier choice behind.
    m_chosenKey.clear();
    m_chosenOrder.clear();
    return exec() == QDialog::Accepted && !m_chosenKey.isEmpty();
}

void AdvancedSearchDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // An out-of-range m_firstFocus gives nullptr, and the focus stays where Qt put it.
    if (QLineEdit *first = m_boxes.value(m_firstFocus))
        first->setFocus(Qt::OtherFocusReason);
}

void AdvancedSearchDlg::search()
{
    // A box holding only spaces counts as empty; when every box is, the dialog closes as with
    // "Annuler".
    bool empty = true;
    for (const QLineEdit *box : std::as_const(m_boxes))
        empty = empty && box->text().trimmed().isEmpty();
    if (empty) {
        reject();
        return;
    }
    Outcome outcome;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A StoreError, such as a refused access, is shown and the dialog stays open; the wait cursor
    // is restored on both paths.
    try {
        outcome = run();
    } catch (const store::StoreError &e) {
        QApplication::restoreOverrideCursor();
        showMessage(this, e.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    // Nothing found: "Dernière rech." is disabled, and the routine's message, if there is one, is
    // shown.
    if (outcome.keys.isEmpty()) {
        m_last->setEnabled(false);
        if (!outcome.message.isEmpty())
            showMessage(this, outcome.message);
        return;
    }
    // Only outcomes with keys replace the last search.
    m_lastOutcome = outcome;
    m_last->setEnabled(true);
    chooseFrom(outcome, true);   // several rows and "Annuler": the search stays open
}

void AdvancedSearchDlg::lastSearch()
{
    if (m_lastOutcome.keys.isEmpty())
        return;
    // A single client found last time is chosen again in the order in force.
    if (!chooseFrom(m_lastOutcome, m_lastOutcome.keys.size() > 1))
        reject();
}

bool AdvancedSearchDlg::chooseFrom(const Outcome &outcome, bool applyOrder)
{
    int row = 0;
    // With a single key, the list is skipped and row 0 is taken.
    if (outcome.keys.size() > 1) {
        m_results->setResults(countText(int(outcome.keys.size())), headers(), outcome.rows);
        if (m_results->exec() != QDialog::Accepted)
            return false;   // back to the search
        row = m_results->chosenRow();
    }
    // value() gives an empty key for an out-of-range row, and choose then returns false.
    m_chosenKey = outcome.keys.value(row);
    // Without applyOrder, the window's current sort order is kept.
    m_chosenOrder = applyOrder ? outcome.order : QString();
    accept();
    return true;
}

// ---------------------------------------------------------------------------------------

AdvancedClientSearchDlg::AdvancedClientSearchDlg(store::Database &db, QWidget *parent)
    : AdvancedSearchDlg(db,
                        {s("Nom*"), s("N° de client"), s("Ville*"), s("C.P. / dép."), s("Profession*"),
                         s("N° de Police"), s("Risque de police"), s("Adresse 1*"), s("Adresse 2*")},
                        {QStringLiteral("EditNom"), QStringLiteral("EditNumClient"), QStringLiteral("EditVille"),
                         QStringLiteral("EditCP"), QStringLiteral("EditProfession"), QStringLiteral("EditNumPolice"),
                         QStringLiteral("EditRisque"), QStringLiteral("EditAdresse1"), QStringLiteral("EditAdresse2")},
                        Name, parent)
{
    setObjectName(QStringLiteral("RechAvanceeClientsDlg"));
}

AdvancedClientSearchDlg::Box AdvancedClientSearchDlg::boxOfSearchField(const QString &field)
{
    // Maps a sort order of the client window to the box to prefill: for example, "N° police" gives
    // PolicyNumber, and any other order, "Ville" included, falls back to Name.
    if (field == s("N° client"))
        return ClientNumber;
    if (field == s("N° police"))
        return PolicyNumber;
    if (field == s("Risque"))
        return Risk;
    return Name;
}

AdvancedSearchDlg::Outcome AdvancedClientSearchDlg::run()
{
    clients::ClientSearchBoxes boxes;
    // Each Box value is an index into the boxes created from the caption list above.
    boxes.name = text(Name);
    boxes.clientNumber = text(ClientNumber);
    boxes.town = text(Town);
    boxes.postalCode = text(PostalCode);
    boxes.profession = text(Profession);
    boxes.policyNumber = text(PolicyNumber);
    boxes.risk = text(Risk);
    boxes.address1 = text(Address1);
    boxes.address2 = text(Address2);
    const clients::ClientSearchResult found = clients::advancedClientSearch(database(), boxes);
    Outcome outcome;
    outcome.message = found.message;
    outcome.order = found.sortOrder;
    for (const clients::FoundClient &c : found.clients) {
        // Columns are in the same order as headers().
        outcome.rows.append({QString::number(c.number), c.nom, c.prenom, c.adresse1, c.adresse2, c.codePostal, c.ville,
                             c.profession});
        // The key is the client number as text, as in the first column.
        outcome.keys.append(QString::number(c.number));
    }
    return outcome;
}

QString AdvancedClientSearchDlg::countText(int count) const
{
    return QString::number(count) + s(" clients trouvés");
}

QStringList AdvancedClientSearchDlg::headers() const
{
    return {s("N° Client"), s("Nom"), s("Prénom"), s("Adresse 1"), s("Adresse 2"), s("CP"), s("Ville"), s("Profession")};
}

// ---------------------------------------------------------------------------------------

AdvancedPolicySearchDlg::AdvancedPolicySearchDlg(store::Database &db, QWidget *parent)
    : AdvancedSearchDlg(db,
                        {s("Nom*"), s("N° de client"), s("Code apporteur"), s("N° de police"), s("Code compagnie"),
                         s("Famille de produit"), s("N° de produit"), s("Risque*")},
                        {QStringLiteral("EditNom"), QStringLiteral("EditNumClient"), QStringLiteral("EditApporteur"),
                         QStringLiteral("EditNumPolice"), QStringLiteral("EditCompagnie"),
                         QStringLiteral("EditFamilleProduit"), QStringLiteral("EditProduit"),
                         QStringLiteral("EditRisque")},
                        PolicyNumber, parent)
{
    setObjectName(QStringLiteral("RechAvanceePolicesDlg"));
}

AdvancedPolicySearchDlg::Box AdvancedPolicySearchDlg::boxOfSearchField(const QString &field)
{
    // Maps a sort order of the policy window to the box to prefill: for example, "Code cie" or any
    // other unlisted order falls back to PolicyNumber.
    if (field == s("N° client"))
        return ClientNumber;
    if (field == s("Nom client"))
        return Name;
    if (field == s("Risque"))
        return Risk;
    return PolicyNumber;
}

AdvancedSearchDlg::Outcome AdvancedPolicySearchDlg::run()
{
    clients::PolicySearchBoxes boxes;
    boxes.name = text(Name);
    boxes.clientNumber = text(ClientNumber);
    boxes.introducer = text(Introducer);
    boxes.policyNumber = text(PolicyNumber);
    boxes.company = text(Company);
    boxes.productFamily = text(ProductFamily);
    boxes.product = text(Product);
    boxes.risk = text(Risk);
    const clients::PolicySearchResult found = clients::advancedPolicySearch(database(), boxes);
    Outcome outcome;
    outcome.message = found.message;
    outcome.order = found.sortOrder;
    for (const clients::FoundPolicy &p : found.policies) {
        outcome.rows.append({QString::number(p.clientNumber), p.nom, p.prenom, p.nom2, p.policyNumber, p.productFamily,
                             p.company, p.product, p.risk});
        // The key is the policy number, so two rows of the same client still have distinct keys.
        outcome.keys.append(p.policyNumber);
    }
    return outcome;
}

QString AdvancedPolicySearchDlg::countText(int count) const
{
    // For example, 3 gives "3 polices trouvées".
    return QString::number(count) + s(" polices trouvées");
}

QStringList AdvancedPolicySearchDlg::headers() const
{
    return {s("N° client"), s("Nom"), s("Prénom"), s("Nom2"), s("N° police"), s("Fam. produit"), s("Compagnie"),
            s("N° produit"), s("Risque")};
}

}  // namespace clients::ui
