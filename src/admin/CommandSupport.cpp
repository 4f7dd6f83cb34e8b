/*
 * Holds the helpers every ardo-admin verb shares: the two output streams kept for the whole
 * process, the fail exit path, the usage text, a reader for a verb's words, and checks on the firm
 * folder, the output file and typed dates. A verb calls parseArguments first, then
 * firmFolderError, which reports any parse error before it looks at the folder, then the more
 * specific checks. It returns fail(...) on the first French reason it gets. Faults come back as
 * French text; the one exception caught here is a StoreError, which notAFirmError turns into its
 * text.
 */
#include "admin/CommandSupport.h"

#include "store/Catalogue.h"
#include "store/DataRoot.h"
#include "store/ServerSettings.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace admin {

QTextStream &err()
{
    // A function-local static, so one stream is built on first use and shared by every caller for
    // the rest of the run; out() does the same for standard output.
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

int fail(const QString &message)
{
    // Qt::endl flushes, so the message is written before the caller returns the exit code.
    err() << "ardo-admin : " << message << Qt::endl;
    return 1;
}

// Printed in full after a missing-folder message and returned by usage().
const char *usageText =
    "Usage :\n"
    "  ardo-admin init DOSSIER [--admin NOM] [--server URI]\n"
    "                                            crée un cabinet vide (mot de passe demandé) ; avec --server,\n"
    "                                            ses tables dans la base PostgreSQL postgresql://utilisateur@hote:port/base\n"
    "  ardo-admin check DOSSIER                  contrôle tables, index et fichiers\n"
    "  ardo-admin copy SOURCE DESTINATION [--server URI]\n"
    "                                            copie tout un cabinet (tables et fichiers) vers SQLite, ou vers\n"
    "                                            la base PostgreSQL vide de URI\n"
    "  ardo-admin demo DOSSIER [--clients N]     remplit un cabinet de démonstration\n"
    "  ardo-admin check-books DOSSIER            contrôle l'équilibre et les totaux de la comptabilité\n"
    "  ardo-admin export-journal DOSSIER --format hledger [--from D] [--to D] [--output FICHIER]\n"
    "                                            écrit les écritures en journal texte (dates jj/mm/aaaa ou aaaa-mm-jj)\n"
    "  ardo-admin report DOSSIER NOM [--from D] [--to D] [--option valeur | option=valeur ...]\n"
    "                    (--pdf FICHIER | --csv FICHIER)\n"
    "                                            imprime un état en PDF ou écrit ses lignes en CSV (sans NOM : la liste des états)\n"
    "  ardo-admin receipt DOSSIER --policy P [--due D] [--validate]\n"
    "                                            émet une quittance au comptant avec les valeurs proposées\n"
    "  ardo-admin settle DOSSIER --client N --amount A --means M --journal J [--date D]\n"
    "                    [--paid R1,R2,...] [--share R3,...] [--deposits D1,...]\n"
    "                    [--excess acompte|profit] [--accept-loss]\n"
    "                                            enregistre un règlement comme l'écran des règlements\n"
    "  ardo-admin statement DOSSIER --company CODE --bank COMPTE --cheque NUMERO [--until D] [--pdf FICHIER]\n"
    "                                            règle à la compagnie ses quittances réglées jusqu'à la date, par un chèque\n"
    "  ardo-admin deposit-slip DOSSIER --account COMPTE [--pdf FICHIER] [--validate]\n"
    "                                            imprime la remise des chèques (ou espèces) du compte, et la valide\n"
    "  ardo-admin term DOSSIER prepare --month MM/AAAA [--companies C1,C2] [--reinit]\n"
    "                                            prépare (ou enrichit, ou avec --reinit remplace) le quittancement terme\n"
    "  ardo-admin term DOSSIER validate --month MM/AAAA [--companies C1,C2] [--all]\n"
    "                    [--not-entrusted maj|maj-h|ignorer]\n"
    "                                            émet les quittances des lignes cochées (toutes avec --all)\n"
    "  ardo-admin term DOSSIER import --month MM/AAAA --desc NOM --file FICHIER\n"
    "                                            importe le fichier terme d'une compagnie (description desc/NOM.ini)\n"
    "                                            dans le quittancement du mois\n"
    "  ardo-admin due-notices DOSSIER --from JJ/MM/AAAA --to JJ/MM/AAAA [--reminder] [--template NOM]\n"
    "                    [--output FICHIER] [--pdf]\n"
    "                                            avis d'échéance des quittances de la période (avec --reminder :\n"
    "                                            rappel, quittances confiées terme et comptant), un par client dans un\n"
    "                                            seul document ; chaque avis classé dans les courriers du client\n"
    "  ardo-admin close-year DOSSIER --year AAAA clôture l'année (copie vérifiée, reports à nouveau, résultat)\n"
    "  ardo-admin fec DOSSIER --year AAAA [--output FICHIER] [--siren NNNNNNNNN]\n"
    "                                            écrit le fichier des écritures comptables (FEC) de l'année\n"
    "  ardo-admin backup DOSSIER --kind tables|archives|courriers [--output FICHIER]\n"
    "                                            sauvegarde les tables, les archives ou les courriers (par défaut\n"
    "                                            dans Sauvegardes/Tables_aaaa-mm-jj.bck), relue avant de remplacer\n"
    "  ardo-admin verify FICHIER                 relit une sauvegarde : chaque bloc, chaque taille et empreinte\n"
    "  ardo-admin list FICHIER                   liste le titre et les fichiers d'une sauvegarde\n"
    "  ardo-admin restore FICHIER DOSSIER [--yes]\n"
    "                                            restaure une sauvegarde dans le cabinet (confirmation demandée,\n"
    "                                            --yes hors terminal) ; les données remplacées sont gardées à côté\n"
    "  ardo-admin archive DOSSIER (--client N | --policy P) [--delete]\n"
    "                                            archive un client (avec ses polices) ou une police ; avec --delete,\n"
    "                                            la supprime (archivée avec le type SUPPR)\n"
    "  ardo-admin unarchive DOSSIER (--client N | --policy P) [--renumber]\n"
    "                                            désarchive un client (avec ses polices) ou une police ; avec\n"
    "                                            --renumber, sous un nouveau numéro\n"
    "  ardo-admin letter DOSSIER --template NOM (--client N | --policy P | --claim S) [--output FICHIER] [--pdf]\n"
    "                                            fusionne la maquette avec le client, la police ou le sinistre et\n"
    "                                            classe le courrier du client ; --output en écrit une copie, --pdf\n"
    "                                            la convertit en PDF (LibreOffice)\n"
    "  ardo-admin who DOSSIER                    liste les programmes connectés au cabinet (tous les postes)\n"
    "  ardo-admin compact DOSSIER                compacte toutes les bases (personne d'autre ne doit être connecté)\n"
    "  ardo-admin rebuild DOSSIER [--table BASE.TABLE | --all]\n"
    "                                            reconstruit les tables endommagées (ou celle indiquée, ou toutes) ;\n"
    "                                            l'original est gardé sous bck_..., les lignes rejetées à part\n"
    "  ardo-admin import-paradox ANCIEN DOSSIER  importe les tables Paradox d'un ancien cabinet dans un cabinet\n"
    "                                            vide créé par init, avec les courriers et modèles\n";

QString usage() { return QString::fromUtf8(usageText); }

Arguments parseArguments(const QStringList &words, const QStringList &valueOptions, const QStringList &flags)
{
    Arguments a;
    // The loop stops at the first error, so error holds only the first fault found.
    for (int i = 0; i < words.size() && a.error.isEmpty(); ++i) {
        const QString w = words.at(i);
        // An option named in both lists counts as taking a value, because takesValue is tested
        // first.
        const bool takesValue = valueOptions.contains(w);
        if (takesValue || flags.contains(w)) {
            // Taking the last of two values would run the command on an answer the user
            // may not have meant.
            if (a.options.contains(w)) {
                a.error = QStringLiteral("option %1 donnée deux fois : indiquez-la une seule fois.").arg(w);
            } else if (!takesValue) {
                a.options.insert(w, QString());
            } else if (i + 1 >= words.size() || words.at(i + 1).startsWith(QLatin1String("--"))) {
                a.error = QStringLiteral("valeur manquante après l'option %1.").arg(w);
            } else {
                // The pre-increment consumes the value so the loop does not read it again as the
                // folder.
                a.options.insert(w, words.at(++i));
            }
        } else if (w.startsWith(QLatin1String("--")))
            a.error = QStringLiteral("option inconnue : %1").arg(w);
        else if (a.dir.isEmpty())
            a.dir = w;
        else
            a.error = QStringLiteral("argument en trop : %1").arg(w);
    }
    return a;
}

QString firmFolderError(const Arguments &a, const QString &missingFolder, const QString &notFound)
{
    // A parse error comes before any folder check, so a verb needs only this one call after
    // parseArguments.
    if (!a.error.isEmpty())
        return a.error;
    // The missing-folder message is followed by the whole usage text.
    if (a.dir.isEmpty())
        return missingFolder + QLatin1Char('\n') + QString::fromUtf8(usageText);
    if (!QFileInfo(a.dir).isDir())
        return notFound.arg(a.dir);
    // The folder exists, so the remaining question is whether it holds a firm.
    return notAFirmError(a.dir);
}

// Also used by notAFirmError, and passed by verbs as their notFound text.
const QString folderNotFound = QStringLiteral("le dossier %1 est introuvable.");

QString notAFirmError(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return folderNotFound.arg(folder);
    // Opening a SQLite firm creates its connection file: a folder that holds no database
    // of a firm is refused before it is opened.
    try {
        // A firm whose tables live on a server is accepted from its settings alone; settings that
        // cannot be read give the StoreError's text.
        if (store::ServerSettings::read(folder).isServer())
            return {};
    } catch (const store::StoreError &e) {
        return e.text();
    }
    // Otherwise at least one catalogue database file must exist in the folder.
    for (const QString &alias : store::Catalogue::instance().databases())
        if (QFileInfo(store::DataRoot::databaseFile(folder, alias)).isFile())
            return {};
    return QStringLiteral("le dossier %1 n'est pas un cabinet (il n'a aucune table) : créez d'abord le cabinet avec "
                          "« ardo-admin init ».")
        .arg(QDir::toNativeSeparators(folder));
}

namespace {

// The file that writing `path` replaces: its folder resolved, then, while the name is a
// symbolic link, the link followed. Empty when the folder does not exist.
QString resolvedOutput(const QString &path)
{
    // The path is made absolute and cleaned first, so ".." parts are gone before any link is
    // followed.
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // At most 40 links are followed; a longer chain or a loop gives empty, which callers treat as
    // an unwritable path.
    for (int hop = 0; hop < 40; ++hop) {
        // canonicalFilePath resolves links in the folder itself and is empty when the folder does
        // not exist.
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            return {};
        const QFileInfo here(folder + QLatin1Char('/') + info.fileName());
        // A file that does not exist yet is not a link, so the path it would have is returned.
        if (!here.isSymLink())
            return here.absoluteFilePath();
        // The link target becomes the new path, and the next turn resolves its folder in the same
        // way.
        info = QFileInfo(here.symLinkTarget());
    }
    return {};
}

bool isInside(const QString &path, const QString &folder)
{
    // The added slash keeps "/x/tables2" from counting as inside "/x/tables"; an empty folder, one
    // that does not exist, contains nothing.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

}  // namespace

QString outputFileError(const QString &output, const QString &dataRoot)
{
    if (QFileInfo(output).isDir())
        return QStringLiteral("%1 est un dossier : indiquez le fichier à écrire.").arg(output);
    const QString target = resolvedOutput(output);
    if (target.isEmpty())
        return QStringLiteral("impossible d'écrire %1 : son dossier est introuvable.").arg(output);
    const QString refusal =
        QStringLiteral("le fichier %1 est dans les tables ou les archives du cabinet : choisissez un fichier hors de "
                       "ses dossiers « tables » et « archives ». Rien n'a été écrit.")
            .arg(output);
    // The root is made canonical so the folders built from it compare with the resolved target.
    const QString root = QFileInfo(dataRoot).canonicalFilePath();
    for (const char *folder : {"tables", "archives"})
        if (isInside(target, QFileInfo(store::DataRoot::resolve(root, QLatin1String(folder))).canonicalFilePath()))
            return refusal;
    // A database registered outside those folders, with its journal files.
    store::AliasMap aliases;
    aliases.registerAllAliases(root);
    for (const QString &alias : aliases.names()) {
        const QString file = resolvedOutput(store::DataRoot::databaseFile(root, alias));
        // The "-" suffix also matches files named after a database file plus a suffix, such as
        // SQLite's "-wal", "-shm" and "-journal".
        if (!file.isEmpty() && (target == file || target.startsWith(file + QLatin1Char('-'))))
            return refusal;
    }
    return {};
}

int reportFaults(const QStringList &faults, const QString &faultSummary, const QString &soundText)
{
    // The fault lines are only buffered; the Qt::endl after the summary flushes them.
    for (const QString &f : faults)
        out() << f << "\n";
    if (!faults.isEmpty()) {
        // The count comes before the summary text, so three faults print "3" followed by
        // faultSummary.
        out() << faults.size() << faultSummary << Qt::endl;
        return 1;
    }
    out() << soundText << Qt::endl;
    return 0;
}

QDate typedDate(const QString &text)
{
    // The static patterns are compiled once and anchored, so the whole trimmed text must match one
    // of them.
    static const QRegularExpression french(QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4})$"));
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const QString t = text.trimmed();
    QDate d;
    // A date that does not exist, such as 31/02/2024, gives an invalid QDate and is refused by the
    // range check below.
    if (const QRegularExpressionMatch m = french.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const QRegularExpressionMatch i = iso.match(t); i.hasMatch())
        d = QDate(i.captured(1).toInt(), i.captured(2).toInt(), i.captured(3).toInt());
    // Years outside 1900 to 2199 are refused too: "01/01/1899" gives an invalid date.
    if (!d.isValid() || d.year() < 1900 || d.year() > 2199)
        return {};
    return d;
}

QString dateOptionError(const Arguments &a, const QString &option, QDate *date)
{
    // An absent option leaves *date as it was and gives no error, so the caller's default stays.
    if (!a.has(option))
        return {};
    *date = typedDate(a.value(option));
    if (date->isValid())
        return {};
    return QStringLiteral("date incorrecte : %1 (jj/mm/aaaa ou aaaa-mm-jj, année de 1900 à 2199).").arg(a.value(option));
}

}  // namespace admin
