#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Database;
struct FieldDef;
}

namespace vizezod {

// One code of def_signets as the palette lists it (TCode): the row as read, what the code
// produces on a sample value (the example) and, for a code of a table's field, the kind of
// that field.
struct PaletteCode {
    QString code;
    QString champs;
    QString format;
    QString formule;
    QString fonction;
    QString description;
    QString databaseName;
    QString tableName;
    QString example;
    QString type;
};

// The group of the computed codes (CHAMPS empty, FORMAT, FORMULE or FONCTION filled),
// always first in the group list.
QString computedGroup();   // "Vizezod Calculés"

// The groups: computedGroup(), then every TABLENAME named in def_signets, in name order.
QStringList paletteGroups(store::Database &db);

// The codes of a group, in code order, with their examples and types.
//
// Computed codes: the example is the code's FORMAT applied to the sample date text
// "20/04/1980 00:45:24"; when that gives nothing, to the sample number "765,978345"; when
// that too gives nothing, to the sample name "DuPoNd". No type.
//
// A table's codes: the table named by the group's first code (its DATABASENAME and
// TABLENAME, checked against the catalogue; the login database is never read) is read
// once; a code whose CHAMPS is a field of it gets FORMAT applied to that field's value in
// the table's first row as its example, and the field's kind as its type. A table that is
// unknown or cannot be read leaves the examples and types empty.
QList<PaletteCode> paletteCodes(store::Database &db, const QString &group);

// The example of a computed code of that FORMAT.
QString computedExample(const QString &format);

// "Chaîne de caractéres", "Entier", "Vrai/Faux", "Décimal", "Date", "Heure", "Date et
// Heure", "Memo"; empty for other kinds.
QString fieldTypeName(const store::FieldDef &field);

// A stored value as the merge reads it before formatting: dates dd/mm/yyyy, times
// hh:mm:ss, numbers with "." as decimal separator, booleans "Vrai" or "Faux".
QString valueText(const store::FieldDef &field, const QVariant &value);

// What a double click hands to the word processor: the keyword text "^table.field^" for a
// code of a table's field, the code itself for a computed one, all in lower case; and the
// same text in RTF inside a bookmark named after the code (lower case), which word
// processors paste as a bookmark around the text. A merge then fills the bookmark with
// the code's value, its FORMAT applied, and the keyword inside it goes with the old text.
QString keywordText(const PaletteCode &code);
QByteArray bookmarkRtf(const PaletteCode &code);

}  // namespace vizezod
