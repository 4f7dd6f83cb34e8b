#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace store {

// The one error type of the store: a number, the French text to show and, for an error
// of the engine, the engine's own text (details, traced under /debug, never the message).
// The number is one of the codes below, or 1000 + SQLite's result code for an engine
// error; a PostgreSQL error gets the SQLite code that means the same thing.
class StoreError : public std::runtime_error
{
public:
    enum Code {
        Engine = 1,         // the engine refused a statement
        Conflict = 2,       // the row was changed by another copy since it was read
        NotFound = 3,       // the current row no longer exists
        Refused = 4,        // a hook refused the operation; text is the French reason
        NoDatabase = 5,     // an alias or database file cannot be reached
        Usage = 6,          // a call the cursor's state does not allow
        TooManyDatabases = 7,
        Damaged = 8,        // a database met damaged before is not written again

        EngineBase = 1000,        // + the engine's primary result code, on both engines
        EngineBusy = 1005,        // another connection holds the tables (SQLITE_BUSY)
        EngineLocked = 1006,
        EngineReadOnly = 1008,
        EngineIo = 1010,
        EngineCorrupt = 1011,
        EngineFull = 1013,
        EngineCannotOpen = 1014,
        EngineConstraint = 1019,
        EngineNotADatabase = 1026,
    };

    StoreError(int number, const QString &text, const QString &details = {})
        : std::runtime_error(text.toStdString()), m_number(number), m_text(text), m_details(details) {}

    int number() const { return m_number; }
    QString text() const { return m_text; }
    QString details() const { return m_details; }

    // The engine's primary result code (SQLite's numbering), 0 for the store's own codes.
    int engineCode() const { return m_number > 1000 ? (m_number - 1000) & 0xff : 0; }
    bool isBusy() const { return engineCode() == 5 || engineCode() == 6; }
    bool isDamage() const { return m_number == Damaged || engineCode() == 11 || engineCode() == 26; }

private:
    int m_number;
    QString m_text;
    QString m_details;
};

// Raised by a "before delete" or "before post" hook to refuse with a message.
inline StoreError refusal(const QString &message) { return StoreError(StoreError::Refused, message); }

// An engine's error as the store's: the French message says what happened and what to do,
// the engine's text goes to the details and to the traces. `sqliteCode` is the SQLite
// result code (primary or extended); `sqlState` PostgreSQL's SQLSTATE.
StoreError sqliteError(int sqliteCode, const QString &engineText);
StoreError serverError(const QString &sqlState, const QString &engineText);
StoreError engineError(const QSqlError &error, bool server);

// The message of a database found damaged, refusing writes until it is checked and rebuilt.
QString damagedMessage(const QString &database);

}  // namespace store
