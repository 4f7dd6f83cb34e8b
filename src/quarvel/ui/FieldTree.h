#pragma once

class QTreeWidget;
class QTreeWidgetItem;

namespace quarvel {

struct ColumnDefinition;

// The tree "Colonnes disponibles": databases, their tables, their fields (lower case,
// sorted), from the catalogue, `login` and the archives left out.
void fillFieldTree(QTreeWidget *tree);
// The column of a field node; false for a database or table node.
bool fieldOfNode(const QTreeWidgetItem *item, ColumnDefinition *column);

}  // namespace quarvel
