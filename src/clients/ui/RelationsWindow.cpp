/*
 * Builds the "Relations" window: an editable grid over the relations table with "+" and "-" beside
 * it, and below it a panel of boxes bound to the current relation that write their field when
 * left. addRelation first writes pending entries, then, through run, checks clients write access
 * and that a client is selected before it inserts and posts an empty row. deleteRelation asks for
 * confirmation before it removes the row. updateButtons ties the buttons' visibility to write
 * access and to whether the table has rows, and it runs on each cursor or row change of the table.
 */
#include "clients/ui/RelationsWindow.h"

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
#include <QPushButton>
#include <QVBoxLayout>

namespace clients::ui {

RelationsWindow::RelationsWindow(clients::TDataModuleClients &module, QWidget *parent)
    : DetailModeWindow(module, QStringLiteral("Relations"), firm::ActiveMode::Relations, parent)
{
    setObjectName(QStringLiteral("MDIChildRelations"));
    store::Table *relations = &module.relations();

    auto *row = new QHBoxLayout;
    m_grid = new controls::DbGrid(relations,
                                  {{QStringLiteral("TITRE"), QStringLiteral("Titre"), 50},
                                   {QStringLiteral("NOM"), QStringLiteral("Nom"), 200},
                                   {QStringLiteral("PRENOM"), QStringLiteral("Prénom"), 160},
                                   {QStringLiteral("FONCTION"), QStringLiteral("Fonction"), 200}},
                                  this);
    m_grid->setObjectName(QStringLiteral("GridRelations"));
    m_grid->setEditable(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The height fits the header, five rows and the frame on both sides.
    m_grid->setFixedHeight(m_grid->horizontalHeader()->sizeHint().height()
                           + 5 * m_grid->verticalHeader()->defaultSectionSize() + 2 * m_grid->frameWidth());
    row->addWidget(m_grid, 1);
    auto *buttons = new QVBoxLayout;
    m_plus = smallButton(QStringLiteral("+"), QStringLiteral("ButtonPlus"), QStringLiteral("Ajouter une relation"));
    m_minus = smallButton(QStringLiteral("-"), QStringLiteral("ButtonMoins"), QStringLiteral("Supprimer la relation"));
    buttons->addWidget(m_plus);
    buttons->addWidget(m_minus);
    buttons->addStretch();
    row->addLayout(buttons);
    body()->addLayout(row);

    auto *panel = new controls::TKestPanel(this);
    panel->setObjectName(QStringLiteral("PanelInfos"));
    auto *form = new QGridLayout(panel);
    form->setContentsMargins(6, 4, 6, 4);
    form->setHorizontalSpacing(6);
    auto *title = new QLabel(QStringLiteral("Informations supplémentaires"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    form->addWidget(title, 0, 0, 1, 4);
    // Each box is named "DB" plus its field, so box() can find it. The caption goes in column c
    // and the box in c + 1; for example, TEL takes label (1,0) and box (1,1), while POSTE takes
    // (1,2) and (1,3).
    const auto edit = [&](const QString &field, const QString &caption, int r, int c) {
        auto *box = new controls::TDBEditKest(relations, field, panel);
        box->setObjectName(QStringLiteral("DB") + field);
        box->setPostOnLeave(true);
        form->addWidget(new QLabel(caption, panel), r, c);
        form->addWidget(box, r, c + 1);
    };
    edit(QStringLiteral("TEL"), QStringLiteral("N° tél."), 1, 0);
    edit(QStringLiteral("POSTE"), QStringLiteral("Poste"), 1, 2);
    edit(QStringLiteral("FAX"), QStringLiteral("N° Fax"), 2, 0);
    edit(QStringLiteral("EMAIL"), QStringLiteral("E-mail"), 2, 2);
    form->addWidget(new QLabel(QStringLiteral("Observations"), panel), 3, 0, Qt::AlignTop);
    auto *obs = new controls::DbMemo(relations, QStringLiteral("OBS"), panel);
    obs->setObjectName(QStringLiteral("DBOBS"));
    obs->setPostOnLeave(true);
    form->addWidget(obs, 3, 1, 1, 3);
    // Only the box columns 1 and 3 take extra width, and row 3, the observations, takes the extra
    // height.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    form->setRowStretch(3, 1);
    body()->addWidget(panel, 1);

    f12Control = m_grid;

    connect(m_plus, &QPushButton::clicked, this, &RelationsWindow::addRelation);
    connect(m_minus, &QPushButton::clicked, this, &RelationsWindow::deleteRelation);
    connect(relations, &store::Table::currentChanged, this, &RelationsWindow::updateButtons);
    connect(relations, &store::Table::rowsChanged, this, &RelationsWindow::updateButtons);
    applyAccess();
}

QList<store::Table *> RelationsWindow::ownTables() const
{
    return {&module().relations()};
}

QWidget *RelationsWindow::box(const QString &field) const
{
    // The lookup uses the object name, so box("OBS") returns the observations memo. A field with
    // no box gives nullptr.
    return findChild<QWidget *>(QStringLiteral("DB") + field);
}

void RelationsWindow::updateButtons()
{
    store::Table &relations = module().relations();
    const bool total = firm::session().currentUser.canWriteClients();
    m_plus->setVisible(total);
    // "-" also needs a current row; "+" needs only write access.
    m_minus->setVisible(total && relations.isOpen() && !relations.isEmpty());
}

bool RelationsWindow::addRelation()
{
    store::Table &relations = module().relations();
    store::Table &clientTable = module().clients();
    // When a pending entry can't be written, nothing is added.
    if (!controls::writePendingEntries(this))
        return false;
    return run(
        [&] {
            // The refusals are thrown inside the work handed to run, together with the store's own
            // errors.
            clients::requireClientsWrite();
            clientTable.checkBrowse();
            if (!clientTable.isOpen() || clientTable.isEmpty())
                throw store::refusal(QStringLiteral("Aucun client n'est sélectionné."));
            relations.insert();
            // A post that fails cancels the insert, so the table isn't left in insert state, and
            // the error is then rethrown.
            try {
                relations.post();
            } catch (...) {
                relations.cancel();
                throw;
            }
        },
        &relations);
}

bool RelationsWindow::deleteRelation()
{
    store::Table &relations = module().relations();
    // The question is asked only when a row exists. Declining returns false without touching the
    // table.
    if (!relations.isOpen() || relations.isEmpty()
        || !ask(QStringLiteral("Êtes-vous sûr de vouloir supprimer cet enregistrement ?")))
        return false;
    return run([&relations] { relations.remove(); }, &relations);
}

void RelationsWindow::startNewRow()
{
    // When the add fails, the focus stays where it was.
    if (!addRelation())
        return;
    // The grid follows the cursor onto the new row; typing starts with its title.
    m_grid->setFocus(Qt::OtherFocusReason);
    // The row is clamped to 0 because a view with no current index gives row -1. Column 0 is
    // "Titre".
    m_grid->setCurrentIndex(m_grid->model()->index(qMax(0, m_grid->currentIndex().row()), 0));
}

}  // namespace clients::ui
