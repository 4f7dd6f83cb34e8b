/*
 * Carries out the changes of a client's number or name offered by the client window, each wrapped
 * in the program's message dialogs. The confirm functions ask a Yes/No warning, and only of users
 * with the clients write right. The command functions call RenumberClient or renameClient and show
 * any StoreError text in an error box.
 */
#include "clients/ui/ClientCommands.h"

#include "clients/RoutinesClients.h"
#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "store/StoreError.h"

#include <QApplication>

namespace clients::ui {

namespace {

using controls::NeoDlgType;

// Error box with a single "OK" button.
void showError(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

// True only when the answer is button 0, "Oui".
bool askWarning(const QString &question)
{
    return controls::NeoMessageDlg(QStringLiteral("Avertissement"), question,
                                   {QStringLiteral("Oui"), QStringLiteral("Non")}, NeoDlgType::Warning, 0, 1)
           == 0;
}

}  // namespace

bool confirmClientNumberChange(QWidget *)
{
    // Without the right no question is asked and the box stays closed.
    if (!firm::session().currentUser.canWriteClients())
        return false;
    return askWarning(QStringLiteral("Êtes-vous sûr de vouloir changer le numéro du client ?"));
}

bool confirmClientNameChange(ClientNameField field, QWidget *)
{
    if (!firm::session().currentUser.canWriteClients())
        return false;
    return askWarning(field == ClientNameField::Nom
                          ? QStringLiteral("Êtes-vous sûr de vouloir changer le Nom du client ?")
                          : QStringLiteral("Êtes-vous sûr de vouloir changer le Prénom du client ?"));
}

int renumberClientCommand(store::Database &db, int oldNumber, const QString &typed, QWidget *)
{
    bool isNumber = false;
    // Spaces around the number are ignored: " 12 " gives 12, while "12a" or an empty text is
    // refused.
    const int newNumber = typed.trimmed().toInt(&isNumber);
    if (!isNumber) {
        showError(QStringLiteral("Le numéro de client doit être un nombre entier."));
        return -1;
    }
    // The same number means nothing to do, and -1 is returned as for a refusal.
    if (newNumber == oldNumber)
        return -1;
    try {
        // The wait cursor is restored on both paths before any message appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        RenumberClient(db, oldNumber, newNumber);
        QApplication::restoreOverrideCursor();
    } catch (const store::StoreError &e) {
        QApplication::restoreOverrideCursor();
        showError(e.text());
        return -1;
    }
    controls::NeoMessageDlg(QStringLiteral("Information"), QStringLiteral("Modification du numéro de client terminée"),
                            {QStringLiteral("OK")}, NeoDlgType::Information, 0, 0);
    return newNumber;
}

bool renameClientCommand(store::Database &db, int number, ClientNameField field, const QString &typed, QWidget *)
{
    // Only the field that was clicked is filled; the other member of names is left as constructed.
    ClientNames names;
    if (field == ClientNameField::Nom)
        names.nom = typed;
    else
        names.prenom = typed;
    try {
        renameClient(db, number, names);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return false;
    }
    return true;
}

}  // namespace clients::ui
