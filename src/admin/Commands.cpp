/*
 * Dispatches the administration tool's verbs and implements the ones that need no module of their
 * own. `run` takes the first argument as the verb, hands the remaining words to the matching
 * `runX` function, and turns any `store::StoreError` or `std::exception` thrown along the way into
 * a printed failure. `runInit` checks its options before it reads and confirms the administrator's
 * password, then stores only the hash when it creates the firm. `check` and `check-books` print
 * the faults found in a firm. `export-journal` writes an hledger journal either to standard output
 * or through a save file. `demo` fills an empty firm and reports its progress on standard error.
 */
#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "admin/Demo.h"
#include "firm/Passwords.h"
#include "ledger/BookCheck.h"
#include "ledger/JournalExport.h"
#include "store/Database.h"
#include "store/FirmSetup.h"
#include "store/Schema.h"

#include <QDir>
#include <QHash>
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

// Reads one line from standard input; on a terminal, without echo.
bool readSecretLine(const QString &prompt, QString *line)
{
    // One test decides two things: whether a prompt is shown, and whether echo is turned off.
    // Piped input is read as it comes, with no prompt.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err() << prompt << Qt::flush;
        // The saved attributes are put back at the restore step whether or not getline succeeded,
        // so a failed read never leaves the terminal without echo.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string s;
    const bool ok = bool(std::getline(std::cin, s));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed, so a newline is printed here to keep the next output
        // off the prompt line.
        err() << Qt::endl;
    }
    *line = QString::fromStdString(s);
    // getline stops at '\n', so a password piped from a file with CRLF line endings would keep a
    // '\r'. Chopping it lets the piped password match the typed one.
    if (line->endsWith(QLatin1Char('\r')))
        line->chop(1);
    // False at end of input. The line is still assigned whatever was read, which may be empty.
    return ok;
}

bool readNewPassword(QString *password)
{
    // A script can pipe the password in. It gets a single line with no prompt and no confirmation.
    if (!isatty(STDIN_FILENO))
        return readSecretLine({}, password);
    // On a terminal the password is typed twice. A failed read of either line returns false before
    // the two entries are compared.
    QString first, second;
    if (!readSecretLine(QStringLiteral("Mot de passe de l'administrateur : "), &first)
        || !readSecretLine(QStringLiteral("Confirmez le mot de passe : "), &second))
        return false;
    // A mismatch returns false, so runInit stops with its "non saisi" message and creates nothing.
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
    // Only the first word is tested for help. With no arguments the usage goes to standard error
    // and the exit code is 2. An explicit --help or -h prints the usage on standard output and
    // exits 0.
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        (arguments.isEmpty() ? err() : out()) << usageText << Qt::flush;
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString verb = arguments.first();
    const QStringList rest = arguments.mid(1);
    // All verbs run inside this try, so a store failure anywhere becomes one line printed by fail.
    // StoreError is caught first so that its own text is shown.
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
        if (verb == QLatin1String("report"))
            return runReport(rest);
        if (verb == QLatin1String("receipt"))
            return runReceipt(rest);
        if (verb == QLatin1String("settle"))
            return runSettle(rest);
        if (verb == QLatin1String("copy"))
            return runCopy(rest);
        if (verb == QLatin1String("term"))
            return runTerm(rest);
        if (verb == QLatin1String("due-notices"))
            return runDueNotices(rest);
        if (verb == QLatin1String("statement"))
            return runStatement(rest);
        if (verb == QLatin1String("deposit-slip"))
            return runDepositSlip(rest);
        if (verb == QLatin1String("close-year"))
            return runCloseYear(rest);
        if (verb == QLatin1String("fec"))
            return runFec(rest);
        if (verb == QLatin1String("backup"))
            return runBackup(rest);
        if (verb == QLatin1String("verify"))
            return runVerify(rest);
        if (verb == QLatin1String("list"))
            return runList(rest);
        if (verb == QLatin1String("restore"))
            return runRestore(rest);
        if (verb == QLatin1String("archive"))
            return runArchive(rest);
        if (verb == QLatin1String("unarchive"))
            return runUnarchive(rest);
        if (verb == QLatin1String("letter"))
            return runLetter(rest);
        if (verb == QLatin1String("who"))
            return runWho(rest);
        if (verb == QLatin1String("compact"))
            return runCompact(rest);
        if (verb == QLatin1String("rebuild"))
            return runRebuild(rest);
        if (verb == QLatin1String("import-paradox"))
            return runImportParadox(rest);
    } catch (const store::StoreError &e) {
        return fail(e.text());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    // Reached only when no verb matched. The exit code 2 matches the code for an empty command
    // line.
    err() << "Commande inconnue : " << verb << "\n" << usageText << Qt::flush;
    return 2;
}

int runInit(const QStringList &arguments)
{
    // Only --admin and --server are accepted as options here. Their values are read through
    // a.value and a.options.
    const Arguments a = parseArguments(arguments, {QStringLiteral("--admin"), QStringLiteral("--server")});
    if (!a.error.isEmpty())
        return fail(a.error);
    if (a.dir.isEmpty())
        return fail(QStringLiteral("indiquez le dossier du cabinet à créer.\n") + QString::fromUtf8(usageText));
    store::ServerSettings settings;
    // Without --server the default ServerSettings are used. A URI that parses but names no
    // database is rejected before anything is created.
    if (a.has(QStringLiteral("--server"))) {
        QString error;
        settings = store::ServerSettings::fromUri(a.value(QStringLiteral("--server")), &error);
        if (!error.isEmpty())
            return fail(error);
        if (settings.name.isEmpty())
            return fail(QStringLiteral("l'adresse du serveur doit nommer la base : postgresql://utilisateur@hote:port/base."));
    }
    store::FirmSetup setup;
    // When --admin is absent, the default name already held in FirmSetup is kept. A name made only
    // of spaces is then refused.
    setup.adminName = a.options.value(QStringLiteral("--admin"), setup.adminName);
    if (setup.adminName.trimmed().isEmpty())
        return fail(QStringLiteral("le nom de l'administrateur ne peut pas être vide."));
    QString password;
    // The password is read only after every argument check has passed, so a bad command line never
    // prompts. Only its hash goes into setup.
    if (!readNewPassword(&password))
        return fail(QStringLiteral("mot de passe de l'administrateur non saisi : rien n'a été créé."));
    if (password.isEmpty())
        return fail(QStringLiteral("le mot de passe de l'administrateur ne peut pas être vide : rien n'a été créé."));
    setup.adminPasswordHash = firm::hashPassword(password);
    // Any failure here is thrown and reported by run's handlers, so the success line below is
    // printed only after the firm exists.
    store::createFirm(a.dir, setup, settings);
    out() << "Cabinet créé dans " << QDir::toNativeSeparators(QFileInfo(a.dir).absoluteFilePath())
          << " (administrateur : " << setup.adminName << ")." << Qt::endl;
    return 0;
}

int runCheck(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {});
    // The first message covers a missing folder argument. folderNotFound covers a folder that does
    // not exist.
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet à contrôler."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    store::Database db(a.dir);
    // reportFaults receives the suffix printed after the fault count and the line printed when
    // there are none.
    return reportFaults(store::Schema::check(db), QStringLiteral(" anomalie(s)."), QStringLiteral("Aucune anomalie."));
}

int runCheckBooks(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet à contrôler."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    store::Database db(a.dir);
    return reportFaults(ledger::checkBooks(db), QStringLiteral(" anomalie(s) dans la comptabilité."),
                        QStringLiteral("Comptabilité équilibrée : chaque écriture balance et chaque compte égale ses "
                                       "lignes."));
}

int runExportJournal(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {QStringLiteral("--format"), QStringLiteral("--from"),
                                                   QStringLiteral("--to"), QStringLiteral("--output")});
    if (!a.error.isEmpty())
        return fail(a.error);
    QDate from, to;
    // Both date options are parsed in turn. The first bad date stops the command before any other
    // check runs.
    for (const auto &[option, date] : {std::pair{QStringLiteral("--from"), &from}, std::pair{QStringLiteral("--to"), &to}})
        if (const QString e = dateOptionError(a, option, date); !e.isEmpty())
            return fail(e);
    const QString format = a.options.value(QStringLiteral("--format"));
    const QString output = a.options.value(QStringLiteral("--output"));
    if (a.dir.isEmpty())
        return fail(QStringLiteral("indiquez le dossier du cabinet.\n") + QString::fromUtf8(usageText));
    // --format is required. When it is absent, the value is an empty string and the message quotes
    // it as « ».
    if (format != QLatin1String("hledger"))
        return fail(QStringLiteral("format inconnu : « %1 » (seul « hledger » est proposé).").arg(format));
    // The order check applies only when both ends are given. Either end may be left open.
    if (from.isValid() && to.isValid() && to < from)
        return fail(QStringLiteral("la période se termine avant de commencer."));
    // The missing-folder message is empty because a.dir was already checked above.
    if (const QString e = firmFolderError(a, {}, folderNotFound); !e.isEmpty())
        return fail(e);
    // The output path is checked before the database is opened, so a bad path costs no database
    // work.
    if (!output.isEmpty())
        if (const QString e = outputFileError(output, a.dir); !e.isEmpty())
            return fail(e);
    store::Database db(a.dir);
    // Without --output the journal goes to standard output and no count is printed, so standard
    // output carries only the journal.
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
    // If the export throws first, the QSaveFile is destroyed without commit and the file at output
    // is left untouched.
    if (!file.commit())
        return fail(QStringLiteral("impossible d'écrire %1 : %2").arg(output, file.errorString()));
    // The count goes to standard error, alongside the other progress messages.
    err() << entries << " écriture(s) exportée(s) dans " << output << Qt::endl;
    return 0;
}

int runDemo(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {QStringLiteral("--clients")});
    // 200 clients are used when --clients is not given.
    int clients = 200;
    // The value is validated only when the arguments parsed without error.
    if (a.error.isEmpty() && a.options.contains(QStringLiteral("--clients"))) {
        bool ok = false;
        clients = a.options.value(QStringLiteral("--clients")).toInt(&ok);
        // toInt rejects text such as "12a". The range runs from 1 to MaxDemoClients.
        if (!ok || clients < 1 || clients > MaxDemoClients)
            return fail(QStringLiteral("nombre de clients incorrect : %1 (1 à 99999).").arg(a.options.value(QStringLiteral("--clients"))));
    }
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet à remplir."),
                                          QStringLiteral("le dossier %1 est introuvable : créez d'abord le cabinet "
                                                         "avec « ardo-admin init »."));
        !e.isEmpty())
        return fail(e);
    store::Database db(a.dir);
    // On a terminal the counter rewrites its own line; in a log or a pipe, where "\r"
    // would run the counts together, each step gets a line of its own.
    const bool terminal = isatty(STDERR_FILENO);
    const DemoResult r = fillDemoFirm(db, clients, [terminal](int done, int total) {
        // fillDemoFirm reports 0 first and then the last client of each 5000-client batch, so
        // every call passes the 1000 test. With 12000 clients this prints 0, 5000, 10000 and
        // 12000. A total of 0 prints nothing.
        if (total > 0 && (done % 1000 == 0 || done == total)) {
            if (terminal)
                err() << "\r" << done << " / " << total << Qt::flush;
            else
                err() << done << " / " << total << Qt::endl;
        }
    });
    // Ends the line that "\r" kept rewriting, so the summary starts on a line of its own.
    if (terminal)
        err() << Qt::endl;
    // The summary goes to standard output. The receipt, settlement and journal counts come from
    // the books step of fillDemoFirm.
    out() << r.clients << " clients, " << r.policies << " polices, " << r.companies << " compagnies créés ; "
          << r.receipts << " quittances, " << r.settlements << " règlements, " << r.journalEntries
          << " écritures de journal sur un an." << Qt::endl;
    return 0;
}

}  // namespace admin
