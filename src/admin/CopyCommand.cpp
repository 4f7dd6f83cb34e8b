#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "store/FirmCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace admin {

namespace {

// `path` with its existing part resolved (symbolic links, ".."), the rest appended as
// written: where a folder that does not exist yet would be created.
QString resolvedFolder(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    for (const QString &part : std::as_const(rest))
        resolved += QLatin1Char('/') + part;
    return QDir::cleanPath(resolved);
}

bool isWithin(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

}  // namespace

// ardo-admin copy SRC DEST [--server URI]: the whole firm SRC, on whichever engine it
// is, copied to DEST on SQLite, or on the PostgreSQL database of URI.
int runCopy(const QStringList &arguments)
{
    QStringList words;
    QString server;
    bool serverGiven = false;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--server")) {
            if (serverGiven)
                return fail(QStringLiteral("option --server donnée deux fois : indiquez-la une seule fois."));
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
                return fail(QStringLiteral("valeur manquante après l'option --server : indiquez l'adresse du serveur."));
            server = arguments.at(++i);
            serverGiven = true;
        } else if (arguments.at(i).startsWith(QLatin1String("--")))
            return fail(QStringLiteral("option inconnue : %1").arg(arguments.at(i)));
        else
            words << arguments.at(i);
    }
    if (words.size() != 2)
        return fail(QStringLiteral("indiquez le dossier du cabinet à copier et celui de la copie.\n") + usage());
    store::ServerSettings settings;
    if (!server.isEmpty()) {
        QString error;
        settings = store::ServerSettings::fromUri(server, &error);
        if (!error.isEmpty())
            return fail(error);
        if (settings.name.isEmpty())
            return fail(QStringLiteral("l'adresse du serveur doit nommer la base : postgresql://utilisateur@hote:port/base."));
    }
    if (const QString e = notAFirmError(words.at(0)); !e.isEmpty())
        return fail(e);
    // A copy inside its own source would copy itself again and again.
    const QString source = resolvedFolder(words.at(0));
    const QString destination = resolvedFolder(words.at(1));
    if (isWithin(destination, source) || isWithin(source, destination))
        return fail(QStringLiteral("la copie et le cabinet copié ne peuvent pas être l'un dans l'autre : choisissez "
                                   "pour la copie un dossier hors de %1. Rien n'a été copié.")
                        .arg(QDir::toNativeSeparators(words.at(0))));
    const qint64 rows = store::copyFirm(words.at(0), words.at(1), settings);
    out() << "Cabinet copié dans " << QDir::toNativeSeparators(QFileInfo(words.at(1)).absoluteFilePath())
          << (settings.isServer() ? QStringLiteral(" (base PostgreSQL %1)").arg(settings.name) : QString()) << " : " << rows
          << " ligne(s)." << Qt::endl;
    return 0;
}

}  // namespace admin
