#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "store/FirmCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace admin {

// ardo-admin copy SRC DEST [--server URI]: the whole firm SRC, on whichever engine it
// is, copied to DEST on SQLite, or on the PostgreSQL database of URI.
int runCopy(const QStringList &arguments)
{
    QStringList words;
    QString server;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--server")) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("indiquez l'adresse du serveur après --server."));
            server = arguments.at(++i);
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
    if (!QFileInfo(words.at(0)).isDir())
        return fail(folderNotFound.arg(words.at(0)));
    const qint64 rows = store::copyFirm(words.at(0), words.at(1), settings);
    out() << "Cabinet copié dans " << QDir::toNativeSeparators(QFileInfo(words.at(1)).absoluteFilePath())
          << (settings.isServer() ? QStringLiteral(" (base PostgreSQL %1)").arg(settings.name) : QString()) << " : " << rows
          << " ligne(s)." << Qt::endl;
    return 0;
}

}  // namespace admin
