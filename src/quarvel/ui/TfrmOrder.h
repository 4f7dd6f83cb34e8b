#pragma once

#include "quarvel/QueryDefinition.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QRadioButton;

namespace quarvel {

// "Tri": up to fifteen sort slots over the columns without function.
class TfrmOrder : public QDialog
{
    Q_OBJECT

public:
    TfrmOrder(const QStringList &candidates, const std::vector<SortEntry> &sorts, QWidget *parent = nullptr);

    // One entry per slot, in order ("" for "-- Aucun --").
    std::vector<SortEntry> sorts() const;
    int slotCount() const { return int(m_columns.size()); }
    QComboBox *columnOfSlot(int i) const { return m_columns[std::size_t(i)]; }
    QRadioButton *descendingOfSlot(int i) const { return m_descending[std::size_t(i)]; }

    static QString noneText() { return QStringLiteral("-- Aucun --"); }

private:
    std::vector<QComboBox *> m_columns;
    std::vector<QRadioButton *> m_descending;
};

}  // namespace quarvel
