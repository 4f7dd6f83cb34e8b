// ardo-admin statement: pays a company every receipt its clients have settled up to a
// date, by one cheque, as the statement screens do. ardo-admin deposit-slip: prints the
// cheques (or cash) waiting on an account and, asked to, validates the slip printed.
// Both go through the routines of the screens and print their totals.

#include "admin/Commands.h"

#include "admin/CommandSupport.h"
#include "firm/Session.h"
#include "printing/ReportRenderer.h"
#include "statements/DepositSlips.h"
#include "statements/StatementReports.h"
#include "statements/Statements.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QTextStream>

namespace admin {

namespace {

// Formats a date as two-digit day, two-digit month and four-digit year, separated by slashes; a
// day of 5 in month 3 prints as "05/03/" followed by the year. It is used both for the --until
// cut-off and for the statement's own date.
QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// Every check on the command line (folder, required options, --until, the PDF path) runs before
// the database is opened, so a bad invocation touches nothing. Then come the screen's checks, the
// number reservation, the optional PDF and the settlement, in that order.
int runStatement(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {QStringLiteral("--company"), QStringLiteral("--bank"),
                                                   QStringLiteral("--cheque"), QStringLiteral("--until"),
                                                   QStringLiteral("--pdf")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    // Each of --company, --bank and --cheque is required; only the first one missing is reported,
    // followed by the usage text.
    for (const char *required : {"--company", "--bank", "--cheque"})
        if (!a.has(QLatin1String(required)))
            return fail(QStringLiteral("option %1 manquante.\n").arg(QLatin1String(required)) + usage());
    // Today is the cut-off unless dateOptionError sets it from --until; a non-empty reason from it
    // refuses the command.
    QDate until = QDate::currentDate();
    if (const QString e = dateOptionError(a, QStringLiteral("--until"), &until); !e.isEmpty())
        return fail(e);
    const QString pdf = a.value(QStringLiteral("--pdf"));
    if (!pdf.isEmpty())
        if (const QString e = outputFileError(pdf, a.dir); !e.isEmpty())
            return fail(e);

    store::Database db(a.dir);
    // The session is opened as a system user whose third access level is Total and whose other two
    // are None.
    firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::None, firm::AccessLevel::Total));

    // The checks of the screen, in its order, before anything is written.
    const statements::StatementCompany company = statements::statementCompany(db, a.value(QStringLiteral("--company")));
    statements::CompanyChoice choice;
    choice.company = company.code;
    choice.paidUntil = until;
    // The company's receipts settled up to the cut-off, as the screen's company choice selects
    // them; none at all is refused before anything is written.
    std::vector<statements::StatementLine> lines = statements::chooseByCompany(db, choice);
    if (lines.empty())
        return fail(QStringLiteral("aucune quittance de la compagnie %1 réglée jusqu'au %2 : rien n'a été enregistré.")
                        .arg(company.code, dateText(until)));
    // A non-empty reason refuses the whole batch; lines are never dropped one by one.
    if (const QString why = statements::statementLinesRefusal(lines, company.code); !why.isEmpty())
        return fail(why);
    const statements::StatementTotals totals = statements::totalsOf(lines);
    // The net amount comes from the totals of the chosen lines; a negative net cannot be paid by
    // cheque here, so the user is sent to the screen.
    const store::Money amount = totals.amountToPay();
    if (amount.isNegative())
        return fail(QStringLiteral("ATTENTION! Le montant à régler est négatif %1. Rien n'a été enregistré : réglez ce "
                                   "bordereau depuis l'écran des bordereaux.")
                        .arg(amount.toString(2)));
    std::vector<statements::Cheque> cheques;
    // A zero net needs no cheque: cheques stays empty and the statement is settled without one.
    if (!amount.isZero()) {
        // The loop is opened for the whole net and given a single entry of that same net, so one
        // cheque from --cheque on --bank covers it; a non-empty answer from enter refuses.
        statements::ChequeLoop loop(amount);
        if (const QString why = loop.enter({amount, a.value(QStringLiteral("--cheque")), a.value(QStringLiteral("--bank"))});
            !why.isEmpty())
            return fail(why);
        cheques = loop.cheques();
        statements::checkCheques(db, cheques, amount);
    }

    const QDate date = QDate::currentDate();
    // The number is reserved under today's date before anything is printed or settled; from here
    // on, any failure must give it back.
    const int number = statements::reserveStatementNumber(db, date);
    try {
        if (!pdf.isEmpty()) {
            // The PDF is rendered before settlement, so a rendering failure leaves every receipt
            // unsettled and the number is released.
            statements::StatementReport report(db, {number, date, company, cheques}, lines, false);
            printing::renderCopiesToPdf(report, pdf, statements::copyParameter(), statements::statementCopies());
        }
        // Settlement comes last, after the optional PDF has been written.
        statements::settleStatement(db, {number, date, company.code, lines, cheques});
    } catch (...) {
        // Nothing of the statement stays: its number is given back (and never reused).
        try {
            // Releasing can itself fail; that failure is swallowed so the original exception is
            // the one that propagates.
            statements::releaseStatementNumber(db, number);
        } catch (const store::StoreError &) {
            // The failure being reported matters more than a number left reserved.
        }
        // Rethrows the original exception, whatever its type, after the cleanup.
        throw;
    }

    // The summary uses the totals computed before settlement: count, company total, commissions
    // and net, then one line per cheque.
    out() << "Bordereau n° " << number << " du " << dateText(date) << " : compagnie " << company.code << ", "
          << totals.count << " quittance(s)." << Qt::endl;
    out() << "Total Cie " << totals.premium.toString(2) << ", commissions " << totals.commission.toString(2)
          << ", net à régler " << amount.toString(2) << "." << Qt::endl;
    for (const statements::Cheque &c : cheques)
        out() << "Chèque n° " << c.number << " sur " << c.bank << " : " << c.amount.toString(2) << "." << Qt::endl;
    if (!pdf.isEmpty())
        out() << "Bordereau imprimé dans " << pdf << " (exemplaires CABINET et COMPAGNIE)." << Qt::endl;
    out() << statements::settlementDoneMessage() << Qt::endl;
    return 0;
}

// Checks the folder, --account and the --validate/--pdf pairing, and refuses an unknown account
// before the waiting payments are counted. It lists the lines and returns early when there is
// nothing to deposit, when no --pdf was given, or when --validate is absent.
int runDepositSlip(const QStringList &arguments)
{
    const Arguments a =
        parseArguments(arguments, {QStringLiteral("--account"), QStringLiteral("--pdf")}, {QStringLiteral("--validate")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    if (!a.has(QStringLiteral("--account")))
        return fail(QStringLiteral("option --account manquante.\n") + usage());
    const QString pdf = a.value(QStringLiteral("--pdf"));
    // A slip is validated once it has been printed, never before.
    if (a.has(QStringLiteral("--validate")) && pdf.isEmpty())
        return fail(QStringLiteral("--validate demande --pdf : une remise n'est validée qu'une fois imprimée."));
    if (!pdf.isEmpty())
        if (const QString e = outputFileError(pdf, a.dir); !e.isEmpty())
            return fail(e);

    store::Database db(a.dir);
    firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::None, firm::AccessLevel::Total));
    // The account is trimmed and then matched against the slip accounts without regard to case; a
    // match anywhere in the list is enough.
    const QString account = a.value(QStringLiteral("--account")).trimmed();
    bool known = false;
    for (const statements::SlipAccount &s : statements::slipAccounts(db))
        known = known || s.number.compare(account, Qt::CaseInsensitive) == 0;
    if (!known)
        return fail(QStringLiteral("le compte %1 n'est ni un compte de banque (51…) ni un compte de caisse (53…) du plan "
                                   "comptable.")
                        .arg(account));

    const QDate today = QDate::currentDate();
    const statements::WaitingCounts counts = statements::waitingCounts(db, account, today);
    out() << statements::toDepositCaption() << counts.toDepositTotal.toString(2) << " : " << counts.toDeposit << Qt::endl;
    out() << statements::deferredCaption() << counts.deferredTotal.toString(2) << " : " << counts.deferred << Qt::endl;
    // When nothing is waiting to be deposited, the command stops after the counts and exits 0,
    // with no report, PDF or validation.
    if (counts.toDeposit == 0) {
        out() << statements::emptySlipMessage(statements::SlipMode::Deposit) << Qt::endl;
        return 0;
    }
    std::unique_ptr<statements::DepositSlipReport> report =
        statements::depositSlipReport(db, account, statements::SlipMode::Deposit, today);
    for (const statements::WaitingPayment &p : report->lines())
        out() << p.serial << "  " << (p.payer.trimmed() + QLatin1Char(' ') + p.payer2.trimmed()).trimmed() << "  "
              << p.bankText.trimmed() << "  " << p.amount.toString(2) << Qt::endl;
    if (pdf.isEmpty())
        return 0;
    printing::renderCopiesToPdf(*report, pdf, statements::copyParameter(), statements::slipCopies());
    out() << "Remise imprimée dans " << pdf << "." << Qt::endl;
    if (!a.has(QStringLiteral("--validate")))
        return 0;
    // Only the line numbers of the report just printed are validated, with today as the date
    // passed in both date positions.
    const statements::ValidatedSlip slip = statements::validateSlip(db, account, today, report->lineNumbers(), today);
    out() << "Remise n° " << slip.number << " du " << dateText(slip.date) << " validée : " << slip.count
          << " ligne(s) pour un total de " << slip.total.toString(2) << "." << Qt::endl;
    return 0;
}

}  // namespace admin
