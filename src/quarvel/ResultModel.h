#pragma once

#include "quarvel/QueryBuilder.h"

#include <QAbstractTableModel>
#include <QVariant>
#include <QVector>
#include <vector>

// The rows of a running result for a grid: read a page at a time as the grid scrolls
// (canFetchMore/fetchMore), so that the first screen of a long result shows at once.

namespace quarvel {

class QueryRunner;

class ResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int PageSize = 200;

    ResultModel(QueryRunner &runner, int decimals, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    void setDecimals(int decimals);
    void setCaption(int column, const QString &caption);
    const std::vector<ResultColumn> &columns() const { return m_columns; }
    QString error() const { return m_error; }

private:
    QueryRunner &m_runner;
    std::vector<ResultColumn> m_columns;
    std::vector<QVector<QVariant>> m_rows;
    int m_decimals;
    bool m_more = true;
    QString m_error;
};

}  // namespace quarvel
