/*
 * Builds the small dialogs of the term run screen. Each dialog lays out widgets, exposes them as
 * public members, and reports its result through accessors such as month(), choice(), chosen(),
 * selection() and verdict(), which the caller reads once the dialog closes. The month, print,
 * manual-addition and error-journal dialogs query store::Database while open. They check whether a
 * run exists, which companies have lines, whether a policy can be added, and which policies
 * failed. CompanyCheckList is shared by the company, validation and print dialogs, and its changed
 * signal drives the enabling of their confirm buttons. Optional std::function members let the
 * owner react, and each is tested for being set before it is called.
 */
#include "terms/ui/TermDialogs.h"

#include "controls/NeoDlg.h"
#include "printing/ui/ReportPreview.h"
#include "store/StoreError.h"
#include "terms/TermReports.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace terms::ui {

namespace {

// The object name lets the button be found by name with findChild.
QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

void showError(QWidget *parent, const store::StoreError &e)
{
    QMessageBox::critical(parent, QStringLiteral("Quittancement terme"), e.text());
}

// Builds a read-only table item: only ItemIsEditable is cleared, so the item can still be
// selected. Numeric cells are right-aligned.
QTableWidgetItem *cell(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TDateQitDlg::TDateQitDlg(store::Database &db, const QDate &today, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("DateQitDlg"));
    setWindowTitle(QStringLiteral("Date du quittancement terme désiré"));
    // The fields are pre-filled with the month that followingMonth derives from today.
    const RunMonth proposed = followingMonth(today);
    auto *form = new QFormLayout;
    EditMois = new QLineEdit(QString::number(proposed.month), this);
    EditMois->setObjectName(QStringLiteral("EditMois"));
    // The length limits only stop long input. month() still rejects a year that is not exactly
    // four characters after trimming.
    EditMois->setMaxLength(2);
    EditAnnee = new QLineEdit(QString::number(proposed.year), this);
    EditAnnee->setObjectName(QStringLiteral("EditAnnee"));
    EditAnnee->setMaxLength(4);
    form->addRow(QStringLiteral("Mois (en chiffres)"), EditMois);
    form->addRow(QStringLiteral("Annee (4 chiffres)"), EditAnnee);

    // Hidden until update() finds an existing run for the month typed.
    m_existing = new QGroupBox(QStringLiteral("Le quittancement pour cette date a déjà été fait. Que voulez-vous faire ? "), this);
    auto *choices = new QVBoxLayout(m_existing);
    RadioButtonOuvrir = new QRadioButton(QStringLiteral("l'ouvrir pour modification/impression"), m_existing);
    RadioButtonOuvrir->setObjectName(QStringLiteral("RadioButtonOuvrir"));
    RadioButtonEnrichir = new QRadioButton(QStringLiteral("l'enrichir (avec de nouvelles compagnies)"), m_existing);
    RadioButtonEnrichir->setObjectName(QStringLiteral("RadioButtonEnrichir"));
    RadioButtonReinitialiser = new QRadioButton(QStringLiteral("le réinitialiser"), m_existing);
    RadioButtonReinitialiser->setObjectName(QStringLiteral("RadioButtonReinitialiser"));
    // Enrich is the default answer for an existing run, so the destructive Reinitialise path
    // always needs an explicit click and then a confirmation in accept().
    RadioButtonEnrichir->setChecked(true);
    m_warning = new QLabel(QStringLiteral("Attention ! Tous les enregistrements du fichier seront perdus !"), m_existing);
    m_warning->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    choices->addWidget(RadioButtonOuvrir);
    choices->addWidget(RadioButtonEnrichir);
    choices->addWidget(RadioButtonReinitialiser);
    choices->addWidget(m_warning);

    ButtonValider = button(QStringLiteral("ButtonValider"), QStringLiteral("Valider"), this);
    ButtonValider->setDefault(true);
    auto *cancel = button(QStringLiteral("ButtonAnnuler"), QStringLiteral("Annuler"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonValider);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_existing);
    layout->addLayout(buttons);
    // A fixed-size constraint makes the dialog grow and shrink as m_existing and m_warning are
    // shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each edit re-runs update(), so the Valider state, the existence check and the choices follow
    // the text as it is typed.
    connect(EditMois, &QLineEdit::textChanged, this, &TDateQitDlg::update);
    connect(EditAnnee, &QLineEdit::textChanged, this, &TDateQitDlg::update);
    // Only Reinitialise is watched. The three radio buttons share one parent and are mutually
    // exclusive, so picking either other button unchecks Reinitialise and still fires
    // toggled(false).
    connect(RadioButtonReinitialiser, &QRadioButton::toggled, this, &TDateQitDlg::update);
    // Goes to the overridden accept(), which validates and confirms before closing.
    connect(ButtonValider, &QPushButton::clicked, this, &TDateQitDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &TDateQitDlg::reject);
    // Run once so the button and the choices match the pre-filled values before the dialog is
    // shown.
    update();
}

RunMonth TDateQitDlg::month() const
{
    // Only a year typed with four digits counts.
    const QString year = EditAnnee->text().trimmed();
    bool okMonth = false, okYear = false;
    // Both fields must parse as integers. For example, "3" and "2024" give RunMonth{3, 2024},
    // while "3" and "24" fail the length test and give an empty RunMonth. The month range is left
    // to RunMonth::isValid.
    const int m = EditMois->text().trimmed().toInt(&okMonth);
    const int y = year.size() == 4 ? year.toInt(&okYear) : 0;
    return okMonth && okYear ? RunMonth{m, y} : RunMonth{};
}

TDateQitDlg::Choice TDateQitDlg::choice() const
{
    // Without an existing run the radio buttons are ignored. m_exists is the value cached by the
    // last update(), not a fresh query.
    if (!m_exists)
        return Choice::Create;
    if (RadioButtonOuvrir->isChecked())
        return Choice::Open;
    if (RadioButtonReinitialiser->isChecked())
        return Choice::Reinitialise;
    return Choice::Enrich;
}

void TDateQitDlg::update()
{
    const RunMonth m = month();
    // Valider depends only on the month being valid, not on whether the database could be read.
    ButtonValider->setEnabled(m.isValid());
    bool exists = false;
    try {
        // The && short-circuits, so runExists is only queried for a complete, valid month.
        exists = m.isValid() && runExists(m_db, m);
    } catch (const store::StoreError &) {
        exists = false;   // the month cannot be read: "Valider" says so
    }
    // choice() reads this cached flag, so it must be refreshed on every change. A store error
    // leaves it false and choice() then reports Create.
    m_exists = exists;
    m_existing->setVisible(exists);
    // The warning follows Reinitialise alone. It is a child of m_existing, so it is never visible
    // while the choices are hidden.
    m_warning->setVisible(RadioButtonReinitialiser->isChecked());
}

void TDateQitDlg::accept()
{
    // The month is re-checked here as well, so the rule holds even when accept() is reached other
    // than through the enabled button.
    if (!month().isValid())
        return;
    // Cancel is the default button of the confirmation. Any answer other than Ok, including
    // closing the box, keeps the date dialog open.
    if (choice() == Choice::Reinitialise
        && QMessageBox::question(this, QStringLiteral("Confirmation"),
                                 QStringLiteral("Confirmez-vous l'écrasement du fichier actuel ?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
               != QMessageBox::Ok)
        return;
    // Closes with Accepted. The caller then reads month() and choice().
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

CompanyCheckList::CompanyCheckList(const QStringList &codes, const QString &selectAll, const QString &selectNone,
                                   QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout;
    // Four columns, filled down each column first.
    const int rows = std::max<int>(1, int((codes.size() + 3) / 4));
    for (int i = 0; i < codes.size(); ++i) {
        auto *b = new QCheckBox(codes.at(i), this);
        b->setObjectName(QStringLiteral("Cie_") + codes.at(i));
        grid->addWidget(b, i % rows, i / rows);
        m_boxes << b;
        // Every toggle re-emits changed, whether it comes from the user, the select buttons or
        // setState.
        connect(b, &QCheckBox::toggled, this, &CompanyCheckList::changed);
    }
    auto *all = button(QStringLiteral("ButtonToutSelect"), selectAll, this);
    auto *none = button(QStringLiteral("ButtonToutDeselect"), selectNone, this);
    // Only enabled boxes are touched, so greyed entries keep the state that setState gave them.
    connect(all, &QPushButton::clicked, this, [this] {
        for (QCheckBox *b : std::as_const(m_boxes))
            if (b->isEnabled())
                b->setChecked(true);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (QCheckBox *b : std::as_const(m_boxes))
            if (b->isEnabled())
                b->setChecked(false);
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void CompanyCheckList::setState(const QString &code, bool enabled, bool ticked)
{
    // A code with no box is silently ignored. The lookup is case-insensitive.
    if (QCheckBox *b = box(code)) {
        b->setChecked(ticked);
        b->setEnabled(enabled);
    }
}

QStringList CompanyCheckList::tickedEnabled() const
{
    // Codes come back in construction order, as the box text, which is the code given to the
    // constructor.
    QStringList codes;
    for (const QCheckBox *b : m_boxes)
        if (b->isEnabled() && b->isChecked())
            codes << b->text();
    return codes;
}

QCheckBox *CompanyCheckList::box(const QString &code) const
{
    // The first box whose text matches ignoring case wins, so a duplicate code only ever reaches
    // the first box.
    for (QCheckBox *b : m_boxes)
        if (b->text().compare(code, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

namespace {

// A company dialog: the list and the confirm and cancel buttons, the confirm one enabled
// while an enabled company is ticked.
QPushButton *buildCompanyDialog(QDialog *dialog, CompanyCheckList *list, const QString &confirm)
{
    auto *ok = button(QStringLiteral("ButtonValider"), confirm, dialog);
    auto *cancel = button(QStringLiteral("ButtonAnnuler"), QStringLiteral("Annuler"), dialog);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(list);
    layout->addLayout(buttons);
    // The confirm state is recomputed on every change of the list.
    QObject::connect(list, &CompanyCheckList::changed, ok, [ok, list] { ok->setEnabled(list->anyEnabledTicked()); });
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The initial state is set here because the dialogs call setState before this connection
    // exists, so those earlier changed signals reached nothing.
    ok->setEnabled(list->anyEnabledTicked());
    return ok;
}

}  // namespace

TCiesQitDlg::TCiesQitDlg(const QStringList &companies, const QStringList &present, QWidget *parent)
    : QDialog(parent),
      m_list(new CompanyCheckList(companies, QStringLiteral("Tout sélectionner"), QStringLiteral("Tout déselectionner"), this))
{
    setObjectName(QStringLiteral("CiesQitDlg"));
    setWindowTitle(QStringLiteral("Compagnies à quittancer"));
    // With an empty present list, which means a new run, every company is enabled and ticked.
    // Otherwise, with companies {A,B,C} and present {B}, B is greyed and ticked while A and C are
    // enabled and unticked, so chosen() returns only the companies newly ticked.
    for (const QString &c : companies)
        m_list->setState(c, !present.contains(c), present.isEmpty() || present.contains(c));
    ButtonValider = buildCompanyDialog(this, m_list, QStringLiteral("Valider"));
}

TCiesValidationDlg::TCiesValidationDlg(const QStringList &companies, const QStringList &toValidate,
                                       const QStringList &validated, QWidget *parent)
    : QDialog(parent),
      m_list(new CompanyCheckList(companies, QStringLiteral("Tout sélectionner"), QStringLiteral("Tout déselectionner"), this))
{
    setObjectName(QStringLiteral("CiesValidationDlg"));
    setWindowTitle(QStringLiteral("Choix des compagnies pour la validation"));
    // Companies to validate are enabled and unticked, and every other company is greyed. With
    // toValidate {A} and validated {A,B}, A is enabled and unticked, B is greyed and ticked, and C
    // is greyed and unticked. Valider therefore starts disabled.
    for (const QString &c : companies)
        m_list->setState(c, toValidate.contains(c), !toValidate.contains(c) && validated.contains(c));
    ButtonValider = buildCompanyDialog(this, m_list, QStringLiteral("Valider"));
}

// ---------------------------------------------------------------------------------------

TImprQitDlg::TImprQitDlg(store::Database &db, const RunMonth &month, QWidget *parent)
    : QDialog(parent), m_db(db), m_month(month), m_companies(allCompanies(db))
{
    setObjectName(QStringLiteral("ImprQitDlg"));
    setWindowTitle(QStringLiteral("Impression du quittancement terme de ") + month.label());
    auto *which = new QGroupBox(QStringLiteral("Quittances à prendre en compte :"), this);
    RadioButtonCochees = new QRadioButton(QStringLiteral("quittances cochées"), which);
    RadioButtonCochees->setObjectName(QStringLiteral("RadioButtonCochees"));
    RadioButtonNonCochees = new QRadioButton(QStringLiteral("quittances non cochées"), which);
    RadioButtonNonCochees->setObjectName(QStringLiteral("RadioButtonNonCochees"));
    RadioButtonCochees->setChecked(true);
    auto *whichLayout = new QHBoxLayout(which);
    whichLayout->addWidget(RadioButtonCochees);
    whichLayout->addWidget(RadioButtonNonCochees);

    CheckBoxAugm = new QCheckBox(QStringLiteral("augmentation de prime ttc >"), this);
    CheckBoxAugm->setObjectName(QStringLiteral("CheckBoxAugm"));
    // Read only while CheckBoxAugm is ticked.
    EditPourcent = new QLineEdit(QStringLiteral("5"), this);
    EditPourcent->setObjectName(QStringLiteral("EditPourcent"));
    EditPourcent->setMaximumWidth(60);
    auto *rise = new QHBoxLayout;
    rise->addWidget(CheckBoxAugm);
    rise->addWidget(EditPourcent);
    rise->addWidget(new QLabel(QStringLiteral("%"), this));
    rise->addStretch();

    m_list = new CompanyCheckList(m_companies, QStringLiteral("Tout sél."), QStringLiteral("Tout désel."), this);
    ButtonApercu = button(QStringLiteral("ButtonApercu"), QStringLiteral("Aperçu"), this);
    ButtonImprimer = button(QStringLiteral("ButtonImprimer"), QStringLiteral("Imprimer"), this);
    auto *close = button(QStringLiteral("ButtonFermer"), QStringLiteral("Fermer"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonApercu);
    buttons->addWidget(ButtonImprimer);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(which);
    layout->addLayout(rise);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    // Preview and print share one rule: at least one enabled company must be ticked.
    const auto enableButtons = [this] {
        ButtonApercu->setEnabled(m_list->anyEnabledTicked());
        ButtonImprimer->setEnabled(m_list->anyEnabledTicked());
    };
    connect(m_list, &CompanyCheckList::changed, this, enableButtons);
    // Only the "cochées" button is watched. Choosing "non cochées" unchecks it and fires toggled,
    // so the list is refreshed on either change.
    connect(RadioButtonCochees, &QRadioButton::toggled, this, &TImprQitDlg::refreshCompanies);
    connect(ButtonApercu, &QPushButton::clicked, this, [this] { print(true); });
    connect(ButtonImprimer, &QPushButton::clicked, this, [this] { print(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the list before the buttons are first enabled, since enableButtons reads the list.
    refreshCompanies();
    enableButtons();
}

void TImprQitDlg::refreshCompanies()
{
    // Companies with lines of the chosen kind become enabled and ticked, and the others greyed and
    // unticked, so a company without such lines cannot be selected. Each switch resets any
    // unticking the user did.
    const QStringList having =
        companiesWithLines(m_db, m_month, RadioButtonCochees->isChecked() ? LineFilter::Ticked : LineFilter::Unticked);
    for (const QString &c : std::as_const(m_companies))
        m_list->setState(c, having.contains(c), having.contains(c));
}

LineSelection TImprQitDlg::selection() const
{
    LineSelection s;
    // true selects the ticked lines and false the unticked ones.
    s.ticked = RadioButtonCochees->isChecked();
    if (CheckBoxAugm->isChecked()) {
        bool ok = false;
        // A comma is accepted as the decimal separator, so "7,5" gives 7.5. Text that is not a
        // number gives 0.0. When the box is unticked, risePercent keeps the LineSelection default.
        const double p = EditPourcent->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        s.risePercent = ok ? p : 0.0;
    }
    s.companies = m_list->tickedEnabled();
    return s;
}

void TImprQitDlg::print(bool preview)
{
    if (CheckBoxAugm->isChecked()) {
        bool ok = false;
        // The value is parsed only to test it, because selection() would otherwise turn bad text
        // into 0.0 without a word.
        EditPourcent->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Le pourcentage « %1 » n'est pas un nombre.").arg(EditPourcent->text()));
            return;
        }
    }
    try {
        // The report is built and used inside the try, so a StoreError from building, previewing
        // or printing it ends in the error box.
        QitTermeReport report(m_db, m_month, selection());
        if (preview)
            printing::previewReport(report, this);
        else
            printing::printReport(report, this);
    } catch (const store::StoreError &e) {
        showError(this, e);
    }
}

// ---------------------------------------------------------------------------------------

TAjoutPolQitDlg::TAjoutPolQitDlg(store::Database &db, const RunMonth &month, QWidget *parent)
    : QDialog(parent), m_db(db), m_month(month)
{
    setObjectName(QStringLiteral("AjoutPolQitDlg"));
    setWindowTitle(QStringLiteral("Ajout manuel d'une police"));
    EditNomPol = new QLineEdit(this);
    EditNomPol->setObjectName(QStringLiteral("EditNomPol"));
    LabelDetails = new QLabel(this);
    LabelDetails->setObjectName(QStringLiteral("LabelDetails"));
    LabelDetails->setMinimumHeight(130);
    LabelDetails->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    LabelMessage = new QLabel(this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setWordWrap(true);
    LabelMessage->setMinimumWidth(420);
    LabelMessage->setStyleSheet(QStringLiteral("color: #b00000"));
    ButtonValider = button(QStringLiteral("ButtonValider"), QStringLiteral("Valider"), this);
    ButtonFichierPolice = button(QStringLiteral("ButtonFichierPolice"), QStringLiteral("-> fichier police"), this);
    auto *cancel = button(QStringLiteral("ButtonAnnuler"), QStringLiteral("Annuler"), this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("N° de police :"), EditNomPol);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonFichierPolice);
    buttons->addStretch();
    buttons->addWidget(ButtonValider);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LabelDetails);
    layout->addWidget(LabelMessage);
    layout->addLayout(buttons);
    connect(EditNomPol, &QLineEdit::textChanged, this, &TAjoutPolQitDlg::check);
    connect(ButtonValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonFichierPolice, &QPushButton::clicked, this, [this] {
        // When the verdict says the policy is unknown, the button writes a message instead of
        // opening anything. Otherwise the trimmed number goes to showPolicy, if one is set.
        if (m_verdict.check == AdditionCheck::UnknownPolicy) {
            LabelMessage->setText(QStringLiteral("Police non trouvée."));
            return;
        }
        if (showPolicy)
            showPolicy(EditNomPol->text().trimmed());
    });
    // Run once so the labels and Valider reflect the empty field before anything is typed.
    check();
}

void TAjoutPolQitDlg::check()
{
    try {
        // The untrimmed text is passed, and checkAddition decides how to treat the spaces.
        m_verdict = checkAddition(m_db, m_month, EditNomPol->text());
    } catch (const store::StoreError &e) {
        // On a store error the verdict is reset to its default and only carries the error text.
        // Valider then follows that default's canValidate.
        m_verdict = {};
        m_verdict.message = e.text();
    }
    QStringList details;
    for (const auto &[label, value] : std::as_const(m_verdict.details))
        details << label + QStringLiteral(" : ") + value;
    LabelDetails->setText(details.join(QLatin1Char('\n')));
    LabelMessage->setText(m_verdict.message);
    ButtonValider->setEnabled(m_verdict.canValidate);
}

// ---------------------------------------------------------------------------------------

TRapportQitDlg::TRapportQitDlg(const RunReport &report, const RunMonth &month, QWidget *parent)
    : QDialog(parent), m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("RapportQitDlg"));
    setWindowTitle(QStringLiteral("Rapport de quittancement terme du mois de ") + month.label());
    auto *facts = new QFormLayout;
    // Captures facts and this by reference. It is only called inside the constructor while both
    // are alive.
    const auto fact = [&](const QString &name, const QString &label, int value) {
        auto *v = new QLabel(QString::number(value), this);
        v->setObjectName(name);
        facts->addRow(label, v);
    };
    fact(QStringLiteral("LabelPolicesTraitees"), QStringLiteral("Nombre de polices traitées :"), report.policies);
    fact(QStringLiteral("LabelPolicesQuittancees"), QStringLiteral("Nombre de polices quittancées :"), report.lines);
    fact(QStringLiteral("LabelDatesErronees"), QStringLiteral("avaient une date de prochain quittancement erronée"),
         report.warnings);
    fact(QStringLiteral("LabelErreurs"),
         QStringLiteral("polices avaient une date de prochain quittancement correcte,\nmais une date d'échéance ou/et un "
                        "fractionnement erronés.\n(également incluses les pol. dont le mois_ech ou le fracionnemt est nul)"),
         report.errors);

    m_table->setObjectName(QStringLiteral("GridCies"));
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Compagnie"), QStringLiteral("Nb pol. qit."),
                                        QStringLiteral("Total prim net."), QStringLiteral("Total prim ttc"),
                                        QStringLiteral("Total com")});
    m_table->verticalHeader()->hide();
    QList<CompanyTotals> rows = report.companies;
    // The total is appended as the last row. With three companies the table has four rows and the
    // total sits in row 3.
    rows << report.total;
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const CompanyTotals &c = rows.at(r);
        m_table->setItem(r, 0, cell(c.company));
        m_table->setItem(r, 1, cell(QString::number(c.lines), true));
        m_table->setItem(r, 2, cell(c.netPremium.toString(), true));
        m_table->setItem(r, 3, cell(c.premium.toString(), true));
        m_table->setItem(r, 4, cell(c.commission.toString(), true));
    }
    m_table->resizeColumnsToContents();
    auto *close = button(QStringLiteral("ButtonFermer"), QStringLiteral("Fermer"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(facts);
    layout->addWidget(m_table);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(640, 480);
}

// ---------------------------------------------------------------------------------------

TJErreurQitDlg::TJErreurQitDlg(store::Database &db, const RunMonth &month, QWidget *parent)
    : QDialog(parent), m_db(db), m_month(month), m_errors(new QTableWidget(this)), m_warnings(new QTableWidget(this))
{
    setObjectName(QStringLiteral("JErreurQitDlg"));
    setWindowTitle(QStringLiteral("Journal d'erreurs du quittancement terme de ") + month.label());
    auto *layout = new QVBoxLayout(this);
    // The errors table gets an eighth "Motif" column holding the line comment. The warnings table
    // has seven columns.
    const auto fill = [this](QTableWidget *table, const QList<TermLine> &lines, bool withReason) {
        QStringList headers{QStringLiteral("N° Police"), QStringLiteral("Cie"), QStringLiteral("Nom"),
                            QStringLiteral("Prénom"), QStringLiteral("Prime nette"), QStringLiteral("Prime ttc"),
                            QStringLiteral("Commission")};
        if (withReason)
            headers << QStringLiteral("Motif");
        table->setColumnCount(int(headers.size()));
        table->setHorizontalHeaderLabels(headers);
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setRowCount(int(lines.size()));
        for (int r = 0; r < lines.size(); ++r) {
            const TermLine &l = lines.at(r);
            table->setItem(r, 0, cell(l.policy));
            table->setItem(r, 1, cell(l.company));
            table->setItem(r, 2, cell(l.nom));
            table->setItem(r, 3, cell(l.prenom));
            table->setItem(r, 4, cell(l.netPremium.toString(), true));
            table->setItem(r, 5, cell(l.premium.toString(), true));
            table->setItem(r, 6, cell(l.commission.toString(), true));
            if (withReason)
                table->setItem(r, 7, cell(l.comment));
        }
        table->resizeColumnsToContents();
        // Column 0 holds the policy number. The item check skips rows with no cell there, and
        // nothing happens while showPolicy is unset.
        connect(table, &QTableWidget::cellDoubleClicked, this, [this, table](int row, int) {
            if (showPolicy && table->item(row, 0))
                showPolicy(table->item(row, 0)->text().trimmed());
        });
    };
    // list is captured by value, so each print button keeps its own ErrorList. Both buttons always
    // open a preview, which reads the database again when clicked.
    const auto section = [&](const QString &title, QTableWidget *table, ErrorList list, const QString &name) {
        layout->addWidget(new QLabel(title, this));
        layout->addWidget(table);
        auto *print = button(name, QStringLiteral("Imprimer"), this);
        layout->addWidget(print, 0, Qt::AlignRight);
        connect(print, &QPushButton::clicked, this, [this, list] {
            try {
                ErrorPolicesReport report(m_db, m_month, list);
                printing::previewReport(report, this);
            } catch (const store::StoreError &e) {
                showError(this, e);
            }
        });
    };
    m_errors->setObjectName(QStringLiteral("GridErreurs"));
    m_warnings->setObjectName(QStringLiteral("GridAvertissements"));
    // The errors table is filled with journalLines(..., false) and the warnings table with
    // journalLines(..., true). The sections below pair them with NotTaken and WrongNextTerm
    // respectively.
    fill(m_errors, journalLines(db, month, false), true);
    fill(m_warnings, journalLines(db, month, true), false);
    // Each section adds its title, table and print button in that order, so the layout follows the
    // order of these calls.
    section(QStringLiteral("Polices non prises en compte :"), m_errors, ErrorList::NotTaken,
            QStringLiteral("ButtonImprimerErreurs"));
    section(QStringLiteral("Polices prises en compte mais présentant une date de prochain quiterm erronée :"), m_warnings,
            ErrorList::WrongNextTerm, QStringLiteral("ButtonImprimerAvertissements"));
    auto *close = button(QStringLiteral("ButtonFermer"), QStringLiteral("Fermer"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(900, 600);
}

// ---------------------------------------------------------------------------------------

TRechQuitermDlg::TRechQuitermDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RechQuitermDlg"));
    setWindowTitle(QStringLiteral("Recherche d'enregistrement du quiterme"));
    RadioButtonPolice = new QRadioButton(QStringLiteral("Par numéro de police :"), this);
    RadioButtonPolice->setObjectName(QStringLiteral("RadioButtonPolice"));
    RadioButtonClient = new QRadioButton(QStringLiteral("Par numéro de client :"), this);
    RadioButtonClient->setObjectName(QStringLiteral("RadioButtonClient"));
    RadioButtonNom = new QRadioButton(QStringLiteral("Par nom de client :"), this);
    RadioButtonNom->setObjectName(QStringLiteral("RadioButtonNom"));
    RadioButtonPolice->setChecked(true);
    EditRech = new QLineEdit(this);
    EditRech->setObjectName(QStringLiteral("EditRech"));
    ButtonPlusProche = button(QStringLiteral("ButtonPlusProche"), QStringLiteral("le + proche"), this);
    // Policy is the initial mode, and "le + proche" is enabled only in Name mode.
    ButtonPlusProche->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButtonPolice);
    layout->addWidget(RadioButtonClient);
    layout->addWidget(RadioButtonNom);
    auto *line = new QHBoxLayout;
    line->addWidget(EditRech);
    line->addWidget(ButtonPlusProche);
    layout->addLayout(line);
    for (QRadioButton *r : {RadioButtonPolice, RadioButtonClient, RadioButtonNom})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires both for the button being unchecked and for the one being checked.
            // Returning on false makes the handler run once per mode change.
            if (!on)
                return;
            ButtonPlusProche->setEnabled(mode() == Mode::Name);
            if (modeChanged)
                modeChanged(mode());
            EditRech->setFocus();
        });
    // textEdited fires only on user edits, not on setText, so programmatic changes to the field
    // start no search.
    connect(EditRech, &QLineEdit::textEdited, this, [this] { search(false); });
    connect(ButtonPlusProche, &QPushButton::clicked, this, [this] { search(true); });
}

TRechQuitermDlg::Mode TRechQuitermDlg::mode() const
{
    if (RadioButtonClient->isChecked())
        return Mode::Client;
    if (RadioButtonNom->isChecked())
        return Mode::Name;
    // Policy is the fallback when neither other button is checked.
    return Mode::Policy;
}

void TRechQuitermDlg::search(bool nearest)
{
    // Blank text, or no locate callback, does nothing.
    if (EditRech->text().trimmed().isEmpty() || !locate)
        return;
    // On success the dialog is hidden rather than closed, so its mode and text remain when it is
    // shown again.
    if (locate(mode(), EditRech->text().trimmed(), nearest))
        hide();
}

}  // namespace terms::ui
