/*
 * Builds and drives the bank-account page of a client's detail window. It shows a one-column list
 * of the accounts in the banques table, a form of boxes bound to the current account, and a list
 * of the policies that account pays, read from bankPolicies. The "N° compte" box is not bound to
 * the table: showAccountNumber copies COMPTE into it whenever either table moves, reloads or
 * changes state, and changeAccountNumber sends an edited number through the module's routine, then
 * rereads the policy list. Each change first saves what the user typed with writePendingEntries,
 * then goes through run with the table concerned. The buttons follow the clients write right and
 * whether rows exist.
 */
#include "clients/ui/BanksWindow.h"

#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/KestPanel.h"
#include "firm/Session.h"
#include "store/Table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clients::ui {

// Lays out three columns with stretches 2:5:2 (list, form, policies), then connects the buttons
// and table signals. applyAccess is called last, so the read-only state of the number box is set
// once the box exists.
BanksWindow::BanksWindow(clients::TDataModuleClients &module, QWidget *parent)
    : DetailModeWindow(module, QStringLiteral("Banques"), firm::ActiveMode::Banks, parent)
{
    setObjectName(QStringLiteral("MDIChildBanques"));
    store::Table *banques = &module.banques();

    auto *row = new QHBoxLayout;
    row->setSpacing(6);

    // The list of the accounts.
    auto *listColumn = new QVBoxLayout;
    auto *listTitle = new QHBoxLayout;
    listTitle->addWidget(new QLabel(QStringLiteral("Toutes les banques"), this), 1);
    m_accountPlus = smallButton(QStringLiteral("+"), QStringLiteral("ButtonPlusBanque"),
                                QStringLiteral("Ajouter un compte bancaire"));
    listTitle->addWidget(m_accountPlus);
    listColumn->addLayout(listTitle);
    // One NUM_BQE column with its title hidden. Clicking a row moves the banques cursor, and the
    // bound boxes and showAccountNumber follow that cursor.
    m_banks = new controls::DbGrid(banques, {{QStringLiteral("NOM_BQE"), QStringLiteral("Banque"), 150}}, this);
    m_banks->setObjectName(QStringLiteral("ListeBanques"));
    m_banks->horizontalHeader()->hide();
    m_banks->horizontalHeader()->setStretchLastSection(true);
    listColumn->addWidget(m_banks, 1);
    row->addLayout(listColumn, 2);

    // The current account.
    auto *panel = new controls::TKestPanel(this);
    panel->setObjectName(QStringLiteral("PanelBanque"));
    auto *form = new QGridLayout(panel);
    form->setContentsMargins(6, 4, 6, 4);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(3);
    // Every bound box is named "DB" plus its field, which is the name box() looks up. Post on
    // leave writes a box's value to banques as the focus moves away from it.
    const auto edit = [&](const QString &field) {
        auto *box = new controls::TDBEditKest(banques, field, panel);
        box->setObjectName(QStringLiteral("DB") + field);
        box->setPostOnLeave(true);
        return box;
    };
    const auto label = [&](const QString &caption, int r, int c) {
        form->addWidget(new QLabel(caption, panel), r, c);
    };
    label(QStringLiteral("Nom/prénom titulaire"), 0, 0);
    auto *holder = edit(QStringLiteral("NOM_TITULA"));
    // The holder's name and first name, the bank name and the town are forced to upper case as
    // they are typed.
    holder->setCharCase(controls::CharCase::Upper);
    form->addWidget(holder, 0, 1, 1, 2);
    auto *holderFirst = edit(QStringLiteral("PRENOM_TIT"));
    holderFirst->setCharCase(controls::CharCase::Upper);
    form->addWidget(holderFirst, 0, 3);
    label(QStringLiteral("Nom banque"), 1, 0);
    auto *bank = edit(QStringLiteral("NOM_BQE"));
    bank->setCharCase(controls::CharCase::Upper);
    form->addWidget(bank, 1, 1, 1, 3);
    label(QStringLiteral("Agence"), 2, 0);
    form->addWidget(edit(QStringLiteral("AGENCE")), 2, 1, 1, 3);
    label(QStringLiteral("Adresse"), 3, 0);
    form->addWidget(edit(QStringLiteral("AD1_BQE")), 3, 1, 1, 3);
    form->addWidget(edit(QStringLiteral("AD2_BQE")), 4, 1, 1, 3);
    label(QStringLiteral("CP / Ville"), 5, 0);
    form->addWidget(edit(QStringLiteral("CP_BQE")), 5, 1);
    auto *town = edit(QStringLiteral("VILLE_BQE"));
    town->setCharCase(controls::CharCase::Upper);
    form->addWidget(town, 5, 2, 1, 2);
    label(QStringLiteral("Tél. banque"), 6, 0);
    form->addWidget(edit(QStringLiteral("TEL_BQE")), 6, 1);
    label(QStringLiteral("Fax banque"), 6, 2);
    form->addWidget(edit(QStringLiteral("FAX_BQE")), 6, 3);
    label(QStringLiteral("Code banque"), 7, 0);
    form->addWidget(edit(QStringLiteral("CODE_BQE")), 7, 1);
    label(QStringLiteral("Code guichet"), 7, 2);
    form->addWidget(edit(QStringLiteral("CODE_GUICH")), 7, 3);
    label(QStringLiteral("N° compte"), 8, 0);
    // A plain box, not bound to COMPTE, so that a new number goes through changeAccountNumber and
    // its routine rather than a direct post. It takes at most 34 characters.
    m_account = new QLineEdit(panel);
    m_account->setObjectName(QStringLiteral("EditCompte"));
    m_account->setMaxLength(34);
    form->addWidget(m_account, 8, 1, 1, 2);
    auto *keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("Clé"), panel));
    keyRow->addWidget(edit(QStringLiteral("CLE")));
    form->addLayout(keyRow, 8, 3);

    auto *situation = new QLabel(QStringLiteral("Situation financière"), panel);
    QFont bold = situation->font();
    bold.setBold(true);
    situation->setFont(bold);
    form->addWidget(situation, 9, 0, 1, 4);
    label(QStringLiteral("Code"), 10, 0);
    form->addWidget(edit(QStringLiteral("CODE_SIT")), 10, 1);
    label(QStringLiteral("Libellé"), 10, 2);
    form->addWidget(edit(QStringLiteral("LIB_SIT")), 10, 3);
    form->addWidget(edit(QStringLiteral("SIT")), 11, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    form->setRowStretch(12, 1);
    row->addWidget(panel, 5);

    // The policies the account pays.
    auto *policyColumn = new QVBoxLayout;
    policyColumn->addWidget(new QLabel(QStringLiteral("N° polices"), this));
    auto *policyRow = new QHBoxLayout;
    // Editable one-column list of the NUM_POLICE rows attached to the current account, with its
    // title hidden.
    m_policies = new controls::DbGrid(&module.bankPolicies(), {{QStringLiteral("NUM_POLICE"), QStringLiteral("N° police"), 110}},
                                      this);
    m_policies->setObjectName(QStringLiteral("ListePolices"));
    m_policies->setEditable(true);
    m_policies->horizontalHeader()->hide();
    m_policies->horizontalHeader()->setStretchLastSection(true);
    policyRow->addWidget(m_policies, 1);
    auto *buttons = new QVBoxLayout;
    m_policyPlus = smallButton(QStringLiteral("+"), QStringLiteral("ButtonPlusPolice"),
                               QStringLiteral("Ajouter une police payée par ce compte"));
    m_policyMinus = smallButton(QStringLiteral("-"), QStringLiteral("ButtonMoinsPolice"),
                                QStringLiteral("Retirer la police de ce compte"));
    buttons->addWidget(m_policyPlus);
    buttons->addWidget(m_policyMinus);
    buttons->addStretch();
    policyRow->addLayout(buttons);
    policyColumn->addLayout(policyRow, 1);
    row->addLayout(policyColumn, 2);

    body()->addLayout(row, 1);

    f12Control = holder;

    connect(m_accountPlus, &QPushButton::clicked, this, &BanksWindow::addAccount);
    connect(m_policyPlus, &QPushButton::clicked, this, &BanksWindow::addPolicy);
    connect(m_policyMinus, &QPushButton::clicked, this, &BanksWindow::deletePolicy);
    // editingFinished also fires on Return or on leaving the box without a change; isModified
    // keeps those cases from calling the routine.
    connect(m_account, &QLineEdit::editingFinished, this, [this] {
        if (m_account->isModified())
            changeAccountNumber(m_account->text());
    });
    // Any cursor move, reload or state change in either table rewrites the number box and, through
    // showAccountNumber, the buttons.
    for (store::Table *t : {banques, &module.bankPolicies()}) {
        connect(t, &store::Table::currentChanged, this, &BanksWindow::showAccountNumber);
        connect(t, &store::Table::rowsChanged, this, &BanksWindow::showAccountNumber);
        connect(t, &store::Table::stateChanged, this, &BanksWindow::showAccountNumber);
    }
    applyAccess();
}

// The tables the base window treats as this page's own: the policy rows and the accounts.
QList<store::Table *> BanksWindow::ownTables() const
{
    return {&module().bankPolicies(), &module().banques()};
}

// Finds a bound box by the "DB"+field name given in the constructor; null for a field that has no
// box.
QWidget *BanksWindow::box(const QString &field) const
{
    return findChild<QWidget *>(QStringLiteral("DB") + field);
}

// Called from every table signal connected in the constructor and after a number change, so the
// box and the buttons always match the current account.
void BanksWindow::showAccountNumber()
{
    store::Table &banques = module().banques();
    // While the user is typing a new number (the box has focus and is modified), a table signal
    // leaves the text alone instead of wiping it. Otherwise the box shows COMPTE, or nothing when
    // there is no account, and is marked unmodified so editingFinished will not send it.
    if (!m_account->hasFocus() || !m_account->isModified()) {
        m_account->setText(banques.isOpen() && !banques.isEmpty() ? banques.text(QStringLiteral("COMPTE")) : QString());
        m_account->setModified(false);
    }
    updateButtons();
}

// Account "+" needs the write right, policy "+" also needs a current account, and "-" also needs a
// current policy row. Example: a user with the right and one account without policies sees both
// "+" buttons but no "-".
void BanksWindow::updateButtons()
{
    store::Table &banques = module().banques();
    store::Table &policies = module().bankPolicies();
    const bool total = firm::session().currentUser.canWriteClients();
    const bool hasAccount = banques.isOpen() && !banques.isEmpty();
    m_accountPlus->setVisible(total);
    m_policyPlus->setVisible(total && hasAccount);
    m_policyMinus->setVisible(total && hasAccount && policies.isOpen() && !policies.isEmpty());
    m_account->setEnabled(hasAccount);
}

void BanksWindow::applyAccess()
{
    // The base window applies its own access rules first; the number box then becomes read-only
    // for a user without the clients write right.
    DetailModeWindow::applyAccess();
    m_account->setReadOnly(!firm::session().currentUser.canWriteClients());
}

// A false from writePendingEntries stops the add before anything is inserted. Inside run, the
// write right is required and the account is refused when no client is current.
bool BanksWindow::addAccount()
{
    store::Table &banques = module().banques();
    store::Table &clientTable = module().clients();
    if (!controls::writePendingEntries(this))
        return false;
    const bool added = run(
        [&] {
            clients::requireClientsWrite();
            clientTable.checkBrowse();
            if (!clientTable.isOpen() || clientTable.isEmpty())
                throw store::refusal(QStringLiteral("Aucun client n'est sélectionné."));
            // The new row is posted at once, so it exists before the user types in it. If the post
            // throws, the insert is cancelled so banques does not stay in insert state, and the
            // error is rethrown to run.
            banques.insert();
            try {
                banques.post();
            } catch (...) {
                banques.cancel();
                throw;
            }
        },
        &banques);
    // On success the focus goes to the holder's name, the first box of the new account.
    if (added)
        box(QStringLiteral("NOM_TITULA"))->setFocus(Qt::OtherFocusReason);
    return added;
}

bool BanksWindow::addPolicy()
{
    // Pending entries are written first, so the new policy row is created from saved data.
    if (!controls::writePendingEntries(this))
        return false;
    // A number typed but not yet left is the account's number for the new row.
    if (m_account->isModified() && !changeAccountNumber(m_account->text()))
        return false;
    return run([this] { module().addBankPolicy(); }, &module().bankPolicies());
}

bool BanksWindow::deletePolicy()
{
    store::Table &policies = module().bankPolicies();
    // With no policy row, or a No to the question, the method returns false without touching the
    // table.
    if (!policies.isOpen() || policies.isEmpty() || !ask(QStringLiteral("Êtes-vous sûr de vouloir supprimer cette police ?")))
        return false;
    return run([&policies] { policies.remove(); }, &policies);
}

// Returns false when there is no account. The routine's outcome is what is returned; the policy
// list and the box are reread either way, so after a refusal the box shows the stored COMPTE
// again.
bool BanksWindow::changeAccountNumber(const QString &typed)
{
    store::Table &banques = module().banques();
    if (!banques.isOpen() || banques.isEmpty())
        return false;
    // The result of saving banques is not checked here: the routine still runs after it.
    controls::writePendingEntries(banques);
    const bool done = run([this, &typed] { module().changeBankAccountNumber(typed); }, &banques);
    // The policy rows now hang on the new number: the list reads them there.
    run([this] { module().bankPolicies().refresh(); });
    // Cleared before showAccountNumber, so that method rewrites the box from the table instead of
    // keeping the typed text.
    m_account->setModified(false);
    showAccountNumber();
    return done;
}

// The checks run in this order: an account exists, the user has the write right, pending entries
// are saved, the question is answered Yes. Only then does the module's routine delete the account.
bool BanksWindow::deleteAccount()
{
    store::Table &banques = module().banques();
    if (!banques.isOpen() || banques.isEmpty())
        return false;
    if (!firm::session().currentUser.canWriteClients())
        return false;
    if (!controls::writePendingEntries(this))
        return false;
    // The bank name is trimmed for the question, e.g. "Êtes-vous sûr de vouloir supprimer la
    // banque CREDIT X ?".
    const QString name = banques.text(QStringLiteral("NOM_BQE")).trimmed();
    if (!ask(QStringLiteral("Êtes-vous sûr de vouloir supprimer la banque %1 ?").arg(name)))
        return false;
    return run([this] { module().deleteBankAccount(); }, &banques);
}

}  // namespace clients::ui
