#pragma once

#include "controls/ModeWindow.h"
#include "store/Table.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;

namespace clients {
class TDataModuleClients;
}
namespace reference {
class CodePickerDlg;
class PostalCodesDlg;
enum class CodeList;
}
namespace store {
class PostalCodes;
}

namespace controls {
class ClickToEditField;
class DbRecordGrid;
}

namespace clients::ui {

enum class ClientNameField;
class ClientLowerPages;
class ClientUpperPages;

// The client window ("Clients"): the identity and address of the current client, its
// means of contact, permits and availabilities, all bound to the client file's cursors.
// Beside the means of contact, the upper pages list the family, relations, banks and
// linked clients; below, the lower pages list everything attached to the client
// (ClientLowerPages). Both follow the current client.
//
// "N° Client", "Nom", "Prénom", "Modifié le" and "Saisi Par" are never typed in; a click
// on the number or a name (clients access "Total") asks whether to change it and opens an
// entry box, and leaving that box renumbers or renames the client through its routine,
// which carries the change into the other tables. The labels "Titre", "Titre2", "Pays"
// open the code picker on their list; leaving one of these boxes, or a contact's "Type"
// or a permit's "Cat." cell, with an unknown code empties it and opens the picker on its
// list. "CP - Ville" opens
// the postal-code dialog; a town or postal code typed by hand is checked against the
// list. "Envoyer un mail" shows for a contact of type "mail" and opens the mail program
// on that address.
class TMDIChildClients : public controls::ModeWindow
{
    Q_OBJECT

public:
    explicit TMDIChildClients(clients::TDataModuleClients &module, QWidget *parent = nullptr);
    ~TMDIChildClients() override;

    clients::TDataModuleClients &module() const { return m_module; }
    void applyAccess() override;

    // The field's control on the page (objectName "DB" + field), nullptr when none.
    QWidget *control(const QString &field) const;
    QPushButton *mailButton() const { return m_mail; }
    controls::DbRecordGrid *contactsGrid() const { return m_contacts; }
    controls::DbRecordGrid *permitsGrid() const { return m_permits; }
    controls::DbRecordGrid *availabilitiesGrid() const { return m_availabilities; }
    QWidget *lowerArea() const { return m_lower; }
    ClientLowerPages *lowerPages() const { return m_lowerPages; }
    ClientUpperPages *upperPages() const { return m_upperPages; }
    // "N° Client", "Nom" and "Prénom": read-only, a click offers to change them.
    controls::ClickToEditField *numberField() const { return m_numberField; }
    controls::ClickToEditField *nameField() const { return m_nameField; }
    controls::ClickToEditField *firstNameField() const { return m_firstNameField; }

    // How a mail address is handed to the system; QDesktopServices unless replaced.
    static std::function<void(const QUrl &)> openUrl;

    // The mailto: address of the current contact (empty when it is no mail contact).
    QUrl mailUrl() const;

signals:
    // The upper pages ask for the family, relations, banks or links window on the current
    // client; insertFirst when "Ajouter un enregistrement" was clicked on an empty page (the
    // window then starts a new row of its own).
    void detailModeRequested(firm::ActiveMode mode, bool insertFirst);
    // The policies page asks for the policy window on one of the client's policies.
    void policyRequested(const QString &policyNumber);
    // "+" of the policies page, once confirmed: a new policy for the current client.
    void newPolicyRequested();
    // "Prénom2" or "Nom2" was changed: the client's policies carry the names now (the
    // signal tells the policy window to read them again).
    void secondNamesChanged(int clientNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void clientFieldChanged(const QString &field);
    void checkCode(reference::CodeList list, const QString &field);
    void checkAddress(const QString &field);
    void openPicker(reference::CodeList list, const QString &field);
    void openPicker(reference::CodeList list, store::Table &target, const QString &field);
    controls::ClickToEditField *makeNameField(QLineEdit *shown, ClientNameField which);
    bool postCurrentClient();
    void renumber(const QString &oldText, const QString &typed);
    void rename(ClientNameField which, const QString &typed);
    void watchGridCodes(controls::DbRecordGrid *records, const QString &field, reference::CodeList list);
    void checkGridCode(store::Table &table, reference::CodeList list, const QString &field);
    void openPostalCodes();
    void updateMailButton();
    void followClient();
    void secondNamesTyped();
    void linkNumberTyped();
    void installGridChoices();
    void sendMail();
    reference::PostalCodesDlg *postalDialog();

    clients::TDataModuleClients &m_module;
    QPushButton *m_mail = nullptr;
    controls::DbRecordGrid *m_contacts = nullptr;
    controls::DbRecordGrid *m_permits = nullptr;
    controls::DbRecordGrid *m_availabilities = nullptr;
    QWidget *m_lower = nullptr;
    ClientLowerPages *m_lowerPages = nullptr;
    ClientUpperPages *m_upperPages = nullptr;
    controls::ClickToEditField *m_numberField = nullptr;
    controls::ClickToEditField *m_nameField = nullptr;
    controls::ClickToEditField *m_firstNameField = nullptr;
    QList<QPair<QLabel *, std::function<void()>>> m_clickableLabels;
    reference::CodePickerDlg *m_picker = nullptr;
    reference::PostalCodesDlg *m_postal = nullptr;
    store::PostalCodes *m_postalCodes = nullptr;
    bool m_checking = false;
    int m_renamedClient = -1;   // the client whose name box is open
};

}  // namespace clients::ui
