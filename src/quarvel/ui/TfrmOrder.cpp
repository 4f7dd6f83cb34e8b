/*
 * Builds a sort dialog with one slot per candidate column, capped at QueryDefinition::MaxSorts.
 * Each slot pairs a combo box with ascending and descending radio buttons, and is prefilled by
 * position from the sort list passed in. The combos and descending buttons are kept in two
 * parallel vectors in slot order. After the dialog is accepted, sorts() reads those vectors back
 * as one entry per slot.
 */
#include "quarvel/ui/TfrmOrder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvel {

TfrmOrder::TfrmOrder(const QStringList &candidates, const std::vector<SortEntry> &sorts, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmOrder"));
    setWindowTitle(QStringLiteral("Tri"));
    auto *grid = new QGridLayout;
    // With 3 candidates there are 3 slots even if MaxSorts is larger; with no candidates there are
    // no slots and sorts() returns an empty list.
    const int slotTotal = std::min(int(candidates.size()), QueryDefinition::MaxSorts);
    for (int i = 0; i < slotTotal; ++i) {
        auto *box = new QGroupBox(QStringLiteral("Tri %1").arg(i + 1), this);
        auto *combo = new QComboBox(box);
        combo->setObjectName(QStringLiteral("cbTri%1").arg(i + 1));
        // The none entry takes index 0, so candidate k sits at combo index k + 1. Both the prefill
        // below and sorts() rely on this offset.
        combo->addItem(noneText());
        combo->addItems(candidates);
        auto *ascending = new QRadioButton(QStringLiteral("Ascendant"), box);
        auto *descending = new QRadioButton(QStringLiteral("Descendant"), box);
        descending->setObjectName(QStringLiteral("rbDescendant%1").arg(i + 1));
        // Both buttons share the group box as parent, so Qt's auto-exclusivity keeps exactly one
        // checked; ascending is the default.
        ascending->setChecked(true);
        // Sort i prefills slot i. A sort whose column is no longer among the candidates leaves its
        // slot on none and ascending.
        if (std::size_t(i) < sorts.size()) {
            const int at = int(candidates.indexOf(sorts[std::size_t(i)].column));
            if (at >= 0) {
                combo->setCurrentIndex(at + 1);
                descending->setChecked(sorts[std::size_t(i)].descending);
            }
        }
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(combo);
        auto *directions = new QHBoxLayout;
        directions->addWidget(ascending);
        directions->addWidget(descending);
        layout->addLayout(directions);
        // Slots fill columns of five rows: slot index 7 goes to row 2, grid column 1.
        grid->addWidget(box, i % 5, i / 5);   // columns of five slots
        m_columns.push_back(combo);
        m_descending.push_back(descending);
    }
    auto *valid = new QPushButton(QStringLiteral("Valider"), this);
    valid->setObjectName(QStringLiteral("btValid"));
    connect(valid, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(valid);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

std::vector<SortEntry> TfrmOrder::sorts() const
{
    std::vector<SortEntry> list;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        // A slot left on none yields an empty column name but still reports its direction flag.
        const QString column = m_columns[i]->currentIndex() > 0 ? m_columns[i]->currentText() : QString();
        list.push_back({column, m_descending[i]->isChecked()});
    }
    return list;
}

}  // namespace quarvel
