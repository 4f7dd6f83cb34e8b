/*
 * A single-line input dialog with an optional Qt input mask. askDate uses it to ask for a date in
 * day/month/year form. askDate reopens the same modal dialog, keeping its text, until the text
 * parses as a date or the user cancels.
 */
#include "quarvel/ui/TfrmInput.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvel {

TfrmInput::TfrmInput(const QString &caption, const QString &label, const QString &mask, const QString &value,
                     QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmInput"));
    setWindowTitle(caption);
    m_label = new QLabel(label, this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("MaskEdit"));
    // With an empty mask the edit takes free text. The value is set after the mask, so it is
    // fitted to the mask.
    if (!mask.isEmpty())
        m_edit->setInputMask(mask);
    m_edit->setText(value);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
}

QString TfrmInput::value() const { return m_edit->text(); }

QDate TfrmInput::askDate(QWidget *parent)
{
    // The mask only holds digits in fixed places with _ for blanks, so it cannot rule out an
    // impossible date; the parse below does. The field starts at today's date.
    TfrmInput input(QStringLiteral("Saissiser une date"), QStringLiteral("Date"), QStringLiteral("99/99/9999;_"),
                    QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), parent);
    for (;;) {
        // Cancelling returns an invalid QDate, which TfrmFilter takes as nothing to add.
        if (input.exec() != QDialog::Accepted)
            return {};
        const QDate day = QDate::fromString(input.value(), QStringLiteral("dd/MM/yyyy"));
        if (day.isValid())
            return day;
        // The warning is parented to the dialog, and the loop then reopens the dialog with the
        // rejected text still in it.
        QMessageBox::warning(&input, QStringLiteral("Saisie"),
                             QStringLiteral("« %1 » n'est pas une date valide (jj/mm/aaaa).").arg(input.value()));
    }
}

}  // namespace quarvel
