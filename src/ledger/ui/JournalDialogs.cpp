/*
 * Builds the journal dialogs and helpers. The pieces are a pick-one journal list, the cheque/cash
 * journal selector used inside payment screens, a bank-journal settings dialog, and three message
 * helpers over NeoMessageDlg. All tables come from Journal vectors read from the database and
 * share makeList, fillList and rowOf, so a table row index always equals the index of the same
 * journal in the vector the dialog holds. The settings dialog rereads its vector through reload
 * after every stored change and sets m_loading during the refill, so its selection handler does
 * not store labels while rows are being replaced.
 */
#include "ledger/ui/JournalDialogs.h"

#include "controls/NeoDlg.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ledger::ui {

using controls::NeoDlgType;

// The parent argument is unused; the message goes through NeoMessageDlg with a single "OK" button.
void showError(QWidget *, const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

void showInformation(QWidget *, const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Information"), message, {QStringLiteral("OK")}, NeoDlgType::Information, 0, 0);
}

// Returns true only when NeoMessageDlg returns 0, and "Oui" is listed first; warning switches both
// the caption and the dialog type.
bool askYesNo(QWidget *, const QString &question, bool warning)
{
    return controls::NeoMessageDlg(warning ? QStringLiteral("Avertissement") : QStringLiteral("Confirmation"), question,
                                   {QStringLiteral("Oui"), QStringLiteral("Non")},
                                   warning ? NeoDlgType::Warning : NeoDlgType::Confirmation, 0, 1)
           == 0;
}

namespace {

// A read-only, whole-row, single-selection table, so currentRow names exactly one journal; the
// column count is the number of headers.
QTableWidget *makeList(QWidget *parent, const QStringList &headers)
{
    auto *list = new QTableWidget(0, int(headers.size()), parent);
    list->setObjectName(QStringLiteral("ListeJournaux"));
    list->setHorizontalHeaderLabels(headers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

// Row i always shows journals[i], which lets callers map currentRow straight back into their
// vector. Columns 0 and 1 are always filled; column 2 is filled only with withLib2, which needs a
// three-header table. setRowCount comes first so rows left from a longer earlier list are dropped.
void fillList(QTableWidget *list, const std::vector<Journal> &journals, bool withLib2)
{
    list->setRowCount(int(journals.size()));
    for (int row = 0; row < int(journals.size()); ++row) {
        const Journal &j = journals[size_t(row)];
        list->setItem(row, 0, new QTableWidgetItem(j.account));
        list->setItem(row, 1, new QTableWidgetItem(j.lib1));
        if (withLib2)
            list->setItem(row, 2, new QTableWidgetItem(j.lib2));
    }
}

// A linear search with store::equalsFrench that returns the first matching row, or -1 when nothing
// matches or the vector is empty; only the searched account is trimmed, not the stored ones.
int rowOf(const std::vector<Journal> &journals, const QString &account)
{
    for (int row = 0; row < int(journals.size()); ++row)
        if (store::equalsFrench(journals[size_t(row)].account, account.trimmed()))
            return row;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------

JournalChoiceDlg::JournalChoiceDlg(const QString &caption, const QString &prompt, std::vector<Journal> journals,
                               QWidget *parent)
    : QDialog(parent), m_journals(std::move(journals))
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt, this));
    m_list = makeList(this, {QStringLiteral("N° Compte"), QStringLiteral("Lib1")});
    fillList(m_list, m_journals, false);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    layout->addWidget(buttons);
    // "OK" accepts only while the current row maps to a journal, so with an empty list the dialog
    // stays open until cancelled.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!chosenAccount().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts directly, without the empty check that "OK" makes.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { accept(); });
    // The first row is preselected so "OK" works without a click; callers may move it with
    // selectAccount.
    if (!m_journals.empty())
        m_list->selectRow(0);
}

QString JournalChoiceDlg::chosenAccount() const
{
    const int row = m_list->currentRow();
    // The range check covers currentRow being -1 when no row is current; that case, or an empty
    // list, gives an empty string.
    return row >= 0 && row < int(m_journals.size()) ? m_journals[size_t(row)].account : QString();
}

// An account not in the list leaves the current row as it was, which is row 0 after construction.
void JournalChoiceDlg::selectAccount(const QString &account)
{
    const int row = rowOf(m_journals, account);
    if (row >= 0)
        m_list->selectRow(row);
}

QString chooseBankJournal(store::Database &db, QWidget *parent)
{
    // Lists the bank journals and preselects the configured default journal when it is among them.
    JournalChoiceDlg dlg(QStringLiteral("Journaux"), QStringLiteral("Veuillez sélectionner un journal :"),
                       bankJournals(db), parent);
    dlg.selectAccount(firm::defaultJournalAccount(db));
    // Cancel gives an empty string, just as accepting with no journal would.
    return dlg.exec() == QDialog::Accepted ? dlg.chosenAccount() : QString();
}

// ---------------------------------------------------------------------------------------

TFrameSelJBqe::TFrameSelJBqe(store::Database &db, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    // Row 0 holds "chèque", the "journal :" button and the combo; row 1 holds "espèces".
    auto *layout = new QGridLayout(this);
    m_cheque = new QRadioButton(QStringLiteral("chèque"), this);
    m_cheque->setObjectName(QStringLiteral("RadioCheque"));
    m_cash = new QRadioButton(QStringLiteral("espèces"), this);
    m_cash->setObjectName(QStringLiteral("RadioEspeces"));
    m_pick = new QPushButton(QStringLiteral("journal :"), this);
    m_pick->setObjectName(QStringLiteral("ButtonJournal"));
    m_pick->setFlat(true);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("ComboJournal"));
    layout->addWidget(m_cheque, 0, 0);
    layout->addWidget(m_pick, 0, 1);
    layout->addWidget(m_combo, 0, 2);
    layout->addWidget(m_cash, 1, 0);
    // Checked before the connections below are made, so this initial state emits no
    // journalChanged.
    m_cheque->setChecked(true);
    // The two radios share a parent and exclude each other, so m_cheque toggles both when it is
    // checked and when "espèces" is checked; this one handler covers both directions.
    connect(m_cheque, &QRadioButton::toggled, this, [this] {
        updateState();
        Q_EMIT journalChanged();
    });
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT journalChanged(); });
    connect(m_pick, &QPushButton::clicked, this, &TFrameSelJBqe::pickJournal);
    // Called last, after the widgets and connections exist, because updateState reads the radios.
    reload();
}

// Each combo item carries its account as both text and data; findData and journalAccount use the
// data.
void TFrameSelJBqe::reload()
{
    m_combo->clear();
    for (const Journal &j : bankJournals(m_db))
        m_combo->addItem(j.account, j.account);
    // The default is trimmed because findData compares exactly. When it is not found, the first
    // item added stays current.
    const int preset = m_combo->findData(firm::defaultJournalAccount(m_db).trimmed());
    if (preset >= 0)
        m_combo->setCurrentIndex(preset);
    updateState();
}

void TFrameSelJBqe::updateState()
{
    // The combo and the pick button are usable only in cheque mode; in cash mode the account comes
    // from the session instead.
    m_combo->setEnabled(m_cheque->isChecked());
    m_pick->setEnabled(m_cheque->isChecked());
}

bool TFrameSelJBqe::isCash() const { return m_cash->isChecked(); }

// Checking one radio unchecks the other. updateState is also called directly because no toggle
// fires when the state is already the asked one.
void TFrameSelJBqe::setCash(bool cash)
{
    (cash ? m_cash : m_cheque)->setChecked(true);
    updateState();
}

QString TFrameSelJBqe::journalAccount() const
{
    // In cash mode the combo is ignored and the session's cash account number is returned;
    // otherwise the result is empty when the combo is empty.
    if (m_cash->isChecked())
        return firm::session().cashAccountNumber;
    return m_combo->currentData().toString();
}

// The list is built from paymentJournals, not the bank journals of the combo, and opens on the
// account currently chosen.
void TFrameSelJBqe::pickJournal()
{
    JournalChoiceDlg dlg(QStringLiteral("Jounaux"), QStringLiteral("Sélectionnez un journal :"), paymentJournals(m_db), this);
    dlg.selectAccount(journalAccount());
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString account = dlg.chosenAccount();
    // Choosing the cash account switches to "espèces" rather than adding it to the combo.
    if (store::equalsFrench(account, firm::session().cashAccountNumber)) {
        setCash(true);
        return;
    }
    // A picked account not yet in the combo is appended. For example, with three bank journals
    // listed it lands at index 3. Appended items last only until the next reload.
    int index = m_combo->findData(account);
    if (index < 0) {
        m_combo->addItem(account, account);
        index = m_combo->count() - 1;
    }
    // Changing the index emits journalChanged through the combo connection.
    m_combo->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------------------

TModifJournauxBanqueDlg::TModifJournauxBanqueDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("Paramètre Journaux"));
    auto *layout = new QVBoxLayout(this);
    // Three columns here, so fillList is called with withLib2 set.
    m_list = makeList(this, {QStringLiteral("N° Compte"), QStringLiteral("Lib1"), QStringLiteral("Lib2")});
    layout->addWidget(m_list);

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Journal par défaut :"), this), 0, 0);
    m_default = new QLabel(this);
    m_default->setObjectName(QStringLiteral("LabelJournalDefaut"));
    form->addWidget(m_default, 0, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Journal sélectionné :"), this), 1, 0);
    m_selected = new QLabel(this);
    m_selected->setObjectName(QStringLiteral("LabelJournalSel"));
    form->addWidget(m_selected, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Lib1"), this), 2, 0);
    m_lib1 = new QLineEdit(this);
    m_lib1->setObjectName(QStringLiteral("EditLib1"));
    form->addWidget(m_lib1, 2, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Lib2"), this), 3, 0);
    m_lib2 = new QLineEdit(this);
    m_lib2->setObjectName(QStringLiteral("EditLib2"));
    form->addWidget(m_lib2, 3, 1, 1, 3);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    // Buttons are not auto-default, so Enter in a label box does not press "Supprimer" or any
    // other button of this row.
    const auto button = [this, buttons](const char *caption, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button("Définir comme journal par défaut", "ButtonDefaut"), &QPushButton::clicked, this,
            &TModifJournauxBanqueDlg::makeDefault);
    connect(button("Créer un nouveau journal", "ButtonCreer"), &QPushButton::clicked, this,
            &TModifJournauxBanqueDlg::askNewJournal);
    connect(button("Supprimer", "ButtonSupprimer"), &QPushButton::clicked, this, &TModifJournauxBanqueDlg::deleteSelected);
    // Pending labels are stored before closing; storeLabels returns early when nothing differs, so
    // a second call is harmless.
    connect(button("Fermer", "ButtonFermer"), &QPushButton::clicked, this, [this] {
        storeLabels();
        accept();
    });
    layout->addLayout(buttons);

    // Skipped during reload, which sets the current row itself and calls showSelected afterwards.
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int, int, int previousRow, int) {
        if (m_loading)
            return;
        // The labels typed for the journal left are stored first.
        if (previousRow >= 0 && previousRow < int(m_journals.size()) && m_selected->text() == m_journals[size_t(previousRow)].account)
            storeLabels();
        // The boxes now show the new current row, or empty disabled boxes when none.
        showSelected();
    });
    // Leaving or confirming either box stores both labels of the shown journal.
    connect(m_lib1, &QLineEdit::editingFinished, this, &TModifJournauxBanqueDlg::storeLabels);
    connect(m_lib2, &QLineEdit::editingFinished, this, &TModifJournauxBanqueDlg::storeLabels);
    // An empty account to keep selects row 0, or nothing when there are no journals.
    reload(QString());
}

QString TModifJournauxBanqueDlg::selectedAccount() const { return m_selected->text(); }

void TModifJournauxBanqueDlg::selectAccount(const QString &account)
{
    const int row = rowOf(m_journals, account);
    if (row >= 0)
        m_list->setCurrentCell(row, 0);
}

// Rereads every journal and refills the table, with m_loading set so the cell-change handler
// stores nothing meanwhile. For example, if keepAccount is at row 2, row 2 becomes current; if it
// is empty or unknown, row 0 does; with no journals no row is current. showSelected runs last
// because the handler was muted.
void TModifJournauxBanqueDlg::reload(const QString &keepAccount)
{
    m_loading = true;
    m_journals = journals(m_db);
    fillList(m_list, m_journals, true);
    const QString defaultAccount = firm::defaultJournalAccount(m_db).trimmed();
    const int defaultRow = rowOf(m_journals, defaultAccount);
    // The default label reads "account lib1", or stays empty when the default account is not among
    // the journals.
    m_default->setText(defaultRow >= 0 ? defaultAccount + QStringLiteral(" ") + m_journals[size_t(defaultRow)].lib1
                                       : QString());
    int row = rowOf(m_journals, keepAccount);
    if (row < 0 && !m_journals.empty())
        row = 0;
    if (row >= 0)
        m_list->setCurrentCell(row, 0);
    m_loading = false;
    showSelected();
}

void TModifJournauxBanqueDlg::showSelected()
{
    const int row = m_list->currentRow();
    const bool any = row >= 0 && row < int(m_journals.size());
    // Taken by value so that the no-row case can use a default-constructed Journal with empty
    // texts.
    const Journal j = any ? m_journals[size_t(row)] : Journal{};
    m_selected->setText(j.account);
    m_lib1->setText(j.lib1);
    m_lib2->setText(j.lib2);
    m_lib1->setEnabled(any);
    m_lib2->setEnabled(any);
}

// Does nothing when no journal is shown, when the shown account is no longer in the vector, or
// when the trimmed box texts equal the stored labels.
void TModifJournauxBanqueDlg::storeLabels()
{
    const QString account = m_selected->text();
    const int row = rowOf(m_journals, account);
    if (account.isEmpty() || row < 0)
        return;
    const Journal &j = m_journals[size_t(row)];
    if (j.lib1 == m_lib1->text().trimmed() && j.lib2 == m_lib2->text().trimmed())
        return;
    try {
        storeJournalLabels(m_db, account, m_lib1->text(), m_lib2->text());
        const QString keep = account;
        // The reload rereads the stored labels, so the boxes show what the database now holds.
        reload(keep);
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
}

// Does nothing when the shown account has no row.
void TModifJournauxBanqueDlg::makeDefault()
{
    const int row = rowOf(m_journals, m_selected->text());
    if (row < 0)
        return;
    try {
        // The write check runs inside the try, so a StoreError it throws is shown and no default
        // is set.
        receipts::requireAccountingWrite();
        // The default is set by the journal's serial, not by its account text; the reload then
        // refreshes the default label.
        firm::setDefaultJournal(m_db, m_journals[size_t(row)].serial);
        reload(m_selected->text());
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
}

void TModifJournauxBanqueDlg::askNewJournal()
{
    QInputDialog box(this);
    box.setWindowTitle(QStringLiteral("Nouveau journal de banque"));
    box.setLabelText(QStringLiteral("Entrez le numéro de compte : "));
    // Prefilled with "512"; Cancel creates nothing.
    box.setTextValue(QStringLiteral("512"));
    if (box.exec() != QDialog::Accepted)
        return;
    createJournal(box.textValue());
}

void TModifJournauxBanqueDlg::createJournal(const QString &account)
{
    try {
        const Journal created = createBankJournal(m_db, account);
        // The reload selects the account returned by createBankJournal, not the text that was
        // typed.
        reload(created.account);
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
}

// Does nothing when no journal is shown.
void TModifJournauxBanqueDlg::deleteSelected()
{
    const QString account = m_selected->text();
    if (account.isEmpty())
        return;
    // The checks that do not need the user come before the question.
    const std::optional<receipts::Account> a = receipts::findAccount(m_db, account);
    // The account must exist and have a zero balance before the user is asked. Each failure ends
    // with a message and no deletion.
    if (!a) {
        showError(this, QStringLiteral("Erreur : le compte correspondant n'existe pas dans NCompte."));
        return;
    }
    if (!a->balance().isZero()) {
        showError(this, QStringLiteral("Impossible : le solde du compte n'est pas nul."));
        return;
    }
    if (!askYesNo(this, QStringLiteral("Etes-vous sûr de vouloir supprimer le journal de banque sélectionné ?")))
        return;
    try {
        deleteBankJournal(m_db, account);
        // After a deletion the reload falls back to row 0.
        reload(QString());
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
}

}  // namespace ledger::ui
