/*
 * Keeps the POLLICITATION code table of the "codes_cab" database: a read-only grid lists the rows,
 * and a form beside it edits the current one. Each text box writes its own field when editing
 * finishes, while renaming, changing the company, adding and deleting go through the pollicitation
 * functions and then reread the table, finding the row again by NUM_SERIE. The table's
 * currentChanged signal refills the form, and m_loading marks that refill so the form's own
 * changes are not written back. Users who may not maintain lists are refused at exec, at
 * showPollicitations and again by the table's post and delete hooks.
 */
#include "policies/ui/PollicitationDlg.h"

#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "policies/Pollicitations.h"
#include "reference/CodeTables.h"
#include "reference/ui/ListWidgets.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace policies::ui {

namespace {

using store::Money;

const QString Code = QStringLiteral("CODE");

// True after showing the refusal message when the current user may not maintain lists; false
// otherwise, with nothing shown.
bool refusedToUser()
{
    if (reference::mayMaintainLists(firm::session().currentUser))
        return false;
    reference::showError(reference::listsRefusedMessage());
    return true;
}

QString amountText(const QVariant &value) { return Money::fromDouble(value.toDouble()).toString(2); }

}  // namespace

PollicitationDlg::PollicitationDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("PollicitationDlg"));
    setWindowTitle(QStringLiteral("Liste des Pollicitations"));

    // NUM_SERIE is the row key used by currentSerial, reread and every pollicitation function
    // called below.
    m_table = std::make_unique<store::Table>(db, QStringLiteral("codes_cab"), QStringLiteral("POLLICITATION"));
    m_table->setIndexName(QStringLiteral("NUM_SERIE"));
    // Checked again at every post and delete, so rights lost while the dialog is open still stop a
    // write.
    const auto listsOnly = [](store::Table &) {
        if (!reference::mayMaintainLists(firm::session().currentUser))
            throw store::refusal(reference::listsRefusedMessage());
    };
    m_table->beforePost = listsOnly;
    m_table->beforeDelete = listsOnly;
    m_table->open();

    m_grid = new reference::RecordGrid(*m_table,
                                       {{Code, QStringLiteral("Code"), 70},
                                        {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 160},
                                        {QStringLiteral("VALEUR"), QStringLiteral("Valeur"), 60},
                                        {QStringLiteral("CIOS"), QStringLiteral("Cios"), 60},
                                        {QStringLiteral("CODE_CIE"), QStringLiteral("Cie"), 50}},
                                       this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    // All changes go through the form, so the grid never edits the table itself.
    m_grid->setReadOnly(true);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("EditCode"));
    m_code->setMaxLength(10);
    auto *apply = new QPushButton(QStringLiteral("Appliquer"), this);
    apply->setObjectName(QStringLiteral("ButtonAppliquer"));
    apply->setAutoDefault(false);

    // The box is keyed by field name in m_boxes for loadCurrent. editingFinished also fires on
    // focus loss with nothing typed, hence the isModified test; clearing the flag first keeps a
    // Return followed by focus loss from writing twice. A maxLength of 0 leaves the box unlimited.
    const auto makeBox = [this](const QString &field, const char *objectName, int maxLength) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(objectName));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        m_boxes.insert(field, edit);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
            if (edit->isModified()) {
                edit->setModified(false);
                writeField(field, edit->text());
            }
        });
        return edit;
    };
    QLineEdit *label = makeBox(QStringLiteral("LIBELLE"), "EditLibelle", 40);
    QLineEdit *value = makeBox(QStringLiteral("VALEUR"), "EditValeur", 0);
    QLineEdit *commission = makeBox(QStringLiteral("CIOS"), "EditCios", 0);
    QLineEdit *account = makeBox(QStringLiteral("NUM_COMPTE"), "EditCompte", 8);
    QLineEdit *commissionAccount = makeBox(QStringLiteral("NUM_COMPTE_CIOS"), "EditCompteCios", 8);
    value->setAlignment(Qt::AlignRight);
    commission->setAlignment(Qt::AlignRight);

    m_company = new QComboBox(this);
    m_company->setObjectName(QStringLiteral("ComboCompagnie"));
    // The blank first item stands for no company, and loadCurrent falls back to it when the stored
    // code is not in the list.
    m_company->addItem(QString(), QString());
    for (const reference::CodeAndLabel &company : reference::companyList(db))
        m_company->addItem(company.code + QStringLiteral(" - ") + company.label, company.code);

    auto *form = new QFormLayout;
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(m_code);
    codeRow->addWidget(apply);
    form->addRow(QStringLiteral("Code"), codeRow);
    form->addRow(QStringLiteral("Libellé"), label);
    form->addRow(QStringLiteral("Valeur"), value);
    form->addRow(QStringLiteral("Cios"), commission);
    form->addRow(QStringLiteral("Compagnie"), m_company);
    form->addRow(QStringLiteral("Compte"), account);
    form->addRow(QStringLiteral("Compte Cios"), commissionAccount);

    auto *add = new QPushButton(QStringLiteral("Ajouter"), this);
    add->setObjectName(QStringLiteral("ButtonAjouter"));
    auto *remove = new QPushButton(QStringLiteral("Supprimer"), this);
    remove->setObjectName(QStringLiteral("ButtonSupprimer"));
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    close->setObjectName(QStringLiteral("ButtonFermer"));
    // Without a default button, Return in a box only finishes editing instead of pressing Ajouter,
    // Supprimer or Fermer.
    for (QPushButton *b : {add, remove, close})
        b->setAutoDefault(false);

    auto *body = new QHBoxLayout;
    body->addWidget(m_grid, 3);
    body->addLayout(form, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(780, 360);

    connect(apply, &QPushButton::clicked, this, &PollicitationDlg::applyClicked);
    connect(add, &QPushButton::clicked, this, &PollicitationDlg::addClicked);
    connect(remove, &QPushButton::clicked, this, &PollicitationDlg::deleteClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_company, &QComboBox::activated, this, &PollicitationDlg::companyChosen);
    connect(m_table.get(), &store::Table::currentChanged, this, &PollicitationDlg::loadCurrent);
    m_table->first();
    // Called directly as well, so the form is filled whatever first() emits.
    loadCurrent();
}

// Members are destroyed after this body and the child widgets only later in ~QDialog, so the grid
// would otherwise outlive the table m_table releases.
PollicitationDlg::~PollicitationDlg()
{
    // The grid works on the table: it goes first.
    delete m_grid;
    m_grid = nullptr;
}

// Refuses before showing anything; setResult keeps result() in step with the returned code.
int PollicitationDlg::exec()
{
    if (refusedToUser()) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

QPushButton *PollicitationDlg::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// -1 when the table is closed or has no current record; every caller reads a negative value as "no
// row".
qint64 PollicitationDlg::currentSerial() const
{
    return m_table->isOpen() && m_table->bookmark() >= 0 ? m_table->value(QStringLiteral("NUM_SERIE")).toLongLong()
                                                         : -1;
}

// With no row, every box and the combo are emptied and disabled. VALEUR and CIOS are shown through
// amountText and other fields as plain text. The company code is trimmed and matched
// case-insensitively against the combo's data; -1 from findData becomes the blank item.
void PollicitationDlg::loadCurrent()
{
    m_loading = true;
    const bool hasRow = currentSerial() >= 0;
    m_code->setText(hasRow ? m_table->text(Code) : QString());
    m_code->setEnabled(hasRow);
    for (auto it = m_boxes.constBegin(); it != m_boxes.constEnd(); ++it) {
        const QVariant v = hasRow ? m_table->value(it.key()) : QVariant();
        const bool amount = it.key() == QLatin1String("VALEUR") || it.key() == QLatin1String("CIOS");
        it.value()->setText(!hasRow ? QString() : amount ? amountText(v) : v.toString());
        it.value()->setModified(false);
        it.value()->setEnabled(hasRow);
    }
    const int company = hasRow ? m_company->findData(m_table->text(QStringLiteral("CODE_CIE")).trimmed(),
                                                     Qt::UserRole, Qt::MatchFixedString)
                               : 0;
    m_company->setCurrentIndex(std::max(company, 0));
    m_company->setEnabled(hasRow);
    m_loading = false;
}

// For VALEUR and CIOS a comma is taken as the decimal point, so "12,5" is parsed as "12.5", and an
// empty box stores Money(). Text that does not parse is reported and the form is reloaded with the
// stored value. Other fields are stored as trimmed text.
void PollicitationDlg::writeField(const QString &field, const QString &text)
{
    if (m_loading || currentSerial() < 0)
        return;
    QVariant value = text.trimmed();
    if (field == QLatin1String("VALEUR") || field == QLatin1String("CIOS")) {
        QString typed = text.trimmed();
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
        const std::optional<Money> amount = typed.isEmpty() ? std::optional<Money>(Money()) : Money::parse(typed);
        if (!amount) {
            reference::showError(QStringLiteral("« %1 » n'est pas un montant.").arg(text.trimmed()));
            loadCurrent();
            return;
        }
        value = amount->toDouble();
    }
    try {
        m_table->edit();
        m_table->setValue(field, value);
        m_table->post();
    } catch (const store::StoreError &e) {
        // The pending edit is cancelled before reloading, so the form shows what is stored.
        m_table->cancel();
        loadCurrent();
        reference::showError(e.text());
    }
}

// A negative serial, or one no longer found, leaves the cursor on the first row.
void PollicitationDlg::reread(qint64 serial)
{
    m_table->refresh();
    if (serial < 0 || !m_table->locate(QStringLiteral("NUM_SERIE"), serial))
        m_table->first();
    loadCurrent();
}

// activated fires only on a user's choice. The blank item sends an empty code. The table is reread
// even after an error, so the combo returns to the stored company.
void PollicitationDlg::companyChosen(int index)
{
    const qint64 serial = currentSerial();
    if (m_loading || serial < 0)
        return;
    try {
        setPollicitationCompany(m_db, serial, m_company->itemData(index).toString());
    } catch (const store::StoreError &e) {
        reference::showError(e.text());
    }
    reread(serial);
}

// A cancelled or blank code adds nothing; the serial addPollicitation returns makes the new row
// current.
void PollicitationDlg::addClicked()
{
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("InputNouvellePollicitation"));
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(QStringLiteral("Nouvelle Pollicitation"));
    box.setLabelText(QStringLiteral("Code"));
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annuler"));
    if (box.exec() != QDialog::Accepted || box.textValue().trimmed().isEmpty())
        return;
    try {
        reread(addPollicitation(m_db, box.textValue()));
    } catch (const store::StoreError &e) {
        reference::showError(e.text());
    }
}

// Use on a policy is checked before asking for confirmation. The row position is kept and, after
// the refresh, clamped to recordCount() - 1, so deleting the last row lands on the new last one.
// If moveTo returns false the cursor goes to the first row. After any store error the table is
// reread at the same serial.
void PollicitationDlg::deleteClicked()
{
    const qint64 serial = currentSerial();
    if (serial < 0)
        return;
    try {
        if (isPollicitationOnPolicies(m_db, m_table->text(Code))) {
            reference::showError(
                QStringLiteral("Ce code est utilisé par au moins une police, vous ne pouvez pas le supprimer"));
            return;
        }
        if (!reference::askYesNo(QStringLiteral("Confirmez-vous cette suppression ?")))
            return;
        const int position = m_table->recNo();
        deletePollicitation(m_db, serial);
        m_table->refresh();
        if (!m_table->moveTo(std::min(position, m_table->recordCount() - 1)))
            m_table->first();
        loadCurrent();
    } catch (const store::StoreError &e) {
        reference::showError(e.text());
        reread(serial);
    }
}

// Nothing is renamed when the trimmed text equals the stored code; otherwise the reread runs even
// after an error, so the box shows the code actually stored.
void PollicitationDlg::applyClicked()
{
    const qint64 serial = currentSerial();
    if (serial < 0)
        return;
    if (m_code->text().trimmed() == m_table->text(Code))
        return;
    try {
        renamePollicitation(m_db, serial, m_code->text());
    } catch (const store::StoreError &e) {
        reference::showError(e.text());
    }
    reread(serial);
}

// Rights are checked before the dialog is built, so a refused user never opens the table. The
// inner scope destroys the dialog before closed runs, and false is returned only on refusal.
bool showPollicitations(store::Database &db, QWidget *parent, const std::function<void()> &closed)
{
    if (refusedToUser())
        return false;
    {
        PollicitationDlg dialog(db, parent);
        dialog.exec();
    }
    if (closed)
        closed();
    return true;
}

}  // namespace policies::ui
