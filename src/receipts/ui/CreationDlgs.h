#pragma once

#include "receipts/Posting.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace receipts::ui {

// "Création de compagnie": "Code compagnie inexistant !", "Veuillez le créer avant de
// continuer.", the code (read only), "Libellé", "Code Impqt", "N° Compte" and "N° Compte 2"
// with the proposals; "OK" and "Annuler".
class CreateCompanyDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CreateCompanyDlg(const CompanyRequest &request, QWidget *parent = nullptr);

    CompanyAnswer answer() const;

    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *labelEdit() const { return m_label; }
    QLineEdit *impqtEdit() const { return m_impqt; }
    QLineEdit *accountEdit() const { return m_account; }
    QLineEdit *commissionAccountEdit() const { return m_commission; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLineEdit *m_code = nullptr;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_impqt = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_commission = nullptr;
    QPushButton *m_ok = nullptr;
};

// "Création de compte": the request's message, the number (read only), "LIB1" (preset with
// the firm account's label) and "LIB2"; "OK" and "Annuler".
class CreateAccountDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CreateAccountDlg(const AccountRequest &request, QWidget *parent = nullptr);

    AccountAnswer answer() const;

    QLabel *messageLabel() const { return m_message; }
    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *lib1Edit() const { return m_lib1; }
    QLineEdit *lib2Edit() const { return m_lib2; }
    QPushButton *okButton() const { return m_ok; }

private:
    QLabel *m_message = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_lib1 = nullptr;
    QLineEdit *m_lib2 = nullptr;
    QPushButton *m_ok = nullptr;
};

// The screens' answers to the postings' questions: the two dialogs above, a configuration
// account being first offered by the box "Compte inconnu" ("Créer" / "Annuler").
PostingQuestions postingQuestions(QWidget *parent);

}  // namespace receipts::ui
