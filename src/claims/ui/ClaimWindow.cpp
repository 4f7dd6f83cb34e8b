/*
 * Shows the current claim row of the module's sinistres table as read-only copied fields and typed
 * fields, with four tabs of detail grids (third parties, actions, indemnities, letters) and
 * buttons that open the detail dialogs, the choosers and the letter hooks. Each writing action
 * follows the same sequence: it checks the user's rights, calls prepare() (write pending edits,
 * check the claim table, require a claim serial), runs a claims routine or dialog inside a
 * StoreError handler, and ends with refresh() or afterDetail() to reload the module and put the
 * claim and detail cursors back. updateButtons() recomputes which buttons are visible from the
 * tab, the claim serial, the user's rights and whether the newLetter/openLetter hooks are set.
 */
#include "claims/ui/ClaimWindow.h"

#include "claims/ClaimDetails.h"
#include "claims/Claims.h"
#include "claims/DataModuleSinistres.h"
#include "claims/ui/ClaimDialogs.h"
#include "clients/ClientFollowUp.h"
#include "controls/DataControl.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/KestPanel.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace claims::ui {

namespace {

// The serial column of the claim and detail tables, used to find a row again after a reload.
const QString NumSerie = QStringLiteral("NUM_SERIE");

// A control that is shown but never typed in: it keeps out of the access rule.
void fixedReadOnly(controls::DataControl *control)
{
    // Data read-only is set whatever the user's rights, so these copied fields stay non-editable
    // even for users who can write.
    control->widget()->setProperty("tag", 1);
    control->setDataReadOnly(true);
}

// Read through the session on each call rather than kept in a member, so every check sees the
// session's current user.
const firm::CurrentUser &user() { return firm::session().currentUser; }

}  // namespace

TMDIChildSinistres::TMDIChildSinistres(TDataModuleSinistres &module, QWidget *parent)
    : ModeWindow(QStringLiteral("Sinistres"), parent), m_module(module)
{
    setObjectName(QStringLiteral("MDIChildSinistres"));
    setMode(firm::ActiveMode::Claims);
    setMainTable(&module.sinistres());
    searchFields = {QStringLiteral("N° sinistre"), QStringLiteral("N° police"), QStringLiteral("N° client"),
                    QStringLiteral("Nom client")};
    // The simple search defaults to the policy number, while the initial order is by client number
    // with NUM_CLIENT as the index; "Nom client" sorts by name, then by first name.
    searchField = QStringLiteral("N° police");
    sortOrders = {{QStringLiteral("N° sinistre"), QStringLiteral("NUM_SINISTRE")},
                  {QStringLiteral("N° police"), QStringLiteral("NUM_POLICE")},
                  {QStringLiteral("N° client"), QStringLiteral("NUM_CLIENT")},
                  {QStringLiteral("Nom client"), QStringLiteral("NOM_CLIENT;PRENOM_CLIENT")}};
    currentOrder = QStringLiteral("N° client");
    indexFields = QStringLiteral("NUM_CLIENT");
    build();
    // Moving to another claim re-reads the close checkbox as well as the buttons. Detail tables
    // only affect button visibility, so their rowsChanged updates the buttons alone.
    connect(&module.sinistres(), &store::Table::currentChanged, this, [this] {
        showCloseState();
        updateButtons();
    });
    for (store::Table *t : {&module.tiers(), &module.actions(), &module.indemnites(), &module.courriers()})
        connect(t, &store::Table::rowsChanged, this, &TMDIChildSinistres::updateButtons);
    // Runs after build() because it needs m_close, m_choosers and the action buttons to exist.
    applyAccess();
}

void TMDIChildSinistres::build()
{
    store::Table *claim = &m_module.sinistres();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    // Builds a read-only copy field; a width of 0 keeps the default width.
    const auto shown = [this, claim](const char *field, int width = 0) {
        auto *edit = new controls::TDBEditKest(claim, QString::fromLatin1(field), this);
        edit->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(field));
        fixedReadOnly(edit);
        if (width > 0)
            edit->setFixedWidth(width);
        return edit;
    };
    // Date fields, as the table definition declares them, get a date editor. "RESPONSABLE" gets
    // its "ardaneField" property before it is bound to the field.
    const auto typed = [this, claim](const char *field, bool upper = false) -> QWidget * {
        controls::TDBEditKest *edit = nullptr;
        const QString name = QString::fromLatin1(field);
        const store::FieldDef *def = claim->def().field(name);
        if (def && def->type == store::FieldType::Date) {
            edit = new controls::DbDateEdit(claim, name, this);
        } else {
            edit = new controls::TDBEditKest(this);
            if (name == QLatin1String("RESPONSABLE"))
                edit->setProperty("ardaneField", QStringLiteral("Percent"));
            edit->setDataField(claim, name);
        }
        edit->setObjectName(QStringLiteral("DBEdit") + name);
        if (upper)
            edit->setCharCase(controls::CharCase::Upper);
        edit->setPostOnLeave(true);
        return edit;
    };
    const auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };

    // The policy and the client, as the claim copied them.
    auto *top = new controls::TKestPanel(this);
    top->setObjectName(QStringLiteral("PanelPoliceClient"));
    auto *topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(4, 3, 4, 3);
    topGrid->setHorizontalSpacing(4);
    topGrid->setVerticalSpacing(2);
    // Each entry puts its caption at (row, column) and its value at column + 1, so columns step by
    // two. Slot (2, 6) is left for the selection checkbox.
    const struct {
        const char *caption;
        const char *field;
        int row, column;
    } policyFields[] = {{"N° police", "NUM_POLICE", 0, 0},  {"Port", "PORTEFEUILLE", 0, 2},
                        {"Situation", "SITUATION", 0, 4},  {"Effet", "DATE_EFFET", 0, 6},
                        {"Cie", "COMPAGNIE", 1, 0},        {"Risque", "RISQUE", 1, 2},
                        {"Produit", "NUM_PRODUIT", 1, 4},  {"Famille Produit", "FAM_PRODUIT", 1, 6},
                        {"Garantie", "GARANTIE", 2, 0},    {"Pollicitation", "POLLICITATION", 2, 4},
                        {"N° client", "NUM_CLIENT", 3, 0}, {"Nom", "NOM_CLIENT", 3, 2},
                        {"Prénom", "PRENOM_CLIENT", 3, 4}, {"N° sinistre", "NUM_SINISTRE", 3, 6}};
    for (const auto &f : policyFields) {
        topGrid->addWidget(label(f.caption), f.row, f.column);
        topGrid->addWidget(shown(f.field), f.row, f.column + 1);
    }
    auto *selection = new controls::DbCheckBox(claim, QStringLiteral("SELECTION"), QStringLiteral("Sél."), this);
    selection->setObjectName(QStringLiteral("DBCheckBoxSELECTION"));
    selection->setToolTip(QStringLiteral("Sélectionner ce sinistre"));
    topGrid->addWidget(selection, 2, 6, 1, 2);
    layout->addWidget(top);

    // The claim's own fields, in three panels.
    auto *fields = new controls::TKestPanel(this);
    fields->setObjectName(QStringLiteral("PanelSinistre"));
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(4, 3, 4, 3);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // Every chooser button is kept in m_choosers by name, and applyAccess hides them all for users
    // without policy write rights.
    const auto chooser = [this](const QString &name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QStringLiteral("Button") + name);
        b->setFixedWidth(24);
        m_choosers.insert(name, b);
        return b;
    };
    // A field filled by its chooser: read-only, with "..." (and "+", "?" for persons).
    const auto chosen = [&](const char *caption, const char *field, int row, int column, bool person = false) {
        const QString name = QString::fromLatin1(field);
        grid->addWidget(label(caption), row, column);
        auto *line = new QHBoxLayout;
        line->setSpacing(1);
        line->addWidget(shown(field));
        QPushButton *pick = chooser(name, "...");
        connect(pick, &QPushButton::clicked, this, [this, name] { choose(name); });
        line->addWidget(pick);
        if (person) {
            // Any person field other than NOM_EXPERT counts as a repairer. The "+" and "?" buttons
            // are keyed as the field name followed by "+" or "?".
            const bool expert = name == QLatin1String("NOM_EXPERT");
            QPushButton *add = chooser(name + QStringLiteral("+"), "+");
            QPushButton *show = chooser(name + QStringLiteral("?"), "?");
            connect(add, &QPushButton::clicked, this, [this, expert] { newPerson(expert); });
            connect(show, &QPushButton::clicked, this, [this, expert] { showPerson(expert); });
            line->addWidget(add);
            line->addWidget(show);
        }
        grid->addLayout(line, row, column + 1);
    };
    const auto plain = [&](const char *caption, const char *field, int row, int column, bool upper = false) {
        grid->addWidget(label(caption), row, column);
        grid->addWidget(typed(field, upper), row, column + 1);
    };
    plain("N° sin. Cie", "NUM_SIN_CIE", 0, 0, true);
    plain("Date", "DATE_SIN", 0, 2);
    plain("Lieu", "LIEU_SIN", 0, 4, true);
    chosen("Nature", "NATURE_SIN", 1, 0);
    plain("C/M", "CM", 1, 2);
    plain("Conducteur", "NOM_CONDUC", 1, 4, true);
    plain("Dommages", "DOMMAGES", 2, 0, true);
    chosen("Cas IDA", "CAS_IDA", 2, 2);
    plain("X/Y", "XY", 2, 4);
    plain("Resp.", "RESPONSABLE", 3, 0);
    chosen("Expert", "NOM_EXPERT", 3, 2, true);
    chosen("Réparateur", "NOM_REP", 3, 4, true);
    chosen("Situation", "CODE_SIT", 4, 0);
    // LIB_SIT spans two columns next to the CODE_SIT chooser and is only shown.
    grid->addWidget(shown("LIB_SIT"), 4, 2, 1, 2);
    plain("N° P.V.", "PV", 4, 4);
    plain("Evaluation", "EVALUATION", 5, 0);
    grid->addWidget(label("Coût"), 5, 2);
    grid->addWidget(shown("COUT"), 5, 3);
    plain("Frais dossier", "FRAIS_DOSSIER", 5, 4);
    plain("Obs.", "OBS", 6, 0);
    // The checkbox is not bound to data: showCloseState() sets it from CLOTURE, and a click goes
    // to setClosed(), which writes through setClaimClosed.
    m_close = new QCheckBox(QStringLiteral("Cloturer"), this);
    m_close->setObjectName(QStringLiteral("CheckBoxCloturer"));
    // Connected to clicked rather than toggled, so setChecked() in showCloseState() never triggers
    // a write.
    connect(m_close, &QCheckBox::clicked, this, &TMDIChildSinistres::setClosed);
    grid->addWidget(m_close, 6, 2);
    plain("Clôturé le", "DATE_CLOTURE", 6, 4);
    layout->addWidget(fields);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControlSinistres"));
    // The tabs are added in the order that Tab(m_tabs->currentIndex()) casts back elsewhere, so
    // this order must match the Tab values.
    m_tabs->addTab(buildTab(Tiers), QStringLiteral("Tiers"));
    m_tabs->addTab(buildTab(Actions), QStringLiteral("Actions"));
    m_tabs->addTab(buildTab(Indemnites), QStringLiteral("Indemnités"));
    m_tabs->addTab(buildTab(Courriers), QStringLiteral("Courriers"));
    layout->addWidget(m_tabs, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto button = [this, buttons](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(32);
        buttons->addWidget(b);
        return b;
    };
    m_plus = button("ButtonNouv", "+");
    m_minus = button("ButtonSuppr", "-");
    m_info = button("ButtonInfo", "?");
    m_letter = button("ButtonCourrier", "@");
    layout->addLayout(buttons);
    connect(m_plus, &QPushButton::clicked, this, &TMDIChildSinistres::plus);
    connect(m_minus, &QPushButton::clicked, this, &TMDIChildSinistres::minus);
    connect(m_info, &QPushButton::clicked, this, &TMDIChildSinistres::info);
    connect(m_letter, &QPushButton::clicked, this, &TMDIChildSinistres::letter);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        // Switching tabs reloads that tab's table if it is open. A load error is shown, but the
        // buttons are still updated.
        if (controls::DbGrid *g = this->grid(Tab(tab)); g && g->table()->isOpen()) {
            try {
                g->table()->refresh();
            } catch (const store::StoreError &e) {
                controls::showErrorBox(e.text());
            }
        }
        updateButtons();
    });
    // Found by the object name that typed() gives to NUM_SIN_CIE's editor, so renaming that field
    // or the "DBEdit" prefix loses it.
    f12Control = findChild<QWidget *>(QStringLiteral("DBEditNUM_SIN_CIE"));
}

QWidget *TMDIChildSinistres::buildTab(Tab tab)
{
    QList<controls::GridColumn> columns;
    store::Table *table = nullptr;
    switch (tab) {
    case Tiers:
        table = &m_module.tiers();
        columns = {{QStringLiteral("NUM_SERIE"), QStringLiteral("N°"), 50},
                   {QStringLiteral("NOM_TIERS"), QStringLiteral("Nom"), 130},
                   {QStringLiteral("PRENOM_TIERS"), QStringLiteral("Prénom"), 100},
                   {QStringLiteral("VEHI_TIERS"), QStringLiteral("Véhicule"), 110},
                   {QStringLiteral("IMMA_TIERS"), QStringLiteral("Immat."), 80},
                   {QStringLiteral("CIE_TIERS"), QStringLiteral("Compagnie"), 110},
                   {QStringLiteral("POLI_TIERS"), QStringLiteral("N° Police"), 100}};
        break;
    case Actions:
        table = &m_module.actions();
        columns = {{QStringLiteral("NUM_SERIE"), QStringLiteral("N°"), 50},
                   {QStringLiteral("LIB_ACTION"), QStringLiteral("Action"), 150},
                   {QStringLiteral("COMMENTAIRE"), QStringLiteral("Commentaire"), 220},
                   {QStringLiteral("DATE"), QStringLiteral("Date"), 80},
                   {QStringLiteral("SITUATION"), QStringLiteral("Sit"), 50},
                   {QStringLiteral("CODE_ACTION"), QStringLiteral("Code"), 50}};
        break;
    case Indemnites:
        table = &m_module.indemnites();
        columns = {{QStringLiteral("LIB_REGL"), QStringLiteral("Règlement"), 150},
                   {QStringLiteral("MONTANT"), QStringLiteral("Montant"), 90},
                   {QStringLiteral("DATE"), QStringLiteral("Date"), 80},
                   {QStringLiteral("BANQUE"), QStringLiteral("N° Chèque"), 110},
                   {QStringLiteral("OBS"), QStringLiteral("Obs."), 180},
                   {QStringLiteral("CODE_REGL"), QStringLiteral("Code"), 50}};
        break;
    case Courriers:
        table = &m_module.courriers();
        columns = {{QStringLiteral("NUM"), QStringLiteral("N°"), 45},
                   {QStringLiteral("DATE"), QStringLiteral("Date"), 80},
                   {QStringLiteral("DOC_FIN"), QStringLiteral("Document"), 230},
                   {QStringLiteral("CODE"), QStringLiteral("Modèle"), 90},
                   {QStringLiteral("DOC_ORIG"), QStringLiteral("Origine"), 150},
                   {QStringLiteral("SIT"), QStringLiteral("Sit"), 60}};
        break;
    }
    auto *g = new controls::DbGrid(table, columns, this);
    g->setObjectName(QStringLiteral("DBGrid%1").arg(int(tab)));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click takes the same path as the "?" button.
    connect(g, &QAbstractItemView::doubleClicked, this, &TMDIChildSinistres::info);
    m_grids.insert(tab, g);
    return g;
}

void TMDIChildSinistres::showEvent(QShowEvent *event)
{
    ModeWindow::showEvent(event);
    updateButtons();
}

void TMDIChildSinistres::applyAccess()
{
    const bool write = user().canWritePolicies();
    // applyReadOnly covers the data controls; the close box and the choosers are handled
    // separately just below.
    controls::applyReadOnly(this, !write);
    m_close->setEnabled(write);
    for (QPushButton *b : std::as_const(m_choosers))
        b->setVisible(write);
    updateButtons();
}

void TMDIChildSinistres::showCloseState()
{
    store::Table &claim = m_module.sinistres();
    // Checked only when the table is open, has a row and CLOTURE is true; an empty or closed table
    // unchecks the box.
    const bool closed = claim.isOpen() && !claim.isEmpty() && claim.value(QStringLiteral("CLOTURE")).toBool();
    m_close->setChecked(closed);
}

void TMDIChildSinistres::updateButtons()
{
    const Tab tab = Tab(m_tabs->currentIndex());
    // claimSerial() returns 0 on a store error, so an unreadable claim hides every claim button.
    const bool claimShown = m_module.isOpen() && claimSerial() > 0;
    controls::DbGrid *g = grid(tab);
    const bool rows = claimShown && g && g->table()->isOpen() && !g->table()->isEmpty();
    const bool full = user().canWritePolicies();
    // "+" never shows on the letters tab. There, "-" needs client write rights and "?" needs any
    // client access plus the openLetter hook; on the other tabs both need policy write rights.
    m_plus->setVisible(claimShown && full && tab != Courriers);
    if (tab == Courriers) {
        m_minus->setVisible(rows && user().canWriteClients());
        m_info->setVisible(rows && user().clients != firm::AccessLevel::None && bool(openLetter));
    } else {
        m_minus->setVisible(rows && full);
        m_info->setVisible(rows && full);
    }
    m_letter->setVisible(claimShown && full && bool(newLetter));
}

int TMDIChildSinistres::claimSerial()
{
    try {
        return m_module.currentSerial();
    } catch (const store::StoreError &) {
        return 0;   // an unreadable claim offers nothing; the table's own error was shown
    }
}

int TMDIChildSinistres::currentDetail(Tab tab)
{
    controls::DbGrid *g = grid(tab);
    if (!g || !g->table()->isOpen() || g->table()->isEmpty())
        return 0;
    // The serial of the grid table's current row, or 0 when the grid is missing, closed or empty.
    return g->table()->integer(NumSerie);
}

bool TMDIChildSinistres::prepare()
{
    // Pending edits are written first so that the routines work on the stored claim; a refusal
    // stops the action.
    if (!controls::writePendingEntries(this))
        return false;
    try {
        m_module.sinistres().checkBrowse();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return false;
    }
    // True only when a claim is current after the check.
    return claimSerial() > 0;
}

void TMDIChildSinistres::refresh()
{
    try {
        // The serial is taken before the reload because the module's refresh may move the cursor.
        // If claim 42 was shown and the cursor lands on 17, locate() goes back to 42.
        const int serial = claimSerial();
        m_module.refresh();
        if (serial > 0 && claimSerial() != serial)
            m_module.sinistres().locate(NumSerie, serial);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    // Runs even after an error, so the checkbox and the buttons match what the table now shows.
    showCloseState();
    updateButtons();
}

void TMDIChildSinistres::afterDetail(Tab tab, int serial)
{
    refresh();
    // A serial of 0 (cancel, delete or failure) leaves the detail cursor where the reload put it.
    // A failed locate leaves it the same way.
    if (serial > 0)
        if (controls::DbGrid *g = grid(tab))
            try {
                g->table()->locate(NumSerie, serial);
            } catch (const store::StoreError &) {
                // The row was deleted meanwhile by another workstation: the list shows what is.
            }
}

void TMDIChildSinistres::plus()
{
    const Tab tab = Tab(m_tabs->currentIndex());
    // Rights and tab are checked before prepare(), because prepare() writes pending edits.
    if (!user().canWritePolicies() || tab == Courriers || !prepare())
        return;
    store::Database &db = m_module.database();
    const int claim = claimSerial();
    // Stays 0 when the dialog is cancelled or throws, so afterDetail() only reloads.
    int saved = 0;
    try {
        if (tab == Tiers) {
            TTiersDlg dialog(db, claim, 0, this);
            if (dialog.exec() == QDialog::Accepted)
                saved = dialog.savedSerial();
        } else if (tab == Actions) {
            TActionDlg dialog(db, claim, 0, this);
            if (dialog.exec() == QDialog::Accepted)
                saved = dialog.savedSerial();
        } else {
            TIndemniteDlg dialog(db, claim, 0, this);
            if (dialog.exec() == QDialog::Accepted)
                saved = dialog.savedSerial();
        }
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    // Runs even after an error, so the grids show what the database holds.
    afterDetail(tab, saved);
}

void TMDIChildSinistres::minus()
{
    const Tab tab = Tab(m_tabs->currentIndex());
    // Letters depend on client write rights, the other details on policy write rights.
    const bool allowed = tab == Courriers ? user().canWriteClients() : user().canWritePolicies();
    if (!allowed || !prepare())
        return;
    const int serial = currentDetail(tab);
    if (serial <= 0)
        return;
    store::Table *rows = grid(tab)->table();
    QString object;
    switch (tab) {
    case Tiers: object = QStringLiteral("le tiers ") + QString::number(serial); break;
    case Actions: object = QStringLiteral("l'action ") + QString::number(serial); break;
    case Indemnites: object = QStringLiteral("l'indemnité ") + QString::number(serial); break;
    // Letters are named by their DOC_FIN text and the others by serial, as in "l'indemnité 7".
    case Courriers: object = QStringLiteral("le courrier ") + rows->text(QStringLiteral("DOC_FIN")); break;
    }
    if (!controls::askYesNo(QStringLiteral("Êtes-vous sûr de vouloir supprimer %1 ?").arg(object)))
        return;
    store::Database &db = m_module.database();
    try {
        switch (tab) {
        case Tiers: deleteThirdParty(db, serial); break;
        case Actions: deleteAction(db, serial); break;
        case Indemnites: deleteIndemnity(db, serial); break;
        case Courriers: clients::deleteLetter(db, serial); break;
        }
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    // 0, since the deleted row cannot be found again.
    afterDetail(tab, 0);
}

void TMDIChildSinistres::info()
{
    const Tab tab = Tab(m_tabs->currentIndex());
    const int serial = currentDetail(tab);
    if (serial <= 0)
        return;
    if (tab == Courriers) {
        // A letter opens only with client access and the hook set; afterDetail() reloads and finds
        // the letter row either way.
        if (openLetter && user().clients != firm::AccessLevel::None)
            openLetter(serial);
        afterDetail(tab, serial);
        return;
    }
    // The details' dialogs write: users without full policy access get nothing.
    if (!user().canWritePolicies() || !prepare())
        return;
    store::Database &db = m_module.database();
    const int claim = claimSerial();
    // Only an accepted action dialog offers a letter; the results of the third-party and indemnity
    // dialogs are not used.
    bool actionSaved = false;
    try {
        if (tab == Tiers) {
            TTiersDlg dialog(db, claim, serial, this);
            dialog.exec();
        } else if (tab == Actions) {
            TActionDlg dialog(db, claim, serial, this);
            actionSaved = dialog.exec() == QDialog::Accepted;
        } else {
            TIndemniteDlg dialog(db, claim, serial, this);
            dialog.exec();
        }
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    afterDetail(tab, serial);
    // letter() repeats its own rights and prepare() checks before calling the hook.
    if (actionSaved && newLetter && controls::askYesNo(QStringLiteral("Voulez-vous éditer un courrier ?")))
        letter();
}

void TMDIChildSinistres::letter()
{
    if (!newLetter || !user().canWritePolicies() || !prepare())
        return;
    // Reloads before reading NUM_CLIENT so that the hook gets the current claim's client, then
    // reloads again so the window reflects what the hook wrote.
    refresh();
    store::Table &claim = m_module.sinistres();
    if (claim.isEmpty())
        return;
    newLetter(claim.integer(QStringLiteral("NUM_CLIENT")));
    refresh();
}

void TMDIChildSinistres::setClosed(bool closed)
{
    // The click has already toggled the box, so on refusal showCloseState() puts it back from
    // CLOTURE.
    if (!user().canWritePolicies() || !prepare()) {
        showCloseState();
        return;
    }
    try {
        setClaimClosed(m_module.database(), claimSerial(), closed);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    // The reload re-reads CLOTURE, so the box shows what was written or, after an error, what is
    // stored.
    refresh();
}

void TMDIChildSinistres::choose(const QString &field)
{
    if (!user().canWritePolicies() || !prepare())
        return;
    store::Database &db = m_module.database();
    const int claim = claimSerial();
    // Every chooser column is 120 wide; captions are read as UTF-8 for their accents.
    const auto cols = [](std::initializer_list<std::pair<const char *, const char *>> list) {
        QList<controls::GridColumn> columns;
        for (const auto &[f, t] : list)
            columns.append({QString::fromLatin1(f), QString::fromUtf8(t), 120});
        return columns;
    };
    try {
        if (field == QLatin1String("CAS_IDA")) {
            ClaimPickerDlg picker(m_module.ida(), cols({{"CAS", "Cas"}, {"XY", "X/Y"}, {"RESPONSABLE", "Resp."}}),
                                  QStringLiteral("Cas IDA"), this);
            // After choose() returns true, the list's cursor stands on the chosen row, so the CAS
            // read from m_module.ida() is the picked case.
            if (picker.choose())
                chooseIdaCase(db, claim, m_module.ida().text(QStringLiteral("CAS")));
        } else if (field == QLatin1String("NOM_EXPERT") || field == QLatin1String("NOM_REP")) {
            const bool expert = field == QLatin1String("NOM_EXPERT");
            store::Table &list = expert ? m_module.experts() : m_module.repairers();
            ClaimPickerDlg picker(list, cols({{"NOM", "Nom"}, {"PRENOM", "Prénom"}}),
                                  expert ? QStringLiteral("Experts") : QStringLiteral("Réparateurs"), this);
            if (picker.choose())
                choosePerson(db, claim, expert ? PersonList::Experts : PersonList::Repairers, list.integer(NumSerie));
        } else if (field == QLatin1String("CODE_SIT") || field == QLatin1String("NATURE_SIN")) {
            const bool state = field == QLatin1String("CODE_SIT");
            store::Table &list = state ? m_module.states() : m_module.natures();
            ClaimPickerDlg picker(list, cols({{"CODE", "Code"}, {"LIBELLE", "Libellé"}}),
                                  state ? QStringLiteral("Situations") : QStringLiteral("Natures"), this);
            if (picker.choose()) {
                const QString code = list.text(QStringLiteral("CODE"));
                state ? chooseClaimState(db, claim, code) : chooseClaimNature(db, claim, code);
            }
        }
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    refresh();
}

void TMDIChildSinistres::newPerson(bool expert)
{
    if (!user().canWritePolicies() || !prepare())
        return;
    const PersonList list = expert ? PersonList::Experts : PersonList::Repairers;
    TExpertReparateurDlg dialog(m_module.database(), list, 0, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The person written becomes the claim's, by its serial.
    try {
        // The claim serial is read again after the dialog closes, and savedSerial() is the serial
        // of the person just written.
        choosePerson(m_module.database(), claimSerial(), list, dialog.savedSerial());
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    refresh();
}

void TMDIChildSinistres::showPerson(bool expert)
{
    if (!user().canWritePolicies() || !prepare())
        return;
    const PersonList list = expert ? PersonList::Experts : PersonList::Repairers;
    store::Database &db = m_module.database();
    try {
        // The person is looked up by the name stored on the claim. An empty name or no match
        // (serial <= 0) returns before the reload and opens nothing.
        const QString name = m_module.sinistres().text(expert ? QStringLiteral("NOM_EXPERT") : QStringLiteral("NOM_REP"));
        const int serial = name.isEmpty() ? 0 : personByName(db, list, name);
        if (serial <= 0)
            return;
        TExpertReparateurDlg dialog(db, list, serial, this);
        // Accepting gives the same person to the claim again through choosePerson.
        if (dialog.exec() == QDialog::Accepted)
            choosePerson(db, claimSerial(), list, serial);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    refresh();
}

}  // namespace claims::ui
