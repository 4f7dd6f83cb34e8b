#include "store/ServerSettings.h"

#include "store/DataRoot.h"
#include "store/IniFile.h"
#include "store/LockWait.h"
#include "store/StoreError.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// A whole number within [low, high] written in a settings file, or -1 when the key is
// empty; anything else is refused with the key named.
int boundedNumber(const IniFile &ini, const char16_t *key, int low, int high, const QString &where)
{
    // Surrounding spaces are dropped, so a key holding only spaces counts as empty and yields -1,
    // the "not set" value that lockWait and fromSection's port handling expect.
    const QString text = ini.value(u"Base", key).trimmed();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    // toInt fails on non-digits and on numbers beyond int; with low 0 and high 3600, "30" gives
    // 30, while "4000" or "abc" throws with the raw text and the file path in the message.
    const int n = text.toInt(&ok);
    if (!ok || n < low || n > high)
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Valeur incorrecte « %1 » pour %2= dans %3 : un nombre entier de %4 à %5 est "
                                        "attendu.")
                             .arg(text, QString::fromUtf16(key), where)
                             .arg(low)
                             .arg(high));
    return n;
}

// `where` is the file path and only appears in error messages. AttenteVerrous is read before the
// engine is looked at, so it applies to SQLite data roots too.
ServerSettings fromSection(const IniFile &ini, const QString &where)
{
    ServerSettings s;
    s.lockWait = boundedNumber(ini, u"AttenteVerrous", 0, 3600, where);
    const QString engine = ini.value(u"Base", u"Moteur").trimmed();
    // A missing Moteur key, or "sqlite" in any letter case, returns at once with host, port, name
    // and user left empty.
    if (engine.isEmpty() || engine.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return s;
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Moteur de base inconnu « %1 » dans %2 (SQLite ou PostgreSQL).").arg(engine, where));
    s.engine = ServerSettings::Engine::PostgreSQL;
    s.host = ini.value(u"Base", u"Hote").trimmed();
    // An empty Port gives -1 from boundedNumber, which max turns into 0, the field's value for
    // libpq's default port; a written Port must lie in 1..65535.
    s.port = std::max(0, boundedNumber(ini, u"Port", 1, 65535, where));
    s.name = ini.value(u"Base", u"Nom").trimmed();
    s.user = ini.value(u"Base", u"Utilisateur").trimmed();
    s.passwordFile = ini.value(u"Base", u"FichierMotDePasse").trimmed();
    // Nom is the only key PostgreSQL requires here; an empty Hote or Utilisateur is kept as empty.
    if (s.name.isEmpty())
        throw StoreError(StoreError::NoDatabase,
                         QStringLiteral("Le nom de la base PostgreSQL (Nom=) manque dans %1.").arg(where));
    return s;
}

}  // namespace

ServerSettings ServerSettings::read(const QString &dataRoot)
{
    const QString path = DataRoot::resolve(dataRoot, QString::fromLatin1(FileName));
    // A missing base.ini is not an error: default-constructed settings mean SQLite with the
    // default lock wait.
    if (!QFileInfo(path).isFile())
        return {};
    return fromIni(path);
}

ServerSettings ServerSettings::fromIni(const QString &iniPath)
{
    IniFile ini;
    // Unlike read, a file named explicitly must load, or NoDatabase is thrown.
    if (!ini.load(iniPath))
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible de lire %1.").arg(iniPath));
    return fromSection(ini, iniPath);
}

void ServerSettings::write(const QString &dataRoot) const
{
    IniFile ini;
    const QString section = QString::fromLatin1(Section);
    // Moteur is always written, but the server keys only for PostgreSQL, so SQLite settings leave
    // no host or name behind.
    ini.setValue(section, QStringLiteral("Moteur"), isServer() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    if (isServer()) {
        ini.setValue(section, QStringLiteral("Hote"), host);
        // Port 0 is written as an empty value, which fromSection reads back as 0.
        ini.setValue(section, QStringLiteral("Port"), port > 0 ? QString::number(port) : QString());
        ini.setValue(section, QStringLiteral("Nom"), name);
        ini.setValue(section, QStringLiteral("Utilisateur"), user);
        if (!passwordFile.isEmpty())
            ini.setValue(section, QStringLiteral("FichierMotDePasse"), passwordFile);
    }
    // The default lockWait of -1 leaves the key out, so reading the file back gives -1 again.
    if (lockWait >= 0)
        ini.setValue(section, QStringLiteral("AttenteVerrous"), QString::number(lockWait));
    const QString path = DataRoot::resolve(dataRoot, QString::fromLatin1(FileName));
    if (!ini.save(path, IniFile::Access::OwnerOnly))
        throw StoreError(StoreError::NoDatabase, QStringLiteral("Impossible d'écrire %1.").arg(path));
}

ServerSettings ServerSettings::fromUri(const QString &uri, QString *error)
{
    // Every refusal gives default (SQLite) settings and fills *error when the caller passed one;
    // success clears it.
    auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return ServerSettings{};
    };
    // StrictMode makes QUrl refuse malformed input instead of correcting it, so such an address
    // lands in the first refusal.
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return refuse(QStringLiteral("adresse de serveur incorrecte : « %1 » (postgresql://utilisateur@hote:port/base).")
                          .arg(uri));
    const QUrlQuery query(url);
    // A password is refused wherever it appears, in the user-info part or as a password= query
    // item.
    if (!url.password().isEmpty() || query.hasQueryItem(QStringLiteral("password")))
        return refuse(QStringLiteral("l'adresse du serveur ne doit pas contenir de mot de passe : mettez-le dans "
                                     "~/.pgpass ou dans le fichier de mot de passe (passfile=)."));
    ServerSettings s;
    s.engine = Engine::PostgreSQL;
    s.user = url.userName();
    s.host = url.host();
    // port(0) gives 0 when the address names no port, the field's value for libpq's default.
    s.port = url.port(0);
    // The path "/cabinet" gives the name "cabinet"; mid(1) drops the leading slash.
    s.name = url.path().mid(1);
    if (query.hasQueryItem(QStringLiteral("host")))
        s.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("port"))) {
        bool ok = false;
        s.port = query.queryItemValue(QStringLiteral("port")).toInt(&ok);
        // Only a port given as a query item is range-checked here; the authority's port is already
        // bounded by QUrl's parsing.
        if (!ok || s.port < 1 || s.port > 65535)
            return refuse(QStringLiteral("port incorrect : « %1 » (un nombre de 1 à 65535).")
                              .arg(query.queryItemValue(QStringLiteral("port"))));
    }
    if (query.hasQueryItem(QStringLiteral("dbname")))
        s.name = query.queryItemValue(QStringLiteral("dbname"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("user")))
        s.user = query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("passfile")))
        s.passwordFile = query.queryItemValue(QStringLiteral("passfile"), QUrl::FullyDecoded);
    // A name containing '/' means the path had more than one segment, such as "/a/b", and is
    // refused.
    if (s.name.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("nom de base incorrect : « %1 ».").arg(s.name));
    if (error)
        error->clear();
    return s;
}

QString ServerSettings::toUri() const
{
    // toUri is the inverse of fromUri; SQLite settings give an empty string and the password file
    // is never part of the address.
    if (!isServer())
        return {};
    const bool socket = host.startsWith(QLatin1Char('/'));
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += QString::fromLatin1(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    if (!socket) {
        text += host;
        if (port > 0)
            text += QLatin1Char(':') + QString::number(port);
    }
    text += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name));
    if (socket) {
        text += QStringLiteral("?host=") + QString::fromLatin1(QUrl::toPercentEncoding(host, "/"));
        if (port > 0)
            text += QStringLiteral("&port=") + QString::number(port);
    }
    return text;
}

QString ServerSettings::passwordFileProblem() const
{
    if (passwordFile.isEmpty())
        return {};
    struct stat st {};
    const QByteArray path = QFile::encodeName(passwordFile);
    // stat follows symbolic links, so a link to a regular file is judged by its target.
    if (::stat(path.constData(), &st) != 0)
        return QStringLiteral("Le fichier de mot de passe %1 est introuvable.").arg(passwordFile);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Le fichier de mot de passe %1 n'est pas un fichier.").arg(passwordFile);
    // The owner is compared with the effective user id of this process.
    if (st.st_uid != ::geteuid())
        return QStringLiteral("Le fichier de mot de passe %1 n'appartient pas à l'utilisateur courant.").arg(passwordFile);
    // Any group or other bit refuses the file, whether read, write or execute: 0600 and 0400 pass,
    // while 0640 does not.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("Le fichier de mot de passe %1 est lisible par d'autres utilisateurs : "
                              "ses droits doivent être 0600 ou 0400.")
            .arg(passwordFile);
    return {};
}

int ServerSettings::lockWaitSeconds() const
{
    bool ok = false;
    // ok stays false when the variable is unset or not a number. A negative value is ignored,
    // while ARDANE_LOCK_WAIT=0 overrides the file with 0.
    const int fromEnvironment = qEnvironmentVariableIntValue("ARDANE_LOCK_WAIT", &ok);
    if (ok && fromEnvironment >= 0)
        return fromEnvironment;
    return lockWait >= 0 ? lockWait : DefaultLockWaitSeconds;
}

ServerSettings ServerSettings::withName(const QString &databaseName) const
{
    ServerSettings s = *this;
    s.name = databaseName;
    return s;
}

}  // namespace store
