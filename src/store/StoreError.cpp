/*
 * Turns the errors of either engine into StoreError values that carry a French message to show and
 * the engine's own text. SQLite result codes are reduced to their primary code and mapped through
 * messageOf. PostgreSQL SQLSTATE values are mapped onto the same SQLite-numbered codes, so callers
 * test one numbering on both engines. engineError is the entry for a QSqlError: it chooses the
 * server or the SQLite path, and on SQLite it catches trigger refusals before the generic mapping.
 * Every path traces the engine's text before building the error.
 */
#include "store/StoreError.h"

#include "store/Trace.h"

#include <QSqlError>

namespace store {

namespace {

// SQLite's primary result codes that have a message of their own: the engine codes of
// StoreError less their base.
enum SqliteCode {
    // Each value is the store code less 1000. For example, EngineBusy 1005 gives Busy = 5, the
    // number messageOf and sqliteError switch on.
    Busy = StoreError::EngineBusy - StoreError::EngineBase,
    Locked = StoreError::EngineLocked - StoreError::EngineBase,
    ReadOnly = StoreError::EngineReadOnly - StoreError::EngineBase,
    IoError = StoreError::EngineIo - StoreError::EngineBase,
    Corrupt = StoreError::EngineCorrupt - StoreError::EngineBase,
    Full = StoreError::EngineFull - StoreError::EngineBase,
    CannotOpen = StoreError::EngineCannotOpen - StoreError::EngineBase,
    Constraint = StoreError::EngineConstraint - StoreError::EngineBase,
    NotADatabase = StoreError::EngineNotADatabase - StoreError::EngineBase,
};

QString busyMessage()
{
    return QStringLiteral("Les tables sont occupées par un autre poste de travail (ou un autre programme) et ne se "
                          "sont pas libérées à temps : l'opération n'a pas été faite et rien n'a été enregistré. "
                          "Patientez un moment puis recommencez.");
}

QString readOnlyMessage()
{
    return QStringLiteral("Le dossier des données est en lecture seule (droits d'accès ou disque protégé) : rien "
                          "n'a été enregistré. Demandez à l'administrateur de rétablir l'écriture sur ce dossier.");
}

QString unreachableMessage()
{
    return QStringLiteral("La base de données est injoignable (serveur arrêté, réseau coupé ou dossier des données "
                          "déconnecté) : rien n'a été enregistré. Vérifiez la connexion puis recommencez.");
}

// The message of a code; the number that goes with it is decided by the caller.
QString messageOf(int primary)
{
    // Busy and Locked share one message. A code without a case here gives an empty string, which
    // sqliteError reads as "no message of its own".
    switch (primary) {
    case Busy:
    case Locked:
        return busyMessage();
    case ReadOnly:
        return readOnlyMessage();
    case IoError:
        return QStringLiteral("Erreur de lecture ou d'écriture sur le disque des données : l'opération n'a pas été "
                              "faite. Vérifiez que le dossier des données est accessible puis recommencez.");
    case Corrupt:
    case NotADatabase:
        // An empty name gives the wording "Une base de données" instead of naming a database.
        return damagedMessage({});
    case Full:
        return QStringLiteral("Le disque des données est plein : rien n'a été enregistré. Libérez de la place puis "
                              "recommencez.");
    case CannotOpen:
        return unreachableMessage();
    case Constraint:
        return QStringLiteral("Enregistrement refusé par la base de données : une fiche porte déjà cette clé, ou une "
                              "valeur obligatoire manque. Rien n'a été enregistré.");
    default:
        return {};
    }
}

// The engine's text on one line, for a message that must still show it.
QString oneLine(const QString &text) { return text.simplified(); }

// A refusal raised by a trigger of ours (SQLite's RAISE(ABORT, …), PostgreSQL's RAISE
// EXCEPTION) carries its own message: shown as it is, without the engine's prefixes.
QString raisedMessage(const QString &engineText)
{
    // Only the first line is kept. At most one listed prefix is stripped, then at most one listed
    // suffix. For example, "ERROR:  stock insuffisant Unable to fetch row" becomes "stock
    // insuffisant".
    QString line = engineText.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const char *prefix : {"ERROR:", "ERREUR:", "ERREUR :"})
        if (line.startsWith(QLatin1String(prefix)))
            line = line.mid(int(qstrlen(prefix))).trimmed();
    for (const char *suffix : {"Unable to fetch row", "Unable to execute statement", "QPSQL: Unable to create query"})
        if (line.endsWith(QLatin1String(suffix)))
            line = line.chopped(int(qstrlen(suffix))).trimmed();
    return line;
}

// SQLite's own constraint messages ("UNIQUE constraint failed: …"); anything else under
// that code was raised by a trigger.
bool isEngineConstraintText(const QString &text) { return text.contains(QLatin1String("constraint failed")); }

}  // namespace

QString damagedMessage(const QString &database)
{
    const QString which = database.isEmpty() ? QStringLiteral("Une base de données")
                                             : QStringLiteral("La base de données « %1 »").arg(database);
    return which + QStringLiteral(" est endommagée : rien n'y sera plus enregistré. Lancez « ardo-admin check » "
                                  "puis la reconstruction des tables avant de reprendre le travail.");
}

StoreError sqliteError(int sqliteCode, const QString &engineText)
{
    trace(QStringLiteral("Erreur SQLite %1 : %2").arg(sqliteCode).arg(engineText));
    // The low byte of an extended result code is its primary code. For example, 0x813 masks to
    // 0x13 (19), which is Constraint.
    const int primary = sqliteCode & 0xff;
    // A constraint failure whose text is not the engine's own was raised by a trigger. Its text
    // becomes the message, under the constraint number.
    if (primary == Constraint && !isEngineConstraintText(engineText))
        return StoreError(int(StoreError::EngineBase) + Constraint, raisedMessage(engineText), engineText);
    // A zero or negative code gets the generic Engine number and shows the engine text.
    // engineError passes 0 when the native code is not a number.
    if (sqliteCode <= 0)
        return StoreError(StoreError::Engine,
                          QStringLiteral("La base de données a refusé l'opération (%1).").arg(oneLine(engineText)),
                          engineText);
    const QString message = messageOf(primary);
    // A code without a message of its own keeps its full, possibly extended, code in the number.
    // Mapped codes keep only the primary code.
    if (message.isEmpty())
        return StoreError(int(StoreError::EngineBase) + sqliteCode,
                          QStringLiteral("La base de données a refusé l'opération (%1).").arg(oneLine(engineText)),
                          engineText);
    return StoreError(int(StoreError::EngineBase) + primary, message, engineText);
}

StoreError serverError(const QString &state, const QString &engineText)
{
    trace(QStringLiteral("Erreur PostgreSQL %1 : %2").arg(state, engineText));
    // Builds the error numbered like the SQLite code of the same meaning, with messageOf's text.
    auto as = [&](int primary) { return StoreError(int(StoreError::EngineBase) + primary, messageOf(primary), engineText); };
    // Lock not available (lock_timeout), deadlock, serialization failure, statement
    // cancelled by its time limit: another connection held what this one needed.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001")
        || state == QLatin1String("57014"))
        return as(Busy);
    // SQLSTATE class 23 covers integrity constraint violations (unique, not null, foreign key,
    // check).
    if (state.startsWith(QLatin1String("23")))
        return as(Constraint);
    // P0001 is PL/pgSQL's raise_exception. Its text is shown like SQLite's trigger refusals, but
    // under the generic Engine number.
    if (state == QLatin1String("P0001"))
        return StoreError(StoreError::Engine, raisedMessage(engineText), engineText);
    // 25006 is read_only_sql_transaction. It gets a server-specific wording instead of the
    // data-folder one.
    if (state == QLatin1String("25006"))
        return StoreError(int(StoreError::EngineBase) + ReadOnly,
                          QStringLiteral("Le serveur de base de données est en lecture seule : rien n'a été "
                                         "enregistré. Demandez à l'administrateur de rétablir l'écriture."),
                          engineText);
    // XX001 and XX002 are data and index corruption, treated like a damaged SQLite file.
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return as(Corrupt);
    if (state == QLatin1String("53100"))
        return as(Full);
    // Class 08 covers connection exceptions. 57P01, 57P02 and 57P03 are server shutdown or not yet
    // accepting connections.
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03"))
        return StoreError(int(StoreError::EngineBase) + CannotOpen, unreachableMessage(), engineText);
    // 42501 is insufficient_privilege.
    if (state.startsWith(QLatin1String("42501")))
        return StoreError(StoreError::Engine,
                          QStringLiteral("Le compte du serveur de base de données n'a pas les droits nécessaires : "
                                         "rien n'a été enregistré. Demandez à l'administrateur de les accorder."),
                          engineText);
    return StoreError(StoreError::Engine,
                      QStringLiteral("La base de données a refusé l'opération (%1).").arg(oneLine(engineText)),
                      engineText);
}

StoreError engineError(const QSqlError &error, bool server)
{
    // For a server this holds the SQLSTATE. For SQLite it holds the numeric result code as text.
    const QString code = error.nativeErrorCode();
    if (server) {
        // A connection lost before any SQLSTATE came back.
        if (code.isEmpty() && error.type() == QSqlError::ConnectionError)
            return serverError(QStringLiteral("08000"), error.text());
        // The server path does not check for trigger refusals here; serverError recognises them by
        // their SQLSTATE.
        return serverError(code, error.text());
    }
    bool ok = false;
    const int n = code.toInt(&ok);
    // Tested here on databaseText() alone, which lacks the driver text that error.text() adds.
    // sqliteError only receives text().
    if (ok && (n & 0xff) == Constraint && !isEngineConstraintText(error.databaseText())) {
        trace(QStringLiteral("Erreur SQLite %1 : %2").arg(n).arg(error.text()));
        return StoreError(int(StoreError::EngineBase) + Constraint, raisedMessage(error.databaseText()), error.text());
    }
    // A code that is not a number becomes 0, which sqliteError turns into the generic Engine
    // error.
    return sqliteError(ok ? n : 0, error.text());
}

}  // namespace store
