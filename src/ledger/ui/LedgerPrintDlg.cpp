/*
 * Builds and runs the statement printing dialog, one dialog whose StatementMode decides which
 * fields appear and which report is made. The constructor lays out the period, the account field
 * and two check boxes, showing each only in the modes that use it, and wires the three output
 * buttons to one path. request() reads the fields into a StatementRequest, reportForRequest()
 * checks it against the store, and only a non-null report reaches the preview, print or PDF call.
 * All messages go through say(), and openLedgerPrinting runs the dialog modally on the stack.
 */
#include "ledger/ui/LedgerPrintDlg.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "printing/ui/ReportPreview.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledger {

namespace {

// Shows a message with only an "OK" button. The caption is "Erreur" for the Error type and
// "Information" for any other type, and the dialog's result is dropped because there is nothing to
// choose.
void say(const QString &text, controls::NeoDlgType type)
{
    controls::NeoMessageDlg(type == controls::NeoDlgType::Error ? QStringLiteral("Erreur") : QStringLiteral("Information"),
                            text, {QStringLiteral("OK")}, type, 0, 0);
}

// Makes a date field that uses the shared date input mask and is pre-filled with `day` in
// dd/MM/yyyy. request() later reads this text back through parseMaskedDate, so the field's text is
// the only place the date is kept.
QLineEdit *dateEdit(QWidget *parent, const char *name, const QDate &day)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setInputMask(controls::qtInputMask(controls::DateMask));
    edit->setText(day.toString(QStringLiteral("dd/MM/yyyy")));
    return edit;
}

}  // namespace

TImpGdLivreBalance::TImpGdLivreBalance(store::Database &db, StatementMode mode, QWidget *parent)
    : QDialog(parent), m_db(db), m_mode(mode)
{
    setObjectName(QStringLiteral("ImpGdLivreBalance"));
    setWindowTitle(statementCaption(mode));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The default period runs from 1 January of the current year to today.
    const QDate today = QDate::currentDate();
    m_from = dateEdit(this, "EditDu", QDate(today.year(), 1, 1));
    m_to = dateEdit(this, "EditAu", today);
    auto *period = new QHBoxLayout;
    period->addWidget(m_from);
    period->addWidget(new QLabel(QStringLiteral("au"), this));
    period->addWidget(m_to);
    form->addRow(QStringLiteral("du"), period);
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("EditNumCompte"));
    // The account field is capped at 8 characters and is shown only in general ledger mode. In the
    // other modes it is hidden but still created, so request() and the upper-casing slot can use
    // m_account without a null check.
    m_account->setMaxLength(8);
    if (mode == StatementMode::GeneralLedger)
        form->addRow(QStringLiteral("Num Compte :"), m_account);
    else
        m_account->hide();
    layout->addLayout(form);
    m_detail = new QCheckBox(QStringLiteral("Détailler le 411 Collectif"), this);
    m_detail->setObjectName(QStringLiteral("CheckDetail411"));
    // The client detail box is shown only for the balance, and request() also ignores it in other
    // modes, so its hidden state has no effect.
    m_detail->setVisible(mode == StatementMode::Balance);
    layout->addWidget(m_detail);
    m_serials = new QCheckBox(QStringLiteral("Avec les numéros de série"), this);
    m_serials->setObjectName(QStringLiteral("CheckNumSerie"));
    // Checked by default. request() copies this box in every mode, including the balance, where it
    // is hidden, so a hidden box still sends true.
    m_serials->setChecked(true);
    m_serials->setVisible(mode == StatementMode::GeneralLedger || mode == StatementMode::GeneralJournal);
    layout->addWidget(m_serials);

    auto *buttons = new QHBoxLayout;
    m_preview = new QPushButton(QStringLiteral("Aperçu"), this);
    m_print = new QPushButton(QStringLiteral("Imprimer"), this);
    m_pdf = new QPushButton(QStringLiteral("PDF..."), this);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    for (QPushButton *b : {m_preview, m_print, m_pdf, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Upper-cases the account as it is typed. textEdited is emitted only for user edits, so the
    // setText here does not call the slot again. The cursor is put back because setText moves it
    // to the end.
    connect(m_account, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int at = m_account->cursorPosition();
        m_account->setText(t.toUpper());
        m_account->setCursorPosition(at);
    });
    // Each date is checked when its field loses focus or Enter is pressed. This only warns, and
    // the buttons check both dates again through reportForRequest.
    connect(m_from, &QLineEdit::editingFinished, this, [this] { checkDate(m_from); });
    connect(m_to, &QLineEdit::editingFinished, this, [this] { checkDate(m_to); });
    connect(m_preview, &QPushButton::clicked, this, [this] {
        if (auto r = reportForRequest())
            printing::previewReport(*r, this);
    });
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (auto r = reportForRequest())
            printing::printReport(*r, this);
    });
    // The suggested file name is the report name followed by the end date in yyyy-MM-dd. request()
    // is read again here, after reportForRequest has already accepted these dates.
    connect(m_pdf, &QPushButton::clicked, this, [this] {
        if (auto r = reportForRequest())
            printing::saveReportAsPdf(*r, this,
                                      QStringLiteral("%1 %2.pdf")
                                          .arg(statementReportName(request()), request().to.toString(QStringLiteral("yyyy-MM-dd"))));
    });
    // Only "Fermer" closes the dialog. The output buttons leave it open, so several outputs can be
    // made from one set of parameters.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Warns about an unreadable date but leaves the text as typed.
void TImpGdLivreBalance::checkDate(QLineEdit *edit)
{
    if (!controls::parseMaskedDate(edit->text()).isValid())
        say(QStringLiteral("Date non valide"), controls::NeoDlgType::Error);
}

// Builds the request from the fields as they are. An unreadable date becomes an invalid QDate. The
// account is trimmed in general ledger mode and empty in every other mode. detailClients is true
// only in balance mode with the box checked.
StatementRequest TImpGdLivreBalance::request() const
{
    StatementRequest r;
    r.mode = m_mode;
    r.from = controls::parseMaskedDate(m_from->text());
    r.to = controls::parseMaskedDate(m_to->text());
    r.account = m_mode == StatementMode::GeneralLedger ? m_account->text().trimmed() : QString();
    r.detailClients = m_mode == StatementMode::Balance && m_detail->isChecked();
    r.withSerials = m_serials->isChecked();
    return r;
}

// The checks run in order: both dates must be valid, then (balance only) lines on unknown
// accounts, then the row count. The store is not queried while a date is invalid.
std::unique_ptr<printing::Report> TImpGdLivreBalance::reportForRequest()
{
    const StatementRequest r = request();
    if (!r.from.isValid() || !r.to.isValid()) {
        say(QStringLiteral("Date non valide"), controls::NeoDlgType::Error);
        return nullptr;
    }
    try {
        if (m_mode == StatementMode::Balance) {
            // In balance mode, lines posted to unknown accounts are looked up first. If there are
            // any, every answer except the first button, "Oui", stops here and returns null.
            const std::vector<UnknownAccountLine> unknown = unknownAccountLines(m_db, r.from, r.to);
            if (!unknown.empty()
                && controls::NeoMessageDlg(QStringLiteral("Erreur"), unknownAccountsQuestion(unknown),
                                           {QStringLiteral("Oui"), QStringLiteral("Non")}, controls::NeoDlgType::Error, 1, 1)
                       != 0)
                return nullptr;
        }
        // Counting the rows first lets an empty selection be reported as a message instead of
        // producing an empty report.
        if (statementRowCount(m_db, r) == 0) {
            say(QStringLiteral("Aucune écriture pour ces paramétres"), controls::NeoDlgType::Information);
            return nullptr;
        }
        return statementReport(m_db, r);
    } catch (const store::StoreError &e) {
        say(e.text(), controls::NeoDlgType::Error);
    }
    return nullptr;
}

// Runs the dialog modally. It lives on the stack and is destroyed when exec() returns.
void openLedgerPrinting(store::Database &db, StatementMode mode, QWidget *parent)
{
    TImpGdLivreBalance dialog(db, mode, parent);
    dialog.exec();
}

}  // namespace ledger
