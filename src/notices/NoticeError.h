#pragma once

#include <QString>
#include <stdexcept>

namespace notices {

// A due notice run refused, with the French message the user sees.
class NoticeError : public std::runtime_error
{
public:
    explicit NoticeError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace notices
