/*
 * Shows the postal-code list in a lookup dialog and checks a town or postal code typed on a record
 * against that list. PostalCodesModel reads the shared list on every call and maps grid rows to
 * entries. In postal-code order the mapping goes through the list's code ranking. The dialog
 * switches that order as focus moves between its two boxes and moves the selection as the user
 * types. When it hides, it stores the selected entry as chosenTown/chosenCode. The free functions
 * ask before opening the dialog when a typed value has no single match, and write the result into
 * the record through writeTownAndCode.
 */
#include "reference/ui/PostalCodesDlg.h"

#include "firm/Session.h"
#include "reference/ui/ListWidgets.h"
#include "store/PostalCodes.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace reference {

// --- PostalCodesModel ------------------------------------------------------------------

PostalCodesModel::PostalCodesModel(const store::PostalCodes &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list)
{
}

// An unchanged order returns early with no reset. A reset drops the view's current index, so every
// caller selects a row again right after calling this.
void PostalCodesModel::setOrder(Order order)
{
    if (order == m_order)
        return;
    // The reset tells views that every row may now show another entry, because entryAt and
    // rowOfEntry depend on m_order.
    beginResetModel();
    m_order = order;
    endResetModel();
}

// The reset is empty because the model keeps no copy of the list; it only makes views ask again
// for counts and text after the list is read again.
void PostalCodesModel::reload()
{
    beginResetModel();
    endResetModel();
}

// In town order the row is the entry index itself. In code order the row is a rank among postal
// codes, and entryByCode turns it into the entry. Row 0 in code order gives the entry whose code
// ranks first. Out-of-range rows give -1, which data() and selectedEntry treat as no entry.
int PostalCodesModel::entryAt(int row) const
{
    if (row < 0 || row >= m_list.count())
        return -1;
    return m_order == Order::Towns ? row : m_list.entryByCode(row);
}

// Inverse of entryAt: codeRank gives the row an entry takes in code order. An entry outside
// 0..count-1, such as -1, gives -1, which selectRow ignores.
int PostalCodesModel::rowOfEntry(int entry) const
{
    if (entry < 0 || entry >= m_list.count())
        return -1;
    return m_order == Order::Towns ? entry : m_list.codeRank(entry);
}

// The model is a flat table, so only the invisible root has rows.
int PostalCodesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_list.count(); }

int PostalCodesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

// Only display text is served: column 0 is the town and column 1 the postal code of the entry that
// this row shows in the current order.
QVariant PostalCodesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const int entry = entryAt(index.row());
    if (entry < 0)
        return {};
    return index.column() == 0 ? m_list.town(entry) : m_list.code(entry);
}

QVariant PostalCodesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("Ville") : QStringLiteral("CP");
    return QAbstractTableModel::headerData(section, orientation, role);
}

// --- PostalCodesDlg --------------------------------------------------------------------

PostalCodesDlg::PostalCodesDlg(const store::PostalCodes &list, QWidget *parent)
    : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("CodesPostauxDlg"));
    setWindowTitle(QStringLiteral("Codes postaux"));

    m_town = new QLineEdit(this);
    m_town->setObjectName(QStringLiteral("EditVille"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("EditCP"));
    auto *townLabel = new QLabel(QStringLiteral("villes commençant par"), this);
    townLabel->setBuddy(m_town);
    auto *codeLabel = new QLabel(QStringLiteral("codes postaux commençant par"), this);
    codeLabel->setBuddy(m_code);

    m_model = new PostalCodesModel(list, this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridCodesPostaux"));
    m_grid->setModel(m_model);
    // Rows are read-only, selected whole and one at a time, so the current index's row names the
    // single entry that selectedEntry reports.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    // The row height comes from the font; the minimum height below reuses it to fit 14 rows plus
    // the header.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The two widths add up to 300 pixels. The fixed width adds both frame edges and the
    // always-shown vertical scroll bar, so both columns fit with no horizontal scrolling.
    m_grid->setColumnWidth(0, 230);
    m_grid->setColumnWidth(1, 70);
    m_grid->setFixedWidth(300 + 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width());
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 14
                             + m_grid->horizontalHeader()->sizeHint().height());

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    // OK is the default button, so Enter in either box accepts; Cancel never takes Enter even when
    // it has focus.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    m_cancel->setAutoDefault(false);

    auto *boxes = new QGridLayout;
    boxes->addWidget(townLabel, 0, 0);
    boxes->addWidget(m_town, 0, 1);
    boxes->addWidget(codeLabel, 1, 0);
    boxes->addWidget(m_code, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(m_grid, 1, Qt::AlignHCenter);
    layout->addLayout(buttons);

    // The filter catches focus entering a box so that eventFilter can switch the grid's order.
    m_town->installEventFilter(this);
    m_code->installEventFilter(this);
    // textEdited fires only for user typing, not for setText or clear. The clearing in townEntered
    // and postalCodeEntered therefore does not start a search that would flip the order back.
    connect(m_town, &QLineEdit::textEdited, this, &PostalCodesDlg::townEdited);
    connect(m_code, &QLineEdit::textEdited, this, &PostalCodesDlg::postalCodeEdited);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click accepts only while OK is enabled, so it obeys the same write rights as the
    // button.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_ok->isEnabled())
            accept();
    });
}

// The text is only stored here; setText emits no textEdited, so the search and focus are applied
// in showEvent.
void PostalCodesDlg::presetTown(const QString &town)
{
    m_town->setText(town);
    m_code->clear();
    m_preset = Preset::Town;
}

void PostalCodesDlg::presetCode(const QString &code)
{
    m_code->setText(code);
    m_town->clear();
    m_preset = Preset::Code;
}

void PostalCodesDlg::reload() { m_model->reload(); }

// The current row is mapped through the model's order, so the result is an entry index whichever
// order is shown.
int PostalCodesDlg::selectedEntry() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? m_model->entryAt(current.row()) : -1;
}

// OK is enabled from the current user's write rights on clients before the modal loop starts;
// showEvent repeats this for a plain show().
int PostalCodesDlg::exec()
{
    m_ok->setEnabled(firm::session().currentUser.canWriteClients());
    return QDialog::exec();
}

void PostalCodesDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_ok->setEnabled(firm::session().currentUser.canWriteClients());
    // With a preset, the matching box gets focus after its search runs. The FocusIn this causes
    // runs the same search again through eventFilter. end(false) puts the cursor after the text
    // with nothing selected.
    switch (m_preset) {
    case Preset::Town:
        townEntered();
        m_town->setFocus(Qt::OtherFocusReason);
        m_town->end(false);
        break;
    case Preset::Code:
        postalCodeEntered();
        m_code->setFocus(Qt::OtherFocusReason);
        m_code->end(false);
        break;
    // With no preset, the grid opens in town order on the first row.
    case Preset::None:
        m_model->setOrder(PostalCodesModel::Order::Towns);
        selectRow(0);
        m_grid->setFocus(Qt::OtherFocusReason);
        break;
    }
}

// The selection is captured before the boxes are cleared, whether the dialog was accepted or
// cancelled; callers check exec()'s result first. The preset is reset so that a later show without
// one starts at row 0.
void PostalCodesDlg::hideEvent(QHideEvent *event)
{
    const int entry = selectedEntry();
    m_chosenTown = entry >= 0 ? m_list.town(entry) : QString();
    m_chosenCode = entry >= 0 ? m_list.code(entry) : QString();
    m_town->clear();
    m_code->clear();
    m_preset = Preset::None;
    QDialog::hideEvent(event);
}

// Focus entering a box runs that box's search. The base result is returned, so the event is still
// delivered.
bool PostalCodesDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_town)
            townEntered();
        else if (watched == m_code)
            postalCodeEntered();
    }
    return QDialog::eventFilter(watched, event);
}

// Emptying the other box keeps a single filter in effect. Running the current text again selects
// that text's match after the order change.
void PostalCodesDlg::townEntered()
{
    m_code->clear();
    m_model->setOrder(PostalCodesModel::Order::Towns);
    townEdited(m_town->text());
}

void PostalCodesDlg::postalCodeEntered()
{
    m_town->clear();
    m_model->setOrder(PostalCodesModel::Order::Codes);
    postalCodeEdited(m_code->text());
}

// findTown's result goes through rowOfEntry, so an out-of-range result ends as -1 and the
// selection stays where it was. Empty text selects row 0.
void PostalCodesDlg::townEdited(const QString &text)
{
    m_model->setOrder(PostalCodesModel::Order::Towns);
    selectRow(text.isEmpty() ? 0 : m_model->rowOfEntry(m_list.findTown(text)));
}

void PostalCodesDlg::postalCodeEdited(const QString &text)
{
    m_model->setOrder(PostalCodesModel::Order::Codes);
    // findCode gives a rank, which is the row in postal-code order.
    selectRow(text.isEmpty() ? 0 : m_list.findCode(text));
}

// Rows outside the model are ignored. A valid row is handed to centreRow.
void PostalCodesDlg::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    centreRow(m_grid, row);
}

// --- Checks ----------------------------------------------------------------------------

namespace {

// "Non" to the question, a cancelled dialog, or an accept with no selected entry (empty
// chosenTown) all give the default PostalCheck, which is Declined.
PostalCheck offerDialog(PostalCodesDlg &dialog, const QString &question)
{
    if (!askYesNo(question, controls::NeoDlgType::Error))
        return {};
    if (dialog.exec() != QDialog::Accepted || dialog.chosenTown().isEmpty())
        return {};
    return {PostalCheck::Outcome::Chosen, {dialog.chosenTown(), dialog.chosenCode()}};
}

// Declined writes nothing and returns false. A StoreError from writing is shown to the user and
// turned into false, so callers only see whether the record was written.
bool writeChecked(store::Table &record, const AddressFields &fields, const PostalCheck &check)
{
    if (check.outcome == PostalCheck::Outcome::Declined)
        return false;
    try {
        writeTownAndCode(record, fields, check.value);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return false;
    }
    return true;
}

}  // namespace

PostalCheck checkTypedTown(PostalCodesDlg &dialog, const store::PostalCodes &list, const QString &typed)
{
    // The trimmed text is checked, and a Completed result carries this trimmed text.
    const QString town = typed.trimmed();
    // A town box emptied on purpose is no town to check.
    if (town.isEmpty())
        return {};
    const store::PostalCodes::Check check = list.checkTown(town);
    // Any match other than Single opens the dialog on the typed town; Unknown picks the first
    // question and every other match picks the "several codes" question.
    if (check.match == store::PostalCodes::Match::Single)
        return {PostalCheck::Outcome::Completed, {town, list.code(check.entry)}};
    dialog.presetTown(town);
    return offerDialog(dialog, check.match == store::PostalCodes::Match::Unknown
                                   ? QStringLiteral("Nom de ville inconnu ou incomplet. Afficher la table des "
                                                    "villes et codes postaux ?")
                                   : QStringLiteral("Plusieurs CP pour cette ville. Afficher la table des villes "
                                                    "et codes postaux ?"));
}

// Mirror of checkTypedTown for postal codes: a blank code gives Declined, a single match completes
// the town, and other matches preset the code box and ask.
PostalCheck checkTypedCode(PostalCodesDlg &dialog, const store::PostalCodes &list, const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return {};
    const store::PostalCodes::Check check = list.checkCode(code);
    if (check.match == store::PostalCodes::Match::Single)
        return {PostalCheck::Outcome::Completed, {list.town(check.entry), code}};
    dialog.presetCode(code);
    return offerDialog(dialog, check.match == store::PostalCodes::Match::Unknown
                                   ? QStringLiteral("Code postal inconnu ou incomplet. Afficher la table des "
                                                    "villes et codes postaux ?")
                                   : QStringLiteral("Plusieurs villes pour ce CP. Afficher la table des villes "
                                                    "et codes postaux ?"));
}

// No preset is set, so showEvent takes its None branch and the grid opens in town order on row 0.
PostalCheck choosePostalEntry(PostalCodesDlg &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.chosenTown().isEmpty())
        return {};
    return {PostalCheck::Outcome::Chosen, {dialog.chosenTown(), dialog.chosenCode()}};
}

// Rights are tested before the record is touched. The function edits only a record that is
// browsing; a record already in another state is written and posted as it is.
void writeTownAndCode(store::Table &record, const AddressFields &fields, const TownAndCode &value)
{
    if (!firm::session().currentUser.canWriteClients())
        throw store::refusal(QStringLiteral("Vos droits d'accès ne permettent pas de modifier cette fiche."));
    const bool wasBrowsing = record.state() == store::Table::State::Browse;
    try {
        if (wasBrowsing)
            record.edit();
        record.setValue(fields.townField, value.town);
        record.setValue(fields.codeField, value.code);
        record.post();
    } catch (const store::StoreError &) {
        if (wasBrowsing)
            record.cancel();
        throw;
    }
}

// Rights are tested before checking, so a user without write access is never asked a question or
// shown the dialog.
bool checkTownField(PostalCodesDlg &dialog, const store::PostalCodes &list, store::Table &record,
                    const AddressFields &fields)
{
    if (!firm::session().currentUser.canWriteClients())
        return false;
    return writeChecked(record, fields, checkTypedTown(dialog, list, record.text(fields.townField)));
}

bool checkCodeField(PostalCodesDlg &dialog, const store::PostalCodes &list, store::Table &record,
                    const AddressFields &fields)
{
    if (!firm::session().currentUser.canWriteClients())
        return false;
    return writeChecked(record, fields, checkTypedCode(dialog, list, record.text(fields.codeField)));
}

// There is no rights test before the dialog: without write rights OK is disabled and a
// double-click does nothing, and writeTownAndCode would throw its refusal anyway.
bool chooseTownAndCode(PostalCodesDlg &dialog, store::Table &record, const AddressFields &fields)
{
    return writeChecked(record, fields, choosePostalEntry(dialog));
}

}  // namespace reference
