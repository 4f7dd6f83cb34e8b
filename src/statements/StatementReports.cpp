/*
 * Builds the printed lists for company statements, the receipts payable to companies, the receipts
 * of a settled statement and deposit slips, and registers each under its report name. Each report
 * class sets its header parameters in its constructor, describes columns, totals and groups in
 * layout(), and hands over its rows in rows(). Titles and headers refer to those parameters by
 * name in braces, such as {NumBordereau} or {NomExemplaire}. The statement, detail and
 * settled-receipt lists share one eleven-column receipt layout and one row shape. The registered
 * factories read the request's options and throw a refusal when one is missing or incorrect.
 */
#include "statements/StatementReports.h"

#include "printing/ReportRegistry.h"
#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QSqlQuery>

namespace statements {

using printing::CellFormat;
using printing::Row;
using store::Money;

namespace {

// Two-digit day and month and a four-digit year, separated by slashes; used for every date
// parameter of these reports.
QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Money becomes a plain double only here, when it is placed in a row cell; every sum and
// difference is worked out in Money before that.
QVariant amountValue(Money m) { return m.toDouble(); }

// Shared by StatementReport, PayableDetailReport and SettledReceiptsReport. Its columns must
// follow, one by one, the order of the values in rowOf and in PayableDetailReport's query.
printing::ReportLayout receiptListLayout()
{
    printing::ReportLayout l;
    l.orientation = QPageLayout::Landscape;
    l.columns = {
        {QStringLiteral("N° Série"), 0.7, CellFormat::Integer},
        {QStringLiteral("N° Police"), 1.2, CellFormat::Text, true},
        {QStringLiteral("Code"), 0.5},
        {QStringLiteral("Cie"), 0.6},
        {QStringLiteral("Echéance"), 0.9, CellFormat::Date},
        {QStringLiteral("Nom"), 1.5, CellFormat::Text, true},
        {QStringLiteral("Prénom"), 1.1, CellFormat::Text, true},
        {QStringLiteral("Date Regl."), 0.9, CellFormat::Date},
        {QStringLiteral("Total Cie"), 0.9, CellFormat::Amount},
        {QStringLiteral("Cios"), 0.9, CellFormat::Amount},
        {QStringLiteral("Net à règ"), 0.9, CellFormat::Amount},
    };
    // Indices count from 0: 8 is "Total Cie", 9 "Cios" and 10 "Net à règ". Inserting or moving a
    // column shifts these numbers.
    l.summedColumns = {8, 9, 10};
    l.grandTotal = [](int count) { return QStringLiteral("Totaux : %1 quittance(s)").arg(count); };
    l.emptyText = QStringLiteral("Aucune quittance");
    return l;
}

// One cell per column of receiptListLayout, in the same order; the three amounts land in the
// summed columns 8 to 10.
Row rowOf(const StatementLine &line)
{
    return Row{line.number,
               line.policy,
               line.code,
               line.company,
               line.dueDate,
               line.lib1,
               line.lib2,
               line.paidOn,
               amountValue(line.premium),
               amountValue(line.commission),
               amountValue(line.net)};
}

}  // namespace

// The name that titles and headers read as {NomExemplaire}.
QString copyParameter() { return QStringLiteral("NomExemplaire"); }

const QStringList &statementCopies()
{
    // Built once on first use and shared by every call; front() is the copy every statement report
    // starts on.
    static const QStringList copies{QStringLiteral("CABINET"), QStringLiteral("COMPAGNIE")};
    return copies;
}

const QStringList &slipCopies()
{
    // front() is "BANQUE", the copy every deposit slip report starts on.
    static const QStringList copies{QStringLiteral("BANQUE"), QStringLiteral("CABINET")};
    return copies;
}

// ---------------------------------------------------------------------------------------

StatementReport::StatementReport(store::Database &db, const StatementPrint &print, std::vector<StatementLine> lines,
                                 bool reprint)
    : m_print(print), m_lines(std::move(lines)), m_reprint(reprint)
{
    // The lines are reordered here whatever order they arrive in: by policy, compared the French
    // way, with ties broken by serial number.
    sortStatementLines(m_lines, StatementOrder::Policy);
    // Totals are computed once and kept as text with two decimals, so the header parameters and
    // the "Totaux" block in layout() show the same figures.
    const StatementTotals totals = totalsOf(m_lines);
    printing::ReportParameters &p = parameters();
    p.set(QStringLiteral("firm"), printing::firmName(db));
    // The firm's name is stored under two names, "firm" and "NomCab", so templates can use either.
    p.set(QStringLiteral("NomCab"), printing::firmName(db));
    p.set(QStringLiteral("NumBordereau"), QString::number(print.number));
    p.set(QStringLiteral("DateBordereau"), dateText(print.date));
    p.set(QStringLiteral("TotPrimeTtc"), totals.premium.toString(2));
    p.set(QStringLiteral("TotCios"), totals.commission.toString(2));
    p.set(QStringLiteral("TotNetCie"), totals.net.toString(2));
    p.set(QStringLiteral("NbQit"), QString::number(totals.count));
    p.set(QStringLiteral("NumCourtier"), print.company.brokerNumber);
    // Three parallel newline-separated lists: the nth line of NumCheques, Banques and Montants all
    // describe the nth cheque.
    QStringList numbers, banks, amounts;
    for (const Cheque &c : print.cheques) {
        numbers << c.number;
        banks << c.bank;
        amounts << c.amount.toString(2);
    }
    p.set(QStringLiteral("NumCheques"), numbers.join(QLatin1Char('\n')));
    p.set(QStringLiteral("Banques"), banks.join(QLatin1Char('\n')));
    p.set(QStringLiteral("Montants"), amounts.join(QLatin1Char('\n')));
    // Starts on the first copy's name; {NomExemplaire} in the titles is filled from this
    // parameter.
    p.set(copyParameter(), statementCopies().front());
    p.set(QStringLiteral("period"), dateText(print.date));
}

printing::ReportLayout StatementReport::layout() const
{
    printing::ReportLayout l = receiptListLayout();
    l.title = QStringLiteral("Bordereau compagnie n° {NumBordereau} du {DateBordereau}");
    l.subtitle = QStringLiteral("Exemplaire {NomExemplaire}");
    l.headerCenter = QStringLiteral("Bordereau n° {NumBordereau} – Exemplaire {NomExemplaire}");
    // Only the subtitle is marked "(duplicata)"; the running header stays the same for a reprint.
    if (m_reprint)
        l.subtitle += QStringLiteral(" (duplicata)");

    printing::KeyValueBlock company;
    company.heading = QStringLiteral("Compagnie");
    company.entries = {{QStringLiteral("Code"), m_print.company.code},
                       {QStringLiteral("Nom"), m_print.company.label},
                       {QStringLiteral("N° de courtier"), m_print.company.brokerNumber},
                       {QStringLiteral("Compte"), m_print.company.account}};
    printing::KeyValueBlock totals;
    totals.heading = QStringLiteral("Totaux");
    // These values are read back from the parameters set in the constructor rather than recomputed
    // from the lines.
    totals.entries = {{QStringLiteral("Quittances"), parameters().value(QStringLiteral("NbQit"))},
                      {QStringLiteral("Total prime TTC"), parameters().value(QStringLiteral("TotPrimeTtc"))},
                      {QStringLiteral("Commissions"), parameters().value(QStringLiteral("TotCios"))},
                      {QStringLiteral("Net compagnie"), parameters().value(QStringLiteral("TotNetCie"))}};
    printing::KeyValueBlock cheques;
    cheques.heading = QStringLiteral("Règlement");
    cheques.columns = 1;
    for (const Cheque &c : m_print.cheques)
        cheques.entries.append({QStringLiteral("Chèque n° ") + c.number,
                                QStringLiteral("banque %1, montant %2").arg(c.bank, c.amount.toString(2))});
    // A statement of 0.00 has no cheque, so the block gets a single line saying so instead of
    // staying empty.
    if (m_print.cheques.empty())
        cheques.entries.append({QStringLiteral("Chèque"), QStringLiteral("aucun (montant nul)")});
    l.introBlocks = {company, totals, cheques};
    return l;
}

// m_lines is already sorted by policy, so the rows come out in that order.
std::unique_ptr<printing::RowSource> StatementReport::rows()
{
    std::vector<Row> rows;
    rows.reserve(m_lines.size());
    for (const StatementLine &line : m_lines)
        rows.push_back(rowOf(line));
    return std::make_unique<printing::ListRowSource>(std::move(rows));
}

// Rebuilds a settled statement for a duplicate: its date from BORDEREAUX, its lines from
// settledLines, its cheques from settledCheques and its company from the CIES table.
std::unique_ptr<StatementReport> statementReprint(store::Database &db, int number)
{
    const std::optional<SettledStatement> s = findSettledStatement(db, number);
    if (!s)
        throw store::refusal(QStringLiteral("Bordereau non trouvé"));
    std::vector<StatementLine> lines = settledLines(db, number);
    StatementPrint print;
    print.number = number;
    print.date = s->date;
    print.cheques = settledCheques(db, number);
    // The company is taken from the first line. With no line the code is empty and the company
    // fields stay empty.
    const QString code = lines.empty() ? QString() : lines.front().company;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, NUM_COMPTE, NUM_COURTIER FROM codes_cab.CIES"
                                         " WHERE CODE = ? COLLATE FR"),
                          {code});
    // The code is set before the lookup so the reprint still shows it if the company is no longer
    // in CIES. When the company is found, all four fields, the code included, are replaced by the
    // stored values.
    print.company.code = code;
    if (q.next())
        print.company = {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                         q.value(2).toString().trimmed(), q.value(3).toString().trimmed()};
    // reprint is true, which adds "(duplicata)" to the subtitle.
    return std::make_unique<StatementReport>(db, print, std::move(lines), true);
}

// ---------------------------------------------------------------------------------------

PayableSummaryReport::PayableSummaryReport(store::Database &db)
    : m_db(db)
{
    // The accounting read right is checked before any parameter is set, so a refused user gets no
    // report object at all.
    receipts::requireAccountingRead();
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().set(QStringLiteral("period"), dateText(QDate::currentDate()));
}

printing::ReportLayout PayableSummaryReport::layout() const
{
    printing::ReportLayout l;
    l.title = QStringLiteral("Liste des quittances à régler");
    l.subtitle = QStringLiteral("Synthèse par compagnie");
    l.columns = {
        {QStringLiteral("Cie"), 1.0},
        {QStringLiteral("Total Cie"), 1.0, CellFormat::Amount},
        {QStringLiteral("Cios"), 1.0, CellFormat::Amount},
        {QStringLiteral("Net à régler"), 1.0, CellFormat::Amount},
    };
    l.summedColumns = {1, 2, 3};
    l.grandTotal = [](int count) { return QStringLiteral("Total : %1 compagnie(s)").arg(count); };
    l.emptyText = QStringLiteral("Aucune quittance à régler");
    return l;
}

std::unique_ptr<printing::RowSource> PayableSummaryReport::rows()
{
    // Summed through Money, company by company, so that the totals are those of the grid.
    std::vector<Row> rows;
    // `current` holds the company of the group being summed and `any` tells whether a group has
    // started. Because `any` is tested, the first row opens a group even when its company is empty
    // and equals the initial `current`.
    QString current;
    Money premium, commission;
    bool any = false;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT UPPER(TRIM(CIE)), TOTAL_CIE, CIO_TOT FROM compta.COMPTA"
                                           " WHERE UPPER(TRIM(SITUATION)) = 'R' ORDER BY UPPER(TRIM(CIE)), NUM_SERIE"));
    // Appends the finished group's row. The net is premium minus commission, not NET_CIE: 100.00
    // premium and 15.00 commission give 85.00.
    const auto flush = [&] {
        if (any)
            rows.push_back(Row{current, amountValue(premium), amountValue(commission), amountValue(premium - commission)});
    };
    while (q.next()) {
        const QString cie = q.value(0).toString();
        // The query orders rows by the upper-cased, trimmed company, so each company forms one
        // contiguous run, and " abc" and "ABC" fall into the same group.
        if (!any || cie != current) {
            flush();
            current = cie;
            premium = commission = Money();
            any = true;
        }
        premium += receipts::moneyOf(q.value(1));
        commission += receipts::moneyOf(q.value(2));
    }
    // Emits the last group. With no payable receipt, `any` stays false, no row is added and the
    // layout's emptyText is shown.
    flush();
    return std::make_unique<printing::ListRowSource>(std::move(rows));
}

PayableDetailReport::PayableDetailReport(store::Database &db)
    : m_db(db)
{
    receipts::requireAccountingRead();
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().set(QStringLiteral("period"), dateText(QDate::currentDate()));
}

printing::ReportLayout PayableDetailReport::layout() const
{
    printing::ReportLayout l = receiptListLayout();
    l.title = QStringLiteral("Liste des quittances à régler");
    l.subtitle = QStringLiteral("Détail par compagnie");
    printing::GroupLevel company;
    // The group key is column 3, the company already upper-cased and trimmed by the query. Groups
    // are contiguous because the ORDER BY starts with that same expression.
    company.key = [](const Row &r) { return r.value(3).toString(); };
    company.header = [](const Row &r) { return QStringLiteral("Compagnie ") + r.value(3).toString(); };
    company.footer = [](const Row &r, int count) {
        return QStringLiteral("Total %1 : %2 quittance(s)").arg(r.value(3).toString()).arg(count);
    };
    l.groups = {company};
    l.emptyText = QStringLiteral("Aucune quittance à régler");
    return l;
}

std::unique_ptr<printing::RowSource> PayableDetailReport::rows()
{
    // The selected columns line up with receiptListLayout's eleven columns; the lambda below turns
    // each result row into one Row.
    return std::make_unique<printing::QueryRowSource>(
        m_db,
        QStringLiteral("SELECT NUM_SERIE, NUM_POLICE, CODE, UPPER(TRIM(CIE)), ECHEANCE, LIB1, LIB2, DATE_REG, TOTAL_CIE,"
                       " CIO_TOT FROM compta.COMPTA WHERE UPPER(TRIM(SITUATION)) = 'R'"
                       " ORDER BY UPPER(TRIM(CIE)), NUM_POLICE, NUM_SERIE"),
        QVariantList{}, [](const QSqlQuery &q) {
            // As in the summary, the net is premium minus commission, so the detail and summary
            // reports give the same totals per company.
            const Money premium = receipts::moneyOf(q.value(8));
            const Money commission = receipts::moneyOf(q.value(9));
            return Row{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(7),
                       amountValue(premium), amountValue(commission), amountValue(premium - commission)};
        });
}

// ---------------------------------------------------------------------------------------

SettledReceiptsReport::SettledReceiptsReport(store::Database &db, const SettledStatement &statement,
                                             StatementOrder order)
    : m_db(db), m_statement(statement), m_order(order)
{
    receipts::requireAccountingRead();
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().set(QStringLiteral("num_brd"), QString::number(statement.number));
    parameters().set(QStringLiteral("date_brd"), dateText(statement.date));
    parameters().set(QStringLiteral("period"), dateText(statement.date));
}

printing::ReportLayout SettledReceiptsReport::layout() const
{
    printing::ReportLayout l = receiptListLayout();
    l.title = QStringLiteral("Quittances réglées du bordereau n° {num_brd} du {date_brd}");
    return l;
}

std::unique_ptr<printing::RowSource> SettledReceiptsReport::rows()
{
    std::vector<Row> rows;
    // settledLines sorts in SQL by m_order; the registered factory asks for serial-number order.
    for (const StatementLine &line : settledLines(m_db, m_statement.number, m_order))
        rows.push_back(rowOf(line));
    return std::make_unique<printing::ListRowSource>(std::move(rows));
}

// ---------------------------------------------------------------------------------------

DepositSlipReport::DepositSlipReport(store::Database &db, const QString &account, const QString &title,
                                     const QDate &date, std::vector<WaitingPayment> lines, int slipNumber)
    : m_title(title), m_lines(std::move(lines))
{
    printing::ReportParameters &p = parameters();
    p.set(QStringLiteral("firm"), printing::firmName(db));
    p.set(QStringLiteral("NomCab"), printing::firmName(db));
    p.set(QStringLiteral("date_remise"), dateText(date));
    p.set(QStringLiteral("period"), dateText(date));
    p.set(QStringLiteral("compte"), account.trimmed());
    // A slip number of 0 adds nothing to the title; 12 adds " n° 12" through {numero}.
    p.set(QStringLiteral("numero"), slipNumber > 0 ? QStringLiteral(" n° %1").arg(slipNumber) : QString());
    p.set(copyParameter(), slipCopies().front());
}

printing::ReportLayout DepositSlipReport::layout() const
{
    printing::ReportLayout l;
    // The braces are filled from the "numero" parameter, so an unnumbered slip shows the plain
    // title.
    l.title = m_title + QStringLiteral("{numero}");
    l.subtitle = QStringLiteral("Compte {compte} – date {date_remise} – exemplaire {NomExemplaire}");
    l.headerCenter = m_title + QStringLiteral(" – exemplaire {NomExemplaire}");
    l.columns = {
        {QStringLiteral("Série"), 0.6, CellFormat::Integer},
        {QStringLiteral("Nom tireur"), 1.8, CellFormat::Text, true},
        {QStringLiteral("N° Chèque"), 1.2, CellFormat::Text, true},
        {QStringLiteral("N° et Nom client"), 1.8, CellFormat::Text, true},
        {QStringLiteral("Date Enc."), 0.8, CellFormat::Date},
        {QStringLiteral("Montant"), 0.9, CellFormat::Amount},
    };
    l.summedColumns = {5};
    l.grandTotal = [](int count) { return QStringLiteral("Total : %1 remise(s)").arg(count); };
    // Shown only for a former slip with no line, since depositSlipReport refuses an empty slip
    // before building the report.
    l.emptyText = QStringLiteral("Rien à remettre");
    return l;
}

std::unique_ptr<printing::RowSource> DepositSlipReport::rows()
{
    std::vector<Row> rows;
    for (const WaitingPayment &p : m_lines) {
        // Both payer fields are trimmed and joined; the outer trim drops the joining space when
        // one of them is blank: "DUPONT" and "" give "DUPONT".
        const QString drawer = (p.payer.trimmed() + QLatin1Char(' ') + p.payer2.trimmed()).trimmed();
        // "N° Chèque" is filled from the bank text and "N° et Nom client" from OBS; the order of
        // the values must follow layout()'s six columns.
        rows.push_back(Row{p.serial, drawer, p.bankText, p.obs, p.valueDate, amountValue(p.amount)});
    }
    return std::make_unique<printing::ListRowSource>(std::move(rows));
}

// Serial numbers in printed order, the form validateSlip takes as its `printed` list.
QList<int> DepositSlipReport::lineNumbers() const
{
    QList<int> numbers;
    for (const WaitingPayment &p : m_lines)
        numbers << p.serial;
    return numbers;
}

std::unique_ptr<DepositSlipReport> depositSlipReport(store::Database &db, const QString &account, SlipMode mode,
                                                     const QDate &date)
{
    // Deposit mode lists lines cashable on or before `date`; deferred mode lists those after it.
    std::vector<WaitingPayment> lines = slipLines(db, account, mode, date);
    if (lines.empty())
        throw store::refusal(emptySlipMessage(mode));
    // The title depends on the account: the cash account gets the cash wording, any other account
    // the cheque wording.
    return std::make_unique<DepositSlipReport>(db, account, slipTitle(slipKindOf(db, account), mode), date,
                                               std::move(lines));
}

std::unique_ptr<DepositSlipReport> formerSlipReport(store::Database &db, const QString &account, const FormerSlip &slip)
{
    // A former slip is always titled as a deposit and passes its own number, so the title shows "
    // n° N" unless the number is 0.
    return std::make_unique<DepositSlipReport>(db, account, slipTitle(slipKindOf(db, account), SlipMode::Deposit),
                                               slip.date, formerSlipLines(db, account, slip), slip.number);
}

// ---------------------------------------------------------------------------------------

namespace {

// Missing and non-numeric options both fail toInt and are refused, and so are zero and negative
// numbers: "abc", "0" and "-3" all throw.
int numberOption(const printing::ReportRequest &r, const QString &name)
{
    bool ok = false;
    const int n = r.options.value(name).toInt(&ok);
    if (!ok || n <= 0)
        throw store::refusal(QStringLiteral("Option « %1 » manquante ou incorrecte (un numéro est attendu).").arg(name));
    return n;
}

QString accountOption(store::Database &db, const printing::ReportRequest &r)
{
    const QString account = r.options.value(QStringLiteral("compte")).trimmed();
    // A missing or blank "compte" falls back to the default slip account.
    return account.isEmpty() ? defaultSlipAccount(db) : account;
}

}  // namespace

void registerStatementReports(printing::ReportRegistry &registry)
{
    registry.add(PayableSummaryReport::reportName(), QStringLiteral("Quittances à régler aux compagnies, par compagnie"),
                 [](store::Database &db, const printing::ReportRequest &) {
                     return std::make_unique<PayableSummaryReport>(db);
                 });
    registry.add(PayableDetailReport::reportName(), QStringLiteral("Quittances à régler aux compagnies, en détail"),
                 [](store::Database &db, const printing::ReportRequest &) {
                     return std::make_unique<PayableDetailReport>(db);
                 });
    registry.add(SettledReceiptsReport::reportName(),
                 QStringLiteral("Quittances d'un bordereau compagnie réglé (option numero)"),
                 [](store::Database &db, const printing::ReportRequest &r) {
                     const int number = numberOption(r, QStringLiteral("numero"));
                     const std::optional<SettledStatement> s = findSettledStatement(db, number);
                     if (!s)
                         throw store::refusal(QStringLiteral("Bordereau non trouvé"));
                     return std::make_unique<SettledReceiptsReport>(db, *s, StatementOrder::Serial);
                 });
    registry.add(StatementReport::reprintName(), QStringLiteral("Duplicata d'un bordereau compagnie (option numero)"),
                 [](store::Database &db, const printing::ReportRequest &r) -> std::unique_ptr<printing::Report> {
                     return statementReprint(db, numberOption(r, QStringLiteral("numero")));
                 });
    registry.add(DepositSlipReport::reportName(),
                 QStringLiteral("Remise de chèques ou d'espèces (options compte, mode remettre/differer, date, remise)"),
                 [](store::Database &db, const printing::ReportRequest &r) -> std::unique_ptr<printing::Report> {
                     // "remise" takes precedence: compte, mode and date are then ignored, and the
                     // account comes from the former slip itself.
                     if (r.options.contains(QStringLiteral("remise"))) {
                         const std::optional<FormerSlip> slip = findFormerSlip(db, numberOption(r, QStringLiteral("remise")));
                         if (!slip)
                             throw store::refusal(QStringLiteral("Remise non trouvée"));
                         return formerSlipReport(db, slip->account, *slip);
                     }
                     const QString account = accountOption(db, r);
                     const QString mode = r.options.value(QStringLiteral("mode"), QStringLiteral("remettre"));
                     if (mode != QLatin1String("remettre") && mode != QLatin1String("differer"))
                         throw store::refusal(QStringLiteral("Option « mode » : « remettre » ou « differer » attendu."));
                     // A deposit is dated by the request's `to` date, or today when none is given.
                     // The deferred list always uses today, whatever `to` says.
                     QDate date = r.to.isValid() ? r.to : QDate::currentDate();
                     if (mode == QLatin1String("differer"))
                         date = QDate::currentDate();
                     return depositSlipReport(db, account,
                                              mode == QLatin1String("differer") ? SlipMode::Deferred : SlipMode::Deposit,
                                              date);
                 });
}

}  // namespace statements
