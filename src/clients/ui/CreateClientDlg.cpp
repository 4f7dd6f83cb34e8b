/*
 * Leads the creation of a client step by step. createClientDialogue asks for a name. When
 * similarClients finds close names, it shows ConfirmClientCreationDlg. It then asks for a number,
 * offering proposedClientNumber, and passes name and number to CreateClient. The confirmation
 * dialog holds the list of similar clients, three radio buttons in one exclusive group, and a
 * "Valider" button. updateState runs on every toggle and list change and keeps the selected-name
 * label and the button's enabled state in step with them. Every error goes through the assignable
 * CreateClientPrompts::error.
 */
#include "clients/ui/CreateClientDlg.h"

#include "controls/NeoDlg.h"
#include "store/StoreError.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace clients::ui {

// The default handler opens an error dialog with a single "OK" button; assigning another function
// to this static changes how every error of the dialogue is shown.
std::function<void(QWidget *, const QString &)> CreateClientPrompts::error = [](QWidget *, const QString &message) {
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0,
                            0);
};

ConfirmClientCreationDlg::ConfirmClientCreationDlg(const QString &newName, const QList<SimilarClient> &similar,
                                                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmCreationClientDlg"));
    setWindowTitle(QStringLiteral("Confirmation de création du client"));

    auto *intro = new QLabel(QStringLiteral("Liste des clients existants ayant un nom proche de"), this);
    auto *name = new QLabel(newName, this);
    name->setObjectName(QStringLiteral("LabelNouveauNom"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListeClients"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("N° de client"), QStringLiteral("Prénom"),
                             QStringLiteral("Adresse1"), QStringLiteral("Ville")});
    for (const SimilarClient &c : similar) {
        auto *item = new QTreeWidgetItem(m_list, {c.nom, QString::number(c.number), c.prenom, c.adresse1, c.ville});
        // The number is also kept as item data in column 1, so selectedClientNumber reads an int
        // without parsing the displayed text.
        item->setData(1, Qt::UserRole, c.number);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The first similar client is made current, which in single selection also selects it, so
    // "RadioExistant" can be validated without a click. With an empty list, nothing is selected.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));

    m_create = new QRadioButton(
        QStringLiteral("Le client n'est pas dans la liste ci dessus, confirmer sa création"), this);
    m_create->setObjectName(QStringLiteral("RadioCreer"));
    m_existing = new QRadioButton(QStringLiteral("Le client existe déjà, annuler la création et aller sur la fiche "
                                                 "de l'enregistrement sélectionné :"),
                                  this);
    m_existing->setObjectName(QStringLiteral("RadioExistant"));
    m_selectedName = new QLabel(this);
    m_selectedName->setObjectName(QStringLiteral("LabelClientSelectionne"));
    m_selectedName->setFont(bold);
    m_cancel = new QRadioButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("RadioAnnuler"));
    // QButtonGroup is exclusive by default and gives each radio the id of its Choice. None is
    // checked at first, so choice() starts at NoChoice and "Valider" starts disabled.
    auto *group = new QButtonGroup(this);
    group->addButton(m_create, CreateNewClient);
    group->addButton(m_existing, GoToExistingClient);
    group->addButton(m_cancel, CancelCreation);

    m_validate = new QPushButton(QStringLiteral("Valider"), this);
    m_validate->setObjectName(QStringLiteral("ButtonValider"));
    m_validate->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QHBoxLayout;
    title->addWidget(intro);
    title->addWidget(name);
    title->addStretch();
    layout->addLayout(title);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_create);
    auto *existingRow = new QHBoxLayout;
    existingRow->addWidget(m_existing);
    existingRow->addWidget(m_selectedName);
    existingRow->addStretch();
    layout->addLayout(existingRow);
    layout->addWidget(m_cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_validate);
    layout->addLayout(buttons);
    resize(640, 360);

    // Both list signals are watched, because the selection and the current item can change
    // independently of each other.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool) { updateState(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateState(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateState(); });
    connect(m_validate, &QPushButton::clicked, this, &QDialog::accept);
    // Sets the label and the button before the dialog is first shown.
    updateState();
}

ConfirmClientCreationDlg::Choice ConfirmClientCreationDlg::choice() const
{
    // The answer is read from the radios rather than stored, so it always matches what is checked.
    if (m_create->isChecked())
        return CreateNewClient;
    if (m_existing->isChecked())
        return GoToExistingClient;
    if (m_cancel->isChecked())
        return CancelCreation;
    return NoChoice;
}

int ConfirmClientCreationDlg::selectedClientNumber() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // Takes the first selected item; with SingleSelection there is at most one.
    return selected.isEmpty() ? -1 : selected.first()->data(1, Qt::UserRole).toInt();
}

QRadioButton *ConfirmClientCreationDlg::choiceButton(Choice choice) const
{
    switch (choice) {
    case CreateNewClient:
        return m_create;
    case GoToExistingClient:
        return m_existing;
    case CancelCreation:
        return m_cancel;
    case NoChoice:
        break;
    }
    return nullptr;
}

void ConfirmClientCreationDlg::updateState()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    m_selectedName->setText(selected.isEmpty() ? QString() : selected.first()->text(0));
    const Choice c = choice();
    // Example: "RadioExistant" checked with no row selected disables "Valider", while "RadioCreer"
    // checked with no row selected enables it.
    m_validate->setEnabled(c != NoChoice && (c != GoToExistingClient || !selected.isEmpty()));
}

namespace {

using controls::InputQuery;

}  // namespace

int createClientDialogue(store::Database &db, QWidget *parent, int *existingClient)
{
    // The out value is reset first, so every return leaves -1 in it except the choice of an
    // existing client.
    if (existingClient)
        *existingClient = -1;
    try {
        // The rights check is inside the try, so any StoreError it raises is shown through
        // CreateClientPrompts::error and ends the dialogue with -1.
        requireClientsWrite();

        QString name;
        if (!InputQuery(parent, QStringLiteral("InputNomNouveauClient"), QStringLiteral("Nom du nouveau client"),
                      QStringLiteral("Entrez le nom du nouveau client : "), name))
            return -1;
        // Example: "  dupont " becomes "DUPONT" before the search and the creation, and a name
        // made only of spaces ends the dialogue.
        name = name.trimmed().toUpper();
        if (name.isEmpty())
            return -1;

        const QList<SimilarClient> similar = similarClients(db, name);
        // With no similar names, the dialogue goes straight to the number.
        if (!similar.isEmpty()) {
            ConfirmClientCreationDlg confirm(name, similar, parent);
            // Closing the dialog in any way other than "Valider" creates nothing.
            if (confirm.exec() != QDialog::Accepted)
                return -1;
            switch (confirm.choice()) {
            case ConfirmClientCreationDlg::CreateNewClient:
                break;
            case ConfirmClientCreationDlg::GoToExistingClient:
                // Nothing is created in this case; the caller gets the chosen client's number
                // instead.
                if (existingClient)
                    *existingClient = confirm.selectedClientNumber();
                return -1;
            // Covers "Annuler" and the case where no choice was made.
            default:
                return -1;
            }
        }

        const int proposal = proposedClientNumber(db);
        // A proposal of zero or less leaves the field empty.
        QString typed = proposal > 0 ? QString::number(proposal) : QString();
        if (!InputQuery(parent, QStringLiteral("InputNumeroClient"), QStringLiteral("Nouveau client"),
                      QStringLiteral("Numéro de client"), typed))
            return -1;
        bool ok = false;
        // Example: " 1204 " gives 1204, while "12a" or an empty entry fails and the error quotes
        // the trimmed text.
        const int number = typed.trimmed().toInt(&ok);
        if (!ok) {
            CreateClientPrompts::error(parent, QStringLiteral("« %1 » n'est pas un numéro de client.").arg(typed.trimmed()));
            return -1;
        }
        // The value returned by CreateClient is passed back to the caller as the new client's
        // number.
        return CreateClient(db, name, number);
    } catch (const store::StoreError &e) {
        CreateClientPrompts::error(parent, e.text());
        return -1;
    }
}

}  // namespace clients::ui
