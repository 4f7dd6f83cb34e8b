/*
 * Table model fed by a QueryRunner: it copies the runner's result columns at construction, so it
 * must be made after start(), and fetchMore() appends pages of PageSize rows until the runner
 * reports no more. Captions and decimals changed here affect only this model's display.
 */
#include "quarvel/ResultModel.h"

#include "quarvel/QueryRunner.h"
#include "quarvel/ResultRows.h"

namespace quarvel {

ResultModel::ResultModel(QueryRunner &runner, int decimals, QObject *parent)
    : QAbstractTableModel(parent), m_runner(runner), m_columns(runner.query().columns), m_decimals(decimals)
{
}

int ResultModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ResultModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ResultColumn &column = m_columns[std::size_t(index.column())];
    if (role == Qt::DisplayRole)
        return displayText(m_rows[std::size_t(index.row())].value(index.column()), column.kind, m_decimals);
    if (role == Qt::TextAlignmentRole)
        return column.isNumber() ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(m_columns.size()))
        return m_columns[std::size_t(section)].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ResultModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_more; }

void ResultModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_more)
        return;
    std::vector<QVector<QVariant>> page;
    QString error;
    // Once fetch() returns false, canFetchMore() stays false and no more pages are asked for; an
    // error is kept for error() and also stops the reading.
    m_more = m_runner.fetch(PageSize, page, &error);
    if (!error.isEmpty())
        m_error = error;
    // An empty page inserts nothing, since beginInsertRows needs a non-empty range.
    if (page.empty())
        return;
    // With 200 rows held and a page of 200, rows 200 to 399 are announced.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    for (QVector<QVariant> &row : page)
        m_rows.push_back(std::move(row));
    endInsertRows();
}

void ResultModel::setDecimals(int decimals)
{
    m_decimals = decimals;
    // Every cell's display text depends on the decimals, so the whole grid is refreshed.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1), {Qt::DisplayRole});
}

void ResultModel::setCaption(int column, const QString &caption)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    // Only the model's copy changes; the runner's query keeps the original caption.
    m_columns[std::size_t(column)].caption = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

}  // namespace quarvel
