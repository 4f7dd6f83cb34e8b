/*
 * Refills code combo boxes from code lists and finds the label of a code among a box's items. Both
 * loaders read a list through firm and pass it to fillCodeCombo, which rebuilds the items and
 * restores the box's previous text.
 */
#include "controls/CodeCombo.h"

#include "store/FrenchText.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace controls {

void fillCodeCombo(QComboBox *box, const std::vector<firm::CodeLabel> &codes)
{
    if (!box)
        return;
    // The text is saved before clear() empties the box, and the signal blocker keeps clearing,
    // adding and reselecting from reaching any listener.
    const QString text = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    for (const firm::CodeLabel &c : codes)
        box->addItem(c.code, c.label);
    if (box->isEditable()) {
        box->setCurrentIndex(-1);
        box->setEditText(text);
        return;
    }
    int index = -1;
    // Items are compared with store::equalsFrench; an empty text skips the loop and leaves index
    // -1, so no item is selected.
    for (int i = 0; i < box->count() && !text.isEmpty(); ++i) {
        if (store::equalsFrench(box->itemText(i), text)) {
            index = i;
            break;
        }
    }
    box->setCurrentIndex(index);
}

void fillFromCodeTable(QComboBox *box, store::Database &db, const QString &database, const QString &table)
{
    fillCodeCombo(box, firm::codeTableList(db, database, table));
}

void fillFromParameters(QComboBox *box, store::Database &db, const QString &listName)
{
    fillCodeCombo(box, firm::parameterList(db, listName));
}

QString codeLabel(const QComboBox *box, const QString &code)
{
    if (!box)
        return QString();
    for (int i = 0; i < box->count(); ++i)
        if (store::equalsFrench(box->itemText(i), code))
            return box->itemData(i, CodeLabelRole).toString();
    return QString();
}

}  // namespace controls
