/*
 * Lists the archived clients or policies and lets the user bring the selected ones back or erase
 * them for good; it also holds the entry points that archive one client or policy from elsewhere.
 * The combo boxes lead to setFile and reload. reload first settles any interrupted move, then
 * fills m_rows and the grid model in the same order, so a grid row number indexes m_rows directly.
 * The order and filter picked are remembered per file in m_orderOf and m_filterOf, and m_filling
 * silences the combo signals while setFile refills them.
 */
#include "archives/ui/TGestionArchivesDlg.h"

#include "archives/Archives.h"
#include "controls/NeoDlg.h"
#include "store/ArchiveMove.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace archives::ui {

using controls::NeoDlgType;
using controls::NeoMessageDlg;

namespace {

// Turns UTF-8 literals into QString so the accented French texts keep their characters.
QString s(const char *text) { return QString::fromUtf8(text); }

const QString SoftwareError =
    s("Erreur dans le logiciel. Merci de contacter notre service technique pour la signaler, en précisant la manière "
      "dont elle est survenue. Ainsi nous la résolverons et vous donnerons une version corrigée de ce logiciel. "
      "Veuillez nous excuser pour ce désagrément.");

// Formats dates as dd/MM/yyyy and date-times with HH:mm added. A null or invalid date gives an
// empty cell rather than placeholder text; any other value goes through toString.
QString shown(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().isValid() ? value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("dd/MM/yyyy")) : QString();
    return value.toString();
}

// The wait cursor for the length of a move.
struct WaitCursor {
    // Its destructor also runs when the move throws a StoreError, so the busy cursor never
    // outlives a refused operation.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// True only when the first button, "Oui", is chosen; an Error type gets the title "Erreur", any
// other type gets "Confirmation".
bool yes(const QString &message, NeoDlgType type)
{
    return NeoMessageDlg(type == NeoDlgType::Error ? s("Erreur") : s("Confirmation"), message, {s("Oui"), s("Non")}, type,
                         0, 1)
           == 0;
}

// The message is the refusal text the StoreError carries; parent is not passed to the dialog.
void showError(QWidget *parent, const store::StoreError &e)
{
    Q_UNUSED(parent);
    NeoMessageDlg(s("Erreur"), e.text(), {s("OK")}, NeoDlgType::Error, 0, 0);
}

}  // namespace

// Ends with setFile(Clients), which fills the order box and loads the list, so the dialog opens on
// the archived clients.
TGestionArchivesDlg::TGestionArchivesDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TGestionArchivesDlg"));
    setWindowTitle(s("Gestion des archives"));
    resize(780, 460);

    m_fileBox = new QComboBox(this);
    m_fileBox->setObjectName(QStringLiteral("ComboBoxFichier"));
    m_fileBox->addItems({s("Clients"), s("Polices")});
    m_orderBox = new QComboBox(this);
    m_orderBox->setObjectName(QStringLiteral("ComboBoxTri"));
    m_filterBox = new QComboBox(this);
    m_filterBox->setObjectName(QStringLiteral("ComboBoxFiltre"));
    m_filterBox->addItems(filterCaptions());

    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridArchives"));
    m_grid->setModel(m_model);
    // Read-only, whole-row selection; ExtendedSelection allows the Ctrl multi-selection the bottom
    // label mentions.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_restore = new QPushButton(s("Désarchiver"), this);
    m_restore->setObjectName(QStringLiteral("ButtonDesarchiver"));
    m_erase = new QPushButton(s("Supprimer"), this);
    m_erase->setObjectName(QStringLiteral("ButtonSupprimer"));
    auto *quit = new QPushButton(s("Sortie"), this);
    quit->setObjectName(QStringLiteral("ButtonSortie"));
    // With auto-default off, Enter in the dialog does not fire Désarchiver or Supprimer.
    for (QPushButton *b : {m_restore, m_erase, quit})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(s("Fichier :"), this));
    top->addWidget(m_fileBox);
    top->addSpacing(16);
    top->addWidget(new QLabel(s("Tri par :"), this));
    top->addWidget(m_orderBox);
    top->addSpacing(16);
    top->addWidget(new QLabel(s("Filtre :"), this));
    top->addWidget(m_filterBox);
    top->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(s("Maintenez Ctrl enfoncée pour sélectionner plusieurs enregistrements"), this));
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(m_erase);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_fileBox, &QComboBox::currentIndexChanged, this, &TGestionArchivesDlg::fileChosen);
    // Choosing the entry already in force does nothing: the signal only comes on a change.
    connect(m_orderBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // setFile clears and refills this box, which emits this signal; without the guard a
        // transient index would be stored and a reload started mid-fill.
        if (m_filling)
            return;
        // Stored under the current file, so switching back to that file brings back its order.
        m_orderOf[int(m_file)] = index;
        reload();
    });
    connect(m_filterBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_filterOf[int(m_file)] = index;
        reload();
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { restoreSelected(); });
    connect(m_restore, &QPushButton::clicked, this, &TGestionArchivesDlg::restoreSelected);
    connect(m_erase, &QPushButton::clicked, this, &TGestionArchivesDlg::eraseSelected);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    setFile(ArchiveFile::Clients);
}

void TGestionArchivesDlg::fileChosen(int index)
{
    if (m_filling)
        return;
    // Index 0 is Clients and 1 is Policies, matching the items added in the constructor; any other
    // index only shows the software error.
    if (index != 0 && index != 1) {
        NeoMessageDlg(s("Erreur"), SoftwareError, {s("OK")}, NeoDlgType::Error, 0, 0);
        return;
    }
    setFile(index == 0 ? ArchiveFile::Clients : ArchiveFile::Policies);
}

// int(file) serves both as the file box index and as the key into both maps; a file never chosen
// before starts on order 0 and filter 0. The filter captions are the same for both files, so only
// the filter index is restored. A single reload runs once m_filling is back to false.
void TGestionArchivesDlg::setFile(ArchiveFile file)
{
    m_file = file;
    m_filling = true;
    m_fileBox->setCurrentIndex(int(file));
    m_orderBox->clear();
    for (const BrowserOrder &o : browserOrders(file))
        m_orderBox->addItem(o.caption);
    m_orderBox->setCurrentIndex(m_orderOf.value(int(file), 0));
    m_filterBox->setCurrentIndex(m_filterOf.value(int(file), 0));
    m_filling = false;
    reload();
}

// On a StoreError m_rows is emptied and the grid is still rebuilt with its headers, so rows never
// fall out of step with m_rows. m_model->clear also drops the headers, which is why they are set
// again.
void TGestionArchivesDlg::reload()
{
    try {
        // A move a stopped program left halfway is settled before the list is read.
        store::ArchiveMove::resumeInterrupted(m_db);
        m_rows = archivedRows(m_db, m_file, ArchiveFilter(m_filterOf.value(int(m_file), 0)), m_orderOf.value(int(m_file), 0));
    } catch (const store::StoreError &e) {
        m_rows.clear();
        showError(this, e);
    }
    m_model->clear();
    QStringList titles;
    for (const BrowserColumn &c : browserColumns(m_file))
        titles << c.title;
    m_model->setHorizontalHeaderLabels(titles);
    for (const ArchivedRow &row : std::as_const(m_rows)) {
        QList<QStandardItem *> items;
        for (const QVariant &v : row.values)
            items << new QStandardItem(shown(v));
        m_model->appendRow(items);
    }
    m_grid->resizeColumnsToContents();
}

// Selected grid rows map to m_rows by position; a row past the end of m_rows is skipped.
QStringList TGestionArchivesDlg::selectedKeys() const
{
    QStringList keys;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        if (index.row() >= 0 && index.row() < m_rows.size())
            keys << m_rows.at(index.row()).key;
    return keys;
}

// Returns false when the user backs out. If the number is live, the only choice is a new number or
// stopping. Otherwise Oui keeps the number, Non (1) renumbers and Annuler (2) stops; for example,
// answer 1 gives renumber true. The wait cursor covers only the move, after the questions, and a
// refusal propagates to the caller.
bool TGestionArchivesDlg::restoreClient(int number)
{
    bool renumber = false;
    if (isLiveClient(m_db, number)) {
        if (!yes(QString::number(number) + s(" : ce numéro de") + s(" client ") + s("existe déjà, attribuer un ")
                     + s("nouveau numéro ?"),
                 NeoDlgType::Error))
            return false;
        renumber = true;
    } else {
        const int answer = NeoMessageDlg(s("Confirmation"), QString::number(number) + s(" : garder ce numéro de") + s(" client ") + s("?"),
                                         {s("Oui"), s("Non"), s("Annuler")}, NeoDlgType::Confirmation, 0, 2);
        if (answer == 2)
            return false;
        renumber = answer == 1;
    }
    WaitCursor wait;
    DesarchiverClient(m_db, number, renumber);
    return true;
}

// Same choices as restoreClient, keyed by the policy number string.
bool TGestionArchivesDlg::restorePolicy(const QString &number)
{
    bool renumber = false;
    if (isLivePolicy(m_db, number)) {
        if (!yes(number + s(" : ce numéro de") + s(" police ") + s("existe déjà, attribuer un ") + s("nouveau numéro ?"),
                 NeoDlgType::Error))
            return false;
        renumber = true;
    } else {
        const int answer = NeoMessageDlg(s("Confirmation"), number + s(" : garder ce numéro de") + s(" police ") + s("?"),
                                         {s("Oui"), s("Non"), s("Annuler")}, NeoDlgType::Confirmation, 0, 2);
        if (answer == 2)
            return false;
        renumber = answer == 1;
    }
    WaitCursor wait;
    DesarchiverPolice(m_db, number, renumber);
    return true;
}

// Each key is handled on its own: a refusal shows its message and the loop goes on with the next.
// The list is reloaded once, and onRestored runs only when at least one restore went through.
void TGestionArchivesDlg::restoreSelected()
{
    const QStringList keys = selectedKeys();
    if (keys.isEmpty())
        return;
    bool restored = false;
    for (const QString &key : keys) {
        try {
            if (m_file == ArchiveFile::Clients ? restoreClient(key.toInt()) : restorePolicy(key))
                restored = true;
        } catch (const store::StoreError &e) {
            showError(this, e);
        }
    }
    reload();
    if (restored && onRestored)
        onRestored();
}

// Every key is asked for separately, and a refusal for one does not stop the others.
void TGestionArchivesDlg::eraseSelected()
{
    const QStringList keys = selectedKeys();
    if (keys.isEmpty())
        return;
    for (const QString &key : keys) {
        try {
            if (m_file == ArchiveFile::Policies) {
                // A policy needs one confirmation; continue keeps it off the client path below.
                if (yes(s("Opération irréversible, êtes-vous sûr de vouloir définitivement supprimer la police ") + key + s(" ?"),
                        NeoDlgType::Warning))
                    SupprimerPoliceArchive(m_db, key);
                continue;
            }
            if (!yes(s("Opération irréversible, êtes-vous sûr de vouloir définitivement supprimer le client ") + key + s(" ?"),
                     NeoDlgType::Warning))
                continue;
            // Each of its policies is asked for; one kept keeps the whole client, so that
            // no archived policy is left without its client.
            bool all = true;
            for (const QString &policy : archivedPoliciesOfClient(m_db, key.toInt()))
                if (!yes(s("Opération irréversible, êtes-vous sûr de vouloir définitivement supprimer la police ") + policy
                             + s(" ?"),
                         NeoDlgType::Warning)) {
                    all = false;
                    break;
                }
            if (all)
                SupprimerClientArchive(m_db, key.toInt());
        } catch (const store::StoreError &e) {
            showError(this, e);
        }
    }
    // Selection is cleared before the rebuild so no stale row stays selected.
    m_grid->clearSelection();
    reload();
}

void TGestionArchivesDlg::keyPressEvent(QKeyEvent *event)
{
    // Delete acts like the Supprimer button; other keys keep QDialog's handling, such as Escape
    // closing.
    if (event->key() == Qt::Key_Delete) {
        eraseSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The callback is set before exec so restores done in this modal run can trigger it.
void openArchiveManager(store::Database &db, QWidget *parent, std::function<void()> restored)
{
    TGestionArchivesDlg dialog(db, parent);
    dialog.onRestored = std::move(restored);
    dialog.exec();
}

// True when the client was moved. On refusal the error is shown and false is returned. The wait
// cursor is restored during unwinding, before the error dialog appears.
bool archiveClientCommand(store::Database &db, int client, ArchiveType type, QWidget *parent)
{
    try {
        WaitCursor wait;
        ArchiverClient(db, client, type);
        return true;
    } catch (const store::StoreError &e) {
        showError(parent, e);
    }
    return false;
}

// Same pattern for a policy: true when moved, otherwise the refusal is shown with the normal
// cursor back and false is returned.
bool archivePolicyCommand(store::Database &db, const QString &policy, ArchiveType type, QWidget *parent)
{
    try {
        WaitCursor wait;
        ArchiverPolice(db, policy, type);
        return true;
    } catch (const store::StoreError &e) {
        showError(parent, e);
    }
    return false;
}

}  // namespace archives::ui
