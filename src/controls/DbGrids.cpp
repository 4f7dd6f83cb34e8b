/*
 * Table views over a store::Table whose current row follows the table's cursor in both directions.
 * DbGrid puts a GridModel on a QTableView and edits cells through FieldDelegate, which parses text
 * the way the edit boxes do. The table's currentChanged and the model's reset move the view to the
 * cursor through followCursor. A row the user picks first writes the pending control entries and
 * then moves the table, with m_following keeping the two paths from feeding each other. Errors go
 * through report, which defers them to the showError callback. DbRecordGrid puts a DbGrid beside
 * "+" and "-" buttons that insert and post a row or remove one, enabled according to the table's
 * state.
 */
#include "controls/DbGrids.h"

#include "controls/EditMask.h"
#include "controls/NeoDlg.h"
#include "store/Catalogue.h"
#include "store/Table.h"
#include "store/TableModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace controls {

namespace {

QString messageOf(const std::exception &e)
{
    // A StoreError gives its own text; any other exception is read from what() in the local 8-bit
    // encoding.
    if (const auto *storeError = dynamic_cast<const store::StoreError *>(&e))
        return storeError->text();
    return QString::fromLocal8Bit(e.what());
}

QStringList fieldsOf(const QList<GridColumn> &columns)
{
    // Field names in column order, so column i of the model is columns[i].
    QStringList fields;
    for (const GridColumn &c : columns)
        fields << c.field;
    return fields;
}

// The table's model, writing a cell without letting a failure out into the view.
class GridModel : public store::TableModel
{
public:
    GridModel(store::Table *table, const QStringList &fields, DbGrid *grid)
        : store::TableModel(table, fields, grid), m_table(table), m_grid(grid)
    {
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // The view hears of the written row once its editor has closed: a reset now
        // would take the editor away while the view is still committing it.
        if (!m_writing) {
            // m_writing pairs disableControls with a single enableControls, however many cells are
            // written before the event loop runs again.
            m_writing = true;
            m_table->disableControls();
            QTimer::singleShot(0, this, [this] {
                m_writing = false;
                m_table->enableControls();
            });
        }
        try {
            return store::TableModel::setData(index, value, role);
        } catch (const std::exception &e) {
            try {
                // On failure the edit is cancelled, and false tells the view the cell was not
                // written.
                m_table->cancel();
            } catch (const std::exception &) {
                // Cancelling only re-reads the row; the message below says what failed.
            }
            m_grid->report(messageOf(e));
            return false;
        }
    }

private:
    store::Table *m_table;
    DbGrid *m_grid;
    bool m_writing = false;
};

// A cell is typed as the edit box of its field would take it: a text within its width,
// a date through the date mask, an amount with "." or ",".
class FieldDelegate : public QStyledItemDelegate
{
public:
    explicit FieldDelegate(DbGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // A frameless editor fits inside the cell.
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (const store::FieldDef *def = fieldOf(index)) {
            // As in TDBEditKest::fieldBound, a mask wins over the width limit.
            const QString mask = editMaskOf(fieldKindOf(nullptr, *def));
            if (!mask.isEmpty())
                edit->setInputMask(qtInputMask(mask));
            else if (def->type == store::FieldType::Text && def->width > 0)
                edit->setMaxLength(def->width);
        }
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *edit = static_cast<QLineEdit *>(editor);
        const store::FieldDef *def = fieldOf(index);
        if (!def)
            return;
        const FieldKind kind = fieldKindOf(nullptr, *def);
        // The cell is formatted as TDBEditKest::displayValue formats it, with no character case
        // applied.
        QString text = fieldDisplayText(index.data(Qt::EditRole), kind, *def);
        const QString mask = editMaskOf(kind);
        if (!mask.isEmpty())
            text = maskDisplayText(text, mask);
        edit->setText(text);
        // Selecting everything lets the first key pressed replace the value.
        edit->selectAll();
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *edit = static_cast<QLineEdit *>(editor);
        const store::FieldDef *def = fieldOf(index);
        // An editor the user never changed writes nothing, so a value that was only shown is not
        // rewritten in its formatted form.
        if (!def || !edit->isModified())
            return;
        const FieldKind kind = fieldKindOf(nullptr, *def);
        const QString mask = editMaskOf(kind);
        QString error;
        // The displayed text is parsed with the mask, the same choice as TDBEditKest::entryText.
        const QVariant value = fieldValueFromText(mask.isEmpty() ? edit->text() : edit->displayText(), kind, *def,
                                                  mask, &error, index.data(Qt::EditRole));
        // A parse error leaves the cell unwritten and reports the message later.
        if (!error.isEmpty()) {
            m_grid->report(error);
            return;
        }
        model->setData(index, value, Qt::EditRole);
    }

private:
    const store::FieldDef *fieldOf(const QModelIndex &index) const
    {
        store::Table *table = m_grid->table();
        // With no table there is no field definition, and the editor has no mask or limit.
        return table ? table->def().field(m_grid->fieldAt(index.column())) : nullptr;
    }

    DbGrid *m_grid;
};

}  // namespace

bool askYesNo(const QString &question)
{
    // Answers true only when the dialog returns 0; any other result counts as no.
    return NeoMessageDlg(QStringLiteral("Avertissement"), question, {QStringLiteral("Oui"), QStringLiteral("Non")},
                         NeoDlgType::Warning, 0, 1)
           == 0;
}

// ---- DbGrid ---------------------------------------------------------------------------

DbGrid::DbGrid(store::Table *table, const QList<GridColumn> &columns, QWidget *parent)
    : QTableView(parent), m_table(table)
{
    m_model = new GridModel(table, fieldsOf(columns), this);
    QStringList titles;
    // columns.value gives an empty GridColumn past the list's end, so such a column, like one with
    // an empty title, is headed by its field name.
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const GridColumn column = columns.value(i);
        titles << (column.title.isEmpty() ? m_model->fieldAt(i) : column.title);
    }
    m_model->setHeaders(titles);
    setModel(m_model);
    setItemDelegate(new FieldDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    // Rows are six pixels taller than a line of the font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // A column width of 0 keeps the view's default width.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).width > 0)
            setColumnWidth(i, columns.at(i).width);
    updateEditing();

    // The view follows a model reset and a move of the table, and the call below selects the
    // current record from the start.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbGrid::followCursor);
    connect(table, &store::Table::currentChanged, this, &DbGrid::followCursor);
    followCursor();
}

QString DbGrid::fieldAt(int column) const { return m_model->fieldAt(column); }

void DbGrid::setEditable(bool editable)
{
    m_editable = editable;
    updateEditing();
}

void DbGrid::setDataReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateEditing();
}

void DbGrid::updateEditing()
{
    // Cells take typing only when the grid is editable and not read-only; otherwise no trigger
    // opens an editor.
    const bool typing = m_editable && !m_readOnly;
    m_model->setEditable(typing);
    setEditTriggers(!typing ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

void DbGrid::report(const QString &message)
{
    // The message is captured by value and shown once the view has finished its current work; if
    // showError is unset it is dropped.
    QTimer::singleShot(0, this, [this, message] {
        if (showError)
            showError(message);
    });
}

void DbGrid::followCursor()
{
    // m_following keeps setCurrentIndex below from re-entering, and it also makes currentChanged
    // ignore this move.
    if (m_following || !m_table || !m_table->isOpen())
        return;
    const int row = m_table->recNo();
    // A record number outside the model's rows leaves the view as it is.
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    // Nothing is done when the view is already on the cursor's row with that row selected.
    if (currentIndex().row() == row && selectionModel()->isRowSelected(row, QModelIndex()))
        return;
    m_following = true;
    // The current column is kept, or column 0 when there is no current index (column -1).
    const QModelIndex index = m_model->index(row, std::max(0, currentIndex().column()));
    setCurrentIndex(index);
    scrollTo(index);
    m_following = false;
}

void DbGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Changes made by followCursor, invalid indexes and moves onto the cursor's own row don't move
    // the table.
    if (m_following || !current.isValid() || !m_table || !m_table->isOpen() || current.row() == m_table->recNo())
        return;
    // Entries pending in the table's controls are written before the cursor leaves their record.
    writePendingEntries(*m_table);
    try {
        m_table->moveTo(current.row());
    } catch (const std::exception &e) {
        report(messageOf(e));
        // Back to the cursor's line once the view has finished with this change.
        QTimer::singleShot(0, this, &DbGrid::followCursor);
    }
}

// ---- DbRecordGrid ---------------------------------------------------------------------

DbRecordGrid::DbRecordGrid(store::Table *table, const QList<GridColumn> &columns, QWidget *parent)
    : QWidget(parent)
{
    m_grid = new DbGrid(table, columns, this);
    // A record grid always starts editable; only setDataReadOnly stops the typing.
    m_grid->setEditable(true);
    // showError is read when an error happens, so it can be set after construction.
    m_grid->showError = [this](const QString &message) {
        if (showError)
            showError(message);
    };

    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("ButtonPlus"));
    m_minus = new QPushButton(QStringLiteral("-"), this);
    m_minus->setObjectName(QStringLiteral("ButtonMoins"));
    for (QPushButton *b : {m_plus, m_minus}) {
        b->setFixedSize(25, 25);
        // autoDefault off keeps Enter in a dialog from pressing "+" or "-".
        b->setAutoDefault(false);
    }
    connect(m_plus, &QPushButton::clicked, this, &DbRecordGrid::insertRow);
    connect(m_minus, &QPushButton::clicked, this, &DbRecordGrid::deleteRow);

    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    buttons->addWidget(m_plus);
    buttons->addWidget(m_minus);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // The buttons are refreshed whenever the table's rows, cursor or state change.
    connect(table, &store::Table::rowsChanged, this, &DbRecordGrid::updateButtons);
    connect(table, &store::Table::currentChanged, this, &DbRecordGrid::updateButtons);
    connect(table, &store::Table::stateChanged, this, &DbRecordGrid::updateButtons);
    updateButtons();
}

void DbRecordGrid::setDataReadOnly(bool readOnly)
{
    m_grid->setDataReadOnly(readOnly);
    updateButtons();
}

void DbRecordGrid::updateButtons()
{
    store::Table *t = table();
    const bool open = t && t->isOpen();
    const bool writable = open && !isDataReadOnly();
    m_plus->setEnabled(writable);
    // "-" also needs at least one record.
    m_minus->setEnabled(writable && t->recordCount() > 0);
}

bool DbRecordGrid::insertRow()
{
    store::Table *t = table();
    if (!t || !t->isOpen() || isDataReadOnly())
        return false;
    // Pending entries must be written first; if that fails, no row is added.
    if (!writePendingEntries(*t))
        return false;
    try {
        // Insert, the fillNewRow hook and post are one step: if any of them throws, the half-made
        // row is cancelled and rowInserted is not emitted.
        t->insert();
        if (fillNewRow)
            fillNewRow(*t);
        t->post();
    } catch (const std::exception &e) {
        try {
            t->cancel();
        } catch (const std::exception &) {
            // Cancelling only re-reads the row; the message below says what failed.
        }
        if (showError)
            showError(messageOf(e));
        return false;
    }
    Q_EMIT rowInserted();
    return true;
}

bool DbRecordGrid::deleteRow()
{
    store::Table *t = table();
    if (!t || !t->isOpen() || isDataReadOnly() || t->recordCount() == 0)
        return false;
    // With no confirm callback set, the row is deleted without asking.
    if (confirm && !confirm(deleteQuestion))
        return false;
    try {
        // A failed removal is reported, and rowDeleted is not emitted.
        t->remove();
    } catch (const std::exception &e) {
        if (showError)
            showError(messageOf(e));
        return false;
    }
    Q_EMIT rowDeleted();
    return true;
}

}  // namespace controls
