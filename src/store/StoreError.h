#pragma once

#include <QString>
#include <stdexcept>

namespace store {

// The one error type of the store: a number and the text to show. The number is the
// engine's error code where there is one, or one of the codes below.
class StoreError : public std::runtime_error
{
public:
    enum Code {
        Engine = 1,         // the engine refused a statement; text is the engine's
        Conflict = 2,       // the row was changed by another copy since it was read
        NotFound = 3,       // the current row no longer exists
        Refused = 4,        // a hook refused the operation; text is the French reason
        NoDatabase = 5,     // an alias or database file cannot be reached
        Usage = 6,          // a call the cursor's state does not allow
        TooManyDatabases = 7,
    };

    StoreError(int number, const QString &text)
        : std::runtime_error(text.toStdString()), m_number(number), m_text(text) {}

    int number() const { return m_number; }
    QString text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};

// Raised by a "before delete" or "before post" hook to refuse with a message.
inline StoreError refusal(const QString &message) { return StoreError(StoreError::Refused, message); }

}  // namespace store
