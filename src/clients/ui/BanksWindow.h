#pragma once

#include "clients/ui/DetailModeWindow.h"

class QLineEdit;

namespace controls {
class DbGrid;
}

namespace clients::ui {

// "Banques" (mode 6): "Toutes les banques", the list of the client's accounts (a click
// makes one current), the current account's boxes and "N° polices", the policies it
// pays, with "+" (refused while the account has no number) and "-".
//
// "N° compte" is changed through its routine: the account's policy rows follow the new
// number. "+" beside the list adds an empty account for the client (clients access
// "Total"): without it a client's first account could not be entered anywhere. The
// toolbar's "Supprimer l'enregistrement" deletes the current account (deleteAccount).
class BanksWindow : public DetailModeWindow
{
    Q_OBJECT

public:
    explicit BanksWindow(clients::TDataModuleClients &module, QWidget *parent = nullptr);

    controls::DbGrid *banksList() const { return m_banks; }
    controls::DbGrid *policiesList() const { return m_policies; }
    QPushButton *accountPlus() const { return m_accountPlus; }
    QPushButton *policyPlus() const { return m_policyPlus; }
    QPushButton *policyMinus() const { return m_policyMinus; }
    QLineEdit *accountNumberBox() const { return m_account; }
    QWidget *box(const QString &field) const;

    bool addAccount();
    bool addPolicy();
    bool deletePolicy();
    // The number typed in "N° compte", through the routine.
    bool changeAccountNumber(const QString &typed);
    // "Supprimer l'enregistrement": asks "Êtes-vous sûr de vouloir supprimer la banque
    // <NOM_BQE> ?" and deletes the account with its policy rows. Nothing, and no
    // question, when the client has no account.
    bool deleteAccount();

protected:
    QList<store::Table *> ownTables() const override;
    void updateButtons() override;
    void applyAccess() override;

private:
    void showAccountNumber();

    controls::DbGrid *m_banks = nullptr;
    controls::DbGrid *m_policies = nullptr;
    QPushButton *m_accountPlus = nullptr;
    QPushButton *m_policyPlus = nullptr;
    QPushButton *m_policyMinus = nullptr;
    QLineEdit *m_account = nullptr;
};

}  // namespace clients::ui
