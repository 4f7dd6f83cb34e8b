/*
 * Shows a Table cursor as a Qt grid model: each column is one field and each row a position in the
 * cursor's range, read through valueAt without moving the cursor. The row count is cached in
 * m_rowCount and re-read by reset on rowsChanged, or on stateChanged when the count differs.
 * currentChanged repaints only the cursor's current row. Edits go through moveTo, edit, setValue
 * and post on the same cursor, so they move its current row.
 */
#include "store/TableModel.h"

#include "store/Money.h"
#include "store/Table.h"

#include <QDate>
#include <QDateTime>

namespace store {

TableModel::TableModel(Table *table, const QStringList &fields, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
    // With no field list, every field of the definition becomes a column, in definition order.
    if (fields.isEmpty())
        for (const FieldDef &f : table->def().fields)
            m_fields << f.name;
    else
        m_fields = fields;
    // Field indexes are resolved once here, so data and flags never look up names, and an unknown
    // name fails in the constructor.
    for (const QString &f : m_fields)
        m_indexes << table->fieldIndex(f);
    m_headers = m_fields;
    connect(table, &Table::rowsChanged, this, &TableModel::reset);
    // Editing a row changes no other row: only a change in the row count resets the grid.
    connect(table, &Table::stateChanged, this, [this] {
        // Posting an insert takes the count from 10 to 11 and resets the grid; posting an edit
        // leaves it at 10 and resets nothing.
        const int count = m_table->isOpen() ? m_table->recordCount() : 0;
        if (count != m_rowCount)
            reset();
    });
    connect(table, &Table::currentChanged, this, [this] {
        const int position = m_table->isOpen() ? m_table->recNo() : -1;
        if (position >= 0 && !m_fields.isEmpty())
            Q_EMIT dataChanged(index(position, 0), index(position, columnCount() - 1));
    });
    reset();
}

void TableModel::reset()
{
    beginResetModel();
    // A closed table shows as an empty grid.
    m_rowCount = m_table->isOpen() ? m_table->recordCount() : 0;
    endResetModel();
}

void TableModel::setHeaders(const QStringList &captions)
{
    m_headers = captions;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QString TableModel::displayText(const QVariant &value, int fieldType)
{
    if (value.isNull())
        return {};
    switch (FieldType(fieldType)) {
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        // A value at exactly 00:00 shows as its date alone; any other time adds hours and minutes.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                         : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    case FieldType::Float:
        // Float fields are shown through Money with two decimals.
        return Money::fromDouble(value.toDouble()).toString(2);
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    default:
        return value.toString();
    }
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // Rows at or past the cached count return nothing, so a grid holding a stale count before its
    // reset asks for no missing row.
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    const int field = m_indexes.at(index.column());
    const FieldType type = m_table->def().fields[size_t(field)].type;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant v = m_table->valueAt(index.row(), field);
        return role == Qt::DisplayRole ? QVariant(displayText(v, int(type))) : v;
    }
    if (role == Qt::TextAlignmentRole && (type == FieldType::Float || type == FieldType::Integer
                                          || type == FieldType::SmallInt || type == FieldType::AutoInc))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // AutoInc columns stay read-only even when the model is editable.
    if (m_editable && index.isValid()
        && m_table->def().fields[size_t(m_indexes.at(index.column()))].type != FieldType::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid())
        return false;
    // If the cursor cannot reach the row, the value is dropped; a refusal thrown by a beforePost
    // hook leaves setData through post.
    if (!m_table->moveTo(index.row()))
        return false;
    m_table->edit();
    m_table->setValue(m_fields.at(index.column()), value);
    m_table->post();
    return true;
}

}  // namespace store
