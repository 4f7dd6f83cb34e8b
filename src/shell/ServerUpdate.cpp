/*
 * Implements the check against the web server: the constructor trims the address and key,
 * isUpdateAvailable() fetches the published version within checkTimeoutMs and compares it with the
 * local one, and downloadAndStart() needs a public key, storing any failure text in m_failure
 * (empty on success).
 */
#include "shell/ServerUpdate.h"

#include "backup/RemoteSupport.h"

#include <QDir>

namespace shell {

ServerUpdate::ServerUpdate(const QString &address, const QString &publicKey, const QString &programFolder,
                           const QString &localVersion)
    : m_address(address.trimmed()), m_publicKey(publicKey.trimmed()), m_programFolder(programFolder),
      m_localVersion(localVersion)
{
    // The trailing slash is added only once; an empty address stays empty, so isUpdateAvailable()
    // answers false.
    if (!m_address.isEmpty() && !m_address.endsWith(QLatin1Char('/')))
        m_address += QLatin1Char('/');
}

bool ServerUpdate::isUpdateAvailable()
{
    if (m_address.isEmpty())
        return false;
    return backup::isNewerVersion(backup::fetchPublishedVersion(m_address, checkTimeoutMs), m_localVersion);
}

QString ServerUpdate::packagePath() const { return QDir(m_programFolder).filePath(QStringLiteral("maj.deb")); }

bool ServerUpdate::downloadAndStart()
{
    if (m_publicKey.isEmpty()) {
        m_failure = QStringLiteral("Aucune clé publique de mise à jour n'est définie ([MiseAJour] CleePublique).");
        return false;
    }
    // The download reports through the public progress callback, which can stop it.
    m_failure = backup::downloadVerifiedUpdate(m_address, m_publicKey, packagePath(), progress);
    return m_failure.isEmpty();
}

QString ServerUpdate::doneMessage() const
{
    return QStringLiteral("La mise à jour a été téléchargée et sa signature vérifiée :\n%1\n"
                          "Installez-la avec l'outil de paquets du système, puis relancez Ardane.")
        .arg(QDir::toNativeSeparators(packagePath()));
}

}
