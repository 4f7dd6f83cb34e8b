#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <functional>

// The maker's support: files sent to its FTP server, and the update published on its web
// server. Everything here runs on the caller's thread and blocks it.
namespace backup {

struct FtpTarget {
    QString host;
    int port = 21;
    QString user;
    QString password;   // never logged, never shown
};

// "2006-02-01_09-05-07_Copie_du_soir.bck": the moment, "_", the file name without its
// folder, every space of the whole name made "_".
QString remoteBackupName(const QString &localFile, const QDateTime &now);
// "2006-02-01_09-05-07.jpg"
QString remoteCaptureName(const QDateTime &now);

// Sends `size` bytes of `source` to the login's folder on the server under `remoteName`,
// appended to a file of that name if there is one. TLS is used whenever the server offers
// it (and its certificate must then be valid); active data connections are tried first,
// passive ones when the server cannot be reached back. `progress` gets the bytes sent and
// the total; false stops the transfer. Throws std::runtime_error carrying a French text
// (UTF-8) with the network library's reason.
void uploadToSupport(const FtpTarget &target, QIODevice &source, qint64 size, const QString &remoteName,
                     const std::function<bool(qint64 done, qint64 total)> &progress = {});

// The French text of a failure thrown by the functions here.
QString supportErrorText(const std::exception &e);

// Whether `published` ("3.0.1.10", blanks and line breaks around it ignored) is a greater
// version than `local`, comparing the numbers one by one; false for anything that is not
// a version.
bool isNewerVersion(const QString &published, const QString &local);

// The version the web server publishes at baseUrl + "maj.php"; empty on any failure
// (no connection, no data within `timeoutMs`, an HTTP error).
QString fetchPublishedVersion(const QString &baseUrl, int timeoutMs = 2000);

// Whether `signature` (64 bytes, or their base64 or hex text) is an Ed25519 signature of
// `data` by the key `publicKey` (32 bytes as base64 or hex text).
bool verifyUpdateSignature(const QByteArray &data, const QByteArray &signature, const QString &publicKey);

// Downloads baseUrl + "download.php" and its signature baseUrl + "download.sig", and
// keeps the installer at `destination` only when the signature verifies against
// `publicKey`; nothing is ever run. Returns the French reason of a failure, empty on
// success (the file is then in place, replacing an earlier one).
QString downloadVerifiedUpdate(const QString &baseUrl, const QString &publicKey, const QString &destination,
                               const std::function<bool(qint64 done, qint64 total)> &progress = {});

// Writes the section [FTP] of the settings file `iniPath` (IP, Port, User, Password) with
// owner-only permissions; all four or none. `port` is the text typed: a number from 1 to
// 65535 or the French reason it is refused. Returns the reason of a failure, empty on
// success.
QString saveFtpSettings(const QString &iniPath, const QString &host, const QString &port, const QString &user,
                        const QString &password, FtpTarget *applied = nullptr);

}  // namespace backup
