/*
 * The shared pieces of the list dialogs: message helpers, a model, delegate and view that edit a
 * store::Table through grid cells, a navigator of tool buttons that moves, inserts and deletes
 * rows, and a binder that ties edit boxes to fields of the current row. A typed cell goes from
 * ListDelegate::setModelData to ListModel::setData, which disables the Table's controls until
 * finishWrite runs after the editor has closed. The grid and the cursor keep each other's current
 * row in step through followCursor and the currentRowChanged handler, with m_syncing stopping them
 * from echoing each other. Navigator records each row it inserts with its first values, so that
 * discardUntouchedNewRows can hand them to discardUntouchedRows. FieldBinder reloads its boxes
 * when the Table's current row or rows change.
 */
#include "reference/ui/ListWidgets.h"

#include "reference/CodeTables.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace reference {

void showError(const QString &message)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, controls::NeoDlgType::Error,
                            0, 0);
}

bool askYesNo(const QString &question, controls::NeoDlgType type)
{
    QString caption;
    // Error, Warning and Information have their own captions; every other type, Confirmation
    // included, falls to "Confirmation".
    switch (type) {
    case controls::NeoDlgType::Error:
        caption = QStringLiteral("Erreur");
        break;
    case controls::NeoDlgType::Warning:
        caption = QStringLiteral("Avertissement");
        break;
    case controls::NeoDlgType::Information:
        caption = QStringLiteral("Information");
        break;
    default:
        caption = QStringLiteral("Confirmation");
        break;
    }
    // "Oui" is first in the button list, so a result of 0 means it was chosen.
    return controls::NeoMessageDlg(caption, question, {QStringLiteral("Oui"), QStringLiteral("Non")}, type, 0, 1)
           == 0;
}

void centreRow(QTableView *grid, int row)
{
    QAbstractItemModel *model = grid->model();
    if (!model || row < 0 || row >= model->rowCount())
        return;
    // Keeps the grid's current column, or column 0 when there is no current index (column -1).
    const QModelIndex index = model->index(row, std::max(0, grid->currentIndex().column()));
    grid->setCurrentIndex(index);
    const int rowHeight = std::max(1, grid->rowHeight(row));
    const int visible = std::max(1, grid->viewport()->height() / rowHeight);
    // With a 200 px viewport and 20 px rows, 10 rows are visible; for row 30 the top is 30 - 4 =
    // 26, which puts row 30 fifth of rows 26 to 35. For row 2 the top clamps to 0.
    const int top = std::max(0, row - (visible - 1) / 2);
    QScrollBar *bar = grid->verticalScrollBar();
    // In per-item mode the scroll bar counts rows; in per-pixel mode it counts pixels, hence top
    // times the row height.
    bar->setValue(grid->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? top : top * rowHeight);
}

namespace {

QStringList fieldsOf(const QList<GridColumn> &columns)
{
    // The field names in column order; the titles built in the constructor use the same order, so
    // title i labels field i.
    QStringList fields;
    for (const GridColumn &c : columns)
        fields << c.field;
    return fields;
}

const store::FieldDef *fieldFor(const QModelIndex &index)
{
    // Null when the cell's model is not a ListModel.
    const auto *model = qobject_cast<const ListModel *>(index.model());
    if (!model)
        return nullptr;
    return model->table().def().field(model->fieldAt(index.column()));
}

bool isNumber(const store::FieldDef *f)
{
    // A null definition counts as no number.
    return f && (f->type == store::FieldType::Float || f->type == store::FieldType::Integer
                 || f->type == store::FieldType::SmallInt);
}

}  // namespace

// --- ListModel -------------------------------------------------------------------------

ListModel::ListModel(store::Table &table, const QList<GridColumn> &columns, QObject *parent)
    : store::TableModel(&table, fieldsOf(columns), parent), m_table(table), m_columns(columns)
{
    QStringList titles;
    for (const GridColumn &c : columns)
        titles << c.title;
    setHeaders(titles);
    setEditable(true);
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    // Percent columns show the stored fraction as a percentage (0.125 shows "12.5 %"); a null
    // value shows an empty cell.
    if (role == Qt::DisplayRole && index.isValid() && m_columns.at(index.column()).percent) {
        const QVariant v = store::TableModel::data(index, Qt::EditRole);
        return v.isNull() ? QString() : ListDelegate::numberText(v.toDouble(), true) + QStringLiteral(" %");
    }
    return store::TableModel::data(index, role);
}

bool ListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The grid hears of the written row once its editor has closed: a reset now would
    // take the editor away while the view is still committing it.
    if (!m_writing) {
        // The flag makes one editing session disable the controls once, however many setData calls
        // it makes; finishWrite may be reached both from this timer and from closeEditor, and the
        // second call does nothing.
        m_writing = true;
        m_table.disableControls();
        QTimer::singleShot(0, this, &ListModel::finishWrite);
    }
    try {
        return store::TableModel::setData(index, value, role);
    } catch (const store::StoreError &e) {
        // The refused change is cancelled in the Table; returning false tells the view the value
        // was not taken.
        m_table.cancel();
        if (failed)
            failed(e.text());
        return false;
    }
}

void ListModel::finishWrite()
{
    if (!m_writing)
        return;
    m_writing = false;
    m_table.enableControls();
}

// --- ListDelegate ----------------------------------------------------------------------

std::optional<double> ListDelegate::parseNumber(const QString &text, bool percent)
{
    QString t = text.trimmed();
    // A comma is taken as the decimal separator: "1,5" reads as 1.5.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // An empty text yields 0 rather than nothing, so clearing a number cell writes zero.
    if (t.isEmpty())
        return 0.0;
    const std::optional<store::Money> m = store::Money::parse(t);
    if (!m)
        return std::nullopt;
    // A rate of 12.5 % is stored as 0.125: the ten-thousandths of the percentage are
    // the millionths of the fraction.
    return percent ? double(m->units()) / 1000000.0 : m->toDouble();
}

QString ListDelegate::numberText(double value, bool percent)
{
    // A rate is scaled first (0.125 becomes 12.5). Trailing zeros are trimmed only after a dot, so
    // "100" keeps its zeros.
    QString text = store::Money::fromDouble(percent ? value * 100.0 : value).toString(4);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (!percent) {
        // Amounts show at least their cents.
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        // 3 becomes "3.00", "3.5" becomes "3.50", and "3.125" stays as it is.
        if (dot < 0)
            text += QStringLiteral(".00");
        else if (text.size() - dot - 1 < 2)
            text += QString(2 - (text.size() - dot - 1), QLatin1Char('0'));
    }
    return text;
}

QWidget *ListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ListModel *>(index.model());
    if (!model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const GridColumn &column = model->column(index.column());
    const store::FieldDef *f = fieldFor(index);
    // A column with a pick list gets a combo box; every other column gets a line edit.
    if (column.choices) {
        // The codes of the list, and an empty entry to clear the cell.
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("ComboChoix"));
        combo->addItem(QString());
        combo->addItems(column.choices());
        // createEditor is const, but the lambda must emit the delegate's signals.
        auto *self = const_cast<ListDelegate *>(this);
        // Picking an entry commits and closes the editor at once instead of waiting for the focus
        // to leave.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("EditCellule"));
    edit->setFrame(false);
    // Text is capped at the field's width; whole numbers accept only 0 to 999999, so no sign can
    // be typed.
    if (f && f->type == store::FieldType::Text && f->width > 0)
        edit->setMaxLength(f->width);
    if (f && (f->type == store::FieldType::Integer || f->type == store::FieldType::SmallInt))
        edit->setValidator(new QIntValidator(0, 999999, edit));
    return edit;
}

void ListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A code typed before the list knew it stays on offer, so that it is not lost.
        int i = combo->findText(v.toString(), Qt::MatchFixedString);
        if (i < 0) {
            combo->addItem(v.toString());
            i = combo->count() - 1;
        }
        combo->setCurrentIndex(i);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        const auto *model = qobject_cast<const ListModel *>(index.model());
        const store::FieldDef *f = fieldFor(index);
        // Float values are shown with numberText, so a rate field opens on the same percentage the
        // cell shows.
        if (f && f->type == store::FieldType::Float && !v.isNull())
            edit->setText(numberText(v.toDouble(), model && model->column(index.column()).percent));
        else
            edit->setText(v.toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The old value is read first so that an unchanged editor calls no setData, which would
    // otherwise disable the controls and post for nothing.
    const QVariant before = index.data(Qt::EditRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QString text = combo->currentText();
        if (combo->currentIndex() >= 0 && text != before.toString())
            model->setData(index, text, Qt::EditRole);
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const store::FieldDef *f = fieldFor(index);
    const auto *listModel = qobject_cast<const ListModel *>(model);
    if (f && f->type == store::FieldType::Float) {
        const std::optional<double> value =
            parseNumber(edit->text(), listModel && listModel->column(index.column()).percent);
        // A text that is no number leaves the cell as it was.
        if (value && (before.isNull() || *value != before.toDouble()))
            model->setData(index, *value, Qt::EditRole);
        return;
    }
    // Float is handled above, so only Integer and SmallInt reach here. toInt turns an empty or
    // invalid text into 0.
    if (isNumber(f)) {
        const int value = edit->text().trimmed().toInt();
        if (before.isNull() || value != before.toInt())
            model->setData(index, value, Qt::EditRole);
        return;
    }
    // Text fields compare as strings; only a real change is written.
    if (edit->text() != before.toString())
        model->setData(index, edit->text(), Qt::EditRole);
}

// --- RecordGrid ------------------------------------------------------------------------

RecordGrid::RecordGrid(store::Table &table, const QList<GridColumn> &columns, QWidget *parent)
    : QTableView(parent), m_table(table)
{
    // The model is parented to the grid and lives as long as it does.
    m_model = new ListModel(table, columns, this);
    // Shown once the edit that failed has closed, not from inside it.
    m_model->failed = [this](const QString &message) {
        // The singleShot defers the message box until the failing setData has returned to the
        // view.
        QTimer::singleShot(0, this, [message] { showError(message); });
    };
    setModel(m_model);
    auto *delegate = new ListDelegate(this);
    setItemDelegate(delegate);
    // Connected after the view's own slot: the editor is gone when the grid is told.
    connect(delegate, &QAbstractItemDelegate::closeEditor, m_model, &ListModel::finishWrite);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Grids start editable with the edit triggers that setReadOnly installs.
    setReadOnly(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns.at(i).width);

    // After a model reset and on each cursor move, the grid's current row is brought back to the
    // cursor's row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &RecordGrid::followCursor);
    connect(&m_table, &store::Table::currentChanged, this, &RecordGrid::followCursor);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        // m_syncing ignores the row change that followCursor itself causes, so the Table is not
        // moved back; moving to the row the cursor is already on is skipped.
        if (m_syncing || !current.isValid() || !m_table.isOpen() || current.row() == m_table.recNo())
            return;
        try {
            // A refused move is reported, and the cursor stays where it was.
            m_table.moveTo(current.row());
        } catch (const store::StoreError &e) {
            showError(e.text());
        }
    });
    // Places the selection on the cursor's row at once.
    followCursor();
}

void RecordGrid::setReadOnly(bool readOnly)
{
    m_model->setEditable(!readOnly);
    // AnyKeyPressed lets typing on a selected cell start its editor.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

int RecordGrid::naturalWidth() const
{
    // Frame on both sides, scroll bar and every column: a 1 px frame, a 16 px bar and columns of
    // 80 and 120 give 218.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < m_model->columnCount(); ++i)
        width += columnWidth(i);
    return width;
}

void RecordGrid::followCursor()
{
    if (m_syncing || !m_table.isOpen())
        return;
    const int row = m_table.recNo();
    // Nothing happens when the cursor has no row in the model, e.g. recNo -1, or when the row is
    // already current.
    if (row < 0 || row >= m_model->rowCount() || currentIndex().row() == row)
        return;
    m_syncing = true;
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void RecordGrid::commitPendingEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // Leaving the cell commits its editor and closes it.
    const QModelIndex current = currentIndex();
    // Clearing the current index makes the view commit and close the editor. followCursor then
    // reselects the cursor's row, because the grid's row is now -1; the invalid index is ignored
    // by the currentRowChanged handler.
    setCurrentIndex(QModelIndex());
    if (current.isValid() && m_table.isOpen() && m_table.recNo() >= 0)
        followCursor();
}

void RecordGrid::editCurrentRow()
{
    const int row = m_table.recNo();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex first = m_model->index(row, 0);
    setCurrentIndex(first);
    scrollTo(first);
    setFocus(Qt::OtherFocusReason);
    // The editor is opened only when the grid is not read-only.
    if (editTriggers() != QAbstractItemView::NoEditTriggers)
        edit(first);
}

// --- Navigator -------------------------------------------------------------------------

Navigator::Navigator(store::Table &table, int buttons, QWidget *parent)
    : QWidget(parent), m_table(table)
{
    struct ButtonDef {
        Button which;
        const char *name;
        QString text;
        QString tip;
    };
    // The array order is the left-to-right order of the buttons.
    const ButtonDef buttonDefs[] = {
        {First, "ButtonPremier", QStringLiteral("|<"), QStringLiteral("Premier")},
        {Prior, "ButtonPrecedent", QStringLiteral("<"), QStringLiteral("Précédent")},
        {Next, "ButtonSuivant", QStringLiteral(">"), QStringLiteral("Suivant")},
        {Last, "ButtonDernier", QStringLiteral(">|"), QStringLiteral("Dernier")},
        {Insert, "ButtonInserer", QStringLiteral("+"), QStringLiteral("Insérer")},
        {Delete, "ButtonSupprimer", QStringLiteral("-"), QStringLiteral("Supprimer")},
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonDef &s : buttonDefs) {
        // `buttons` is a mask of Button values: Moves (1+2+4+8 = 15) gives the four move buttons,
        // and All (63) adds insert and delete.
        if (!(buttons & s.which))
            continue;
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(s.name));
        button->setText(s.text);
        button->setToolTip(s.tip);
        button->setMinimumWidth(30);
        // Taking the focus makes a box being typed in write its value first.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
        m_buttons.insert(s.which, button);
    }
    // Each button is wired only if the mask created it.
    if (auto *b = button(First))
        connect(b, &QToolButton::clicked, this, [this] { move(&store::Table::first); });
    if (auto *b = button(Prior))
        connect(b, &QToolButton::clicked, this, [this] { move(&store::Table::prior); });
    if (auto *b = button(Next))
        connect(b, &QToolButton::clicked, this, [this] { move(&store::Table::next); });
    if (auto *b = button(Last))
        connect(b, &QToolButton::clicked, this, [this] { move(&store::Table::last); });
    if (auto *b = button(Insert))
        connect(b, &QToolButton::clicked, this, &Navigator::insertRow);
    if (auto *b = button(Delete))
        connect(b, &QToolButton::clicked, this, &Navigator::deleteRow);
}

QToolButton *Navigator::button(Button which) const { return m_buttons.value(which); }

void Navigator::setEditingEnabled(bool enabled)
{
    if (auto *b = button(Insert))
        b->setEnabled(enabled);
    if (auto *b = button(Delete))
        b->setEnabled(enabled);
}

void Navigator::move(bool (store::Table::*step)())
{
    // Runs before every move, insert and delete, so that the cursor does not leave a row with box
    // edits unwritten.
    if (beforeAction)
        beforeAction();
    try {
        (m_table.*step)();
    } catch (const store::StoreError &e) {
        // A refused step is reported; the cursor stays where the Table left it.
        showError(e.text());
    }
}

void Navigator::insertRow()
{
    if (beforeAction)
        beforeAction();
    try {
        // Insert, fill and post form one step: any failure cancels the new row, and nothing is
        // recorded or signalled.
        m_table.checkBrowse();
        m_table.insert();
        if (fillNewRow)
            fillNewRow(m_table);
        m_table.post();
    } catch (const store::StoreError &e) {
        m_table.cancel();
        showError(e.text());
        return;
    }
    // The row's values as first posted, keyed by its bookmark, are what discardUntouchedRows later
    // compares against.
    QVector<QVariant> values;
    for (const store::FieldDef &f : m_table.def().fields)
        values << m_table.value(f.name);
    m_newRows.insert(m_table.bookmark(), values);
    Q_EMIT inserted();
}

void Navigator::deleteRow()
{
    if (beforeAction)
        beforeAction();
    try {
        m_table.checkBrowse();
        // With no current row nothing is asked or removed; otherwise the user must confirm first.
        if (m_table.recNo() < 0)
            return;
        if (!askYesNo(QStringLiteral("Supprimer l'enregistrement ?")))
            return;
        const qint64 id = m_table.bookmark();
        m_table.remove();
        // A deleted row is forgotten so that the discard does not look for it.
        m_newRows.remove(id);
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
}

void Navigator::discardUntouchedNewRows()
{
    // Nothing to do when no row was inserted here or the table is closed.
    if (m_newRows.isEmpty() || !m_table.isOpen())
        return;
    try {
        m_table.checkBrowse();
        reference::discardUntouchedRows(m_table, m_newRows);
        // The record is cleared only after a successful discard; on failure it is kept and the
        // error shown.
        m_newRows.clear();
        m_table.refresh();
    } catch (const store::StoreError &e) {
        showError(e.text());
    }
}

// --- FieldBinder -----------------------------------------------------------------------

FieldBinder::FieldBinder(store::Table &table, Mode mode, QObject *parent)
    : QObject(parent), m_table(table), m_mode(mode)
{
    connect(&table, &store::Table::currentChanged, this, [this] {
        // Only in Browse: a row being inserted or edited keeps what its boxes show.
        if (m_table.state() == store::Table::State::Browse)
            load();
    });
    // Any change to the rows reloads the boxes, whatever the state.
    connect(&table, &store::Table::rowsChanged, this, &FieldBinder::load);
}

void FieldBinder::bind(QLineEdit *edit, const QString &field)
{
    m_lines.append({edit, field});
    // The same width and whole-number limits as the grid's cell editors.
    if (const store::FieldDef *f = m_table.def().field(field); f && f->type == store::FieldType::Text && f->width > 0)
        edit->setMaxLength(f->width);
    if (const store::FieldDef *f = m_table.def().field(field);
        f && (f->type == store::FieldType::Integer || f->type == store::FieldType::SmallInt))
        edit->setValidator(new QIntValidator(0, 999999, edit));
    // PostEachField writes when the box is left and only if it was changed; KeepUntilPosted writes
    // every keystroke into the edit buffer.
    if (m_mode == Mode::PostEachField) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
            if (edit->isModified())
                write(field, edit->text());
            // Resetting the flag keeps Enter followed by losing focus from writing twice.
            edit->setModified(false);
        });
    } else {
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) { write(field, text); });
    }
}

void FieldBinder::bind(QPlainTextEdit *edit, const QString &field)
{
    m_memos.append({edit, field});
    if (m_mode == Mode::PostEachField) {
        // A QPlainTextEdit has no editingFinished, so a focus-out filter plays that part.
        edit->installEventFilter(this);
    } else {
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, field] {
            // Ignores the text changes that load makes.
            if (!m_loading)
                write(field, edit->toPlainText());
        });
    }
}

bool FieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        for (const auto &[memo, field] : std::as_const(m_memos))
            if (memo == watched && memo->document()->isModified()) {
                memo->document()->setModified(false);
                write(field, memo->toPlainText());
            }
    }
    // The event is only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

void FieldBinder::writePending()
{
    // In KeepUntilPosted every keystroke is already in the edit buffer, so nothing is pending.
    if (m_mode != Mode::PostEachField)
        return;
    for (const auto &[edit, field] : std::as_const(m_lines))
        if (edit->isModified()) {
            edit->setModified(false);
            write(field, edit->text());
        }
    for (const auto &[memo, field] : std::as_const(m_memos))
        if (memo->document()->isModified()) {
            memo->document()->setModified(false);
            write(field, memo->toPlainText());
        }
}

void FieldBinder::load()
{
    // A row exists when the cursor is on one, or when the Table is inserting or editing even with
    // recNo -1; without one the boxes are emptied and disabled.
    const bool hasRow = m_table.isOpen() && (m_table.recNo() >= 0 || m_table.state() != store::Table::State::Browse);
    m_loading = true;
    for (const auto &[edit, field] : std::as_const(m_lines)) {
        // Signals are blocked so that setText does not fire textEdited or textChanged and write
        // the loaded value back.
        const QSignalBlocker block(edit);
        edit->setText(hasRow ? m_table.value(field).toString() : QString());
        edit->setModified(false);
        edit->setEnabled(hasRow);
    }
    for (const auto &[memo, field] : std::as_const(m_memos)) {
        const QSignalBlocker block(memo);
        memo->setPlainText(hasRow ? m_table.value(field).toString() : QString());
        memo->document()->setModified(false);
        memo->setEnabled(hasRow);
    }
    m_loading = false;
}

void FieldBinder::write(const QString &field, const QVariant &value)
{
    if (m_loading || !m_table.isOpen())
        return;
    const store::FieldDef *f = m_table.def().field(field);
    QVariant typed = value;
    // Whole-number fields take trimmed text: " 42 " becomes 42 and an empty box becomes 0.
    if (f && (f->type == store::FieldType::Integer || f->type == store::FieldType::SmallInt))
        typed = value.toString().trimmed().isEmpty() ? QVariant(0) : QVariant(value.toString().trimmed().toInt());
    const bool browsing = m_table.state() == store::Table::State::Browse;
    try {
        if (browsing) {
            // In Browse, with no current row nothing is written; a value equal to the stored one,
            // as text, starts no edit and no post.
            if (m_table.recNo() < 0)
                return;
            if (m_table.value(field).toString() == typed.toString())
                return;
            m_table.edit();
        }
        m_table.setValue(field, typed);
        // KeepUntilPosted leaves the change in the edit buffer for the dialog to post or cancel.
        if (m_mode == Mode::PostEachField)
            m_table.post();
    } catch (const store::StoreError &e) {
        // On failure the edit is cancelled and the boxes reloaded with the stored values before
        // the message goes to `failed`, or to an error box when no handler is set.
        m_table.cancel();
        load();
        if (failed)
            failed(e.text());
        else
            showError(e.text());
    }
}

}  // namespace reference
