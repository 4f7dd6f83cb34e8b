#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "archives/Archives.h"
#include "firm/Session.h"
#include "store/Database.h"

#include <QTextStream>

namespace admin {

namespace {

struct Target {
    bool isClient = false;
    int client = 0;
    QString policy;
};

// The file a verb acts on: --client N or --policy P, exactly one.
QString targetError(const Arguments &a, Target *target)
{
    const bool client = a.has(QStringLiteral("--client"));
    const bool policy = a.has(QStringLiteral("--policy"));
    if (client == policy)
        return QStringLiteral("indiquez le client (--client N) ou la police (--policy P), l'un des deux.");
    if (client) {
        bool ok = false;
        target->client = a.value(QStringLiteral("--client")).trimmed().toInt(&ok);
        if (!ok || target->client <= 0)
            return QStringLiteral("numéro de client incorrect : « %1 ».").arg(a.value(QStringLiteral("--client")));
        target->isClient = true;
        return {};
    }
    target->policy = a.value(QStringLiteral("--policy")).trimmed();
    if (target->policy.isEmpty())
        return QStringLiteral("numéro de police vide.");
    return {};
}

int prepareVerb(const QStringList &arguments, const QString &flag, Arguments *a, Target *target)
{
    *a = parseArguments(arguments, {QStringLiteral("--client"), QStringLiteral("--policy")}, {flag});
    if (const QString e = firmFolderError(*a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    if (const QString e = targetError(*a, target); !e.isEmpty())
        return fail(e);
    return 0;
}

}  // namespace

// archive DOSSIER (--client N | --policy P) [--delete]: moves a client file (with its
// policies) or a policy file to the archives, as "Archiver le fichier actuel" does, or
// with --delete as "Supprimer l'enregistrement" does (archive type SUPPR).
int runArchive(const QStringList &arguments)
{
    Arguments a;
    Target target;
    if (const int code = prepareVerb(arguments, QStringLiteral("--delete"), &a, &target); code != 0)
        return code;
    const archives::ArchiveType type =
        a.has(QStringLiteral("--delete")) ? archives::ArchiveType::Deleted : archives::ArchiveType::Archived;
    store::Database db(a.dir);
    firm::logIn(db, firm::systemUser(firm::AccessLevel::Total, firm::AccessLevel::Total, firm::AccessLevel::None));
    if (target.isClient) {
        archives::ArchiverClient(db, target.client, type);
        out() << "Client " << target.client << (type == archives::ArchiveType::Deleted ? " supprimé" : " archivé")
              << " (archives, type " << archives::archiveTypeCode(type) << ")." << Qt::endl;
    } else {
        archives::ArchiverPolice(db, target.policy, type);
        out() << "Police " << target.policy << (type == archives::ArchiveType::Deleted ? " supprimée" : " archivée")
              << " (archives, type " << archives::archiveTypeCode(type) << ")." << Qt::endl;
    }
    return 0;
}

// unarchive DOSSIER (--client N | --policy P) [--renumber]: brings an archived client
// (with its archived policies) or policy back; with --renumber under a new number, which
// is required when the old one is held by a live file now.
int runUnarchive(const QStringList &arguments)
{
    Arguments a;
    Target target;
    if (const int code = prepareVerb(arguments, QStringLiteral("--renumber"), &a, &target); code != 0)
        return code;
    const bool renumber = a.has(QStringLiteral("--renumber"));
    store::Database db(a.dir);
    firm::logIn(db, firm::systemUser(firm::AccessLevel::Total, firm::AccessLevel::Total, firm::AccessLevel::None));
    if (target.isClient) {
        if (!renumber && archives::isLiveClient(db, target.client))
            return fail(QStringLiteral("%1 : ce numéro de client existe déjà ; relancez avec --renumber pour lui attribuer "
                                       "un nouveau numéro.")
                            .arg(target.client));
        const int number = archives::DesarchiverClient(db, target.client, renumber);
        out() << "Client " << target.client << " désarchivé";
        if (number != target.client)
            out() << " sous le numéro " << number;
        out() << "." << Qt::endl;
    } else {
        if (!renumber && archives::isLivePolicy(db, target.policy))
            return fail(QStringLiteral("%1 : ce numéro de police existe déjà ; relancez avec --renumber pour lui attribuer "
                                       "un nouveau numéro.")
                            .arg(target.policy));
        const QString number = archives::DesarchiverPolice(db, target.policy, renumber);
        out() << "Police " << target.policy << " désarchivée";
        if (number.compare(target.policy, Qt::CaseInsensitive) != 0)
            out() << " sous le numéro " << number;
        out() << "." << Qt::endl;
    }
    return 0;
}

}  // namespace admin
