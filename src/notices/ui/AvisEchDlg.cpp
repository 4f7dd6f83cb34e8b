/*
 * Runs a due-notice job through two dialogs. TAvisEchDlg collects the criteria: the due period,
 * the receipt kind for reminders, and either companies with optional client bounds, one client, or
 * one policy. It turns them into lines through selectReceipts or, after a term validation, through
 * linesOfReceipts on the receipts it was handed. Preview and print both show the lines in
 * TEcheanceDlg, whose grid rows mirror its line list by index so the user can untick notices.
 * Print then calls printNotices on the ticked lines and sends the document to the printer or to
 * PDF. The std::function members carry the template choice, the filing question, the grid display
 * and the printing, so a caller can answer them without user input.
 */
#include "notices/ui/AvisEchDlg.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "notices/NoticeError.h"
#include "notices/NoticeReports.h"
#include "printing/ui/PrinterSetup.h"
#include "printing/ui/ReportPreview.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace notices::ui {

namespace {

// The title of every message box here, and the window title of the dialog when it is not in
// reminder mode.
const QString NoticeTitle = QStringLiteral("Avis d'échéance");

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The edit is masked by controls::DateMask and pre-filled as dd/MM/yyyy; its text is read back
// later through controls::parseMaskedDate.
QLineEdit *dateEdit(const QString &name, const QDate &value, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(controls::qtInputMask(controls::DateMask));
    edit->setText(dateText(value));
    return edit;
}

QRadioButton *radio(const QString &name, const QString &text, QWidget *parent)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

void showError(QWidget *parent, const QString &message)
{
    QMessageBox::critical(parent, NoticeTitle, message);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEcheanceDlg::TEcheanceDlg(store::Database &db, QList<NoticeLine> lines, QString period, QWidget *parent)
    : QDialog(parent), m_db(db), m_lines(std::move(lines)), m_period(std::move(period))
{
    // Shows a copy of the lines in a grid with a tick per row, lets the user sort them and print a
    // listing, and returns the ticked state through lines().
    setObjectName(QStringLiteral("TEcheanceDlg"));
    setWindowTitle(QStringLiteral("Aperçu des échéances"));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("Décochez les Avis d'échéance que vous ne souhaitez pas éditer"), this);
    layout->addWidget(caption);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    // One tick column plus the eleven cells that fill() writes per line; the header list, the cell
    // list and this count must stay in step.
    m_grid->setColumnCount(12);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Sel."), QStringLiteral("Num police"), QStringLiteral("du"),
                                       QStringLiteral("au"), QStringLiteral("Bonus"), QStringLiteral("Prime + Frais"),
                                       QStringLiteral("Risque"), QStringLiteral("Cie"), QStringLiteral("Ind."),
                                       QStringLiteral("Num compte"), QStringLiteral("Nom"), QStringLiteral("Prénom")});
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sixteen lines in view.
    m_grid->setMinimumHeight(m_grid->horizontalHeader()->sizeHint().height() + 16 * m_grid->verticalHeader()->defaultSectionSize() + 4);
    m_grid->setMinimumWidth(980);
    layout->addWidget(m_grid);

    auto *buttons = new QHBoxLayout;
    // One button per sort order, given as object name, label and LineOrder.
    const QList<std::tuple<const char *, const char *, LineOrder>> sorts{
        {"ButtonSortPolice", "Tri par police", LineOrder::Policy},
        {"ButtonSortCompte", "Tri par compte", LineOrder::Account},
        {"ButtonSortNom", "Tri par nom", LineOrder::Name},
        {"ButtonSortPrime", "Tri par prime", LineOrder::Amount}};
    for (const auto &[name, text, order] : sorts) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        // Structured bindings cannot be captured by a lambda before C++20, so the order is copied
        // into a plain variable first.
        const LineOrder o = order;
        connect(b, &QPushButton::clicked, this, [this, o] { sortBy(o); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *listing = new QPushButton(QStringLiteral("Imprimer le listing"), this);
    listing->setObjectName(QStringLiteral("ButtonListing"));
    // The ticks are read first so the report sees the current grid; the report itself keeps only
    // ticked lines.
    connect(listing, &QPushButton::clicked, this, [this] {
        readTicks();
        ListingEcheanceReport report(m_db, m_lines, m_period);
        printing::previewReport(report, this);
    });
    buttons->addWidget(listing);
    layout->addLayout(buttons);
    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOK"));
    box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ButtonAnnuler"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    // Sorting by account also fills the grid for the first time. readTicks does nothing here,
    // because the grid still has no rows.
    sortBy(LineOrder::Account);
}

// The ticks live in the grid items, indexed by row. They are copied into m_lines before sorting;
// otherwise fill() would rebuild the rows in the new order and each tick would land on a different
// line.
void TEcheanceDlg::sortBy(LineOrder order)
{
    readTicks();
    sortLines(m_lines, order);
    fill();
}

// Rebuilds every row from m_lines. QTableWidget::setItem deletes any item already in a cell, so
// refilling after a sort does not pile up items. Text cells are shifted one column right of their
// list index, because column 0 holds the tick.
void TEcheanceDlg::fill()
{
    m_grid->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const NoticeLine &l = m_lines[r];
        auto *tick = new QTableWidgetItem;
        // The tick can be checked but not edited; together with NoEditTriggers, the grid can
        // change nothing except the ticks.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(l.selected ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, 0, tick);
        const QStringList cells{l.policy, dateText(l.from), dateText(l.to), l.bonus.toString(2), l.amount.toString(2), l.risk,
                                l.company, l.index, l.account, l.nom, l.prenom};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Cells 3 and 4 are Bonus and Prime + Frais, which sit in grid columns 4 and 5. They
            // are right-aligned as amounts.
            if (c == 3 || c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c + 1, item);
        }
    }
    m_grid->resizeColumnsToContents();
}

// Row r belongs to m_lines[r], and the loop is bounded by both sizes. A row without a tick item
// leaves its line's selected flag unchanged.
void TEcheanceDlg::readTicks()
{
    for (int r = 0; r < m_lines.size() && r < m_grid->rowCount(); ++r)
        if (const QTableWidgetItem *tick = m_grid->item(r, 0))
            m_lines[r].selected = tick->checkState() == Qt::Checked;
}

QList<NoticeLine> TEcheanceDlg::lines() const
{
    // The const accessor still has to pull in the latest ticks, so it casts away const to call
    // readTicks. The copy it returns is what printNotices receives.
    const_cast<TEcheanceDlg *>(this)->readTicks();
    return m_lines;
}

// ---------------------------------------------------------------------------------------

TAvisEchDlg::TAvisEchDlg(store::Database &db, Mode mode, QWidget *parent)
    : QDialog(parent), m_db(db), m_mode(mode)
{
    // The criteria dialog. Its mode decides which controls are shown: Reminders shows the kind
    // panel, and AfterValidation hides the choice box and disables the dates.
    setObjectName(QStringLiteral("TAvisEchDlg"));
    setWindowTitle(mode == Mode::Reminders ? QStringLiteral("Rappel Avis d'échéance") : NoticeTitle);
    auto *layout = new QVBoxLayout(this);

    // Same default period as the registered listing: the whole of the month after today. addMonths
    // clamps the day, and only the year and month are used.
    const QDate next = QDate::currentDate().addMonths(1);
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Date d'échéance :"), this));
    dates->addWidget(new QLabel(QStringLiteral("du"), this));
    m_from = dateEdit(QStringLiteral("MaskEditDateDeb"), QDate(next.year(), next.month(), 1), this);
    dates->addWidget(m_from);
    dates->addWidget(new QLabel(QStringLiteral("au"), this));
    m_to = dateEdit(QStringLiteral("MaskEditDateFin"), QDate(next.year(), next.month(), next.daysInMonth()), this);
    dates->addWidget(m_to);
    dates->addStretch();
    layout->addLayout(dates);
    // An invalid date only gets a warning, and the text stays as typed. buildLines then passes the
    // invalid date on, and selectReceipts refuses it with NoticeError.
    for (QLineEdit *e : {m_from, m_to})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { checkDate(e); });

    // Outside reminder mode this panel is hidden and keeps "Terme && Comptant" checked. The run
    // still takes term receipts only, because Selection::reminder is false there.
    m_kindPanel = new QGroupBox(this);
    m_kindPanel->setObjectName(QStringLiteral("PanelTermeEtComptant"));
    auto *kinds = new QHBoxLayout(m_kindPanel);
    // These three radios share m_kindPanel as parent and belong to no group, so Qt's
    // auto-exclusivity among siblings makes exactly one of them checked.
    m_term = radio(QStringLiteral("RadioButtonTerme"), QStringLiteral("Terme"), m_kindPanel);
    m_cash = radio(QStringLiteral("RadioButtonComptant"), QStringLiteral("Comptant"), m_kindPanel);
    m_termAndCash = radio(QStringLiteral("RadioButtonTermeEtComptant"), QStringLiteral("Terme && Comptant"), m_kindPanel);
    m_termAndCash->setChecked(true);
    kinds->addWidget(m_term);
    kinds->addWidget(m_cash);
    kinds->addWidget(m_termAndCash);
    m_kindPanel->setVisible(mode == Mode::Reminders);
    layout->addWidget(m_kindPanel);

    auto *choice = new QGroupBox(this);
    auto *grid = new QGridLayout(choice);
    // The mode radios and the client-bound radios all have the same parent, choice. Without the
    // two QButtonGroups, auto-exclusivity would let only one of the five be checked; a grouped
    // button follows its group's exclusivity instead.
    auto *modes = new QButtonGroup(this);
    m_byCompany = radio(QStringLiteral("RadioButtonCie"), QStringLiteral("Par compagnie :"), choice);
    m_byClient = radio(QStringLiteral("RadioButtonCli"), QStringLiteral("N° de client :"), choice);
    m_byPolicy = radio(QStringLiteral("RadioButtonPol"), QStringLiteral("N° de police :"), choice);
    for (QRadioButton *r : {m_byCompany, m_byClient, m_byPolicy})
        modes->addButton(r);
    m_byCompany->setChecked(true);
    grid->addWidget(m_byCompany, 0, 0);
    // Company codes are laid out in wrapping columns, top to bottom, at most 110 pixels high, each
    // with an unchecked tick.
    m_companies = new QListWidget(choice);
    m_companies->setObjectName(QStringLiteral("CheckListBoxCie"));
    m_companies->setFlow(QListView::TopToBottom);
    m_companies->setViewMode(QListView::ListMode);
    m_companies->setWrapping(true);
    m_companies->setResizeMode(QListView::Adjust);
    m_companies->setMaximumHeight(110);
    // If reading the companies fails, the error is shown and the dialog still opens with an empty
    // list. Company mode can then never be made ready, because no company can be ticked.
    try {
        for (const QString &c : receiptCompanies(db)) {
            auto *item = new QListWidgetItem(c, m_companies);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
    grid->addWidget(m_companies, 0, 1, 1, 3);
    auto *all = new QPushButton(QStringLiteral("Tout sélectionner"), choice);
    all->setObjectName(QStringLiteral("ButtonToutSel"));
    auto *none = new QPushButton(QStringLiteral("Tout désélectionner"), choice);
    none->setObjectName(QStringLiteral("ButtonToutDesel"));
    // Sets every company's tick at once. Each setCheckState emits itemChanged, which runs
    // updateButtons.
    for (auto [button, state] : {std::pair{all, Qt::Checked}, std::pair{none, Qt::Unchecked}})
        connect(button, &QPushButton::clicked, this, [this, s = state] {
            for (int i = 0; i < m_companies->count(); ++i)
                m_companies->item(i)->setCheckState(s);
        });
    grid->addWidget(all, 1, 1);
    grid->addWidget(none, 1, 2);
    m_allClients = radio(QStringLiteral("RadioButtonTousCli"), QStringLiteral("Tous les clients"), choice);
    m_someClients = radio(QStringLiteral("RadioButtonClients"), QStringLiteral("Clients :"), choice);
    auto *bounds = new QButtonGroup(this);
    bounds->addButton(m_allClients);
    bounds->addButton(m_someClients);
    m_allClients->setChecked(true);
    m_firstClient = new QLineEdit(choice);
    m_firstClient->setObjectName(QStringLiteral("EditPremCli"));
    m_lastClient = new QLineEdit(choice);
    m_lastClient->setObjectName(QStringLiteral("EditDernCli"));
    grid->addWidget(m_allClients, 2, 1);
    grid->addWidget(m_someClients, 3, 1);
    auto *boundRow = new QHBoxLayout;
    boundRow->addWidget(m_firstClient);
    boundRow->addWidget(new QLabel(QStringLiteral("vide = premier"), choice));
    boundRow->addWidget(m_lastClient);
    boundRow->addWidget(new QLabel(QStringLiteral("vide = dernier"), choice));
    grid->addLayout(boundRow, 3, 2, 1, 2);
    grid->addWidget(m_byClient, 4, 0);
    m_client = new QLineEdit(choice);
    m_client->setObjectName(QStringLiteral("EditNumCli"));
    grid->addWidget(m_client, 4, 1);
    grid->addWidget(m_byPolicy, 5, 0);
    m_policy = new QLineEdit(choice);
    m_policy->setObjectName(QStringLiteral("EditNumPol"));
    grid->addWidget(m_policy, 5, 1);
    layout->addWidget(choice);
    // After a term validation the lines come from m_validationReceipts, so the criteria box is
    // hidden and the dates cannot be edited.
    choice->setVisible(mode != Mode::AfterValidation);
    m_from->setEnabled(mode != Mode::AfterValidation);
    m_to->setEnabled(mode != Mode::AfterValidation);

    auto *layoutBox = new QGroupBox(this);
    auto *layoutRow = new QHBoxLayout(layoutBox);
    m_grouped = radio(QStringLiteral("RadioButtonPolGroup"), QStringLiteral("polices groupées par client"), layoutBox);
    m_onePerPage = radio(QStringLiteral("RadioButtonPolUniq"), QStringLiteral("1 police par page"), layoutBox);
    m_grouped->setChecked(true);
    layoutRow->addWidget(m_grouped);
    layoutRow->addWidget(m_onePerPage);
    // When checked, print converts the run's document to PDF beside it instead of sending it to
    // the printer.
    m_pdf = new QCheckBox(QStringLiteral("Un seul PDF pour tous les avis"), layoutBox);
    m_pdf->setObjectName(QStringLiteral("CheckBoxPdf"));
    layoutRow->addWidget(m_pdf);
    layout->addWidget(layoutBox);

    auto *buttons = new QHBoxLayout;
    m_previewButton = new QPushButton(QStringLiteral("Aperçu"), this);
    m_previewButton->setObjectName(QStringLiteral("ButtonApercu"));
    m_printButton = new QPushButton(QStringLiteral("Imprimer"), this);
    m_printButton->setObjectName(QStringLiteral("ButtonImprimer"));
    auto *setup = new QPushButton(QStringLiteral("Config. impr."), this);
    setup->setObjectName(QStringLiteral("ButtonConfigImpr"));
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("ButtonFermer"));
    buttons->addWidget(m_previewButton);
    buttons->addWidget(m_printButton);
    buttons->addWidget(setup);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_previewButton, &QPushButton::clicked, this, &TAvisEchDlg::preview);
    connect(m_printButton, &QPushButton::clicked, this, &TAvisEchDlg::print);
    connect(setup, &QPushButton::clicked, this, [this] { printing::showPrinterSetup(this); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // toggled fires both for the radio leaving and the radio entering, so readiness is recomputed
    // on every mode change.
    for (QRadioButton *r : {m_byCompany, m_byClient, m_byPolicy})
        connect(r, &QRadioButton::toggled, this, &TAvisEchDlg::updateButtons);
    connect(m_companies, &QListWidget::itemChanged, this, &TAvisEchDlg::updateButtons);
    for (QLineEdit *e : {m_client, m_policy})
        connect(e, &QLineEdit::textChanged, this, &TAvisEchDlg::updateButtons);

    // What the user is asked, unless a test answers instead.
    chooseTemplate = [this]() -> QString {
        const QString folder = letters::templatesFolder(m_db.dataRoot());
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Modéle du rapport"), folder,
                                                          QStringLiteral("Document Word (*.docx *.doc)"));
        if (path.isEmpty())
            return {};
        // QDir equality compares canonical paths, so only a template that sits directly in the
        // templates folder is accepted. Only its bare file name is returned, as
        // NoticeRun::templateFile expects.
        if (QFileInfo(path).absoluteDir() != QDir(folder)) {
            showError(this, QStringLiteral("Choisissez une maquette du dossier des modèles."));
            return {};
        }
        return QFileInfo(path).fileName();
    };
    askSaveLetters = [] {
        // Button 0 is "Oui", so true means every notice is also filed as the client's letter.
        return controls::NeoMessageDlg(NoticeTitle, QStringLiteral("Souhaitez-vous sauvegarder les documents générés ?"),
                                       {QStringLiteral("Oui"), QStringLiteral("Non")}, controls::NeoDlgType::Confirmation,
                                       0, 1)
               == 0;
    };
    // True only when the grid is closed with OK; print stops on anything else.
    showGrid = [](TEcheanceDlg &lines) { return lines.exec() == QDialog::Accepted; };
    printDocument = [](const QString &document) { letters::printDocument(document); };
    // Company mode starts with no company ticked, so Aperçu and Imprimer start disabled.
    updateButtons();
}

// Called before print in AfterValidation mode. In that mode updateButtons always reports ready,
// and only the layout radio taken from the caller matters.
void TAvisEchDlg::setValidationReceipts(const QList<int> &receipts, Layout layout)
{
    m_validationReceipts = receipts;
    (layout == Layout::OnePerPage ? m_onePerPage : m_grouped)->setChecked(true);
    updateButtons();
}

// In company mode at least one company must be ticked; a Selection with no company would take
// every company, but the dialog never lets that through. In client or policy mode the field must
// hold non-blank text. The layout radios are disabled in policy mode, and the client bounds are
// enabled only in company mode.
void TAvisEchDlg::updateButtons()
{
    bool ready = true;
    if (m_mode != Mode::AfterValidation) {
        if (m_byCompany->isChecked()) {
            ready = false;
            for (int i = 0; i < m_companies->count(); ++i)
                ready = ready || m_companies->item(i)->checkState() == Qt::Checked;
        } else {
            ready = !(m_byClient->isChecked() ? m_client : m_policy)->text().trimmed().isEmpty();
        }
    }
    m_previewButton->setEnabled(ready);
    m_printButton->setEnabled(ready);
    const bool layoutChoice = !m_byPolicy->isChecked();
    m_grouped->setEnabled(layoutChoice);
    m_onePerPage->setEnabled(layoutChoice);
    m_firstClient->setEnabled(m_byCompany->isChecked());
    m_lastClient->setEnabled(m_byCompany->isChecked());
}

bool TAvisEchDlg::checkDate(QLineEdit *edit)
{
    if (controls::parseMaskedDate(edit->text()).isValid())
        return true;
    showError(this, invalidDateMessage());
    return false;
}

// Returns nullopt after showing a message on any refusal, whether a bad number, NoticeError or
// StoreError. A value is returned even when it holds no lines, and the callers check for that.
std::optional<NoticeLines> TAvisEchDlg::buildLines()
{
    try {
        if (m_mode == Mode::AfterValidation)
            return linesOfReceipts(m_db, m_validationReceipts);
        Selection s;
        s.from = controls::parseMaskedDate(m_from->text());
        s.to = controls::parseMaskedDate(m_to->text());
        s.reminder = m_mode == Mode::Reminders;
        s.kind = m_term->isChecked() ? ReceiptKind::Term : m_cash->isChecked() ? ReceiptKind::Cash : ReceiptKind::TermAndCash;
        // A blank field gives 0, meaning no bound. Any other text must be an integer from 0 to
        // 99999: "abc" fails toInt, and "-3" or "100000" fail the range, each with one message
        // naming the text.
        auto number = [this](QLineEdit *e, int *out) {
            const QString t = e->text().trimmed();
            bool ok = true;
            *out = t.isEmpty() ? 0 : t.toInt(&ok);
            if (!ok || *out < 0 || *out > 99999) {
                showError(this, QStringLiteral("Numéro de client incorrect : « %1 ».").arg(t));
                return false;
            }
            return true;
        };
        if (m_byCompany->isChecked()) {
            s.by = SelectBy::Companies;
            for (int i = 0; i < m_companies->count(); ++i)
                if (m_companies->item(i)->checkState() == Qt::Checked)
                    s.companies << m_companies->item(i)->text();
            // The bounds are read only when "Clients :" is checked; otherwise they stay 0, meaning
            // no bounds. Short-circuiting stops after the first bad bound, so only one message is
            // shown.
            if (m_someClients->isChecked()
                && (!number(m_firstClient, &s.firstClient) || !number(m_lastClient, &s.lastClient)))
                return std::nullopt;
        } else if (m_byClient->isChecked()) {
            s.by = SelectBy::Client;
            if (!number(m_client, &s.client))
                return std::nullopt;
        } else {
            s.by = SelectBy::Policy;
            s.policy = m_policy->text().trimmed();
        }
        // selectReceipts may throw NoticeError for the dates, or StoreError from the database;
        // both are caught below.
        return selectReceipts(m_db, s);
    } catch (const NoticeError &e) {
        showError(this, e.message());
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
    return std::nullopt;
}

// Shows the lines for viewing and the listing only. Any ticks changed in this grid are discarded
// when it closes.
void TAvisEchDlg::preview()
{
    const std::optional<NoticeLines> lines = buildLines();
    if (!lines)
        return;
    if (lines->lines.isEmpty()) {
        QMessageBox::information(this, NoticeTitle, noReceiptMessage());
        return;
    }
    TEcheanceDlg grid(m_db, lines->lines, m_from->text(), this);
    showGrid(grid);
}

// The order is: template, filing question, selection, grid, run. Cancelling or failing at any step
// before printNotices writes nothing. The receipts left out because their client cannot be found
// are reported only at the end, with the result.
void TAvisEchDlg::print()
{
    const QString templateFile = chooseTemplate();
    if (templateFile.isEmpty())
        return;
    const bool save = askSaveLetters();
    const std::optional<NoticeLines> lines = buildLines();
    if (!lines)
        return;
    if (lines->lines.isEmpty()) {
        QMessageBox::information(this, NoticeTitle, noReceiptMessage());
        return;
    }
    TEcheanceDlg grid(m_db, lines->lines, QStringLiteral("Échéances du %1 au %2").arg(m_from->text(), m_to->text()), this);
    if (!showGrid(grid))
        return;
    NoticeRun run;
    run.templateFile = templateFile;
    // One-per-page is used only when its radio is both checked and enabled, so policy mode always
    // prints grouped by client.
    run.layout = m_onePerPage->isChecked() && m_onePerPage->isEnabled() ? Layout::OnePerPage : Layout::GroupedByClient;
    run.fileLetters = save;
    run.reminder = m_mode == Mode::Reminders;
    try {
        // grid.lines() reads the ticks, and printNotices walks only the selected lines. The result
        // is kept in m_lastRun.
        m_lastRun = printNotices(m_db, grid.lines(), run);
        QString done = QStringLiteral("%1 avis d'échéance pour %2 quittance(s) : %3")
                           .arg(m_lastRun.notices)
                           .arg(m_lastRun.receipts)
                           .arg(QDir::toNativeSeparators(m_lastRun.document));
        // The document is either converted to PDF or printed, never both. A failed conversion
        // throws LetterError, which is caught below.
        if (m_pdf->isChecked())
            done += QStringLiteral("\nPDF : %1").arg(QDir::toNativeSeparators(convertRunToPdf(m_lastRun.document)));
        else
            printDocument(m_lastRun.document);
        if (!lines->leftOut.isEmpty())
            done += QStringLiteral("\n\nSans avis :\n") + lines->leftOut.join(QLatin1Char('\n'));
        // A warning icon instead of an information icon signals that some receipts got no notice.
        QMessageBox box(lines->leftOut.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, NoticeTitle, done,
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("NoticeRunDone"));
        box.exec();
    } catch (const NoticeError &e) {
        showError(this, e.message());
    } catch (const letters::LetterError &e) {
        showError(this, e.message());
    } catch (const store::StoreError &e) {
        showError(this, e.text());
    }
}

void openDueNotices(store::Database &db, QWidget *parent, bool reminder)
{
    // Opens the criteria dialog modally, in reminder or plain notice mode.
    TAvisEchDlg dlg(db, reminder ? TAvisEchDlg::Mode::Reminders : TAvisEchDlg::Mode::Notices, parent);
    dlg.exec();
}

void offerNoticesAfterValidation(store::Database &db, QWidget *parent, const QList<int> &receipts)
{
    // Nothing is asked when the validation wrote no receipts.
    if (receipts.isEmpty())
        return;
    if (controls::NeoMessageDlg(NoticeTitle, QStringLiteral("Souhaitez-vous editez les Avis d'échéance ?"),
                                {QStringLiteral("Oui"), QStringLiteral("Non")}, controls::NeoDlgType::Confirmation, 0, 1)
        != 0)
        return;
    int chosen = 0;
    // The call returns 0 for "Impression", and chosen receives the radio picked: 1 is "1/page",
    // anything else means grouped.
    if (controls::NeoRadioDlg(NoticeTitle, QStringLiteral("Désirez-vous des polices groupées par client, ou une police par page ?"),
                              {QStringLiteral("Groupées"), QStringLiteral("1/page")}, controls::NeoDlgType::Confirmation, -1, 0,
                              1, {QStringLiteral("Impression"), QStringLiteral("Annuler")}, &chosen)
        != 0)
        return;
    // The criteria dialog is never shown. print runs straight away on the validated receipts,
    // still asking for the template and the filing choice and showing the grid.
    TAvisEchDlg dlg(db, TAvisEchDlg::Mode::AfterValidation, parent);
    dlg.setValidationReceipts(receipts, chosen == 1 ? Layout::OnePerPage : Layout::GroupedByClient);
    dlg.print();
}

}  // namespace notices::ui
