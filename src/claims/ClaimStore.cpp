/*
 * Holds the row writers and the checks shared by the claim routines. Every table and field name is
 * looked up in the catalogue of the sinistres database before it reaches SQL, and every value is
 * converted with Database::toStorage and bound rather than spliced into the text. checkedFields
 * refuses user input that breaks the catalogue, while fitted cuts copied values to fit. insertRow,
 * updateRow and updateClaim then write them, and none of them opens a transaction.
 */
#include "claims/ClaimStore.h"

#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QSqlQuery>

namespace claims {

using store::refusal;

namespace {

const store::TableDef &tableDef(const QString &table)
{
    const store::TableDef *def = store::Catalogue::instance().table(Sinistres, table);
    if (!def)
        throw store::StoreError(store::StoreError::Usage, QStringLiteral("Table inconnue : %1").arg(table));
    return *def;
}

const store::FieldDef &fieldDef(const store::TableDef &def, const QString &field)
{
    const store::FieldDef *f = def.field(field);
    if (!f)
        throw store::StoreError(store::StoreError::Usage,
                                QStringLiteral("La table %1 n'a pas de champ %2.").arg(def.name, field));
    return *f;
}

}  // namespace

int insertRow(store::Database &db, const QString &table, const FieldValues &values)
{
    const store::TableDef &def = tableDef(table);
    QStringList names;
    QStringList marks;
    QVariantList binds;
    // Column names take the catalogue's spelling, and each value is converted for its field's
    // type. A field the table lacks throws before any query runs.
    for (const auto &[field, value] : values) {
        names << fieldDef(def, field).name;
        marks << QStringLiteral("?");
        binds << store::Database::toStorage(fieldDef(def, field), value);
    }
    QSqlQuery q = db.exec(QStringLiteral("INSERT INTO sinistres.%1 (%2) VALUES (%3)")
                              .arg(def.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                          binds);
    // The new row's NUM_SERIE is read from insertedId before the query is finished.
    const int serial = db.insertedId(q).toInt();
    q.finish();
    return serial;
}

void updateRow(store::Database &db, const QString &table, int serial, const FieldValues &values)
{
    // Nothing to set is a no-op: there is no query and no error, even for a missing row.
    if (values.isEmpty())
        return;
    const store::TableDef &def = tableDef(table);
    QStringList sets;
    QVariantList binds;
    for (const auto &[field, value] : values) {
        sets << fieldDef(def, field).name + QStringLiteral(" = ?");
        binds << store::Database::toStorage(fieldDef(def, field), value);
    }
    // The serial is bound last, matching the WHERE placeholder that follows all the SET ones.
    binds << serial;
    db.exec(QStringLiteral("UPDATE sinistres.%1 SET %2 WHERE NUM_SERIE = ?").arg(def.name, sets.join(QStringLiteral(", "))),
            binds);
}

void updateClaim(store::Database &db, int claimSerial, const FieldValues &values)
{
    updateRow(db, QStringLiteral("SINISTRES"), claimSerial, values);
    // The event names the claim by its serial, not by its NUM_SINISTRE.
    db.recordEvent(QStringLiteral("Sinistres"), QStringLiteral("Modification sinistre"), QStringLiteral("SINISTRES"),
                   QString::number(claimSerial));
}

QString goneMessage() { return QStringLiteral("Cet enregistrement n'existe plus : la liste a été relue."); }

QString requireClaim(store::Database &db, int claimSerial)
{
    const QVariant number =
        db.scalar(QStringLiteral("SELECT NUM_SINISTRE FROM sinistres.SINISTRES WHERE NUM_SERIE = ?"), {claimSerial});
    // A missing row gives an invalid scalar, which becomes the goneMessage() refusal.
    if (!number.isValid())
        throw refusal(goneMessage());
    return number.toString();
}

FieldValues fitted(const QString &table, const FieldValues &values)
{
    const store::TableDef &def = tableDef(table);
    FieldValues result;
    for (const auto &[field, value] : values) {
        const store::FieldDef &f = fieldDef(def, field);
        // Only non-null texts of a field with positive width are cut: with width 30, a
        // 35-character text keeps its first 30. Other values pass unchanged under the caller's
        // field name.
        if (f.type == store::FieldType::Text && f.width > 0 && !value.isNull() && value.toString().size() > f.width)
            result.append({field, value.toString().left(f.width)});
        else
            result.append({field, value});
    }
    return result;
}

FieldValues checkedFields(const QString &table, const QVariantMap &fields, const QStringList &excluded)
{
    const store::TableDef &def = tableDef(table);
    FieldValues result;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const store::FieldDef *f = def.field(it.key());
        // NUM_SERIE and NUM_SINISTRE are never accepted, nor is an excluded field (case ignored)
        // or a name the table lacks.
        if (!f || f->name == QLatin1String("NUM_SERIE") || f->name == QLatin1String("NUM_SINISTRE")
            || excluded.contains(f->name, Qt::CaseInsensitive))
            throw refusal(QStringLiteral("Le champ %1 ne se saisit pas ici.").arg(it.key()));
        const QVariant &value = it.value();
        // Unlike fitted(), a text that is too long is refused, not cut.
        if (f->type == store::FieldType::Text && f->width > 0 && value.toString().size() > f->width)
            throw refusal(QStringLiteral("Le champ %1 dépasse %2 caractères.").arg(f->name).arg(f->width));
        // A null or empty date passes, to clear the field. Any other date text that toStorage
        // turns into null is refused.
        if ((f->type == store::FieldType::Date || f->type == store::FieldType::DateTime) && !value.isNull()
            && !value.toString().isEmpty() && store::Database::toStorage(*f, value).isNull())
            throw refusal(QStringLiteral("Date non valide"));
        result.append({f->name, value});
    }
    return result;
}

std::optional<QString> codeLabel(store::Database &db, const QString &list, const QString &code)
{
    const store::TableDef &def = tableDef(list);
    QSqlQuery q = db.exec(QStringLiteral("SELECT LIBELLE FROM sinistres.%1 WHERE CODE = ? COLLATE FR").arg(def.name),
                          {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

QString storedCode(store::Database &db, const QString &list, const QString &code)
{
    const store::TableDef &def = tableDef(list);
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT CODE FROM sinistres.%1 WHERE CODE = ? COLLATE FR").arg(def.name), {code.trimmed()});
    // A matched code comes back in the list's own spelling, so a typed variant the collation
    // matches is stored as the list writes it. An unknown code comes back trimmed.
    return stored.isValid() ? stored.toString() : code.trimmed();
}

}  // namespace claims
