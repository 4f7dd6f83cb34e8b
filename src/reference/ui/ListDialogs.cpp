/*
 * Maintenance dialogs for the reference lists: a generic grid dialog over one code table, built by
 * one factory per list, a company contacts dialog, and a form for the firm's identity row. Every
 * dialog checks in exec() that the current user may maintain lists. The show functions build a
 * dialog, take ownership of it and run it modally. On closing, each dialog writes its pending
 * edits and the list dialogs remove inserted rows left untouched. Each dialog owns its cursors,
 * and each destructor deletes the widgets bound to them before the cursors are released.
 */
#include "reference/ui/ListDialogs.h"

#include "firm/Session.h"
#include "reference/CodeTables.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reference {

namespace {

// Access is checked where the dialog opens, whatever opened it.
bool refusedToUser()
{
    // Uses the session's current user; on refusal the message is shown here, so callers only
    // return.
    if (mayMaintainLists(firm::session().currentUser))
        return false;
    showError(listsRefusedMessage());
    return true;
}

template <typename Dialog>
bool showModal(Dialog *dialog)
{
    // Ownership is taken before the check, so a refused dialog is deleted too. The result is true
    // whenever the dialog was shown, whatever button closed it; exec() repeats the check for
    // dialogs run without this helper.
    std::unique_ptr<Dialog> owned(dialog);
    if (refusedToUser())
        return false;
    owned->exec();
    return true;
}

}  // namespace

// --- CodeListDlg -----------------------------------------------------------------------

CodeListDlg::CodeListDlg(store::Database &db, const Definition &definition, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(definition.objectName);
    setWindowTitle(definition.caption);

    m_table = std::make_unique<store::Table>(db, definition.database, definition.table);
    m_table->setIndexName(definition.order);
    // Every post of this cursor, from the grid or the navigator, meets the duplicate-code check.
    guardUniqueCodes(*m_table);
    m_table->open();

    m_grid = new RecordGrid(*m_table, definition.columns, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_navigator = new Navigator(*m_table, Navigator::All, this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    // A row inserted by the navigator goes straight into cell editing.
    connect(m_navigator, &Navigator::inserted, m_grid, &RecordGrid::editCurrentRow);

    m_close = new QPushButton(definition.closeCaption, this);
    m_close->setObjectName(QStringLiteral("Button") + definition.closeCaption);
    // Return validates a cell of the grid; it must not close the dialog as well.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_navigator);
    bottom->addStretch(1);
    bottom->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    // At least 360 pixels wide, otherwise the grid's natural width plus 24 for margins; the height
    // is fixed at 380.
    resize(std::max(360, m_grid->naturalWidth() + 24), 380);
}

CodeListDlg::~CodeListDlg()
{
    // The grid and the navigator work on the table: they go first.
    delete m_grid;
    delete m_navigator;
}

int CodeListDlg::exec()
{
    // A refused user gets Rejected without the dialog being shown.
    if (refusedToUser()) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void CodeListDlg::done(int result)
{
    // The cell being edited goes into the row first, so checkBrowse judges it. A StoreError from
    // it cancels the row's pending change and shows the message, and the dialog still closes.
    m_grid->commitPendingEdit();
    try {
        m_table->checkBrowse();
    } catch (const store::StoreError &e) {
        m_table->cancel();
        showError(e.text());
    }
    // This runs after the current row is settled: inserted rows still holding their inserted
    // values are deleted; rows filled in meanwhile stay.
    m_navigator->discardUntouchedNewRows();
    QDialog::done(result);
    // onClosed runs on every way of closing, after the dialog result is set.
    if (onClosed)
        onClosed();
}

CodeListDlg *CodeListDlg::clientTitles(store::Database &db, QWidget *parent)
{
    return new CodeListDlg(db,
                           {QStringLiteral("TitresDlg"), QStringLiteral("Titres possibles des clients"),
                            QStringLiteral("codes"), QStringLiteral("TITRES"), QStringLiteral("CODE"),
                            {{QStringLiteral("CODE"), QStringLiteral("Titre"), 70},
                             {QStringLiteral("LIBELLE"), QStringLiteral("Description"), 260}}},
                           parent);
}

CodeListDlg *CodeListDlg::products(store::Database &db, QWidget *parent)
{
    // The lambdas hold the database by pointer and fetch the codes when called, not when the
    // dialog is built.
    store::Database *database = &db;
    GridColumn family{QStringLiteral("FAMILLE"), QStringLiteral("Famille"), 80};
    family.choices = [database] {
        return listCodes(*database, QStringLiteral("codes_cab"), QStringLiteral("FAMILLE_PRODUITS"));
    };
    GridColumn company{QStringLiteral("CODE_CIE"), QStringLiteral("Code Cie"), 70};
    company.choices = [database] { return listCodes(*database, QStringLiteral("codes_cab"), QStringLiteral("CIES")); };
    // The dialog has a cursor of its own: whatever filter the policy window keeps on
    // its products is left alone, and every product is listed here.
    auto *dialog = new CodeListDlg(db,
                                   {QStringLiteral("ProduitsDlg"), QStringLiteral("Liste des produits"),
                                    QStringLiteral("codes_cab"), QStringLiteral("PRODUITS"), QStringLiteral("CODE"),
                                    {{QStringLiteral("CODE"), QStringLiteral("Code"), 70},
                                     {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 200},
                                     family,
                                     company,
                                     {QStringLiteral("ENCAISSEMENT"), QStringLiteral("Enc."), 40},
                                     {QStringLiteral("GARANTIES"), QStringLiteral("Garanties"), 180},
                                     {QStringLiteral("OBS"), QStringLiteral("Observations"), 180}}},
                                   parent);
    return dialog;
}

CodeListDlg *CodeListDlg::productFamilies(store::Database &db, QWidget *parent)
{
    return new CodeListDlg(db,
                           {QStringLiteral("FamillesProduitsDlg"), QStringLiteral("Liste des familles de produits"),
                            QStringLiteral("codes_cab"), QStringLiteral("FAMILLE_PRODUITS"), QStringLiteral("CODE"),
                            {{QStringLiteral("CODE"), QStringLiteral("Code"), 80},
                             {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 240},
                             {QStringLiteral("FRAIS_ECH"), QStringLiteral("FRAIS DOSSIER"), 110}}},
                           parent);
}

CodeListDlg *CodeListDlg::miscCodes(store::Database &db, QWidget *parent)
{
    auto *dialog = new CodeListDlg(db,
                                   {QStringLiteral("CodesDiversDlg"), QStringLiteral("Codes Divers"),
                                    QStringLiteral("configuration"), QStringLiteral("PARAMETRES"),
                                    QStringLiteral("TABLENAME"),
                                    {{QStringLiteral("TABLENAME"), QStringLiteral("Fichier"), 120},
                                     {QStringLiteral("CODE"), QStringLiteral("Code"), 80},
                                     {QStringLiteral("LIBELLE"), QStringLiteral("Libellé"), 260}},
                                    QStringLiteral("Fermer")},
                                   parent);
    // A new code goes into the list of the row it was added from.
    store::Table *table = &dialog->table();
    // The shared string links the two navigator hooks. beforeAction notes the TABLENAME of the row
    // current before an action, and fillNewRow copies it into the inserted row. Inserting from a
    // row of list A gives a new row in list A; from an empty table TABLENAME stays empty.
    auto lastList = std::make_shared<QString>();
    dialog->navigator()->beforeAction = [table, lastList] {
        *lastList = table->recNo() >= 0 ? table->text(QStringLiteral("TABLENAME")) : QString();
    };
    dialog->navigator()->fillNewRow = [lastList](store::Table &t) {
        if (!lastList->isEmpty())
            t.setValue(QStringLiteral("TABLENAME"), *lastList);
    };
    return dialog;
}

CodeListDlg *CodeListDlg::introducers(store::Database &db, QWidget *parent)
{
    GridColumn rate{QStringLiteral("POURCENTAGE"), QStringLiteral("Taux"), 70};
    // POURCENTAGE holds a fraction of the commission; the column is flagged as a percentage for
    // the grid.
    rate.percent = true;
    return new CodeListDlg(db,
                           {QStringLiteral("ApporteursDlg"), QStringLiteral("Liste des apporteurs"),
                            QStringLiteral("polices"), QStringLiteral("APPORTEURS"), QStringLiteral("ORD_CODE"),
                            {{QStringLiteral("CODE"), QStringLiteral("Code"), 110},
                             {QStringLiteral("LIBELLE"), QStringLiteral("Nom"), 220},
                             rate,
                             {QStringLiteral("NB_RETROCESSION"), QStringLiteral("Nb Retro."), 70}}},
                           parent);
}

bool showClientTitles(store::Database &db, QWidget *parent)
{
    return showModal(CodeListDlg::clientTitles(db, parent));
}

bool showProducts(store::Database &db, QWidget *parent, const std::function<void()> &changed)
{
    CodeListDlg *dialog = CodeListDlg::products(db, parent);
    // The callback runs when the dialog closes; a refused user never reaches it.
    dialog->onClosed = changed;
    return showModal(dialog);
}

bool showProductFamilies(store::Database &db, QWidget *parent, const std::function<void()> &changed)
{
    CodeListDlg *dialog = CodeListDlg::productFamilies(db, parent);
    dialog->onClosed = changed;
    return showModal(dialog);
}

bool showMiscCodes(store::Database &db, QWidget *parent) { return showModal(CodeListDlg::miscCodes(db, parent)); }

bool showIntroducers(store::Database &db, QWidget *parent)
{
    return showModal(CodeListDlg::introducers(db, parent));
}

bool showCompanyContacts(store::Database &db, QWidget *parent, const QString &companyCode)
{
    // companyCode selects the company the dialog opens on.
    return showModal(new CompanyContactsDlg(db, companyCode, parent));
}

bool showFirmParameters(store::Database &db, QWidget *parent)
{
    return showModal(new FirmParametersDlg(db, parent));
}

// --- CompanyContactsDlg ----------------------------------------------------------------

CompanyContactsDlg::CompanyContactsDlg(store::Database &db, const QString &companyCode, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ContactsCiesDlg"));
    setWindowTitle(QStringLiteral("Contacts des compagnies"));

    m_companies = std::make_unique<store::Table>(db, QStringLiteral("codes_cab"), QStringLiteral("CIES"));
    m_companies->setIndexName(QStringLiteral("CODE"));
    m_companies->open();
    // A blank code, or one locate() does not find, leaves the companies cursor where open() put
    // it.
    if (!companyCode.trimmed().isEmpty())
        m_companies->locate(QStringLiteral("CODE"), companyCode.trimmed(), store::Table::CaseInsensitive);

    m_contacts = std::make_unique<store::Table>(db, QStringLiteral("codes_cab"), QStringLiteral("CONTACTS_CIES"));
    m_contacts->setIndexName(QStringLiteral("CODE_CIE;NOM;PRENOM"));
    // Contacts follow the current company through CODE_CIE; the index starts with CODE_CIE, so one
    // company's contacts are ordered by NOM, then PRENOM.
    m_contacts->setMaster(m_companies.get(), QStringLiteral("CODE"), QStringLiteral("CODE_CIE"));
    m_contacts->open();

    m_companyName = new QLineEdit(this);
    m_companyName->setObjectName(QStringLiteral("EditCompagnie"));
    m_companyName->setReadOnly(true);
    m_companyNavigator = new Navigator(*m_companies, Navigator::Moves, this);
    m_companyNavigator->setObjectName(QStringLiteral("NavigatorCompagnies"));

    m_grid = new RecordGrid(*m_contacts,
                            {{QStringLiteral("NOM"), QStringLiteral("Nom"), 120},
                             {QStringLiteral("PRENOM"), QStringLiteral("Prénom"), 100},
                             {QStringLiteral("FONCTION"), QStringLiteral("Fonction"), 110},
                             {QStringLiteral("TEL"), QStringLiteral("Tél"), 90},
                             {QStringLiteral("FAX"), QStringLiteral("Fax"), 90},
                             {QStringLiteral("MAIL"), QStringLiteral("E-Mail"), 160}},
                            this);
    m_grid->setObjectName(QStringLiteral("GridContacts"));
    // The grid only selects; the boxes below edit the current contact.
    m_grid->setReadOnly(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);

    m_binder = new FieldBinder(*m_contacts, FieldBinder::Mode::PostEachField, this);
    auto *boxes = new QGridLayout;
    struct Box {
        const char *field;
        QString caption;
        int row, column;
    };
    const Box boxList[] = {
        {"NOM", QStringLiteral("Nom"), 0, 0},          {"PRENOM", QStringLiteral("Prénom"), 0, 2},
        {"FONCTION", QStringLiteral("Fonction"), 1, 0}, {"ADR1", QStringLiteral("Adresse"), 2, 0},
        {"ADR2", QStringLiteral("Adresse 2"), 3, 0},   {"CP", QStringLiteral("Code postal"), 4, 0},
        {"VILLE", QStringLiteral("Ville"), 4, 2},      {"TEL", QStringLiteral("Tél"), 5, 0},
        {"FAX", QStringLiteral("Fax"), 5, 2},          {"MAIL", QStringLiteral("email"), 6, 0},
    };
    for (const Box &b : boxList) {
        auto *edit = new QLineEdit(this);
        const QString field = QLatin1String(b.field);
        edit->setObjectName(QStringLiteral("Edit") + field);
        auto *label = new QLabel(b.caption, this);
        label->setBuddy(edit);
        // Wide boxes span three grid columns: ADR1 fills columns 1 to 3, while NOM in column 1 and
        // PRENOM in column 3 share a row.
        const bool wide = field == QLatin1String("ADR1") || field == QLatin1String("ADR2")
                          || field == QLatin1String("MAIL") || field == QLatin1String("FONCTION");
        boxes->addWidget(label, b.row, b.column);
        boxes->addWidget(edit, b.row, b.column + 1, 1, wide ? 3 : 1);
        m_binder->bind(edit, field);
        m_boxes.insert(field, edit);
    }
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("EditNOTES"));
    m_notes->setTabChangesFocus(true);
    m_notes->setMaximumHeight(80);
    auto *notesLabel = new QLabel(QStringLiteral("Commentaire"), this);
    boxes->addWidget(notesLabel, 7, 0, Qt::AlignTop);
    boxes->addWidget(m_notes, 7, 1, 1, 3);
    m_binder->bind(m_notes, QStringLiteral("NOTES"));

    m_contactNavigator = new Navigator(*m_contacts, Navigator::Insert | Navigator::Delete, this);
    m_contactNavigator->setObjectName(QStringLiteral("NavigatorContacts"));
    // Text still in a box is written into the contact before either navigator moves, inserts or
    // deletes, so it is not lost when the row changes.
    m_contactNavigator->beforeAction = [this] { m_binder->writePending(); };
    m_companyNavigator->beforeAction = [this] { m_binder->writePending(); };
    connect(m_contactNavigator, &Navigator::inserted, this, [this] {
        // After an insert, typing starts in the name box.
        m_boxes.value(QStringLiteral("NOM"))->setFocus(Qt::OtherFocusReason);
    });

    auto *exit = new QPushButton(QStringLiteral("Sortie"), this);
    exit->setObjectName(QStringLiteral("ButtonSortie"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Compagnie"), this));
    top->addWidget(m_companyName, 1);
    top->addWidget(m_companyNavigator);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_contactNavigator);
    bottom->addStretch(1);
    bottom->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(boxes);
    layout->addLayout(bottom);
    resize(std::max(620, m_grid->naturalWidth() + 24), 520);

    // Each company change refreshes the name and the contact buttons; the direct call sets them
    // for the starting company before the boxes load.
    connect(m_companies.get(), &store::Table::currentChanged, this, &CompanyContactsDlg::showCompany);
    showCompany();
    m_binder->load();
}

CompanyContactsDlg::~CompanyContactsDlg()
{
    // What works on the tables goes before them.
    delete m_binder;
    delete m_grid;
    delete m_contactNavigator;
    delete m_companyNavigator;
    // The contacts follow the companies only while the dialog is shown.
    m_contacts->clearMaster();
}

QLineEdit *CompanyContactsDlg::box(const QString &field) const { return m_boxes.value(field); }

void CompanyContactsDlg::showCompany()
{
    const bool hasCompany = m_companies->recNo() >= 0;
    m_companyName->setText(hasCompany ? m_companies->text(QStringLiteral("LIBELLE")) : QString());
    // With no company current, inserting and deleting contacts is switched off.
    m_contactNavigator->setEditingEnabled(hasCompany);
}

int CompanyContactsDlg::exec()
{
    if (refusedToUser()) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void CompanyContactsDlg::done(int result)
{
    // Typed text reaches the row before untouched new rows are judged; otherwise a new contact
    // with only a typed name would still match its inserted values and be deleted.
    m_binder->writePending();
    m_contactNavigator->discardUntouchedNewRows();
    QDialog::done(result);
}

// --- FirmParametersDlg -----------------------------------------------------------------

FirmParametersDlg::FirmParametersDlg(store::Database &db, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ParametresCabinetDlg"));
    setWindowTitle(QStringLiteral("Paramètres du Cabinet"));

    // The firm's single INFOS_CAB row; KeepUntilPosted keeps edits pending until "Valider" posts
    // them.
    m_firm = std::make_unique<store::Table>(db, QStringLiteral("codes_cab"), QStringLiteral("INFOS_CAB"));
    m_firm->setIndexName(QStringLiteral("NUM_SERIE"));
    m_firm->open();
    m_binder = new FieldBinder(*m_firm, FieldBinder::Mode::KeepUntilPosted, this);

    auto makeBox = [this](const char *field) {
        auto *edit = new QLineEdit(this);
        const QString name = QLatin1String(field);
        edit->setObjectName(QStringLiteral("Edit") + name);
        m_binder->bind(edit, name);
        m_boxes.insert(name, edit);
        return edit;
    };
    auto *form = new QGridLayout;
    int row = 0;
    auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addWidget(label, row, 0);
        form->addWidget(field, row, 1, 1, 2);
        ++row;
    };
    addRow(QStringLiteral("Nom"), makeBox("NOM"));
    addRow(QStringLiteral("Adresse"), makeBox("ADRESSE1"));
    // The second address line has no label of its own and sits under the first in the field
    // columns.
    form->addWidget(makeBox("ADRESSE2"), row++, 1, 1, 2);
    addRow(QStringLiteral("Code Postal"), makeBox("CP"));
    addRow(QStringLiteral("Ville"), makeBox("VILLE"));
    addRow(QStringLiteral("Téléphone"), makeBox("TEL"));
    addRow(QStringLiteral("Fax"), makeBox("FAX"));
    addRow(QStringLiteral("E-mail"), makeBox("EMAIL"));
    addRow(QStringLiteral("Site Web"), makeBox("SITE_WEB"));
    QLineEdit *delay = makeBox("DELAI_PAIEMENT");
    delay->setMaximumWidth(60);
    auto *delayLabel = new QLabel(QStringLiteral("Délai paiement"), this);
    delayLabel->setBuddy(delay);
    form->addWidget(delayLabel, row, 0);
    form->addWidget(delay, row, 1);
    form->addWidget(new QLabel(QStringLiteral("jours"), this), row, 2);
    // Column 2 takes the spare width, so the short delay box stays 60 pixels with "jours" beside
    // it.
    form->setColumnStretch(2, 1);

    m_validate = new QPushButton(QStringLiteral("Valider"), this);
    m_validate->setObjectName(QStringLiteral("ButtonValider"));
    m_validate->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    m_cancel->setAutoDefault(false);
    connect(m_validate, &QPushButton::clicked, this, &FirmParametersDlg::validateClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_validate);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    m_binder->load();
}

FirmParametersDlg::~FirmParametersDlg() { delete m_binder; }

int FirmParametersDlg::exec()
{
    if (refusedToUser()) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void FirmParametersDlg::validateClicked()
{
    try {
        // In Browse state nothing was changed, so the dialog accepts without posting.
        if (m_firm->state() != store::Table::State::Browse)
            m_firm->post();
    } catch (const store::StoreError &e) {
        // The row as stored now is shown again; the dialog stays open.
        m_firm->cancel();
        m_binder->load();
        showError(e.text());
        return;
    }
    accept();
}

void FirmParametersDlg::done(int result)
{
    // Whatever is still pending when the dialog closes otherwise is dropped.
    m_firm->cancel();
    QDialog::done(result);
}

}  // namespace reference
