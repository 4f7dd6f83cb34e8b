/*
 * Fills the field tree from the catalogue and maps a node back to a column. Only field nodes carry
 * their database, table and field, as a three-element list in Qt::UserRole. fieldOfNode checks for
 * that list, so database and table nodes are rejected. Every table the catalogue lists for a
 * database gets a node, but its fields are added only when reachableTable finds the table, so a
 * table node can have no children.
 */
#include "quarvel/ui/FieldTree.h"

#include "quarvel/QueryDefinition.h"
#include "quarvel/Reachable.h"
#include "store/Catalogue.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace quarvel {

void fillFieldTree(QTreeWidget *tree)
{
    tree->clear();
    tree->setHeaderHidden(true);
    QStyle *style = QApplication::style();
    const QIcon databaseIcon = style->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon tableIcon = style->standardIcon(QStyle::SP_DirIcon);
    const QIcon fieldIcon = style->standardIcon(QStyle::SP_FileIcon);
    for (const QString &database : treeDatabases()) {
        auto *dbNode = new QTreeWidgetItem(tree, {database});
        dbNode->setIcon(0, databaseIcon);
        QStringList tables;
        for (const store::TableDef *t : store::Catalogue::instance().tablesOf(database))
            tables << t->name.toLower();
        // Names are lowered before sorting, so the order ignores the catalogue's case.
        tables.sort();
        for (const QString &table : tables) {
            auto *tableNode = new QTreeWidgetItem(dbNode, {table});
            tableNode->setIcon(0, tableIcon);
            QStringList fields;
            if (const store::TableDef *t = reachableTable(database, table))
                for (const store::FieldDef &f : t->fields)
                    fields << f.name.toLower();
            fields.sort();
            for (const QString &field : fields) {
                auto *fieldNode = new QTreeWidgetItem(tableNode, {field});
                fieldNode->setIcon(0, fieldIcon);
                // The stored names are already lowered, as state files also keep them.
                fieldNode->setData(0, Qt::UserRole, QStringList{database, table, field});
            }
        }
    }
}

bool fieldOfNode(const QTreeWidgetItem *item, ColumnDefinition *column)
{
    if (!item)
        return false;
    const QStringList path = item->data(0, Qt::UserRole).toStringList();
    if (path.size() != 3)
        return false;
    *column = ColumnDefinition{};
    column->database = path[0];
    column->table = path[1];
    column->field = path[2];
    return true;
}

}  // namespace quarvel
