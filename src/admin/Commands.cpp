#include "admin/Commands.h"

#include "admin/Demo.h"
#include "ledger/BookCheck.h"
#include "ledger/JournalExport.h"
#include "shell/Passwords.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/Schema.h"

#include <QDir>
#include <QSaveFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace admin {

namespace {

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
    "  ardo-admin init DOSSIER [--admin NOM]     crée un cabinet vide (mot de passe demandé)\n"
    "  ardo-admin check DOSSIER                  contrôle tables, index et fichiers\n"
    "  ardo-admin demo DOSSIER [--clients N]     remplit un cabinet de démonstration\n"
    "  ardo-admin check-books DOSSIER            contrôle l'équilibre et les totaux de la comptabilité\n"
    "  ardo-admin export-journal DOSSIER --format hledger [--from D] [--to D] [--output FICHIER]\n"
    "                                            écrit les écritures en journal texte (dates jj/mm/aaaa ou aaaa-mm-jj)\n";

// Reads one line from standard input; on a terminal, without echo.
bool readSecretLine(const QString &prompt, QString *line)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err() << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string s;
    const bool ok = bool(std::getline(std::cin, s));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err() << Qt::endl;
    }
    *line = QString::fromStdString(s);
    if (line->endsWith(QLatin1Char('\r')))
        line->chop(1);
    return ok;
}

bool readNewPassword(QString *password)
{
    if (!isatty(STDIN_FILENO))
        return readSecretLine({}, password);
    QString first, second;
    if (!readSecretLine(QStringLiteral("Mot de passe de l'administrateur : "), &first)
        || !readSecretLine(QStringLiteral("Confirmez le mot de passe : "), &second))
        return false;
    if (first != second) {
        err() << "Les deux mots de passe sont différents." << Qt::endl;
        return false;
    }
    *password = first;
    return true;
}

}  // namespace

int run(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        (arguments.isEmpty() ? err() : out()) << usageText << Qt::flush;
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString verb = arguments.first();
    const QStringList rest = arguments.mid(1);
    try {
        if (verb == QLatin1String("init"))
            return runInit(rest);
        if (verb == QLatin1String("check"))
            return runCheck(rest);
        if (verb == QLatin1String("demo"))
            return runDemo(rest);
        if (verb == QLatin1String("check-books"))
            return runCheckBooks(rest);
        if (verb == QLatin1String("export-journal"))
            return runExportJournal(rest);
    } catch (const store::StoreError &e) {
        return fail(e.text());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    err() << "Commande inconnue : " << verb << "\n" << usageText << Qt::flush;
    return 2;
}

int runInit(const QStringList &arguments)
{
    QString dir;
    store::FirmSetup setup;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        if (a == QLatin1String("--admin") && i + 1 < arguments.size())
            setup.adminName = arguments.at(++i);
        else if (a.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("option inconnue : %1").arg(a));
        else if (dir.isEmpty())
            dir = a;
        else
            return fail(QStringLiteral("argument en trop : %1").arg(a));
    }
    if (dir.isEmpty())
        return fail(QStringLiteral("indiquez le dossier du cabinet à créer.\n") + QString::fromLatin1(usageText));
    if (setup.adminName.trimmed().isEmpty())
        return fail(QStringLiteral("le nom de l'administrateur ne peut pas être vide."));
    QString password;
    if (!readNewPassword(&password))
        return fail(QStringLiteral("mot de passe de l'administrateur non saisi : rien n'a été créé."));
    setup.adminPasswordHash = shell::hashPassword(password);
    store::createFirm(dir, setup);
    out() << "Cabinet créé dans " << QDir::toNativeSeparators(QFileInfo(dir).absoluteFilePath())
          << " (administrateur : " << setup.adminName << ")." << Qt::endl;
    return 0;
}

int runCheck(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("indiquez le dossier du cabinet à contrôler.\n") + QString::fromLatin1(usageText));
    const QString dir = arguments.first();
    if (!QFileInfo(dir).isDir())
        return fail(QStringLiteral("le dossier %1 est introuvable.").arg(dir));
    store::Database db(dir);
    const QStringList problems = store::Schema::check(db);
    for (const QString &p : problems)
        out() << p << "\n";
    if (!problems.isEmpty()) {
        out() << problems.size() << " anomalie(s)." << Qt::endl;
        return 1;
    }
    out() << "Aucune anomalie." << Qt::endl;
    return 0;
}

int runCheckBooks(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("indiquez le dossier du cabinet à contrôler.\n") + QString::fromLatin1(usageText));
    const QString dir = arguments.first();
    if (!QFileInfo(dir).isDir())
        return fail(QStringLiteral("le dossier %1 est introuvable.").arg(dir));
    store::Database db(dir);
    const QStringList faults = ledger::checkBooks(db);
    for (const QString &f : faults)
        out() << f << "\n";
    if (!faults.isEmpty()) {
        out() << faults.size() << " anomalie(s) dans la comptabilité." << Qt::endl;
        return 1;
    }
    out() << "Comptabilité équilibrée : chaque écriture balance et chaque compte égale ses lignes." << Qt::endl;
    return 0;
}

namespace {
// A date typed as dd/mm/yyyy or yyyy-mm-dd; invalid otherwise.
QDate typedDate(const QString &text)
{
    QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(text, Qt::ISODate);
    return d;
}
}  // namespace

int runExportJournal(const QStringList &arguments)
{
    QString dir, format, output;
    QDate from, to;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--format") && hasValue)
            format = arguments.at(++i);
        else if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && hasValue) {
            const QDate d = typedDate(arguments.at(++i));
            if (!d.isValid())
                return fail(QStringLiteral("date incorrecte : %1 (jj/mm/aaaa ou aaaa-mm-jj).").arg(arguments.at(i)));
            (a == QLatin1String("--from") ? from : to) = d;
        } else if (a == QLatin1String("--output") && hasValue)
            output = arguments.at(++i);
        else if (a.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("option inconnue : %1").arg(a));
        else if (dir.isEmpty())
            dir = a;
        else
            return fail(QStringLiteral("argument en trop : %1").arg(a));
    }
    if (dir.isEmpty())
        return fail(QStringLiteral("indiquez le dossier du cabinet.\n") + QString::fromLatin1(usageText));
    if (format != QLatin1String("hledger"))
        return fail(QStringLiteral("format inconnu : « %1 » (seul « hledger » est proposé).").arg(format));
    if (from.isValid() && to.isValid() && to < from)
        return fail(QStringLiteral("la période se termine avant de commencer."));
    if (!QFileInfo(dir).isDir())
        return fail(QStringLiteral("le dossier %1 est introuvable.").arg(dir));
    store::Database db(dir);
    if (output.isEmpty()) {
        ledger::exportHledgerJournal(db, out(), from, to);
        return 0;
    }
    // Written under a temporary name and renamed when complete.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(QStringLiteral("impossible d'écrire %1 : %2").arg(output, file.errorString()));
    QTextStream stream(&file);
    const int entries = ledger::exportHledgerJournal(db, stream, from, to);
    if (!file.commit())
        return fail(QStringLiteral("impossible d'écrire %1 : %2").arg(output, file.errorString()));
    err() << entries << " écriture(s) exportée(s) dans " << output << Qt::endl;
    return 0;
}

int runDemo(const QStringList &arguments)
{
    QString dir;
    int clients = 200;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        if (a == QLatin1String("--clients") && i + 1 < arguments.size()) {
            bool ok = false;
            clients = arguments.at(++i).toInt(&ok);
            if (!ok || clients < 1 || clients > 99999)
                return fail(QStringLiteral("nombre de clients incorrect : %1 (1 à 99999).").arg(arguments.at(i)));
        } else if (a.startsWith(QLatin1String("--")))
            return fail(QStringLiteral("option inconnue : %1").arg(a));
        else if (dir.isEmpty())
            dir = a;
        else
            return fail(QStringLiteral("argument en trop : %1").arg(a));
    }
    if (dir.isEmpty())
        return fail(QStringLiteral("indiquez le dossier du cabinet à remplir.\n") + QString::fromLatin1(usageText));
    if (!QFileInfo(dir).isDir())
        return fail(QStringLiteral("le dossier %1 est introuvable : créez d'abord le cabinet avec « ardo-admin init ».").arg(dir));
    store::Database db(dir);
    const DemoResult r = fillDemoFirm(db, clients, [](int done, int total) {
        if (total > 0 && (done % 1000 == 0 || done == total))
            err() << "\r" << done << " / " << total << Qt::flush;
    });
    err() << Qt::endl;
    out() << r.clients << " clients, " << r.policies << " polices, " << r.companies << " compagnies créés." << Qt::endl;
    return 0;
}

}  // namespace admin
