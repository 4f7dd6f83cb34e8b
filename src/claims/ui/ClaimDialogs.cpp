/*
 * Holds the claim screen's dialogs: a grid picker over a chooser list, a shared form base for
 * third parties, actions, indemnities and experts or repairers, and the bank-journal chooser. Each
 * form subclass adds its rows through addFields and addRow, then calls finish, then load for an
 * existing row. On OK, accept turns the boxes into a map through values and passes it to the
 * subclass's save, which calls the claims routines. A StoreError from save keeps the dialog open,
 * and an empty message shows nothing.
 */
#include "claims/ui/ClaimDialogs.h"

#include "claims/ClaimDetails.h"
#include "controls/DataControl.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace claims::ui {

namespace {

// Used both to show a date in load and to parse it in values, so a date is read back in the form
// it was shown.
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
// A masked box left untouched holds only its literals.
bool isBlankMasked(const QString &text, QChar literal)
{
    // Removing the separator and trimming whitespace leaves nothing only when no character other
    // than the separator and whitespace is in the box; one digit typed makes it non-blank.
    return QString(text).remove(literal).trimmed().isEmpty();
}

// The OK button is handed back through `ok` so the caller can enable or disable it; the caller
// adds the returned box to its own layout.
QDialogButtonBox *okCancel(QDialog *dialog, QPushButton **ok)
{
    auto *buttons = new QDialogButtonBox(dialog);
    *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    (*ok)->setObjectName(QStringLiteral("ButtonOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void fillCodes(QComboBox *box, store::Database &db, const QString &list)
{
    // A blank first item with empty data lets the user pick no code, which saves as an empty
    // string.
    box->addItem(QString(), QString());
    // Each item shows "CODE - label" with the code alone as data; the activated handlers split
    // that text on " - " to fill the label box.
    for (const claims::Code &c : claims::codeList(db, list))
        box->addItem(c.code + QStringLiteral(" - ") + c.label, c.code);
}

void selectCode(QComboBox *box, const QString &code)
{
    // Compares item data case-insensitively with the trimmed code; an empty code matches the blank
    // first item.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString().compare(code.trimmed(), Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    if (!code.trimmed().isEmpty()) {   // a code no longer in the list stays shown
        // The stale code is its own text and data, so saving gives it back unchanged.
        box->addItem(code.trimmed(), code.trimmed());
        box->setCurrentIndex(box->count() - 1);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------

ClaimPickerDlg::ClaimPickerDlg(store::Table &list, const QList<controls::GridColumn> &columns, const QString &title,
                               QWidget *parent)
    : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("ClaimPickerDlg"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sélectionnez un élément parmi :"), this));
    // The grid shows the list cursor itself; choose returns only a bool, so the caller reads the
    // choice from that cursor's current row.
    m_grid = new controls::DbGrid(&list, columns, this);
    m_grid->setObjectName(QStringLiteral("DBGridChoix"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_grid);
    QPushButton *ok = nullptr;
    layout->addWidget(okCancel(this, &ok));
    // A double-click on a row accepts, the same as OK.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    resize(460, 320);
}

bool ClaimPickerDlg::choose()
{
    // The list is re-read first so that rows added since it was opened appear; an empty list gets
    // a message and no dialog.
    m_list.refresh();
    if (m_list.isEmpty()) {
        QMessageBox::information(parentWidget(), windowTitle(), QStringLiteral("La liste est vide."));
        return false;
    }
    // True only when accepted with at least one row, so the caller has a current row to read.
    return exec() == QDialog::Accepted && !m_list.isEmpty();
}

// ---------------------------------------------------------------------------------------

ClaimDetailDlg::ClaimDetailDlg(store::Database &db, const QString &title, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
}

// Null when the field's box is not a QLineEdit, as for a memo.
QLineEdit *ClaimDetailDlg::edit(const QString &field) const { return qobject_cast<QLineEdit *>(box(field)); }

void ClaimDetailDlg::addRow(const QString &caption, QWidget *widget) { m_form->addRow(caption, widget); }

// Kind picks the widget: Memo a 70-pixel plain-text box, Date and Phone a masked line, others a
// plain line. The order of m_fields is the order in which load selects and values reads.
void ClaimDetailDlg::addFields(const QList<Field> &fields)
{
    for (const Field &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        QWidget *widget = nullptr;
        if (f.kind == Kind::Memo) {
            auto *memo = new QPlainTextEdit(this);
            memo->setFixedHeight(70);
            widget = memo;
        } else {
            auto *line = new QLineEdit(this);
            if (f.kind == Kind::Date)
                line->setInputMask(QStringLiteral("99/99/9999;_"));
            else if (f.kind == Kind::Phone)
                line->setInputMask(QStringLiteral("99.99.99.99.99;_"));
            widget = line;
        }
        widget->setObjectName(QStringLiteral("Edit") + name);
        m_fields.append(f);
        m_boxes.insert(name, widget);
        m_kinds.insert(name, f.kind);
        // Captions are UTF-8 for their accents, while field names are Latin-1 column names.
        addRow(QString::fromUtf8(f.caption), widget);
    }
}

void ClaimDetailDlg::finish()
{
    // Text boxes take the width of their field.
    for (const Field &f : std::as_const(m_fields)) {
        // Date and phone boxes keep their mask's length. Any other line box takes the width of the
        // first table in the sinistres catalogue that has a field of that name with a positive
        // width.
        if (auto *line = edit(QString::fromLatin1(f.name)); line && f.kind != Kind::Date && f.kind != Kind::Phone) {
            for (const store::TableDef *t : store::Catalogue::instance().tablesOf(QStringLiteral("sinistres")))
                if (const store::FieldDef *def = t->field(QString::fromLatin1(f.name)); def && def->width > 0) {
                    line->setMaxLength(def->width);
                    break;
                }
        }
    }
    // m_ok is set only here, after every row, so rows added after finish come below the buttons
    // and get no width limit.
    layout()->addWidget(okCancel(this, &m_ok));
}

void ClaimDetailDlg::load(const QString &table, int serial)
{
    QStringList names;
    for (const Field &f : std::as_const(m_fields))
        names << QString::fromLatin1(f.name);
    // The columns are selected in m_fields order, so q.value(i) belongs to names[i]; the table
    // name goes into the SQL text and the serial is bound.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM sinistres.%2 WHERE NUM_SERIE = ?").arg(names.join(QStringLiteral(", ")), table),
                            {serial});
    // The subclass constructors call load without catching, so this refusal leaves the
    // constructor.
    if (!q.next())
        throw store::refusal(QStringLiteral("Cet enregistrement n'existe plus : la liste a été relue."));
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = q.value(i);
        QWidget *w = m_boxes.value(names[i]);
        const Kind kind = m_kinds.value(names[i]);
        QString text = v.toString();
        // Dates go through dateFromStorage and show blank when invalid; amounts are read as a
        // double and shown through Money's text form.
        if (kind == Kind::Date) {
            const QDate d = store::dateFromStorage(v);
            text = d.isValid() ? d.toString(DateFormat) : QString();
        } else if (kind == Kind::Amount) {
            text = store::Money::fromDouble(v.toDouble()).toString();
        }
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            memo->setPlainText(text);
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setText(text);
    }
}

// Stops at the first date that does not parse: it shows "Date non valide", focuses that box and
// returns false, so out may already hold earlier fields.
bool ClaimDetailDlg::values(QVariantMap &out) const
{
    for (const Field &f : m_fields) {
        const QString name = QString::fromLatin1(f.name);
        QWidget *w = m_boxes.value(name);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            out.insert(name, memo->toPlainText());
            continue;
        }
        const QString text = qobject_cast<QLineEdit *>(w)->text();
        switch (f.kind) {
        case Kind::Date: {
            // A blank date becomes a null QVariant rather than an empty string; a day out of range
            // for its month fails fromString and is refused.
            if (isBlankMasked(text, QLatin1Char('/'))) {
                out.insert(name, QVariant());
                break;
            }
            const QDate d = QDate::fromString(text, DateFormat);
            if (!d.isValid()) {
                controls::showErrorBox(QStringLiteral("Date non valide"));
                w->setFocus();
                return false;
            }
            out.insert(name, d);
            break;
        }
        case Kind::Phone:
            // A blank phone becomes an empty string instead of the mask's dots.
            out.insert(name, isBlankMasked(text, QLatin1Char('.')) ? QString() : text);
            break;
        case Kind::Upper:
            out.insert(name, text.toUpper());
            break;
        default:
            out.insert(name, text);
        }
    }
    return true;
}

// The dialog closes only when values succeeds and save returns; its serial is kept in m_saved for
// the caller.
void ClaimDetailDlg::accept()
{
    QVariantMap typed;
    if (!values(typed))
        return;
    try {
        m_saved = save(typed);
    } catch (const store::StoreError &e) {
        // An empty message means save has already told the user, as TIndemniteDlg does before
        // refusing.
        if (!e.text().isEmpty())
            controls::showErrorBox(e.text());
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------

TTiersDlg::TTiersDlg(store::Database &db, int claimSerial, int serial, QWidget *parent)
    : ClaimDetailDlg(db, QStringLiteral("Tiers"), parent), m_claim(claimSerial), m_serial(serial)
{
    setObjectName(QStringLiteral("TTiersDlg"));
    // The names are TIERS columns; ADR2_TIERS has an empty caption, so it sits as a second address
    // line under ADR1_TIERS.
    addFields({{"NOM_TIERS", "Nom"},
               {"PRENOM_TIERS", "Prénom"},
               {"ADR1_TIERS", "Adresse"},
               {"ADR2_TIERS", ""},
               {"CP_TIERS", "Code Postal"},
               {"VILLE_TIERS", "Ville"},
               {"TEL_TIERS", "Téléphone", Kind::Phone},
               {"VEHI_TIERS", "Véhicule"},
               {"IMMA_TIERS", "Immatriculation"},
               {"POLI_TIERS", "N° Police"},
               {"CIE_TIERS", "Compagnie"},
               {"GTA_TIERS", "GTA Cie"},
               {"REF_ADV_TIERS", "Réf. Adv"},
               {"OBS_TIERS", "Observation", Kind::Memo}});
    finish();
    // Serial 0 leaves the boxes empty and loads nothing.
    if (serial > 0)
        load(QStringLiteral("TIERS"), serial);
}

int TTiersDlg::save(const QVariantMap &values) { return claims::saveThirdParty(m_db, m_claim, m_serial, values); }

TActionDlg::TActionDlg(store::Database &db, int claimSerial, int serial, QWidget *parent)
    : ClaimDetailDlg(db, QStringLiteral("Action"), parent), m_claim(claimSerial), m_serial(serial)
{
    setObjectName(QStringLiteral("TActionDlg"));
    // addFields and addRow interleave to fix the row order; the combos are not in m_fields, so
    // load and values skip them and they are read and written separately.
    addFields({{"DATE", "Date", Kind::Date}});
    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("ComboCODE_ACTION"));
    fillCodes(m_code, db, QStringLiteral("ACT_SIN"));
    addRow(QStringLiteral("Action"), m_code);
    addFields({{"LIB_ACTION", "Libellé"}, {"COMMENTAIRE", "Commentaire"}});
    m_state = new QComboBox(this);
    m_state->setObjectName(QStringLiteral("ComboSITUATION"));
    fillCodes(m_state, db, QStringLiteral("SITUATION_SINISTRE"));
    addRow(QStringLiteral("Situation"), m_state);
    finish();
    // Choosing a code copies its label.
    connect(m_code, &QComboBox::activated, this, [this](int index) {
        const QString text = m_code->itemText(index);
        const int dash = text.indexOf(QStringLiteral(" - "));
        edit(QStringLiteral("LIB_ACTION"))->setText(dash >= 0 ? text.mid(dash + 3) : QString());
    });
    // Today by default; load overwrites it for an existing action.
    edit(QStringLiteral("DATE"))->setText(QDate::currentDate().toString(DateFormat));
    if (serial > 0) {
        load(QStringLiteral("ACT_REA"), serial);
        // The combos' codes need their own query because load fills only the boxes of m_fields.
        QSqlQuery q = db.exec(QStringLiteral("SELECT CODE_ACTION, SITUATION FROM sinistres.ACT_REA WHERE NUM_SERIE = ?"),
                              {serial});
        if (q.next()) {
            selectCode(m_code, q.value(0).toString());
            selectCode(m_state, q.value(1).toString());
        }
    }
}

int TActionDlg::save(const QVariantMap &values)
{
    QVariantMap all = values;
    // The blank combo item gives empty strings for CODE_ACTION and SITUATION.
    all.insert(QStringLiteral("CODE_ACTION"), m_code->currentData().toString());
    all.insert(QStringLiteral("SITUATION"), m_state->currentData().toString());
    return claims::saveAction(m_db, m_claim, m_serial, all);
}

TIndemniteDlg::TIndemniteDlg(store::Database &db, int claimSerial, int serial, QWidget *parent)
    : ClaimDetailDlg(db, QStringLiteral("Indemnité"), parent), m_claim(claimSerial), m_serial(serial)
{
    setObjectName(QStringLiteral("TIndemniteDlg"));
    addFields({{"DATE", "Date", Kind::Date}});
    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("ComboCODE_REGL"));
    fillCodes(m_code, db, QStringLiteral("REGL_SIN"));
    addRow(QStringLiteral("Code"), m_code);
    addFields({{"LIB_REGL", "Libellé"}, {"MONTANT", "Montant", Kind::Amount}, {"BANQUE", "N° Chèque"}, {"OBS", "Obs."}});
    finish();
    connect(m_code, &QComboBox::activated, this, [this](int index) {
        const QString text = m_code->itemText(index);
        const int dash = text.indexOf(QStringLiteral(" - "));
        edit(QStringLiteral("LIB_REGL"))->setText(dash >= 0 ? text.mid(dash + 3) : QString());
    });
    QLineEdit *amount = edit(QStringLiteral("MONTANT"));
    // OK stays disabled while the amount is blank; follow() is also called at the end of the
    // constructor, after load has filled the amount.
    const auto follow = [this, amount] { okButton()->setEnabled(!amount->text().trimmed().isEmpty()); };
    connect(amount, &QLineEdit::textChanged, this, follow);
    edit(QStringLiteral("DATE"))->setText(QDate::currentDate().toString(DateFormat));
    // A member, so the journal choice can be replaced; by default it opens chooseBankJournal over
    // this dialog.
    chooseJournal = [this] { return chooseBankJournal(m_db, this); };
    if (serial > 0) {
        load(QStringLiteral("INDEMNITES"), serial);
        const QString code =
            db.scalar(QStringLiteral("SELECT CODE_REGL FROM sinistres.INDEMNITES WHERE NUM_SERIE = ?"), {serial}).toString();
        selectCode(m_code, code);
        // Its payment is in the books: the code and the amount stay.
        if (claims::isFirmPaid(code)) {
            m_code->setEnabled(false);
            amount->setReadOnly(true);
        }
    }
    follow();
}

int TIndemniteDlg::save(const QVariantMap &values)
{
    // Spaces are trimmed and a comma is read as a decimal point, so "12,50" parses as 12.50;
    // anything Money::parse rejects is refused.
    const std::optional<store::Money> amount =
        store::Money::parse(values.value(QStringLiteral("MONTANT")).toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')));
    if (!amount)
        throw store::refusal(QStringLiteral("Le montant n'est pas un nombre."));
    const QDate date = values.value(QStringLiteral("DATE")).toDate();
    // A blank date arrives as a null QVariant, so an indemnity, unlike the other details, cannot
    // be saved without a date.
    if (!date.isValid())
        throw store::refusal(QStringLiteral("Date non valide"));
    const claims::Indemnity indemnity{date,
                                      m_code->currentData().toString(),
                                      values.value(QStringLiteral("LIB_REGL")).toString(),
                                      *amount,
                                      values.value(QStringLiteral("BANQUE")).toString(),
                                      values.value(QStringLiteral("OBS")).toString()};
    // An existing indemnity is only updated, and no journal is asked even when its code is
    // firm-paid.
    if (m_serial > 0) {
        claims::updateIndemnity(m_db, m_serial, indemnity);
        return m_serial;
    }
    QString journal;
    if (claims::isFirmPaid(indemnity.code)) {
        // A new firm-paid indemnity needs a bank journal; without chooseJournal, or with no choice
        // made, nothing is written.
        const std::optional<QString> chosen = chooseJournal ? chooseJournal() : std::nullopt;
        if (!chosen) {
            QMessageBox::information(this, windowTitle(), claims::noPaymentMessage());
            // The user has already been told in the box above, so an empty refusal keeps the
            // dialog open with no second message.
            throw store::refusal(QString());   // nothing written; the dialog stays open
        }
        journal = *chosen;
    }
    // A code that is not firm-paid passes an empty journal.
    return claims::addIndemnity(m_db, m_claim, indemnity, journal);
}

TExpertReparateurDlg::TExpertReparateurDlg(store::Database &db, claims::PersonList list, int serial, QWidget *parent)
    : ClaimDetailDlg(db, list == claims::PersonList::Experts ? QStringLiteral("Expert") : QStringLiteral("Réparateur"),
                     parent),
      m_list(list), m_serial(serial)
{
    setObjectName(QStringLiteral("TExpertReparateurDlg"));
    addFields({{"NOM", "Nom"},
               {"PRENOM", "Prénom"},
               {"ADR1", "Adresse"},
               {"ADR2", ""},
               {"CP", "Code Postal"},
               {"VILLE", "Ville"},
               {"TEL", "Téléphone", Kind::Phone},
               {"FAX", "Fax", Kind::Phone}});
    finish();
    if (serial > 0)
        load(claims::personTable(list), serial);
}

// Serial 0 makes a new EXPERT or REPARATEURS row, as savePerson documents.
int TExpertReparateurDlg::save(const QVariantMap &values) { return claims::savePerson(m_db, m_list, m_serial, values); }

// ---------------------------------------------------------------------------------------

std::optional<QString> chooseBankJournal(store::Database &db, QWidget *parent)
{
    // A local modal dialog, destroyed on return; only the chosen account is returned.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("JournauxDlg"));
    dialog.setWindowTitle(QStringLiteral("Jounaux"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Journal de banque du paiement :"), &dialog));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ListJournaux"));
    for (const claims::PaymentJournal &j : claims::paymentJournals(db)) {
        // Each row shows the account, two spaces and lib1, and the account alone is kept as the
        // item's data.
        auto *item = new QListWidgetItem(j.account + QStringLiteral("  ") + j.lib1, list);
        item->setData(Qt::UserRole, j.account);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    layout->addWidget(list);
    QPushButton *ok = nullptr;
    layout->addWidget(okCancel(&dialog, &ok));
    // With no journal listed, OK is disabled, so the only way out is Annuler, which gives nullopt.
    ok->setEnabled(list->count() > 0);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // nullopt on cancel or with no current row; otherwise the account of the selected row.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toString();
}

}  // namespace claims::ui
