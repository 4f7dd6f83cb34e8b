/*
 * Hashes and verifies passwords in libsodium's Argon2id string form, which carries its own salt
 * and costs. The library is initialised once per process before either call. An empty password is
 * stored as an empty text, and only an empty password matches an empty stored text.
 */
#include "firm/Passwords.h"

#include <sodium.h>
#include <stdexcept>

namespace firm {

namespace {
void ensureSodium()
{
    // The static is set on the first call only, so a failed sodium_init stays failed and every
    // later call throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium indisponible");
}
}  // namespace

QString hashPassword(const QString &password)
{
    if (password.isEmpty())
        return {};
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive costs: a login must answer at once on a modest workstation.
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("mémoire insuffisante pour le hachage du mot de passe");
    // The encoded string is plain ASCII, so Latin-1 keeps it byte for byte; verifyPassword turns
    // it back with toLatin1.
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return password.isEmpty();
    if (password.isEmpty())
        return false;
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

}  // namespace firm
