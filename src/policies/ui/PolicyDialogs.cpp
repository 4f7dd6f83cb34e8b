/*
 * Builds the modal dialogs of the policy screens. These cover picking guarantees, linking
 * guarantees to product families, the policy holder's address, lists of payments and receipts, the
 * history receipt search, amendments, bonus entry and bonus history, and product index changes.
 * Each dialog builds its widgets in the constructor and gives them object names, some of which are
 * looked up again with findChild. It reads its data through the policy routines or direct queries.
 * Most dialogs write only from their confirming button, but the family list and the index dialog
 * write as soon as the user acts. A store::StoreError is shown with showError and keeps the dialog
 * open.
 */
#include "policies/ui/PolicyDialogs.h"

#include "controls/DataControl.h"
#include "controls/DbGrids.h"
#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "reference/CodeTables.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace policies::ui {

using controls::NeoDlgType;
using store::Money;

namespace {

void showError(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The object name given here is how TContractantDlg::field and TAvenantDlg::pageField find the
// edit again through findChild.
QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The grid starts with no rows and one column per title. Cells cannot be edited and a click
// selects one whole row. Every grid made here has the same object name "Grille".
QTableWidget *readOnlyGrid(const QStringList &titles, QWidget *parent)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QStringLiteral("Grille"));
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void addRow(QTableWidget *grid, const QStringList &cells)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    // Cells beyond the column count are dropped and missing cells stay empty. The one-cell "Non
    // Trouvée" row of TQitRegDlg relies on this.
    for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

// An invalid or null date gives an empty cell rather than a text for an invalid date.
QString dateText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
QString amountText(Money m) { return m.toString(2); }

// The situation or movement codes with their labels, as the lists of the configuration
// hold them; an unreadable list leaves the box to typing.
void fillCodes(QComboBox *box, store::Database &db, const QString &listName)
{
    // The blank first entry keeps index 0 for "no code". TAvenantDlg::situationChosen relies on
    // that when it ignores index 0.
    box->addItem(QString());
    try {
        // Each item shows the code and keeps the label as its data. The situation box reads that
        // data back to fill the label field.
        for (const firm::CodeLabel &c : firm::parameterList(db, listName))
            box->addItem(c.code, c.label);
    } catch (const store::StoreError &) {
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------

TGarantiesDlg::TGarantiesDlg(store::Database &db, const QString &policy, const QString &family, QWidget *parent)
    : QDialog(parent), m_db(db), m_policy(policy)
{
    setObjectName(QStringLiteral("GarantiesDlg"));
    setWindowTitle(QStringLiteral("Garanties"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sélectionnez les garanties a ajouter à la police"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListeGaranties"));
    // Two columns of check boxes.
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    // Each cell is 220 wide, so the 460 minimum width holds two cells side by side. Wrapping top
    // to bottom fills one column before starting the next.
    m_list->setGridSize(QSize(220, 22));
    m_list->setMinimumSize(460, 260);
    // Each item shows the label, or the code when the label is empty, and keeps the code in
    // Qt::UserRole for validate.
    for (const GuaranteeChoice &g : guaranteesOfFamily(db, family)) {
        auto *item = new QListWidgetItem(g.label.isEmpty() ? g.code : g.label, m_list);
        item->setData(Qt::UserRole, g.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = button(QStringLiteral("Valider"), QStringLiteral("ButtonValider"), this);
    QPushButton *cancel = button(QStringLiteral("Annuler"), QStringLiteral("ButtonAnnuler"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TGarantiesDlg::validate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Collects the codes of the checked items in list order. With none checked nothing is written and
// m_added becomes 0. On a store error the message is shown, m_added is not updated and the dialog
// stays open; otherwise the dialog is accepted.
void TGarantiesDlg::validate()
{
    QStringList codes;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            codes << m_list->item(i)->data(Qt::UserRole).toString();
    try {
        m_added = codes.isEmpty() ? 0 : addGuarantees(m_db, m_policy, codes);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------

TGarFamProdDlg::TGarFamProdDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_table(std::make_unique<store::Table>(db, QStringLiteral("codes"),
                                                                         QStringLiteral("LISTE_GARANTIES")))
{
    setObjectName(QStringLiteral("GarFamProdDlg"));
    setWindowTitle(QStringLiteral("Garanties des familles de produits"));
    // The table runs this guard before every post and delete. A user without list rights gets the
    // refusal, so edits from the grid and from the family list both fail with that message.
    const auto listsOnly = [](store::Table &) {
        if (!reference::mayMaintainLists(firm::session().currentUser))
            throw store::refusal(reference::listsRefusedMessage());
    };
    m_table->beforePost = listsOnly;
    m_table->beforeDelete = listsOnly;
    m_table->setIndexName(QStringLiteral("ORDRE DESC;CODE"));
    m_table->open();

    auto *layout = new QHBoxLayout(this);
    auto *left = new QGroupBox(QStringLiteral("Liste des garanties"), this);
    auto *leftLayout = new QVBoxLayout(left);
    m_grid = new controls::DbRecordGrid(m_table.get(),
                                        {{QStringLiteral("CODE"), QStringLiteral("Code garantie"), 90},
                                         {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 200},
                                         {QStringLiteral("ORDRE"), QStringLiteral("ORDRE"), 60}},
                                        left);
    m_grid->setObjectName(QStringLiteral("GrilleGaranties"));
    m_grid->deleteQuestion = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette garantie ?");
    // The grid is only made read-only for users without rights. The table guards above still
    // refuse a write that gets through by another path.
    m_grid->setDataReadOnly(!reference::mayMaintainLists(firm::session().currentUser));
    leftLayout->addWidget(m_grid);
    layout->addWidget(left, 3);

    auto *right = new QGroupBox(QStringLiteral("Liste des familles (cocher les familles qui sont attachées à la garantie)"),
                                this);
    auto *rightLayout = new QVBoxLayout(right);
    m_families = new QListWidget(right);
    m_families->setObjectName(QStringLiteral("ListeFamilles"));
    for (const reference::CodeAndLabel &f : reference::productFamilies(db)) {
        // Items show "label (code)" and keep the code in Qt::UserRole. familyListNames matches
        // against this code and familyToggled writes it back.
        auto *item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(f.label, f.code), m_families);
        item->setData(Qt::UserRole, f.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Without list rights the family checks cannot be changed at all, matching the read-only grid.
    m_families->setEnabled(reference::mayMaintainLists(firm::session().currentUser));
    rightLayout->addWidget(m_families);
    QPushButton *ok = button(QStringLiteral("OK"), QStringLiteral("ButtonOK"), right);
    rightLayout->addWidget(ok, 0, Qt::AlignRight);
    layout->addWidget(right, 2);
    resize(760, 420);

    connect(ok, &QPushButton::clicked, this, [this] {
        // Pending grid entries go through writePendingEntries before the dialog is accepted.
        controls::writePendingEntries(*m_table);
        accept();
    });
    // Each change of the current guarantee record redraws the family checks from that record's
    // FAMILLE field. The call just below draws them for the first record.
    connect(m_table.get(), &store::Table::currentChanged, this, &TGarFamProdDlg::showFamilies);
    connect(m_families, &QListWidget::itemChanged, this, &TGarFamProdDlg::familyToggled);
    showFamilies();
}

TGarFamProdDlg::~TGarFamProdDlg()
{
    // This body runs before m_table is destroyed. Cutting the table's signals here stops a signal
    // sent while the table is being torn down from reaching showFamilies on a dialog that is
    // already half destroyed.
    disconnect(m_table.get(), nullptr, this, nullptr);
}

void TGarFamProdDlg::showFamilies()
{
    // setCheckState sends itemChanged for each item. The flag makes familyToggled ignore these so
    // that redrawing does not write the record back.
    m_loading = true;
    // With the table closed or no current record, the list is empty, so every family is shown
    // unchecked.
    const QString list = m_table->isOpen() && m_table->bookmark() >= 0 ? m_table->text(QStringLiteral("FAMILLE")) : QString();
    for (int i = 0; i < m_families->count(); ++i) {
        QListWidgetItem *item = m_families->item(i);
        item->setCheckState(familyListNames(list, item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    m_loading = false;
}

void TGarFamProdDlg::familyToggled()
{
    if (m_loading || !m_table->isOpen() || m_table->bookmark() < 0)
        return;
    // The list is built as each checked code followed by ';'. For example, F1 and F3 checked give
    // "F1;F3;". With nothing checked the field is set to NULL, not to an empty string.
    QString list;
    for (int i = 0; i < m_families->count(); ++i)
        if (m_families->item(i)->checkState() == Qt::Checked)
            list += m_families->item(i)->data(Qt::UserRole).toString() + QLatin1Char(';');
    try {
        // An edit already open, for example from the grid, is continued rather than restarted. Any
        // of its values are posted together with FAMILLE.
        if (m_table->state() == store::Table::State::Browse)
            m_table->edit();
        m_table->setValue(QStringLiteral("FAMILLE"), list.isEmpty() ? QVariant() : QVariant(list));
        m_table->post();
    } catch (const store::StoreError &e) {
        // On failure the edit is cancelled and the checks are redrawn from the stored value, so
        // the list again matches the record.
        m_table->cancel();
        showError(e.text());
        showFamilies();
    }
}

// ---------------------------------------------------------------------------------------

namespace {
// These are the six holder fields kept in line edits. Each is both the column written by
// TContractantDlg::accept and the object name of its edit; the title is kept in a combo box and
// handled apart.
const char *const holderFields[] = {"NOM_CONTRACTAN", "PRE_CONTRACTAN", "ADR_CONTRACTAN", "ADR2_CONTRACTAN",
                                    "CP_CONTRACTAN", "VILLE_CONTRACTAN"};
}

TContractantDlg::TContractantDlg(TDataModulePolices &module, QWidget *parent) : QDialog(parent), m_module(module)
{
    setObjectName(QStringLiteral("ContractantDlg"));
    setWindowTitle(QStringLiteral("Contractant"));
    store::Table &p = module.polices();
    auto *form = new QGridLayout(this);
    m_title = new QComboBox(this);
    m_title->setObjectName(QStringLiteral("TIT_CONTRACTAN"));
    m_title->setEditable(true);
    // A blank first entry, then the title codes. If the code list cannot be read only the blank
    // entry remains, and the editable box still takes typed text.
    m_title->addItem(QString());
    try {
        m_title->addItems(reference::listCodes(module.database(), QStringLiteral("codes"), QStringLiteral("TITRES")));
    } catch (const store::StoreError &) {
    }
    // The box is editable, so a stored title that is not in the list is still shown as text.
    m_title->setCurrentText(p.text(QStringLiteral("TIT_CONTRACTAN")));
    form->addWidget(new QLabel(QStringLiteral("Titre"), this), 0, 0);
    form->addWidget(m_title, 0, 1);
    // Creates an edit named after the field and filled from the current polices record. The edit
    // spans `span` columns of row `row`.
    const auto add = [this, &p, form](const char *field, int row, int column, int span = 1) {
        QLineEdit *e = lineEdit(QString::fromLatin1(field), this);
        e->setText(p.text(QString::fromLatin1(field)));
        form->addWidget(e, row, column, 1, span);
    };
    form->addWidget(new QLabel(QStringLiteral("Nom"), this), 1, 0);
    add("NOM_CONTRACTAN", 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Prénom"), this), 2, 0);
    add("PRE_CONTRACTAN", 2, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Adresse"), this), 3, 0);
    add("ADR_CONTRACTAN", 3, 1, 3);
    add("ADR2_CONTRACTAN", 4, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("CP - Ville"), this), 5, 0);
    add("CP_CONTRACTAN", 5, 1);
    add("VILLE_CONTRACTAN", 5, 2, 2);
    auto *box = new QDialogButtonBox(this);
    box->addButton(button(QStringLiteral("OK"), QStringLiteral("ButtonOK"), this), QDialogButtonBox::AcceptRole);
    box->addButton(button(QStringLiteral("Annuler"), QStringLiteral("ButtonAnnuler"), this), QDialogButtonBox::RejectRole);
    form->addWidget(box, 6, 0, 1, 4);
    connect(box, &QDialogButtonBox::accepted, this, &TContractantDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QLineEdit *TContractantDlg::field(const QString &name) const { return findChild<QLineEdit *>(name); }

void TContractantDlg::accept()
{
    store::Table &p = m_module.polices();
    // When the record is already being edited, the dialog joins that edit and still posts it. On
    // failure it cancels only an edit it started itself, so an edit the policy screen had open is
    // not thrown away.
    const bool wasEditing = p.state() != store::Table::State::Browse;
    try {
        if (!wasEditing)
            p.edit();
        // Values are stored trimmed, and a blank value becomes NULL. For example "  Dupont " is
        // stored as "Dupont" and "   " as NULL.
        const auto orNull = [](const QString &t) { return t.trimmed().isEmpty() ? QVariant() : QVariant(t.trimmed()); };
        p.setValue(QStringLiteral("TIT_CONTRACTAN"), orNull(m_title->currentText()));
        for (const char *f : holderFields)
            p.setValue(QString::fromLatin1(f), orNull(field(QString::fromLatin1(f))->text()));
        p.post();
    } catch (const store::StoreError &e) {
        if (!wasEditing)
            p.cancel();
        showError(e.text());
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TRegPolActuDlg::TRegPolActuDlg(store::Database &db, const QString &account, const QString &policy, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RegPolActuDlg"));
    setWindowTitle(QStringLiteral("Règlements de la police ") + policy);
    auto *layout = new QVBoxLayout(this);
    m_grid = readOnlyGrid({QStringLiteral("Date règlt"), QStringLiteral("Code"), QStringLiteral("Libellé"),
                           QStringLiteral("Débit"), QStringLiteral("Crédit"), QStringLiteral("Moyen"),
                           QStringLiteral("Payeur"), QStringLiteral("Sit")},
                          this);
    // Rows are read once, at construction, for the given account and policy. The grid is not
    // refreshed while the dialog is open.
    for (const PolicyPayment &p : paymentsOfPolicy(db, account, policy))
        addRow(m_grid, {dateText(p.date.date()), p.code, p.label, amountText(p.debit), amountText(p.credit), p.means,
                        p.payer, p.situation});
    layout->addWidget(m_grid);
    QPushButton *close = button(QStringLiteral("Fermer"), QStringLiteral("ButtonFermer"), this);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(700, 300);
}

TQitRegDlg::TQitRegDlg(store::Database &db, const QDateTime &paymentDate, const QString &nsq, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QitRegDlg"));
    setWindowTitle(QStringLiteral("Quittances du règlement du ") + dateText(paymentDate.date()));
    auto *layout = new QVBoxLayout(this);
    m_grid = readOnlyGrid({QStringLiteral("N° Police"), QStringLiteral("Code"), QStringLiteral("Cie"),
                           QStringLiteral("Echéance"), QStringLiteral("Montant")},
                          this);
    for (const PaymentReceipt &r : receiptsOfPayment(db, nsq)) {
        // A receipt of the payment that cannot be found still takes a row, with only "Non Trouvée"
        // in its first column.
        if (r.found)
            addRow(m_grid, {r.policy, r.code, r.company, dateText(r.dueDate), amountText(r.total)});
        else
            addRow(m_grid, {QStringLiteral("Non Trouvée")});
    }
    layout->addWidget(m_grid);
    QPushButton *close = button(QStringLiteral("Fermer"), QStringLiteral("ButtonFermer"), this);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(480, 260);
}

// ---------------------------------------------------------------------------------------

TResRechComptaRDlg::TResRechComptaRDlg(store::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("ResRechComptaRDlg"));
    setWindowTitle(QStringLiteral("Recherche Quittances historique"));
    auto *layout = new QVBoxLayout(this);
    auto *choices = new QGridLayout;
    const char *captions[] = {"Par numéro de police", "Par numéro de client", "Par nom de client"};
    const char *names[] = {"RadioPolice", "RadioClient", "RadioNom"};
    for (int i = 0; i < 3; ++i) {
        m_choices[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        m_choices[i]->setObjectName(QString::fromLatin1(names[i]));
        // mid(5) drops the five letters "Radio", so "RadioPolice" names its field "EditPolice".
        m_fields[i] = lineEdit(QStringLiteral("Edit") + QString::fromLatin1(names[i]).mid(5), this);
        choices->addWidget(m_choices[i], i, 0);
        choices->addWidget(m_fields[i], i, 1);
        // Row i is tied to the enum value i. search, choice and field all index the arrays by the
        // enum value, so the captions must follow the order of HistorySearchBy.
        const auto by = HistorySearchBy(i);
        connect(m_choices[i], &QRadioButton::toggled, this, [this, by](bool on) {
            // Each toggle also sends toggled(false) to the button being turned off. Only the
            // button turned on calls choose.
            if (on)
                choose(by);
        });
        // Enter in any field runs the search, but search reads the field of the checked choice,
        // which is the only enabled field.
        connect(m_fields[i], &QLineEdit::returnPressed, this, &TResRechComptaRDlg::search);
    }
    layout->addLayout(choices);
    auto *buttons = new QHBoxLayout;
    QPushButton *find = button(QStringLiteral("Rechercher"), QStringLiteral("ButtonRechercher"), this);
    QPushButton *ok = button(QStringLiteral("Ok"), QStringLiteral("ButtonOk"), this);
    QPushButton *cancel = button(QStringLiteral("Annuler"), QStringLiteral("ButtonAnnuler"), this);
    buttons->addWidget(find);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    m_grid = readOnlyGrid({QStringLiteral("Numéro"), QStringLiteral("Nom"), QStringLiteral("N° Police"),
                           QStringLiteral("Code"), QStringLiteral("Cie"), QStringLiteral("Echéance"),
                           QStringLiteral("Fr Dos"), QStringLiteral("Frais Qit"), QStringLiteral("Pollicit"),
                           QStringLiteral("Total Cbt"), QStringLiteral("Total Cie"), QStringLiteral("Régl. à Cie"),
                           QStringLiteral("Date"), QStringLiteral("Bord")},
                          this);
    layout->addWidget(m_grid, 1);
    connect(find, &QPushButton::clicked, this, &TResRechComptaRDlg::search);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a row closes the dialog as accepted, the same as "Ok".
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    m_choices[0]->setChecked(true);
    choose(HistorySearchBy::PolicyNumber);
    resize(780, 420);
}

QRadioButton *TResRechComptaRDlg::choice(HistorySearchBy by) const { return m_choices[int(by)]; }
QLineEdit *TResRechComptaRDlg::field(HistorySearchBy by) const { return m_fields[int(by)]; }

void TResRechComptaRDlg::choose(HistorySearchBy by)
{
    // Only the chosen field is enabled. Its text is selected and it takes the focus, so typing
    // replaces the previous search.
    for (int i = 0; i < 3; ++i)
        m_fields[i]->setEnabled(i == int(by));
    m_fields[int(by)]->selectAll();
    m_fields[int(by)]->setFocus();
}

void TResRechComptaRDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Every show runs a search with the chosen field as it stands, which is empty on the first
    // show.
    search();
}

void TResRechComptaRDlg::search()
{
    // Falls back to the policy number when no choice is checked. The constructor checks the first
    // choice, so a checked choice is normally present.
    HistorySearchBy by = HistorySearchBy::PolicyNumber;
    for (int i = 0; i < 3; ++i)
        if (m_choices[i]->isChecked())
            by = HistorySearchBy(i);
    // The grid is cleared before the search, so a failed search leaves it empty with the error
    // shown.
    m_grid->setRowCount(0);
    try {
        for (const HistoryReceipt &r : searchHistoryReceipts(m_db, by, m_fields[int(by)]->text()))
            addRow(m_grid, {QString::number(r.number), r.name, r.policy, r.code, r.company, dateText(r.dueDate),
                            amountText(r.fileFees), amountText(r.receiptFees), amountText(r.pollicitation),
                            amountText(r.totalClient), amountText(r.totalCompany), amountText(r.paidToCompany),
                            dateText(r.paidToCompanyOn), r.statement ? QString::number(r.statement) : QString()});
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
}

// ---------------------------------------------------------------------------------------

TAvenantDlg::TAvenantDlg(store::Database &db, const QString &policy, int amendment, QWidget *parent)
    : QDialog(parent), m_db(db), m_policy(policy), m_amendment(amendment)
{
    setObjectName(QStringLiteral("AvenantDlg"));
    setWindowTitle(QStringLiteral("Avenants"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    m_number = lineEdit(QStringLiteral("EditNumAvt"), this);
    m_number->setReadOnly(true);
    m_date = lineEdit(QStringLiteral("EditDateEffet"), this);
    // The date edit takes the program's date mask. accept parses the masked text with
    // parseMaskedDate.
    m_date->setInputMask(controls::qtInputMask(controls::DateMask));
    m_situation = new QComboBox(this);
    m_situation->setObjectName(QStringLiteral("ComboSituation"));
    m_situation->setEditable(true);
    fillCodes(m_situation, db, QStringLiteral("SITUATION"));
    m_situationLabel = lineEdit(QStringLiteral("EditLibSituation"), this);
    m_movement = new QComboBox(this);
    m_movement->setObjectName(QStringLiteral("ComboMouvement"));
    m_movement->setEditable(true);
    fillCodes(m_movement, db, QStringLiteral("MOUVEMENT"));
    m_comments = lineEdit(QStringLiteral("EditCommentaires"), this);
    m_risque = lineEdit(QStringLiteral("EditRisque"), this);
    form->addWidget(new QLabel(QStringLiteral("N° avt"), this), 0, 0);
    form->addWidget(m_number, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Date d'effet"), this), 0, 2);
    form->addWidget(m_date, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("Code sit."), this), 1, 0);
    form->addWidget(m_situation, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Libellé sit."), this), 1, 2);
    form->addWidget(m_situationLabel, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Code mvt"), this), 2, 0);
    form->addWidget(m_movement, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Commentaires"), this), 3, 0);
    form->addWidget(m_comments, 3, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Risque"), this), 4, 0);
    form->addWidget(m_risque, 4, 1, 1, 3);
    layout->addLayout(form);

    const auto page = [this](const QString &title, const QList<QPair<QString, QString>> &fields) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QFormLayout(box);
        for (const auto &f : fields)
            grid->addRow(f.second, lineEdit(QStringLiteral("AV_") + f.first, box));
        // Both pages start hidden. movementChosen shows a page only for a risk movement or the
        // address movement.
        box->hide();
        return box;
    };
    m_riskPage = page(QStringLiteral("Risque"), {{QStringLiteral("MRQ_BIEN"), QStringLiteral("Marque/Bien")},
                                                 {QStringLiteral("RISQUE"), QStringLiteral("Risque")},
                                                 {QStringLiteral("FAMILLE_PRODUIT"), QStringLiteral("Famille")},
                                                 {QStringLiteral("COMPAGNIE"), QStringLiteral("Compagnie")},
                                                 {QStringLiteral("CODE_PRODUIT"), QStringLiteral("Produit")},
                                                 {QStringLiteral("LIBELLE_PRODUIT"), QStringLiteral("Libellé produit")},
                                                 {QStringLiteral("GARANTIES"), QStringLiteral("Garanties")}});
    m_addressPage = page(QStringLiteral("Adresse"), {{QStringLiteral("TIT_CONTRACTAN"), QStringLiteral("Titre")},
                                                     {QStringLiteral("NOM_CONTRACTAN"), QStringLiteral("Nom")},
                                                     {QStringLiteral("PRE_CONTRACTAN"), QStringLiteral("Prénom")},
                                                     {QStringLiteral("ADR_CONTRACTAN"), QStringLiteral("Adresse")},
                                                     {QStringLiteral("ADR2_CONTRACTAN"), QString()},
                                                     {QStringLiteral("CP_CONTRACTAN"), QStringLiteral("CP")},
                                                     {QStringLiteral("VILLE_CONTRACTAN"), QStringLiteral("Ville")}});
    for (const char *upper : {"AV_RISQUE", "AV_FAMILLE_PRODUIT", "AV_COMPAGNIE"})
        connect(pageField(QString::fromLatin1(upper)), &QLineEdit::textEdited, this, [this, upper](const QString &t) {
            QLineEdit *e = pageField(QString::fromLatin1(upper));
            const int caret = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(caret);
        });
    connect(m_risque, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int caret = m_risque->cursorPosition();
        m_risque->setText(t.toUpper());
        m_risque->setCursorPosition(caret);
    });
    layout->addWidget(m_riskPage);
    layout->addWidget(m_addressPage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = button(QStringLiteral("OK"), QStringLiteral("ButtonOK"), this);
    QPushButton *cancel = button(QStringLiteral("Annuler"), QStringLiteral("ButtonAnnuler"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TAvenantDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // These handlers are connected only after fillCodes has filled both boxes, so filling the
    // boxes does not run them.
    connect(m_movement, &QComboBox::currentTextChanged, this, &TAvenantDlg::movementChosen);
    connect(m_situation, &QComboBox::currentTextChanged, this, &TAvenantDlg::situationChosen);

    // A new amendment shows the number it will take; nothing is written before "OK".
    if (amendment <= 0) {
        // The next number is the highest NUM_MVT of the policy plus 1, with the policy compared
        // under COLLATE FR. Stored amendments 1, 2 and 3 give 4, and none gives 1.
        m_number->setText(QString::number(
            db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM_MVT), 0) + 1 FROM polices.AVENANTS"
                                     " WHERE NUM_POLICE = ? COLLATE FR"),
                      {policy})
                .toInt()));
    } else {
        QSqlQuery q = db.exec(QStringLiteral("SELECT DATE_EFFET, CODE_SITUATION, LIB_SITUATION, CODE_MVT, LIBELLE, RISQUE"
                                             " FROM polices.AVENANTS WHERE NUM_POLICE = ? COLLATE FR AND NUM_MVT = ?"),
                              {policy, amendment});
        // When no amendment matches, every field stays empty, including the number.
        if (q.next()) {
            m_number->setText(QString::number(amendment));
            // Only the first ten characters of the stored text are parsed as an ISO date; the date
            // is then shown as dd/MM/yyyy.
            const QDate date = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
            m_date->setText(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
            m_situation->setCurrentText(q.value(1).toString());
            m_situationLabel->setText(q.value(2).toString());
            m_movement->setCurrentText(q.value(3).toString());
            m_comments->setText(q.value(4).toString());
            m_risque->setText(q.value(5).toString());
        }
        // The movement of a stored amendment is what it was: its pages stay closed.
        m_movement->setEnabled(false);
        m_riskPage->hide();
        m_addressPage->hide();
        // Only users with write rights can confirm a stored amendment. A new amendment leaves OK
        // enabled for everyone.
        m_ok->setEnabled(firm::session().currentUser.canWritePolicies());
    }
}

QLineEdit *TAvenantDlg::pageField(const QString &name) const { return findChild<QLineEdit *>(name); }

void TAvenantDlg::situationChosen()
{
    // MatchFixedString compares without regard to case. Index 0 (the blank entry) and -1 (unknown
    // text) leave the label field as it was.
    const int index = m_situation->findText(m_situation->currentText(), Qt::MatchFixedString);
    if (index > 0)
        m_situationLabel->setText(m_situation->itemData(index).toString());
}

void TAvenantDlg::movementChosen()
{
    // This handler also fires from setCurrentText while a stored amendment is loading. Since
    // m_amendment is already set, nothing is filled and the pages stay hidden.
    if (m_amendment > 0)
        return;
    // The code is trimmed and upper-cased before the tests, so " rsq" and "RSQ" are treated alike.
    const QString movement = m_movement->currentText().trimmed().toUpper();
    const bool risk = isRiskMovement(movement);
    const bool address = movement == AddressMovement;
    if (risk) {
        // The page is prefilled from the policy's current risk, or its holder below. If there is
        // none the page is shown with whatever its fields last held.
        if (const std::optional<PolicyRisk> r = policyRisk(m_db, m_policy)) {
            pageField(QStringLiteral("AV_MRQ_BIEN"))->setText(r->mrqBien);
            pageField(QStringLiteral("AV_RISQUE"))->setText(r->risque);
            pageField(QStringLiteral("AV_FAMILLE_PRODUIT"))->setText(r->famille);
            pageField(QStringLiteral("AV_COMPAGNIE"))->setText(r->compagnie);
            pageField(QStringLiteral("AV_CODE_PRODUIT"))->setText(r->codeProduit);
            pageField(QStringLiteral("AV_LIBELLE_PRODUIT"))->setText(r->libelleProduit);
            pageField(QStringLiteral("AV_GARANTIES"))->setText(r->garanties);
        }
    }
    if (address) {
        if (const std::optional<PolicyHolder> h = policyHolder(m_db, m_policy)) {
            pageField(QStringLiteral("AV_TIT_CONTRACTAN"))->setText(h->titre);
            pageField(QStringLiteral("AV_NOM_CONTRACTAN"))->setText(h->nom);
            pageField(QStringLiteral("AV_PRE_CONTRACTAN"))->setText(h->prenom);
            pageField(QStringLiteral("AV_ADR_CONTRACTAN"))->setText(h->adresse1);
            pageField(QStringLiteral("AV_ADR2_CONTRACTAN"))->setText(h->adresse2);
            pageField(QStringLiteral("AV_CP_CONTRACTAN"))->setText(h->codePostal);
            pageField(QStringLiteral("AV_VILLE_CONTRACTAN"))->setText(h->ville);
        }
    }
    // A code that is neither a risk nor the address movement hides both pages. Their fields keep
    // their text, and accept still reads them.
    m_riskPage->setVisible(risk);
    m_addressPage->setVisible(address);
}

void TAvenantDlg::accept()
{
    Amendment a;
    a.number = m_amendment;
    // An invalid masked date stops the save with the message, puts the focus back on the date and
    // keeps the dialog open.
    a.effectiveDate = controls::parseMaskedDate(m_date->text());
    if (!a.effectiveDate.isValid()) {
        showError(incorrectAmendmentDateMessage());
        m_date->setFocus();
        return;
    }
    // Codes and texts are sent as they stand, without trimming. The risk and holder values are
    // sent whichever page is shown.
    a.situationCode = m_situation->currentText();
    a.situationLabel = m_situationLabel->text();
    a.movementCode = m_movement->currentText();
    a.comments = m_comments->text();
    a.risque = m_risque->text();
    const auto f = [this](const char *name) { return pageField(QStringLiteral("AV_") + QString::fromLatin1(name))->text(); };
    a.risk = {f("MRQ_BIEN"), f("RISQUE"), f("FAMILLE_PRODUIT"), f("COMPAGNIE"), f("CODE_PRODUIT"),
              f("LIBELLE_PRODUIT"), f("GARANTIES")};
    a.holder = {f("TIT_CONTRACTAN"), f("NOM_CONTRACTAN"), f("PRE_CONTRACTAN"), f("ADR_CONTRACTAN"),
                f("ADR2_CONTRACTAN"), f("CP_CONTRACTAN"), f("VILLE_CONTRACTAN")};
    try {
        // The returned value is kept in m_saved. On a store error it is left unchanged and the
        // dialog stays open.
        m_saved = saveAmendment(m_db, m_policy, a);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TNouveauBonusDlg::TNouveauBonusDlg(store::Database &db, const QString &policy, QWidget *parent)
    : QDialog(parent), m_db(db), m_policy(policy)
{
    setObjectName(QStringLiteral("NouveauBonusDlg"));
    setWindowTitle(QStringLiteral("Nouveau bonus"));
    // Only the first row of the policy, by NUM_SERIE, supplies the current bonus, month and year.
    QSqlQuery q = db.exec(QStringLiteral("SELECT BONUS, BONUS_MOIS, BONUS_ANNEE FROM polices.POLICES"
                                         " WHERE NUM_POLICE = ? COLLATE FR ORDER BY NUM_SERIE LIMIT 1"),
                          {policy});
    QString month, year;
    if (q.next()) {
        // A NULL bonus leaves m_current empty. Otherwise the value is shown with two decimals, and
        // the same text prefills the new bonus field.
        if (!q.value(0).isNull())
            m_current = Money::fromDouble(q.value(0).toDouble()).toString(2);
        month = q.value(1).toString();
        year = q.value(2).toString();
    }
    auto *form = new QGridLayout(this);
    form->addWidget(new QLabel(QStringLiteral("Bonus actuel"), this), 0, 0);
    auto *current = new QLabel(QStringLiteral("%1   %2 / %3").arg(m_current, month, year), this);
    current->setObjectName(QStringLiteral("LabelBonusActuel"));
    form->addWidget(current, 0, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Nouveau bonus"), this), 1, 0);
    m_coefficient = lineEdit(QStringLiteral("EditBonus"), this);
    // The pattern allows one digit, an optional ',' or '.', and up to two decimals, such as
    // "0,85", "1.25" or ".5". Month and year allow at most two and four digits.
    m_coefficient->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d?[.,]?\\d{0,2}")),
                                                                m_coefficient));
    form->addWidget(m_coefficient, 1, 1);
    m_month = lineEdit(QStringLiteral("EditMois"), this);
    m_month->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), m_month));
    m_year = lineEdit(QStringLiteral("EditAnnee"), this);
    m_year->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), m_year));
    form->addWidget(new QLabel(QStringLiteral("Mois"), this), 2, 0);
    form->addWidget(m_month, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Année"), this), 2, 2);
    form->addWidget(m_year, 2, 3);
    m_history = new QCheckBox(QStringLiteral("Placer l'ancien bonus dans l'historique"), this);
    m_history->setObjectName(QStringLiteral("CheckHistorique"));
    m_history->setChecked(true);
    // The history box is shown only when a former bonus exists and is not zero. An empty or zero
    // bonus has nothing to keep.
    const bool hasFormer = !m_current.isEmpty() && !Money::parse(m_current).value_or(Money()).isZero();
    m_history->setVisible(hasFormer);
    form->addWidget(m_history, 3, 0, 1, 4);
    auto *box = new QDialogButtonBox(this);
    box->addButton(button(QStringLiteral("OK"), QStringLiteral("ButtonOK"), this), QDialogButtonBox::AcceptRole);
    box->addButton(button(QStringLiteral("Annuler"), QStringLiteral("ButtonAnnuler"), this), QDialogButtonBox::RejectRole);
    form->addWidget(box, 4, 0, 1, 4);
    connect(box, &QDialogButtonBox::accepted, this, &TNouveauBonusDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_coefficient->setText(m_current);
}

void TNouveauBonusDlg::accept()
{
    QString typed = m_coefficient->text().trimmed();
    // A comma is read as the decimal point, so "0,85" is parsed as 0.85.
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<Money> coefficient = Money::parse(typed);
    if (!coefficient || !isAllowedBonus(*coefficient)) {
        showError(refusedBonusMessage());
        // A refused value is replaced by the current bonus and the dialog stays open.
        m_coefficient->setText(m_current);
        return;
    }
    try {
        setNewBonus(m_db, m_policy, *coefficient, m_month->text(), m_year->text(),
                    m_history->isVisible() && m_history->isChecked());
    } catch (const store::StoreError &e) {
        showError(e.text());
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

THistoBonusDlg::THistoBonusDlg(TDataModulePolices &module, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoBonusDlg"));
    setWindowTitle(QStringLiteral("Historique des bonus"));
    auto *layout = new QVBoxLayout(this);
    store::Table &history = module.historiqueBonus();
    // The module's bonus history table is refreshed before the grid shows it. The grid then works
    // on that shared table directly, not on a copy.
    history.refresh();
    m_grid = new controls::DbRecordGrid(&history,
                                        {{QStringLiteral("BONUS"), QStringLiteral("Bonus"), 70},
                                         {QStringLiteral("MOIS"), QStringLiteral("Mois"), 50},
                                         {QStringLiteral("ANNEE"), QStringLiteral("Année"), 60}},
                                        this);
    m_grid->setObjectName(QStringLiteral("GrilleBonus"));
    // Users without write rights can only browse the history.
    m_grid->setDataReadOnly(!firm::session().currentUser.canWritePolicies());
    layout->addWidget(m_grid);
    QPushButton *close = button(QStringLiteral("Fermer"), QStringLiteral("ButtonFermer"), this);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(260, 280);
}

THistoBonusDlg::~THistoBonusDlg() = default;

// ---------------------------------------------------------------------------------------

TIndiceDlg::TIndiceDlg(store::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("IndiceDlg"));
    setWindowTitle(QStringLiteral("Modifier l'indice par Code Produit"));
    auto *layout = new QVBoxLayout(this);
    m_products = new QListWidget(this);
    m_products->setObjectName(QStringLiteral("ListeProduits"));
    for (const IndexProduct &p : indexProducts(db)) {
        auto *item = new QListWidgetItem(p.caption(), m_products);
        item->setData(Qt::UserRole, p.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every product starts checked, so an unchanged list applies the value to all products.
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(m_products, 1);
    auto *all = new QHBoxLayout;
    QPushButton *every = button(QStringLiteral("Tous"), QStringLiteral("ButtonTous"), this);
    QPushButton *none = button(QStringLiteral("Aucun"), QStringLiteral("ButtonAucun"), this);
    all->addWidget(every);
    all->addWidget(none);
    all->addStretch();
    layout->addLayout(all);
    auto *value = new QHBoxLayout;
    value->addWidget(new QLabel(QStringLiteral("Nouvel valeur d'indice"), this));
    m_value = lineEdit(QStringLiteral("EditIndice"), this);
    m_value->setText(QStringLiteral("0"));
    // Only a number can be typed: a character that would make it invalid is refused.
    m_value->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*\\.?\\d*")), m_value));
    value->addWidget(m_value);
    m_modify = button(QStringLiteral("Modifier la valeur"), QStringLiteral("ButtonModifier"), this);
    value->addWidget(m_modify);
    layout->addLayout(value);
    QPushButton *close = button(QStringLiteral("Fermer"), QStringLiteral("ButtonFermer"), this);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Each setCheckState sends itemChanged, which runs updateButton once per item.
    const auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < m_products->count(); ++i)
            m_products->item(i)->setCheckState(state);
    };
    connect(every, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
    connect(m_products, &QListWidget::itemChanged, this, &TIndiceDlg::updateButton);
    connect(m_value, &QLineEdit::textChanged, this, &TIndiceDlg::updateButton);
    connect(m_modify, &QPushButton::clicked, this, &TIndiceDlg::modify);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Sets the button state for the starting values: all products checked and the value "0".
    updateButton();
    resize(520, 420);
}

// Returns the codes of the checked products, in list order.
QStringList TIndiceDlg::checkedCodes() const
{
    QStringList codes;
    for (int i = 0; i < m_products->count(); ++i)
        if (m_products->item(i)->checkState() == Qt::Checked)
            codes << m_products->item(i)->data(Qt::UserRole).toString();
    return codes;
}

void TIndiceDlg::updateButton()
{
    // The button needs at least one checked product, a value that is not blank and write rights.
    // The value is not checked to be a number beyond what the validator lets through.
    m_modify->setEnabled(!checkedCodes().isEmpty() && !m_value->text().trimmed().isEmpty()
                         && firm::session().currentUser.canWritePolicies());
}

void TIndiceDlg::modify()
{
    const QStringList codes = checkedCodes();
    const QString value = m_value->text().trimmed();
    try {
        // A caller-set `apply` replaces the direct database update. `changed` is called only after
        // a run with no store error, and the dialog stays open either way.
        if (apply)
            apply(codes, value);
        else
            setIndexForProducts(m_db, codes, value);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return;
    }
    if (changed)
        changed();
}

}  // namespace policies::ui
