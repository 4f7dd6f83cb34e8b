/*
 * Runs the monthly term run without its screen. runTerm takes the action word out of the
 * arguments, parses the options, refuses any option that does not belong to that action, opens the
 * database as a system user and hands over to prepare, validate or importFile. prepare creates,
 * enriches or reinitialises the month's run depending on whether it exists and on --reinit.
 * validate opens the run, can tick every line, then issues the lines company by company.
 * importFile reads an insurer's file through a named description, preselects the lines the run
 * holds and imports them. Progress goes to standard error only on a terminal; results go to
 * standard output.
 */
#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "firm/Session.h"
#include "store/Database.h"
#include "terms/TermImport.h"
#include "terms/TermRun.h"

#include <QTextStream>

#include <unistd.h>

namespace admin {

namespace {

// "ABC,def , GHI" -> {"ABC", "DEF", "GHI"}.
QStringList companyList(const QString &text)
{
    QStringList codes;
    // Empty pieces are skipped, both those the split leaves out and those that are only blanks.
    // Codes are upper-cased and kept once in first-seen order: "abc, ,ABC,x" gives {"ABC", "X"}.
    for (const QString &c : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString code = c.trimmed().toUpper(); !code.isEmpty() && !codes.contains(code))
            codes << code;
    return codes;
}

// Companies named on the command line that CIES does not know, as a French reason.
QString unknownCompaniesError(const QStringList &asked, const QStringList &known)
{
    // Keeps the order in which the codes were asked: asked {"ABC", "XYZ", "QQ"} with known {"ABC"}
    // gives "compagnie(s) inconnue(s) : XYZ, QQ.".
    QStringList unknown;
    for (const QString &c : asked)
        if (!known.contains(c))
            unknown << c;
    if (unknown.isEmpty())
        return {};
    return QStringLiteral("compagnie(s) inconnue(s) : %1.").arg(unknown.join(QStringLiteral(", ")));
}

int prepare(store::Database &db, const terms::RunMonth &month, const Arguments &a)
{
    const QStringList known = terms::allCompanies(db);
    // Without --companies, every known company takes part in the preparation.
    QStringList companies = known;
    if (a.has(QStringLiteral("--companies"))) {
        companies = companyList(a.value(QStringLiteral("--companies")));
        if (const QString e = unknownCompaniesError(companies, known); !e.isEmpty())
            return fail(e);
    }
    // The mode follows from the run's existence. A missing run is created whatever --reinit says;
    // an existing one is reinitialised with --reinit and otherwise enriched.
    const bool exists = terms::runExists(db, month);
    terms::PrepareRequest request{month,
                                  !exists ? terms::PrepareMode::Create
                                          : a.has(QStringLiteral("--reinit")) ? terms::PrepareMode::Reinitialise
                                                                              : terms::PrepareMode::Enrich,
                                  companies};
    // Progress is drawn only when standard error is a terminal, so redirected output is not filled
    // with carriage-return counters.
    const bool terminal = isatty(STDERR_FILENO);
    // The callback rewrites "done / total" on the same line, skips totals of zero, and returns
    // true on every call.
    const terms::PrepareResult r = terms::prepareRun(db, request, [terminal](int done, int total) {
        if (terminal && total > 0)
            err() << "\r" << done << " / " << total << Qt::flush;
        return true;
    });
    // Moves the cursor back to the start of the line after the last counter so the summary does
    // not follow it.
    if (terminal)
        err() << "\r" << Qt::flush;
    // r.created wins over the requested mode, so the wording reflects what actually happened.
    const QString what = r.created ? QStringLiteral("créé")
                         : request.mode == terms::PrepareMode::Reinitialise ? QStringLiteral("réinitialisé")
                                                                            : QStringLiteral("enrichi");
    out() << "Quittancement terme " << month.label() << " (" << month.name() << ") " << what << " : " << r.lines
          << " ligne(s) à quittancer, " << r.errors << " police(s) au journal d'erreurs, " << r.warnings
          << " avec une date de prochain quittancement erronée." << Qt::endl;
    if (r.skippedCompanies > 0)
        out() << r.skippedCompanies << " compagnie(s) déjà présente(s) laissée(s) telle(s) quelle(s)." << Qt::endl;
    // Only an enrichment that added no line gets the "nothing added" message.
    if (request.mode == terms::PrepareMode::Enrich && r.lines == 0)
        out() << terms::nothingAddedMessage() << Qt::endl;
    // The monthly message may span several lines; its newlines become spaces to keep it on one
    // output line.
    out() << terms::monthlyMessage(r.monthly).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
    return 0;
}

int validate(store::Database &db, const terms::RunMonth &month, const Arguments &a)
{
    // The run must be opened before any choice is read or any line is ticked.
    terms::openRun(db, month);
    // Without --not-entrusted the choice is Ignore; "maj", "maj-h" and "ignorer" are accepted, and
    // any other value is refused.
    terms::NotEntrusted choice = terms::NotEntrusted::Ignore;
    if (a.has(QStringLiteral("--not-entrusted"))) {
        const QString v = a.value(QStringLiteral("--not-entrusted"));
        if (v == QLatin1String("maj"))
            choice = terms::NotEntrusted::UpdateOnly;
        else if (v == QLatin1String("maj-h"))
            choice = terms::NotEntrusted::UpdateAndRecord;
        else if (v != QLatin1String("ignorer"))
            return fail(QStringLiteral("--not-entrusted attend « maj », « maj-h » ou « ignorer » (et non « %1 »).").arg(v));
    }
    // Unlike prepare, an absent --companies leaves the list empty here. The empty list is passed
    // to tickLines as is and only then replaced.
    QStringList companies;
    if (a.has(QStringLiteral("--companies"))) {
        companies = companyList(a.value(QStringLiteral("--companies")));
        if (const QString e = unknownCompaniesError(companies, terms::allCompanies(db)); !e.isEmpty())
            return fail(e);
    }
    // --all ticks the lines of the listed companies before validation, reporting the count on
    // standard error.
    if (a.has(QStringLiteral("--all"))) {
        const int ticked = terms::tickLines(db, month, companies, true);
        err() << ticked << " ligne(s) cochée(s)." << Qt::endl;
    }
    // The companies with lines to validate are looked up after the ticking, so lines ticked by
    // --all are counted.
    if (companies.isEmpty())
        companies = terms::companiesWithLines(db, month, terms::LineFilter::ToValidate);
    const bool terminal = isatty(STDERR_FILENO);
    const terms::ValidationReport r =
        terms::validateRun(db, {month, companies, choice, {}}, [terminal](const QString &company, int done, int total) {
            if (terminal)
                err() << "\r" << done << " / " << total << " " << company << "   " << Qt::flush;
            return true;
        });
    if (terminal)
        err() << "\r" << Qt::flush;
    for (const QString &m : r.messages)
        err() << m << Qt::endl;
    for (const terms::CompanyValidation &c : r.companies)
        out() << c.company << " : " << c.lines << " ligne(s) validée(s), " << c.receipts << " quittance(s), "
              << c.total.toString() << " €" << Qt::endl;
    // The H-receipts clause appears only when the report holds some record receipts.
    out() << "Validation effectuée : " << r.linesValidated << " ligne(s), " << r.receipts.size() << " quittance(s)"
          << (r.recordReceipts.isEmpty() ? QString() : QStringLiteral(" et %1 quittance(s) en H").arg(r.recordReceipts.size()))
          << ", " << r.policiesMoved << " police(s) mise(s) à jour, " << r.bonusRows
          << " ligne(s) d'historique de bonus ; total " << r.total.toString() << " €." << Qt::endl;
    return 0;
}

int importFile(store::Database &db, const terms::RunMonth &month, const Arguments &a)
{
    // Both --desc and --file are required before the run is opened.
    if (!a.has(QStringLiteral("--desc")))
        return fail(QStringLiteral("indiquez la description du fichier (--desc NOM)."));
    if (!a.has(QStringLiteral("--file")))
        return fail(QStringLiteral("indiquez le fichier terme de la compagnie (--file FICHIER)."));
    terms::openRun(db, month);
    const QString descName = a.value(QStringLiteral("--desc"));
    const QString file = a.value(QStringLiteral("--file"));
    // The description is read by name from the firm folder and then used to parse the term file.
    const terms::ImportDescription description = terms::readImportDescription(a.dir, descName);
    QList<terms::ImportLine> lines = terms::readTermFile(description, file);
    // Without a screen to tick them, only the lines the run holds are taken, as the
    // screen proposes them.
    const int ticked = terms::preselectLines(db, month, lines);
    int inError = 0;
    for (const terms::ImportLine &line : lines)
        if (!line.error.isEmpty()) {
            ++inError;
            err() << "ligne " << line.lineNumber << " (police " << (line.policy.isEmpty() ? QStringLiteral("?") : line.policy)
                  << ") : " << line.error << Qt::endl;
        }
    // Derived as total minus ticked minus lines in error: 120 lines with 100 ticked and 5 in error
    // gives 15 outside the run.
    const int outsideRun = int(lines.size()) - ticked - inError;
    out() << "Fichier " << file << " lu avec la description " << descName << " : " << lines.size() << " ligne(s), "
          << ticked << " dans le quittancement, " << outsideRun << " hors quittancement, " << inError << " en erreur."
          << Qt::endl;
    // The import runs even when some lines are in error.
    const terms::ImportResult r = terms::importLines(db, month, lines);
    for (const QString &m : r.messages)
        err() << m << Qt::endl;
    out() << terms::importedMessage(r.imported);
    if (r.unchanged > 0)
        out() << ", " << r.unchanged << " ligne(s) déjà cochée(s) laissée(s) telle(s) quelle(s)";
    out() << "." << Qt::endl;
    // Exit status: lines in error fail the command; otherwise any message from the import gives 1,
    // and none gives 0.
    if (inError > 0)
        return fail(QStringLiteral("%1 ligne(s) en erreur n'ont pas été importées.").arg(inError));
    return r.messages.isEmpty() ? 0 : 1;
}

}  // namespace

// term DOSSIER prepare|validate --month MM/AAAA [...]: the monthly term run without its
// screen. The preparation creates the month's run, enriches it with the companies not
// yet in it, or with --reinit replaces it; the validation issues the ticked lines (every
// line with --all) company by company; the import (--desc NAME --file FILE) copies the
// premiums of an insurer's term file into the run's lines of the same policies.
int runTerm(const QStringList &arguments)
{
    // The action is the first of these words not directly preceded by an option. In {"DOSSIER",
    // "--desc", "import", "prepare"}, "import" is the value of --desc and the action is "prepare".
    // Only the first action word found is removed.
    const QStringList actions{QStringLiteral("prepare"), QStringLiteral("validate"), QStringLiteral("import")};
    QStringList words = arguments;
    QString action;
    for (int i = 0; i < words.size(); ++i)
        if (actions.contains(words.at(i)) && (i == 0 || !words.at(i - 1).startsWith(QLatin1String("--")))) {
            action = words.takeAt(i);
            break;
        }
    const Arguments a = parseArguments(words,
                                       {QStringLiteral("--month"), QStringLiteral("--companies"),
                                        QStringLiteral("--not-entrusted"), QStringLiteral("--desc"), QStringLiteral("--file")},
                                       {QStringLiteral("--reinit"), QStringLiteral("--all")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    // The folder is checked before the action, so a missing folder is reported first.
    if (action.isEmpty())
        return fail(QStringLiteral("indiquez l'opération : prepare, validate ou import."));
    if (!a.has(QStringLiteral("--month")))
        return fail(QStringLiteral("indiquez le mois du quittancement (--month MM/AAAA)."));
    // parseRunMonth returns no value for text it cannot read, and that is refused here.
    const std::optional<terms::RunMonth> month = terms::parseRunMonth(a.value(QStringLiteral("--month")));
    if (!month)
        return fail(QStringLiteral("mois incorrect : « %1 » (MM/AAAA attendu).").arg(a.value(QStringLiteral("--month"))));
    const bool preparing = action == QLatin1String("prepare");
    const bool importing = action == QLatin1String("import");
    // Options foreign to each action. prepare refuses --all, --not-entrusted, --desc and --file.
    // validate refuses --reinit, --desc and --file. import refuses --all, --not-entrusted,
    // --reinit and --companies.
    QStringList foreign;
    if (action != QLatin1String("validate"))
        foreign << QStringLiteral("--all") << QStringLiteral("--not-entrusted");
    if (action != QLatin1String("prepare"))
        foreign << QStringLiteral("--reinit");
    if (!importing)
        foreign << QStringLiteral("--desc") << QStringLiteral("--file");
    else
        foreign << QStringLiteral("--companies");
    for (const QString &option : std::as_const(foreign))
        if (a.has(option))
            return fail(QStringLiteral("l'option %1 ne s'applique pas à « %2 ».").arg(option, action));

    store::Database db(a.dir);
    // The session user has None as its first access level and Total for the other two.
    firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::Total, firm::AccessLevel::Total));
    if (importing)
        return importFile(db, *month, a);
    return preparing ? prepare(db, *month, a) : validate(db, *month, a);
}

}  // namespace admin
