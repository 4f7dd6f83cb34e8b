/*
 * Provides the two modal forms used when a posting needs a company or an account that does not
 * exist yet, and wraps them as the callbacks of PostingQuestions. Each form shows its key read
 * only and prefilled with the request's proposals. It returns the other fields, trimmed, through
 * answer(). A callback returns std::nullopt whenever the user cancels, and for a firm account it
 * first asks through the "Compte inconnu" box.
 */
#include "receipts/ui/CreationDlgs.h"

#include "controls/NeoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace receipts::ui {

namespace {

// A width of 0 or less leaves the edit's length unlimited. The caption is decoded as UTF-8 so
// accented captions display correctly.
QLineEdit *field(QWidget *parent, QFormLayout *form, const char *caption, const char *name, const QString &value,
                 int width)
{
    auto *edit = new QLineEdit(value, parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (width > 0)
        edit->setMaxLength(width);
    form->addRow(QString::fromUtf8(caption), edit);
    return edit;
}

// Returns OK so each dialog can expose it. Its accept and reject roles end the dialog through
// accept() and reject().
QPushButton *addButtons(QDialog *dialog, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return ok;
}

}  // namespace

// Only the code and the two account numbers come from the request; the label and Impqt code start
// empty.
CreateCompanyDlg::CreateCompanyDlg(const CompanyRequest &request, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Création de compagnie"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Code compagnie inexistant !"), this));
    layout->addWidget(new QLabel(QStringLiteral("Veuillez le créer avant de continuer."), this));
    auto *form = new QFormLayout;
    m_code = field(this, form, "Code", "EditCode", request.code, 5);
    m_code->setReadOnly(true);
    m_label = field(this, form, "Libellé", "EditLibelle", QString(), 40);
    m_impqt = field(this, form, "Code Impqt", "EditCodeImpqt", QString(), 10);
    m_account = field(this, form, "N° Compte", "EditNumCompte", request.proposedAccount, 8);
    m_commission = field(this, form, "N° Compte 2", "EditNumCompte2", request.proposedCommissionAccount, 8);
    layout->addLayout(form);
    m_ok = addButtons(this, layout);
}

// The code is not part of the answer: the caller already has it in the request.
CompanyAnswer CreateCompanyDlg::answer() const
{
    return {m_label->text().trimmed(), m_impqt->text().trimmed(), m_account->text().trimmed(),
            m_commission->text().trimmed()};
}

CreateAccountDlg::CreateAccountDlg(const AccountRequest &request, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Création de compte"));
    auto *layout = new QVBoxLayout(this);
    // A configuration account comes here after "Compte inconnu", which said why.
    const QString message = request.kind == MissingAccountKind::Firm ? QString() : request.message;
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("LabelMessage"));
    // When the message is empty the label is hidden, so no blank row is left above the form.
    m_message->setVisible(!message.isEmpty());
    layout->addWidget(m_message);
    auto *form = new QFormLayout;
    m_number = field(this, form, "N° Compte", "EditNumCompte", request.number, 8);
    m_number->setReadOnly(true);
    m_lib1 = field(this, form, "LIB1", "EditLib1", request.proposedLib1, 60);
    m_lib2 = field(this, form, "LIB2", "EditLib2", QString(), 60);
    layout->addLayout(form);
    m_ok = addButtons(this, layout);
}

// LIB1 keeps the firm account's label unless the user changed it.
AccountAnswer CreateAccountDlg::answer() const { return {m_lib1->text().trimmed(), m_lib2->text().trimmed()}; }

// Each callback captures the parent pointer by value and runs its dialog on the stack, modally,
// returning only when the user has answered.
PostingQuestions postingQuestions(QWidget *parent)
{
    PostingQuestions q;
    q.createCompany = [parent](const CompanyRequest &request) -> std::optional<CompanyAnswer> {
        CreateCompanyDlg dlg(request, parent);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.answer();
    };
    q.createAccount = [parent](const AccountRequest &request) -> std::optional<AccountAnswer> {
        // A firm account is first offered in the "Compte inconnu" box, and any answer but button
        // 0, "Créer", cancels. Other kinds go straight to the form, which shows their message.
        if (request.kind == MissingAccountKind::Firm
            && controls::NeoMessageDlg(QStringLiteral("Compte inconnu"), request.message,
                                       {QStringLiteral("Créer"), QStringLiteral("Annuler")},
                                       controls::NeoDlgType::Warning, 0, 1)
                   != 0)
            return std::nullopt;
        CreateAccountDlg dlg(request, parent);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.answer();
    };
    return q;
}

}  // namespace receipts::ui
