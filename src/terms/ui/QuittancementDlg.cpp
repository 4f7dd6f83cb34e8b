/*
 * Builds the term invoicing screen: a grid model over the run lines still to validate for one
 * month, and the dialog that creates, opens, edits, searches, validates and imports into that run.
 * TermLinesModel loads its lines through pendingLines, in the order picked by the sort radio
 * buttons. It writes each cell edit straight back with saveLine, then rereads the stored line. The
 * dialog keeps the open month in m_month: without it, commands return at once and the run buttons
 * stay disabled. Most commands catch store::StoreError and show its text in a critical box, and
 * reload(keepLine) puts the cursor back on a line id noted before the command.
 */
#include "terms/ui/QuittancementDlg.h"

#include "controls/NeoDlg.h"
#include "notices/ui/AvisEchDlg.h"
#include "policies/ui/PolicyDialogs.h"
#include "store/StoreError.h"
#include "terms/ui/ImportDialogs.h"
#include "terms/ui/TermDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace terms::ui {

namespace {

// Caption of every message box here, and the window title while no run is open.
const QString Title = QStringLiteral("Quittancement terme");

// What a failed post of a grid line says, before the engine's reason.
QString failedPostMessage() { return QStringLiteral("Impossible de mettre à jour la table DataModuleQuiterm.QUITERM"); }

// Accepts a decimal comma, so "12,50" is parsed as "12.50". Blank text gives a default Money
// rather than a refusal. Otherwise the result is whatever Money::parse returns, and an empty
// optional makes setData refuse the edit.
std::optional<store::Money> amountOf(const QVariant &value)
{
    QString text = value.toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return store::Money();
    return store::Money::parse(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TermLinesModel::TermLinesModel(store::Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db) {}

// The reset brackets make attached views drop their rows and current index. The month is kept so
// that later setData calls save into the same run. A StoreError from pendingLines goes up to the
// caller; the dialog's reload catches it.
void TermLinesModel::load(const RunMonth &month, GridOrder order)
{
    beginResetModel();
    m_month = month;
    m_lines = pendingLines(m_db, month, order);
    endResetModel();
}

// Only the lines are dropped; m_month keeps its last value.
void TermLinesModel::clear()
{
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

// Linear scan for the first row with that line id. Returns -1 when the line is not in the grid,
// for instance once it is validated.
int TermLinesModel::rowOfLine(int id) const
{
    for (int r = 0; r < m_lines.size(); ++r)
        if (m_lines.at(r).id == id)
            return r;
    return -1;
}

int TermLinesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

int TermLinesModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

// The names are indexed by the Column enum, so their order and count (twelve, ColumnCount) must
// follow it. Vertical headers and other roles fall back to the base class.
QVariant TermLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const names[] = {"NUM_POLICE", "CODE_CIE", "NOM", "PRENOM", "PRIME_NETTE", "PRIME_TTC",
                                         "COMMISSION", "BONUS", "INDIC", "S", "NUM_COMPTE", "POURCEN_AUGM"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(names[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant TermLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const TermLine &l = m_lines.at(index.row());
    // Only the S column answers the check state role, which is what draws its check box.
    if (role == Qt::CheckStateRole && index.column() == Ticked)
        return l.ticked ? Qt::Checked : Qt::Unchecked;
    // Right alignment ends up on NetPremium, Premium, Commission, Bonus and Rise. Index, Ticked
    // and Account come after NetPremium in the enum but are excluded.
    if (role == Qt::TextAlignmentRole && index.column() >= NetPremium && index.column() != Ticked
        && index.column() != Account && index.column() != Index)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Display and edit roles share the same text, so an editor opens on the shown amount, and
    // amountOf parses it back on commit.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Policy: return l.policy;
    case Company: return l.company;
    case Nom: return l.nom;
    case Prenom: return l.prenom;
    case NetPremium: return l.netPremium.toString();
    case Premium: return l.premium.toString();
    case Commission: return l.commission.toString();
    // Two decimals through a double, e.g. a bonus of 3.5 shows "3.50"; Rise is formatted the same
    // way.
    case Bonus: return QString::number(l.bonus.toDouble(), 'f', 2);
    case Index: return l.index;
    // Text beside the check box of the same cell.
    case Ticked: return l.ticked ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    case Account: return l.account;
    case Rise: return QString::number(l.rise, 'f', 2);
    }
    return {};
}

// While the model is not editable, only the base flags are given. In edit mode, the four amounts
// and the index are text-editable and S is checkable. Policy, company, names, account and rise
// stay read-only.
Qt::ItemFlags TermLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_editable)
        return f;
    switch (index.column()) {
    case NetPremium:
    case Premium:
    case Commission:
    case Bonus:
    case Index: return f | Qt::ItemIsEditable;
    case Ticked: return f | Qt::ItemIsUserCheckable;
    default: return f;
    }
}

// Starts from the line's current values in a LineEdit, changes the one edited field, and saves the
// whole edit. The check state role is honoured only on S, and the edit role only on the amount and
// index columns.
bool TermLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_editable || index.row() >= m_lines.size())
        return false;
    TermLine &l = m_lines[index.row()];
    LineEdit edit{l.netPremium, l.premium, l.commission, l.bonus, l.index, l.ticked};
    if (index.column() == Ticked && role == Qt::CheckStateRole) {
        // Any value other than Qt::Checked, partial included, unticks the line.
        edit.ticked = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole) {
        if (index.column() == Index) {
            edit.index = value.toString().trimmed();
        } else {
            const std::optional<store::Money> amount = amountOf(value);
            // An unparseable amount is reported through onError and nothing is saved, so the cell
            // keeps its stored value.
            if (!amount) {
                if (onError)
                    onError(failedPostMessage() + QStringLiteral(" : « %1 » n'est pas un montant.").arg(value.toString()));
                return false;
            }
            switch (index.column()) {
            case NetPremium: edit.netPremium = *amount; break;
            case Premium: edit.premium = *amount; break;
            case Commission: edit.commission = *amount; break;
            case Bonus: edit.bonus = *amount; break;
            // An edit role on a column that is neither an amount nor the index is refused here,
            // after parsing.
            default: return false;
            }
        }
    } else {
        return false;
    }
    try {
        // Rereading after the save lets the row show what the store computed from the edit. If
        // readLine finds nothing, the row keeps its values from before the edit.
        saveLine(m_db, m_month, l.id, edit);
        if (const std::optional<TermLine> stored = readLine(m_db, m_month, l.id))
            l = *stored;
    } catch (const store::StoreError &e) {
        if (onError)
            onError(failedPostMessage() + QStringLiteral(" : ") + e.text());
        return false;
    }
    // The whole row is signalled, not just the edited cell, because the reread line can change
    // other columns such as the rise or the tick.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

// ---------------------------------------------------------------------------------------

TQuittancementDlg::TQuittancementDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_model(new TermLinesModel(db, this)), m_grid(new QTableView(this)),
      m_previousPremium(new QLabel(this))
{
    setObjectName(QStringLiteral("QuittancementDlg"));
    setWindowTitle(Title);
    // Each button gets this dialog as parent and an object name equal to its member name, so it
    // can be found by name.
    const auto makeButton = [this](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
    };
    makeButton(ButtonCreationQT, "ButtonCreationQT", QStringLiteral("Créer/ouvrir Qiterm"));
    makeButton(ButtonModification, "ButtonModification", QStringLiteral("Modification"));
    makeButton(ButtonAjoutPolice, "ButtonAjoutPolice", QStringLiteral("Ajout manuel de Police"));
    makeButton(ButtonImpression, "ButtonImpression", QStringLiteral("Aperçu/Impression"));
    makeButton(ButtonJErreurs, "ButtonJErreurs", QStringLiteral("Journal d'erreurs"));
    makeButton(ButtonRapportQit, "ButtonRapportQit", QStringLiteral("Rapport de Quit. terme"));
    makeButton(ButtonValidation, "ButtonValidation", QStringLiteral("Validation"));
    makeButton(ButtonRecherche, "ButtonRecherche", QStringLiteral("Recherche d'un enr."));
    makeButton(ButtonImportQuittancement, "ButtonImportQuittancement", QStringLiteral("Importation..."));
    makeButton(btChangeIndice, "btChangeIndice", QStringLiteral("Modifier"));
    makeButton(ButtonFermer, "ButtonFermer", QStringLiteral("Fermer la fenêtre"));

    auto *sortLine = new QHBoxLayout;
    sortLine->addWidget(new QLabel(QStringLiteral("Tri du tableau effectué sur le champ :"), this));
    auto *sorts = new QButtonGroup(this);
    // The group is exclusive, so exactly one sort stays checked once one is set.
    const auto sortButton = [&](QRadioButton *&r, const char *name, const QString &text) {
        r = new QRadioButton(text, this);
        r->setObjectName(QString::fromLatin1(name));
        sorts->addButton(r);
        sortLine->addWidget(r);
    };
    sortButton(RadioButtonPol, "RadioButtonPol", QStringLiteral("NUM_POLICE"));
    sortButton(RadioButtonCie, "RadioButtonCie", QStringLiteral("CODE_CIE;NOM"));
    sortButton(RadioButtonNCpt, "RadioButtonNCpt", QStringLiteral("NUM_COMPTE"));
    sortButton(RadioButtonNom, "RadioButtonNom", QStringLiteral("NOM"));
    sortButton(RadioButtonPourcenAugm, "RadioButtonPourcenAugm", QStringLiteral("POURCEN_AUGM"));
    sortLine->addStretch();
    // This default matches order()'s fallback, GridOrder::CompanyName.
    RadioButtonCie->setChecked(true);
    // buttonToggled fires for the button switched off as well as the one switched on. Testing `on`
    // gives a single reload per change. The current line id, or 0 when there is none, is kept
    // across the reload.
    connect(sorts, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
        if (on && m_month) {
            const QModelIndex current = m_grid->currentIndex();
            reload(current.isValid() ? m_model->line(current.row()).id : 0);
        }
    });

    m_grid->setObjectName(QStringLiteral("GridQuiterm"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // Header plus twelve rows of 22 px plus a 4 px margin, so at least twelve lines show.
    m_grid->setMinimumHeight(m_grid->horizontalHeader()->sizeHint().height() + 12 * 22 + 4);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_model->onError = [this](const QString &message) { QMessageBox::critical(this, Title, message); };
    // Keeps the "ancienne prime ttc" label in step with the current row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TQuittancementDlg::currentLineChanged);

    m_previousPremium->setObjectName(QStringLiteral("LabelAncPrime"));
    auto *previous = new QHBoxLayout;
    previous->addWidget(new QLabel(QStringLiteral("ancienne prime ttc :"), this));
    previous->addWidget(m_previousPremium);
    previous->addStretch();
    previous->addWidget(new QLabel(QStringLiteral("Indice par Code Produit :"), this));
    previous->addWidget(btChangeIndice);

    auto *buttons1 = new QHBoxLayout;
    for (QPushButton *b : {ButtonCreationQT, ButtonModification, ButtonAjoutPolice, ButtonImpression, ButtonJErreurs})
        buttons1->addWidget(b);
    auto *buttons2 = new QHBoxLayout;
    for (QPushButton *b : {ButtonRapportQit, ButtonValidation, ButtonRecherche, ButtonImportQuittancement, ButtonFermer})
        buttons2->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sortLine);
    layout->addWidget(m_grid, 1);
    layout->addLayout(previous);
    layout->addLayout(buttons1);
    layout->addLayout(buttons2);
    resize(1000, 560);

    connect(ButtonCreationQT, &QPushButton::clicked, this, &TQuittancementDlg::ButtonCreationQTClick);
    connect(ButtonModification, &QPushButton::clicked, this, &TQuittancementDlg::ButtonModificationClick);
    connect(ButtonAjoutPolice, &QPushButton::clicked, this, &TQuittancementDlg::ButtonAjoutPoliceClick);
    connect(ButtonImpression, &QPushButton::clicked, this, &TQuittancementDlg::ButtonImpressionClick);
    connect(ButtonJErreurs, &QPushButton::clicked, this, &TQuittancementDlg::ButtonJErreursClick);
    connect(ButtonRapportQit, &QPushButton::clicked, this, &TQuittancementDlg::ButtonRapportQitClick);
    connect(ButtonValidation, &QPushButton::clicked, this, &TQuittancementDlg::ButtonValidationClick);
    connect(ButtonRecherche, &QPushButton::clicked, this, &TQuittancementDlg::ButtonRechercheClick);
    connect(ButtonImportQuittancement, &QPushButton::clicked, this, &TQuittancementDlg::ButtonImportQuittancementClick);
    connect(btChangeIndice, &QPushButton::clicked, this, &TQuittancementDlg::btChangeIndiceClick);
    connect(ButtonFermer, &QPushButton::clicked, this, &QDialog::accept);
    // Until a run is opened, only creation/opening and closing are usable.
    setRunButtonsEnabled(false);
}

TQuittancementDlg::~TQuittancementDlg() = default;

// Every run command except creation and closing.
void TQuittancementDlg::setRunButtonsEnabled(bool enabled)
{
    for (QPushButton *b : {ButtonModification, ButtonAjoutPolice, ButtonImpression, ButtonJErreurs, ButtonRapportQit,
                           ButtonValidation, ButtonRecherche})
        b->setEnabled(enabled);
    ButtonImportQuittancement->setEnabled(enabled);
    btChangeIndice->setEnabled(enabled);
}

// Falls back to company and name when the Cie button is checked, or when none is.
GridOrder TQuittancementDlg::order() const
{
    if (RadioButtonPol->isChecked())
        return GridOrder::Policy;
    if (RadioButtonNCpt->isChecked())
        return GridOrder::Account;
    if (RadioButtonNom->isChecked())
        return GridOrder::Name;
    if (RadioButtonPourcenAugm->isChecked())
        return GridOrder::Rise;
    return GridOrder::CompanyName;
}

// A keepLine of 0 means no line to keep, so the first row becomes current instead. If the load
// fails, the grid, cursor and label are left as they were.
void TQuittancementDlg::reload(int keepLine)
{
    if (!m_month)
        return;
    try {
        m_model->load(*m_month, order());
        m_grid->resizeColumnsToContents();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
        return;
    }
    // If the kept id is no longer in the grid, goToLine moves nothing.
    if (keepLine)
        goToLine(keepLine);
    else if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    // Called directly because an empty grid, or no new current row, emits no currentRowChanged,
    // and the label must still be cleared.
    currentLineChanged();
}

void TQuittancementDlg::currentLineChanged()
{
    const QModelIndex current = m_grid->currentIndex();
    // Shows the current line's previous premium with a euro sign, or nothing when no row is
    // current.
    m_previousPremium->setText(current.isValid() && current.row() < m_model->rowCount()
                                   ? m_model->line(current.row()).previousPremium.toString() + QStringLiteral(" €")
                                   : QString());
}

// Stays in the current column when moving to another line (column 0 when none). An unknown id is
// ignored.
void TQuittancementDlg::goToLine(int id)
{
    const int row = m_model->rowOfLine(id);
    if (row < 0)
        return;
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    m_grid->setCurrentIndex(m_model->index(row, column));
    m_grid->scrollTo(m_model->index(row, column));
}

// When runExists is false or the check throws, nothing on the screen changes. Otherwise the month
// is set, the model goes back to read-only, the grid reloads onto its first row and the run
// buttons are enabled.
bool TQuittancementDlg::openMonth(const RunMonth &month)
{
    try {
        if (!runExists(m_db, month))
            return false;
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
        return false;
    }
    m_month = month;
    setWindowTitle(QStringLiteral("Quittancement terme du mois de ") + month.label());
    m_model->setEditable(false);
    reload();
    setRunButtonsEnabled(true);
    return true;
}

void TQuittancementDlg::ButtonCreationQTClick()
{
    // The date dialog returns a month and a choice. Open only opens the run; the other choices go
    // on to the company selection.
    TDateQitDlg date(m_db, today, this);
    if (date.exec() != QDialog::Accepted)
        return;
    const RunMonth month = date.month();
    const TDateQitDlg::Choice choice = date.choice();
    if (choice == TDateQitDlg::Choice::Open) {
        openMonth(month);
        return;
    }
    try {
        const QStringList companies = allCompanies(m_db);
        // For Enrich, the company dialog is told which companies already have lines in the month.
        const QStringList present =
            choice == TDateQitDlg::Choice::Enrich ? companiesWithLines(m_db, month, LineFilter::Any) : QStringList();
        TCiesQitDlg cies(companies, present, this);
        if (cies.exec() != QDialog::Accepted) {
            // Nothing was created yet: the screen goes back to no run.
            if (!m_month || !(*m_month == month)) {
                m_month.reset();
                m_model->clear();
                setWindowTitle(Title);
                setRunButtonsEnabled(false);
            }
            return;
        }
        // Any choice other than Create or Enrich prepares in Reinitialise mode.
        const PrepareMode mode = choice == TDateQitDlg::Choice::Create ? PrepareMode::Create
                                 : choice == TDateQitDlg::Choice::Enrich ? PrepareMode::Enrich
                                                                         : PrepareMode::Reinitialise;
        // A 0..0 range is a busy indicator until the callback sets a real range. The box appears
        // only after 500 ms.
        QProgressDialog progress(QStringLiteral("Sélection des polices à quittancer..."), QStringLiteral("Annuler"), 0, 0,
                                 this);
        progress.setWindowTitle(Title);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        PrepareResult r;
        try {
            // The maximum is at least 1 so that a total of 0 never turns the bar back into a busy
            // indicator. For example, total 0 and done 3 gives a maximum of 1 and a value of 1. A
            // false return, after Cancel, asks prepareRun to stop.
            r = prepareRun(m_db, {month, mode, cies.chosen()}, [&progress](int done, int total) {
                progress.setMaximum(std::max(total, 1));
                progress.setValue(std::min(done, std::max(total, 1)));
                return !progress.wasCanceled();
            });
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        progress.reset();
        // After a cancelled Create no month is opened; after Enrich or Reinitialise, the month is
        // opened to show its lines as they now stand.
        if (r.cancelled) {
            if (mode != PrepareMode::Create)
                openMonth(month);
            return;
        }
        openMonth(month);
        controls::NeoMessageDlg(QStringLiteral("Information"), monthlyMessage(r.monthly), {QStringLiteral("Ok")},
                                controls::NeoDlgType::Information, 0, 0);
        // An enrichment that added no line gets an extra notice. The run report then follows in
        // every completed case.
        if (mode == PrepareMode::Enrich && r.lines == 0)
            QMessageBox::information(this, Title, nothingAddedMessage());
        ButtonRapportQitClick();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
    }
}

void TQuittancementDlg::ButtonModificationClick()
{
    // Stays editable until openMonth sets read-only again. Every trigger starts an editor, but
    // flags() still limits which cells accept one.
    m_model->setEditable(true);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    QMessageBox::information(this, Title, QStringLiteral("Vous pouvez maintenant modifier les enregistrements."));
}

void TQuittancementDlg::ButtonAjoutPoliceClick()
{
    if (!m_month)
        return;
    TAjoutPolQitDlg add(m_db, *m_month, this);
    add.showPolicy = showPolicy;
    if (add.exec() != QDialog::Accepted)
        return;
    const AdditionVerdict v = add.verdict();
    try {
        // A policy already in the run is only selected, and only when its line is not yet
        // validated, since validated lines are not in the grid.
        if (v.check == AdditionCheck::AlreadyInRun) {
            if (!v.existingValidated)
                goToLine(v.existingLine);
            return;
        }
        const int id = addPolicy(m_db, *m_month, add.EditNomPol->text());
        // Reloads with the new line's id, so the added policy becomes the current row.
        reload(id);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
    }
}

void TQuittancementDlg::ButtonImpressionClick()
{
    if (!m_month)
        return;
    try {
        // Built inside the try because the dialog's construction reads the store.
        TImprQitDlg print(m_db, *m_month, this);
        print.exec();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
    }
}

void TQuittancementDlg::ButtonJErreursClick()
{
    if (!m_month)
        return;
    try {
        TJErreurQitDlg journal(m_db, *m_month, this);
        journal.showPolicy = showPolicy;
        journal.exec();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
    }
}

void TQuittancementDlg::ButtonRapportQitClick()
{
    if (!m_month)
        return;
    const QModelIndex current = m_grid->currentIndex();
    // The current line id is noted before the report and reselected once it closes.
    const int keep = current.isValid() ? m_model->line(current.row()).id : 0;
    try {
        TRapportQitDlg report(runReport(m_db, *m_month), *m_month, this);
        report.exec();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
    }
    if (keep)
        goToLine(keep);
}

void TQuittancementDlg::ButtonValidationClick()
{
    if (!m_month)
        return;
    try {
        // The company dialog receives all companies, those with lines to validate and those
        // already validated.
        TCiesValidationDlg cies(allCompanies(m_db), companiesWithLines(m_db, *m_month, LineFilter::ToValidate),
                                companiesWithLines(m_db, *m_month, LineFilter::Validated), this);
        if (cies.exec() != QDialog::Accepted)
            return;
        const QStringList companies = cies.chosen();
        // One timestamp, taken before the question, serves the whole validation.
        const QDateTime now = QDateTime::currentDateTime();
        const int answer = controls::NeoMessageDlg(
            QStringLiteral("Polices non confiées"), notEntrustedQuestion(),
            {QStringLiteral("MàJ seule"), QStringLiteral("MàJ + création d'une Quittance en H"), QStringLiteral("Les ignorer")},
            controls::NeoDlgType::Confirmation, 2, -1);
        // A negative answer leaves without validating and without reloading. Answers 0, 1 and 2
        // map to the three buttons in order.
        if (answer < 0)
            return;
        const NotEntrusted choice = answer == 0 ? NotEntrusted::UpdateOnly
                                    : answer == 1 ? NotEntrusted::UpdateAndRecord
                                                  : NotEntrusted::Ignore;
        QProgressDialog progress(QStringLiteral("Validation..."), QStringLiteral("Annuler"), 0, int(companies.size()), this);
        progress.setWindowTitle(Title);
        progress.setWindowModality(Qt::WindowModal);
        // Shown once a company takes long enough to be waited for.
        progress.setMinimumDuration(800);
        // The progress counts companies. processEvents lets a click on Cancel be seen between
        // companies, and a false return stops the validation.
        const ValidationReport r = validateRun(m_db, {*m_month, companies, choice, now},
                                               [&progress](const QString &company, int done, int) {
                                                   progress.setLabelText(QStringLiteral("Validation de la compagnie %1...").arg(company));
                                                   progress.setValue(done);
                                                   QApplication::processEvents();
                                                   return !progress.wasCanceled();
                                               });
        progress.reset();
        // The events met, line by line, in one report rather than one box each.
        if (!r.messages.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, Title,
                            QStringLiteral("%1 ligne(s) n'ont pas donné lieu à une quittance :").arg(r.messages.size()),
                            QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("ValidationMessages"));
            box.setInformativeText(r.messages.join(QLatin1Char('\n')));
            box.exec();
        }
        QString done = QStringLiteral("Validation effectuée");
        // On interruption, the text gives how many companies were done out of those chosen.
        if (r.cancelled)
            done += QStringLiteral(" pour %1 compagnie(s) sur %2 (interrompue).").arg(r.companies.size()).arg(companies.size());
        controls::NeoMessageDlg(Title,
                                done + QStringLiteral("\n%1 quittance(s) émise(s), %2 en H, %3 police(s) mise(s) à jour, "
                                                      "total %4 €.")
                                           .arg(r.receipts.size())
                                           .arg(r.recordReceipts.size())
                                           .arg(r.policiesMoved)
                                           .arg(r.total.toString()),
                                {QStringLiteral("OK")}, controls::NeoDlgType::Information, 0, 0);
        // Notices are offered for the receipts just issued.
        notices::ui::offerNoticesAfterValidation(m_db, this, r.receipts);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, Title, e.text());
    }
    // Reached after a validation, or after a StoreError inside it, and puts the cursor back on the
    // first row.
    reload();
}

// Searches the loaded rows, not the store. Client mode turns a number into an account, e.g. 42
// becomes "41100042", and non-numeric text finds nothing. The first exact case-insensitive match
// wins. With `nearest`, the first row whose value sorts after the wanted text is used when no row
// matches, which relies on the grid being sorted on that field. A hit turns on edit mode and puts
// the cursor on the row's Premium cell.
bool TQuittancementDlg::locate(int mode, const QString &text, bool nearest)
{
    const TRechQuitermDlg::Mode m = TRechQuitermDlg::Mode(mode);
    QString wanted = text.trimmed();
    if (m == TRechQuitermDlg::Mode::Client) {
        bool ok = false;
        const int client = wanted.toInt(&ok);
        if (!ok)
            return false;
        wanted = QStringLiteral("411%1").arg(client, 5, 10, QLatin1Char('0'));
    }
    int found = -1;
    int nearestRow = -1;
    for (int r = 0; r < m_model->rowCount() && found < 0; ++r) {
        const TermLine &l = m_model->line(r);
        const QString value = m == TRechQuitermDlg::Mode::Policy ? l.policy
                              : m == TRechQuitermDlg::Mode::Client ? l.account
                                                                   : l.nom;
        if (value.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            found = r;
        else if (nearest && nearestRow < 0 && value.trimmed().compare(wanted, Qt::CaseInsensitive) > 0)
            nearestRow = r;
    }
    if (found < 0)
        found = nearestRow;
    if (found < 0)
        return false;
    m_model->setEditable(true);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->setCurrentIndex(m_model->index(found, TermLinesModel::Premium));
    m_grid->scrollTo(m_model->index(found, TermLinesModel::Premium));
    m_grid->setFocus();
    return true;
}

// The policies' index dialog, applied to the run's lines and their policies.
void TQuittancementDlg::btChangeIndiceClick()
{
    if (!m_month)
        return;
    policies::ui::TIndiceDlg dialog(m_db, this);
    const RunMonth month = *m_month;
    // The month is captured when the dialog opens, so the index goes into that run's lines for the
    // chosen product codes.
    dialog.apply = [this, month](const QStringList &codes, const QString &value) {
        setRunIndexForProducts(m_db, month, codes, value);
    };
    dialog.changed = [this] { reload(); };
    dialog.exec();
}

void TQuittancementDlg::ButtonRechercheClick()
{
    // The search dialog is created once, as a child of this dialog, and reused. It is shown
    // modeless, so the grid stays usable while searching.
    if (!m_search) {
        m_search = new TRechQuitermDlg(this);
        m_search->locate = [this](TRechQuitermDlg::Mode mode, const QString &text, bool nearest) {
            return locate(int(mode), text, nearest);
        };
        m_search->modeChanged = [this](TRechQuitermDlg::Mode mode) {
            // Checking the matching sort button reloads the grid in that order, which is what the
            // `nearest` search needs.
            QRadioButton *sort = mode == TRechQuitermDlg::Mode::Policy   ? RadioButtonPol
                                 : mode == TRechQuitermDlg::Mode::Client ? RadioButtonNCpt
                                                                         : RadioButtonNom;
            sort->setChecked(true);
        };
    }
    // Applies the search dialog's current mode to the grid sort each time the search is opened.
    m_search->modeChanged(m_search->mode());
    m_search->show();
    m_search->raise();
    m_search->EditRech->setFocus();
}

void TQuittancementDlg::ButtonImportQuittancementClick()
{
    if (!m_month)
        return;
    const QModelIndex current = m_grid->currentIndex();
    const int keep = current.isValid() ? m_model->line(current.row()).id : 0;
    // The grid reloads onto the kept line whether or not anything was imported.
    importTermFile(m_db, *m_month, this, chooseImportFile, showPolicy);
    reload(keep);
}

void openTermInvoicing(store::Database &db, QWidget *parent, const std::function<void(const QString &)> &showPolicy)
{
    TQuittancementDlg dialog(db, parent);
    // After the policy is shown elsewhere, this screen is raised back above it. The reference to
    // the dialog stays valid because the callback can only run during exec.
    dialog.showPolicy = [&dialog, showPolicy](const QString &policy) {
        if (showPolicy)
            showPolicy(policy);
        dialog.raise();
    };
    dialog.exec();
}

}  // namespace terms::ui
