/*
 * Implements TQitDlg, the receipt dialog, which runs in one of three modes: a receipt just created
 * (New), an open receipt (Open) and a receipt of the history book (History). This file also holds
 * the free functions that create, open and delete receipts. The constructor reads the stored
 * ReceiptValues, build() lays out widgets whose captions and meanings change with the mode, and
 * showValues() fills them. valuesFromFields() maps the fields back onto a copy of the stored
 * values. Valider checks dates and totals, may attach a deposit and hands everything to
 * validateReceipt(). The other buttons act on the stored receipt directly.
 */
#include "receipts/ui/ReceiptDlg.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "ledger/ui/JournalDialogs.h"
#include "letters/ui/LetterScreens.h"
#include "policies/RoutinesPolices.h"
#include "receipts/ui/CreationDlgs.h"
#include "receipts/ui/GridCells.h"
#include "store/Database.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace receipts::ui {

using controls::NeoDlgType;
using ledger::ui::askYesNo;
using ledger::ui::showError;
using ledger::ui::showInformation;
using store::Money;

namespace {

using controls::DateMask;
// The mask of the last-issue box: it formats the proposed date and is also that box's input mask.
const QString LastIssueMask = QStringLiteral("!99/99/0000;1;_");
// Dynamic property names set on each amount edit by setAmount(): the text as shown, and the stored
// value in Money units.
const char *const ShownText = "ardaneShownText";
const char *const StoredUnits = "ardaneStoredUnits";

// Every edit gets a fixed width, 110 unless the caller gives another.
QLineEdit *makeEdit(QWidget *parent, const char *name, int width = 110)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(width);
    return e;
}

QLineEdit *makeDateEdit(QWidget *parent, const char *name)
{
    QLineEdit *e = makeEdit(parent, name, 90);
    e->setInputMask(controls::qtInputMask(DateMask));
    return e;
}

// An invalid date clears the edit, leaving only the mask's placeholders.
void setDateText(QLineEdit *e, const QDate &d)
{
    e->setText(d.isValid() ? dayText(d) : QString());
}

// A blank masked date is allowed everywhere; a filled-in text that does not parse gives an invalid
// QDate.
bool dateTextIsEmpty(QLineEdit *e) { return controls::maskedTextIsEmpty(e->displayText()); }
QDate dateTextValue(QLineEdit *e) { return controls::parseMaskedDate(e->displayText()); }

void showWarning(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Avertissement"), message, {QStringLiteral("OK")}, NeoDlgType::Warning, 0, 0);
}

void showRefusal(QWidget *parent, const store::StoreError &e) { showError(parent, e.text()); }

}  // namespace

// New and Open both read from the open book; only History reads from the history book.
TQitDlg::TQitDlg(store::Database &db, int receiptNumber, Mode mode, QWidget *parent)
    : QDialog(parent), m_db(db), m_number(receiptNumber), m_mode(mode),
      m_book(mode == Mode::History ? ReceiptBook::History : ReceiptBook::Open)
{
    std::optional<ReceiptValues> values = readReceipt(db, receiptNumber, m_book);
    // runDialog() catches this refusal and shows it, so a missing receipt never gets a dialog.
    if (!values)
        throw store::refusal(QStringLiteral("La quittance n° %1 est introuvable.").arg(receiptNumber));
    m_values = *values;
    setObjectName(QStringLiteral("TQitDlg"));
    build();
    showValues();
}

void TQitDlg::build()
{
    const bool history = m_mode == Mode::History;
    if (m_mode == Mode::New)
        setWindowTitle(QStringLiteral("Quittance créée le ") + dayText(QDate::currentDate()));
    else if (m_mode == Mode::Open)
        setWindowTitle(QStringLiteral("Quittance créée le ") + dayText(m_values.createdAt.date()));
    else
        setWindowTitle(QStringLiteral("Historique Quittance créée le ") + dayText(m_values.createdAt.date()));

    auto *outer = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    outer->addLayout(fields);

    m_numSerie = makeEdit(this, "EditNumSerie", 80);
    m_numSerie->setReadOnly(true);
    m_police = makeEdit(this, "EditNumPolice", 150);
    m_police->setMaxLength(50);
    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("ComboCode"));
    m_code->setEditable(true);
    m_code->addItems({CashReceiptCode, TermReceiptCode});
    m_code->setFixedWidth(80);
    m_cie = makeEdit(this, "EditCie", 80);
    m_cie->setMaxLength(5);
    // Upper-cases as the user types; setText() would put the cursor at the end, so its position is
    // saved and restored.
    connect(m_cie, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m_cie->cursorPosition();
        m_cie->setText(text.toUpper());
        m_cie->setCursorPosition(at);
    });
    m_echeance = makeDateEdit(this, "EditEcheance");

    m_totalCie = makeEdit(this, "EditTotalCie");
    m_fraisDossier = makeEdit(this, "EditFraisDossier");
    m_fraisQuit = makeEdit(this, "EditFraisQuit");
    m_pollicitation = makeEdit(this, "EditPollicitation");
    m_totalCbt = makeEdit(this, "EditTotalCbt");
    m_confieNsb = makeEdit(this, "EditConfieNsb", 80);
    m_resteDu = makeEdit(this, "EditResteDu");
    // In history this edit holds the date the company was paid, so it gets a date mask; otherwise
    // it holds the commission amount.
    m_ciosDateRegl = history ? makeDateEdit(this, "EditCiosDateRegl") : makeEdit(this, "EditCiosDateRegl");
    m_situation = makeEdit(this, "EditSituation", history ? 110 : 80);
    // Length limits and upper-casing apply only where these fields hold the entrusted flag and the
    // situation code.
    if (!history) {
        m_confieNsb->setMaxLength(1);
        m_situation->setMaxLength(10);
        connect(m_situation, &QLineEdit::textEdited, this, [this](const QString &text) {
            const int at = m_situation->cursorPosition();
            m_situation->setText(text.toUpper());
            m_situation->setCursorPosition(at);
        });
    }

    // The same four edits change meaning with the mode: in history they show statement number,
    // amount paid to the company, payment date and commission.
    m_confieLabel = new QLabel(history ? QStringLiteral("NSB") : QStringLiteral("Confié"), this);
    m_resteLabel = new QLabel(history ? QStringLiteral("Réglé à Cie") : QStringLiteral("Reste dû"), this);
    m_ciosLabel = new QLabel(history ? QStringLiteral("Date règl.") : QStringLiteral("Commissions"), this);
    m_situationLabel = new QLabel(history ? QStringLiteral("Commissions") : QStringLiteral("Situation"), this);

    // Each logical column takes two grid columns (label, then field), so two columns fill grid
    // columns 0 to 3, and the stretch on column 4 keeps them to the left.
    const auto place = [fields](int row, int column, const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption);
        label->setBuddy(w);
        fields->addWidget(label, row, column * 2);
        fields->addWidget(w, row, column * 2 + 1);
    };
    const auto placeLabel = [fields](int row, int column, QLabel *label, QWidget *w) {
        label->setBuddy(w);
        fields->addWidget(label, row, column * 2);
        fields->addWidget(w, row, column * 2 + 1);
    };
    place(0, 0, QStringLiteral("N° quittance"), m_numSerie);
    place(1, 0, QStringLiteral("N° police"), m_police);
    place(2, 0, QStringLiteral("Code"), m_code);
    place(3, 0, QStringLiteral("Compagnie"), m_cie);
    place(4, 0, QStringLiteral("Echéance"), m_echeance);
    placeLabel(5, 0, m_confieLabel, m_confieNsb);
    placeLabel(6, 0, m_situationLabel, m_situation);
    place(0, 1, QStringLiteral("Total Cie"), m_totalCie);
    place(1, 1, QStringLiteral("Frais dossier"), m_fraisDossier);
    place(2, 1, QStringLiteral("Frais quit."), m_fraisQuit);
    place(3, 1, QStringLiteral("Pollicitation"), m_pollicitation);
    place(4, 1, QStringLiteral("Total Cbt"), m_totalCbt);
    placeLabel(5, 1, m_resteLabel, m_resteDu);
    placeLabel(6, 1, m_ciosLabel, m_ciosDateRegl);
    fields->setColumnStretch(4, 1);

    // The deposit panel.
    auto *choice = new QHBoxLayout;
    m_pasAcompte = new QRadioButton(QStringLiteral("Pas de création d'acompte"), this);
    m_pasAcompte->setObjectName(QStringLiteral("RadioPasAcompte"));
    m_acompte = new QRadioButton(QStringLiteral("Création d'un acompte"), this);
    m_acompte->setObjectName(QStringLiteral("RadioAcompte"));
    // No deposit by default, so the deposit panel starts hidden.
    m_pasAcompte->setChecked(true);
    choice->addWidget(m_pasAcompte);
    choice->addWidget(m_acompte);
    choice->addStretch();
    outer->addLayout(choice);

    m_depositPanel = new QGroupBox(QStringLiteral("Acompte"), this);
    m_depositPanel->setObjectName(QStringLiteral("PanelAcompte"));
    auto *deposit = new QGridLayout(m_depositPanel);
    m_dateAcompte = makeDateEdit(m_depositPanel, "EditDateAcompte");
    setDateText(m_dateAcompte, QDate::currentDate());
    m_montantAcompte = makeEdit(m_depositPanel, "EditMontantAcompte");
    m_chqBanq = makeEdit(m_depositPanel, "EditChqBanq", 200);
    m_chqBanq->setMaxLength(50);
    m_journal = new ledger::ui::TFrameSelJBqe(m_db, m_depositPanel);
    deposit->addWidget(new QLabel(QStringLiteral("Date"), m_depositPanel), 0, 0);
    deposit->addWidget(m_dateAcompte, 0, 1);
    deposit->addWidget(new QLabel(QStringLiteral("Montant"), m_depositPanel), 1, 0);
    deposit->addWidget(m_montantAcompte, 1, 1);
    deposit->addWidget(new QLabel(QStringLiteral("Chq banq"), m_depositPanel), 2, 0);
    deposit->addWidget(m_chqBanq, 2, 1);
    deposit->addWidget(m_journal, 0, 2, 3, 1);
    deposit->setColumnStretch(3, 1);
    m_depositPanel->setVisible(false);
    outer->addWidget(m_depositPanel);
    // The panel appears only while "Création d'un acompte" is checked, and the dialog resizes to
    // fit it.
    connect(m_acompte, &QRadioButton::toggled, this, [this](bool on) {
        m_depositPanel->setVisible(on);
        adjustSize();
    });

    // Buttons.
    auto *buttons = new QHBoxLayout;
    m_eclatement = new QPushButton(QStringLiteral("Eclatement Manuel"), this);
    m_eclatement->setObjectName(QStringLiteral("ButtonEclatement"));
    m_histo = new QPushButton(QStringLiteral("Mettre en Histo"), this);
    m_histo->setObjectName(QStringLiteral("ButtonHisto"));
    m_perteProfit = new QPushButton(QStringLiteral("Passer en Perte ou Profit"), this);
    m_perteProfit->setObjectName(QStringLiteral("ButtonPerteProfit"));
    m_courrier = new QPushButton(QStringLiteral("@"), this);
    m_courrier->setObjectName(QStringLiteral("ButtonCourrier"));
    m_courrier->setFixedWidth(32);
    m_valider = new QPushButton(QStringLiteral("Valider"), this);
    m_valider->setObjectName(QStringLiteral("ButtonValider"));
    // Enter in a field triggers Valider.
    m_valider->setDefault(true);
    m_annuler = new QPushButton(QStringLiteral("Annuler"), this);
    m_annuler->setObjectName(QStringLiteral("ButtonAnnuler"));
    for (QPushButton *b : {m_eclatement, m_histo, m_perteProfit, m_courrier})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_valider);
    buttons->addWidget(m_annuler);
    outer->addLayout(buttons);

    connect(m_valider, &QPushButton::clicked, this, &TQitDlg::validerClicked);
    connect(m_annuler, &QPushButton::clicked, this, &TQitDlg::reject);
    connect(m_eclatement, &QPushButton::clicked, this, &TQitDlg::eclatementClicked);
    connect(m_histo, &QPushButton::clicked, this, &TQitDlg::histoClicked);
    connect(m_perteProfit, &QPushButton::clicked, this, &TQitDlg::perteProfitClicked);
    // The dialog emits its own receipt number and also listens to the signal, so outside code can
    // connect to letterRequested too.
    connect(m_courrier, &QPushButton::clicked, this, [this] { Q_EMIT letterRequested(m_number); });
    connect(this, &TQitDlg::letterRequested, this, [this](int receipt) {
        // With a receipt number the policy is left empty; only without one is the typed policy
        // passed on.
        letters::ui::newLetter(m_db, {0, receipt > 0 ? QString() : m_police->text(), 0, receipt}, this);
    });

    // The live total of a new receipt, and "0" in an amount left empty.
    for (QLineEdit *e : {m_totalCie, m_fraisDossier, m_fraisQuit, m_pollicitation}) {
        // Only a new receipt gets a live total. textEdited fires on typing, not on setText(), so
        // showValues() does not trigger it.
        if (m_mode == Mode::New)
            connect(e, &QLineEdit::textEdited, this, &TQitDlg::recomputeTotal);
    }
    // In history the commission sits in m_situation, otherwise in m_ciosDateRegl, so the list
    // follows the mode.
    QList<QLineEdit *> amounts{m_totalCie, m_fraisDossier, m_fraisQuit, m_pollicitation, m_totalCbt, m_resteDu};
    if (!history)
        amounts << m_ciosDateRegl;
    else
        amounts << m_situation;
    for (QLineEdit *e : amounts) {
        e->setAlignment(Qt::AlignRight);
        // An amount edit left empty shows "0" once focus leaves it.
        connect(e, &QLineEdit::editingFinished, this, [e] {
            if (e->text().trimmed().isEmpty())
                e->setText(QStringLiteral("0"));
        });
    }

    // Dates are checked when their box is left; the history warns on entering a field.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->installEventFilter(this);
    m_code->installEventFilter(this);
}

void TQitDlg::showValues()
{
    const bool history = m_mode == Mode::History;
    const ReceiptValues &v = m_values;
    // Fields are mapped by mode exactly as valuesFromFields() reads them back.
    m_numSerie->setText(QString::number(v.number));
    m_police->setText(v.policy);
    m_code->setCurrentText(v.code);
    m_cie->setText(v.company);
    setDateText(m_echeance, v.due);
    setAmount(m_totalCie, v.premium);
    setAmount(m_fraisDossier, v.fileFees);
    setAmount(m_fraisQuit, v.receiptFees);
    setAmount(m_pollicitation, v.pollicitation);
    setAmount(m_totalCbt, v.total);
    if (history) {
        m_confieNsb->setText(QString::number(v.statement));
        setAmount(m_resteDu, v.paidToCompany);
        setDateText(m_ciosDateRegl, v.companyPaymentDate.date());
        setAmount(m_situation, v.commission);
    } else {
        m_confieNsb->setText(v.entrusted);
        setAmount(m_resteDu, v.remaining);
        setAmount(m_ciosDateRegl, v.commission);
        m_situation->setText(v.situation);
    }

    const bool open = m_mode == Mode::Open;
    m_eclatement->setVisible(open);
    m_histo->setVisible(open);
    // The write-off button needs an open receipt that isOpenForSettlement() accepts for its
    // situation and validated flag.
    m_perteProfit->setVisible(open && isOpenForSettlement(v.situation, v.validated));
    m_courrier->setVisible(!history);
    // Puts the first focus on a button, which has no event filter, so opening a history receipt
    // raises no warning.
    if (history)
        m_valider->setFocus();
}

// For example, a stored 12.3456 is shown with two decimals, while its exact units are kept in the
// property for amountOf().
void TQitDlg::setAmount(QLineEdit *edit, Money amount)
{
    const QString text = amount.toString(2);
    edit->setText(text);
    edit->setProperty(ShownText, text);
    edit->setProperty(StoredUnits, qlonglong(amount.units()));
}

// If the user changes the text, even to another value and back, the text is parsed again. Only an
// exact match with the shown text returns the stored units.
Money TQitDlg::amountOf(QLineEdit *edit) const
{
    // An amount shown and left as it was keeps its stored value to the ten-thousandth.
    if (edit->property(ShownText).isValid() && edit->text() == edit->property(ShownText).toString())
        return Money::fromUnits(edit->property(StoredUnits).toLongLong());
    return amountOfText(edit->text());
}

// Parses the typed text, not the stored units. For example, 100 + 10 + 5 + 0 writes "115.00" into
// both Total Cbt and Reste dû.
void TQitDlg::recomputeTotal()
{
    const Money sum = amountOfText(m_totalCie->text()) + amountOfText(m_fraisDossier->text())
                      + amountOfText(m_fraisQuit->text()) + amountOfText(m_pollicitation->text());
    m_totalCbt->setText(sum.toString(2));
    m_resteDu->setText(sum.toString(2));
}

ReceiptValues TQitDlg::valuesFromFields() const
{
    // Starts from the stored copy, so values without a field, such as the account and version,
    // carry over unchanged.
    ReceiptValues v = m_values;
    v.policy = m_police->text().trimmed();
    v.code = m_code->currentText().trimmed();
    v.company = m_cie->text().trimmed().toUpper();
    v.due = dateTextValue(m_echeance);
    v.premium = amountOf(m_totalCie);
    v.fileFees = amountOf(m_fraisDossier);
    v.receiptFees = amountOf(m_fraisQuit);
    v.pollicitation = amountOf(m_pollicitation);
    v.total = amountOf(m_totalCbt);
    if (m_mode == Mode::History) {
        // A statement that is not a number reads as 0.
        v.statement = m_confieNsb->text().trimmed().toInt();
        v.paidToCompany = amountOf(m_resteDu);
        const QDate paid = dateTextValue(m_ciosDateRegl);
        // The time of day of the stored payment is kept when its day is unchanged.
        if (!paid.isValid())
            v.companyPaymentDate = QDateTime();
        else if (paid != m_values.companyPaymentDate.date())
            v.companyPaymentDate = paid.startOfDay();
        v.commission = amountOf(m_situation);
    } else {
        v.entrusted = m_confieNsb->text().trimmed().toUpper();
        v.remaining = amountOf(m_resteDu);
        v.commission = amountOf(m_ciosDateRegl);
        v.situation = m_situation->text().trimmed().toUpper();
    }
    return v;
}

// A blank date passes. A bad one shows an error and moves focus back, and the caller must stop.
bool TQitDlg::checkDateField(QLineEdit *edit)
{
    if (dateTextIsEmpty(edit) || dateTextValue(edit).isValid())
        return true;
    showError(this, QStringLiteral("Date non valide"));
    edit->setFocus();
    return false;
}

bool TQitDlg::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Only the due date, the deposit date and, in history, the payment date are checked when focus
    // leaves them.
    if (event->type() == QEvent::FocusOut && edit
        && (edit == m_echeance || edit == m_dateAcompte || (m_mode == Mode::History && edit == m_ciosDateRegl))) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to another window or a popup, such as the error box itself, is not a real
        // exit, and nothing is checked while the dialog is hidden or closing.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
            if (!dateTextIsEmpty(edit) && !dateTextValue(edit).isValid()) {
                // Deferred to the event loop so the message box does not open in the middle of the
                // focus change.
                QTimer::singleShot(0, this, [this, edit] {
                    showError(this, QStringLiteral("Date non valide"));
                    edit->setFocus();
                });
            }
        }
    }
    // The history warning never fires for the receipt number field, and m_warningShown blocks a
    // second one while the first is still pending.
    if (event->type() == QEvent::FocusIn && m_mode == Mode::History && !m_warningShown && isVisible()
        && watched != m_numSerie) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Once per field entered: the focus coming back to it from the message is no entry.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && watched != m_lastWarned) {
            m_lastWarned = watched;
            m_warningShown = true;
            QTimer::singleShot(0, this, [this] {
                showInformation(this, QStringLiteral("ATTENTION! Vous êtes sur une Quittance payée à la compagnie.\r\n"
                                                     "Aucune modification ne devrais être faite."));
                m_warningShown = false;
            });
        }
    }
    // Events are never swallowed; every one goes on to its widget.
    return QDialog::eventFilter(watched, event);
}

// Returns true and sets *date only when a valid date was entered. A refused proposal or a cancel
// returns false and leaves *date untouched.
bool TQitDlg::askLastIssueDate(QDate *date)
{
    LastIssueProposal proposal;
    try {
        proposal = proposedLastIssue(m_db, m_police->text());
    } catch (const store::StoreError &e) {
        showRefusal(this, e);
        return false;
    }
    // An incorrect fraction is only reported; the proposal is still offered.
    if (proposal.fractionIncorrect)
        showError(this, incorrectFractionForLastIssueMessage());
    QString value = controls::maskDisplayText(dayText(proposal.proposal), LastIssueMask);
    for (;;) {
        controls::MaskedInputDialog box(QStringLiteral("Date de dernier quittancement"),
                                        QStringLiteral("Date actuelle : ") + dayText(proposal.current), value,
                                        LastIssueMask, this);
        box.setObjectName(QStringLiteral("DateDernierQuittancement"));
        if (box.exec() != QDialog::Accepted)
            return false;
        // The typed text is kept, so after an error the box reopens with it.
        value = box.value();
        const QDate typed = controls::parseMaskedDate(value);
        if (typed.isValid()) {
            *date = typed;
            return true;
        }
        showError(this, QStringLiteral("Date \"") + value + QStringLiteral("\" incorrecte !"));
    }
}

void TQitDlg::validerClicked()
{
    // Every amount left empty counts as "0".
    QList<QLineEdit *> amounts{m_totalCie, m_fraisDossier, m_fraisQuit, m_pollicitation, m_totalCbt, m_resteDu};
    amounts << (m_mode == Mode::History ? m_situation : m_ciosDateRegl);
    for (QLineEdit *e : amounts)
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    // The payment date is checked only in history; the nullptr entry is skipped in other modes.
    for (QLineEdit *e : {m_echeance, m_mode == Mode::History ? m_ciosDateRegl : nullptr})
        if (e && !checkDateField(e))
            return;

    const ReceiptValues values = valuesFromFields();
    // When the total does not add up, a yes to the question stops here with the dialog open; a no
    // goes on with the values as typed.
    if (!totalAddsUp(values) && askYesNo(this, totalMismatchQuestion(values)))
        return;

    QDate lastIssue;
    if (m_mode == Mode::New) {
        // lastIssue stays a null QDate unless a valid date is entered, and is passed on as is.
        if (askYesNo(this, QStringLiteral("Mettre à jour la date du dernier quittancement ?")))
            askLastIssueDate(&lastIssue);
        // Only informs about the client's available deposits; nothing is used here.
        if (hasAvailableDeposits(m_db, values.account))
            showInformation(this, availableDepositsMessage(availableDepositsTotal(m_db, values.account)));
    }

    ReceiptValidation validation;
    validation.values = values;
    validation.book = m_book;
    validation.isNew = m_mode == Mode::New;
    validation.lastIssue = lastIssue;
    // A bad deposit date or amount blocks the whole validation, while an unknown journal only
    // drops the deposit.
    if (m_acompte->isChecked()) {
        const QString journal = m_journal->journalAccount().trimmed();
        const QDate date = dateTextValue(m_dateAcompte);
        const store::EnteredAmount entered = store::readEnteredAmount(m_montantAcompte->text(), true);
        const std::optional<Money> amount = entered.amount;
        if (journal.isEmpty() || !accountExists(m_db, journal)) {
            // The receipt is still saved; only the deposit is dropped.
            showError(this, unknownAccountMessage(journal));
        } else if (!date.isValid()) {
            showError(this, QStringLiteral("Date non valide"));
            m_dateAcompte->setFocus();
            return;
        } else if (!amount || amount->isZero()) {
            // A zero amount, or a text that cannot be read, gets the generic message; any other
            // rejection shows its own reason.
            showError(this, entered.unreadable || amount ? QStringLiteral("Montant de l'acompte incorrect.") : entered.error);
            m_montantAcompte->setFocus();
            return;
        } else {
            validation.deposit = ReceiptDeposit{*amount, date, m_chqBanq->text(), journal};
        }
    }

    try {
        // Receipt and optional deposit are passed in one call; the created deposit is kept in
        // m_createdDeposit.
        m_createdDeposit = validateReceipt(m_db, validation);
    } catch (const store::StoreError &e) {
        showRefusal(this, e);
        // On a conflict the stored receipt is reread and shown, replacing what was typed, and the
        // dialog stays open.
        if (e.number() == store::StoreError::Conflict)
            reread();
        return;
    }
    accept();
}

void TQitDlg::reread()
{
    // If the receipt can no longer be read, the fields keep what they show.
    if (std::optional<ReceiptValues> v = readReceipt(m_db, m_number, m_book)) {
        m_values = *v;
        showValues();
    }
}

void TQitDlg::reject()
{
    // A new receipt was already stored by createReceipt() before the dialog opened, so cancelling
    // discards it; a refusal is shown but the dialog still closes.
    if (m_mode == Mode::New) {
        try {
            discardNewReceipt(m_db, m_number);
        } catch (const store::StoreError &e) {
            showRefusal(this, e);
        }
    }
    QDialog::reject();
}

void TQitDlg::eclatementClicked()
{
    const ReceiptPayment payment = findReceiptPayment(m_db, m_number);
    // A missing payment is only a warning; the user may still confirm the split.
    if (!payment.found)
        showWarning(receiptPaymentNotFoundMessage());
    if (!askYesNo(this, QStringLiteral("Confirmez-vous l'éclatement de cette quittance ?")))
        return;
    try {
        // A result of 0 means nothing was split, and returns without a message.
        if (splitReceipt(m_db, m_number, postingQuestions(this)) == 0)
            return;
    } catch (const store::StoreError &e) {
        showRefusal(this, e);
        return;
    }
    showInformation(this, QStringLiteral("Eclatement terminé!"));
    // The receipt is now split: its stored row changed, what was typed stays.
    if (std::optional<ReceiptValues> v = readReceipt(m_db, m_number, m_book)) {
        // Only version and validated are taken from the store, so a later Valider uses the current
        // row while keeping what was typed.
        m_values.version = v->version;
        m_values.validated = v->validated;
        m_perteProfit->setVisible(false);
    }
}

void TQitDlg::histoClicked()
{
    if (!askYesNo(this, historyQuestion()))
        return;
    try {
        sendReceiptToHistory(m_db, m_number);
    } catch (const store::StoreError &e) {
        showRefusal(this, e);
        return;
    }
    showInformation(this, QStringLiteral("Quittance déplacé en Historique !"));
    // Closes as accepted without validating the fields.
    QDialog::accept();
}

void TQitDlg::perteProfitClicked()
{
    // Rereads the store so the write-off uses the stored amount still due, not the one typed in
    // the dialog.
    const std::optional<ReceiptValues> stored = readReceipt(m_db, m_number, m_book);
    if (!stored)
        return;
    try {
        // If the firm accounts cannot be prepared, nothing is written.
        if (!prepareFirmAccounts(m_db, writeOffFirmAccounts(), postingQuestions(this)))
            return;
        const WriteOff kind = writeOffOf(stored->remaining);
        // writeOffOf() returns Nothing when there is nothing to write off, and the dialog stays
        // open silently.
        if (kind == WriteOff::Nothing)
            return;
        if (!askYesNo(this, writeOffQuestion(kind)))
            return;
        writeOffReceipt(m_db, m_number);
    } catch (const store::StoreError &e) {
        showRefusal(this, e);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

namespace {

bool runDialog(store::Database &db, int number, TQitDlg::Mode mode, QWidget *parent)
{
    std::unique_ptr<TQitDlg> dialog;
    try {
        // Only construction is inside the try, so a missing receipt shows an error. A StoreError
        // thrown during exec() is not caught here.
        dialog = std::make_unique<TQitDlg>(db, number, mode, parent);
    } catch (const store::StoreError &e) {
        showError(parent, e.text());
        return false;
    }
    return dialog->exec() == QDialog::Accepted;
}

}  // namespace

int newReceiptForPolicy(store::Database &db, const QString &policy, bool withAmounts, QWidget *parent)
{
    int number = 0;
    try {
        // The receipt is stored before the dialog opens; cancelling the New dialog discards it
        // again.
        number = createReceipt(db, policy, withAmounts);
    } catch (const store::StoreError &e) {
        showError(parent, e.text());
        return 0;
    }
    // Returns the receipt number only when the dialog was accepted, otherwise 0.
    return runDialog(db, number, TQitDlg::Mode::New, parent) ? number : 0;
}

int newReceiptForClient(store::Database &db, int clientNumber, QWidget *parent)
{
    const QStringList numbers = policies::policyNumbersOfClient(db, clientNumber);
    // A client without policies gets a message, and no receipt is created.
    if (numbers.isEmpty()) {
        showInformation(parent, QStringLiteral("Impossible de créer une nouvelle quittance : le client n'a pas de police !"));
        return 0;
    }

    QDialog choose(parent);
    choose.setObjectName(QStringLiteral("ChoixPolice"));
    choose.setWindowTitle(QStringLiteral("Quittance"));
    auto *layout = new QVBoxLayout(&choose);
    auto *list = new QListWidget(&choose);
    list->setObjectName(QStringLiteral("ListePolices"));
    list->addItems(numbers);
    // The first policy is preselected, so OK alone picks it.
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(&choose);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &choose, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &choose, &QDialog::reject);
    // A double click on a policy accepts the chooser just like OK.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &choose, &QDialog::accept);
    if (choose.exec() != QDialog::Accepted || !list->currentItem())
        return 0;
    // A receipt started from the client page is created with withAmounts set to false.
    return newReceiptForPolicy(db, list->currentItem()->text(), false, parent);
}

bool openReceipt(store::Database &db, int receiptNumber, QWidget *parent)
{
    return runDialog(db, receiptNumber, TQitDlg::Mode::Open, parent);
}

bool openHistoryReceipt(store::Database &db, int receiptNumber, QWidget *parent)
{
    return runDialog(db, receiptNumber, TQitDlg::Mode::History, parent);
}

bool deleteReceiptCommand(store::Database &db, int receiptNumber, QWidget *parent)
{
    if (!askYesNo(parent, QStringLiteral("Êtes-vous sûr de vouloir supprimer la quittance %1 ?").arg(receiptNumber), true))
        return false;
    try {
        deleteReceipt(db, receiptNumber);
    } catch (const store::StoreError &e) {
        // Here the refusal is shown as information; the history variant below shows it as an
        // error.
        showInformation(parent, e.text());
        return false;
    }
    return true;
}

bool deleteHistoryReceiptCommand(store::Database &db, int receiptNumber, QWidget *parent)
{
    if (!askYesNo(parent, QStringLiteral("Êtes-vous sûr de vouloir supprimer la quittance %1 ?").arg(receiptNumber), true))
        return false;
    try {
        deleteHistoryReceipt(db, receiptNumber);
    } catch (const store::StoreError &e) {
        showError(parent, e.text());
        return false;
    }
    return true;
}

}  // namespace receipts::ui
