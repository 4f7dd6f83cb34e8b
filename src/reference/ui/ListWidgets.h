#pragma once

#include "controls/NeoDlg.h"
#include "store/TableModel.h"

#include <QHash>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace store {
class Table;
struct TableDef;
}

// The shapes the list dialogs share: a record grid over a Table, its navigator, boxes
// bound to fields of the current row, and the way they tell the user something.

namespace reference {

// An error box with "OK".
void showError(const QString &message);
// A question with "Oui" and "Non"; true for "Oui". The type picks the caption and icon.
bool askYesNo(const QString &question, controls::NeoDlgType type = controls::NeoDlgType::Confirmation);

// Makes `row` the current row of a grid and scrolls so that it sits in the middle of the
// visible rows when there are rows enough above and below it.
void centreRow(QTableView *grid, int row);

struct GridColumn {
    GridColumn() = default;
    GridColumn(const QString &fieldName, const QString &caption, int pixels)
        : field(fieldName), title(caption), width(pixels)
    {
    }

    QString field;
    QString title;
    int width = 80;
    std::function<QStringList()> choices;   // a pick list, read each time it opens
    bool percent = false;                   // a fraction shown and typed as a percentage
};

// TableModel with the columns of a list dialog: a refused post is cancelled and handed to
// `failed` instead of leaving the cell editor with an exception.
class ListModel : public store::TableModel
{
    Q_OBJECT

public:
    ListModel(store::Table &table, const QList<GridColumn> &columns, QObject *parent = nullptr);

    const GridColumn &column(int index) const { return m_columns.at(index); }
    store::Table &table() const { return m_table; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    std::function<void(const QString &message)> failed;

    // Tells the grid about a row written from a cell (once the cell's editor is closed).
    void finishWrite();

private:
    store::Table &m_table;
    QList<GridColumn> m_columns;
    bool m_writing = false;
};

// Cell editors that respect the fields: a text as wide as its field, amounts and rates
// typed with "." or ",", whole numbers, and pick lists.
class ListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // What a typed amount or rate comes to (the stored fraction for a rate); nothing when
    // the text is no number. An empty text is 0.
    static std::optional<double> parseNumber(const QString &text, bool percent);
    static QString numberText(double value, bool percent);
};

// A grid over a Table: one row per row of the cursor's range. The selected row and the
// cursor's current row follow each other. Cells are written through the cursor as soon
// as they are left.
class RecordGrid : public QTableView
{
    Q_OBJECT

public:
    RecordGrid(store::Table &table, const QList<GridColumn> &columns, QWidget *parent = nullptr);

    ListModel *listModel() const { return m_model; }
    store::Table &table() const { return m_table; }
    void setReadOnly(bool readOnly);
    // Selects the cursor's row and opens the editor of its first column.
    void editCurrentRow();
    // Writes the cell being edited, if any, and closes its editor.
    void commitPendingEdit();
    // Width that shows every column and the vertical scroll bar.
    int naturalWidth() const;

private:
    void followCursor();

    store::Table &m_table;
    ListModel *m_model = nullptr;
    bool m_syncing = false;
};

// First, prior, next, last, insert and delete over a Table, as tool buttons named
// "ButtonPremier", "ButtonPrecedent", "ButtonSuivant", "ButtonDernier", "ButtonInserer"
// and "ButtonSupprimer". Insert posts a new row at once (so that the grid shows it);
// a row inserted here and left as it was is removed again by discardUntouchedNewRows.
class Navigator : public QWidget
{
    Q_OBJECT

public:
    enum Button { First = 1, Prior = 2, Next = 4, Last = 8, Insert = 16, Delete = 32, Moves = 15, All = 63 };

    Navigator(store::Table &table, int buttons, QWidget *parent = nullptr);

    QToolButton *button(Button which) const;
    void setEditingEnabled(bool enabled);   // insert and delete

    std::function<void(store::Table &)> fillNewRow;   // before the new row is posted
    std::function<void()> beforeAction;               // pending box edits are written here

    void discardUntouchedNewRows();

Q_SIGNALS:
    void inserted();

private:
    void move(bool (store::Table::*step)());
    void insertRow();
    void deleteRow();

    store::Table &m_table;
    QHash<int, QToolButton *> m_buttons;
    QHash<qint64, QVector<QVariant>> m_newRows;   // row id -> values as inserted
};

// Edit boxes bound to fields of a Table's current row. PostEachField writes and posts a
// box's value when it is left; KeepUntilPosted puts typed text into the edit buffer and
// leaves posting (or cancelling) to the dialog.
class FieldBinder : public QObject
{
    Q_OBJECT

public:
    enum class Mode { PostEachField, KeepUntilPosted };

    FieldBinder(store::Table &table, Mode mode, QObject *parent = nullptr);

    void bind(QLineEdit *edit, const QString &field);
    void bind(QPlainTextEdit *edit, const QString &field);
    void load();            // the boxes show the current row (disabled when there is none)
    void writePending();    // a box still being typed in is written now

    std::function<void(const QString &message)> failed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const QString &field, const QVariant &value);

    store::Table &m_table;
    Mode m_mode;
    QList<QPair<QLineEdit *, QString>> m_lines;
    QList<QPair<QPlainTextEdit *, QString>> m_memos;
    bool m_loading = false;
};

}  // namespace reference
