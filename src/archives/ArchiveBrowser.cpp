/*
 * Describes and reads the archive browser's lists of archived clients or policies. browserColumns
 * and browserOrders give the visible columns and the sort entries of each file, with the three
 * archive columns shared by both. archivedRows builds one SELECT from them: the file's key, then
 * every column field from the matching archive alias, optionally restricted to one TYPE_ARCH code
 * and ordered by the chosen entry's field list. Each value is then converted through the
 * catalogue's field definition.
 */
#include "archives/ArchiveBrowser.h"

#include "store/Catalogue.h"
#include "store/Database.h"

namespace archives {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

const QList<BrowserColumn> &archiveColumns()
{
    // The three archive columns are appended, in this order, to the columns of either file.
    static const QList<BrowserColumn> columns{{s("Type arch"), QStringLiteral("TYPE_ARCH")},
                                              {s("Archivé par"), QStringLiteral("ARCHIVE_PAR")},
                                              {s("Date arch."), QStringLiteral("DATE_ARCH")}};
    return columns;
}

}  // namespace

QList<BrowserColumn> browserColumns(ArchiveFile file)
{
    QList<BrowserColumn> columns;
    if (file == ArchiveFile::Clients)
        columns = {{s("N°"), QStringLiteral("NUM_CLIENT")},     {s("Titre"), QStringLiteral("TITRE")},
                   {s("Nom"), QStringLiteral("NOM")},           {s("Nom2"), QStringLiteral("NOM2")},
                   {s("Prénom"), QStringLiteral("PRENOM")},     {s("CP"), QStringLiteral("CODE_POSTAL")},
                   {s("Ville"), QStringLiteral("VILLE")},       {s("Né le"), QStringLiteral("NE_LE")},
                   {s("Profession"), QStringLiteral("PROFESSION")}};
    else
        columns = {{s("N° police"), QStringLiteral("NUM_POLICE")},     {s("N° cli"), QStringLiteral("NUM_CLIENT")},
                   {s("Nom"), QStringLiteral("NOM")},                  {s("Nom2"), QStringLiteral("NOM2")},
                   {s("Apporteur"), QStringLiteral("APPORTEUR")},      {s("Fam pro"), QStringLiteral("FAMILLE_PRODUIT")},
                   {s("Compagnie"), QStringLiteral("COMPAGNIE")},      {s("N°pro"), QStringLiteral("CODE_PRODUIT")},
                   {s("Risque"), QStringLiteral("RISQUE")}};
    // Both files end up with twelve columns, nine of their own followed by the three archive ones.
    return columns + archiveColumns();
}

QList<BrowserOrder> browserOrders(ArchiveFile file)
{
    // The later archivings first within a date; numbers and names then break ties.
    if (file == ArchiveFile::Clients)
        return {{s("Date archivage"), QStringLiteral("DATE_ARCH, NUM_CLIENT")},
                {s("Archivé par"), QStringLiteral("ARCHIVE_PAR, DATE_ARCH, NUM_CLIENT")},
                {s("Nom client"), QStringLiteral("NOM, PRENOM, NUM_CLIENT")},
                {s("N° client"), QStringLiteral("NUM_CLIENT")}};
    return {{s("Date archivage"), QStringLiteral("DATE_ARCH, NUM_POLICE")},
            {s("Archivé par"), QStringLiteral("ARCHIVE_PAR, DATE_ARCH, NUM_POLICE")},
            {s("N° police"), QStringLiteral("NUM_POLICE")},
            {s("Risque"), QStringLiteral("RISQUE, NUM_POLICE")},
            {s("Nom client"), QStringLiteral("NOM, NUM_POLICE")},
            {s("N° client"), QStringLiteral("NUM_CLIENT, NUM_POLICE")}};
}

// The captions must stay in the same order as the ArchiveFilter values.
QStringList filterCaptions() { return {s("Tous"), s("Archivés"), s("Supprimés"), s("Doublons")}; }

QList<ArchivedRow> archivedRows(store::Database &db, ArchiveFile file, ArchiveFilter filter, int order)
{
    const QString table = file == ArchiveFile::Clients ? QStringLiteral("CLIENTS") : QStringLiteral("POLICES");
    const QString alias = file == ArchiveFile::Clients ? QStringLiteral("archive_clients") : QStringLiteral("archive_polices");
    const store::TableDef *def = store::Catalogue::instance().table(alias, table);
    const QList<BrowserColumn> columns = browserColumns(file);
    const QList<BrowserOrder> orders = browserOrders(file);
    QStringList fields;
    for (const BrowserColumn &c : columns)
        fields << c.field;
    const QString key = file == ArchiveFile::Clients ? QStringLiteral("NUM_CLIENT") : QStringLiteral("NUM_POLICE");
    QString where;
    QVariantList values;
    // Indexed by the filter's value, so this array must follow the enum's order: All maps to
    // nullptr and gets no WHERE clause; the others map to ARCHIV, SUPPR and DOUBL.
    static const char *const types[] = {nullptr, "ARCHIV", "SUPPR", "DOUBL"};
    if (const char *type = types[int(filter)]) {
        where = QStringLiteral(" WHERE TYPE_ARCH = ?");
        values << QLatin1String(type);
    }
    // An out-of-range order is pulled to the nearest entry: -1 gives the first, and 99 gives the
    // last of the six policy orders.
    const QString orderBy = orders.value(std::clamp(order, 0, int(orders.size()) - 1)).fields;
    // For clients this reads "SELECT NUM_CLIENT, NUM_CLIENT, TITRE, ... FROM
    // archive_clients.CLIENTS WHERE TYPE_ARCH = ? ORDER BY ...", with the WHERE part only when
    // filtered.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2 FROM %3.%4%5 ORDER BY %6")
                              .arg(key, fields.join(QStringLiteral(", ")), alias, table, where, orderBy),
                          values);
    QList<ArchivedRow> rows;
    while (q.next()) {
        ArchivedRow row;
        // Result column 0 is the key; field i is read from column i + 1, because the key comes
        // first.
        row.key = q.value(0).toString();
        for (int i = 0; i < fields.size(); ++i)
            row.values << store::Database::fromStorage(*def->field(fields.at(i)), q.value(i + 1));
        rows << row;
    }
    return rows;
}

}  // namespace archives
