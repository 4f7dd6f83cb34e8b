#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace store {
class Database;
}

// What the archive browser lists: the archived clients or policies, filtered by archive
// type and sorted by one of the orders the browser offers. Read-only.

namespace archives {

enum class ArchiveFile { Clients, Policies };
enum class ArchiveFilter { All, Archived, Deleted, Duplicates };   // "Tous", "Archivés", "Supprimés", "Doublons"

struct BrowserColumn {
    QString title;   // "N°", "Nom", ...
    QString field;   // NUM_CLIENT, NOM, ...
};

struct BrowserOrder {
    QString caption;   // "Date archivage", ...
    QString fields;    // field list, SQL order
};

// The columns and the sort entries of a file, in the browser's order.
QList<BrowserColumn> browserColumns(ArchiveFile file);
QList<BrowserOrder> browserOrders(ArchiveFile file);
// The filter captions, in ArchiveFilter's order.
QStringList filterCaptions();

struct ArchivedRow {
    QString key;           // NUM_CLIENT or NUM_POLICE
    QVariantList values;   // one per browser column, as the program handles them
};

// The rows of `file` under `filter`, sorted by browserOrders(file).at(order).
QList<ArchivedRow> archivedRows(store::Database &db, ArchiveFile file, ArchiveFilter filter, int order);

}  // namespace archives
