/*
 * Provides two grid cell editors: a combo box over a list of choices, which may also accept free
 * text, and a plain line edit whose letters are forced to upper case. Both leave the model
 * untouched unless the entry changed, and both write an empty entry as a null value.
 * ChoiceDelegate watches its combo's inner line edit itself, because the keys that end an entry
 * reach that line edit rather than the editor the view watches.
 */
#include "clients/ui/GridChoices.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace clients::ui {

namespace {

// Reacts to textEdited, which fires only on user input, so the setText below does not call it
// again. setText moves the cursor to the end and clears the modified mark, so both are put back;
// UpperCaseDelegate relies on that mark to decide whether to write.
void typeInUpperCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int position = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(position);
            edit->setModified(true);
        }
    });
}

// An empty entry is stored as a null value rather than as an empty text.
QVariant valueOf(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

}  // namespace

const QStringList &weekDays()
{
    static const QStringList days{QStringLiteral("Lundi"),    QStringLiteral("Mardi"),  QStringLiteral("Mercredi"),
                                  QStringLiteral("Jeudi"),    QStringLiteral("Vendredi"), QStringLiteral("Samedi"),
                                  QStringLiteral("Dimanche")};
    return days;
}

ChoiceDelegate::ChoiceDelegate(const QStringList &choices, bool typed, bool upperCase, int maxLength, QObject *parent)
    : QStyledItemDelegate(parent), m_choices(choices), m_typed(typed), m_upperCase(upperCase), m_maxLength(maxLength)
{
}

QWidget *ChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setFrame(false);
    // The blank first item lets a fixed list clear the cell as well.
    box->addItem(QString());
    box->addItems(m_choices);
    box->setEditable(m_typed);
    // A line edit exists only in typed mode, so length, case and key handling apply only there.
    if (QLineEdit *edit = box->lineEdit()) {
        box->setInsertPolicy(QComboBox::NoInsert);
        if (m_maxLength > 0)
            edit->setMaxLength(m_maxLength);
        if (m_upperCase)
            typeInUpperCase(edit);
        // The keys that end the entry reach the line edit, not the box the view watches.
        edit->installEventFilter(const_cast<ChoiceDelegate *>(this));
    }
    return box;
}

void ChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    const QString value = index.data(Qt::EditRole).toString();
    // The match ignores case, so a stored "lundi" selects "Lundi". In fixed mode a value not in
    // the list leaves the blank first item selected.
    const int found = box->findText(value, Qt::MatchFixedString);
    if (found >= 0 && !m_typed)
        box->setCurrentIndex(found);
    else if (m_typed)
        box->setEditText(value);
    if (QLineEdit *edit = box->lineEdit()) {
        edit->selectAll();
        edit->setModified(false);
    }
}

void ChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    QString text = box->currentText().trimmed();
    if (m_upperCase)
        text = text.toUpper();
    // The text is compared after trimming and upper-casing, so with upperCase a stored "ABC" and a
    // typed "abc " write nothing.
    if (text == index.data(Qt::EditRole).toString())
        return;
    box->setProperty(WrittenProperty, true);
    model->setData(index, valueOf(text), Qt::EditRole);
}

bool ChoiceDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    auto *box = edit ? qobject_cast<QComboBox *>(edit->parentWidget()) : nullptr;
    if (box && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // The data is committed before the editor closes, so the value is written even though
            // the view never sees the key.
            Q_EMIT commitData(box);
            Q_EMIT closeEditor(box, QAbstractItemDelegate::SubmitModelCache);
            return true;
        case Qt::Key_Escape:
            Q_EMIT closeEditor(box, QAbstractItemDelegate::RevertModelCache);
            return true;
        default: break;
        }
    }
    // The base class takes what it watches for the editor itself: only the box is.
    if (box)
        return false;
    return QStyledItemDelegate::eventFilter(watched, event);
}

UpperCaseDelegate::UpperCaseDelegate(int maxLength, QObject *parent) : QStyledItemDelegate(parent), m_maxLength(maxLength)
{
}

QWidget *UpperCaseDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (m_maxLength > 0)
        edit->setMaxLength(m_maxLength);
    typeInUpperCase(edit);
    return edit;
}

void UpperCaseDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = static_cast<QLineEdit *>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    edit->selectAll();
}

void UpperCaseDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = static_cast<QLineEdit *>(editor);
    // An editor nobody typed in writes nothing, even when the cell holds lower-case text.
    if (!edit->isModified())
        return;
    model->setData(index, valueOf(edit->text().trimmed().toUpper()), Qt::EditRole);
}

}  // namespace clients::ui
