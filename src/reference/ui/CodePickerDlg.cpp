/*
 * Shows one code list in a modal, read-only grid and writes the chosen code into a field of a
 * caller's table. execute() first ends any earlier request, then calls prepare(). prepare() opens
 * or reuses the list's cursor through cursorFor(), applies or clears the product filter, sizes the
 * grid and places it on the target's current code. execute() then runs its own event loop until
 * finished() fires. okClicked() reads CODE and LIBELLE of the grid's current row and passes them
 * to writePickedCode, and only a successful write accepts the dialog.
 */
#include "reference/ui/CodePickerDlg.h"

#include "reference/ui/ListWidgets.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"
#include "store/TableModel.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace reference {

CodePickerDlg::CodePickerDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("CodesLibellesDlg"));
    setWindowTitle(QStringLiteral("Codes/libellés"));

    m_prompt = new QLabel(QStringLiteral("Sélectionnez un code valide parmi :"), this);
    m_prompt->setObjectName(QStringLiteral("LabelSelection"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("GridCodes"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_prompt->setBuddy(m_grid);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    m_cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CodePickerDlg::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click is gated like "OK": when the user may not write to the target, the button is
    // disabled and the double-click does nothing.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_ok->isEnabled())
            okClicked();
    });
}

CodePickerDlg::~CodePickerDlg() = default;

CodePickerDlg::ListCursor &CodePickerDlg::cursorFor(CodeList list)
{
    // operator[] creates an empty entry on first use; a null table marks a list not yet opened.
    // The map owns the table, and the model is parented to the dialog, so both live as long as the
    // picker.
    ListCursor &cursor = m_cursors[list];
    if (!cursor.table) {
        const PickerVariant &v = pickerVariant(list);
        cursor.table = std::make_unique<store::Table>(m_db, v.database, v.table);
        cursor.table->setIndexName(v.order);
        cursor.table->open();
        cursor.model = new store::TableModel(cursor.table.get(), {v.code.field, v.label.field}, this);
        cursor.model->setHeaders({v.code.title, v.label.title});
    }
    return cursor;
}

store::Table *CodePickerDlg::listTable() const
{
    // find() rather than operator[], so a const lookup creates nothing; before the first prepare()
    // no entry exists and the result is nullptr.
    const auto it = m_cursors.find(m_list);
    return it == m_cursors.end() ? nullptr : it->second.table.get();
}

QString CodePickerDlg::selectedCode() const
{
    store::Table *table = listTable();
    const QModelIndex current = m_grid->currentIndex();
    if (!table || !current.isValid())
        return {};
    return table->valueAt(current.row(), table->fieldIndex(QStringLiteral("CODE"))).toString();
}

void CodePickerDlg::prepare(CodeList list, store::Table &target, const QString &field,
                            const std::optional<ProductFilter> &products)
{
    const PickerVariant &v = pickerVariant(list);
    m_list = list;
    m_target = &target;
    // An empty field name falls back to the list's usual target field.
    m_field = field.isEmpty() ? v.targetField : field;
    setWindowTitle(v.caption);

    ListCursor &cursor = cursorFor(list);
    store::Table &table = *cursor.table;
    // Only the product list is filtered. A request without a filter clears the one an earlier
    // request left, so every product shows again.
    if (list == CodeList::Products) {
        if (products)
            filterProducts(table, products->family, products->company);
        else
            clearProductFilter(table);
    }
    // Rows added or changed since the list was last shown.
    table.refresh();
    m_grid->setModel(cursor.model);
    m_grid->setColumnWidth(0, v.code.width);
    m_grid->setColumnWidth(1, v.label.width);
    // The grid is exactly as wide as its two columns plus frame and scroll bar: columns of 70 and
    // 260 with a 1-pixel frame and a 16-pixel bar give 70 + 260 + 2 + 16 = 348 pixels.
    const int width = v.code.width + v.label.width + 2 * m_grid->frameWidth()
                      + m_grid->verticalScrollBar()->sizeHint().width();
    m_grid->setFixedWidth(width);
    // Tall enough for twelve rows plus the header row.
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 12
                             + m_grid->horizontalHeader()->sizeHint().height());
    adjustSize();

    // A closed target reads as empty. Trimming keeps surrounding spaces from making the locate
    // fail.
    const QString current = target.isOpen() ? target.text(m_field).trimmed() : QString();
    if (current.isEmpty() || !table.locate(QStringLiteral("CODE"), current, store::Table::CaseInsensitive))
        table.first();
    // On an empty list recNo() is negative and no row becomes current, so okClicked() returns
    // without writing.
    if (table.recNo() >= 0)
        m_grid->setCurrentIndex(cursor.model->index(table.recNo(), 0));
    // Rights depend on the target and the session's mode, so they are checked again on every
    // request.
    m_ok->setEnabled(pickerMayWrite(target));
    m_grid->setFocus(Qt::OtherFocusReason);
}

bool CodePickerDlg::execute(CodeList list, store::Table &target, const QString &field,
                            const std::optional<ProductFilter> &products)
{
    // An earlier request still showing ends as cancelled.
    if (isVisible())
        done(Rejected);
    try {
        prepare(list, target, field, products);
    } catch (const store::StoreError &e) {
        showError(e.text());
        return false;
    }
    // Our own modal loop rather than exec(): a request made while another is showing
    // runs inside it, and each request hears only its own ending.
    bool accepted = false;
    QEventLoop loop;
    connect(
        this, &QDialog::finished, &loop,
        [&accepted, &loop](int result) {
            accepted = result == Accepted;
            loop.quit();
        },
        Qt::SingleShotConnection);
    setWindowModality(Qt::ApplicationModal);
    // Each request starts as Rejected, so a result left by an earlier request does not carry over.
    setResult(Rejected);
    show();
    // Once shown, the grid knows how many rows it shows.
    if (m_grid->currentIndex().isValid())
        centreRow(m_grid, m_grid->currentIndex().row());
    loop.exec(QEventLoop::DialogExec);
    return accepted;
}

void CodePickerDlg::okClicked()
{
    store::Table *table = listTable();
    const QModelIndex current = m_grid->currentIndex();
    // m_target stays null until a first prepare(), and a disabled button still reaches this method
    // through the double-click lambda only when enabled.
    if (!m_ok->isEnabled() || !table || !m_target || !current.isValid())
        return;
    const QString code = table->valueAt(current.row(), table->fieldIndex(QStringLiteral("CODE"))).toString();
    const QString label = table->valueAt(current.row(), table->fieldIndex(QStringLiteral("LIBELLE"))).toString();
    try {
        writePickedCode(*m_target, m_list, m_field, code, label);
    } catch (const store::StoreError &e) {
        // On a failed write the dialog stays open on the same row, and the user may pick again or
        // cancel.
        showError(e.text());
        return;
    }
    accept();
}

bool pickCode(store::Database &db, CodeList list, store::Table &target, const QString &field, QWidget *parent)
{
    // A picker on the stack: its cursors are opened for this request only and go with it when the
    // call returns.
    CodePickerDlg picker(db, parent);
    return picker.execute(list, target, field);
}

}  // namespace reference
