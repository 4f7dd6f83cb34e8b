/*
 * Data-entry widgets that each join a Qt widget to DataControl and keep one table field in step
 * with what the user sees and types. Every control overrides displayValue to put a field value on
 * the widget and enteredValue to turn the widget's content back into a value. A user edit, caught
 * through a signal that plain setText-style calls don't raise, goes to beginEntry; list choices
 * and check-box clicks then call writePendingEntry at once. Keys go to handleKey before the base
 * widget sees them, and focus-out goes to leaveControl before the base class ends its editing.
 */
#include "controls/DbControls.h"

#include "controls/EditMask.h"
#include "store/Catalogue.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>

namespace controls {

namespace {

// The properties that change how a control shows its field.
bool isFormatProperty(QEvent *event)
{
    // Any other event answers false, so event() hands it on with no format work.
    if (event->type() != QEvent::DynamicPropertyChange)
        return false;
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
    // The static cast holds because the event's type was checked just above.
    return name == "ardaneField" || name == "ardaneEditMask";
}

bool isNumeric(const store::FieldDef *def)
{
    // An unbound control counts as not numeric, so it keeps left alignment.
    if (!def)
        return false;
    switch (def->type) {
    case store::FieldType::Float:
    case store::FieldType::SmallInt:
    case store::FieldType::Integer:
    case store::FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- TDBEditKest ----------------------------------------------------------------------

TDBEditKest::TDBEditKest(QWidget *parent) : QLineEdit(parent), DataControl(this)
{
    // textEdited comes only from the user's typing, not from setText in displayValue.
    connect(this, &QLineEdit::textEdited, this, &TDBEditKest::textWasEdited);
}

TDBEditKest::TDBEditKest(store::Table *table, const QString &field, QWidget *parent) : TDBEditKest(parent)
{
    setDataField(table, field);
}

void TDBEditKest::setCharCase(CharCase charCase)
{
    m_charCase = charCase;
    // Text the user has typed but not written is left alone; otherwise the stored value is shown
    // again in the new case.
    if (!hasPendingEntry())
        showFieldValue();
}

void TDBEditKest::setEditMask(const QString &mask)
{
    m_ownMask = mask;
    // A new own mask goes through kindChanged, the same path as a change of the format properties.
    kindChanged();
}

// The box's own mask wins, then the mask of the field's kind, then the "ardaneEditMask" property,
// so a date field ignores that property unless the box has a mask of its own.
QString TDBEditKest::editMask() const
{
    if (!m_ownMask.isEmpty())
        return m_ownMask;
    const QString kindMask = editMaskOf(fieldKind());
    if (!kindMask.isEmpty())
        return kindMask;
    return property("ardaneEditMask").toString();
}

bool TDBEditKest::event(QEvent *event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool result = QLineEdit::event(event);
    if (isFormatProperty(event))
        kindChanged();
    return result;
}

void TDBEditKest::fieldBound()
{
    const QString mask = editMask();
    // The EditMask notation is turned into a Qt input mask, and the input mask is set only when it
    // differs from the current one.
    const QString qtMask = mask.isEmpty() ? QString() : qtInputMask(mask);
    if (inputMask() != qtMask)
        setInputMask(qtMask);
    const store::FieldDef *def = fieldDef();
    // Only an unmasked text field with a positive width is limited: a Text field of width 30 gets
    // 30, but with a mask it gets 32767, QLineEdit's default maximum.
    const bool limited = def && mask.isEmpty() && def->type == store::FieldType::Text && def->width > 0;
    setMaxLength(limited ? def->width : 32767);
    setAlignment(isNumeric(def) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void TDBEditKest::displayValue(const QVariant &value)
{
    const store::FieldDef *def = fieldDef();
    // The text is formatted for the field's kind, then cased, then laid out in the mask; with no
    // field definition it is empty.
    QString text = def ? fieldDisplayText(value, fieldKind(), *def) : QString();
    text = applyCharCase(text, m_charCase);
    const QString mask = editMask();
    if (!mask.isEmpty())
        text = maskDisplayText(text, mask);
    setText(text);
    // Putting the cursor at the start shows the beginning of a value longer than the box.
    setCursorPosition(0);
}

QString TDBEditKest::entryText() const
{
    // With a mask, the shown text keeps the mask's separators and blanks, and enteredValue parses
    // it together with that mask.
    return inputMask().isEmpty() ? text() : displayText();
}

QVariant TDBEditKest::enteredValue(QString *error) const
{
    const store::FieldDef *def = fieldDef();
    if (!def)
        return {};
    // The mask is passed only when an input mask is set, so the parser always reads the same form
    // that entryText gives; the current field value goes in as the last argument.
    return fieldValueFromText(applyCharCase(entryText(), m_charCase), fieldKind(), *def,
                              inputMask().isEmpty() ? QString() : editMask(), error, fieldValue());
}

void TDBEditKest::setControlReadOnly(bool readOnly) { setReadOnly(readOnly); }

void TDBEditKest::moveFocusOn() { focusNextChild(); }

void TDBEditKest::textWasEdited(const QString &text)
{
    if (isShowing())
        return;
    const QString cased = applyCharCase(text, m_charCase);
    if (cased != text) {
        // setText would send the cursor to the end, so its place is kept: typing "b" in the middle
        // of "AC" under Upper gives "ABC" with the cursor after the B.
        const int position = cursorPosition();
        setText(cased);
        setCursorPosition(position);
    }
    // The entry starts after recasing, so what is pending is already in the chosen case.
    beginEntry();
}

void TDBEditKest::keyPressEvent(QKeyEvent *event)
{
    // Keys that handleKey takes never reach QLineEdit.
    if (handleKey(event, true))
        return;
    QLineEdit::keyPressEvent(event);
}

// Written before the base class ends the editing: whoever listens to editingFinished
// (the screen's number reformatting) sees the field's value, not a rounded text.
void TDBEditKest::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QLineEdit::focusOutEvent(event);
}

// ---- DbDateEdit -----------------------------------------------------------------------

DbDateEdit::DbDateEdit(QWidget *parent) : TDBEditKest(parent)
{
    // Setting the property reaches TDBEditKest::event as a dynamic property change, which calls
    // kindChanged.
    setProperty("ardaneField", fieldKindName(FieldKind::Date));
}

DbDateEdit::DbDateEdit(store::Table *table, const QString &field, QWidget *parent) : DbDateEdit(parent)
{
    // The delegated constructor has already set the date kind by the time the field is bound.
    setDataField(table, field);
}

// ---- TDBComboBoxKest ------------------------------------------------------------------

TDBComboBoxKest::TDBComboBoxKest(QWidget *parent) : QComboBox(parent), DataControl(this)
{
    setEditable(true);
    // NoInsert keeps typed text from being added to the list as a new item.
    setInsertPolicy(QComboBox::NoInsert);
    if (completer()) {
        completer()->setCaseSensitivity(Qt::CaseInsensitive);
        // Typing completes inline against the items, with no regard to case.
        completer()->setCompletionMode(QCompleter::InlineCompletion);
    }
    connect(lineEdit(), &QLineEdit::textEdited, this, &TDBComboBoxKest::textWasEdited);
    // activated comes only from a user choice, never from setCurrentIndex in displayValue.
    connect(this, &QComboBox::activated, this, &TDBComboBoxKest::itemChosen);
    // The box's width limit takes in the items, however they are added.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { fieldBound(); });
    // A reset, as clear() causes, recomputes the limit as well.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { fieldBound(); });
}

TDBComboBoxKest::TDBComboBoxKest(store::Table *table, const QString &field, QWidget *parent)
    : TDBComboBoxKest(parent)
{
    setDataField(table, field);
}

void TDBComboBoxKest::setChoices(const QStringList &items, const QStringList &values)
{
    {
        // The blocker stops the box's own signals during the rebuild; the model's rowsInserted
        // still reaches fieldBound.
        const QSignalBlocker blocker(this);
        clear();
        for (int i = 0; i < items.size(); ++i)
            addItem(items.at(i));
        // Extra values are dropped, and items past the end of values keep no ValueRole: items
        // {"Masculin","Féminin"} with values {"M"} write "M" and "Féminin".
        for (int i = 0; i < items.size() && i < values.size(); ++i)
            setItemData(i, values.at(i), ValueRole);
    }
    // A stored value that names one of the new items is shown as that item.
    if (!hasPendingEntry())
        showFieldValue();
}

void TDBComboBoxKest::addChoice(const QString &item, const QString &value)
{
    {
        const QSignalBlocker blocker(this);
        // Adding an item can change the current item, so the index is cleared and the typed text
        // put back.
        const QString text = currentText();
        addItem(item);
        // A null value (the default) leaves the item as its own value.
        if (!value.isNull())
            setItemData(count() - 1, value, ValueRole);
        setCurrentIndex(-1);
        setEditText(text);
    }
    if (!hasPendingEntry())
        showFieldValue();
}

QString TDBComboBoxKest::itemValue(int index) const
{
    const QVariant value = itemData(index, ValueRole);
    // An item without ValueRole data writes its caption.
    return value.isValid() ? value.toString() : itemText(index);
}

QString TDBComboBoxKest::valueOf(const QString &text) const
{
    // Captions are searched before values, and the first match wins: with "Masculin"/"M",
    // "masculin" and "m" both give "M", while "X" stays "X".
    for (int i = 0; i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return itemValue(i);
    for (int i = 0; i < count(); ++i)
        if (itemValue(i).compare(text, Qt::CaseInsensitive) == 0)
            return itemValue(i);
    return text;
}

void TDBComboBoxKest::setCharCase(CharCase charCase)
{
    m_charCase = charCase;
    if (!hasPendingEntry())
        showFieldValue();
}

bool TDBComboBoxKest::event(QEvent *event)
{
    const bool result = QComboBox::event(event);
    if (isFormatProperty(event))
        kindChanged();
    return result;
}

void TDBComboBoxKest::fieldBound()
{
    const store::FieldDef *def = fieldDef();
    // Only a Text field with a positive width is limited.
    const bool limited = def && def->type == store::FieldType::Text && def->width > 0;
    // An item's caption may be longer than the code written for it.
    int longest = 0;
    for (int i = 0; i < count(); ++i)
        longest = std::max(longest, int(itemText(i).size()));
    // With a width of 1 and a longest caption of "Masculin", the limit is 8.
    lineEdit()->setMaxLength(limited ? std::max(def->width, longest) : 32767);
}

void TDBComboBoxKest::displayValue(const QVariant &value)
{
    const store::FieldDef *def = fieldDef();
    const QString shown = def ? fieldDisplayText(value, fieldKind(), *def) : QString();
    int found = -1;
    // The value is matched against item values, not captions; an empty text matches no item and
    // leaves the index at -1.
    if (!shown.isEmpty())
        for (int i = 0; i < count() && found < 0; ++i)
            if (itemValue(i).compare(shown, Qt::CaseInsensitive) == 0)
                found = i;
    const QSignalBlocker blocker(this);
    setCurrentIndex(found);
    // Set in any case: the index may have been the found one already, over another text.
    setEditText(found < 0 ? applyCharCase(shown, m_charCase) : itemText(found));
    // Putting the cursor at the start shows the beginning of a long text.
    lineEdit()->setCursorPosition(0);
}

QVariant TDBComboBoxKest::enteredValue(QString *error) const
{
    const store::FieldDef *def = fieldDef();
    if (!def)
        return {};
    // The edit text, cased, is mapped through valueOf, so a caption is written as its code; no
    // mask applies.
    const QString text = applyCharCase(currentText(), m_charCase);
    return fieldValueFromText(valueOf(text), fieldKind(), *def, QString(), error, fieldValue());
}

// Only the line edit is made read-only; showPopup, keyPressEvent and wheelEvent keep the list from
// changing the item.
void TDBComboBoxKest::setControlReadOnly(bool readOnly) { lineEdit()->setReadOnly(readOnly); }

void TDBComboBoxKest::moveFocusOn() { focusNextChild(); }

void TDBComboBoxKest::textWasEdited(const QString &text)
{
    if (isShowing())
        return;
    const QString cased = applyCharCase(text, m_charCase);
    if (cased != text) {
        const int position = lineEdit()->cursorPosition();
        lineEdit()->setText(cased);
        lineEdit()->setCursorPosition(position);
    }
    beginEntry();
}

void TDBComboBoxKest::itemChosen(int)
{
    if (isShowing())
        return;
    // A choice from the list is written at once when beginEntry accepts it.
    if (beginEntry())
        writePendingEntry();
}

void TDBComboBoxKest::showPopup()
{
    // A read-only box never opens its list.
    if (isDataReadOnly())
        return;
    QComboBox::showPopup();
}

void TDBComboBoxKest::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event, true))
        return;
    // When read-only, these keys are accepted and dropped, so the current item can't change.
    if (isDataReadOnly()) {
        // Keys that would choose another item.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F4:
            event->accept();
            return;
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(event);
}

void TDBComboBoxKest::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls the screen unless the box is being worked in.
    if (isDataReadOnly() || !hasFocus()) {
        // An ignored wheel event goes on to the parent, which scrolls.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TDBComboBoxKest::focusOutEvent(QFocusEvent *event)
{
    // leaveControl runs before the base class ends its editing, as in the edit box.
    leaveControl(event->reason());
    QComboBox::focusOutEvent(event);
}

// ---- DbCheckBox -----------------------------------------------------------------------

DbCheckBox::DbCheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent), DataControl(this)
{
    // clicked comes from a user click, not from setChecked in displayValue.
    connect(this, &QAbstractButton::clicked, this, &DbCheckBox::clickedByUser);
}

DbCheckBox::DbCheckBox(store::Table *table, const QString &field, const QString &caption, QWidget *parent)
    : DbCheckBox(caption, parent)
{
    setDataField(table, field);
}

void DbCheckBox::setValues(const QString &checked, const QString &unchecked)
{
    m_checkedValue = checked;
    m_uncheckedValue = unchecked;
    // Unlike setCharCase, this shows the stored value again even over a pending entry.
    showFieldValue();
}

void DbCheckBox::nextCheckState()
{
    // QAbstractButton calls nextCheckState on a click, so a read-only box keeps its state.
    if (isDataReadOnly())
        return;
    QCheckBox::nextCheckState();
}

void DbCheckBox::clickedByUser()
{
    if (isShowing())
        return;
    // A click is written at once when beginEntry accepts it.
    if (beginEntry())
        writePendingEntry();
}

void DbCheckBox::displayValue(const QVariant &value)
{
    const store::FieldDef *def = fieldDef();
    bool on = false;
    // A Boolean field uses toBool; for any other field, only a match with the ticked value ticks
    // the box. With the defaults, "o" ticks it, while "N", "X" and null leave it unticked.
    if (def && def->type == store::FieldType::Boolean)
        on = value.toBool();
    else if (!value.isNull())
        on = value.toString().compare(m_checkedValue, Qt::CaseInsensitive) == 0;
    setChecked(on);
}

QVariant DbCheckBox::enteredValue(QString *) const
{
    const store::FieldDef *def = fieldDef();
    if (def && def->type == store::FieldType::Boolean)
        return isChecked();
    // An empty configured value writes null.
    const QString value = isChecked() ? m_checkedValue : m_uncheckedValue;
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// Read-only is not kept here but by nextCheckState through isDataReadOnly.
void DbCheckBox::setControlReadOnly(bool) {}

void DbCheckBox::moveFocusOn() { focusNextChild(); }

void DbCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event, true))
        return;
    QCheckBox::keyPressEvent(event);
}

// ---- DbMemo ---------------------------------------------------------------------------

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent), DataControl(this)
{
    // Tab moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
    // textChanged also fires for setPlainText in displayValue, so contentChanged checks isShowing.
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::contentChanged);
}

DbMemo::DbMemo(store::Table *table, const QString &field, QWidget *parent) : DbMemo(parent)
{
    setDataField(table, field);
}

void DbMemo::contentChanged()
{
    // An entry starts only while isShowing() is false.
    if (!isShowing())
        beginEntry();
}

void DbMemo::displayValue(const QVariant &value) { setPlainText(value.isNull() ? QString() : value.toString()); }

QVariant DbMemo::enteredValue(QString *error) const
{
    const store::FieldDef *def = fieldDef();
    if (!def)
        return {};
    // The text is parsed as Plain whatever the field's kind, and with no mask.
    return fieldValueFromText(toPlainText(), FieldKind::Plain, *def, QString(), error, fieldValue());
}

void DbMemo::setControlReadOnly(bool readOnly) { setReadOnly(readOnly); }

void DbMemo::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event, false))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QPlainTextEdit::focusOutEvent(event);
}

// ---- DbRichEdit -----------------------------------------------------------------------

DbRichEdit::DbRichEdit(QWidget *parent) : QTextEdit(parent), DataControl(this)
{
    setTabChangesFocus(true);
    setAcceptRichText(true);
    connect(this, &QTextEdit::textChanged, this, &DbRichEdit::contentChanged);
}

DbRichEdit::DbRichEdit(store::Table *table, const QString &field, QWidget *parent) : DbRichEdit(parent)
{
    setDataField(table, field);
}

void DbRichEdit::contentChanged()
{
    if (!isShowing())
        beginEntry();
}

void DbRichEdit::displayValue(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    // mightBeRichText is a heuristic; text it doesn't take for markup is shown literally, so a
    // stray "<" stays visible.
    if (Qt::mightBeRichText(text))
        setHtml(text);
    else
        setPlainText(text);
}

QVariant DbRichEdit::enteredValue(QString *) const
{
    // An empty document still gives HTML markup from toHtml, so blank content is written as null.
    if (toPlainText().trimmed().isEmpty())
        return {};
    // Once edited, a value is written as HTML even if it was stored as plain text.
    return toHtml();
}

void DbRichEdit::setControlReadOnly(bool readOnly) { setReadOnly(readOnly); }

void DbRichEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event, false))
        return;
    QTextEdit::keyPressEvent(event);
}

void DbRichEdit::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QTextEdit::focusOutEvent(event);
}

}  // namespace controls
