#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace store {

class Table;

// A grid's view of a Table: one row per row of the cursor's range, in its order, read
// page by page as the grid scrolls. Editing a cell edits that row through the cursor
// (its hooks run) and posts it.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TableModel(Table *table, const QStringList &fields = {}, QObject *parent = nullptr);

    void setHeaders(const QStringList &captions);
    void setEditable(bool editable) { m_editable = editable; }
    QString fieldAt(int column) const { return m_fields.value(column); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Text shown for a stored value: dates dd/mm/yyyy, amounts with two decimals,
    // booleans "Vrai"/"Faux".
    static QString displayText(const QVariant &value, int fieldType);

private:
    void reset();

    Table *m_table;
    QStringList m_fields;
    QVector<int> m_indexes;
    QStringList m_headers;
    bool m_editable = false;
    mutable int m_rowCount = 0;
};

}  // namespace store
