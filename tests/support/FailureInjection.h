#pragma once

// A write that fails on purpose, to show that a routine interrupted halfway leaves the data
// as it was. The failure is a trigger on the table, made in the engine's own language: an
// SQLite trigger calling RAISE(ABORT, …), or on PostgreSQL a plpgsql function raising an
// exception and the trigger that calls it.

#include "store/Database.h"
#include "store/SqlDialect.h"
#include "store/StoreError.h"

#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <utility>

namespace support {

enum class Operation { Insert = 0x1, Update = 0x2, Delete = 0x4 };
Q_DECLARE_FLAGS(Operations, Operation)
Q_DECLARE_OPERATORS_FOR_FLAGS(Operations)

// Removes its trigger when it goes out of scope (or at remove()), so that the same event
// can then be run again and go through. Must not outlive the database.
class InjectedFailure
{
public:
    InjectedFailure(store::Database &db, QStringList drops) : m_db(&db), m_drops(std::move(drops)) {}
    InjectedFailure(InjectedFailure &&other) noexcept
        : m_db(std::exchange(other.m_db, nullptr)), m_drops(std::move(other.m_drops)) {}
    InjectedFailure(const InjectedFailure &) = delete;
    InjectedFailure &operator=(const InjectedFailure &) = delete;
    InjectedFailure &operator=(InjectedFailure &&) = delete;
    ~InjectedFailure()
    {
        try {
            remove();
        } catch (const store::StoreError &) {
            // The firm may already be closed; its data goes with it.
        }
    }

    void remove()
    {
        if (!m_db)
            return;
        store::Database &db = *std::exchange(m_db, nullptr);
        for (const QString &drop : std::as_const(m_drops))
            db.exec(drop);
    }

private:
    store::Database *m_db;
    QStringList m_drops;
};

// Makes every `operations` on `table` ("compta.PAIEMENT") fail with `message`, or only the
// rows for which `condition` holds: an SQL expression over NEW (OLD for a delete) that both
// engines read, such as "NEW.NUM_COMPTE = '70820000'".
[[nodiscard]] inline InjectedFailure failOn(store::Database &db, const QString &table, Operations operations,
                                            const QString &message, const QString &condition = {})
{
    static int serial = 0;
    const QString name = QStringLiteral("echec_injecte_%1").arg(++serial);
    const int dot = int(table.indexOf(QLatin1Char('.')));
    Q_ASSERT(dot > 0);
    const QString schema = table.left(dot);
    const QString tableName = table.mid(dot + 1);
    QString literal = message;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(condition);

    struct Kind {
        Operation operation;
        const char *word;
    };
    const Kind kinds[] = {{Operation::Insert, "INSERT"}, {Operation::Update, "UPDATE"}, {Operation::Delete, "DELETE"}};
    QStringList words;
    for (const Kind &k : kinds)
        if (operations.testFlag(k.operation))
            words << QLatin1String(k.word);
    Q_ASSERT(!words.isEmpty());

    QStringList drops;
    if (!db.isServer()) {
        // SQLite: one trigger per operation, kept in the table's own database.
        for (const QString &word : std::as_const(words)) {
            const QString trigger = QStringLiteral("%1.%2_%3").arg(schema, name, word.toLower());
            db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON \"%3\"%4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                        .arg(trigger, word, tableName, when, literal));
            drops << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger);
        }
        return InjectedFailure(db, drops);
    }

    // PostgreSQL: the schema and table as stored (lower case); MESSAGE = keeps a '%' of the
    // message as written.
    const auto engine = db.engine();
    const QString function = QStringLiteral("%1.%2").arg(store::SqlDialect::storedName(engine, schema), name);
    const QString onTable = QStringLiteral("%1.%2").arg(store::SqlDialect::storedName(engine, schema),
                                                         store::SqlDialect::storedName(engine, tableName));
    db.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                           " RAISE EXCEPTION USING MESSAGE = '%2'; END $$")
                .arg(function, literal));
    // Dropping the function drops its trigger with it.
    drops << QStringLiteral("DROP FUNCTION IF EXISTS %1() CASCADE").arg(function);
    InjectedFailure guard(db, drops);
    db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %5()")
                .arg(name, words.join(QStringLiteral(" OR ")), onTable, when, function));
    return guard;
}

}  // namespace support

// Data-driven tests may give the operations in a column.
Q_DECLARE_METATYPE(support::Operations)
