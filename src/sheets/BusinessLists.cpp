/*
 * Builds the business lists as printable reports: new business, terminated policies, unpaid and
 * paid receipts, introducer commissions, account movements, policies without receipt, file numbers
 * and accounts. The kinds table gives each ListKind its title, report name, default period and
 * option flags. It is looked up by the enum's value. A ListRequest is first checked by
 * requestError and by the user's rights in the BusinessListReport constructor. layout() then
 * describes columns, groups and totals, and rows() runs the SQL from statementOf. Some kinds wrap
 * that query in row sources that compute or filter what the SQL does not. registerBusinessLists
 * adds one factory per kind that turns report options into a ListRequest.
 */
#include "sheets/BusinessLists.h"

#include "firm/Session.h"
#include "printing/ReportRegistry.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/StoreError.h"

#include <QSqlQuery>
#include <set>

namespace sheets {

using printing::CellFormat;
using printing::Column;
using printing::Row;
using store::Money;

namespace {

// A situation or a flag as the lists compare it: spaces and case do not count, and an
// empty value is an empty text, never a NULL that would drop the row.
QString folded(const QString &field) { return QStringLiteral("UPPER(TRIM(COALESCE(%1, '')))").arg(field); }

Money money(const QVariant &v) { return v.isNull() ? Money() : Money::fromDouble(v.toDouble()); }

// listKindInfo reads this vector by the enum's value, so each entry must sit at the index of its
// own kind, with one entry per kind.
const std::vector<ListKindInfo> kinds{
    {ListKind::NewBusiness, "Impression des Nouvelles Affaires", "ReportPolAffairesNouvelles", "newBusinessList",
     PeriodDefault::Today, true, false, false, false},
    {ListKind::Terminated, "Impression des Polices Résiliées", "ReportPolResiliees", "terminatedPoliciesList",
     PeriodDefault::Today, true, false, false, false},
    {ListKind::UnpaidPositive, "Impression des Quittances Impayées", "ReportQuitImpayees", "unpaidPositiveReceiptsList",
     PeriodDefault::StartOfYear, false, true, false, false},
    {ListKind::Unpaid, "Impression des Impayées", "ReportImpayees", "unpaidReceiptsList", PeriodDefault::StartOfYear,
     true, false, false, false},
    // "ReportQuitReglees" and "ReportPolSansQuitt" already name other lists of the program.
    {ListKind::Paid, "Impression des Quittances Réglées", "ReportQuitRegleesPeriode", "paidReceiptsList",
     PeriodDefault::StartOfYear, false, true, false, false},
    {ListKind::IntroducerCommissions, "Impression des Rétrocessions commissions aux Apporteurs", "ReportRetrocession",
     "introducerCommissionsList", PeriodDefault::StartOfYear, false, false, true, false},
    {ListKind::CommissionsReceived, "Impression des Commissions encaissées", "ReportCommission",
     "commissionsReceivedList", PeriodDefault::StartOfYear, false, false, false, false},
    {ListKind::PoliciesWithoutReceipt, "Impression des Polices sans Quittance", "ReportPolSansQuittPeriode",
     "policiesWithoutReceiptList", PeriodDefault::StartOfMonth, false, false, false, true},
    {ListKind::Expenses, "Impression des Charges", "ReportCharges", "expensesList", PeriodDefault::StartOfYear, false,
     false, false, false},
    {ListKind::Income, "Impression des Recettes", "ReportRecettes", "incomeList", PeriodDefault::StartOfYear, false,
     false, false, false},
    {ListKind::FileNumbers, "Impression Numéro de dossier", "ReportDossier", "fileNumbersList", PeriodDefault::None,
     false, false, false, false},
    {ListKind::Accounts, "Impression Numéro de Compte", "ReportComptes", "accountsList", PeriodDefault::None, false,
     false, false, false},
};

// Kinds whose default is None take no dates: no date checks, no period parameter, no subtitle and
// no date filter in their SQL.
bool hasPeriod(ListKind kind) { return listKindInfo(kind).period != PeriodDefault::None; }

// Rows of a statement with those a test leaves out skipped (a condition the engines do not
// compute alike, such as a date plus a number of years).
class FilteredRowSource : public printing::RowSource
{
public:
    FilteredRowSource(std::unique_ptr<printing::RowSource> inner, std::function<bool(const Row &)> keep)
        : m_inner(std::move(inner)), m_keep(std::move(keep))
    {
    }
    void open() override { m_inner->open(); }
    // Rows the test rejects are used up and skipped; the end of the inner source ends this one.
    bool next(Row &row) override
    {
        while (m_inner->next(row))
            if (m_keep(row))
                return true;
        return false;
    }

private:
    std::unique_ptr<printing::RowSource> m_inner;
    std::function<bool(const Row &)> m_keep;
};

// The clients by file number, then the free numbers after the highest one.
class FileNumberRowSource : public printing::RowSource
{
public:
    explicit FileNumberRowSource(std::unique_ptr<printing::RowSource> clients) : m_clients(std::move(clients)) {}
    // Reopening starts the count again, so free numbers never carry over from an earlier pass.
    void open() override
    {
        m_clients->open();
        m_highest = 0;
        m_free = 0;
        m_clientsDone = false;
    }
    // Clients come first, and column 0 of each non-NULL row raises the highest number seen. After
    // the last client, FreeFileNumbers rows follow with numbers highest + 1, highest + 2, and so
    // on, and NULL other columns. If the highest is 120, the first free row is 121; with no
    // numbered client the free rows start at 1.
    bool next(Row &row) override
    {
        if (!m_clientsDone) {
            if (m_clients->next(row)) {
                if (!row.value(0).isNull())
                    m_highest = std::max(m_highest, row.value(0).toLongLong());
                return true;
            }
            m_clientsDone = true;
        }
        if (m_free >= FreeFileNumbers)
            return false;
        ++m_free;
        row = Row{m_highest + m_free, QVariant(), QVariant(), QVariant()};
        return true;
    }

private:
    std::unique_ptr<printing::RowSource> m_clients;
    qint64 m_highest = 0;
    int m_free = 0;
    bool m_clientsDone = false;
};

// The statement of a kind and its bound values.
struct Statement {
    // The '?' marks in sql are bound from values in order, so every helper appends its marks and
    // values together.
    QString sql;
    QVariantList values;
};

// An unset list means every company and adds nothing. An empty list adds "1 = 0", which matches no
// row, because an empty IN () is not valid SQL. Values are trimmed and uppercased to match the
// folded field. {" ab", "Cd"} gives "IN (?, ?)" bound to "AB" and "CD".
void addCompanyFilter(Statement &s, const ListRequest &r, const QString &field)
{
    if (!r.companies)
        return;
    QStringList marks;
    for (const QString &c : *r.companies) {
        marks << QStringLiteral("?");
        s.values << c.trimmed().toUpper();
    }
    s.sql += marks.isEmpty() ? QStringLiteral(" AND 1 = 0")
                             : QStringLiteral(" AND %1 IN (%2)").arg(folded(field), marks.join(QStringLiteral(", ")));
}

void addPeriod(Statement &s, const ListRequest &r, const QString &field)
{
    // Whole days: a date-time of the last day is inside the period.
    s.sql += QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(field);
    // The upper bound is exclusive and set to the day after r.to.
    s.values << r.from << r.to.addDays(1);
}

// The pattern is bound as the single LIKE value of the movement statement. "706%" is a narrower
// prefix that "7%" also matches.
QString movementAccounts(ListKind kind)
{
    switch (kind) {
    case ListKind::CommissionsReceived:
        return QStringLiteral("706%");
    case ListKind::Expenses:
        return QStringLiteral("6%");
    default:
        return QStringLiteral("7%");
    }
}

// Each case writes SQL and values in matching order. Where a period and companies both apply, the
// two dates come before the company codes.
Statement statementOf(const ListRequest &r)
{
    Statement s;
    switch (r.kind) {
    // Policies not currently terminated whose effect date is in the period; folding turns a NULL
    // situation into '' so such policies stay in.
    case ListKind::NewBusiness:
        s.sql = QStringLiteral("SELECT P.NUM_POLICE, P.NUM_CLIENT, P.NOM, P.PRENOM, P.COMPAGNIE, P.FAMILLE_PRODUIT,"
                               " P.RISQUE, P.DATE_EFFET, P.FRACTION, P.PRIME_TTC_AN FROM polices.POLICES P WHERE %1 <> 'RESI'")
                    .arg(folded(QStringLiteral("P.SITUATION")));
        addPeriod(s, r, QStringLiteral("P.DATE_EFFET"));
        addCompanyFilter(s, r, QStringLiteral("P.COMPAGNIE"));
        s.sql += QStringLiteral(" ORDER BY P.DATE_EFFET, P.NUM_POLICE");
        break;
    // The policy must still be terminated now, and the period applies to the latest effect date
    // among its terminating riders.
    case ListKind::Terminated:
        // A policy terminated twice prints once, with its latest termination.
        s.sql = QStringLiteral("SELECT P.NUM_POLICE, P.NUM_CLIENT, P.NOM, P.PRENOM, P.COMPAGNIE, P.RISQUE, P.DATE_EFFET,"
                               " A.DATE_RESI, P.PRIME_TTC_AN FROM polices.POLICES P JOIN (SELECT NUM_POLICE,"
                               " MAX(DATE_EFFET) AS DATE_RESI FROM polices.AVENANTS WHERE %1 = 'RESI' GROUP BY NUM_POLICE) A"
                               " ON A.NUM_POLICE = P.NUM_POLICE WHERE %2 = 'RESI'")
                    .arg(folded(QStringLiteral("CODE_SITUATION")), folded(QStringLiteral("P.SITUATION")));
        addPeriod(s, r, QStringLiteral("A.DATE_RESI"));
        addCompanyFilter(s, r, QStringLiteral("P.COMPAGNIE"));
        s.sql += QStringLiteral(" ORDER BY A.DATE_RESI, P.NUM_POLICE");
        break;
    // Column 4 is the company uppercased and trimmed, so spellings that differ only in case or
    // spaces form one group. The ORDER BY of each variant begins with the column its group key
    // reads in layout(), which keeps each group's rows together.
    case ListKind::UnpaidPositive:
    case ListKind::Unpaid:
        // Unused deposits are added up per account; a deposit without an account belongs
        // to nobody's row.
        s.sql = QStringLiteral("SELECT C.NUM_SERIE, C.NUM_COMPTE, (SELECT MIN(K.NOM) FROM clients.CLIENTS K"
                               " WHERE K.NUM_COMPTE = C.NUM_COMPTE), C.NUM_POLICE, UPPER(TRIM(C.CIE)), C.CODE, C.ECHEANCE, C.TOT_DEBIT,"
                               " C.PAYE, C.NET_CLIENT, COALESCE(D.MONTANT, 0), C.SITUATION FROM compta.COMPTA C"
                               " LEFT JOIN (SELECT NUM_COMPTE, SUM(MONTANT) AS MONTANT FROM compta.ACOMPTES WHERE %1 = 'D'"
                               " AND TRIM(COALESCE(NUM_COMPTE, '')) <> '' GROUP BY NUM_COMPTE) D ON D.NUM_COMPTE = C.NUM_COMPTE"
                               " WHERE %2 IN ('I', 'A', 'W') AND %3 = 'O'")
                    .arg(folded(QStringLiteral("SITUATION")), folded(QStringLiteral("C.SITUATION")),
                         folded(QStringLiteral("C.CONFIE")));
        addPeriod(s, r, QStringLiteral("C.ECHEANCE"));
        if (r.kind == ListKind::UnpaidPositive) {
            s.sql += QStringLiteral(" AND C.TOT_DEBIT > 0");
            if (!r.account.trimmed().isEmpty()) {
                s.sql += QStringLiteral(" AND C.NUM_COMPTE = ?");
                // The account is compared as typed after trimming, with no case folding.
                s.values << r.account.trimmed();
            }
            s.sql += QStringLiteral(" ORDER BY C.NUM_COMPTE, C.ECHEANCE, C.NUM_SERIE");
        } else {
            addCompanyFilter(s, r, QStringLiteral("C.CIE"));
            s.sql += QStringLiteral(" ORDER BY UPPER(TRIM(C.CIE)), C.NUM_POLICE, C.ECHEANCE, C.NUM_SERIE");
        }
        break;
    // Here the account value is appended before the period dates, matching the order of their
    // marks.
    case ListKind::Paid:
        s.sql = QStringLiteral("SELECT NUM_SERIE, DATE_JOUR, NUM_COMPTE, NUM_POLICE, CIE, CODE, ECHEANCE, TOT_DEBIT, PAYE,"
                               " SITUATION FROM compta.COMPTA WHERE %1 IN ('R', 'A')")
                    .arg(folded(QStringLiteral("SITUATION")));
        if (!r.account.trimmed().isEmpty()) {
            s.sql += QStringLiteral(" AND NUM_COMPTE = ?");
            s.values << r.account.trimmed();
        }
        addPeriod(s, r, QStringLiteral("DATE_JOUR"));
        s.sql += QStringLiteral(" ORDER BY DATE_JOUR, NUM_SERIE");
        break;
    // Introducers are joined on the folded introducer code of the policy; blank codes are
    // excluded. Column 0 is the folded code that the grouping and ORDER BY use, and rows()
    // reorders the columns afterwards.
    case ListKind::IntroducerCommissions:
        s.sql = QStringLiteral("SELECT UPPER(TRIM(A.CODE)), A.LIBELLE, C.NUM_POLICE, P.NOM, C.ECHEANCE, P.DATE_EFFET, C.CIE,"
                               " C.CIO_TOT, A.POURCENTAGE, A.NB_RETROCESSION FROM compta.COMPTAR C"
                               " JOIN polices.POLICES P ON P.NUM_POLICE = C.NUM_POLICE"
                               " JOIN polices.APPORTEURS A ON UPPER(TRIM(A.CODE)) = %1 WHERE TRIM(COALESCE(A.CODE, '')) <> ''")
                    .arg(folded(QStringLiteral("P.APPORTEUR")));
        addPeriod(s, r, QStringLiteral("C.ECHEANCE"));
        if (!r.introducer.trimmed().isEmpty()) {
            s.sql += QStringLiteral(" AND UPPER(TRIM(A.CODE)) = ?");
            s.values << r.introducer.trimmed().toUpper();
        }
        s.sql += QStringLiteral(" ORDER BY UPPER(TRIM(A.CODE)), P.NOM, C.NUM_POLICE, P.DATE_EFFET DESC, C.ECHEANCE");
        break;
    case ListKind::CommissionsReceived:
    case ListKind::Expenses:
    case ListKind::Income:
        // One LIKE pattern from movementAccounts selects the accounts; rows are ordered by account
        // first so each account's group stays together.
        s.sql = QStringLiteral("SELECT NUM_COMPTE, DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT FROM compta.PAIEMENT"
                               " WHERE NUM_COMPTE LIKE ?");
        s.values << movementAccounts(r.kind);
        addPeriod(s, r, QStringLiteral("DATE_REGL"));
        s.sql += QStringLiteral(" ORDER BY NUM_COMPTE, DATE_REGL, NUM_SERIE");
        break;
    case ListKind::PoliciesWithoutReceipt:
        s.sql = QStringLiteral("SELECT P.NUM_POLICE, P.NUM_CLIENT, P.NOM, P.PRENOM, P.COMPAGNIE, P.QUITERM, P.FRACTION,"
                               " P.ENC_CONFIE, P.PRIME_TTC_FRA FROM polices.POLICES P WHERE %1 <> 'RESI'")
                    .arg(folded(QStringLiteral("P.SITUATION")));
        addPeriod(s, r, QStringLiteral("P.QUITERM"));
        if (r.ignoreMonthly)
            s.sql += QStringLiteral(" AND COALESCE(P.FRACTION, 0) <> 12");
        if (r.ignoreDirectDebit)
            s.sql += QStringLiteral(" AND %1 <> 'N'").arg(folded(QStringLiteral("P.ENC_CONFIE")));
        s.sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM compta.COMPTA C WHERE C.NUM_POLICE = P.NUM_POLICE"
                                " AND %1 IN ('A', 'I', 'R') AND C.ECHEANCE >= ? AND C.ECHEANCE < ?)"
                                " AND NOT EXISTS (SELECT 1 FROM compta.COMPTAR R WHERE R.NUM_POLICE = P.NUM_POLICE"
                                " AND R.ECHEANCE >= ? AND R.ECHEANCE < ?)"
                                " ORDER BY P.QUITERM, P.NUM_POLICE")
                     .arg(folded(QStringLiteral("C.SITUATION")));
        // These four dates bind the two NOT EXISTS ranges, after the two from addPeriod: six
        // values in all.
        s.values << r.from << r.to.addDays(1) << r.from << r.to.addDays(1);
        break;
    // This statement has no period and no bound values; FileNumberRowSource adds the free numbers
    // after these rows.
    case ListKind::FileNumbers:
        s.sql = QStringLiteral("SELECT NUM_DOSSIER, NUM_CLIENT, NOM, PRENOM FROM clients.CLIENTS"
                               " ORDER BY NUM_DOSSIER, NUM_CLIENT");
        break;
    case ListKind::Accounts:
        // COALESCE keeps accounts with no number; they compare as '' and so are listed.
        s.sql = QStringLiteral("SELECT NUM_COMPTE, LIB1, LIB2, DEBIT, CREDIT, SOLDE FROM compta.NCOMPTE"
                               " WHERE COALESCE(NUM_COMPTE, '') NOT LIKE ? ORDER BY NUM_COMPTE");
        s.values << QStringLiteral("411%");
        break;
    }
    return s;
}

// Only n above 1 takes the plural: "0 police", "1 police", "2 polices".
QString plural(int n, const QString &one, const QString &many) { return QStringLiteral("%1 %2").arg(n).arg(n > 1 ? many : one); }

}  // namespace

const std::vector<ListKindInfo> &listKinds() { return kinds; }

// at() throws std::out_of_range for a value past the end of the table.
const ListKindInfo &listKindInfo(ListKind kind) { return kinds.at(std::size_t(kind)); }

// StartOfYear gives January 1 and StartOfMonth the 1st of today's month; None gives an invalid
// date.
QDate defaultFrom(ListKind kind, const QDate &today)
{
    switch (listKindInfo(kind).period) {
    case PeriodDefault::Today:
        return today;
    case PeriodDefault::StartOfYear:
        return QDate(today.year(), 1, 1);
    case PeriodDefault::StartOfMonth:
        return QDate(today.year(), today.month(), 1);
    case PeriodDefault::None:
        break;
    }
    return {};
}

QDate defaultTo(ListKind kind, const QDate &today) { return hasPeriod(kind) ? today : QDate(); }

// Returns the first problem's message, or an empty text when the request can be printed. A period
// may be a single day (from == to). Only an explicit empty company list is refused, since an unset
// list means all companies. The account limit applies to the trimmed text.
QString requestError(const ListRequest &r)
{
    if (hasPeriod(r.kind)) {
        if (!r.from.isValid() || !r.to.isValid())
            return QStringLiteral("Date non valide");
        if (r.to < r.from)
            return QStringLiteral("La période se termine avant de commencer.");
    }
    if (listKindInfo(r.kind).usesCompanies && r.companies && r.companies->isEmpty())
        return QStringLiteral("Cochez au moins une compagnie.");
    if (listKindInfo(r.kind).usesAccount && r.account.trimmed().size() > 8)
        return QStringLiteral("Le numéro de compte a au plus 8 caractères.");
    return {};
}

// Codes come from both the company table and the books. They are trimmed and uppercased, and
// blanks are dropped; the set removes duplicates and sorts them, so " ab" and "AB" give one "AB".
QStringList companyChoices(store::Database &db)
{
    std::set<QString> codes;
    for (const char *sql : {"SELECT CODE FROM codes_cab.CIES", "SELECT DISTINCT CIE FROM compta.COMPTA"}) {
        QSqlQuery q = db.exec(QString::fromLatin1(sql));
        while (q.next()) {
            const QString code = q.value(0).toString().trimmed().toUpper();
            if (!code.isEmpty())
                codes.insert(code);
        }
    }
    return QStringList(codes.begin(), codes.end());
}

// Only non-blank codes are listed, trimmed but not uppercased, in code order then NUM_SERIE;
// duplicate codes stay as separate entries.
std::vector<Introducer> introducerChoices(store::Database &db)
{
    std::vector<Introducer> result;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE FROM polices.APPORTEURS WHERE TRIM(COALESCE(CODE, '')) <> ''"
                                         " ORDER BY CODE, NUM_SERIE"));
    while (q.next())
        result.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    return result;
}

BusinessListReport::BusinessListReport(store::Database &db, ListRequest request) : m_db(db), m_request(std::move(request))
{
    // An invalid request throws before any right is tested or any parameter is set.
    if (const QString e = requestError(m_request); !e.isEmpty())
        throw store::refusal(e);
    // The lists read the books, the policies or the clients: the user's rights on them
    // are checked here, whoever asks.
    const firm::CurrentUser &user = firm::session().currentUser;
    switch (m_request.kind) {
    case ListKind::NewBusiness:
    case ListKind::Terminated:
        if (user.policies == firm::AccessLevel::None)
            throw store::refusal(QStringLiteral("Accès aux polices interdit."));
        break;
    case ListKind::FileNumbers:
        if (user.clients == firm::AccessLevel::None)
            throw store::refusal(QStringLiteral("Accès aux clients interdit."));
        break;
    // Every kind not listed above, including those that also join the policies, needs read rights
    // on the accounting.
    default:
        if (!user.canReadAccounting())
            throw store::refusal(QStringLiteral("Accès à la comptabilité interdit."));
        break;
    }
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    // The period is set only for kinds with one, the same test that gives layout() its "{period}"
    // subtitle.
    if (hasPeriod(m_request.kind))
        parameters().setPeriod(m_request.from, m_request.to);
}

// Widths are relative shares. summedColumns, group keys and headers index the Row that rows()
// produces, so they must follow its column order.
printing::ReportLayout BusinessListReport::layout() const
{
    printing::ReportLayout l;
    const ListKindInfo &info = listKindInfo(m_request.kind);
    l.title = QString::fromUtf8(info.title);
    if (hasPeriod(m_request.kind))
        l.subtitle = QStringLiteral("{period}");
    else
        l.headerRight.clear();
    l.emptyText = hasPeriod(m_request.kind) ? QStringLiteral("Aucune donnée à imprimer sur cette période")
                                            : QStringLiteral("Aucune donnée à imprimer");
    const auto policies = [](int n) { return plural(n, QStringLiteral("police"), QStringLiteral("polices")); };
    const auto receipts = [](int n) { return plural(n, QStringLiteral("quittance"), QStringLiteral("quittances")); };
    const auto lines = [](int n) { return plural(n, QStringLiteral("ligne"), QStringLiteral("lignes")); };
    switch (m_request.kind) {
    case ListKind::NewBusiness:
        l.orientation = QPageLayout::Landscape;
        // Ten columns, one for each selected field; column 9 is the yearly premium.
        l.columns = {{QStringLiteral("N° police"), 1.2}, {QStringLiteral("Client"), 0.6, CellFormat::Integer},
                     {QStringLiteral("Nom"), 1.5}, {QStringLiteral("Prénom"), 1.1}, {QStringLiteral("Cie"), 0.5},
                     {QStringLiteral("Famille"), 0.8}, {QStringLiteral("Risque"), 2.0}, {QStringLiteral("Effet"), 0.8, CellFormat::Date},
                     {QStringLiteral("Fr"), 0.3, CellFormat::Integer}, {QStringLiteral("Prime TTC an."), 0.9, CellFormat::Amount}};
        l.summedColumns = {9};
        l.grandTotal = [policies](int n) { return QStringLiteral("Total : %1").arg(policies(n)); };
        break;
    case ListKind::Terminated:
        l.orientation = QPageLayout::Landscape;
        l.columns = {{QStringLiteral("N° police"), 1.2}, {QStringLiteral("Client"), 0.6, CellFormat::Integer},
                     {QStringLiteral("Nom"), 1.5}, {QStringLiteral("Prénom"), 1.1}, {QStringLiteral("Cie"), 0.5},
                     {QStringLiteral("Risque"), 2.0}, {QStringLiteral("Effet"), 0.8, CellFormat::Date},
                     {QStringLiteral("Résiliée le"), 0.8, CellFormat::Date},
                     {QStringLiteral("Prime TTC an."), 0.9, CellFormat::Amount}};
        l.summedColumns = {8};
        l.grandTotal = [policies](int n) { return QStringLiteral("Total : %1").arg(policies(n)); };
        break;
    case ListKind::UnpaidPositive:
    // Twelve columns follow the twelve selected fields. Amounts 7 to 9 are summed. Groups use the
    // account (column 1) for UnpaidPositive and the company (column 4) for Unpaid, the same column
    // its ORDER BY starts with.
    case ListKind::Unpaid: {
        l.orientation = QPageLayout::Landscape;
        l.columns = {{QStringLiteral("N°"), 0.6, CellFormat::Integer}, {QStringLiteral("Compte"), 0.8},
                     {QStringLiteral("Nom"), 1.4}, {QStringLiteral("N° police"), 1.2}, {QStringLiteral("Cie"), 0.5},
                     {QStringLiteral("Code"), 0.5}, {QStringLiteral("Echéance"), 0.8, CellFormat::Date},
                     {QStringLiteral("Total Cbt"), 0.9, CellFormat::Amount}, {QStringLiteral("Payé"), 0.9, CellFormat::Amount},
                     {QStringLiteral("Reste dû"), 0.9, CellFormat::Amount},
                     {QStringLiteral("Acomptes"), 0.9, CellFormat::Amount, false, true},
                     {QStringLiteral("Sit"), 0.4}};
        l.summedColumns = {7, 8, 9};
        printing::GroupLevel g;
        const bool byAccount = m_request.kind == ListKind::UnpaidPositive;
        const int keyColumn = byAccount ? 1 : 4;
        g.key = [keyColumn](const Row &r) { return r.value(keyColumn).toString(); };
        g.header = [byAccount](const Row &r) {
            // trimmed() drops the trailing space when the account has no client name.
            return byAccount ? QStringLiteral("Compte %1 %2").arg(r.value(1).toString(), r.value(2).toString()).trimmed()
                             : QStringLiteral("Compagnie %1").arg(r.value(4).toString());
        };
        g.footer = [byAccount, receipts](const Row &r, int n) {
            return QStringLiteral("Total %1 : %2").arg(r.value(byAccount ? 1 : 4).toString(), receipts(n));
        };
        l.groups = {g};
        l.grandTotal = [receipts](int n) { return QStringLiteral("Total général : %1").arg(receipts(n)); };
        break;
    }
    case ListKind::Paid:
        l.orientation = QPageLayout::Landscape;
        l.columns = {{QStringLiteral("N°"), 0.6, CellFormat::Integer}, {QStringLiteral("Date"), 0.8, CellFormat::Date},
                     {QStringLiteral("Compte"), 0.8}, {QStringLiteral("N° police"), 1.2}, {QStringLiteral("Cie"), 0.5},
                     {QStringLiteral("Code"), 0.5}, {QStringLiteral("Echéance"), 0.8, CellFormat::Date},
                     {QStringLiteral("Total Cbt"), 0.9, CellFormat::Amount}, {QStringLiteral("Payé"), 0.9, CellFormat::Amount},
                     {QStringLiteral("Sit"), 0.4}};
        l.summedColumns = {7, 8};
        l.grandTotal = [receipts](int n) { return QStringLiteral("Total : %1").arg(receipts(n)); };
        break;
    // The Row built in rows() has eleven values. Columns 0 to 8 are printed, 9 holds the label for
    // the group header, and 10 holds the year count that the row filter reads. The commission and
    // the retroceded amount are summed, but not the rate.
    case ListKind::IntroducerCommissions: {
        l.orientation = QPageLayout::Landscape;
        l.columns = {{QStringLiteral("Apporteur"), 0.8}, {QStringLiteral("N° police"), 1.2}, {QStringLiteral("Nom"), 1.5},
                     {QStringLiteral("Echéance"), 0.8, CellFormat::Date}, {QStringLiteral("Effet"), 0.8, CellFormat::Date},
                     {QStringLiteral("Cie"), 0.5}, {QStringLiteral("Commission"), 0.9, CellFormat::Amount},
                     {QStringLiteral("Taux %"), 0.6, CellFormat::Amount}, {QStringLiteral("Rétrocession"), 0.9, CellFormat::Amount}};
        l.summedColumns = {6, 8};
        printing::GroupLevel g;
        g.key = [](const Row &r) { return r.value(0).toString(); };
        g.header = [](const Row &r) { return QStringLiteral("(%1) %2").arg(r.value(0).toString(), r.value(9).toString()); };
        g.footer = [lines](const Row &r, int n) { return QStringLiteral("Total %1 : %2").arg(r.value(0).toString(), lines(n)); };
        l.groups = {g};
        l.grandTotal = [lines](int n) { return QStringLiteral("Total général : %1").arg(lines(n)); };
        break;
    }
    case ListKind::CommissionsReceived:
    case ListKind::Expenses:
    case ListKind::Income: {
        // Solde is debit minus credit for each row, computed in rows(); all three amounts are
        // summed per account and overall.
        l.columns = {{QStringLiteral("Compte"), 0.8}, {QStringLiteral("Date"), 0.8, CellFormat::Date},
                     {QStringLiteral("Code"), 0.5}, {QStringLiteral("Libellé"), 2.6, CellFormat::Text, true},
                     {QStringLiteral("Débit"), 0.9, CellFormat::Amount, false, true},
                     {QStringLiteral("Crédit"), 0.9, CellFormat::Amount, false, true},
                     {QStringLiteral("Solde"), 0.9, CellFormat::Amount}};
        l.summedColumns = {4, 5, 6};
        printing::GroupLevel g;
        g.key = [](const Row &r) { return r.value(0).toString(); };
        g.header = [](const Row &r) { return QStringLiteral("Compte %1").arg(r.value(0).toString()); };
        g.footer = [lines](const Row &r, int n) { return QStringLiteral("Total %1 : %2").arg(r.value(0).toString(), lines(n)); };
        l.groups = {g};
        l.grandTotal = [lines](int n) { return QStringLiteral("Total général : %1").arg(lines(n)); };
        break;
    }
    case ListKind::PoliciesWithoutReceipt:
        l.orientation = QPageLayout::Landscape;
        l.columns = {{QStringLiteral("N° police"), 1.2}, {QStringLiteral("Client"), 0.6, CellFormat::Integer},
                     {QStringLiteral("Nom"), 1.5}, {QStringLiteral("Prénom"), 1.1}, {QStringLiteral("Cie"), 0.5},
                     {QStringLiteral("Proch. Qit T"), 0.8, CellFormat::Date}, {QStringLiteral("Fr"), 0.3, CellFormat::Integer},
                     {QStringLiteral("Enc."), 0.4}, {QStringLiteral("Prime TTC fra."), 0.9, CellFormat::Amount}};
        l.summedColumns = {8};
        l.grandTotal = [policies](int n) { return QStringLiteral("Total : %1").arg(policies(n)); };
        break;
    case ListKind::FileNumbers:
        // File numbers have no sums and no grand total; the free numbers print with empty client
        // columns.
        l.columns = {{QStringLiteral("N° dossier"), 0.8, CellFormat::Integer}, {QStringLiteral("N° client"), 0.8, CellFormat::Integer},
                     {QStringLiteral("Nom"), 2}, {QStringLiteral("Prénom"), 1.5}};
        break;
    case ListKind::Accounts:
        l.columns = {{QStringLiteral("Compte"), 0.8}, {QStringLiteral("Libellé"), 2.2, CellFormat::Text, true},
                     {QStringLiteral("Libellé 2"), 1.6, CellFormat::Text, true},
                     {QStringLiteral("Débit"), 0.9, CellFormat::Amount}, {QStringLiteral("Crédit"), 0.9, CellFormat::Amount},
                     {QStringLiteral("Solde"), 0.9, CellFormat::Amount}};
        l.summedColumns = {3, 4, 5};
        l.grandTotal = [](int n) { return QStringLiteral("Total : %1").arg(plural(n, QStringLiteral("compte"), QStringLiteral("comptes"))); };
        break;
    }
    return l;
}

// Each call builds the statement and a new source, so hasRows and the printing itself each run
// their own query.
std::unique_ptr<printing::RowSource> BusinessListReport::rows()
{
    const Statement s = statementOf(m_request);
    switch (m_request.kind) {
    case ListKind::IntroducerCommissions: {
        // The rate is kept as a fraction; the amount retroceded is the commission at that
        // rate. Column 9 carries the introducer's label for the group heading.
        auto inner = std::make_unique<printing::QueryRowSource>(m_db, s.sql, s.values, [](const QSqlQuery &q) {
            // POURCENTAGE is read as a fraction. A rate of 0.25 on a commission of 200 prints 25
            // in "Taux %" and 50 as the retroceded amount, both worked out through Money.
            const double rate = q.value(8).toDouble();
            const Money commission = money(q.value(7));
            return Row{q.value(0), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), commission.toDouble(),
                       Money::fromDouble(rate).multipliedByRate(100).toDouble(),
                       commission.multipliedByRate(rate).toDouble(), q.value(1), q.value(9)};
        });
        // A policy is retroceded for NB_RETROCESSION years (of 365 days) from its effect.
        const QDate from = m_request.from;
        // Column 4 holds the effect date; its first 10 characters are parsed as an ISO date, and a
        // row without a valid date is dropped. With 2 years, a policy stays while its effect date
        // plus 730 days is on or after the period start. A NULL count gives 0, so the effect date
        // itself must reach the start.
        return std::make_unique<FilteredRowSource>(std::move(inner), [from](const Row &r) {
            const QDate effect = QDate::fromString(r.value(4).toString().left(10), Qt::ISODate);
            if (!effect.isValid())
                return false;
            return effect.addDays(365 * r.value(10).toLongLong()) >= from;
        });
    }
    case ListKind::CommissionsReceived:
    case ListKind::Expenses:
    case ListKind::Income:
        // A debit of 150 with no credit gives a balance of 150; a credit of 40 alone gives -40.
        return std::make_unique<printing::QueryRowSource>(m_db, s.sql, s.values, [](const QSqlQuery &q) {
            const Money debit = money(q.value(4)), credit = money(q.value(5));
            return Row{q.value(0), q.value(1), q.value(2), q.value(3), debit.toDouble(), credit.toDouble(),
                       (debit - credit).toDouble()};
        });
    case ListKind::FileNumbers:
        return std::make_unique<FileNumberRowSource>(std::make_unique<printing::QueryRowSource>(m_db, s.sql, s.values));
    default:
        return std::make_unique<printing::QueryRowSource>(m_db, s.sql, s.values);
    }
}

// Opens a separate source and reads only its first row. For introducer commissions the filter may
// read many rows before one is kept, and for file numbers the free numbers count as rows.
bool BusinessListReport::hasRows()
{
    std::unique_ptr<printing::RowSource> r = rows();
    r->open();
    Row row;
    return r->next(row);
}

void registerBusinessLists(printing::ReportRegistry &registry)
{
    // One factory is added for each table entry, under its report name and title.
    for (const ListKindInfo &info : kinds) {
        const ListKind kind = info.kind;
        registry.add(QString::fromLatin1(info.reportName), QString::fromUtf8(info.title),
                     [kind](store::Database &db, const printing::ReportRequest &r) {
                         ListRequest request;
                         request.kind = kind;
                         // Today is read each time a report is requested, not at registration, so
                         // default periods follow the current date.
                         const QDate today = QDate::currentDate();
                         request.from = r.from.isValid() ? r.from : defaultFrom(kind, today);
                         request.to = r.to.isValid() ? r.to : defaultTo(kind, today);
                         // Companies come as a comma-separated option with empty parts skipped; a
                         // blank option leaves the list unset, which means every company.
                         if (const QString c = r.options.value(QStringLiteral("company")).trimmed(); !c.isEmpty())
                             request.companies = c.split(QLatin1Char(','), Qt::SkipEmptyParts);
                         request.account = r.options.value(QStringLiteral("account"));
                         request.introducer = r.options.value(QStringLiteral("introducer"));
                         // Anything other than "oui" (in any case), including a missing option,
                         // turns the ignore flag on.
                         request.ignoreMonthly = r.options.value(QStringLiteral("monthly")).toLower() != QLatin1String("oui");
                         request.ignoreDirectDebit =
                             r.options.value(QStringLiteral("direct-debit")).toLower() != QLatin1String("oui");
                         // The constructor throws a refusal for an invalid request or missing
                         // rights, so a factory call can fail here.
                         return std::make_unique<BusinessListReport>(db, std::move(request));
                     });
    }
}

}  // namespace sheets
