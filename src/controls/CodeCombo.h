#pragma once

#include "firm/Configuration.h"

#include <QString>
#include <qnamespace.h>
#include <vector>

class QComboBox;

namespace store {
class Database;
}

namespace controls {

// Code lists in combo boxes. Each CODE becomes an item carrying its LIBELLE under
// CodeLabelRole, for the screens that show the label beside the box. The box keeps its
// text: an editable box shows it again with no item selected; a box that cannot be edited
// selects the item of that code (none when the code is not in the list). No signal of the
// box is sent while it is refilled.
inline constexpr int CodeLabelRole = Qt::UserRole;

void fillCodeCombo(QComboBox *box, const std::vector<firm::CodeLabel> &codes);

// From a code table of any database ("codes", "TITRES"), in code order.
void fillFromCodeTable(QComboBox *box, store::Database &db, const QString &database, const QString &table);

// From one list of PARAMETRES ("SITUATION", "MOUVEMENT", …), in code order.
void fillFromParameters(QComboBox *box, store::Database &db, const QString &listName);

// The label of a code of the box (without regard to case), empty when it has none.
QString codeLabel(const QComboBox *box, const QString &code);

}  // namespace controls
