/*
 * Builds the family window: a grid of the famille table's members with "+" and "-", a form bound
 * to the current member, an observations memo, and a hobbies grid with its own buttons. Bound
 * boxes post when focus leaves them, and adds and deletes go to the module through run, which
 * shows store errors. Any current, row or state change on famille or hobbies calls showMember,
 * which sets the number box and the label and then calls updateButtons, where access and the rows
 * present decide what is visible. The member number is typed in an unbound line edit and written
 * by changeMemberNumber when editing ends.
 */
#include "clients/ui/FamilyWindow.h"

#include "clients/DataModuleClients.h"
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "controls/KestPanel.h"
#include "firm/Session.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clients::ui {

namespace {

// The height of a grid showing `rows` lines under its titles.
int gridHeight(const controls::DbGrid *grid, int rows)
{
    // Example: a header 24 high, 5 rows of 22 and a frame of 1 give 24 + 110 + 2 = 136.
    return grid->horizontalHeader()->sizeHint().height() + rows * grid->verticalHeader()->defaultSectionSize()
        + 2 * grid->frameWidth();
}

}  // namespace

FamilyWindow::FamilyWindow(clients::TDataModuleClients &module, QWidget *parent)
    : DetailModeWindow(module, QStringLiteral("Famille"), firm::ActiveMode::Family, parent)
{
    setObjectName(QStringLiteral("MDIChildFamille"));
    store::Table *famille = &module.famille();

    // The members, five rows, with their "+" and "-".
    auto *membersRow = new QHBoxLayout;
    m_members = new controls::DbGrid(famille,
                                     {{QStringLiteral("NUM"), QStringLiteral("N° Client"), 60},
                                      {QStringLiteral("LIEN_PAREN"), QStringLiteral("Lien parenté"), 90},
                                      {QStringLiteral("NOM_AUTRE"), QStringLiteral("Nom"), 130},
                                      {QStringLiteral("PRENOM_AUT"), QStringLiteral("Prénom"), 100},
                                      {QStringLiteral("DATE_NAISS"), QStringLiteral("Né le"), 75},
                                      {QStringLiteral("SEXE_AUTRE"), QStringLiteral("Sexe"), 40},
                                      {QStringLiteral("CSP_AUTRE"), QStringLiteral("CSP"), 40},
                                      {QStringLiteral("REGIME_AUT"), QStringLiteral("Régime"), 55},
                                      {QStringLiteral("REVENUS_AU"), QStringLiteral("Revenus"), 90}},
                                     this);
    m_members->setObjectName(QStringLiteral("GridMembres"));
    m_members->horizontalHeader()->setStretchLastSection(true);
    // The members grid keeps the height of exactly five rows, so the form below it does not move
    // as rows are added.
    m_members->setFixedHeight(gridHeight(m_members, 5));
    membersRow->addWidget(m_members, 1);
    auto *memberButtons = new QVBoxLayout;
    m_memberPlus = smallButton(QStringLiteral("+"), QStringLiteral("ButtonPlusMembre"),
                               QStringLiteral("Ajouter un membre de la famille"));
    m_memberMinus = smallButton(QStringLiteral("-"), QStringLiteral("ButtonMoinsMembre"),
                                QStringLiteral("Supprimer le membre de la famille"));
    memberButtons->addWidget(m_memberPlus);
    memberButtons->addWidget(m_memberMinus);
    memberButtons->addStretch();
    membersRow->addLayout(memberButtons);
    body()->addLayout(membersRow);

    // The current member.
    auto *memberPanel = new controls::TKestPanel(this);
    memberPanel->setObjectName(QStringLiteral("PanelMembre"));
    auto *form = new QGridLayout(memberPanel);
    form->setContentsMargins(6, 4, 6, 4);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(3);
    m_selected = new QLabel(memberPanel);
    m_selected->setObjectName(QStringLiteral("LabelClientSelectionne"));
    form->addWidget(m_selected, 0, 0, 1, 4);

    m_number = new QLineEdit(memberPanel);
    m_number->setObjectName(QStringLiteral("EditNumMembre"));
    // The number box accepts at most nine characters.
    m_number->setMaxLength(9);
    form->addWidget(new QLabel(QStringLiteral("N° Client"), memberPanel), 1, 0);
    form->addWidget(m_number, 1, 1);

    // Each bound box is named "DB" plus its field, which is how memberBox finds it; posting on
    // leave writes the edit as soon as focus leaves the box.
    const auto edit = [&](const QString &field) {
        auto *box = new controls::TDBEditKest(famille, field, memberPanel);
        box->setObjectName(QStringLiteral("DB") + field);
        box->setPostOnLeave(true);
        return box;
    };
    const auto combo = [&](const QString &field, const QStringList &items) {
        auto *box = new controls::TDBComboBoxKest(famille, field, memberPanel);
        box->setObjectName(QStringLiteral("DB") + field);
        box->setChoices(items);
        box->setPostOnLeave(true);
        return box;
    };
    form->addWidget(new QLabel(QStringLiteral("Lien parenté"), memberPanel), 1, 2);
    form->addWidget(edit(QStringLiteral("LIEN_PAREN")), 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Nom"), memberPanel), 2, 0);
    auto *name = edit(QStringLiteral("NOM_AUTRE"));
    // Name and first name are typed in upper case.
    name->setCharCase(controls::CharCase::Upper);
    form->addWidget(name, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Prénom"), memberPanel), 2, 2);
    auto *firstName = edit(QStringLiteral("PRENOM_AUT"));
    firstName->setCharCase(controls::CharCase::Upper);
    form->addWidget(firstName, 2, 3);
    form->addWidget(new QLabel(QStringLiteral("Né le"), memberPanel), 3, 0);
    auto *born = new controls::DbDateEdit(famille, QStringLiteral("DATE_NAISS"), memberPanel);
    born->setObjectName(QStringLiteral("DBDATE_NAISS"));
    born->setPostOnLeave(true);
    form->addWidget(born, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("Sexe"), memberPanel), 3, 2);
    form->addWidget(combo(QStringLiteral("SEXE_AUTRE"), {QStringLiteral("M"), QStringLiteral("F")}), 3, 3);
    form->addWidget(new QLabel(QStringLiteral("CSP"), memberPanel), 4, 0);
    form->addWidget(edit(QStringLiteral("CSP_AUTRE")), 4, 1);
    form->addWidget(new QLabel(QStringLiteral("Régime"), memberPanel), 4, 2);
    form->addWidget(combo(QStringLiteral("REGIME_AUT"), {QStringLiteral("?"), QStringLiteral("TNS"), QStringLiteral("SS"),
                                                         QStringLiteral("NA")}),
                    4, 3);
    form->addWidget(new QLabel(QStringLiteral("Revenus"), memberPanel), 5, 0);
    form->addWidget(edit(QStringLiteral("REVENUS_AU")), 5, 1);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    // "Observations" and the hobbies, side by side.
    auto *lower = new QHBoxLayout;
    auto *observations = new QVBoxLayout;
    observations->addWidget(new QLabel(QStringLiteral("Observations"), this));
    auto *obs = new controls::DbMemo(famille, QStringLiteral("OBS"), this);
    obs->setObjectName(QStringLiteral("DBOBS"));
    obs->setPostOnLeave(true);
    observations->addWidget(obs, 1);
    lower->addLayout(observations, 3);

    // The whole hobby area, buttons included, is hidden by updateButtons when the current member
    // has no number.
    m_hobbyArea = new QWidget(this);
    m_hobbyArea->setObjectName(QStringLiteral("ZoneHobbies"));
    auto *hobbyLayout = new QVBoxLayout(m_hobbyArea);
    hobbyLayout->setContentsMargins(0, 0, 0, 0);
    hobbyLayout->addWidget(new QLabel(QStringLiteral("Hobbies"), m_hobbyArea));
    auto *hobbyRow = new QHBoxLayout;
    m_hobbies = new controls::DbGrid(&module.hobbies(), {{QStringLiteral("NOM_HOBBY"), QStringLiteral("Hobbies"), 180}},
                                     m_hobbyArea);
    m_hobbies->setObjectName(QStringLiteral("GridHobbies"));
    // Unlike the members grid, hobbies are edited directly in their grid.
    m_hobbies->setEditable(true);
    m_hobbies->horizontalHeader()->setStretchLastSection(true);
    m_hobbies->horizontalHeader()->hide();   // the title above names the list
    hobbyRow->addWidget(m_hobbies, 1);
    auto *hobbyButtons = new QVBoxLayout;
    m_hobbyPlus = smallButton(QStringLiteral("+"), QStringLiteral("ButtonPlusHobby"), QStringLiteral("Ajouter un hobby"));
    m_hobbyMinus = smallButton(QStringLiteral("-"), QStringLiteral("ButtonMoinsHobby"),
                               QStringLiteral("Supprimer le hobby"));
    // The buttons are moved into the hobby area so that they hide along with it.
    m_hobbyPlus->setParent(m_hobbyArea);
    m_hobbyMinus->setParent(m_hobbyArea);
    hobbyButtons->addWidget(m_hobbyPlus);
    hobbyButtons->addWidget(m_hobbyMinus);
    hobbyButtons->addStretch();
    hobbyRow->addLayout(hobbyButtons);
    hobbyLayout->addLayout(hobbyRow, 1);
    lower->addWidget(m_hobbyArea, 2);

    body()->addWidget(memberPanel);
    body()->addLayout(lower, 1);

    f12Control = m_number;

    connect(m_memberPlus, &QPushButton::clicked, this, &FamilyWindow::addMember);
    connect(m_memberMinus, &QPushButton::clicked, this, &FamilyWindow::deleteMember);
    connect(m_hobbyPlus, &QPushButton::clicked, this, &FamilyWindow::addHobby);
    connect(m_hobbyMinus, &QPushButton::clicked, this, &FamilyWindow::deleteHobby);
    // editingFinished also fires when focus leaves without any change; isModified filters those
    // cases out, so only a typed number is written.
    connect(m_number, &QLineEdit::editingFinished, this, [this] {
        if (m_number->isModified())
            changeMemberNumber(m_number->text());
    });
    // Both tables send all three signals to showMember, so the number, the label and the buttons
    // follow any move, reload or edit state.
    for (store::Table *t : {famille, &module.hobbies()}) {
        connect(t, &store::Table::currentChanged, this, &FamilyWindow::showMember);
        connect(t, &store::Table::rowsChanged, this, &FamilyWindow::showMember);
        connect(t, &store::Table::stateChanged, this, &FamilyWindow::showMember);
    }
    // Sets the read-only state and the buttons for the user at construction.
    applyAccess();
}

QList<store::Table *> FamilyWindow::ownTables() const
{
    // Hobbies come before famille, so enter and leave handle them in that order.
    return {&module().hobbies(), &module().famille()};
}

QWidget *FamilyWindow::memberBox(const QString &field) const
{
    // Returns null for a field that has no box; the date box "DBDATE_NAISS" and the memo "DBOBS"
    // match this naming too.
    return findChild<QWidget *>(QStringLiteral("DB") + field);
}

void FamilyWindow::showMember()
{
    store::Table &famille = module().famille();
    QString number;
    // The number stays empty when there is no row or the row's NUM is null.
    if (famille.isOpen() && !famille.isEmpty() && !famille.isNull(QStringLiteral("NUM")))
        number = QString::number(famille.integer(QStringLiteral("NUM")));
    // A number being typed is kept. Example: while the user types 1205 with focus in the box, a
    // row change does not overwrite it until editing ends.
    if (!m_number->hasFocus() || !m_number->isModified()) {
        m_number->setText(number);
        m_number->setModified(false);
    }
    m_selected->setText(QStringLiteral("Client sélectionné : ") + number);
    updateButtons();
}

void FamilyWindow::updateButtons()
{
    store::Table &famille = module().famille();
    store::Table &hobbies = module().hobbies();
    // Example: a read-only user on a member with a number sees no "+" or "-" but does see the
    // hobby area, and the number box stays enabled though read-only.
    const bool total = firm::session().currentUser.canWriteClients();
    const bool hasMembers = famille.isOpen() && !famille.isEmpty();
    const bool numbered = hasMembers && !famille.isNull(QStringLiteral("NUM"));
    const bool hasHobbies = numbered && hobbies.isOpen() && !hobbies.isEmpty();
    m_memberPlus->setVisible(total);
    // A user who may not write sees no button that could only be refused.
    m_memberMinus->setVisible(total && hasMembers);
    m_hobbyArea->setVisible(numbered);
    m_hobbyPlus->setVisible(total && hasMembers);
    m_hobbyMinus->setVisible(total && hasHobbies);
    // With no member row there is nothing to renumber, so the box is disabled.
    m_number->setEnabled(hasMembers);
}

void FamilyWindow::applyAccess()
{
    DetailModeWindow::applyAccess();
    // The unbound number box gets its read-only state here, in addition to the base class's pass
    // over the window.
    m_number->setReadOnly(!firm::session().currentUser.canWriteClients());
}

bool FamilyWindow::addMember()
{
    // If the pending entries cannot be written, no member is added.
    if (!controls::writePendingEntries(this))
        return false;
    return run([this] { module().addFamilyMember(); }, &module().famille());
}

bool FamilyWindow::deleteMember()
{
    store::Table &famille = module().famille();
    // The question is asked only when there is a row to delete; answering "Non" returns false
    // without touching the table.
    if (!famille.isOpen() || famille.isEmpty()
        || !ask(QStringLiteral("Êtes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return false;
    return run([this] { module().deleteFamilyMember(); }, &famille);
}

bool FamilyWindow::addHobby()
{
    if (!controls::writePendingEntries(this))
        return false;
    return run([this] { module().addHobby(); }, &module().hobbies());
}

bool FamilyWindow::deleteHobby()
{
    store::Table &hobbies = module().hobbies();
    if (!hobbies.isOpen() || hobbies.isEmpty() || !ask(QStringLiteral("Êtes-vous sûr de vouloir supprimer ce hobby ?")))
        return false;
    // A hobby is removed directly from the hobbies table, not through the module.
    return run([&hobbies] { hobbies.remove(); }, &hobbies);
}

bool FamilyWindow::changeMemberNumber(const QString &typed)
{
    store::Table &famille = module().famille();
    if (!famille.isOpen() || famille.isEmpty())
        return false;
    // The pending entries of the famille table are written before the number changes; the result
    // of that write is not checked here.
    controls::writePendingEntries(famille);
    const bool done = run([this, &typed] { module().changeFamilyMemberNumber(typed); }, &famille);
    // The modified flag is cleared whether or not the change succeeded, so showMember then shows
    // the stored number again. After a refusal, the box goes back to the old number.
    m_number->setModified(false);
    showMember();
    return done;
}

void FamilyWindow::startNewRow()
{
    // After a successful add, focus moves to the number box with its text selected, so typing
    // replaces it.
    if (addMember()) {
        m_number->setFocus(Qt::OtherFocusReason);
        m_number->selectAll();
    }
}

}  // namespace clients::ui
