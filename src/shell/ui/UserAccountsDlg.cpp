/*
 * Edits the LOGIN accounts table in a grid. The dialog opens a store::Table on LOGIN in NUM_SERIE
 * order with a beforePost hook. LoginAccountsModel reads the rows through it and posts each edited
 * cell with edit, setValue and post, so the hook judges every change, while AccountsDelegate
 * supplies a bounded name box or a list of choices. The grid's current row and the table cursor
 * follow each other both ways, with m_syncing stopping the echo. Insert, delete and password
 * changes go through firm routines, and the table is then refreshed. execute, exec and setVisible
 * each refuse a non-administrator.
 */
#include "shell/ui/UserAccountsDlg.h"

#include "firm/Session.h"
#include "firm/Users.h"
#include "shell/ui/LoginDlg.h"
#include "store/Database.h"
#include "store/Table.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Kept in the order of UserAccountsDlg::Column: the model maps a column number straight to this
// array, both for reading (through m_indexes) and for writing, so reordering one without the other
// writes to the wrong field.
const char *const ColumnFields[] = {"UTILISATEUR", "MOT_DE_PASSE", "ADMINISTRATEUR",
                                    "ACCES_CLIENTS", "ACCES_POLICES", "ACCES_COMPTA"};

// Returns a reference to static lists, so it stays valid after return. The user and password
// columns, and any column number outside the four choice columns, get the empty list.
const QStringList &choicesFor(int column)
{
    static const QStringList none;
    switch (column) {
    case UserAccountsDlg::ColAdministrator:
        return firm::administratorChoices();
    case UserAccountsDlg::ColClients:
        return firm::clientsAccessChoices();
    case UserAccountsDlg::ColPolicies:
        return firm::policiesAccessChoices();
    case UserAccountsDlg::ColAccounting:
        return firm::accountingAccessChoices();
    default:
        return none;
    }
}

// The user name is edited in a plain box as wide as the field; the other editable
// columns offer their fixed choices, written as soon as one is picked.
class AccountsDelegate : public QStyledItemDelegate
{
public:
    AccountsDelegate(int nameWidth, QObject *parent) : QStyledItemDelegate(parent), m_nameWidth(nameWidth) {}

    // The user column always gets a line edit, capped at the field width when that width is
    // positive (0 leaves it uncapped). A column with choices gets a combo box. Any other column
    // falls back to the default editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == UserAccountsDlg::ColUser) {
            auto *edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("EditUtilisateur"));
            if (m_nameWidth > 0)
                edit->setMaxLength(m_nameWidth);
            return edit;
        }
        const QStringList &choices = choicesFor(index.column());
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("ComboChoix"));
        combo->addItems(choices);
        // createEditor is const, but commitData and closeEditor are non-const signals, hence the
        // cast. Reacting to activated means a pick is written and the editor closed at once, even
        // when the same item is picked again, instead of waiting for focus to leave.
        auto *self = const_cast<AccountsDelegate *>(this);
        connect(combo, &QComboBox::activated, self, [self, combo] {
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // A stored text outside the choices ("Aucun" for clients, set elsewhere)
            // shows no choice until one is picked.
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchFixedString));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // With nothing picked (index -1), nothing is written, so a stored text outside the
            // choices stays as it is.
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    int m_nameWidth;
};

}  // namespace

// LOGIN as the grid shows it: one row per account of the cursor's range, the password
// only as whether there is one. An edited cell is posted at once through the cursor, so
// its hooks run; a refusal is handed to `failed` and the row left as stored.
class LoginAccountsModel : public QAbstractTableModel
{
public:
    // Field positions are looked up once, in ColumnFields order, so data() needs no name lookups.
    // A change in the table's rows resets the model. A cursor move repaints the whole row the
    // cursor is on, so values changed by a post show up.
    LoginAccountsModel(store::Table &table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
    {
        for (const char *field : ColumnFields)
            m_indexes << table.fieldIndex(QLatin1String(field));
        connect(&table, &store::Table::rowsChanged, this, &LoginAccountsModel::reload);
        connect(&table, &store::Table::currentChanged, this, [this] {
            // The cursor row can be -1 or at or past a row count that has not been reloaded yet;
            // only a row inside the model is repainted.
            const int row = m_table.isOpen() ? m_table.recNo() : -1;
            if (row >= 0 && row < m_rows)
                Q_EMIT dataChanged(index(row, 0), index(row, UserAccountsDlg::ColumnCount - 1));
        });
        reload();
    }

    // Receives the refusal text when a post fails; when unset, failures are reported only through
    // setData returning false.
    std::function<void(const QString &)> failed;

    // A full reset, since inserts and deletes change the row count; a closed table shows zero
    // rows.
    void reload()
    {
        beginResetModel();
        m_rows = m_table.isOpen() ? m_table.recordCount() : 0;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : UserAccountsDlg::ColumnCount;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const QVariant v = m_table.valueAt(index.row(), m_indexes.at(index.column()));
        if (index.column() == UserAccountsDlg::ColPassword)
            return v.toString().isEmpty() ? QString() : QStringLiteral("********");
        return v.toString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList captions{QStringLiteral("Utilisateur"),   QStringLiteral("Mot de passe"),
                                          QStringLiteral("Administrateur"), QStringLiteral("Accès clients"),
                                          QStringLiteral("Accès polices"),  QStringLiteral("Accès Compta")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return captions.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // The password column is never editable in place; it changes only through its "..."
        // button.
        if (index.isValid() && index.column() != UserAccountsDlg::ColPassword)
            f |= Qt::ItemIsEditable;
        return f;
    }

    // The cursor is moved to the row first, so edit, setValue and post act on the cell's own
    // record. When moveTo returns false, nothing is written.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || index.column() == UserAccountsDlg::ColPassword)
            return false;
        try {
            if (!m_table.moveTo(index.row()))
                return false;
            m_table.edit();
            m_table.setValue(QLatin1String(ColumnFields[index.column()]), value);
            m_table.post();
            return true;
        } catch (const store::StoreError &e) {
            // Cancelling drops the half-made edit before the message is raised, so the table is
            // back in browse state with the stored values.
            m_table.cancel();
            if (failed)
                failed(e.text());
            return false;
        }
    }

private:
    store::Table &m_table;
    QVector<int> m_indexes;
    int m_rows = 0;
};

// --- NewPasswordDlg -------------------------------------------------------------------

NewPasswordDlg::NewPasswordDlg(bool hasOldPassword, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPasswordDlg"));
    setWindowTitle(QStringLiteral("Entrez un nouveau mot de passe"));

    auto *old = new QLabel(hasOldPassword ? QStringLiteral("Ancien mot de passe : ********")
                                          : QStringLiteral("Ancien mot de passe : (aucun)"),
                           this);
    old->setObjectName(QStringLiteral("LabelAncien"));
    m_first = new QLineEdit(this);
    m_first->setObjectName(QStringLiteral("EditNouveauMotDePasse"));
    m_first->setEchoMode(QLineEdit::Password);
    m_second = new QLineEdit(this);
    m_second->setObjectName(QStringLiteral("EditConfirmation"));
    m_second->setEchoMode(QLineEdit::Password);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    // Only OK is the default, so Return in either box goes through the checks in okClicked.
    cancel->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(old, 0, 0, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Nouveau mot de passe :"), this), 1, 0);
    fields->addWidget(m_first, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Confirmation :"), this), 2, 0);
    fields->addWidget(m_second, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    // OK does not accept directly; okClicked decides whether the dialog may close.
    connect(ok, &QPushButton::clicked, this, &NewPasswordDlg::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Read after an accepted exec(); okClicked has then made sure this text is non-empty and equal to
// the confirmation.
QString NewPasswordDlg::password() const { return m_first->text(); }

void NewPasswordDlg::okClicked()
{
    // An empty password is refused first, so an empty pair never reaches the comparison below;
    // only the confirmation is cleared, leaving focus on the first box.
    if (m_first->text().isEmpty()) {
        UserPrompts::error(this, firm::emptyPasswordMessage());
        m_second->clear();
        m_first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // On a mismatch both boxes are cleared so the user types the pair again; the dialog stays
    // open.
    if (m_first->text() != m_second->text()) {
        UserPrompts::error(this, QStringLiteral("Les deux saisies du nouveau mot de passe sont différentes."));
        m_first->clear();
        m_second->clear();
        m_first->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

// --- UserAccountsDlg ------------------------------------------------------------------

UserAccountsDlg::UserAccountsDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("UserAccountsDlg"));
    setWindowTitle(QStringLiteral("Gestion des comptes utilisateurs"));

    // Indexed on NUM_SERIE, so the grid lists accounts by number. The table is parented to the
    // dialog and lives as long as it does.
    m_login = new store::Table(db, QStringLiteral("login"), QStringLiteral("LOGIN"), this);
    m_login->setIndexName(QStringLiteral("NUM_SERIE"));
    // Runs before every post, including each cell written from the grid. A thrown refusal aborts
    // the post, and the model cancels the edit. The name check is given the row's own NUM_SERIE
    // along with its name.
    m_login->beforePost = [this](store::Table &t) {
        firm::checkAccountNameFree(m_db, t.text(QStringLiteral("UTILISATEUR")), t.integer(QStringLiteral("NUM_SERIE")));
        // Account 1 is the one administrator nobody can lock out.
        if (t.integer(QStringLiteral("NUM_SERIE")) == 1 && !firm::isAdministratorText(t.text(QStringLiteral("ADMINISTRATEUR"))))
            throw store::refusal(QStringLiteral("Le compte administrateur doit rester administrateur."));
    };
    m_login->open();

    // Built after open() so its first reload sees the stored rows.
    m_model = new LoginAccountsModel(*m_login, this);
    // Shown once the edit that failed has closed, not from inside it.
    m_model->failed = [this](const QString &message) {
        QTimer::singleShot(0, this, [this, message] { showError(message); });
    };

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridComptes"));
    m_grid->setModel(m_model);
    // The field definition may be missing; the width is then 0, which leaves the name box
    // uncapped.
    const store::FieldDef *name = m_login->def().field(QStringLiteral("UTILISATEUR"));
    m_grid->setItemDelegate(new AccountsDelegate(name ? name->width : 0, m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start editing it directly.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The last column stretches to the grid's width, so "Accès Compta" gets no fixed width.
    m_grid->setColumnWidth(ColUser, 150);
    m_grid->setColumnWidth(ColPassword, 120);
    m_grid->setColumnWidth(ColAdministrator, 110);
    m_grid->setColumnWidth(ColClients, 120);
    m_grid->setColumnWidth(ColPolicies, 120);

    struct NavButton {
        const char *name;
        QString text;
        QString tip;
    };
    const NavButton navButtons[] = {
        {"ButtonPremier", QStringLiteral("|<"), QStringLiteral("Premier")},
        {"ButtonPrecedent", QStringLiteral("<"), QStringLiteral("Précédent")},
        {"ButtonSuivant", QStringLiteral(">"), QStringLiteral("Suivant")},
        {"ButtonDernier", QStringLiteral(">|"), QStringLiteral("Dernier")},
        {"ButtonInserer", QStringLiteral("+"), QStringLiteral("Insérer un compte")},
        {"ButtonSupprimer", QStringLiteral("-"), QStringLiteral("Supprimer le compte")},
    };
    auto *navigator = new QHBoxLayout;
    navigator->setSpacing(0);
    QList<QToolButton *> nav;
    for (const NavButton &b : navButtons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setText(b.text);
        button->setToolTip(b.tip);
        button->setMinimumWidth(30);
        navigator->addWidget(button);
        nav << button;
    }
    // The indexes follow the order of navButtons; reordering that array re-routes these clicks.
    connect(nav[0], &QToolButton::clicked, this, [this] { navigate(&store::Table::first); });
    connect(nav[1], &QToolButton::clicked, this, [this] { navigate(&store::Table::prior); });
    connect(nav[2], &QToolButton::clicked, this, [this] { navigate(&store::Table::next); });
    connect(nav[3], &QToolButton::clicked, this, [this] { navigate(&store::Table::last); });
    connect(nav[4], &QToolButton::clicked, this, &UserAccountsDlg::insertRecordClicked);
    connect(nav[5], &QToolButton::clicked, this, &UserAccountsDlg::deleteRecordClicked);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    // Return in the grid validates a cell; it must not close the dialog as well.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *bottom = new QHBoxLayout;
    bottom->addLayout(navigator);
    bottom->addStretch(1);
    bottom->addWidget(m_ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(bottom);
    resize(760, 320);

    // A reset can change the row count, so the per-row password buttons are rebuilt and the grid
    // is realigned with the cursor.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        placePasswordButtons();
        followCursor();
    });
    connect(m_login, &store::Table::currentChanged, this, &UserAccountsDlg::followCursor);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // m_syncing keeps the grid change made by followCursor from moving the table back,
                // and a row already under the cursor needs no move.
                if (m_syncing || !current.isValid() || current.row() == m_login->recNo())
                    return;
                try {
                    m_login->moveTo(current.row());
                } catch (const store::StoreError &e) {
                    showError(e.text());
                }
            });
    placePasswordButtons();
    followCursor();
}

UserAccountsDlg::~UserAccountsDlg() = default;

// Read from the session's current user on each call, so a change of user is seen the next time the
// dialog is opened.
bool UserAccountsDlg::userMayOpen() { return firm::session().currentUser.administrator; }

// The check comes before the dialog is built, so a non-administrator never opens the table. The
// result says only whether the dialog was shown, not how it was closed.
bool UserAccountsDlg::execute(store::Database &db, QWidget *parent)
{
    if (!userMayOpen()) {
        UserPrompts::error(parent, QStringLiteral("Seul un administrateur peut gérer les comptes utilisateurs."));
        return false;
    }
    UserAccountsDlg dialog(db, parent);
    dialog.exec();
    return true;
}

// Guards callers that build the dialog themselves. For a non-administrator it returns Rejected
// without showing the window.
int UserAccountsDlg::exec()
{
    if (!userMayOpen()) {
        UserPrompts::error(parentWidget(), QStringLiteral("Seul un administrateur peut gérer les comptes utilisateurs."));
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void UserAccountsDlg::setVisible(bool visible)
{
    // Only the hidden-to-shown step is checked, so hiding is never blocked and show(), which goes
    // through setVisible, is covered too.
    if (visible && !isVisible() && !userMayOpen()) {
        UserPrompts::error(parentWidget(), QStringLiteral("Seul un administrateur peut gérer les comptes utilisateurs."));
        return;
    }
    QDialog::setVisible(visible);
}

void UserAccountsDlg::showError(const QString &message) { UserPrompts::error(this, message); }

// Moves the grid to the cursor's row and keeps the current column. With no current index the
// column is -1 and becomes 0; for example, the cursor on row 2 with no selection gives cell (2,
// 0). A cursor row outside the model, or one already current, leaves the grid alone.
void UserAccountsDlg::followCursor()
{
    if (m_syncing || !m_login->isOpen())
        return;
    const int row = m_login->recNo();
    if (row < 0 || row >= m_model->rowCount() || m_grid->currentIndex().row() == row)
        return;
    m_syncing = true;
    const int column = std::max(0, m_grid->currentIndex().column());
    m_grid->setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

// Puts a "..." button in the password cell of each row. Each button holds its row number by value,
// which stays right until the next reset rebuilds them all. setIndexWidget deletes a cell widget
// that it replaces.
void UserAccountsDlg::placePasswordButtons()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto *cell = new QWidget;
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        auto *button = new QToolButton(cell);
        button->setObjectName(QStringLiteral("ButtonMotDePasse"));
        button->setText(QStringLiteral("..."));
        button->setToolTip(QStringLiteral("Changer le mot de passe"));
        button->setProperty("row", row);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, row] { passwordClicked(row); });
        m_grid->setIndexWidget(m_model->index(row, ColPassword), cell);
    }
}

// Takes one of the table's moves as a member pointer. Its bool result is ignored, and a StoreError
// is shown. Focus returns to the grid so the keyboard keeps working there.
void UserAccountsDlg::navigate(bool (store::Table::*move)())
{
    try {
        (m_login->*move)();
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
    m_grid->setFocus(Qt::OtherFocusReason);
}

// checkBrowse may throw, stopping before any account is created. The new account's number is then
// located after the refresh, so the cursor and the grid land on it and its name cell opens for
// typing at once.
void UserAccountsDlg::insertRecordClicked()
{
    try {
        m_login->checkBrowse();
        const int number = firm::createAccount(m_db);
        m_login->refresh();
        m_login->locate(QStringLiteral("NUM_SERIE"), number);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return;
    }
    const QModelIndex name = m_model->index(m_login->recNo(), ColUser);
    m_grid->setCurrentIndex(name);
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->edit(name);
}

// With no current record nothing happens. Account 1 skips the confirmation prompt and goes to
// deleteAccount directly, and any refusal thrown there is shown.
void UserAccountsDlg::deleteRecordClicked()
{
    try {
        m_login->checkBrowse();
        if (m_login->recNo() < 0)
            return;
        const int number = m_login->integer(QStringLiteral("NUM_SERIE"));
        if (number != 1
            && !UserPrompts::confirm(this, QStringLiteral("Supprimer le compte utilisateur « %1 » ?")
                                               .arg(m_login->text(QStringLiteral("UTILISATEUR")))))
            return;
        firm::deleteAccount(m_db, number);
        m_login->refresh();
    } catch (const store::StoreError &e) {
        // Refreshed on failure too, so the grid matches whatever is now stored.
        m_login->refresh();
        showError(e.text());
    }
}

// The cursor is moved to the clicked row first, so the number and the old-password flag both come
// from that row; a refused move shows the error and opens nothing.
void UserAccountsDlg::passwordClicked(int row)
{
    int number = 0;
    try {
        if (!m_login->moveTo(row))
            return;
        number = m_login->integer(QStringLiteral("NUM_SERIE"));
    } catch (const store::StoreError &e) {
        showError(e.text());
        return;
    }
    // Only whether MOT_DE_PASSE is non-empty is passed on; the stored text itself is never put in
    // the dialog.
    NewPasswordDlg ask(!m_login->text(QStringLiteral("MOT_DE_PASSE")).isEmpty(), this);
    if (ask.exec() != QDialog::Accepted)
        return;
    try {
        firm::setPassword(m_db, number, ask.password());
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
    // Refreshed whether or not setPassword succeeded, so the masked cell reflects what is stored.
    m_login->refresh();
}

}  // namespace shell
