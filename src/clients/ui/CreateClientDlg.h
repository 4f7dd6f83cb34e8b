#pragma once

#include "clients/RoutinesClients.h"

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace store {
class Database;
}

namespace clients::ui {

// How the creation dialogue shows an error. The default is the program's error dialog;
// tests put a recorder in its place.
struct CreateClientPrompts {
    static std::function<void(QWidget *parent, const QString &message)> error;
};

// "Confirmation de création du client": the existing clients whose name sounds like the
// new one ("ListeClients": "Nom", "N° de client", "Prénom", "Adresse1", "Ville"; the first
// one selected) and three choices ("RadioCreer", "RadioExistant" followed by the selected
// client's name, "RadioAnnuler"). "ButtonValider" is enabled once a choice is made (and,
// for the existing client, while one is selected) and closes the dialog with Accepted.
class ConfirmClientCreationDlg : public QDialog
{
    Q_OBJECT

public:
    enum Choice { NoChoice = -1, CreateNewClient = 0, GoToExistingClient = 1, CancelCreation = 2 };

    ConfirmClientCreationDlg(const QString &newName, const QList<SimilarClient> &similar,
                              QWidget *parent = nullptr);

    Choice choice() const;
    int selectedClientNumber() const;   // -1 when no client is selected

    QTreeWidget *clientList() const { return m_list; }
    QRadioButton *choiceButton(Choice choice) const;
    QLabel *selectedNameLabel() const { return m_selectedName; }
    QPushButton *validateButton() const { return m_validate; }

private:
    void updateState();

    QTreeWidget *m_list = nullptr;
    QRadioButton *m_create = nullptr;
    QRadioButton *m_existing = nullptr;
    QRadioButton *m_cancel = nullptr;
    QLabel *m_selectedName = nullptr;
    QPushButton *m_validate = nullptr;
};

// The creation of a client from the toolbar: asks the name ("Nom du nouveau client"),
// shows the similar names when there are some, asks the number ("Nouveau client",
// proposing proposedClientNumber()), then creates the client with CreateClient. Every
// question comes before anything is written. Returns the new client's number, or -1 when
// nothing was created; when the user chose to go to an existing client instead, its
// number is put in `existingClient` (-1 otherwise). The caller makes the client current.
int createClientDialogue(store::Database &db, QWidget *parent = nullptr, int *existingClient = nullptr);

}  // namespace clients::ui
