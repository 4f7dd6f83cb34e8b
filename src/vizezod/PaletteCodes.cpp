/*
 * Reads the merge codes of configuration.def_signets for the palette and builds the text it shows
 * and copies. paletteGroups lists the groups. paletteCodes fills a group's codes through
 * readCodes. It adds an example from computedExample for computed codes, or from the first row of
 * the group's table for a field's codes, through valueText and letters::formatValue. keywordText
 * and bookmarkRtf then build the plain and RTF text that a double click copies, the second
 * wrapping the first in a bookmark.
 */
#include "vizezod/PaletteCodes.h"

#include "letters/Formats.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>

namespace vizezod {

namespace {

// The column order here is the index order readCodes reads with q.value(0) to q.value(7); the
// trailing space lets a WHERE clause be appended directly.
const QString kSelect = QStringLiteral(
    "SELECT CODE, CHAMPS, FORMAT, FORMULE, FONCTION, DESCRIPTION, DATABASENAME, TABLENAME "
    "FROM configuration.def_signets ");

// Rows of def_signets matching where, sorted by CODE, with its ? placeholders bound from values in
// order; example and type stay empty for the caller to fill.
QList<PaletteCode> readCodes(store::Database &db, const QString &where, const QVariantList &values)
{
    QList<PaletteCode> codes;
    QSqlQuery q = db.exec(kSelect + where + QStringLiteral(" ORDER BY CODE"), values);
    while (q.next()) {
        PaletteCode c;
        c.code = q.value(0).toString();
        c.champs = q.value(1).toString();
        c.format = q.value(2).toString();
        c.formule = q.value(3).toString();
        c.fonction = q.value(4).toString();
        c.description = q.value(5).toString();
        c.databaseName = q.value(6).toString();
        c.tableName = q.value(7).toString();
        codes << c;
    }
    return codes;
}

// The table a group's codes read, when the catalogue knows it and it may be read here.
const store::TableDef *sourceTable(const PaletteCode &first)
{
    const QString database = first.databaseName.trimmed();
    // The login database is refused by name, case and surrounding spaces ignored, before the
    // catalogue is asked.
    if (database.compare(QLatin1String("login"), Qt::CaseInsensitive) == 0)
        return nullptr;
    return store::Catalogue::instance().table(database, first.tableName.trimmed());
}

}  // namespace

QString computedGroup()
{
    return QStringLiteral("Vizezod Calculés");
}

QStringList paletteGroups(store::Database &db)
{
    QStringList groups{computedGroup()};
    // COALESCE treats NULL and empty TABLENAME alike, so neither becomes a group; GROUP BY yields
    // each name once, so a table named by ten codes is one group.
    QSqlQuery q = db.exec(QStringLiteral("SELECT TABLENAME FROM configuration.def_signets "
                                         "WHERE COALESCE(TABLENAME, '') <> '' GROUP BY TABLENAME ORDER BY TABLENAME"));
    while (q.next())
        groups << q.value(0).toString();
    return groups;
}

QString computedExample(const QString &format)
{
    // Samples are tried in this order and the first non-empty result wins; when all three give
    // empty text the example stays empty.
    for (const QString &sample : {QStringLiteral("20/04/1980 00:45:24"), QStringLiteral("765,978345"),
                                  QStringLiteral("DuPoNd")}) {
        const QString example = letters::formatValue(sample, format);
        if (!example.isEmpty())
            return example;
    }
    return {};
}

QString fieldTypeName(const store::FieldDef &field)
{
    switch (field.type) {
    case store::FieldType::Text: return QStringLiteral("Chaîne de caractéres");
    case store::FieldType::SmallInt:
    case store::FieldType::Integer:
    case store::FieldType::AutoInc: return QStringLiteral("Entier");
    case store::FieldType::Boolean: return QStringLiteral("Vrai/Faux");
    case store::FieldType::Float: return QStringLiteral("Décimal");
    case store::FieldType::Date: return QStringLiteral("Date");
    case store::FieldType::Time: return QStringLiteral("Heure");
    case store::FieldType::DateTime: return QStringLiteral("Date et Heure");
    case store::FieldType::Memo: return QStringLiteral("Memo");
    case store::FieldType::Blob: break;
    }
    return {};
}

QString valueText(const store::FieldDef &field, const QVariant &value)
{
    // A NULL column yields empty text whatever the field's kind.
    if (value.isNull() || !value.isValid())
        return {};
    switch (field.type) {
    case store::FieldType::Date: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case store::FieldType::Time: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case store::FieldType::DateTime: return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Up to 15 significant digits with '.' as separator: 765.978345 gives "765.978345", 1e20 gives
    // "1e+20".
    case store::FieldType::Float: return QString::number(value.toDouble(), 'g', 15);
    case store::FieldType::Boolean: return value.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    case store::FieldType::Blob: return {};
    default: return value.toString();
    }
}

QList<PaletteCode> paletteCodes(store::Database &db, const QString &group)
{
    // Computed codes have no CHAMPS and at least one of FORMAT, FORMULE or FONCTION filled.
    if (group == computedGroup()) {
        QList<PaletteCode> codes = readCodes(
            db,
            QStringLiteral("WHERE COALESCE(CHAMPS, '') = '' AND (COALESCE(FORMAT, '') <> '' "
                           "OR COALESCE(FORMULE, '') <> '' OR COALESCE(FONCTION, '') <> '')"),
            {});
        for (PaletteCode &c : codes)
            c.example = computedExample(c.format);
        return codes;
    }

    // The group name is bound as a parameter, so a table name containing quotes stays a plain
    // value.
    QList<PaletteCode> codes = readCodes(db, QStringLiteral("WHERE TABLENAME = ?"), {group});
    if (codes.isEmpty())
        return codes;
    // Only the first code's DATABASENAME and TABLENAME decide the table for the whole group; the
    // other codes' values are not looked at.
    const store::TableDef *def = sourceTable(codes.first());
    if (!def)
        return codes;
    // The first row of the table, read once for every code of the group and closed at once.
    try {
        store::Table table(db, def->database, def->name);
        table.open();
        // On an empty table hasRow is false: the codes still get their type but no example.
        const bool hasRow = table.first();
        for (PaletteCode &c : codes) {
            const store::FieldDef *field = def->field(c.champs.trimmed());
            // Codes whose CHAMPS is blank or not a field of the table keep an empty type and
            // example.
            if (c.champs.trimmed().isEmpty() || !field)
                continue;
            c.type = fieldTypeName(*field);
            if (hasRow)
                c.example = letters::formatValue(valueText(*field, table.value(field->name)), c.format);
        }
        table.close();
    } catch (const store::StoreError &) {
        // A table that cannot be read shows its codes without examples: the palette is a
        // help to write templates, and its list stays usable.
    }
    return codes;
}

QString keywordText(const PaletteCode &code)
{
    // Example: tableName " Clients " and champs "Nom" give "^clients.nom^"; with either one blank,
    // code "DateJour" gives "datejour".
    if (code.champs.trimmed().isEmpty() || code.tableName.trimmed().isEmpty())
        return code.code.trimmed().toLower();
    return QStringLiteral("^%1.%2^").arg(code.tableName.trimmed().toLower(), code.champs.trimmed().toLower());
}

namespace {

// RTF text: its control characters escaped, anything beyond ASCII as a Unicode escape.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        // Each UTF-16 unit is handled alone, so a character outside the BMP becomes two escapes,
        // one per surrogate.
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20) {
            // Characters below 0x20 are dropped, tab and newline included.
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

}  // namespace

QByteArray bookmarkRtf(const PaletteCode &code)
{
    // The same lower-case, escaped name opens and closes the bookmark; the keyword text between
    // them is escaped separately.
    const QByteArray name = rtfText(code.code.trimmed().toLower());
    return "{\\rtf1\\ansi\\deff0 {\\*\\bkmkstart " + name + "}" + rtfText(keywordText(code)) + "{\\*\\bkmkend " + name
           + "}}";
}

}  // namespace vizezod
