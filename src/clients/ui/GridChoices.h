#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

namespace clients::ui {

// A grid cell typed through a list of choices. With `typed`, the list is an editable box
// whose text may be anything (the window checks it against its code list once written);
// without, only the choices (and an empty value) can be taken. Letters typed are turned
// to upper case with `upperCase`. The cell's field is written only when the value changed.
class ChoiceDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Set to true on the editor once it has written its cell (its text may have been
    // completed from the list, so the line's own "modified" mark says nothing).
    static constexpr const char *WrittenProperty = "choiceWritten";

    ChoiceDelegate(const QStringList &choices, bool typed, bool upperCase, int maxLength, QObject *parent = nullptr);
    // The choices of the editors opened from now on.
    void setChoices(const QStringList &choices) { m_choices = choices; }
    const QStringList &choices() const { return m_choices; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_choices;
    bool m_typed;
    bool m_upperCase;
    int m_maxLength;
};

// A text cell whose letters are typed in upper case, within the field's width.
class UpperCaseDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    UpperCaseDelegate(int maxLength, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    int m_maxLength;
};

// The days an availability is given for, "Lundi" to "Dimanche".
const QStringList &weekDays();

}  // namespace clients::ui
