#pragma once

#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTableWidgetItem>

// The cells and texts of the receipts' lists: read-only items, amounts on the right,
// days as dd/mm/yyyy (empty for no date).
namespace receipts::ui {

inline QString dayText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
inline QString dayText(const QDateTime &d) { return d.isValid() ? dayText(d.date()) : QString(); }

inline QTableWidgetItem *cell(const QString &text, bool amount = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(amount ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

inline QTableWidgetItem *amountCell(store::Money amount) { return cell(amount.toString(2), true); }

}  // namespace receipts::ui
