// ardo-admin close-year DIR --year Y: the year-end closing, asking nothing.
// ardo-admin fec DIR --year Y [--output FILE] [--siren NNNNNNNNN]: the year's entries in
// the legal format.

#include "admin/Commands.h"

#include "admin/CommandSupport.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "ledger/FecExport.h"
#include "ledger/YearClosing.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace admin {

namespace {

// The year of --year: four digits from 1900 to 2199.
QString yearError(const Arguments &a, int *year)
{
    // Returns an empty string when the year is valid and a French message otherwise, so callers
    // test isEmpty().
    if (!a.has(QStringLiteral("--year")))
        return QStringLiteral("indiquez l'année (--year AAAA).");
    bool ok = false;
    const QString text = a.value(QStringLiteral("--year")).trimmed();
    *year = text.toInt(&ok);
    // The four-character check rejects "24" as well as "02024", even when the number itself would
    // fit the range. For example, "2024" passes and "2300" fails the range.
    if (!ok || text.size() != 4 || *year < 1900 || *year > 2199)
        return QStringLiteral("année incorrecte : « %1 » (AAAA attendu).").arg(a.value(QStringLiteral("--year")));
    return {};
}

}  // namespace

int runCloseYear(const QStringList &arguments)
{
    // Every check comes before the database is opened, so bad arguments stop the command without
    // touching the data.
    const Arguments a = parseArguments(arguments, {QStringLiteral("--year")});
    if (!a.error.isEmpty())
        return fail(a.error);
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound); !e.isEmpty())
        return fail(e);
    int year = 0;
    if (const QString e = yearError(a, &year); !e.isEmpty())
        return fail(e);
    store::Database db(a.dir);
    // The closing writes the accounts only.
    firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::None, firm::AccessLevel::Total));
    const ledger::ClosingResult r = ledger::closeYear(db, year);
    // The done message may span several lines; joining them keeps the report on one output line.
    out() << ledger::closingDoneMessage(r.processedLines).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
    // The carry-forward date is the next first of January: closing year 2023 prints "01/01/2024".
    out() << "Résultat de l'année " << year << " : " << r.result.toString(2) << " ; " << r.carriedAccounts
          << " compte(s) reporté(s) au 01/01/" << year + 1 << " ; " << r.copiedLines
          << " écriture(s) conservée(s) dans la copie de l'année." << Qt::endl;
    return 0;
}

int runFec(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {QStringLiteral("--year"), QStringLiteral("--output"), QStringLiteral("--siren")});
    if (!a.error.isEmpty())
        return fail(a.error);
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound); !e.isEmpty())
        return fail(e);
    int year = 0;
    if (const QString e = yearError(a, &year); !e.isEmpty())
        return fail(e);
    store::Database db(a.dir);
    // Storing a SIREN writes to the data, so this path logs in with Total on the third level
    // instead of ReadOnly. The stored value is reported on stderr, leaving stdout for the summary.
    if (a.has(QStringLiteral("--siren"))) {
        firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::None, firm::AccessLevel::Total));
        const QString siren = firm::storeFirmSiren(db, a.value(QStringLiteral("--siren")));
        err() << "SIREN du cabinet enregistré : " << siren << Qt::endl;
    } else {
        firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::None, firm::AccessLevel::ReadOnly));
    }
    // Read back after any storing, so the SIREN just given is the one used for the default file
    // name.
    const QString siren = ledger::requireFirmSiren(db);
    const QString output = a.has(QStringLiteral("--output")) ? a.value(QStringLiteral("--output"))
                                                             : ledger::fecFileName(siren, year);
    if (const QString e = outputFileError(output, a.dir); !e.isEmpty())
        return fail(e);
    // Written under a temporary name and renamed when complete.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("impossible d'écrire %1 : %2").arg(output, file.errorString()));
    const ledger::FecSummary s = ledger::writeFec(db, year, file);
    // Until commit succeeds, an existing file at the output path is not replaced.
    if (!file.commit())
        return fail(QStringLiteral("impossible d'écrire %1 : %2").arg(output, file.errorString()));
    // Marks an export drawn from the closed year's copy.
    out() << s.entries << " écriture(s), " << s.lines << " ligne(s) de l'année " << year
          << (s.fromCopy ? " (année clôturée)" : "") << ", débit " << s.debit.toString(2) << ", crédit "
          << s.credit.toString(2) << " : " << QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath()) << Qt::endl;
    return 0;
}

}  // namespace admin
