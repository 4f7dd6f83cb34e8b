/*
 * Provides the Qt dialogs for importing a company term file. importTermFile first shows
 * TImportTermeCieDlg, which lists the file descriptions found under the data root. Once a
 * description is chosen, it asks for a file path, reads the file into ImportLine records and
 * preselects them. It then shows TImportQuittancementDlg, where ImportLinesModel presents the
 * lines in a grid with a tick column; the user can sort, tick or untick, and print a listing.
 * Importer passes the model's current lines to importLines and closes the dialog. The dialog's
 * message and preview actions are std::function members: the constructor fills them with message
 * boxes and the report preview, and they can be replaced.
 */
#include "terms/ui/ImportDialogs.h"

#include "controls/NeoDlg.h"
#include "printing/ui/ReportPreview.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace terms::ui {

namespace {

// Used as the title of every error and report message box in this file.
const QString importTitle = QStringLiteral("Importation Terme");

}  // namespace

// ---------------------------------------------------------------------------------------

TImportTermeCieDlg::TImportTermeCieDlg(const QString &dataRoot, QWidget *parent)
    : QDialog(parent), ListeDesc(new QListWidget(this)), ButtonOk(new QPushButton(QStringLiteral("Ok"), this)),
      ButtonAnnuler(new QPushButton(QStringLiteral("Annuler"), this))
{
    setObjectName(QStringLiteral("ImportTermeCieDlg"));
    setWindowTitle(QStringLiteral("Terme Compagnie"));
    ListeDesc->setObjectName(QStringLiteral("ListeDesc"));
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonAnnuler->setObjectName(QStringLiteral("ButtonAnnuler"));
    // The first description is preselected so that Ok returns one without a click. With an empty
    // list, Ok is disabled and the explanatory label is shown instead.
    ListeDesc->addItems(importDescriptions(dataRoot));
    if (ListeDesc->count() > 0)
        ListeDesc->setCurrentRow(0);
    ButtonOk->setEnabled(ListeDesc->count() > 0);
    LabelVide = new QLabel(QStringLiteral("Aucune description de fichier terme (.ini) dans le dossier %1.")
                               .arg(QDir::toNativeSeparators(descriptionFolder(dataRoot))),
                           this);
    LabelVide->setObjectName(QStringLiteral("LabelVide"));
    LabelVide->setWordWrap(true);
    LabelVide->setVisible(ListeDesc->count() == 0);
    ButtonOk->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListeDesc);
    layout->addWidget(LabelVide);
    layout->addLayout(buttons);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click accepts with the clicked item, since that item has just become current.
    connect(ListeDesc, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Returns an empty string when nothing is current; importTermFile treats that as a cancel.
QString TImportTermeCieDlg::selectedDescription() const
{
    const QListWidgetItem *item = ListeDesc->currentItem();
    return item ? item->text() : QString();
}

// ---------------------------------------------------------------------------------------

void ImportLinesModel::setLines(const QList<ImportLine> &lines)
{
    beginResetModel();
    m_lines = lines;
    endResetModel();
}

void ImportLinesModel::sortOn(Column column)
{
    // Money columns sort on their integer units, so order is numeric rather than textual. Name and
    // policy are compared upper-cased, so case is ignored. Policy is the default for any other
    // column.
    const auto key = [column](const ImportLine &l) -> QVariant {
        switch (column) {
        case NetPremium: return QVariant::fromValue(l.netPremium.units());
        case Premium: return QVariant::fromValue(l.premium.units());
        case Commission: return QVariant::fromValue(l.commission.units());
        case Bonus: return QVariant::fromValue(l.bonus.units());
        case Index: return QVariant::fromValue(l.index.units());
        case Ticked: return l.ticked;
        case Fraction: return l.fraction;
        case Name: return l.nom.toUpper();
        default: return l.policy.toUpper();
        }
    };
    beginResetModel();
    // Stable: equal keys keep the file's order.
    std::stable_sort(m_lines.begin(), m_lines.end(), [&](const ImportLine &a, const ImportLine &b) {
        // An unordered comparison, such as one between values of different types, counts as not
        // less, so the lines keep their relative order.
        return QVariant::compare(key(a), key(b)) == QPartialOrdering::Less;
    });
    endResetModel();
}

void ImportLinesModel::tickAll(bool ticked)
{
    // Lines in error always end unticked, even after "Tout cocher".
    for (ImportLine &l : m_lines)
        l.ticked = ticked && l.error.isEmpty();
    // Only the tick column is reported changed, and nothing is emitted when there are no lines.
    if (!m_lines.isEmpty())
        Q_EMIT dataChanged(index(0, Ticked), index(int(m_lines.size()) - 1, Ticked));
}

QVariant ImportLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const ImportLine &l = m_lines.at(index.row());
    // The tooltip shows the line's error; it is empty when the line has none.
    if (role == Qt::ToolTipRole)
        return l.error.isEmpty() ? QVariant() : QVariant(l.error);
    // The tick column gives both a check box and the text "Vrai"/"Faux".
    if (role == Qt::CheckStateRole && index.column() == Ticked)
        return l.ticked ? Qt::Checked : Qt::Unchecked;
    // Relies on the enum placing NetPremium through Index next to each other, so every amount and
    // the index are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() >= NetPremium && index.column() <= Index)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Policy: return l.policy;
    case NetPremium: return l.netPremium.toString();
    case Premium: return l.premium.toString();
    case Commission: return l.commission.toString();
    case Bonus: return l.bonus.toString();
    case Index: return l.index.toString();
    case Ticked: return l.ticked ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    case Fraction: return l.fraction;
    case Name: return l.nom;
    default: return {};
    }
}

QVariant ImportLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by the Column enum, so the captions must stay in the same order as its values. "S"
    // heads the tick column.
    static const char *const captions[] = {"Police", "Prime nette", "Prime ttc", "Com.", "Bonus",
                                           "Indice", "S", "Frac.", "Nom"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QString();
}

Qt::ItemFlags ImportLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only lines without an error get a check box, which matches setData refusing ticks on them.
    if (index.isValid() && index.column() == Ticked && m_lines.at(index.row()).error.isEmpty())
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ImportLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != Ticked || role != Qt::CheckStateRole)
        return false;
    ImportLine &l = m_lines[index.row()];
    // A line in error cannot be imported: its tick stays off.
    if (!l.error.isEmpty())
        return false;
    // Anything other than fully checked, including a partial state, unticks the line.
    l.ticked = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index);
    return true;
}

// ---------------------------------------------------------------------------------------

TImportQuittancementDlg::TImportQuittancementDlg(store::Database &db, const RunMonth &month,
                                                 const QList<ImportLine> &lines, QWidget *parent)
    : QDialog(parent), m_db(db), m_month(month), m_model(new ImportLinesModel(this)), m_grid(new QTableView(this))
{
    setObjectName(QStringLiteral("ImportQuittancementDlg"));
    setWindowTitle(importTitle);
    // The lines are loaded before the sort buttons are built, so the initial sort below acts on
    // them.
    m_model->setLines(lines);

    auto *note = new QLabel(QStringLiteral("Par défaut les Quittances trouvées dans le fichier Terme sont sélectionnées.\n"
                                           "Si certaines ne sont pas cochées cela signifie qu'elles contiennent une erreur. \n"
                                           "Vérifiez la liste des quittances"),
                            this);
    note->setObjectName(QStringLiteral("LabelNote"));

    auto *sortLine = new QHBoxLayout;
    auto *sorts = new QButtonGroup(this);
    const QList<QPair<QString, ImportLinesModel::Column>> orders{
        {QStringLiteral("NUM_POLICE"), ImportLinesModel::Policy},     {QStringLiteral("PRIME_NETTE"), ImportLinesModel::NetPremium},
        {QStringLiteral("PRIME_TTC"), ImportLinesModel::Premium},     {QStringLiteral("COMMISSION"), ImportLinesModel::Commission},
        {QStringLiteral("BONUS"), ImportLinesModel::Bonus},           {QStringLiteral("INDIC"), ImportLinesModel::Index},
        {QStringLiteral("S"), ImportLinesModel::Ticked},              {QStringLiteral("NOM"), ImportLinesModel::Name},
        {QStringLiteral("FRAC"), ImportLinesModel::Fraction}};
    // Each radio button's caption is the column name shown to the user and also forms its object
    // name, for example RadioButtonNUM_POLICE.
    for (const auto &[caption, column] : orders) {
        auto *r = new QRadioButton(caption, this);
        r->setObjectName(QStringLiteral("RadioButton") + caption);
        sorts->addButton(r);
        sortButtons << r;
        sortLine->addWidget(r);
        // In the exclusive group, toggled fires for both the button turned off and the one turned
        // on. Testing on makes each click sort once.
        connect(r, &QRadioButton::toggled, this, [this, column = column](bool on) {
            if (on)
                m_model->sortOn(column);
        });
    }
    sortLine->addStretch();
    // Runs after the connections are made, so the dialog opens sorted on policy.
    sortButtons.first()->setChecked(true);

    m_grid->setObjectName(QStringLiteral("GridImport"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    // Leaves room for the header plus 12 rows of 22 pixels.
    m_grid->setMinimumHeight(m_grid->horizontalHeader()->sizeHint().height() + 12 * 22 + 4);
    m_grid->resizeColumnsToContents();
    // The view row is used directly as an index into the model's lines. Nothing happens when no
    // showPolicy hook is set.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && showPolicy)
            showPolicy(m_model->lines().at(index.row()).policy);
    });

    const auto button = [this](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
    };
    button(ButtonToutCocher, "ButtonToutCocher", QStringLiteral("Tout cocher"));
    button(ButtonToutDecocher, "ButtonToutDecocher", QStringLiteral("Tout décocher"));
    button(ButtonImprimer, "ButtonImprimer", QStringLiteral("Imprimer Listing"));
    button(ButtonImporter, "ButtonImporter", QStringLiteral("Importer"));
    button(ButtonAnnuler, "ButtonAnnuler", QStringLiteral("Annuler"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {ButtonToutCocher, ButtonToutDecocher, ButtonImprimer})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(ButtonImporter);
    buttons->addWidget(ButtonAnnuler);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(sortLine);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 520);

    // Returns the index of the clicked button: 0 Toutes, 1 Cochées, 2 Décochées, 3 Annuler.
    askListing = [this] {
        return controls::NeoMessageDlg(QStringLiteral("Choix de Quittances"),
                                       QStringLiteral("Quelles quittances voulez-vous imprimer ?"),
                                       {QStringLiteral("Toutes"), QStringLiteral("Cochées"), QStringLiteral("Décochées"),
                                        QStringLiteral("Annuler")},
                                       controls::NeoDlgType::Confirmation, 0, 3);
    };
    showReport = [this](printing::Report &report) { printing::previewReport(report, this); };
    showError = [this](const QString &title, const QString &message) { QMessageBox::critical(this, title, message); };
    showInformation = [this](const QString &title, const QString &message) {
        QMessageBox::information(this, title, message);
    };

    connect(ButtonToutCocher, &QPushButton::clicked, this, [this] { m_model->tickAll(true); });
    connect(ButtonToutDecocher, &QPushButton::clicked, this, [this] { m_model->tickAll(false); });
    connect(ButtonImprimer, &QPushButton::clicked, this, &TImportQuittancementDlg::ButtonImprimerClick);
    connect(ButtonImporter, &QPushButton::clicked, this, &TImportQuittancementDlg::ButtonImporterClick);
    connect(ButtonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TImportQuittancementDlg::ButtonImprimerClick()
{
    // Without an askListing hook the whole list is printed. Annuler (3) or a negative choice
    // prints nothing.
    const int choice = askListing ? askListing() : 0;
    if (choice < 0 || choice > 2)
        return;
    const ImptTermeReport::Which which = choice == 1   ? ImptTermeReport::Which::Ticked
                                         : choice == 2 ? ImptTermeReport::Which::Unticked
                                                       : ImptTermeReport::Which::All;
    try {
        // The listing is built from the model's current lines, so it follows the grid's present
        // sort order and ticks.
        ImptTermeReport report(m_db, m_model->lines(), which);
        if (showReport)
            showReport(report);
    } catch (const store::StoreError &e) {
        showError(importTitle, e.text());
    }
}

void TImportQuittancementDlg::ButtonImporterClick()
{
    try {
        // On a StoreError, the error is shown and the dialog stays open for another try.
        m_result = importLines(m_db, m_month, m_model->lines());
    } catch (const store::StoreError &e) {
        showError(importTitle, e.text());
        return;
    }
    // Each import message gets its own error box. The summary follows, and the dialog then accepts
    // even when nothing was imported.
    for (const QString &m : m_result->messages)
        showError(importTitle, m);
    showInformation(QStringLiteral("Rapport d'Importation "), importedMessage(m_result->imported));
    accept();
}

// ---------------------------------------------------------------------------------------

bool importTermFile(store::Database &db, const RunMonth &month, QWidget *parent,
                    const std::function<QString()> &chooseFile, const std::function<void(const QString &)> &showPolicy)
{
    // Cancelling the description list, or closing it with nothing selected, returns false before
    // any file is opened.
    TImportTermeCieDlg descriptions(db.dataRoot(), parent);
    if (descriptions.exec() != QDialog::Accepted || descriptions.selectedDescription().isEmpty())
        return false;
    QList<ImportLine> lines;
    try {
        const ImportDescription description = readImportDescription(db.dataRoot(), descriptions.selectedDescription());
        // A chooseFile hook replaces the file dialog, which otherwise opens at the desktop. An
        // empty path counts as a cancel.
        const QString path = chooseFile ? chooseFile()
                                        : QFileDialog::getOpenFileName(
                                              parent, QStringLiteral("Fichier d'importation"),
                                              QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        if (path.isEmpty())
            return false;
        lines = readTermFile(description, path);
        // Runs before the grid dialog opens, so the ticks it starts with come from here.
        preselectLines(db, month, lines);
    } catch (const store::StoreError &e) {
        // Errors from reading the description or the file, or from preselection, end the import
        // with false after a message box.
        QMessageBox::critical(parent, importTitle, e.text());
        return false;
    }
    TImportQuittancementDlg dialog(db, month, lines, parent);
    dialog.showPolicy = showPolicy;
    // True only when the import dialog was accepted, produced a result and imported at least one
    // line.
    return dialog.exec() == QDialog::Accepted && dialog.importResult() && dialog.importResult()->imported > 0;
}

}  // namespace terms::ui
