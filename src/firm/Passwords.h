#pragma once

#include <QString>

namespace firm {

// Passwords are kept as Argon2id hashes (libsodium's encoded form, salt and costs
// included). An empty password is stored as an empty text, as accounts without password
// always were.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

}  // namespace firm
