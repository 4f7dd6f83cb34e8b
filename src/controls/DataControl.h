#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QKeyEvent;
class QWidget;

#include "store/Table.h"

namespace controls {

// What a field holds as the screens show it. The kind comes from the control's dynamic
// property "ardaneField" ("Float", "Percent", "TwoDigits", "Date", "Phone"; see
// shell/ui/ColourScheme.h); a control bound to a field without that property takes
// Amount for a floating field and Date for a date or date-time field.
enum class FieldKind { Plain, Amount, Percent, TwoDigits, Date, Phone };

FieldKind fieldKindOf(const QWidget *control, const store::FieldDef &field);
// The "ardaneField" value that names a kind ("" for Plain).
QString fieldKindName(FieldKind kind);
// The edit mask of a kind, in the notation of EditMask.h ("" when the kind has none).
QString editMaskOf(FieldKind kind);

// The text a control shows for a value of the field: amounts "0.00", percentages
// "0.00%", day and month "00", dates dd/mm/yyyy, telephone numbers in their mask; a
// null value shows nothing.
QString fieldDisplayText(const QVariant &value, FieldKind kind, const store::FieldDef &field);

// Reads the text typed for a field. A text that makes no value of the field leaves
// `error` with the message to show ("Date non valide", …) and gives a null value. An
// empty text is null, except for a floating field (0: amounts are never null). Numbers
// take "." or "," as decimal separator; amounts are rounded to four decimals. A text
// typed through `editMask` is read as the edit shows it (QLineEdit::displayText()). A
// date typed into a date-time field keeps the time of `previous`.
QVariant fieldValueFromText(const QString &text, FieldKind kind, const store::FieldDef &field,
                            const QString &editMask, QString *error, const QVariant &previous = {});

// Letter case forced on what is typed and shown.
enum class CharCase { Normal, Upper, Lower };
QString applyCharCase(const QString &text, CharCase charCase);

// The default way the controls tell the user of a failure: an error box with "OK".
void showErrorBox(const QString &message);

// A widget that shows table data and can be made read-only: the data controls below and
// the grids. The access rule (applyReadOnly) switches them.
class DataAware
{
public:
    virtual ~DataAware() = default;
    virtual bool isDataReadOnly() const = 0;
    virtual void setDataReadOnly(bool readOnly) = 0;
};

// The part every data-aware control shares: the field of a Table it is bound to, and the
// way a typed entry reaches that field.
//
// The control shows the field of the table's current row and follows the table (another
// row, the same row re-read, a change of state, the field set by someone else). The
// user's first change puts the table in edit state; what was typed is the control's
// pending entry until the control is left (focus moving on, Enter, F12), when it is
// written to the field. An entry that makes no value of the field (a date that is not
// one) is refused with a message, kept for correction, and the focus comes back to the
// control. A failure of the store (a hook's refusal, the row changed by another copy) is
// shown with its message and the control shows the table's value again; when the edit
// itself or the post was refused, the row's edit is cancelled.
//
// A pending entry belongs to the edit of its row: when the table leaves edit state or
// moves to another row without it, the entry is dropped and the control shows the table.
// Writing leaves the row in edit state for the screen (or the next move) to post, unless
// the control posts on leaving.
//
// The subclasses are widgets: each passes itself to the constructor, calls beginEntry()
// when the user changes its content, leaveControl() from its focus-out handler and
// handleKey() from its key handler, and implements displayValue(), enteredValue() and
// setControlReadOnly() (fieldBound() and moveFocusOn() where they apply).
class DataControl : public DataAware
{
public:
    ~DataControl() override;

    // Binds the control to `field` of `table` (nullptr unbinds) and shows its value.
    void setDataField(store::Table *table, const QString &field);
    store::Table *dataTable() const { return m_table; }
    QString dataField() const { return m_field; }
    const store::FieldDef *fieldDef() const { return m_def; }
    FieldKind fieldKind() const;

    bool isDataReadOnly() const override { return m_readOnly; }
    void setDataReadOnly(bool readOnly) override;

    // Posts the row each time an entry is written (a failed post cancels the row's edit).
    void setPostOnLeave(bool on) { m_postOnLeave = on; }
    bool postsOnLeave() const { return m_postOnLeave; }

    bool hasPendingEntry() const { return m_pending; }
    // Writes the pending entry, if any. False when it could not be written: an invalid
    // entry (kept, message shown) or a failure of the store (dropped, message shown).
    bool writePendingEntry();
    // Shows the field's value, dropping any pending entry.
    void showFieldValue();

    // How a failure is told to the user; an error box unless replaced. It is called once
    // the event that failed is over, never from inside a focus change.
    std::function<void(const QString &message)> showError = showErrorBox;

    QWidget *widget() const { return m_widget; }

protected:
    explicit DataControl(QWidget *self);

    // Shows a value of the field (null: no current row, or an empty field).
    virtual void displayValue(const QVariant &value) = 0;
    // The value of what the control holds now; `error` set when it makes no value.
    virtual QVariant enteredValue(QString *error) const = 0;
    virtual void setControlReadOnly(bool readOnly) = 0;
    // The field has changed: adapt to it (width, mask).
    virtual void fieldBound() {}
    // Enter: the focus goes to the next control of the window.
    virtual void moveFocusOn() {}

    // The user is changing the content. Puts the table in edit state on the first change;
    // false when that is refused, the table's value then shown again.
    bool beginEntry();
    // From the focus-out handler: writes the pending entry, except when the focus only
    // went to a popup or another window.
    void leaveControl(int focusReason);
    // Enter (when `enterMovesOn`) writes and moves to the next control; F12 writes and
    // gives up the focus, the key going on to the window; Escape drops a pending entry.
    // True when the key was taken.
    bool handleKey(QKeyEvent *event, bool enterMovesOn);

    // True while displayValue() runs: changes then are not the user's.
    bool isShowing() const { return m_showing; }
    // The field's value in the table now (null when unbound or without a row).
    QVariant fieldValue() const;
    // The kind changed on the widget ("ardaneField"): adapt and show again.
    void kindChanged();

private:
    bool write(bool refocusOnError);
    void tableChanged();
    void fieldChanged(const QString &field);
    void storeFailed(const QString &message, bool cancelEdit);
    void report(const QString &message, bool refocus);
    void disconnectTable();

    QWidget *m_widget;
    QPointer<store::Table> m_table;
    QString m_field;
    const store::FieldDef *m_def = nullptr;
    QList<QMetaObject::Connection> m_connections;
    bool m_readOnly = false;
    bool m_postOnLeave = false;
    bool m_pending = false;
    bool m_showing = false;
    bool m_writing = false;
    bool m_kindFromField = false;   // "ardaneField" was set from the field's type
};

// The access rule: every data-aware widget inside `form` whose dynamic property "tag" is
// 0 (the default) becomes read-only, or editable again. A widget with another tag keeps
// its state (fields that are never typed in carry a tag of their own). A data-aware part
// of another data-aware widget (the grid of a record grid) follows its owner.
void applyReadOnly(QWidget *form, bool readOnly);

// The tag of a widget: its dynamic property "tag", 0 when it has none.
int controlTag(const QWidget *widget);

// Writes the pending entries of the data controls inside `scope` (and `scope` itself).
// False when one could not be written.
bool writePendingEntries(QWidget *scope);
// The same for every data control bound to `table`: called before the table moves.
bool writePendingEntries(store::Table &table);

}  // namespace controls
