/*
 * Talks to the support servers with libcurl and checks updates with libsodium. Easy owns one curl
 * handle set up the same way for every transfer; httpGet downloads into memory for the version
 * check and the update, and uploadToSupport appends a file to an FTP server, trying active and
 * then passive mode. A downloaded installer is written to disk only after its Ed25519 detached
 * signature checks against the configured public key. The rest builds remote names, compares
 * version numbers and saves the FTP settings to an ini file.
 */
#include "backup/RemoteSupport.h"

#include "store/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace backup {

namespace {

[[noreturn]] void failWith(const QString &text) { throw std::runtime_error(text.toStdString()); }

void initialiseCurl()
{
    // curl_global_init must run once per process before any handle; call_once also covers threads
    // that create handles at the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Easy {
    CURL *handle = nullptr;
    // curl fills this buffer with the details of a failed transfer; reason prefers them and
    // otherwise falls back to the generic text of the code.
    char error[CURL_ERROR_SIZE] = {};
    Easy()
    {
        initialiseCurl();
        handle = curl_easy_init();
        if (!handle)
            failWith(QStringLiteral("Bibliothèque réseau indisponible."));
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
        // Without NOSIGNAL, curl may use signals for its timeouts, which is unusable outside the
        // main thread.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_PROXY, "");   // no proxy, as the settings say
    }
    ~Easy() { curl_easy_cleanup(handle); }
    QString reason(CURLcode code) const
    {
        return error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
    }
};

struct Transfer {
    // Shared with the callbacks through the user pointer; it lives on the caller's stack, so it
    // outlives curl_easy_perform.
    QIODevice *source = nullptr;
    const std::function<bool(qint64, qint64)> *progress = nullptr;
    qint64 total = 0;
    bool readFailed = false;
};

size_t readSource(char *buffer, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    // A return of 0 tells curl the upload is complete. A read error aborts it, and the flag lets
    // the caller report the read rather than a network error.
    const qint64 n = t->source->read(buffer, qint64(size * count));
    if (n < 0) {
        t->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(n);
}

int reportProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto *t = static_cast<Transfer *>(user);
    // A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. An absent or empty callback
    // never stops the transfer. The bytes sent are reported against the size given for the upload.
    if (t->progress && *t->progress && !(*t->progress)(qint64(sent), t->total))
        return 1;
    return 0;
}

size_t collect(char *data, size_t size, size_t count, void *user)
{
    auto *body = static_cast<QByteArray *>(user);
    // An answer of more than 512 MB is no installer of ours.
    if (body->size() + qsizetype(size * count) > (qsizetype(1) << 29))
        return 0;
    body->append(data, qsizetype(size * count));
    return size * count;
}

// GET of `url` into *body; false on any failure (HTTP errors included).
bool httpGet(const QString &url, QByteArray *body, long lowSpeedSeconds, int timeoutMs,
             const std::function<bool(qint64, qint64)> *progress = nullptr)
{
    Easy easy;
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(easy.handle, CURLOPT_URL, u.constData());
    // FAILONERROR turns an HTTP status of 400 or more into a failure. Redirects are followed at
    // most five times, and only to http or https.
    curl_easy_setopt(easy.handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy.handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, body);
    // A timeout of 0 sets no overall limit; the low-speed rule still aborts after lowSpeedSeconds
    // below 1 byte per second.
    if (timeoutMs > 0)
        curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
    Transfer t;
    t.progress = progress;
    if (progress) {
        curl_easy_setopt(easy.handle, CURLOPT_NOPROGRESS, 0L);
        // The unary plus makes the lambda a plain function pointer that curl can call. It reports
        // the bytes received against the expected total, which curl gives as 0 while that total is
        // unknown.
        curl_easy_setopt(easy.handle, CURLOPT_XFERINFOFUNCTION,
                         +[](void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
                             auto *tr = static_cast<Transfer *>(user);
                             return tr->progress && *tr->progress && !(*tr->progress)(qint64(now), qint64(total)) ? 1 : 0;
                         });
        curl_easy_setopt(easy.handle, CURLOPT_XFERINFODATA, &t);
    }
    return curl_easy_perform(easy.handle) == CURLE_OK;
}

QByteArray decodeKey(const QString &text, qsizetype size)
{
    const QByteArray t = text.trimmed().toLatin1();
    QByteArray raw = QByteArray::fromHex(t);
    // Hex is accepted only at the exact size and when it re-encodes to the same text, which
    // refuses the stray characters fromHex skips; a 32-byte key needs 64 hex digits. Then strict
    // base64 is tried, and neither gives an empty result.
    if (raw.size() == size && raw.toHex() == t.toLower())
        return raw;
    const auto b64 = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (b64 && b64.decoded.size() == size)
        return b64.decoded;
    return {};
}

QList<int> versionNumbers(const QString &text)
{
    QList<int> numbers;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    for (const QString &part : t.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // Each part must start with a digit, so "+1", "-1" and an empty part as in "1..2" all make
        // the version unreadable; "5.00" gives [5, 0].
        if (!ok || n < 0 || part.isEmpty() || !part.at(0).isDigit())
            return {};
        numbers << n;
    }
    return numbers;
}

}  // namespace

QString remoteBackupName(const QString &localFile, const QDateTime &now)
{
    QString name = now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QLatin1Char('_') + QFileInfo(localFile).fileName();
    // The local file name follows a timestamp that has a fixed width down to the second, and
    // spaces become underscores.
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString remoteCaptureName(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".jpg");
}

QString supportErrorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

void uploadToSupport(const FtpTarget &target, QIODevice &source, qint64 size, const QString &remoteName,
                     const std::function<bool(qint64, qint64)> &progress)
{
    // The host and the name are checked before any connection is made.
    if (target.host.trimmed().isEmpty())
        failWith(QStringLiteral("Aucun serveur FTP n'est indiqué (Options du FTP)."));
    if (remoteName.contains(QLatin1Char('/')) || remoteName.contains(QLatin1Char('\\')) || remoteName.isEmpty())
        failWith(QStringLiteral("Nom de fichier distant incorrect : %1").arg(remoteName));
    // The start is kept so that the passive attempt can resend from the same place.
    const qint64 start = source.pos();
    // Active mode first; when the server cannot connect back, passive mode.
    for (const bool active : {true, false}) {
        Easy easy;
        QUrl url;
        url.setScheme(QStringLiteral("ftp"));
        url.setHost(target.host.trimmed());
        url.setPort(target.port);
        url.setPath(QLatin1Char('/') + remoteName);
        const QByteArray u = url.toEncoded();
        const QByteArray user = target.user.toUtf8();
        const QByteArray password = target.password.toUtf8();
        curl_easy_setopt(easy.handle, CURLOPT_URL, u.constData());
        curl_easy_setopt(easy.handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy.handle, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(easy.handle, CURLOPT_PROTOCOLS_STR, "ftp");
        // TLS is used when the server offers it, and plain FTP otherwise. APPEND adds the data to
        // any remote file of that name, and TRANSFERTEXT 0 keeps the bytes unchanged.
        curl_easy_setopt(easy.handle, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(easy.handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy.handle, CURLOPT_APPEND, 1L);
        curl_easy_setopt(easy.handle, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(easy.handle, CURLOPT_CONNECTTIMEOUT, 30L);
        // In active mode, the server has 5 seconds to connect back before the passive attempt.
        curl_easy_setopt(easy.handle, CURLOPT_ACCEPTTIMEOUT_MS, 5000L);
        curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_TIME, 60L);
        if (active)
            curl_easy_setopt(easy.handle, CURLOPT_FTPPORT, "-");
        // The size is announced to curl and compared, once the upload succeeds, with the bytes
        // curl reports as sent.
        curl_easy_setopt(easy.handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        Transfer t;
        t.source = &source;
        t.progress = &progress;
        t.total = size;
        curl_easy_setopt(easy.handle, CURLOPT_READFUNCTION, readSource);
        curl_easy_setopt(easy.handle, CURLOPT_READDATA, &t);
        curl_easy_setopt(easy.handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy.handle, CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(easy.handle, CURLOPT_XFERINFODATA, &t);
        const CURLcode rc = curl_easy_perform(easy.handle);
        if (rc == CURLE_OK) {
            curl_off_t sent = 0;
            curl_easy_getinfo(easy.handle, CURLINFO_SIZE_UPLOAD_T, &sent);
            if (qint64(sent) != size)
                failWith(QStringLiteral("Envoi incomplet : %1 octet(s) sur %2.").arg(qint64(sent)).arg(size));
            return;
        }
        if (active && (rc == CURLE_FTP_PORT_FAILED || rc == CURLE_FTP_ACCEPT_FAILED || rc == CURLE_FTP_ACCEPT_TIMEOUT)) {
            // Nothing was appended: the data connection never opened.
            source.seek(start);
            continue;
        }
        // The causes are tested in order: a cancel by the progress callback, then a failed read of
        // the source, then refused credentials, then any other error.
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            failWith(QStringLiteral("Envoi interrompu."));
        if (t.readFailed)
            failWith(QStringLiteral("Lecture du fichier à envoyer impossible : %1").arg(source.errorString()));
        if (rc == CURLE_LOGIN_DENIED)
            failWith(QStringLiteral("Connexion au serveur FTP refusée : nom d'utilisateur ou mot de passe incorrect (%1).")
                         .arg(easy.reason(rc)));
        failWith(QStringLiteral("Envoi au serveur FTP impossible : %1").arg(easy.reason(rc)));
    }
}

bool isNewerVersion(const QString &published, const QString &local)
{
    const QList<int> p = versionNumbers(published);
    const QList<int> l = versionNumbers(local);
    if (p.isEmpty() || l.isEmpty())
        return false;
    // Missing parts count as 0: "5.0" against "5" is not newer, and "5.1" against "5.0.9" is.
    for (qsizetype i = 0; i < std::max(p.size(), l.size()); ++i) {
        const int a = p.value(i, 0);
        const int b = l.value(i, 0);
        if (a != b)
            return a > b;
    }
    return false;
}

QString fetchPublishedVersion(const QString &baseUrl, int timeoutMs)
{
    QByteArray body;
    // The server gets a 1-second low-speed limit. An answer over 64 bytes, like any failure, gives
    // an empty version.
    if (!httpGet(baseUrl + QStringLiteral("maj.php"), &body, 1, timeoutMs))
        return {};
    if (body.size() > 64)
        return {};
    return QString::fromLatin1(body).trimmed();
}

bool verifyUpdateSignature(const QByteArray &data, const QByteArray &signature, const QString &publicKey)
{
    // sodium_init returns 1 when already initialised and a negative value only on failure.
    if (sodium_init() < 0)
        return false;
    const QByteArray key = decodeKey(publicKey, crypto_sign_PUBLICKEYBYTES);
    // A signature of exactly crypto_sign_BYTES (64) is taken as raw bytes; any other length is
    // decoded as hex or base64 text.
    QByteArray sig = signature.size() == crypto_sign_BYTES ? signature
                                                            : decodeKey(QString::fromLatin1(signature), crypto_sign_BYTES);
    if (key.size() != crypto_sign_PUBLICKEYBYTES || sig.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.constData()),
                                       reinterpret_cast<const unsigned char *>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData()))
           == 0;
}

QString downloadVerifiedUpdate(const QString &baseUrl, const QString &publicKey, const QString &destination,
                               const std::function<bool(qint64, qint64)> &progress)
{
    // The key is checked first, so nothing is downloaded without a usable one.
    if (decodeKey(publicKey, crypto_sign_PUBLICKEYBYTES).isEmpty())
        return QStringLiteral("Aucune clé publique valable n'est indiquée pour vérifier les mises à jour.");
    QByteArray installer, signature;
    // The installer has no overall time limit, only the 30-second low-speed rule; the signature
    // also gets a 30-second total limit.
    if (!httpGet(baseUrl + QStringLiteral("download.php"), &installer, 30, 0, progress ? &progress : nullptr))
        return QStringLiteral("Téléchargement de la mise à jour impossible.");
    if (!httpGet(baseUrl + QStringLiteral("download.sig"), &signature, 30, 30000))
        return QStringLiteral("Signature de la mise à jour introuvable : mise à jour refusée.");
    if (!verifyUpdateSignature(installer, signature.trimmed(), publicKey))
        return QStringLiteral("La signature de la mise à jour ne correspond pas : mise à jour refusée.");
    // QSaveFile writes to a temporary file and commit renames it, so the destination never holds a
    // partial installer.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly) || file.write(installer) != installer.size() || !file.commit())
        return QStringLiteral("Impossible d'écrire %1 : %2").arg(destination, file.errorString());
    return {};
}

QString saveFtpSettings(const QString &iniPath, const QString &host, const QString &port, const QString &user,
                        const QString &password, FtpTarget *applied)
{
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    // The port is checked before the ini file is touched.
    if (!ok || number < 1 || number > 65535)
        return QStringLiteral("« %1 » n'est pas un numéro de port valide (1 à 65535).").arg(port);
    store::IniFile ini;
    // An existing file is loaded so that its other sections survive; a missing one starts empty.
    if (QFileInfo::exists(iniPath) && !ini.load(iniPath))
        return QStringLiteral("Impossible de lire %1.").arg(iniPath);
    const QString section = QStringLiteral("FTP");
    // Each setValue may refuse its value; the first refusal stops the save and leaves the file on
    // disk unchanged.
    if (!ini.setValue(section, QStringLiteral("IP"), host.trimmed())
        || !ini.setValue(section, QStringLiteral("Port"), QString::number(number))
        || !ini.setValue(section, QStringLiteral("User"), user) || !ini.setValue(section, QStringLiteral("Password"), password))
        return QStringLiteral("Ces valeurs ne peuvent pas être enregistrées (retour à la ligne interdit).");
    // The file now holds a secret: the owner alone reads it.
    if (!ini.save(iniPath, store::IniFile::Access::OwnerOnly))
        return QStringLiteral("Impossible d'écrire %1.").arg(iniPath);
    // The values are handed back only after the file has been saved.
    if (applied)
        *applied = {host.trimmed(), number, user, password};
    return {};
}

}  // namespace backup
