/*
 * Builds the statements of the general accounts from PAIEMENT and NCOMPTE: the trial balance, the
 * general ledger, the general journal, its per-day synthetic form and the chart of accounts. Each
 * statement is a printing::Report whose layout() describes the columns and totals and whose rows()
 * supplies the data. LinesReport and SyntheticJournalReport also offer a rowCount() built from the
 * same SQL as their rows. statementReport and statementRowCount pick a class from
 * StatementRequest::mode. registerLedgerReports registers every variant under the name given by
 * statementReportName, plus the chart of accounts.
 */
#include "ledger/LedgerStatements.h"

#include "ledger/ChartOfAccounts.h"
#include "printing/ReportRegistry.h"
#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QSqlQuery>
#include <map>

namespace ledger {

using printing::CellFormat;
using store::Money;

namespace {

// Keeps lines whose account number is non-empty and compares as text below '99999999', so
// '99999999' itself and anything sorting above it are left out.
const QString AccountLines = QStringLiteral(" P.NUM_COMPTE <> '' AND P.NUM_COMPTE < '99999999'");
// The single account that replaces every 411 client account in the trial balance when clients are
// not detailed.
const QString ClientCollective = QStringLiteral("41100000");

// Every moment of the last day counts: the bound is the next day, excluded.
QString periodCondition() { return QStringLiteral(" P.DATE_REGL >= ? AND P.DATE_REGL < ?"); }
// The two values match periodCondition()'s placeholders: the start of `from`, then the start of
// the day after `to`.
QVariantList periodValues(const QDate &from, const QDate &to)
{
    return {store::storedDateTime(from.startOfDay()), store::storedDateTime(to.addDays(1).startOfDay())};
}

// Joins the trimmed name and first-name columns of the query at the given indexes. The space is
// added only when the first name is non-blank.
QString nameOf(const QSqlQuery &q, int nom, int prenom)
{
    QString name = q.value(nom).toString().trimmed();
    if (const QString p = q.value(prenom).toString().trimmed(); !p.isEmpty())
        name += QLatin1Char(' ') + p;
    return name;
}

// The trial balance: one row per account, or per merged client account, with the debit, credit and
// balance columns all summed into a grand total.
class BalanceReport : public printing::Report
{
public:
    BalanceReport(store::Database &db, const StatementRequest &r) : m_db(db), m_request(r)
    {
        parameters().set(QStringLiteral("firm"), printing::firmName(db));
        parameters().setPeriod(r.from, r.to);
    }
    printing::ReportLayout layout() const override
    {
        printing::ReportLayout l;
        l.title = QStringLiteral("Balance");
        l.subtitle = QStringLiteral("du {du} au {au}");
        l.columns = {
            {QStringLiteral("N° Compte"), 0.9},
            {QStringLiteral("Libellé"), 2.6, CellFormat::Text, true},
            {QStringLiteral("Débit"), 1.0, CellFormat::Amount},
            {QStringLiteral("Crédit"), 1.0, CellFormat::Amount},
            {QStringLiteral("Solde"), 1.0, CellFormat::Amount},
        };
        l.summedColumns = {2, 3, 4};
        l.grandTotal = [](int count) { return QStringLiteral("Total de la balance (%1 compte(s))").arg(count); };
        l.emptyText = QStringLiteral("Aucune écriture pour ces paramétres");
        return l;
    }
    std::unique_ptr<printing::RowSource> rows() override
    {
        std::vector<printing::Row> rows;
        // The rows come in the account order that trialBalance returns. Labels join LIB1 and LIB2
        // with a space when LIB2 is non-blank.
        for (const BalanceRow &b : trialBalance(m_db, m_request.from, m_request.to, m_request.detailClients)) {
            QString label = b.lib1.trimmed();
            if (!b.lib2.trimmed().isEmpty())
                label += QLatin1Char(' ') + b.lib2.trimmed();
            rows.push_back({b.account, label, b.debit.toDouble(), b.credit.toDouble(), b.balance().toDouble()});
        }
        return std::make_unique<printing::ListRowSource>(std::move(rows));
    }

private:
    store::Database &m_db;
    StatementRequest m_request;
};

// The general ledger and the general journal: one row per account line.
class LinesReport : public printing::Report
{
public:
    LinesReport(store::Database &db, const StatementRequest &r) : m_db(db), m_request(r)
    {
        parameters().set(QStringLiteral("firm"), printing::firmName(db));
        parameters().setPeriod(r.from, r.to);
    }

    // The general ledger and the general journal share this class; only the title, the grouping,
    // the account filter and the sort order depend on this test.
    bool isLedger() const { return m_request.mode == StatementMode::GeneralLedger; }

    // Row: serial, value date, entry date, account, name, journal, obs, debit, credit,
    // balance, then the account's label for the ledger's groups.
    printing::ReportLayout layout() const override
    {
        printing::ReportLayout l;
        l.orientation = QPageLayout::Landscape;
        l.title = isLedger() ? QStringLiteral("Grand Livre") : QStringLiteral("Journal Général");
        l.subtitle = QStringLiteral("du {du} au {au}");
        // Without serial numbers, the first column is kept but given a near-zero width and an
        // empty caption, and rows() leaves its value null. The other column indexes therefore stay
        // the same in both variants.
        l.columns = {
            {QStringLiteral("N° Série"), m_request.withSerials ? 0.7 : 0.0001, CellFormat::Integer},
            {QStringLiteral("Date Règl."), 0.9, CellFormat::Date},
            {QStringLiteral("Date Jour"), 0.9, CellFormat::Date},
            {QStringLiteral("N° Compte"), 0.9},
            {QStringLiteral("Nom"), 2.0, CellFormat::Text, true},
            {QStringLiteral("Journal"), 0.9},
            {QStringLiteral("Observations"), 2.2, CellFormat::Text, true},
            {QStringLiteral("Débit"), 1.0, CellFormat::Amount, false, true},
            {QStringLiteral("Crédit"), 1.0, CellFormat::Amount, false, true},
            {QStringLiteral("Solde"), 1.0, CellFormat::Amount},
        };
        if (!m_request.withSerials)
            l.columns.front().caption.clear();
        // Columns 7 to 9 (debit, credit and the per-line debit minus credit) are totalled, per
        // account group in the ledger and overall.
        l.summedColumns = {7, 8, 9};
        if (isLedger()) {
            printing::GroupLevel account;
            // The key is the trimmed account number at index 3. The ledger's sort on NUM_COMPTE
            // keeps each account's lines together, and the header adds the NCOMPTE label from
            // index 10.
            account.key = [](const printing::Row &r) { return r.at(3).toString(); };
            account.header = [](const printing::Row &r) {
                return QStringLiteral("Compte %1 %2").arg(r.at(3).toString(), r.at(10).toString()).trimmed();
            };
            account.footer = [](const printing::Row &r, int count) {
                return QStringLiteral("Total du compte %1 (%2 écriture(s))").arg(r.at(3).toString()).arg(count);
            };
            l.groups = {account};
        }
        l.grandTotal = [](int count) { return QStringLiteral("Total général (%1 écriture(s))").arg(count); };
        l.emptyText = QStringLiteral("Aucune écriture pour ces paramétres");
        return l;
    }

    // Builds the FROM/WHERE clause and appends its positional values to *values in the same order
    // as the placeholders. Callers must pass an empty list, since the values are appended.
    QString where(QVariantList *values) const
    {
        // A LEFT JOIN keeps lines whose account has no NCOMPTE entry; they are printed with an
        // empty label.
        QString w = QStringLiteral(" FROM compta.PAIEMENT P LEFT JOIN compta.NCOMPTE N ON N.NUM_COMPTE = P.NUM_COMPTE WHERE");
        // When a ledger account is given, only that account's lines are selected, by an equality
        // under the FR collation. The AccountLines range check is then not applied. Otherwise
        // every line in the account range is taken.
        if (isLedger() && !m_request.account.trimmed().isEmpty()) {
            w += QStringLiteral(" P.NUM_COMPTE = ? COLLATE FR AND");
            *values << m_request.account.trimmed();
        } else {
            w += AccountLines + QStringLiteral(" AND");
        }
        w += periodCondition();
        *values << periodValues(m_request.from, m_request.to);
        return w;
    }

    std::unique_ptr<printing::RowSource> rows() override
    {
        receipts::requireAccountingRead();
        QVariantList values;
        // The ledger sorts by account, then value date and serial, so that groups form. The
        // journal sorts by value date and serial only.
        const QString sql = QStringLiteral("SELECT P.NUM_SERIE, P.DATE_REGL, P.DATE_JOUR, P.NUM_COMPTE, P.NOM, P.PRENOM,"
                                           " P.BANQCAB, P.OBS, P.DEBIT, P.CREDIT, N.LIB1")
                            + where(&values)
                            + (isLedger() ? QStringLiteral(" ORDER BY P.NUM_COMPTE, P.DATE_REGL, P.NUM_SERIE")
                                          : QStringLiteral(" ORDER BY P.DATE_REGL, P.NUM_SERIE"));
        // Copied into a local so the row lambda captures a plain bool rather than this.
        const bool serials = m_request.withSerials;
        return std::make_unique<printing::QueryRowSource>(m_db, sql, values, [serials](const QSqlQuery &q) {
            const Money debit = receipts::moneyOf(q.value(8));
            const Money credit = receipts::moneyOf(q.value(9));
            return printing::Row{serials ? q.value(0) : QVariant(), q.value(1), q.value(2), q.value(3).toString().trimmed(),
                                 nameOf(q, 4, 5), q.value(6).toString().trimmed(), q.value(7).toString(),
                                 debit.toDouble(), credit.toDouble(), (debit - credit).toDouble(),
                                 q.value(10).toString().trimmed()};
        });
    }

    // Counts over the same where() clause and values as rows().
    int rowCount()
    {
        receipts::requireAccountingRead();
        QVariantList values;
        const QString w = where(&values);
        return m_db.scalar(QStringLiteral("SELECT COUNT(*)") + w, values).toInt();
    }

private:
    store::Database &m_db;
    StatementRequest m_request;
};

// One row per value day.
class SyntheticJournalReport : public printing::Report
{
public:
    SyntheticJournalReport(store::Database &db, const StatementRequest &r) : m_db(db), m_request(r)
    {
        parameters().set(QStringLiteral("firm"), printing::firmName(db));
        parameters().setPeriod(r.from, r.to);
    }
    printing::ReportLayout layout() const override
    {
        printing::ReportLayout l;
        l.title = QStringLiteral("Journal Général Synthétique");
        l.subtitle = QStringLiteral("du {du} au {au}");
        l.columns = {
            {QStringLiteral("Date Règl."), 1.0, CellFormat::Date},
            {QStringLiteral("Débit"), 1.0, CellFormat::Amount},
            {QStringLiteral("Crédit"), 1.0, CellFormat::Amount},
            {QStringLiteral("Solde"), 1.0, CellFormat::Amount},
        };
        l.summedColumns = {1, 2, 3};
        l.grandTotal = [](int count) { return QStringLiteral("Total (%1 jour(s))").arg(count); };
        l.emptyText = QStringLiteral("Aucune écriture pour ces paramétres");
        return l;
    }
    QString sql() const
    {
        // The day of the value date, whatever the moment stored with it.
        return QStringLiteral("SELECT SUBSTR(P.DATE_REGL, 1, 10), %1, %2 FROM compta.PAIEMENT P WHERE")
                   .arg(unitsSumSql(QStringLiteral("P.DEBIT")), unitsSumSql(QStringLiteral("P.CREDIT")))
               + AccountLines + QStringLiteral(" AND") + periodCondition()
               + QStringLiteral(" GROUP BY SUBSTR(P.DATE_REGL, 1, 10) ORDER BY 1");
    }
    // The grouped SQL returns one record per day, holding the day text and the two sums that
    // moneyFromUnits reads back.
    std::unique_ptr<printing::RowSource> rows() override
    {
        receipts::requireAccountingRead();
        return std::make_unique<printing::QueryRowSource>(m_db, sql(), periodValues(m_request.from, m_request.to),
                                                          [](const QSqlQuery &q) {
                                                              const Money d = moneyFromUnits(q.value(1));
                                                              const Money c = moneyFromUnits(q.value(2));
                                                              // The day text, the first ten characters of
                                                              // DATE_REGL, is parsed back into a QDate so the
                                                              // column prints as a date. The balance is debit
                                                              // minus credit for that day.
                                                              return printing::Row{QDate::fromString(q.value(0).toString(), Qt::ISODate),
                                                                                   d.toDouble(), c.toDouble(), (d - c).toDouble()};
                                                          });
    }
    // Wrapping the grouped query as a subquery counts days rather than PAIEMENT lines.
    int rowCount()
    {
        receipts::requireAccountingRead();
        return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + sql() + QStringLiteral(") D"),
                           periodValues(m_request.from, m_request.to))
            .toInt();
    }

private:
    store::Database &m_db;
    StatementRequest m_request;
};

// Prints NCOMPTE rows within an optional range of account numbers, without any period.
class ChartReport : public printing::Report
{
public:
    // The bounds are trimmed and upper-cased before they are used, both for the subtitle and for
    // the text comparisons in rows().
    ChartReport(store::Database &db, QString from, QString to, bool withoutClients)
        : m_db(db), m_from(from.trimmed().toUpper()), m_to(to.trimmed().toUpper()), m_withoutClients(withoutClients)
    {
        parameters().set(QStringLiteral("firm"), printing::firmName(db));
        // Builds the subtitle from the options given. For example, from "4", to "5" and
        // withoutClients give "DU 4 AU 5 COMPTES 411xxxxx EXCLUS", and the final trim removes the
        // leading space.
        QString t;
        if (!m_from.isEmpty())
            t += QStringLiteral(" DU ") + m_from;
        if (!m_to.isEmpty())
            t += QStringLiteral(" AU ") + m_to;
        if (withoutClients)
            t += QStringLiteral(" COMPTES 411xxxxx EXCLUS ");
        parameters().set(QStringLiteral("titre_Compte"), t.trimmed());
        // The period parameter is set empty because this statement has no period.
        parameters().set(QStringLiteral("period"), QString());
    }
    printing::ReportLayout layout() const override
    {
        printing::ReportLayout l;
        l.title = QStringLiteral("PLAN COMPTABLE");
        l.subtitle = QStringLiteral("{titre_Compte}");
        l.columns = {
            {QStringLiteral("N° Compte"), 0.9},
            {QStringLiteral("N° Série"), 0.6, CellFormat::Integer},
            {QStringLiteral("Libellé 1"), 2.0, CellFormat::Text, true},
            {QStringLiteral("Libellé 2"), 1.6, CellFormat::Text, true},
            {QStringLiteral("Débit"), 1.0, CellFormat::Amount},
            {QStringLiteral("Crédit"), 1.0, CellFormat::Amount},
            {QStringLiteral("Solde"), 1.0, CellFormat::Amount},
        };
        l.summedColumns = {4, 5, 6};
        l.grandTotal = [](int count) { return QStringLiteral("%1 compte(s)").arg(count); };
        l.emptyText = QStringLiteral("Aucun compte à imprimer");
        return l;
    }
    std::unique_ptr<printing::RowSource> rows() override
    {
        receipts::requireAccountingRead();
        // Both bounds are inclusive text comparisons on NUM_COMPTE, so from "4" also selects
        // "41100000", which sorts after "4".
        QString sql = QStringLiteral("SELECT NUM_COMPTE, NUM_SERIE, LIB1, LIB2, DEBIT, CREDIT, SOLDE FROM compta.NCOMPTE WHERE 1 = 1");
        QVariantList values;
        if (!m_from.isEmpty()) {
            sql += QStringLiteral(" AND NUM_COMPTE >= ?");
            values << m_from;
        }
        if (!m_to.isEmpty()) {
            sql += QStringLiteral(" AND NUM_COMPTE <= ?");
            values << m_to;
        }
        // Leaves out every account whose first three characters are 411.
        if (m_withoutClients)
            sql += QStringLiteral(" AND SUBSTR(NUM_COMPTE, 1, 3) <> '411'");
        sql += QStringLiteral(" ORDER BY NUM_COMPTE");
        // No row-mapping function is given here, unlike the other reports.
        return std::make_unique<printing::QueryRowSource>(m_db, sql, values);
    }

private:
    store::Database &m_db;
    QString m_from;
    QString m_to;
    bool m_withoutClients;
};

}  // namespace

// Any value outside the four modes falls out of the switch and gets an empty caption.
QString statementCaption(StatementMode mode)
{
    switch (mode) {
    case StatementMode::Balance: return QStringLiteral("Edition Balance");
    case StatementMode::GeneralLedger: return QStringLiteral("Edition Grand Livre");
    case StatementMode::GeneralJournal: return QStringLiteral("Edition Journal Général");
    case StatementMode::SyntheticJournal: return QStringLiteral("Edition Journal Général Synthétique");
    }
    return {};
}

// The name depends on both mode and withSerials, except for Balance and SyntheticJournal, whose
// names ignore withSerials. registerLedgerReports registers each report under this name.
QString statementReportName(const StatementRequest &r)
{
    switch (r.mode) {
    case StatementMode::Balance: return QStringLiteral("Balance");
    case StatementMode::GeneralLedger:
        return r.withSerials ? QStringLiteral("GrandLivre") : QStringLiteral("GrandLivreWithoutNS");
    case StatementMode::GeneralJournal:
        return r.withSerials ? QStringLiteral("JournalGeneral") : QStringLiteral("JournalGeneralWithoutNS");
    case StatementMode::SyntheticJournal: return QStringLiteral("JournalGeneral_S");
    }
    return {};
}

// Lists the lines of the period whose account has no NCOMPTE row with a number that is non-empty
// and below '99999999'. Lines with an empty account are listed too. The lines come ordered by
// serial number.
std::vector<UnknownAccountLine> unknownAccountLines(store::Database &db, const QDate &from, const QDate &to)
{
    receipts::requireAccountingRead();
    std::vector<UnknownAccountLine> lines;
    db.forEachRow(QStringLiteral("SELECT P.NUM_SERIE, P.NUM_COMPTE FROM compta.PAIEMENT P WHERE")
                      + periodCondition()
                      + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM compta.NCOMPTE N WHERE N.NUM_COMPTE = P.NUM_COMPTE"
                                       " AND N.NUM_COMPTE <> '' AND N.NUM_COMPTE < '99999999') ORDER BY P.NUM_SERIE"),
                  periodValues(from, to), [&](const QVector<QVariant> &row) {
                      lines.push_back({row.at(0).toInt(), row.at(1).toString().trimmed()});
                  });
    return lines;
}

QString unknownAccountsQuestion(const std::vector<UnknownAccountLine> &lines)
{
    QString text = QStringLiteral("ATTENTION IL EXISTE DES ECRITURES DONT LE NUMERO DE COMPTE N'EXISTE PAS !\n");
    for (std::size_t i = 0; i < lines.size() && i < 10; ++i)
        text += QStringLiteral("Numéro Série: %1, Numéro Compte: %2\n").arg(lines[i].serial).arg(lines[i].account);
    if (lines.size() > 10)
        text += QStringLiteral("plus de 10 ecritures en erreur !\n");
    return text + QStringLiteral("Continuer en ignorant les erreurs ?");
}

// Totals debits and credits per account over the period, keyed in a std::map so the result comes
// out sorted by account number. The inner JOIN with NCOMPTE leaves out lines whose account is
// unknown; unknownAccountLines can report them first.
std::vector<BalanceRow> trialBalance(store::Database &db, const QDate &from, const QDate &to, bool detailClients)
{
    receipts::requireAccountingRead();
    std::map<QString, BalanceRow> rows;
    db.forEachRow(QStringLiteral("SELECT P.NUM_COMPTE, N.LIB1, N.LIB2, %1, %2 FROM compta.PAIEMENT P"
                                 " JOIN compta.NCOMPTE N ON N.NUM_COMPTE = P.NUM_COMPTE WHERE")
                          .arg(unitsSumSql(QStringLiteral("P.DEBIT")), unitsSumSql(QStringLiteral("P.CREDIT")))
                      + AccountLines + QStringLiteral(" AND") + periodCondition()
                      + QStringLiteral(" GROUP BY P.NUM_COMPTE, N.LIB1, N.LIB2"),
                  periodValues(from, to), [&](const QVector<QVariant> &r) {
                      QString account = r.at(0).toString().trimmed();
                      // Unless clients are detailed, any account starting with 411 is folded into
                      // 41100000. For example, 41100012 with a debit of 100 and 41100034 with a
                      // credit of 40 give one row: debit 100, credit 40.
                      const bool collective = !detailClients && account.startsWith(QLatin1String("411"));
                      if (collective)
                          account = ClientCollective;
                      // try_emplace creates the row only on the first record for an account. The
                      // labels are set once then, and every later record for the same merged
                      // account only adds to the sums.
                      auto [it, fresh] = rows.try_emplace(account);
                      BalanceRow &row = it->second;
                      if (fresh) {
                          row.account = account;
                          row.lib1 = collective ? QStringLiteral("CLIENT COLLECTIF") : r.at(1).toString().trimmed();
                          row.lib2 = collective ? QString() : r.at(2).toString().trimmed();
                      }
                      row.debit += moneyFromUnits(r.at(3));
                      row.credit += moneyFromUnits(r.at(4));
                  });
    std::vector<BalanceRow> result;
    result.reserve(rows.size());
    // The rows are moved out of the map, keeping its ascending account order.
    for (auto &[account, row] : rows)
        result.push_back(std::move(row));
    return result;
}

// An unknown mode returns an empty pointer.
std::unique_ptr<printing::Report> statementReport(store::Database &db, const StatementRequest &request)
{
    switch (request.mode) {
    case StatementMode::Balance: return std::make_unique<BalanceReport>(db, request);
    case StatementMode::GeneralLedger:
    case StatementMode::GeneralJournal: return std::make_unique<LinesReport>(db, request);
    case StatementMode::SyntheticJournal: return std::make_unique<SyntheticJournalReport>(db, request);
    }
    return {};
}

// For Balance the count is taken after the 411 merge, so it equals the number of printed rows
// rather than the number of raw accounts.
int statementRowCount(store::Database &db, const StatementRequest &request)
{
    switch (request.mode) {
    case StatementMode::Balance: return int(trialBalance(db, request.from, request.to, request.detailClients).size());
    case StatementMode::GeneralLedger:
    case StatementMode::GeneralJournal: return LinesReport(db, request).rowCount();
    case StatementMode::SyntheticJournal: return SyntheticJournalReport(db, request).rowCount();
    }
    return 0;
}

std::unique_ptr<printing::Report> chartReport(store::Database &db, const QString &from, const QString &to,
                                              bool withoutClients)
{
    return std::make_unique<ChartReport>(db, from, to, withoutClients);
}

void registerLedgerReports(printing::ReportRegistry &registry)
{
    // The period of --from/--to; by default from 1 January of this year to today.
    const auto requestOf = [](StatementMode mode, bool withSerials, const printing::ReportRequest &r) {
        StatementRequest s;
        s.mode = mode;
        // With no --to, the period ends today; with no --from, it starts on 1 January of the end
        // date's year.
        s.to = r.to.isValid() ? r.to : QDate::currentDate();
        s.from = r.from.isValid() ? r.from : QDate(s.to.year(), 1, 1);
        s.withSerials = withSerials;
        s.account = r.options.value(QStringLiteral("compte"));
        // Only the exact text "oui" turns on client detail; any other value, or none, merges the
        // 411 accounts.
        s.detailClients = r.options.value(QStringLiteral("detail411")) == QLatin1String("oui");
        return s;
    };
    struct Entry {
        StatementMode mode;
        bool serials;
        const char *description;
    };
    // There are six variants. The two modes with and without serials each get their own name,
    // while Balance and the synthetic journal are registered once.
    const Entry entries[] = {
        {StatementMode::Balance, true, "Balance des comptes sur la période (option detail411=oui : comptes clients détaillés)"},
        {StatementMode::GeneralLedger, true, "Grand livre avec les numéros de série (option compte=N : un seul compte)"},
        {StatementMode::GeneralLedger, false, "Grand livre sans les numéros de série (option compte=N : un seul compte)"},
        {StatementMode::GeneralJournal, true, "Journal général avec les numéros de série"},
        {StatementMode::GeneralJournal, false, "Journal général sans les numéros de série"},
        {StatementMode::SyntheticJournal, true, "Journal général synthétique : débits et crédits de chaque jour"},
    };
    for (const Entry &e : entries) {
        // A scratch request carries only the mode and serial flag, which are all that
        // statementReportName reads.
        StatementRequest named;
        named.mode = e.mode;
        named.withSerials = e.serials;
        registry.add(statementReportName(named), QString::fromUtf8(e.description),
                     [requestOf, e](store::Database &db, const printing::ReportRequest &r) {
                         // e is captured by value, so each registered factory keeps its own mode
                         // and serial flag after the loop moves on.
                         return statementReport(db, requestOf(e.mode, e.serials, r));
                     });
    }
    // The chart of accounts takes its options du, au and sans411 straight from the request and has
    // no period.
    registry.add(QStringLiteral("PlanComptable"),
                 QStringLiteral("Plan comptable (options du=N, au=N, sans411=oui)"),
                 [](store::Database &db, const printing::ReportRequest &r) {
                     return chartReport(db, r.options.value(QStringLiteral("du")), r.options.value(QStringLiteral("au")),
                                        r.options.value(QStringLiteral("sans411")) == QLatin1String("oui"));
                 });
}

}  // namespace ledger
