#pragma once

#include <QString>
#include <stdexcept>

namespace letters {

// A fault of a letter or template the user can act on, carrying its French message
// (which names the file). Routines of letters/ throw it; screens and the verb show it.
class LetterError : public std::runtime_error
{
public:
    explicit LetterError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace letters
