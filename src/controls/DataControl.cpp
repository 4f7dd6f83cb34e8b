/*
 * Converts between the values of store table fields and the texts that data-aware controls show
 * and take, and carries the shared behaviour of DataControl. A control binds to a field, follows
 * the table's signals and shows the current value. The user's first change makes a pending entry
 * through beginEntry, and write() later sets that entry into the field. Three flags guard against
 * re-entry: m_showing while displayValue runs, m_pending while typed text waits, and m_writing
 * while setValue and post send table signals. Failures reach the user through report() once the
 * event loop runs again. The free functions at the end apply the access rule and write pending
 * entries across a widget tree or for one table.
 */
#include "controls/DataControl.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "firm/Configuration.h"
#include "store/Catalogue.h"
#include "store/Money.h"
#include "store/Table.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <limits>

namespace controls {

namespace {

// Dynamic property holding the kind name; screens set it, and setDataField sets it from the field
// type when it is absent.
const char *const FieldKindProperty = "ardaneField";
const char *const EditMaskProperty = "ardaneEditMask";
// Read by controlTag; a widget without it counts as tag 0.
const char *const TagProperty = "tag";

QString quotedText(const QString &text) { return QStringLiteral("« %1 »").arg(text.trimmed()); }

// Insert counts as editing too, so an entry typed on a new row stays pending until that row is
// posted or cancelled.
bool isEditing(const store::Table &table)
{
    return table.state() == store::Table::State::Edit || table.state() == store::Table::State::Insert;
}

// A StoreError gives its own text; any other exception gives what(), decoded with the local 8-bit
// codec.
QString messageOf(const std::exception &e)
{
    if (const auto *storeError = dynamic_cast<const store::StoreError *>(&e))
        return storeError->text();
    return QString::fromLocal8Bit(e.what());
}

QDate dateOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    // A stored text beginning with a yyyy-MM-dd date is read from its first ten characters; any
    // other text goes through parseMaskedDate, the dd/mm/yyyy form of the screens.
    const QString text = value.toString();
    const QDate iso = QDate::fromString(text.left(10), Qt::ISODate);
    return iso.isValid() ? iso : parseMaskedDate(text);
}

// A number typed with "." or "," as decimal separator.
std::optional<store::Money> parseAmount(QString text)
{
    text = text.trimmed();
    // A comma is taken as the decimal sign only when it is the single separator: "12,5" becomes
    // "12.5", while "1,234.5" and "1,2,3" are left for Money::parse to accept or refuse.
    if (text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.')))
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return store::Money::parse(text);
}

QVariant integerFromText(const QString &text, const store::FieldDef &field, QString *error)
{
    const QString t = text.trimmed();
    // An empty text is null and sets no error.
    if (t.isEmpty())
        return {};
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    // The range follows the field type: a SmallInt takes -32768 to 32767, so "40000" is refused;
    // other integer fields take the full int range.
    const qlonglong limit = field.type == store::FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
    if (!ok || n > limit || n < -limit - 1) {
        *error = QStringLiteral("%1 n'est pas un nombre entier valide.").arg(quotedText(text));
        return {};
    }
    return int(n);
}

QVariant dateFromText(const QString &text, const store::FieldDef &field, QString *error, const QVariant &previous)
{
    if (maskedTextIsEmpty(text))
        return {};
    QString datePart = text.trimmed();
    QTime time;
    // Only date-time fields split off a time, at the first space. When the part after it is not
    // HH:mm, the whole text goes to parseMaskedDate and is refused as a date.
    if (field.type == store::FieldType::DateTime && datePart.contains(QLatin1Char(' '))) {
        // "dd/mm/yyyy hh:mm" typed where no mask holds the box to the date.
        const qsizetype space = datePart.indexOf(QLatin1Char(' '));
        time = QTime::fromString(datePart.mid(space + 1).trimmed(), QStringLiteral("HH:mm"));
        if (time.isValid())
            datePart = datePart.left(space);
    }
    const QDate date = parseMaskedDate(datePart);
    if (!date.isValid()) {
        *error = QStringLiteral("Date non valide");
        return {};
    }
    switch (field.type) {
    case store::FieldType::DateTime: {
        // A date typed without a time keeps the time of the previous value, or midnight when there
        // was none.
        if (!time.isValid()) {
            const QDateTime before = previous.toDateTime();
            time = before.isValid() ? before.time() : QTime(0, 0);
        }
        return QDateTime(date, time);
    }
    // Text fields store the date as a dd/MM/yyyy string rather than as a date value.
    case store::FieldType::Text:
    case store::FieldType::Memo:
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    default:
        return date;
    }
}

QVariant numberFromText(const QString &text, FieldKind kind, const store::FieldDef &field, QString *error)
{
    QString t = text.trimmed();
    // One trailing percent sign is dropped for the Percent kind: "12,5%" is read as 12.5.
    if (kind == FieldKind::Percent && t.endsWith(QLatin1Char('%')))
        t.chop(1);
    // Blank input gives 0 for a floating field, since amounts are never null, and null for any
    // other field.
    if (t.trimmed().isEmpty())
        return field.type == store::FieldType::Float ? QVariant(0.0) : QVariant();
    const std::optional<store::Money> amount = parseAmount(t);
    if (!amount) {
        *error = QStringLiteral("%1 n'est pas un nombre valide.").arg(quotedText(text));
        return {};
    }
    // Beyond this bound a stored floating value no longer holds every ten-thousandth.
    if (amount->abs() > store::MaxEnteredAmount) {
        *error = QStringLiteral("%1 est trop grand : au plus 999 999 999,99 en valeur absolue.").arg(quotedText(text));
        return {};
    }
    // A text field marked as a number stores the formatted amount: four decimals for the Plain
    // kind, two for Amount and Percent.
    if (field.type == store::FieldType::Text || field.type == store::FieldType::Memo)
        return amount->toString(kind == FieldKind::Plain ? 4 : 2);
    return amount->toDouble();
}

QVariant booleanFromText(const QString &text, QString *error)
{
    // The words are compared in lower case, so "Oui", "O" and "TRUE" all give true; any word
    // outside both lists is refused.
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return {};
    static const QStringList yes{QStringLiteral("vrai"), QStringLiteral("oui"), QStringLiteral("o"),
                                 QStringLiteral("true"), QStringLiteral("1")};
    static const QStringList no{QStringLiteral("faux"), QStringLiteral("non"), QStringLiteral("n"),
                                QStringLiteral("false"), QStringLiteral("0")};
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    *error = QStringLiteral("%1 n'est pas une valeur valide : Vrai ou Faux.").arg(quotedText(text));
    return {};
}

QVariant timeFromText(const QString &text, QString *error)
{
    const QString t = text.trimmed();
    if (maskedTextIsEmpty(t))
        return {};
    // The full form with seconds is tried first, then H:mm, so "9:05" gives 09:05.
    QTime time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("H:mm"));
    if (!time.isValid()) {
        *error = QStringLiteral("%1 n'est pas une heure valide.").arg(quotedText(text));
        return {};
    }
    return time;
}

}  // namespace

// ---- field texts ----------------------------------------------------------------------

FieldKind fieldKindOf(const QWidget *control, const store::FieldDef &field)
{
    // The property name is compared trimmed and in lower case. An unknown name falls through to
    // the field type, as if the property were absent.
    const QString named = control ? control->property(FieldKindProperty).toString().trimmed().toLower() : QString();
    if (named == QLatin1String("float"))
        return FieldKind::Amount;
    if (named == QLatin1String("percent"))
        return FieldKind::Percent;
    if (named == QLatin1String("twodigits"))
        return FieldKind::TwoDigits;
    if (named == QLatin1String("date"))
        return FieldKind::Date;
    if (named == QLatin1String("phone"))
        return FieldKind::Phone;
    switch (field.type) {
    case store::FieldType::Float:
        return FieldKind::Amount;
    case store::FieldType::Date:
    case store::FieldType::DateTime:
        return FieldKind::Date;
    default:
        return FieldKind::Plain;
    }
}

// Plain has no name, so setDataField leaves the property unset for plain fields.
QString fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Amount: return QStringLiteral("Float");
    case FieldKind::Percent: return QStringLiteral("Percent");
    case FieldKind::TwoDigits: return QStringLiteral("TwoDigits");
    case FieldKind::Date: return QStringLiteral("Date");
    case FieldKind::Phone: return QStringLiteral("Phone");
    case FieldKind::Plain: break;
    }
    return {};
}

QString editMaskOf(FieldKind kind)
{
    if (kind == FieldKind::Date)
        return firm::DateEditMask;
    if (kind == FieldKind::Phone)
        return firm::PhoneEditMask;
    return {};
}

// A null or invalid value shows as an empty text whatever the kind.
QString fieldDisplayText(const QVariant &value, FieldKind kind, const store::FieldDef &field)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case FieldKind::Amount:
        return firm::formatDisplayValue(firm::AmountFormat, value);
    case FieldKind::Percent:
        return firm::formatDisplayValue(firm::PercentFormat, value);
    case FieldKind::TwoDigits:
        return firm::formatDisplayValue(firm::TwoDigitFormat, value);
    case FieldKind::Date: {
        // A value that cannot be read as a date is shown as its raw text instead of being dropped.
        const QDate date = dateOf(value);
        return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : value.toString();
    }
    case FieldKind::Phone:
        return maskDisplayText(value.toString(), firm::PhoneEditMask);
    case FieldKind::Plain:
        break;
    }
    switch (field.type) {
    case store::FieldType::Boolean:
        return value.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    case store::FieldType::Time: {
        const QTime t = value.toTime();
        // Seconds are shown only when non-zero: 14:30:00 shows as "14:30".
        return t.second() == 0 ? t.toString(QStringLiteral("HH:mm")) : t.toString(QStringLiteral("HH:mm:ss"));
    }
    case store::FieldType::Float:
        // A floating field left as Plain by its property still shows four decimals through Money.
        return store::Money::fromDouble(value.toDouble()).toString(4);
    default:
        return value.toString();
    }
}

QVariant fieldValueFromText(const QString &text, FieldKind kind, const store::FieldDef &field,
                            const QString &editMask, QString *error, const QVariant &previous)
{
    // A caller may pass no error pointer; messages then go to a local string that is discarded.
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    // Dates are handled before the mask steps below, because dateFromText tests masked emptiness
    // itself and parseMaskedDate reads the masked text.
    if (kind == FieldKind::Date)
        return dateFromText(text, field, &message, previous);
    if (!editMask.isEmpty() && maskedTextIsEmpty(text))
        return field.type == store::FieldType::Float ? QVariant(0.0) : QVariant();
    const QString value = editMask.isEmpty() ? text : maskedEditValue(text, editMask);
    // The kind overrides the field type, so a text field marked "Float" is checked as a number and
    // stored as a formatted string.
    if (kind == FieldKind::Amount || kind == FieldKind::Percent)
        return numberFromText(value, kind, field, &message);
    switch (field.type) {
    case store::FieldType::SmallInt:
    case store::FieldType::Integer:
    case store::FieldType::AutoInc:
        return integerFromText(value, field, &message);
    case store::FieldType::Float:
        return numberFromText(value, kind, field, &message);
    case store::FieldType::Boolean:
        return booleanFromText(value, &message);
    case store::FieldType::Date:
    case store::FieldType::DateTime:
        return dateFromText(value, field, &message, previous);
    case store::FieldType::Time:
        return timeFromText(value, &message);
    default:
        // Any other type keeps the text untrimmed; only an empty text becomes null.
        return value.isEmpty() ? QVariant() : QVariant(value);
    }
}

QString applyCharCase(const QString &text, CharCase charCase)
{
    switch (charCase) {
    case CharCase::Upper: return text.toUpper();
    case CharCase::Lower: return text.toLower();
    case CharCase::Normal: break;
    }
    return text;
}

void showErrorBox(const QString &message)
{
    NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, NeoDlgType::Error, 0, 0);
}

// ---- DataControl ----------------------------------------------------------------------

DataControl::DataControl(QWidget *self) : m_widget(self) {}

// The table connections use m_widget as their context, and the destructor also removes them
// explicitly, so a table that outlives the control never calls into it.
DataControl::~DataControl() { disconnectTable(); }

void DataControl::disconnectTable()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
}

void DataControl::setDataField(store::Table *table, const QString &field)
{
    // The old table's signals are cut first, and the pending entry is dropped because it belonged
    // to the old field.
    disconnectTable();
    m_pending = false;
    if (m_kindFromField) {
        // The kind came from the previous field: the new one says its own.
        m_widget->setProperty(FieldKindProperty, QVariant());
        m_kindFromField = false;
    }
    m_table = table;
    m_def = nullptr;
    m_field.clear();
    if (table && !field.isEmpty()) {
        m_def = &table->def().fields[size_t(table->fieldIndex(field))];   // throws for an unknown field
        m_field = m_def->name;
        // All three signals lead to tableChanged; fieldChanged first filters on the field's name.
        m_connections << QObject::connect(table, &store::Table::currentChanged, m_widget, [this] { tableChanged(); })
                      << QObject::connect(table, &store::Table::stateChanged, m_widget, [this] { tableChanged(); })
                      << QObject::connect(table, &store::Table::fieldChanged, m_widget,
                                          [this](const QString &f) { fieldChanged(f); });
        // The kind is told to the rest of the screen (display formats, colour walk).
        if (!m_widget->property(FieldKindProperty).isValid()) {
            // The widget is passed as nullptr so that only the field type decides here; a Plain
            // type gives an empty name and no property is set.
            const QString kind = fieldKindName(fieldKindOf(nullptr, *m_def));
            if (!kind.isEmpty()) {
                m_widget->setProperty(FieldKindProperty, kind);
                m_kindFromField = true;
            }
        }
    }
    // fieldBound runs before the value is shown, so a subclass can set its width or mask before
    // the first display.
    fieldBound();
    showFieldValue();
}

FieldKind DataControl::fieldKind() const
{
    // Unbound, the control still knows the kind its screen gave it.
    static const store::FieldDef unbound{QString(), store::FieldType::Text};
    return fieldKindOf(m_widget, m_def ? *m_def : unbound);
}

void DataControl::setDataReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Turning read-only drops a pending entry, so text typed before the switch is never written.
    if (readOnly && m_pending)
        showFieldValue();
    setControlReadOnly(readOnly);
}

QVariant DataControl::fieldValue() const
{
    if (!m_table || !m_def || !m_table->isOpen())
        return {};
    try {
        return m_table->value(m_field);
    } catch (const std::exception &) {
        return {};   // a table that cannot be read shows nothing; its screen reports the failure
    }
}

// m_showing is saved and restored rather than reset, so a nested call inside displayValue does not
// end the outer display's guard.
void DataControl::showFieldValue()
{
    m_pending = false;
    const bool wasShowing = m_showing;
    m_showing = true;
    displayValue(fieldValue());
    m_showing = wasShowing;
}

void DataControl::kindChanged()
{
    fieldBound();
    // A pending entry stays on screen; only the control's setup changes until it is written or
    // dropped.
    if (!m_pending)
        showFieldValue();
}

void DataControl::tableChanged()
{
    // Signals sent by this control's own setValue or post are ignored; write() shows the value
    // itself once it has finished.
    if (m_writing)
        return;
    // The entry belongs to the edit of the row it was typed on.
    if (m_pending && m_table && isEditing(*m_table))
        return;
    showFieldValue();
}

void DataControl::fieldChanged(const QString &field)
{
    // Field names are matched without regard to case.
    if (field.compare(m_field, Qt::CaseInsensitive) == 0)
        tableChanged();
}

bool DataControl::beginEntry()
{
    // Content changes made by displayValue are not the user's and start no entry.
    if (m_showing)
        return false;
    // Later changes to the same entry return true without touching the table again.
    if (m_pending)
        return true;
    // With no usable field or in read-only mode, the user's change is undone by showing the
    // table's value again.
    if (!m_table || !m_def || !m_table->isOpen() || m_readOnly) {
        showFieldValue();
        return false;
    }
    // Pending before the edit starts: the state change it sends must not show the table
    // over what is being typed.
    m_pending = true;
    // Only a table in browse state is put into edit; an edit or insert already under way is
    // joined.
    if (m_table->state() == store::Table::State::Browse) {
        try {
            m_table->edit();
        } catch (const std::exception &e) {
            m_pending = false;
            storeFailed(messageOf(e), true);
            return false;
        }
    }
    return true;
}

bool DataControl::writePendingEntry() { return write(true); }

bool DataControl::write(bool refocusOnError)
{
    if (!m_pending)
        return true;
    // The edit the entry was typed in has ended without it (posted or cancelled while the
    // table sent no signal): the row now current is not the one typed on.
    if (!m_table || !m_def || !m_table->isOpen() || !isEditing(*m_table)) {
        showFieldValue();
        return true;
    }
    // An invalid entry stays pending: the message is reported and, when asked, the focus comes
    // back for correction.
    QString error;
    const QVariant value = enteredValue(&error);
    if (!error.isEmpty()) {
        report(error, refocusOnError);
        return false;
    }
    // m_writing keeps the signals of setValue and post from showing the table in the middle of the
    // write.
    m_writing = true;
    try {
        m_table->setValue(m_field, value);
    } catch (const std::exception &e) {
        m_writing = false;
        // A refused value keeps the row's edit; storeFailed re-shows the field, which drops the
        // entry.
        storeFailed(messageOf(e), false);
        return false;
    }
    // The entry is cleared before posting, because its value is already in the field; a refused
    // post cancels the whole edit.
    m_pending = false;
    if (m_postOnLeave) {
        try {
            m_table->post();
        } catch (const std::exception &e) {
            m_writing = false;
            storeFailed(messageOf(e), true);
            return false;
        }
    }
    m_writing = false;
    // The stored value is shown in its display form, so "12,5" typed in an amount box comes back
    // as the formatted amount.
    showFieldValue();
    return true;
}

// The row goes back to what is stored when its edit cannot go on (a refused edit or post);
// a value the field would not take leaves the other fields of the edit as they are.
void DataControl::storeFailed(const QString &message, bool cancelEdit)
{
    if (cancelEdit && m_table && isEditing(*m_table)) {
        try {
            m_table->cancel();
        } catch (const std::exception &) {
            // Cancelling only re-reads the row; the message below says what went wrong.
        }
    }
    // Showing the value also drops the pending entry, so after any store failure the control holds
    // the table's value.
    showFieldValue();
    report(message, false);
}

void DataControl::report(const QString &message, bool refocus)
{
    QPointer<QWidget> widget = m_widget;
    // The message waits until the current event is over. The QPointer and the widget as context
    // skip the refocus or the call when the widget is gone. Focus returns only while the entry is
    // still pending, which is the case of an invalid entry.
    QTimer::singleShot(0, m_widget, [this, widget, message, refocus] {
        if (showError)
            showError(message);
        if (refocus && widget && m_pending && widget->isVisible() && widget->isEnabled()) {
            // The message box has just closed: its window comes back to the front.
            widget->activateWindow();
            widget->setFocus(Qt::OtherFocusReason);
        }
    });
}

void DataControl::leaveControl(int focusReason)
{
    // The focus only went to a menu, a list or another window: the control is not left.
    if (focusReason == Qt::ActiveWindowFocusReason || focusReason == Qt::PopupFocusReason)
        return;
    // The result is not needed here: write() has already reported the failure and, for an invalid
    // entry, brought the focus back.
    write(true);
}

bool DataControl::handleKey(QKeyEvent *event, bool enterMovesOn)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!enterMovesOn)
            return false;
        // The focus moves on after a successful write, or after a store failure that dropped the
        // entry; an invalid entry keeps the focus. The key is taken either way.
        if (write(false) || !m_pending)
            moveFocusOn();
        event->accept();
        return true;
    case Qt::Key_F12:
        if (write(false) || !m_pending)
            m_widget->clearFocus();
        event->ignore();   // the window may act on F12 as well
        return true;
    // Escape with nothing pending is left to the window; with an entry it only drops the typed
    // text and does not cancel the table's edit.
    case Qt::Key_Escape:
        if (!m_pending)
            return false;
        showFieldValue();
        event->accept();
        return true;
    default:
        return false;
    }
}

// ---- access rule and pending entries ---------------------------------------------------

int controlTag(const QWidget *widget)
{
    // A missing property converts to 0.
    return widget ? widget->property(TagProperty).toInt() : 0;
}

void applyReadOnly(QWidget *form, bool readOnly)
{
    if (!form)
        return;
    // findChildren searches the whole subtree, not only direct children.
    const QList<QWidget *> inside = form->findChildren<QWidget *>();
    for (QWidget *w : inside) {
        auto *aware = dynamic_cast<DataAware *>(w);
        if (!aware || controlTag(w) != 0)
            continue;
        bool owned = false;
        // Ancestors are checked up to the form; a data-aware ancestor sets this widget's state
        // through its own setDataReadOnly.
        for (QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
            if (dynamic_cast<DataAware *>(p)) {
                owned = true;
                break;
            }
        if (!owned)
            aware->setDataReadOnly(readOnly);
    }
}

bool writePendingEntries(QWidget *scope)
{
    if (!scope)
        return true;
    QList<QWidget *> widgets = scope->findChildren<QWidget *>();
    // The scope is checked too, since it may itself be a data control.
    widgets.prepend(scope);
    bool written = true;
    for (QWidget *w : std::as_const(widgets))
        if (auto *control = dynamic_cast<DataControl *>(w); control && control->hasPendingEntry())
            written = control->writePendingEntry() && written;
    return written;
}

bool writePendingEntries(store::Table &table)
{
    bool written = true;
    // Every widget of the application is searched, so controls in other windows bound to the same
    // table are written too.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        if (auto *control = dynamic_cast<DataControl *>(w);
            control && control->hasPendingEntry() && control->dataTable() == &table)
            written = control->writePendingEntry() && written;
    return written;
}

}  // namespace controls
