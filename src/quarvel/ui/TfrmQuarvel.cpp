/*
 * Main window that edits one QueryDefinition, m_definition, which every action reads and changes.
 * Fields picked in the tree go through a function popup into the displayed-column list, where
 * arrow buttons and a popup reorder or remove them. The filter and sort dialogs replace the
 * matching parts of the definition. Every user edit calls setModified; newDefinition, a successful
 * openFile and a successful save clear the flag, and closeEvent checks it. Running and saving both
 * copy the name edit into the definition first. askFileName and showResult are std::function
 * members set in the constructor, so the file dialog and the result display can be swapped.
 */
#include "quarvel/ui/TfrmQuarvel.h"

#include "quarvel/QueryBuilder.h"
#include "quarvel/StateFile.h"
#include "quarvel/ui/FieldTree.h"
#include "quarvel/ui/TfrmFilter.h"
#include "quarvel/ui/TfrmOrder.h"
#include "quarvel/ui/TfrmResult.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarvel {

namespace {

const QString Caption = QStringLiteral("Quarvel");

}  // namespace

TfrmQuarvel::TfrmQuarvel(const Workplace &place, QWidget *parent) : QMainWindow(parent), m_place(place)
{
    setObjectName(QStringLiteral("TfrmQuarvel"));
    setWindowTitle(Caption);
    // The default prompt returns the first selected path, or an empty string when the dialog is
    // cancelled; callers treat empty as "do nothing".
    askFileName = [](QWidget *p, bool save, const QString &folder) {
        QFileDialog dialog(p, save ? QStringLiteral("Enregistrer un état") : QStringLiteral("Ouvrir un état"), folder,
                           QStringLiteral("Etat (*.esx)"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);   // asked below, once ".esx" is added
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    showResult = [](TfrmResult &result) {
        // Maximised is OR'ed into the current state so other state flags are kept.
        result.setWindowState(result.windowState() | Qt::WindowMaximized);
        result.exec();
    };

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeViewTable"));
    fillFieldTree(m_tree);
    m_functions = new QMenu(this);
    m_functions->setObjectName(QStringLiteral("PopupFunctions"));
    // Each tag is stored as the action's data and later handed unchanged to Function::fromTag
    // through addFieldNode.
    const std::pair<const char *, int> entries[] = {
        {"Ajout simple", 10}, {"Total", 20}, {"Moyenne", 30}, {"Somme", 40}, {"Unique", 50}};
    for (const auto &[text, tag] : entries) {
        QAction *a = m_functions->addAction(QString::fromUtf8(text));
        a->setData(tag);
    }
    // A double-click on a node that fieldOfNode rejects does nothing. Dismissing the popup returns
    // null, so no column is added.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        ColumnDefinition c;
        if (!fieldOfNode(item, &c))
            return;
        if (QAction *chosen = m_functions->exec(QCursor::pos()))
            addFieldNode(item, chosen->data().toInt());
    });

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox"));
    auto *listMenu = new QMenu(this);
    listMenu->setObjectName(QStringLiteral("PopupList"));
    listMenu->addAction(QStringLiteral("Supprimer"), this, &TfrmQuarvel::removeSelected);
    // The popup's only entry removes the list's current row, which the double-click has just set.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [listMenu] { listMenu->exec(QCursor::pos()); });

    // Builds a button that calls moveSelected with its fixed step; the step values are the ones
    // moveSelected maps to top, one up, one down and bottom.
    const auto arrow = [this](const char *name, const QString &text, int step) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, step] { moveSelected(step); });
        return b;
    };
    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(arrow("btUp", QStringLiteral("⤒"), -2));
    arrows->addWidget(arrow("btUp1", QStringLiteral("↑"), -1));
    arrows->addWidget(arrow("btDown1", QStringLiteral("↓"), 1));
    arrows->addWidget(arrow("btDown", QStringLiteral("⤓"), 2));
    arrows->addStretch();

    auto *filter = new QPushButton(QStringLiteral("&Filtre..."), this);
    filter->setObjectName(QStringLiteral("btFilter"));
    connect(filter, &QPushButton::clicked, this, &TfrmQuarvel::editFilter);
    auto *order = new QPushButton(QStringLiteral("&Tri..."), this);
    order->setObjectName(QStringLiteral("btOrder"));
    connect(order, &QPushButton::clicked, this, &TfrmQuarvel::editOrder);
    auto *valid = new QPushButton(QStringLiteral("&Valider..."), this);
    valid->setObjectName(QStringLiteral("btValid"));
    connect(valid, &QPushButton::clicked, this, &TfrmQuarvel::runQuery);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EditNameSQL"));
    // textEdited is emitted only for user typing, not for setText or clear, so loading a file or
    // starting a new definition does not mark the window modified.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_definition.name = text;
        setModified();
    });
    m_error = new QPlainTextEdit(this);
    m_error->setObjectName(QStringLiteral("MemoError"));
    m_error->setReadOnly(true);
    m_error->setMaximumHeight(90);

    auto *treeBox = new QGroupBox(QStringLiteral("Colonnes disponibles"), this);
    (new QVBoxLayout(treeBox))->addWidget(m_tree);
    auto *listBox = new QGroupBox(QStringLiteral("Colonnes affichées"), this);
    auto *listLayout = new QHBoxLayout(listBox);
    listLayout->addWidget(m_list, 1);
    listLayout->addLayout(arrows);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Nom"), this));
    nameRow->addWidget(m_name, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(filter);
    buttons->addWidget(order);
    buttons->addStretch();
    buttons->addWidget(valid);
    auto *right = new QVBoxLayout;
    right->addLayout(nameRow);
    right->addWidget(listBox, 1);
    right->addLayout(buttons);
    right->addWidget(new QLabel(QStringLiteral("Message d'erreur"), this));
    right->addWidget(m_error);
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->addWidget(treeBox, 1);
    layout->addLayout(right, 1);
    setCentralWidget(central);
    buildMenus();
    resize(900, 620);
    // Called last because it touches m_name, m_error and m_list, which must already exist; it also
    // leaves m_modified false.
    newDefinition();
}

void TfrmQuarvel::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Fichier"));
    QAction *a = file->addAction(QStringLiteral("&Nouveau"), this, &TfrmQuarvel::newDefinition);
    a->setObjectName(QStringLiteral("actionNew"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // The file is picked from the workplace's state folder. A cancelled dialog changes nothing,
    // and openFile reports read failures itself.
    a = file->addAction(QStringLiteral("&Ouvrir..."), this, [this] {
        const QString path = askFileName(this, false, m_place.stateFolder(true));
        if (!path.isEmpty())
            openFile(path);
    });
    a->setObjectName(QStringLiteral("actionOpen"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    a = file->addAction(QStringLiteral("&Enregistrer"), this, [this] { save(false); });
    a->setObjectName(QStringLiteral("actionSave"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    a = file->addAction(QStringLiteral("Enregistrer &sous..."), this, [this] { save(true); });
    a->setObjectName(QStringLiteral("actionSaveAs"));
    file->addSeparator();
    // Quitting goes through close(), so closeEvent's unsaved-changes prompt applies here too.
    a = file->addAction(QStringLiteral("&Quitter"), this, &QWidget::close);
    a->setObjectName(QStringLiteral("actionQuit"));
    QMenu *help = menuBar()->addMenu(QStringLiteral("&?"));
    a = help->addAction(QStringLiteral("&A Propos"), this, [this] {
        QMessageBox::about(this, QStringLiteral("A Propos"), QStringLiteral("Quarvel\nVersion 1.0"));
    });
    a->setObjectName(QStringLiteral("actionAbout"));
}

void TfrmQuarvel::newDefinition()
{
    // A default-constructed definition has no file name, so the next Enregistrer asks for one.
    m_definition = QueryDefinition{};
    m_name->clear();
    m_error->clear();
    refreshList();
    m_modified = false;
}

bool TfrmQuarvel::openFile(const QString &path)
{
    // The file is read into a local first, so a failed read leaves the current definition and the
    // modified flag untouched.
    QueryDefinition read;
    const StateFileResult result = readStateFile(path, read);
    if (!result.ok) {
        showError(result.message);
        return false;
    }
    m_definition = std::move(read);
    // setText does not emit textEdited, so showing the loaded name does not mark the window
    // modified.
    m_name->setText(m_definition.name);
    m_error->clear();
    refreshList();
    m_modified = false;
    return true;
}

// Returns true only when Yes is chosen; the object name is set on the box so it can be located by
// that name.
bool TfrmQuarvel::confirm(const QString &text, const QString &objectName)
{
    QMessageBox box(QMessageBox::Question, Caption, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(objectName);
    return box.exec() == QMessageBox::Yes;
}

bool TfrmQuarvel::save(bool askName)
{
    // The stored file name is reused unless Save As was chosen or there is none yet, so the first
    // Enregistrer on a new definition still asks for a file.
    QString path = m_definition.fileName;
    if (askName || path.isEmpty()) {
        const QString chosen = askFileName(this, true, m_place.stateFolder(true));
        if (chosen.isEmpty())
            return false;   // the previous file name stays
        path = withStateExtension(chosen);
        // The overwrite question is asked about the path after withStateExtension, which is the
        // path actually written.
        if (QFileInfo::exists(path)
            && !confirm(QStringLiteral("Le fichier \"%1\" existe déjà. Voulez-vous l'écraser?").arg(QFileInfo(path).fileName()),
                        QStringLiteral("overwriteBox")))
            return false;
    }
    // Copies the edit's current text so the written name matches what is shown.
    m_definition.name = m_name->text();
    const StateFileResult result = writeStateFile(path, m_definition);
    if (!result.ok) {
        showError(result.message);
        return false;
    }
    // The target is remembered only after a successful write, so a failed Save As keeps the
    // earlier file name.
    m_definition.fileName = path;
    m_modified = false;
    return true;
}

void TfrmQuarvel::showError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, Caption, text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("errorBox"));
    box.exec();
}

void TfrmQuarvel::runQuery()
{
    // buildQuery is called once here so that definition errors appear in a message box before any
    // result window is created; errors from running the query go to the error memo instead.
    m_definition.name = m_name->text();
    try {
        buildQuery(m_definition);
    } catch (const DefinitionError &e) {
        showError(QStringLiteral("Erreur : ") + e.text());
        return;
    }
    m_error->clear();
    TfrmResult result(m_place, m_definition, this);
    // A wait cursor is shown while the result window builds and runs the query.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = result.openQuery();
    QApplication::restoreOverrideCursor();
    if (!opened) {
        m_error->setPlainText(result.error());
        return;
    }
    showResult(result);
    // The result window holds this definition by reference and may change widths, titles, decimals
    // or font in it; when it reports changes, the window is marked modified.
    if (result.definitionChanged())
        setModified();
}

void TfrmQuarvel::addFieldNode(QTreeWidgetItem *node, int tag)
{
    ColumnDefinition column;
    if (!fieldOfNode(node, &column))
        return;
    // The limit is checked before adding, so the list never grows past MaxColumns.
    if (int(m_definition.columns.size()) >= QueryDefinition::MaxColumns) {
        showError(QStringLiteral("Trop de colonnes (%1 au plus).").arg(QueryDefinition::MaxColumns));
        return;
    }
    m_definition.addColumn(column, Function::fromTag(tag));
    // The new column is appended, so the last row is selected.
    refreshList(int(m_definition.columns.size()) - 1);
    setModified();
}

void TfrmQuarvel::moveSelected(int step)
{
    const int from = m_list->currentRow();
    const int last = int(m_definition.columns.size()) - 1;
    if (from < 0)
        return;
    // With from = 3 and last = 5, step -2 gives 0, -1 gives 2, 1 gives 4 and 2 gives 5. A move
    // past either end, or onto the same row, is ignored.
    const int to = step == -2 ? 0 : step == 2 ? last : from + step;
    if (to < 0 || to > last || to == from)
        return;
    // moveColumn's return value is the row to select after the move.
    refreshList(m_definition.moveColumn(from, to));
    setModified();
}

void TfrmQuarvel::removeSelected()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    m_definition.removeColumn(row);
    // Selects the same row, or the new last row when the last one was removed: removing row 4 of 5
    // selects row 3. When the list becomes empty the value is -1 and nothing is selected.
    refreshList(std::min(row, int(m_definition.columns.size()) - 1));
    setModified();
}

void TfrmQuarvel::refreshList(int select)
{
    // The list is rebuilt from the definition each time, so its rows always match
    // m_definition.columns by index; an out-of-range select leaves no current row.
    m_list->clear();
    for (const ColumnDefinition &c : m_definition.columns)
        m_list->addItem(columnLine(c));
    if (select >= 0 && select < m_list->count())
        m_list->setCurrentRow(select);
}

void TfrmQuarvel::editFilter()
{
    TfrmFilter dialog(m_definition.filter, this);
    // Only a changed filter marks the window modified; cancelling or accepting the same filter
    // leaves the flag alone.
    if (dialog.exec() == QDialog::Accepted && dialog.filter() != m_definition.filter) {
        m_definition.filter = dialog.filter();
        setModified();
    }
}

void TfrmQuarvel::editOrder()
{
    TfrmOrder dialog(m_definition.sortCandidates(), m_definition.sorts, this);
    // Unlike the filter, accepting the sort dialog always marks the window modified, even when
    // nothing changed.
    if (dialog.exec() == QDialog::Accepted) {
        m_definition.sorts = dialog.sorts();
        setModified();
    }
}

void TfrmQuarvel::closeEvent(QCloseEvent *event)
{
    if (m_modified) {
        QMessageBox box(QMessageBox::Question, Caption, QStringLiteral("Enregistrer les modifications ?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("closeBox"));
        const int answer = box.exec();
        // A save whose file dialog is cancelled, or that fails, keeps the window open.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save(false))) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

// An invalid workplace shows its error and returns 1 without starting the event loop; otherwise
// the return value is the event loop's exit code.
int runWindow(const QString &programFolder)
{
    const Workplace place = Workplace::fromProgramFolder(programFolder);
    if (!place.isValid()) {
        QMessageBox::critical(nullptr, Caption, place.error);
        return 1;
    }
    TfrmQuarvel window(place);
    window.show();
    return QApplication::exec();
}

}  // namespace quarvel
