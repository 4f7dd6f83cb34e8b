/*
 * Builds the client window: a grid of controls bound to the clients table, three record grids for
 * contacts, permits and availabilities, and the upper and lower page sets, then wires table
 * signals to checks. An edit fires the table's fieldChanged, and clientFieldChanged queues the
 * matching check (code, address, second names or link number) for the next event-loop turn.
 * m_checking is set while a check or dialog writes to a table, so those writes do not start
 * another check. Number and name changes go through a ClickToEditField: confirm asks first, then
 * apply posts the row, runs the routine and refreshes the table.
 */
#include "clients/ui/ClientPage.h"

#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "clients/ui/ClientCommands.h"
#include "clients/ui/ClientLowerPages.h"
#include "clients/ui/ClientUpperPages.h"
#include "clients/ui/GridChoices.h"
#include "controls/ClickToEditField.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/KestPanel.h"
#include "firm/DataModules.h"
#include "firm/Session.h"
#include "reference/CodeTables.h"
#include "reference/ui/CodePickerDlg.h"
#include "reference/ui/PostalCodesDlg.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace clients::ui {

// Default handler for sendMail. It is a static, assignable function, so another handler can be put
// in its place; sendMail calls it only while it is set.
std::function<void(const QUrl &)> TMDIChildClients::openUrl = [](const QUrl &url) {
    QDesktopServices::openUrl(url);
};

namespace {

// The town and postal-code field names are used by the edits, by the dispatch in
// clientFieldChanged and by the AddressFields given to the postal-code routines, so all of these
// must use the same names.
const QString kTown = QStringLiteral("VILLE");
const QString kCode = QStringLiteral("CODE_POSTAL");

// Gives the control the objectName "DB" + field, which control() finds with findChild. It returns
// the same pointer, so it can wrap a new-expression inline.
template <typename Control>
Control *named(Control *control, const QString &field)
{
    control->setObjectName(QStringLiteral("DB") + field);
    return control;
}

// A control that is shown but never typed in: it keeps out of the access rule.
void fixedReadOnly(controls::DataControl *control)
{
    control->widget()->setProperty("tag", 1);
    control->setDataReadOnly(true);
}

}  // namespace

// Each sort order pairs a display name with a field list separated by semicolons. "Nom client"
// sorts on NOM then PRENOM. The window starts in "N° client" order.
TMDIChildClients::TMDIChildClients(clients::TDataModuleClients &module, QWidget *parent)
    : ModeWindow(QStringLiteral("Clients"), parent), m_module(module)
{
    setObjectName(QStringLiteral("MDIChildClients"));
    setMode(firm::ActiveMode::Clients);
    setMainTable(&module.clients());
    searchFields = {QStringLiteral("Nom client"), QStringLiteral("N° client"), QStringLiteral("N° police"),
                    QStringLiteral("Risque")};
    searchField = QStringLiteral("Nom client");
    sortOrders = {{QStringLiteral("Nom client"), QStringLiteral("NOM;PRENOM")},
                  {QStringLiteral("N° client"), QStringLiteral("NUM_CLIENT")},
                  {QStringLiteral("Ville"), QStringLiteral("VILLE")},
                  {QStringLiteral("Code postal"), QStringLiteral("CODE_POSTAL")},
                  {QStringLiteral("Profession"), QStringLiteral("PROFESSION")}};
    currentOrder = QStringLiteral("N° client");
    indexFields = QStringLiteral("NUM_CLIENT");
    // With no current DataModules, m_postalCodes stays null; postalDialog then returns null and
    // both the "CP - Ville" label and the address check do nothing.
    if (firm::DataModules *modules = firm::DataModules::current())
        m_postalCodes = &modules->postalCodes();
    // build must run before applyAccess, which dereferences m_lowerPages and m_upperPages, and
    // these are created in build.
    build();
    applyAccess();
}

TMDIChildClients::~TMDIChildClients() = default;

void TMDIChildClients::build()
{
    store::Table *clients = &m_module.clients();
    auto *top = new controls::TKestPanel(this);
    top->setObjectName(QStringLiteral("PanelHaut"));
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    // A label given onClick is underlined, shows a pointing cursor, takes this window as its event
    // filter and is recorded in m_clickableLabels. eventFilter finds the label in that list to run
    // the action. Without onClick it is a plain label.
    const auto label = [this, grid](const QString &text, int row, int column, std::function<void()> onClick = {}) {
        auto *l = new QLabel(text, this);
        grid->addWidget(l, row, column);
        if (onClick) {
            l->setCursor(Qt::PointingHandCursor);
            QFont f = l->font();
            f.setUnderline(true);
            l->setFont(f);
            l->installEventFilter(this);
            m_clickableLabels.append({l, std::move(onClick)});
        }
        return l;
    };
    const auto edit = [this, clients](const QString &field) {
        return named(new controls::TDBEditKest(clients, field, this), field);
    };
    // The fields the client file keeps in upper case.
    const auto upperEdit = [edit](const QString &field) {
        auto *e = edit(field);
        e->setCharCase(controls::CharCase::Upper);
        return e;
    };
    const auto date = [this, clients](const QString &field) {
        return named(new controls::DbDateEdit(clients, field, this), field);
    };
    // items are the shown choices and values the matching stored values. With no values, the
    // choice is left to setChoices.
    const auto combo = [this, clients](const QString &field, const QStringList &items,
                                       const QStringList &values = {}) {
        auto *c = named(new controls::TDBComboBoxKest(clients, field, this), field);
        c->setChoices(items, values);
        return c;
    };

    // Row 0: number, link, dates and who entered and follows the file.
    label(QStringLiteral("N° Client"), 0, 0);
    auto *number = edit(QStringLiteral("NUM_CLIENT"));
    fixedReadOnly(number);
    m_numberField = new controls::ClickToEditField(number, this);
    // The short-circuit means no question is asked, and the box does not open, while the table has
    // no client row.
    m_numberField->confirm = [this] {
        return !m_module.clients().isEmpty() && clients::ui::confirmClientNumberChange(this);
    };
    // Unlike the name fields, the number field hands the text shown when the box opened to
    // renumber, and that text names the client.
    m_numberField->apply = [this](const QString &old, const QString &typed) { renumber(old, typed); };
    grid->addWidget(m_numberField, 0, 1);
    label(QStringLiteral("Liaison"), 0, 2);
    grid->addWidget(edit(QStringLiteral("NUM_CLI_LIE")), 0, 3);
    label(QStringLiteral("Entré le"), 0, 4);
    grid->addWidget(date(QStringLiteral("DATE_ENTREE")), 0, 5);
    label(QStringLiteral("Modifié le"), 0, 6);
    auto *modified = date(QStringLiteral("DATE_MODIF"));
    fixedReadOnly(modified);
    grid->addWidget(modified, 0, 7);

    label(QStringLiteral("Saisi Par"), 1, 0);
    auto *enteredBy = edit(QStringLiteral("SAISI_PAR"));
    fixedReadOnly(enteredBy);
    grid->addWidget(enteredBy, 1, 1);
    label(QStringLiteral("Suivi Par"), 1, 2);
    grid->addWidget(edit(QStringLiteral("SUIVI_PAR")), 1, 3);
    label(QStringLiteral("Sél."), 1, 4);
    grid->addWidget(named(new controls::DbCheckBox(clients, QStringLiteral("SELECTION"), QString(), this),
                          QStringLiteral("SELECTION")), 1, 5);
    label(QStringLiteral("dossier"), 1, 6);
    grid->addWidget(edit(QStringLiteral("NUM_DOSSIER")), 1, 7);

    // Rows 2-3: the names.
    const QStringList titles = reference::listCodes(m_module.database(), QStringLiteral("codes"), QStringLiteral("TITRES"));
    label(QStringLiteral("Titre"), 2, 0, [this] { openPicker(reference::CodeList::Titles, QStringLiteral("TITRE")); });
    auto *title = combo(QStringLiteral("TITRE"), titles);
    title->setCharCase(controls::CharCase::Upper);
    grid->addWidget(title, 2, 1);
    label(QStringLiteral("Nom"), 2, 2);
    auto *name = edit(QStringLiteral("NOM"));
    fixedReadOnly(name);
    // NOM and PRENOM are shown read-only; they change only through makeNameField's confirm/apply
    // pair and the rename routine.
    m_nameField = makeNameField(name, clients::ui::ClientNameField::Nom);
    grid->addWidget(m_nameField, 2, 3, 1, 3);
    label(QStringLiteral("Prénom"), 2, 6);
    auto *firstName = edit(QStringLiteral("PRENOM"));
    fixedReadOnly(firstName);
    m_firstNameField = makeNameField(firstName, clients::ui::ClientNameField::Prenom);
    grid->addWidget(m_firstNameField, 2, 7);

    label(QStringLiteral("Titre2"), 3, 0, [this] { openPicker(reference::CodeList::Titles, QStringLiteral("TITRE2")); });
    auto *title2 = combo(QStringLiteral("TITRE2"), titles);
    title2->setCharCase(controls::CharCase::Upper);
    grid->addWidget(title2, 3, 1);
    label(QStringLiteral("Nom2"), 3, 2);
    // NOM2 and PRENOM2 are typed directly. Their fieldChanged leads to secondNamesTyped, which
    // carries them to the policies.
    grid->addWidget(upperEdit(QStringLiteral("NOM2")), 3, 3, 1, 3);
    label(QStringLiteral("Prénom2"), 3, 6);
    grid->addWidget(upperEdit(QStringLiteral("PRENOM2")), 3, 7);

    // Rows 4-5: the address.
    label(QStringLiteral("Adresse"), 4, 0);
    grid->addWidget(upperEdit(QStringLiteral("ADRESSE1")), 4, 1, 1, 3);
    grid->addWidget(upperEdit(QStringLiteral("ADRESSE2")), 4, 4, 1, 4);
    label(QStringLiteral("CP - Ville"), 5, 0, [this] { openPostalCodes(); });
    // The postal-code edit keeps the case typed, while the town is forced to upper case. A change
    // to either starts checkAddress.
    grid->addWidget(edit(kCode), 5, 1);
    grid->addWidget(upperEdit(kTown), 5, 2, 1, 4);
    label(QStringLiteral("Pays"), 5, 6, [this] { openPicker(reference::CodeList::Countries, QStringLiteral("PAYS")); });
    auto *country = edit(QStringLiteral("PAYS"));
    country->setCharCase(controls::CharCase::Upper);
    grid->addWidget(country, 5, 7);

    // Rows 6-7: the person.
    label(QStringLiteral("Sexe"), 6, 0);
    grid->addWidget(combo(QStringLiteral("SEXE"), {QStringLiteral("M"), QStringLiteral("F")}), 6, 1);
    label(QStringLiteral("Sit F."), 6, 2);
    grid->addWidget(combo(QStringLiteral("SIT_FAMILLE"), {QStringLiteral("?"), QStringLiteral("C"), QStringLiteral("M"),
                                                          QStringLiteral("D"), QStringLiteral("V")}), 6, 3);
    label(QStringLiteral("Enfants"), 6, 4);
    QStringList children;
    for (int i = 0; i <= 9; ++i)
        children << QString::number(i);
    // childValues is copied before ">9" is appended, so both lists hold 11 entries aligned by
    // index. "0".."9" store themselves, and ">9" stores "10".
    QStringList childValues = children;
    children << QStringLiteral(">9");
    childValues << QStringLiteral("10");
    grid->addWidget(combo(QStringLiteral("ENFANTS"), children, childValues), 6, 5);
    label(QStringLiteral("Né(e) le"), 6, 6);
    grid->addWidget(date(QStringLiteral("NE_LE")), 6, 7);

    label(QStringLiteral("Profession"), 7, 0);
    grid->addWidget(upperEdit(QStringLiteral("PROFESSION")), 7, 1);
    label(QStringLiteral("CSP"), 7, 2);
    grid->addWidget(edit(QStringLiteral("CSP")), 7, 3);
    label(QStringLiteral("Régime"), 7, 4);
    grid->addWidget(combo(QStringLiteral("REGIME_SOC"), {QStringLiteral("?"), QStringLiteral("TNS"), QStringLiteral("SS"),
                                                         QStringLiteral("NA")}), 7, 5);
    label(QStringLiteral("Cat. prof."), 7, 6);
    grid->addWidget(upperEdit(QStringLiteral("CAT_PROF")), 7, 7);

    auto *notes = named(new controls::DbRichEdit(clients, QStringLiteral("NOTES"), this), QStringLiteral("NOTES"));
    notes->setMaximumHeight(44);
    label(QStringLiteral("Notes"), 8, 0);
    grid->addWidget(notes, 8, 1, 1, 7);

    // The means of contact, permits and availabilities.
    auto *details = new QHBoxLayout;
    details->setSpacing(4);
    auto *contactBox = new QVBoxLayout;
    // Each column spec gives the field, the header text and a width. installGridChoices and
    // watchGridCodes find columns again by field name, not by position.
    m_contacts = new controls::DbRecordGrid(&m_module.contact(),
                                            {{QStringLiteral("TYPE_CONTACT"), QStringLiteral("Type"), 50},
                                             {QStringLiteral("NOM"), QStringLiteral("Nom"), 60},
                                             {QStringLiteral("NUM_ADR"), QStringLiteral("Numéro / Adresse"), 120}},
                                            this);
    m_contacts->setObjectName(QStringLiteral("GridContacts"));
    contactBox->addWidget(m_contacts);
    m_mail = new QPushButton(QStringLiteral("Envoyer un mail"), this);
    m_mail->setObjectName(QStringLiteral("ButtonMail"));
    contactBox->addWidget(m_mail);
    // Stretch factors 3, 3, 2 and 5 split the middle row among contacts, permits, availabilities
    // and the upper pages.
    details->addLayout(contactBox, 3);

    m_permits = new controls::DbRecordGrid(&m_module.permis(),
                                           {{QStringLiteral("DATE_PERMIS"), QStringLiteral("Date"), 70},
                                            {QStringLiteral("NUM_PERMIS"), QStringLiteral("Numéro"), 70},
                                            {QStringLiteral("CAT_PERMIS"), QStringLiteral("Cat."), 35},
                                            {QStringLiteral("PREFECTURE"), QStringLiteral("Préfecture"), 70}},
                                           this);
    m_permits->setObjectName(QStringLiteral("GridPermis"));
    details->addWidget(m_permits, 3);

    m_availabilities = new controls::DbRecordGrid(&m_module.disponibilites(),
                                                  {{QStringLiteral("DISPO_J"), QStringLiteral("Jour"), 60},
                                                   {QStringLiteral("DISPO_H1"), QStringLiteral("De"), 40},
                                                   {QStringLiteral("DISPO_H2"), QStringLiteral("A"), 40},
                                                   {QStringLiteral("LIEU"), QStringLiteral("Lieu"), 60}},
                                                  this);
    m_availabilities->setObjectName(QStringLiteral("GridDisponibilites"));
    details->addWidget(m_availabilities, 2);
    m_upperPages = new ClientUpperPages(m_module, this);
    details->addWidget(m_upperPages, 5);

    // The client's pages.
    m_lower = new controls::TKestPanel(this);
    m_lower->setObjectName(QStringLiteral("PanelPagesClients"));
    m_lower->setMinimumHeight(60);
    m_lowerPages = new ClientLowerPages(m_module, m_lower);
    auto *lowerLayout = new QVBoxLayout(m_lower);
    lowerLayout->setContentsMargins(2, 2, 2, 2);
    lowerLayout->addWidget(m_lowerPages);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(top);
    // The top panel takes no stretch; spare height goes 2 to 3 between the middle row and the
    // lower pages.
    layout->addLayout(details, 2);
    layout->addWidget(m_lower, 3);

    f12Control = title;

    connect(m_mail, &QPushButton::clicked, this, &TMDIChildClients::sendMail);
    store::Table &contact = m_module.contact();
    // Moving to another contact, changing the rows, or editing a field such as TYPE_CONTACT can
    // each change whether the current contact is a mail contact.
    connect(&contact, &store::Table::currentChanged, this, &TMDIChildClients::updateMailButton);
    connect(&contact, &store::Table::rowsChanged, this, &TMDIChildClients::updateMailButton);
    connect(&contact, &store::Table::fieldChanged, this, &TMDIChildClients::updateMailButton);
    connect(clients, &store::Table::fieldChanged, this, &TMDIChildClients::clientFieldChanged);
    // Must run before watchGridCodes. That function connects only the delegates that exist when it
    // is called, so the ChoiceDelegates installed here on TYPE_CONTACT and CAT_PERMIS get watched
    // as well.
    installGridChoices();
    watchGridCodes(m_contacts, QStringLiteral("TYPE_CONTACT"), reference::CodeList::ContactTypes);
    watchGridCodes(m_permits, QStringLiteral("CAT_PERMIS"), reference::CodeList::PermitCategories);
    // Sets the button for the contact that is already current, since no signal has fired yet.
    updateMailButton();

    connect(m_upperPages, &ClientUpperPages::detailModeRequested, this, &TMDIChildClients::detailModeRequested);
    connect(m_lowerPages, &ClientLowerPages::policyRequested, this, &TMDIChildClients::policyRequested);
    connect(m_lowerPages, &ClientLowerPages::newPolicyRequested, this, &TMDIChildClients::newPolicyRequested);
    connect(clients, &store::Table::currentChanged, this, &TMDIChildClients::followClient);
    // Shows the client that is already current, before any currentChanged arrives.
    followClient();
}

// The lower pages follow the client shown; the upper pages follow it through the client
// file's own cursors.
void TMDIChildClients::followClient()
{
    // While the session's maintenanceInProgress is set, the lower pages are not moved to the new
    // client.
    if (firm::session().maintenanceInProgress)
        return;
    m_lowerPages->showClient();
}

// Contact types and permit categories are typed or chosen from their code lists (the
// text typed is checked once written); the day of an availability is one of the week.
void TMDIChildClients::installGridChoices()
{
    store::Database &db = m_module.database();
    // The field's defined width in the table definition, or 0 when the definition lacks the field.
    const auto widthOf = [](store::Table &table, const QString &field) {
        const store::FieldDef *def = table.def().field(field);
        return def ? def->width : 0;
    };
    // Scans the grid's columns for the one showing the field, and returns -1 when none does.
    const auto columnOf = [](controls::DbRecordGrid *records, const QString &field) {
        controls::DbGrid *view = records->grid();
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->fieldAt(c) == field)
                return c;
        return -1;
    };
    QStringList contactTypes, permitCategories;
    // On a store error the message is shown and the lists keep what was read before the failure;
    // the delegates are still installed, using those lists.
    try {
        contactTypes = reference::listCodes(db, QStringLiteral("codes"), QStringLiteral("CONTACT"));
        permitCategories = reference::listCodes(db, QStringLiteral("codes"), QStringLiteral("PERMIS"));
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    const QString type = QStringLiteral("TYPE_CONTACT");
    const QString category = QStringLiteral("CAT_PERMIS");
    const QString permitNumber = QStringLiteral("NUM_PERMIS");
    const QString day = QStringLiteral("DISPO_J");
    m_contacts->grid()->setItemDelegateForColumn(
        columnOf(m_contacts, type),
        new ChoiceDelegate(contactTypes, true, false, widthOf(m_module.contact(), type), m_contacts->grid()));
    m_permits->grid()->setItemDelegateForColumn(
        columnOf(m_permits, category),
        new ChoiceDelegate(permitCategories, true, true, widthOf(m_module.permis(), category), m_permits->grid()));
    m_permits->grid()->setItemDelegateForColumn(
        columnOf(m_permits, permitNumber),
        new UpperCaseDelegate(widthOf(m_module.permis(), permitNumber), m_permits->grid()));
    m_availabilities->grid()->setItemDelegateForColumn(
        columnOf(m_availabilities, day),
        new ChoiceDelegate(weekDays(), false, false, widthOf(m_module.disponibilites(), day), m_availabilities->grid()));
}

controls::ClickToEditField *TMDIChildClients::makeNameField(QLineEdit *shown, clients::ui::ClientNameField which)
{
    auto *field = new controls::ClickToEditField(shown, this);
    field->setUpperCase(true);
    // The client number is taken when the user confirms, so rename acts on this client even if the
    // cursor moves before the box is left.
    field->confirm = [this, which] {
        store::Table &clients = m_module.clients();
        if (clients.isEmpty() || !clients::ui::confirmClientNameChange(which, this))
            return false;
        // The name typed belongs to this client, wherever the window has moved meanwhile.
        m_renamedClient = clients.integer(QStringLiteral("NUM_CLIENT"));
        return true;
    };
    // The old text is ignored here; m_renamedClient, set in confirm, identifies the client.
    field->apply = [this, which](const QString &, const QString &typed) { rename(which, typed); };
    return field;
}

// The row is posted first: the routine writes the client's tables itself, then the
// cursor reads them again.
bool TMDIChildClients::postCurrentClient()
{
    store::Table &clients = m_module.clients();
    // Callers abort their routine when this returns false: either the pending entries could not be
    // written, or checkBrowse raised an error, which has been shown.
    if (!controls::writePendingEntries(clients))
        return false;
    try {
        clients.checkBrowse();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return false;
    }
    return true;
}

void TMDIChildClients::renumber(const QString &oldText, const QString &typed)
{
    // The number shown when the box opened names the client, even if the window has
    // moved to another one since.
    store::Table &clients = m_module.clients();
    bool isNumber = false;
    // " 1042 " gives 1042 with isNumber true. Text that is not a number sets isNumber false, and
    // nothing is posted or renumbered.
    const int oldNumber = oldText.trimmed().toInt(&isNumber);
    if (!isNumber || !postCurrentClient())
        return;
    // Computed after posting and before the routine. Only when the renumbered client is the one
    // shown does the cursor follow it, say from 1042 to 1100, after the refresh.
    const bool wasCurrent = !clients.isEmpty() && clients.integer(QStringLiteral("NUM_CLIENT")) == oldNumber;
    const int newNumber = clients::ui::renumberClientCommand(m_module.database(), oldNumber, typed, this);
    // A negative result from the command returns with no refresh and no move.
    if (newNumber < 0)
        return;
    try {
        clients.refresh();
        if (wasCurrent)
            clients.locate(QStringLiteral("NUM_CLIENT"), newNumber);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
}

void TMDIChildClients::rename(clients::ui::ClientNameField which, const QString &typed)
{
    store::Table &clients = m_module.clients();
    const int number = m_renamedClient;
    // m_renamedClient starts at -1, so without a confirmed name box nothing is posted or renamed.
    if (number <= 0 || !postCurrentClient())
        return;
    // When the routine reports failure, the table is not refreshed.
    if (!clients::ui::renameClientCommand(m_module.database(), number, which, typed, this))
        return;
    try {
        clients.refresh();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
}

// A cell typed in a code column is checked once the grid has written it, as the code
// boxes of the page are: a code of the list in its stored form, anything else emptied
// and the picker offered.
void TMDIChildClients::watchGridCodes(controls::DbRecordGrid *records, const QString &field,
                                      reference::CodeList list)
{
    controls::DbGrid *view = records->grid();
    // For a combo editor, the ChoiceDelegate's written property tells whether a choice was
    // written; for a line edit, isModified does; any other editor is ignored. The column test is
    // needed because the default delegate serves every column.
    const auto onWritten = [this, view, field, list](QWidget *editor) {
        const auto *box = qobject_cast<QComboBox *>(editor);
        const auto *typed = qobject_cast<QLineEdit *>(editor);
        const bool written = box ? box->property(ChoiceDelegate::WrittenProperty).toBool() : typed && typed->isModified();
        if (!written || view->fieldAt(view->currentIndex().column()) != field)
            return;
        // After the grid's own write, queued before this.
        QTimer::singleShot(0, this, [this, view, field, list] {
            if (store::Table *table = view->table())
                checkGridCode(*table, list, field);
        });
    };
    // The grid's default delegate plus any column delegate on the watched field, since either may
    // be the one that commits the cell.
    QList<QAbstractItemDelegate *> delegates{view->itemDelegate()};
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (QAbstractItemDelegate *own = view->itemDelegateForColumn(c); own && view->fieldAt(c) == field)
            delegates << own;
    for (QAbstractItemDelegate *delegate : delegates)
        connect(delegate, &QAbstractItemDelegate::commitData, this, onWritten);
}

void TMDIChildClients::checkGridCode(store::Table &table, reference::CodeList list, const QString &field)
{
    // m_checking stops the edit and post below from starting a second check; a closed or empty
    // table has no cell to check.
    if (m_checking || !table.isOpen() || table.isEmpty())
        return;
    const QString typed = table.text(field);
    // A blank cell stays as typed and opens no picker.
    if (typed.trimmed().isEmpty())
        return;
    m_checking = true;
    try {
        const QString stored = reference::storedCode(m_module.database(), list, typed);
        // A code whose stored form differs is rewritten in that form. An unknown code gives an
        // empty stored form, so the cell is set to null, and the picker opens afterwards.
        if (stored != typed) {
            table.edit();
            table.setValue(field, stored.isEmpty() ? QVariant() : QVariant(stored));
            table.post();
        }
        // Cleared before openPicker, which sets and clears the flag on its own.
        m_checking = false;
        if (stored.isEmpty())
            openPicker(list, table, field);
    } catch (const store::StoreError &e) {
        m_checking = false;
        try {
            // The row is cancelled so the failed edit does not stay pending; an error from the
            // cancel itself is swallowed, so only the first message is shown.
            table.cancel();
        } catch (const store::StoreError &) {
            // Cancelling only re-reads the row; the message below says what failed.
        }
        controls::showErrorBox(e.text());
    }
}

void TMDIChildClients::applyAccess()
{
    // The whole window turns read-only when the current user cannot write clients. Then the lower
    // pages' buttons and each of the UpperPageCount upper pages update to the new rights.
    controls::applyReadOnly(this, !firm::session().currentUser.canWriteClients());
    m_lowerPages->updateButtons();
    for (int i = 0; i < UpperPageCount; ++i)
        m_upperPages->updatePage(UpperPage(i));
}

QWidget *TMDIChildClients::control(const QString &field) const
{
    // findChild searches all descendants and returns the first widget whose name matches, or
    // nullptr.
    return findChild<QWidget *>(QStringLiteral("DB") + field);
}

bool TMDIChildClients::eventFilter(QObject *watched, QEvent *event)
{
    // Only a button release on a recorded label is taken: the action is queued and the event
    // consumed. Every other event goes on to ModeWindow.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (const auto &[l, onClick] : m_clickableLabels) {
            if (l == watched) {
                // After the event: the picker is modal.
                QTimer::singleShot(0, this, onClick);
                return true;
            }
        }
    }
    return ModeWindow::eventFilter(watched, event);
}

// A code or an address written by a control: checked once the control's event is over.
void TMDIChildClients::clientFieldChanged(const QString &field)
{
    // The checks' own writes fire fieldChanged too; they are ignored here while m_checking is set.
    if (m_checking)
        return;
    const QWidget *focus = QApplication::focusWidget();
    // Only what the user typed in this window's boxes is checked.
    if (!focus || !isAncestorOf(focus))
        return;
    // Each check is deferred with a zero-delay timer, and the field is captured by value. Fields
    // not named below are never checked.
    if (field == QLatin1String("TITRE") || field == QLatin1String("TITRE2"))
        QTimer::singleShot(0, this, [this, field] { checkCode(reference::CodeList::Titles, field); });
    else if (field == QLatin1String("PAYS"))
        QTimer::singleShot(0, this, [this, field] { checkCode(reference::CodeList::Countries, field); });
    else if (field == kTown || field == kCode)
        QTimer::singleShot(0, this, [this, field] { checkAddress(field); });
    else if (field == QLatin1String("NOM2") || field == QLatin1String("PRENOM2"))
        QTimer::singleShot(0, this, &TMDIChildClients::secondNamesTyped);
    else if (field == QLatin1String("NUM_CLI_LIE"))
        QTimer::singleShot(0, this, &TMDIChildClients::linkNumberTyped);
}

// The second names are the policies' too: the row is posted, then the routine carries
// both names to the client's policies.
void TMDIChildClients::secondNamesTyped()
{
    store::Table &clients = m_module.clients();
    // Nothing is carried when the user may not write clients, or when there is no open row.
    if (!clients.isOpen() || clients.isEmpty() || !firm::session().currentUser.canWriteClients())
        return;
    if (!postCurrentClient())
        return;
    // The number is read after the row is posted, from the client still current.
    const int number = clients.integer(QStringLiteral("NUM_CLIENT"));
    clients::ClientNames names;
    names.nom2 = clients.text(QStringLiteral("NOM2"));
    names.prenom2 = clients.text(QStringLiteral("PRENOM2"));
    try {
        // On error the message is shown and secondNamesChanged is not emitted.
        clients::renameClient(m_module.database(), number, names);
        clients.refresh();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return;
    }
    // Emitted only after the routine and the refresh have both succeeded.
    Q_EMIT secondNamesChanged(number);
}

// A new link number: the row is posted and the client file read again, so that the
// "Liaisons" page lists the clients now sharing it.
void TMDIChildClients::linkNumberTyped()
{
    store::Table &clients = m_module.clients();
    if (!clients.isOpen() || clients.isEmpty() || !postCurrentClient())
        return;
    try {
        // The scope guard re-enables the controls whether the refreshes finish or throw.
        clients.disableControls();
        const auto enable = qScopeGuard([&clients] { clients.enableControls(); });
        clients.refresh();
        m_module.linkedClients().refresh();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    // Runs even after a failed refresh, so the Links page shows what the tables now hold.
    m_upperPages->updatePage(UpperPage::Links);
}

void TMDIChildClients::checkCode(reference::CodeList list, const QString &field)
{
    store::Table &clients = m_module.clients();
    const QString typed = clients.text(field);
    // An empty field is left as is; a check already running is not entered again.
    if (typed.isEmpty() || m_checking)
        return;
    m_checking = true;
    try {
        const QString stored = reference::storedCode(m_module.database(), list, typed);
        // An unknown code empties the field, then the picker opens after the flag is cleared,
        // since openPicker sets the flag itself.
        if (stored.isEmpty()) {
            clients.setValue(field, QString());
            m_checking = false;
            openPicker(list, field);
            return;
        }
        // A known code typed in another form is replaced by its stored form; a code already in
        // stored form is not written again.
        if (stored != typed)
            clients.setValue(field, stored);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    m_checking = false;
}

void TMDIChildClients::checkAddress(const QString &field)
{
    // Without postal codes or write rights, the address is left as typed.
    if (m_checking || !m_postalCodes || !firm::session().currentUser.canWriteClients())
        return;
    reference::PostalCodesDlg *dialog = postalDialog();
    if (!dialog)
        return;
    m_checking = true;
    try {
        const reference::AddressFields fields{kTown, kCode};
        // A town edit runs the town check and a code edit runs the code check; both get the two
        // field names so either can fill the other.
        if (field == kTown)
            reference::checkTownField(*dialog, *m_postalCodes, m_module.clients(), fields);
        else
            reference::checkCodeField(*dialog, *m_postalCodes, m_module.clients(), fields);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    m_checking = false;
}

void TMDIChildClients::openPicker(reference::CodeList list, const QString &field)
{
    // Opens the picker on the clients table's field.
    openPicker(list, m_module.clients(), field);
}

void TMDIChildClients::openPicker(reference::CodeList list, store::Table &target, const QString &field)
{
    if (!target.isOpen() || target.isEmpty())
        return;
    // The picker is created once, on first use, and reused; it is parented to this window.
    if (!m_picker)
        m_picker = new reference::CodePickerDlg(m_module.database(), this);
    // Held for the whole picker session, so the picker's writes to the field do not start
    // clientFieldChanged checks.
    m_checking = true;
    try {
        controls::writePendingEntries(target);
        m_picker->execute(list, target, field);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    m_checking = false;
}

reference::PostalCodesDlg *TMDIChildClients::postalDialog()
{
    // Created once and only when postal codes exist; otherwise stays null and callers return.
    if (!m_postal && m_postalCodes)
        m_postal = new reference::PostalCodesDlg(*m_postalCodes, this);
    return m_postal;
}

void TMDIChildClients::openPostalCodes()
{
    store::Table &clients = m_module.clients();
    reference::PostalCodesDlg *dialog = postalDialog();
    if (!dialog || clients.isEmpty())
        return;
    // As with the picker, the dialog's writes to town and code must not start checkAddress again.
    m_checking = true;
    try {
        controls::writePendingEntries(clients);
        reference::chooseTownAndCode(*dialog, clients, {kTown, kCode});
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    m_checking = false;
}

QUrl TMDIChildClients::mailUrl() const
{
    store::Table &contact = m_module.contact();
    // Only a contact whose TYPE_CONTACT, trimmed, equals "mail" in any case qualifies; " Mail "
    // does.
    if (!contact.isOpen() || contact.isEmpty()
        || contact.text(QStringLiteral("TYPE_CONTACT")).trimmed().compare(QLatin1String("mail"), Qt::CaseInsensitive) != 0)
        return {};
    const QString address = contact.text(QStringLiteral("NUM_ADR")).trimmed();
    // A mail contact with a blank address gives an empty URL.
    if (address.isEmpty())
        return {};
    // The address is the URL's path: QUrl encodes what would change its meaning.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

void TMDIChildClients::updateMailButton()
{
    store::Table &contact = m_module.contact();
    // The same type test as mailUrl but without the address test. The button can therefore show
    // for a mail contact with a blank address, and sendMail then does nothing.
    const bool isMail = contact.isOpen() && !contact.isEmpty()
        && contact.text(QStringLiteral("TYPE_CONTACT")).trimmed().compare(QLatin1String("mail"), Qt::CaseInsensitive) == 0;
    m_mail->setVisible(isMail);
}

void TMDIChildClients::sendMail()
{
    const QUrl url = mailUrl();
    // An empty or invalid URL, or an openUrl with no handler, leaves the click without effect.
    if (url.isValid() && !url.isEmpty() && openUrl)
        openUrl(url);
}

}  // namespace clients::ui
