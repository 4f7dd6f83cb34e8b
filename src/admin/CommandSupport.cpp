#include "admin/CommandSupport.h"

#include <QTextStream>

namespace admin {

QTextStream &err()
{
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
    err() << "ardo-admin : " << message << Qt::endl;
    return 1;
}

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
    "  ardo-admin report DOSSIER NOM [--from D] [--to D] --pdf FICHIER\n"
    "                                            imprime un état en PDF (sans NOM : la liste des états)\n"
    "  ardo-admin receipt DOSSIER --policy P [--due D] [--validate]\n"
    "                                            émet une quittance au comptant avec les valeurs proposées\n"
    "  ardo-admin settle DOSSIER --client N --amount A --means M --journal J [--date D]\n"
    "                    [--paid R1,R2,...] [--share R3,...] [--deposits D1,...]\n"
    "                    [--excess acompte|profit] [--accept-loss]\n"
    "                                            enregistre un règlement comme l'écran des règlements\n";

QString usage() { return QString::fromUtf8(usageText); }

Arguments parseArguments(const QStringList &words, const QStringList &valueOptions, const QStringList &flags)
{
    Arguments a;
    for (int i = 0; i < words.size() && a.error.isEmpty(); ++i) {
        const QString w = words.at(i);
        if (valueOptions.contains(w) && i + 1 < words.size())
            a.options.insert(w, words.at(++i));
        else if (flags.contains(w))
            a.options.insert(w, QString());
        else if (w.startsWith(QLatin1String("--")))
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
    if (!a.error.isEmpty())
        return a.error;
    if (a.dir.isEmpty())
        return missingFolder + QLatin1Char('\n') + QString::fromUtf8(usageText);
    if (!QFileInfo(a.dir).isDir())
        return notFound.arg(a.dir);
    return {};
}

const QString folderNotFound = QStringLiteral("le dossier %1 est introuvable.");

int reportFaults(const QStringList &faults, const QString &faultSummary, const QString &soundText)
{
    for (const QString &f : faults)
        out() << f << "\n";
    if (!faults.isEmpty()) {
        out() << faults.size() << faultSummary << Qt::endl;
        return 1;
    }
    out() << soundText << Qt::endl;
    return 0;
}

QDate typedDate(const QString &text)
{
    QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(text, Qt::ISODate);
    return d;
}

}  // namespace admin
