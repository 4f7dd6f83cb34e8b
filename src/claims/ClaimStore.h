#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace store {
class Database;
}

// What the claim routines share: the writing of rows of the claims database with bound
// values and the catalogue's types, inside the caller's transaction.

namespace claims {

inline const QString Sinistres = QStringLiteral("sinistres");
inline const QString Evenements = QStringLiteral("evenements");

using FieldValues = QList<QPair<QString, QVariant>>;

// Inserts a row of sinistres.`table`; returns its NUM_SERIE.
int insertRow(store::Database &db, const QString &table, const FieldValues &values);
void updateRow(store::Database &db, const QString &table, int serial, const FieldValues &values);
// Updates the claim and journals the change.
void updateClaim(store::Database &db, int claimSerial, const FieldValues &values);

// The claim's NUM_SINISTRE; refused with goneMessage() when the claim is gone.
QString requireClaim(store::Database &db, int claimSerial);
QString goneMessage();   // the row was deleted meanwhile

// Copies cut to the widths of the table's text fields.
FieldValues fitted(const QString &table, const FieldValues &values);

// Typed values checked against the table: only fields of the table other than `excluded`,
// NUM_SERIE and NUM_SINISTRE; a text longer than its field, or a value that makes no value
// of its field (a date that is not one), is refused with the field's name.
FieldValues checkedFields(const QString &table, const QVariantMap &fields, const QStringList &excluded);

// The label of a code of a claim code list (NAT_SIN, SITUATION_SINISTRE, ACT_SIN,
// REGL_SIN), case ignored; nullopt for an unknown code.
std::optional<QString> codeLabel(store::Database &db, const QString &list, const QString &code);
// The code as the list stores it (the typed text when unknown).
QString storedCode(store::Database &db, const QString &list, const QString &code);

}  // namespace claims
