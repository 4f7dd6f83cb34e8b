/*
 * A journal window (bank, cash, miscellaneous or sales) and its search dialog. TJournalBanqueDlg
 * loads the journal's lines in the chosen JournalOrder into a read-only grid, and the detail
 * fields below show the current row. A State value moves through Browse, NewLine, SecondLine and
 * Modify, and setEditing switches fields and buttons to match. validate writes through enterEntry
 * or modifyEntry and then reloads, selecting the serial just written. In a miscellaneous journal,
 * the first line is held in memory until its counterpart account is given. TRechEcrJBDlg jumps
 * straight to a line found by serial, account or name, or lists the matches by value date or
 * amount, and hands the chosen serial and order back to the journal.
 */
#include "ledger/ui/JournalBanqueDlg.h"

#include "controls/EditMask.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "ledger/ui/JournalDialogs.h"
#include "receipts/Accounts.h"
#include "receipts/AmountSearch.h"
#include "receipts/StatusLetters.h"
#include "store/Database.h"

#include <QButtonGroup>
#include <QComboBox>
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
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ledger::ui {

using store::Money;

namespace {

using controls::DateMask;

// An invalid date, such as one never set, shows as an empty cell instead of text.
QString dateText(const QDateTime &when) { return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QString amountText(Money amount) { return amount.toString(2); }

// The eight line columns are always present. A ninth column, DIFF_MONTANT, is added only for
// search results. Cells cannot be edited, and selection is one whole row.
QTableWidget *makeLineGrid(QWidget *parent, const QString &name, bool withDistance)
{
    QStringList headers{QStringLiteral("N° série"), QStringLiteral("Date règ."), QStringLiteral("N° Compte"),
                        QStringLiteral("Nom"),      QStringLiteral("Code"),      QStringLiteral("Débit"),
                        QStringLiteral("Crédit"),   QStringLiteral("V")};
    if (withDistance)
        headers << QStringLiteral("DIFF_MONTANT");
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    return grid;
}

void fillLineRow(QTableWidget *grid, int row, const JournalLine &l, bool withDistance)
{
    // A zero debit or credit shows as a blank cell. V shows the shared Yes/No letters for the
    // validated flag.
    const QStringList cells{QString::number(l.serial),
                            dateText(l.valueDate),
                            l.account,
                            l.nom,
                            l.code,
                            l.debit.isZero() ? QString() : amountText(l.debit),
                            l.credit.isZero() ? QString() : amountText(l.credit),
                            l.validated ? receipts::Yes : receipts::No};
    for (int c = 0; c < cells.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    // The distance goes in the column right after the eight standard cells, which is index 8.
    if (withDistance)
        grid->setItem(row, int(cells.size()), new QTableWidgetItem(amountText(l.distance)));
}

QLineEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The date mask keeps the text at a fixed dd/MM/yyyy shape of 10 characters.
    edit->setInputMask(controls::qtInputMask(DateMask));
    return edit;
}

// A date typed through the mask: nothing typed gives an invalid date and `empty` true.
QDate typedDate(const QLineEdit *edit, bool *empty)
{
    *empty = controls::maskedTextIsEmpty(edit->text());
    // A partly typed date also gives an invalid QDate, but `empty` is false, so callers can tell
    // it apart from nothing typed.
    return controls::parseMaskedDate(edit->text());
}

}  // namespace

// ---------------------------------------------------------------------------------------

TRechEcrJBDlg::TRechEcrJBDlg(store::Database &db, const QString &journal, QWidget *parent)
    : QDialog(parent), m_db(db), m_journal(journal)
{
    setWindowTitle(QStringLiteral("Recherche"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    m_modes = new QButtonGroup(this);
    // Each radio button's id is its Mode value, so search() can cast checkedId() straight back to
    // a Mode.
    const auto mode = [this, form](int row, const char *caption, const char *name, Mode id) {
        auto *radio = new QRadioButton(QString::fromUtf8(caption), this);
        radio->setObjectName(QString::fromLatin1(name));
        m_modes->addButton(radio, int(id));
        form->addWidget(radio, row, 0);
        return radio;
    };
    mode(0, "N° série", "RadioSerie", Mode::Serial)->setChecked(true);
    m_serial = new QLineEdit(this);
    m_serial->setObjectName(QStringLiteral("EditSerie"));
    // Up to nine digits always fits in an int (999,999,999 < 2^31). An empty field still passes
    // the validator, but toInt then fails.
    m_serial->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), m_serial));
    form->addWidget(m_serial, 0, 1);

    mode(1, "Date règ.", "RadioDate", Mode::ValueDate);
    form->addWidget(new QLabel(QStringLiteral("du"), this), 1, 1);
    m_from = dateEdit(this, "EditDu");
    form->addWidget(m_from, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("au"), this), 1, 3);
    m_to = dateEdit(this, "EditAu");
    form->addWidget(m_to, 1, 4);
    // The tenth character of the first date moves on to the second.
    connect(m_from, &QLineEdit::textEdited, this, [this] {
        // Position 10 is the end of a full dd/MM/yyyy date.
        if (m_from->cursorPosition() >= 10)
            m_to->setFocus();
    });

    mode(2, "N° compte", "RadioCompte", Mode::Account);
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("EditCompte"));
    m_account->setMaxLength(8);
    form->addWidget(m_account, 2, 1);

    mode(3, "Nom", "RadioNom", Mode::Name);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EditNom"));
    form->addWidget(m_name, 3, 1, 1, 2);

    mode(4, "Montant", "RadioMontant", Mode::Amount);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("EditMontant"));
    form->addWidget(m_amount, 4, 1);
    form->addWidget(new QLabel(QStringLiteral("+ ou -"), this), 4, 2);
    // The margin is a percentage that findByAmount applies around the amount.
    m_margin = new QLineEdit(this);
    m_margin->setObjectName(QStringLiteral("EditMarge"));
    form->addWidget(m_margin, 4, 3);
    form->addWidget(new QLabel(QStringLiteral("%"), this), 4, 4);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    m_search = new QPushButton(QStringLiteral("Rechercher"), this);
    m_search->setObjectName(QStringLiteral("ButtonRechercher"));
    m_search->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("ButtonFermer"));
    close->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_search);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    auto *box = new QGroupBox(QStringLiteral("Résultats de la recherche"), this);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(new QLabel(QStringLiteral("Double-cliquez sur un enregistrement pour basculer dessus"), box));
    m_results = makeLineGrid(box, QStringLiteral("ListeResultats"), true);
    boxLayout->addWidget(m_results);
    layout->addWidget(box);

    connect(m_search, &QPushButton::clicked, this, &TRechEcrJBDlg::search);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The row is an index into m_resultLines, which is filled in step with the grid rows. m_order
    // was already set when the results were listed.
    connect(m_results, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || row >= int(m_resultLines.size()))
            return;
        m_chosen = m_resultLines[size_t(row)];
        accept();
    });

    // Starts from the margin saved for the current user and shows it with two decimals.
    m_margin->setText(receipts::amountSearchMargin(m_db, firm::session().currentUser.userNumber).toString(2));
}

void TRechEcrJBDlg::setMode(Mode mode)
{
    // An id with no button leaves the current choice unchanged.
    if (QAbstractButton *b = m_modes->button(int(mode)))
        b->setChecked(true);
}

void TRechEcrJBDlg::showResults(const std::vector<JournalLine> &lines, bool withDistance)
{
    m_resultLines.clear();
    m_results->setRowCount(int(lines.size()));
    // Rows always get the distance cell. Column 8 is only hidden when the search did not compute a
    // distance.
    m_results->setColumnHidden(8, !withDistance);
    for (int row = 0; row < int(lines.size()); ++row) {
        fillLineRow(m_results, row, lines[size_t(row)], true);
        m_resultLines.push_back(lines[size_t(row)].serial);
    }
}

void TRechEcrJBDlg::search()
{
    // A search that finds nothing shows the not-found message and the dialog stays open. A search
    // that finds a line closes it with that serial and the order the journal should use.
    const auto goTo = [this](const std::optional<int> &line, JournalOrder order) {
        if (!line) {
            showInformation(this, notFoundMessage());
            return;
        }
        m_chosen = line;
        m_order = order;
        accept();
    };
    switch (Mode(m_modes->checkedId())) {
    case Mode::Serial: {
        bool ok = false;
        const int serial = m_serial->text().toInt(&ok);
        // Text that is not a number counts as not found, without any query.
        goTo(ok ? findSerial(m_db, m_journal, serial) : std::nullopt, JournalOrder::Serial);
        return;
    }
    case Mode::Account:
        // The account and name searches return the nearest line rather than needing an exact
        // match, and each sets the journal order on that field.
        goTo(findNearestAccount(m_db, m_journal, m_account->text()), JournalOrder::Account);
        return;
    case Mode::Name:
        goTo(findNearestName(m_db, m_journal, m_name->text()), JournalOrder::Name);
        return;
    case Mode::ValueDate: {
        bool emptyFrom = false;
        bool emptyTo = false;
        const QDate from = typedDate(m_from, &emptyFrom);
        const QDate to = typedDate(m_to, &emptyTo);
        // Both dates are required. An empty date parses as invalid and gets the same message as a
        // malformed one.
        if (!from.isValid() || !to.isValid()) {
            showError(this, QStringLiteral("Date non valide"));
            return;
        }
        m_order = JournalOrder::ValueDateDesc;
        showResults(findByValueDate(m_db, m_journal, from, to), false);
        return;
    }
    case Mode::Amount: {
        // The amount and the margin must both parse, so a cleared margin also stops the search.
        const std::optional<Money> amount = Money::parse(m_amount->text());
        const std::optional<Money> margin = Money::parse(m_margin->text());
        if (!amount || !margin) {
            showError(this, QStringLiteral("Montant non valide"));
            return;
        }
        m_order = JournalOrder::ValueDateDesc;
        showResults(findByAmount(m_db, m_journal, *amount, *margin), true);
        return;
    }
    }
}

void TRechEcrJBDlg::done(int result)
{
    // The margin is saved however the dialog closes, but only when it parses. A save error is
    // ignored, as the comment below explains.
    if (const std::optional<Money> margin = Money::parse(m_margin->text())) {
        try {
            receipts::saveAmountSearchMargin(m_db, firm::session().currentUser.userNumber, *margin);
        } catch (const store::StoreError &) {
            // The margin is only the user's preference: not keeping it never stops the
            // dialog from closing.
        }
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------

TJournalBanqueDlg::TJournalBanqueDlg(store::Database &db, const QString &journal, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    // For an unknown journal, the fallback Journal has id 0, the trimmed account and empty labels,
    // so the header shows only the account number.
    m_journal = findJournal(db, journal).value_or(Journal{0, journal.trimmed(), QString(), QString()});
    m_kind = journalKindOf(m_journal.account);
    setWindowTitle(journalCaption(m_kind));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QGridLayout;
    const auto headerLabel = [this, header](int column, const char *caption, const char *name) {
        header->addWidget(new QLabel(QString::fromUtf8(caption), this), 0, column);
        auto *value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(name));
        header->addWidget(value, 1, column);
        return value;
    };
    m_accountHeader = headerLabel(0, "N° Compte", "LabelNumCompte");
    m_lib1Header = headerLabel(1, "Lib1", "LabelLib1");
    m_lib2Header = headerLabel(2, "Lib2", "LabelLib2");
    m_balance = headerLabel(3, "Solde", "LabelSolde");
    layout->addLayout(header);

    auto *listBox = new QGroupBox(QStringLiteral("Liste des écritures"), this);
    auto *listLayout = new QVBoxLayout(listBox);
    m_grid = makeLineGrid(listBox, QStringLiteral("ListeEcritures"), false);
    // Twelve default rows plus the header row.
    m_grid->setMinimumHeight(12 * m_grid->verticalHeader()->defaultSectionSize() + m_grid->horizontalHeader()->height());
    listLayout->addWidget(m_grid);
    layout->addWidget(listBox);

    auto *detail = new QGridLayout;
    int row = 0;
    // `row` is captured by reference, so each call places its label and field on the row reached
    // by the ++row steps between calls.
    const auto edit = [this, detail, &row](const char *caption, const char *name, int column = 0) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        detail->addWidget(new QLabel(QString::fromUtf8(caption), this), row, column);
        detail->addWidget(e, row, column + 1);
        return e;
    };
    detail->addWidget(new QLabel(QStringLiteral("N° série"), this), row, 0);
    m_serialLabel = new QLabel(this);
    m_serialLabel->setObjectName(QStringLiteral("LabelNumSerie"));
    detail->addWidget(m_serialLabel, row, 1);
    detail->addWidget(new QLabel(QStringLiteral("Date de saisie"), this), row, 2);
    m_enteredLabel = new QLabel(this);
    m_enteredLabel->setObjectName(QStringLiteral("LabelDateJour"));
    detail->addWidget(m_enteredLabel, row, 3);
    ++row;
    m_account = edit("N° Compte", "EditNumCompte");
    m_account->setMaxLength(8);
    m_accountList = new QListWidget(this);
    m_accountList->setObjectName(QStringLiteral("ListeComptes"));
    m_accountList->hide();
    // The suggestion list covers four rows of columns 2–3 beside the account field. It stays
    // hidden until an account is being typed.
    detail->addWidget(m_accountList, row, 2, 4, 2);
    ++row;
    m_nom = edit("Nom", "EditNom");
    ++row;
    m_prenom = edit("Prénom", "EditPrenom");
    ++row;
    detail->addWidget(new QLabel(QStringLiteral("Code Ecriture"), this), row, 0);
    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("DBComboBoxCodeEcr"));
    m_code->setEditable(true);
    // The empty first item allows no operation code.
    m_code->addItem(QString());
    for (const OperationCode &c : operationCodes())
        m_code->addItem(c.code);
    detail->addWidget(m_code, row, 1);
    ++row;
    m_label = edit("Lib Ecriture", "EditLibelle");
    ++row;
    m_amount = edit("Montant", "EditMontant");
    m_side = new QLineEdit(this);
    m_side->setObjectName(QStringLiteral("EditDR"));
    m_side->setMaxLength(1);
    m_side->setToolTip(QStringLiteral("D : Débit\nR : Recette"));
    // Only D or R, one letter, any case. The textEdited handler below turns it to upper case.
    m_side->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[DRdr]?")), m_side));
    detail->addWidget(m_side, row, 2);
    ++row;
    m_obs = edit("Obs", "EditObs");
    ++row;
    detail->addWidget(new QLabel(QStringLiteral("Date de règlement"), this), row, 0);
    m_valueDate = dateEdit(this, "EditDateRegl");
    detail->addWidget(m_valueDate, row, 1);
    ++row;
    m_bankText = edit("Banque / chèque client :", "EditBanqCli");
    ++row;
    detail->addWidget(new QLabel(QStringLiteral("Code de règlement"), this), row, 0);
    m_means = new QComboBox(this);
    m_means->setObjectName(QStringLiteral("ComboReglement"));
    // The empty first item allows no payment means.
    m_means->addItem(QString());
    m_means->addItems(paymentMeans());
    detail->addWidget(m_means, row, 1);
    ++row;
    m_payer = edit("Nom Payeur", "EditPayeur");
    ++row;
    m_payer2 = edit("Prénom Payeur", "EditPayeur2");
    layout->addLayout(detail);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *caption, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_new = button("+", "ButtonNouv");
    m_delete = button("-", "ButtonSuppr");
    m_modify = button("Modification", "ButtonModif");
    m_searchButton = button("Recherche", "ButtonRech");
    m_validate = button("Valider", "ButtonValider");
    m_close = button("Fermer", "ButtonFermer");
    layout->addLayout(buttons);

    connect(m_new, &QPushButton::clicked, this, &TJournalBanqueDlg::startNewEntry);
    connect(m_delete, &QPushButton::clicked, this, &TJournalBanqueDlg::deleteCurrentEntry);
    connect(m_modify, &QPushButton::clicked, this, &TJournalBanqueDlg::startModification);
    connect(m_searchButton, &QPushButton::clicked, this, &TJournalBanqueDlg::openSearch);
    connect(m_validate, &QPushButton::clicked, this, &TJournalBanqueDlg::validate);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int current, int, int, int) {
        // Only refreshes the detail while browsing. During editing the grid is disabled, and the
        // detail holds the typed entry.
        if (m_state == State::Browse)
            showLine(current);
    });
    connect(m_account, &QLineEdit::textEdited, this, &TJournalBanqueDlg::accountTyped);
    connect(m_account, &QLineEdit::editingFinished, this, [this] {
        // Runs the check only while editing, not when the focus has gone to the suggestion list (a
        // click there does the check), and only when the text differs from the last account
        // checked. This way, leaving the field unchanged does not repeat an error.
        if (m_state != State::Browse && !m_account->isReadOnly() && !m_accountList->hasFocus()
            && m_account->text().trimmed() != m_checkedAccount)
            accountLeft();
    });
    connect(m_accountList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Takes the bare number stored in UserRole, not the "number  lib1" text the list shows.
        m_account->setText(item->data(Qt::UserRole).toString());
        m_accountList->hide();
        accountLeft();
    });
    connect(m_code, &QComboBox::currentTextChanged, this, [this](const QString &code) {
        // Fills the label from the operation code only while editing. In Browse, showLine sets the
        // code and then the line's own label, which is kept.
        if (m_state != State::Browse)
            m_label->setText(operationLabel(code));
    });
    connect(m_side, &QLineEdit::textEdited, this, [this](const QString &text) { m_side->setText(text.toUpper()); });

    setEditing(false);
    // Serial 0 is never a line, so the first row is selected, or the detail is cleared when the
    // journal is empty.
    reload(0);
}

int TJournalBanqueDlg::currentLine() const
{
    const int row = m_grid->currentRow();
    // Gives 0 when there is no current row. Every caller treats 0 as no line.
    return row >= 0 && row < int(m_lines.size()) ? m_lines[size_t(row)].serial : 0;
}

bool TJournalBanqueDlg::goToLine(int serial)
{
    // Linear search over the loaded lines. It returns false for a serial that is not loaded,
    // including 0.
    for (int row = 0; row < int(m_lines.size()); ++row)
        if (m_lines[size_t(row)].serial == serial) {
            m_grid->setCurrentCell(row, 0);
            showLine(row);
            return true;
        }
    return false;
}

void TJournalBanqueDlg::setOrder(JournalOrder order)
{
    m_order = order;
    reload(currentLine());
}

void TJournalBanqueDlg::reload(int keepSerial)
{
    // Reloading also refreshes the header, so the balance follows every entry written or deleted.
    m_lines = journalLines(m_db, m_journal.account, m_order);
    m_grid->setRowCount(int(m_lines.size()));
    for (int row = 0; row < int(m_lines.size()); ++row)
        fillLineRow(m_grid, row, m_lines[size_t(row)], false);
    showHeader();
    // Keeps the requested serial if it is still loaded. Otherwise it falls back to the first row,
    // or to an empty detail.
    if (!goToLine(keepSerial)) {
        if (m_lines.empty())
            clearDetail();
        else {
            m_grid->setCurrentCell(0, 0);
            showLine(0);
        }
    }
}

void TJournalBanqueDlg::showHeader()
{
    m_accountHeader->setText(m_journal.account);
    m_lib1Header->setText(m_journal.lib1);
    m_lib2Header->setText(m_journal.lib2);
    const std::optional<receipts::Account> a = receipts::findAccount(m_db, m_journal.account);
    // The balance is blank when the journal's account cannot be found.
    m_balance->setText(a ? amountText(a->balance()) : QString());
}

void TJournalBanqueDlg::clearDetail()
{
    m_serialLabel->clear();
    m_enteredLabel->clear();
    for (QLineEdit *e : {m_account, m_nom, m_prenom, m_label, m_amount, m_side, m_obs, m_bankText, m_payer, m_payer2})
        e->clear();
    m_valueDate->clear();
    // Clearing the checked account makes the next account typed or left get looked up again.
    m_checkedAccount.clear();
    m_code->setCurrentText(QString());
    m_means->setCurrentIndex(0);
    m_accountList->hide();
}

void TJournalBanqueDlg::showLine(int row)
{
    if (row < 0 || row >= int(m_lines.size())) {
        clearDetail();
        return;
    }
    const JournalLine &l = m_lines[size_t(row)];
    m_serialLabel->setText(QString::number(l.serial));
    m_enteredLabel->setText(dateText(l.entered));
    m_account->setText(l.account);
    m_nom->setText(l.nom);
    m_prenom->setText(l.prenom);
    m_code->setCurrentText(l.code);
    m_label->setText(l.label);
    // The amount shows in one field with the side beside it. Its full value and the two-decimal
    // text are kept, so inputFromDetail and validate can tell when it was left untouched.
    m_shownAmount = l.debit + l.credit;
    m_shownAmountText = amountText(m_shownAmount);
    m_amount->setText(m_shownAmountText);
    m_side->setText(l.side);
    m_obs->setText(l.obs);
    m_valueDate->setText(dateText(l.valueDate));
    m_bankText->setText(l.bankText);
    m_means->setCurrentText(l.means);
    m_payer->setText(l.payer);
    m_payer2->setText(l.payer2);
}

void TJournalBanqueDlg::setEditing(bool editing)
{
    // The value date field is made read only too, though clearDetail clears it separately.
    for (QLineEdit *e : {m_account, m_nom, m_prenom, m_label, m_amount, m_side, m_obs, m_valueDate, m_bankText, m_payer,
                         m_payer2})
        e->setReadOnly(!editing);
    m_code->setEnabled(editing);
    m_means->setEnabled(editing);
    // Browse actions are disabled while editing. The close button stays enabled, and done() deals
    // with the edit under way.
    for (QPushButton *b : {m_new, m_delete, m_modify, m_searchButton})
        b->setEnabled(!editing);
    m_validate->setVisible(editing);
    m_grid->setEnabled(!editing);
    if (!editing)
        m_accountList->hide();
}

void TJournalBanqueDlg::startNewEntry()
{
    // Does nothing outside Browse, so a second press cannot reset an entry under way.
    if (m_state != State::Browse)
        return;
    m_state = State::NewLine;
    m_firstLine.reset();
    clearDetail();
    // A new line starts as a debit, with today as both its value date and its entry date.
    m_side->setText(receipts::line_side::Debit);
    m_valueDate->setText(dateText(QDateTime::currentDateTime()));
    m_enteredLabel->setText(dateText(QDateTime::currentDateTime()));
    setEditing(true);
    m_account->setFocus();
}

void TJournalBanqueDlg::accountTyped(const QString &text)
{
    if (m_state == State::Browse)
        return;
    // Eight characters make a full account number, so it is checked at once instead of listing
    // suggestions.
    if (text.size() >= 8) {
        m_accountList->hide();
        accountLeft();
        return;
    }
    m_accountList->clear();
    // Lists up to 30 accounts that start with the typed text and selects the first of them.
    for (const AccountChoice &c : accountsFrom(m_db, text, 30)) {
        auto *item = new QListWidgetItem(c.number + QStringLiteral("  ") + c.lib1, m_accountList);
        item->setData(Qt::UserRole, c.number);
    }
    if (m_accountList->count() > 0)
        m_accountList->setCurrentRow(0);
    m_accountList->show();
}

bool TJournalBanqueDlg::accountLeft()
{
    // Recorded before the lookup, so an unknown account is reported once. It is reported again
    // only after its text changes.
    m_checkedAccount = m_account->text().trimmed();
    const AccountLookup found = lookUpAccount(m_db, m_account->text(), m_code->currentText());
    // The lookup can change the operation code even when the account is not found. That change
    // goes through currentTextChanged and replaces the label while editing.
    if (found.code != m_code->currentText())
        m_code->setCurrentText(found.code);
    if (!found.found) {
        showError(this, unknownEntryAccountMessage());
        return false;
    }
    m_accountList->hide();
    m_nom->setText(found.nom);
    m_prenom->setText(found.prenom);
    m_obs->setText(found.obs);
    return true;
}

EntryInput TJournalBanqueDlg::inputFromDetail() const
{
    EntryInput in;
    in.journal = m_journal.account;
    in.account = m_account->text().trimmed();
    in.side = m_side->text().trimmed().toUpper();
    // An unreadable amount counts as zero, which the entry refuses.
    in.amount = Money::parse(m_amount->text()).value_or(Money());
    // A line shown with two decimals keeps its four when its amount is left as shown.
    if (m_state == State::Modify && m_amount->text() == m_shownAmountText)
        in.amount = m_shownAmount;
    in.code = m_code->currentText().trimmed();
    in.label = m_label->text();
    in.nom = m_nom->text();
    in.prenom = m_prenom->text();
    in.obs = m_obs->text();
    bool empty = false;
    // A date that is empty or invalid leaves valueDate at its default value.
    const QDate day = typedDate(m_valueDate, &empty);
    if (day.isValid())
        in.valueDate = day.startOfDay();
    in.bankText = m_bankText->text();
    in.means = m_means->currentText();
    in.payer = m_payer->text();
    in.payer2 = m_payer2->text();
    return in;
}

void TJournalBanqueDlg::validate()
{
    if (m_state == State::Browse)
        return;
    bool emptyDate = false;
    // An empty value date is accepted. Only a partly typed or impossible date is refused.
    if (!typedDate(m_valueDate, &emptyDate).isValid() && !emptyDate) {
        showError(this, QStringLiteral("Date non valide"));
        return;
    }
    // A typed amount is to the cent and within the bound; a line's amount left as shown
    // keeps its own decimals.
    if (!(m_state == State::Modify && m_amount->text() == m_shownAmountText))
        if (const store::EnteredAmount typed = store::readEnteredAmount(m_amount->text());
            !typed && !typed.unreadable) {
            showError(this, typed.error);
            return;
        }
    EntryInput in = inputFromDetail();
    try {
        // After a modification the dialog returns to Browse on the modified serial. After a
        // StoreError it stays in Modify, so the user can correct the entry.
        if (m_state == State::Modify) {
            modifyEntry(m_db, m_modified, in);
            m_state = State::Browse;
            setEditing(false);
            reload(m_modified);
            return;
        }
        // Nothing is written for the first line of a miscellaneous entry. Saying No to the
        // counterpart drops it, and the dialog returns to Browse on the first row.
        if (m_kind == JournalKind::Miscellaneous && m_state == State::NewLine) {
            // The first line is checked now; it is written with the second or not at all.
            if (!receipts::findAccount(m_db, in.account)) {
                showError(this, unknownEntryAccountMessage());
                return;
            }
            if (in.amount <= Money()) {
                showError(this, QStringLiteral("Le montant de l'écriture doit être supérieur à zéro."));
                return;
            }
            if (in.side != receipts::line_side::Debit && in.side != receipts::line_side::Credit) {
                showError(this, QStringLiteral("Le sens de l'écriture doit être « D » (débit) ou « R » (recette)."));
                return;
            }
            if (!askYesNo(this, QStringLiteral("Voulez-vous poursuivre avec la 2éme écriture (contre-partie) ?"))) {
                m_state = State::Browse;
                setEditing(false);
                reload(0);
                return;
            }
            m_firstLine = in;
            m_state = State::SecondLine;
            for (QLineEdit *e : {m_account, m_nom, m_prenom, m_obs})
                e->clear();
            m_checkedAccount.clear();
            // The second line opens on the opposite side with the account fields cleared, ready
            // for the counterpart account.
            m_side->setText(in.side == receipts::line_side::Debit ? receipts::line_side::Credit : receipts::line_side::Debit);
            m_account->setFocus();
            return;
        }
        EntryInput entry = in;
        // Only the account typed for the second line is used, as counterAccount. Every other field
        // of the entry comes from the first line.
        if (m_state == State::SecondLine && m_firstLine) {
            entry = *m_firstLine;
            entry.counterAccount = in.account;
        }
        // The number returned is used as the serial to select after the reload.
        const int group = enterEntry(m_db, entry);
        m_state = State::Browse;
        m_firstLine.reset();
        setEditing(false);
        reload(group);
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
}

void TJournalBanqueDlg::startModification()
{
    const int serial = currentLine();
    if (m_state != State::Browse || serial == 0)
        return;
    const std::vector<JournalLine> entry = entryLines(m_db, serial);
    // Every line of the entry is checked, not just the current one. A validated line is reported
    // before a remitted one.
    for (const JournalLine &l : entry)
        if (l.validated) {
            showError(this, QStringLiteral("Impossible, cet enregistrement est validé !"));
            return;
        }
    for (const JournalLine &l : entry)
        if (l.remitted) {
            showError(this, QStringLiteral("Impossible, cet enregistrement a été remis en banque !"));
            return;
        }
    // Serial order is needed before goToLine, so the line can be found again after the reload. The
    // checked account is then set, so leaving the account unchanged does not look it up again.
    setOrder(JournalOrder::Serial);
    goToLine(serial);
    m_modified = serial;
    m_checkedAccount = m_account->text().trimmed();
    m_state = State::Modify;
    setEditing(true);
    showInformation(this, QStringLiteral("Vous pouvez maintenant modifier l'enregistrement courant."));
}

void TJournalBanqueDlg::deleteCurrentEntry()
{
    const int serial = currentLine();
    if (m_state != State::Browse || serial == 0)
        return;
    // Nothing is deleted unless the user confirms. After deleting, the first row is selected.
    if (!askYesNo(this, QStringLiteral("Etes-vous sûr de vouloir supprimer cette écriture ?"), true))
        return;
    try {
        deleteEntry(m_db, serial);
        reload(0);
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
}

void TJournalBanqueDlg::openSearch()
{
    if (m_state != State::Browse)
        return;
    TRechEcrJBDlg dlg(m_db, m_journal.account, this);
    // Closing, or a result list with no line double-clicked, leaves the journal as it was.
    // Otherwise the journal takes the search's order and selects the chosen serial.
    if (dlg.exec() != QDialog::Accepted || !dlg.chosenLine())
        return;
    m_order = dlg.order();
    reload(*dlg.chosenLine());
}

bool TJournalBanqueDlg::warnIfOdUnbalanced()
{
    // Only the miscellaneous journal is checked. It returns true when the warning was shown.
    if (m_kind != JournalKind::Miscellaneous || !isOdJournalUnbalanced(m_db))
        return false;
    showError(this, odUnbalancedMessage());
    return true;
}

void TJournalBanqueDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Queued so the warning appears once the window is on screen. Show events that come from the
    // window system are skipped.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, [this] { warnIfOdUnbalanced(); }, Qt::QueuedConnection);
}

void TJournalBanqueDlg::done(int result)
{
    // A modification under way is applied on closing; a new entry not yet validated is
    // not written.
    if (m_state == State::Modify) {
        // A failed validation leaves the state in Modify, so the dialog stays open. A new entry,
        // or a first line still held, is simply dropped below.
        validate();
        if (m_state != State::Browse)
            return;
    }
    m_state = State::Browse;
    m_firstLine.reset();
    setEditing(false);
    warnIfOdUnbalanced();
    QDialog::done(result);
}

void openJournal(store::Database &db, JournalKind kind, QWidget *parent)
{
    // Refused before a journal is even chosen, not only by the menu that leads here.
    receipts::requireAccountingRead();
    QString account;
    switch (kind) {
    case JournalKind::Bank: account = chooseBankJournal(db, parent); break;
    case JournalKind::Cash: account = firm::session().cashAccountNumber; break;
    case JournalKind::Miscellaneous: account = firm::session().odJournalCode; break;
    case JournalKind::Sales: account = firm::session().salesJournalCode; break;
    }
    // A cancelled bank choice, or a session with no account set for this kind, opens nothing.
    if (account.trimmed().isEmpty())
        return;
    if (!findJournal(db, account)) {
        showError(parent, QStringLiteral("Le journal %1 n'existe pas.").arg(account.trimmed()));
        return;
    }
    TJournalBanqueDlg dlg(db, account, parent);
    dlg.exec();
}

}  // namespace ledger::ui
