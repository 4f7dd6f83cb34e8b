/*
 * Prints client and policy sheets: one master row per client or policy, each starting a new page,
 * with key-value blocks and a chosen set of detail lists beneath it. rows() selects the master
 * rows in the column order of clientFields or policyFields, and the Fields helper reads them back
 * by name from that same list, so the list and the SELECT must stay in step. Every detail list
 * finds its rows through the master row's first column, which is the client or policy number. The
 * constructor checks the current user's rights before anything is read. The layout callbacks
 * capture only the database and plain values, not the report. requestFromOptions turns report
 * options into a SheetRequest for the two reports registered at the end.
 */
#include "sheets/SheetReports.h"

#include "firm/Configuration.h"
#include "firm/Session.h"
#include "printing/ReportRegistry.h"
#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sheets {

using printing::CellFormat;
using printing::Column;
using printing::DetailList;
using printing::KeyValueBlock;
using printing::Row;

namespace {

// The sections a client sheet can show, as stored field name and printed label. requestFromOptions
// accepts only these field names (or TOUTES) for a client sheet.
const std::vector<SheetSection> clientSections{
    {"ECRAN_PLUS", "Ecran +"},     {"POLICES", "Polices"},       {"QUITTANCES", "Quittances"},
    {"HISTO_QIT", "Historique Qit"}, {"REGLEMENTS", "Règlements"}, {"ACTIONS", "Actions"},
    {"FAMILLE", "Famille"},        {"RELATIONS", "Relations"},   {"BANQUES", "Banques"},
    {"PERMIS", "Permis"},          {"CONTACTS", "Moyens de contact"}, {"DISPONIBILITES", "Disponibilités"},
};

// The policy sheet's sections, in the same form. QUITTANCES, HISTO_QIT and REGLEMENTS are in both
// lists, and the constructor requires the right to read the accounts for any of them.
const std::vector<SheetSection> policySections{
    {"PARAMETRES", "Paramètres"}, {"PRIMES", "Primes"},         {"ECRAN_PLUS", "Ecran +"},
    {"PRELEVEMENTS", "Prélèvements"}, {"QUITTANCES", "Quittances"}, {"HISTO_QIT", "Historique Qit"},
    {"REGLEMENTS", "Règlements"}, {"GARANTIES", "Garanties"},   {"AVENANTS", "Avenants"},
};

// The fields of the master rows, read by name.
const QStringList clientFields{
    "NUM_CLIENT", "TITRE", "NOM", "PRENOM", "NUM_CLI_LIE", "TITRE2", "NOM2", "PRENOM2", "DATE_ENTREE", "DATE_MODIF",
    "ADRESSE1", "ADRESSE2", "SAISI_PAR", "SUIVI_PAR", "CODE_POSTAL", "VILLE", "PAYS", "NE_LE", "SEXE", "SIT_FAMILLE",
    "ENFANTS", "REGIME_SOC", "CSP", "PROFESSION", "CAT_PROF", "NUM_ORIGINE", "LIBELLE_ACTION", "HOBBY", "EMPLOYEUR",
    "CODE_APE", "REVENUS", "REVENUS2", "GEOTYPE_1", "GEOTYPE_2", "C1", "C2", "C3", "C4", "C5", "C6", "NUM_COMPTE"};

// Builds the policy master columns: the named fields, then the numbered fields R1–R12, R21–R25,
// R31–R33 and R41–R45, which is 25 more, appended in that order.
QStringList policyFieldList()
{
    // NUM_POLICE must stay first, because the guarantee and amendment lists bind the master row's
    // column 0 as the policy number.
    QStringList f{"NUM_POLICE", "NUM_CLIENT", "NUM_COMPTE", "NOM", "NOM2", "APPORTEUR", "SITUATION", "CODE_MVT",
                  "PORTEFEUILLE", "MRQ_BIEN", "RISQUE", "FAMILLE_PRODUIT", "COMPAGNIE", "CODE_PRODUIT", "LIBELLE_PRODUIT",
                  "GARANTIES", "DATE_EFFET", "FRACTION", "ENC_CONFIE", "JOUR_ECH", "MOIS_ECH", "BONUS", "BONUS_MOIS",
                  "BONUS_ANNEE", "DATE_REALI", "INDICE", "CODE_POLLICITATION", "MONTANT_POLLICITATION", "DATE_MODIF",
                  "QUITERM", "PRELEV", "PRIME_NETTE_AN", "PRIME_TTC_AN", "FRAIS_DOSSIER", "HONO_TTC", "TVA_HONO",
                  "PRIME_NETTE_FRA", "PRIME_TTC_FRA", "FRAIS_ECHEANCE", "PRIME_TTC_COMPT", "BANQUE"};
    // Each pair is an inclusive range. For example, {21, 25} adds R21, R22, R23, R24 and R25.
    for (const auto &[first, last] : {std::pair{1, 12}, std::pair{21, 25}, std::pair{31, 33}, std::pair{41, 45}})
        for (int n = first; n <= last; ++n)
            f << QStringLiteral("R%1").arg(n);
    return f;
}
// Built once, so the SELECT of rows() and every Fields lookup see the same order.
const QStringList policyFields = policyFieldList();

// An SQL expression that compares a column without regard to case, surrounding spaces or NULL.
// NULL becomes '', so ' resi ' and 'RESI' both fold to 'RESI'. In an IN ('A', 'I') test a NULL is
// therefore left out, while in a <> 'RESI' test it is kept.
QString folded(const QString &field) { return QStringLiteral("UPPER(TRIM(COALESCE(%1, '')))").arg(field); }

// Trims the text form of a value. A null QVariant gives an empty string.
QString textOf(const QVariant &v) { return v.toString().trimmed(); }
// These format a value as the printing layer formats Date and Amount cells. The Column is built
// only to carry the format.
QString dateOf(const QVariant &v) { return printing::formatCell(v, Column{QString(), 1, CellFormat::Date}); }
QString amountOf(const QVariant &v) { return printing::formatCell(v, Column{QString(), 1, CellFormat::Amount}); }
// Joins the non-blank parts, each trimmed, with single spaces. For example, {"Fiche Client", "12",
// " X ", ""} gives "Fiche Client 12 X". If every part is blank, the result is an empty string.
QString joined(std::initializer_list<QString> parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(QLatin1Char(' '));
}

// A master row's value by field name.
class Fields
{
public:
    // Holds references to the name list and the row, so a Fields must not outlive either. Each use
    // below builds one inside the callback for the row at hand.
    Fields(const QStringList &names, const Row &row) : m_names(names), m_row(row) {}
    // The name's index in the list is its column position in the master SELECT. A name missing
    // from the list gives index -1.
    QVariant operator[](const char *name) const { return m_row.value(int(m_names.indexOf(QLatin1String(name)))); }
    QString text(const char *name) const { return textOf((*this)[name]); }
    QString date(const char *name) const { return dateOf((*this)[name]); }
    QString amount(const char *name) const { return amountOf((*this)[name]); }

private:
    const QStringList &m_names;
    const Row &m_row;
};

// The account the client's receipts and movements are kept on.
QString accountOf(const QString &stored, const QVariant &clientNumber)
{
    // A stored account number wins after trimming. A blank one falls back to
    // receipts::clientAccount of the client number, which QVariant::toInt turns into 0 when it is
    // not numeric.
    return stored.trimmed().isEmpty() ? receipts::clientAccount(clientNumber.toInt()) : stored.trimmed();
}

// Wraps a parameterised statement as a row source. The optional converter shapes each result row
// before it reaches the detail list.
std::unique_ptr<printing::RowSource> query(store::Database &db, const QString &sql, const QVariantList &values,
                                           printing::QueryRowSource::Converter convert = {})
{
    return std::make_unique<printing::QueryRowSource>(db, sql, values, std::move(convert));
}

// Starts a detail list with its title and columns only. The caller fills in the rows, the summed
// columns and the total line.
DetailList detail(const QString &title, std::vector<Column> columns)
{
    DetailList d;
    d.title = title;
    d.columns = std::move(columns);
    return d;
}

// The receipts of an account or of a policy, by due date, in the version asked.
DetailList receiptList(store::Database &db, const SheetRequest &r, std::function<std::pair<QString, QVariant>(const Row &)> key)
{
    // The client version has 10 columns, including property and risk. The other version has 12
    // columns, one for each of the first 12 selected fields in order.
    std::vector<Column> columns;
    if (r.clientVersion) {
        columns = {{QStringLiteral("N°"), 0.6, CellFormat::Integer}, {QStringLiteral("N° police"), 1.1},
                   {QStringLiteral("Code"), 0.5}, {QStringLiteral("Cie"), 0.65}, {QStringLiteral("Mrq/bien"), 1.1, CellFormat::Text, true},
                   {QStringLiteral("Risque"), 1.4, CellFormat::Text, true}, {QStringLiteral("Echéance"), 1.1, CellFormat::Date},
                   {QStringLiteral("Total Cbt"), 0.8, CellFormat::Amount}, {QStringLiteral("Reste dû"), 0.8, CellFormat::Amount},
                   {QStringLiteral("Sit"), 0.35}};
    } else {
        columns = {{QStringLiteral("N°"), 0.6, CellFormat::Integer}, {QStringLiteral("N° police"), 1.1},
                   {QStringLiteral("Code"), 0.5}, {QStringLiteral("Cie"), 0.65}, {QStringLiteral("Conf"), 0.4},
                   {QStringLiteral("Tot Cie"), 0.8, CellFormat::Amount}, {QStringLiteral("Fr qit"), 0.7, CellFormat::Amount},
                   {QStringLiteral("Pollic"), 0.7, CellFormat::Amount}, {QStringLiteral("Echéance"), 1.1, CellFormat::Date},
                   {QStringLiteral("Total Cbt"), 0.8, CellFormat::Amount}, {QStringLiteral("Reste dû"), 0.8, CellFormat::Amount},
                   {QStringLiteral("Sit"), 0.35}};
    }
    DetailList d = detail(QStringLiteral("Quittances"), std::move(columns));
    // Sums the "Total Cbt" and "Reste dû" columns. They sit at 7 and 8 in the client layout and at
    // 9 and 10 in the other.
    d.summedColumns = r.clientVersion ? std::vector<int>{7, 8} : std::vector<int>{9, 10};
    // The total line counts the listed receipts, e.g. 3 rows give "Total : 3 quittance(s)".
    d.total = [](int n) { return QStringLiteral("Total : %1 quittance(s)").arg(n); };
    QString condition;
    // The client version keeps only receipts whose folded situation is A or I. With positiveOnly,
    // receipts with a negative TOT_DEBIT are dropped; a NULL counts as 0 and is kept.
    if (r.clientVersion)
        condition = QStringLiteral(" AND %1 IN ('A', 'I')").arg(folded(QStringLiteral("C.SITUATION")));
    if (r.positiveOnly)
        condition += QStringLiteral(" AND COALESCE(C.TOT_DEBIT, 0) >= 0");
    // Copied into a plain bool so the row callback holds no reference to the request, which only
    // has to live for this call.
    const bool clientVersion = r.clientVersion;
    // Runs once per master row. key gives the column name (NUM_COMPTE or NUM_POLICE) and its
    // value; the name goes into the SQL text and the value is bound.
    d.rows = [&db, key, condition, clientVersion](const Row &master) {
        const auto [field, value] = key(master);
        // By the account (or the policy) of the receipt itself: the receipts of a policy
        // since deleted still print, without its property and risk.
        return query(db,
                     QStringLiteral("SELECT C.NUM_SERIE, C.NUM_POLICE, C.CODE, C.CIE, C.CONFIE, C.TOTAL_CIE, C.FRAIS_QIT,"
                                    " C.MONTANT_POLLICITATION, C.ECHEANCE, C.TOT_DEBIT, C.NET_CLIENT, C.SITUATION,"
                                    " P.MRQ_BIEN, P.RISQUE FROM compta.COMPTA C LEFT JOIN polices.POLICES P"
                                    " ON P.NUM_POLICE = C.NUM_POLICE WHERE C.%1 = ?%2 ORDER BY C.ECHEANCE, C.NUM_SERIE")
                         .arg(field, condition),
                     {value}, [clientVersion](const QSqlQuery &q) {
                         // Reorders the 14 selected fields into the 10 client columns. It takes
                         // number, policy, code and company (fields 0–3), then P.MRQ_BIEN and
                         // P.RISQUE (12 and 13), then due date, TOT_DEBIT, NET_CLIENT and
                         // situation (8–11).
                         if (clientVersion)
                             return Row{q.value(0), q.value(1), q.value(2), q.value(3), q.value(12), q.value(13),
                                        q.value(8), q.value(9), q.value(10), q.value(11)};
                         Row row;
                         // The other version takes fields 0–11 as they come, leaving out the
                         // joined property and risk.
                         for (int i = 0; i < 12; ++i)
                             row << q.value(i);
                         return row;
                     });
    };
    return d;
}

// Lists the archived receipts of COMPTAR, latest due date first and then highest serial number.
// The 11 selected fields feed the 11 columns in order, and only two headings depend on
// policySheet. There are no sums and no total line.
DetailList historyList(store::Database &db, bool policySheet, std::function<std::pair<QString, QVariant>(const Row &)> key)
{
    DetailList d = detail(QStringLiteral("Historique des quittances"),
                          {{QStringLiteral("N° police"), 1.1}, {QStringLiteral("Code"), 0.5}, {QStringLiteral("Cie"), 0.65},
                           {QStringLiteral("Tot Cie"), 0.8, CellFormat::Amount}, {QStringLiteral("Fr qit"), 0.7, CellFormat::Amount},
                           {QStringLiteral("Pollic"), 0.7, CellFormat::Amount}, {QStringLiteral("Echéance"), 1.1, CellFormat::Date},
                           {policySheet ? QStringLiteral("Total Cbt") : QStringLiteral("Tot Cbt"), 0.8, CellFormat::Amount},
                           {policySheet ? QStringLiteral("R. à Cie") : QStringLiteral("R à Cie"), 0.8, CellFormat::Amount},
                           {QStringLiteral("Date"), 1.1, CellFormat::Date}, {QStringLiteral("Bord"), 0.5, CellFormat::Integer}});
    // Captures the database by reference and the key by value, so the callback stays usable after
    // this function returns.
    d.rows = [&db, key](const Row &master) {
        const auto [field, value] = key(master);
        return query(db,
                     QStringLiteral("SELECT NUM_POLICE, CODE, CIE, TOTAL_CIE, FRAIS_QIT, POL1, ECHEANCE, TOT_DEBIT, REGL_A_CIE,"
                                    " DAT_REG_CIE, NSB FROM compta.COMPTAR WHERE %1 = ? ORDER BY ECHEANCE DESC, NUM_SERIE DESC")
                         .arg(field),
                     {value});
    };
    return d;
}

// Lists an account's payment movements, newest first. Movements whose folded CODE is 'QT' are left
// out; a NULL code folds to '' and is kept.
DetailList movementList(store::Database &db, std::function<QString(const Row &)> account)
{
    DetailList d = detail(QStringLiteral("Règlements"),
                          {{QStringLiteral("N°"), 0.6, CellFormat::Integer}, {QStringLiteral("Date"), 1.1, CellFormat::Date},
                           {QStringLiteral("Code"), 0.5}, {QStringLiteral("Libellé"), 2.2}, {QStringLiteral("Débit"), 0.8, CellFormat::Amount, false, true},
                           {QStringLiteral("Crédit"), 0.8, CellFormat::Amount, false, true}, {QStringLiteral("Sit."), 0.4},
                           {QStringLiteral("Moy"), 0.4}, {QStringLiteral("Payeur"), 1.3}});
    // Debit and credit, columns 4 and 5, are totalled under the list.
    d.summedColumns = {4, 5};
    d.total = [](int n) { return QStringLiteral("Total : %1 mouvement(s)").arg(n); };
    d.rows = [&db, account](const Row &master) {
        return query(db,
                     QStringLiteral("SELECT NUM_SERIE, DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT, SITUATION, REGLEMT, PAYEUR"
                                    " FROM compta.PAIEMENT WHERE NUM_COMPTE = ? AND %1 <> 'QT'"
                                    " ORDER BY DATE_REGL DESC, NUM_SERIE DESC")
                         .arg(folded(QStringLiteral("CODE"))),
                     {account(master)});
    };
    return d;
}

// A detail list of a client's rows in one table, in the order of the window (entry order).
DetailList clientRows(store::Database &db, const QString &title, const QString &table, const QStringList &fields,
                      std::vector<Column> columns, const QString &order = QStringLiteral("NUM_SERIE"))
{
    // The statement is built once, and each master row binds its column 0, which is NUM_CLIENT at
    // the head of clientFields. The order defaults to NUM_SERIE, and callers can pass another,
    // e.g. "NUM, NUM_SERIE".
    DetailList d = detail(title, std::move(columns));
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE NUM_CLIENT = ? ORDER BY %3")
                            .arg(fields.join(QStringLiteral(", ")), table, order);
    d.rows = [&db, sql](const Row &master) { return query(db, sql, {master.value(0)}); };
    return d;
}

// Copies every column of the current result row, so the Row has as many values as the SELECT has
// fields.
Row rowOf(const QSqlQuery &q)
{
    const int n = q.record().count();
    Row r(n);
    for (int i = 0; i < n; ++i)
        r[i] = q.value(i);
    return r;
}

// Returns the WHERE clause for the request's scope and appends its bound values to `values`, in
// placeholder order. Current binds one value: for a client, the number as an int (QString::toInt
// gives 0 for text that is not a number); for a policy, the number as trimmed text. Selected
// filters on SELECTION = 1 with no value, and All returns an empty string.
QString scopeCondition(const SheetRequest &r, QVariantList &values)
{
    switch (r.scope) {
    case SheetScope::Current:
        if (r.kind == SheetKind::Client) {
            values << r.current.trimmed().toInt();
            return QStringLiteral(" WHERE NUM_CLIENT = ?");
        }
        values << r.current.trimmed();
        return QStringLiteral(" WHERE NUM_POLICE = ?");
    case SheetScope::Selected:
        return QStringLiteral(" WHERE SELECTION = 1");
    case SheetScope::All:
        break;
    }
    return {};
}

}  // namespace

// Both lists live for the whole program, so the returned reference stays valid.
const std::vector<SheetSection> &sheetSections(SheetKind kind)
{
    return kind == SheetKind::Client ? clientSections : policySections;
}

// Counts the master rows with the same scope clause as rows(), so the count matches what the sheet
// prints.
int sheetCount(store::Database &db, const SheetRequest &request)
{
    QVariantList values;
    const QString where = scopeCondition(request, values);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                         .arg(request.kind == SheetKind::Client ? QStringLiteral("clients.CLIENTS")
                                                                : QStringLiteral("polices.POLICES"),
                              where),
                     values)
        .toInt();
}

// The title is singular for the one current client or policy, and plural for a selection or for
// all.
QString sheetTitle(const SheetRequest &request)
{
    const bool one = request.scope == SheetScope::Current;
    if (request.kind == SheetKind::Client)
        return one ? QStringLiteral("Fiche Client") : QStringLiteral("Fiches Clients");
    return one ? QStringLiteral("Fiche Police") : QStringLiteral("Fiches Polices");
}

SheetReport::SheetReport(store::Database &db, SheetRequest request) : m_db(db), m_request(std::move(request))
{
    // The sheet reads the client (or policy) file and, for its receipts and movements,
    // the books: the user's rights on them are checked here, whoever asks.
    const firm::CurrentUser &user = firm::session().currentUser;
    // Refuses only when the user's level for clients (or policies, by the sheet's kind) is None.
    // Any other level lets the sheet through.
    if ((m_request.kind == SheetKind::Client ? user.clients : user.policies) == firm::AccessLevel::None)
        throw store::refusal(m_request.kind == SheetKind::Client ? QStringLiteral("Accès aux clients interdit.")
                                                                 : QStringLiteral("Accès aux polices interdit."));
    // Each of the three accounting sections, when ticked, also needs the right to read the
    // accounts. A request without them prints even with no accounting right.
    for (const char *books : {"QUITTANCES", "HISTO_QIT", "REGLEMENTS"})
        if (m_request.sections.contains(QString::fromLatin1(books)) && !user.canReadAccounting())
            throw store::refusal(QStringLiteral("Accès à la comptabilité interdit."));
    // Sets the named parameters that layout() places in the header and footer as {firm} and
    // {printedBy}. The print time is taken once, when the report is built.
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    const QDateTime now = QDateTime::currentDateTime();
    parameters().set(QStringLiteral("printedBy"),
                     QStringLiteral("Imprimé par %1 le %2 %3")
                         .arg(m_request.printedBy.trimmed(), now.toString(QStringLiteral("dd/MM/yyyy")),
                              now.toString(QStringLiteral("HH:mm"))));
}

printing::ReportLayout SheetReport::layout() const
{
    // Starts from the kind's own layout and then sets what both kinds share: title, margins,
    // header, footer and the text for an empty result.
    printing::ReportLayout l = m_request.kind == SheetKind::Client ? clientLayout() : policyLayout();
    l.title = sheetTitle(m_request);
    l.titlePointSize = 20;
    l.titleItalic = true;
    l.marginsMm = QMarginsF(10, 10, 10, 10);
    l.headerCenter = QStringLiteral("{firm}");
    l.headerRight.clear();
    l.footerLeft = QStringLiteral("{printedBy}");
    // Each client or policy starts its own page.
    l.master.startsNewPage = true;
    l.emptyText = m_request.kind == SheetKind::Client ? QStringLiteral("Aucun client à imprimer")
                                                      : QStringLiteral("Aucune police à imprimer");
    return l;
}

printing::ReportLayout SheetReport::clientLayout() const
{
    printing::ReportLayout l;
    // The section flags are read now. The callbacks below capture only the database and these
    // plain values, never the report, so they do not depend on the report object while rows print.
    const SheetRequest r = m_request;
    store::Database &db = m_db;
    // The page header joins "Fiche Client", the client number, name and first name, dropping
    // blanks.
    l.master.pageHeader = [](const Row &row) {
        const Fields f(clientFields, row);
        return joined({QStringLiteral("Fiche Client"), f.text("NUM_CLIENT"), f.text("NOM"), f.text("PRENOM")});
    };
    // Read once when the layout is built, so the blocks callback runs per row without asking the
    // report again.
    const bool screenPlus = ticked("ECRAN_PLUS");
    l.master.blocks = [&db, screenPlus](const Row &row) {
        const Fields f(clientFields, row);
        KeyValueBlock id;
        id.columns = 3;
        // A NUM_CLI_LIE of "0" prints blank. The address puts ADRESSE2 on its own line only when
        // it is not empty.
        id.entries = {{QStringLiteral("Titre/Nom"), joined({f.text("TITRE"), f.text("NOM"), f.text("PRENOM")})},
                      {QStringLiteral("N° de client"), f.text("NUM_CLIENT")},
                      {QStringLiteral("Liaison"), f.text("NUM_CLI_LIE") == QLatin1String("0") ? QString() : f.text("NUM_CLI_LIE")},
                      {QStringLiteral("Tit2/Nom2"), joined({f.text("TITRE2"), f.text("NOM2"), f.text("PRENOM2")})},
                      {QStringLiteral("Date entrée"), f.date("DATE_ENTREE")},
                      {QStringLiteral("Modif. le"), f.date("DATE_MODIF")},
                      {QStringLiteral("Adresse"), joined({f.text("ADRESSE1")}) + (f.text("ADRESSE2").isEmpty() ? QString() : QStringLiteral("\n") + f.text("ADRESSE2"))},
                      {QStringLiteral("Saisi par"), f.text("SAISI_PAR")},
                      {QStringLiteral("Suivi par"), f.text("SUIVI_PAR")},
                      {QStringLiteral("CP/Ville"), joined({f.text("CODE_POSTAL"), f.text("VILLE")})},
                      {QStringLiteral("Pays"), f.text("PAYS")},
                      {QStringLiteral("Né(e) le"), f.date("NE_LE")},
                      {QStringLiteral("Sexe"), f.text("SEXE")},
                      {QStringLiteral("S.F."), f.text("SIT_FAMILLE")},
                      {QStringLiteral("Enf."), f.text("ENFANTS")},
                      {QStringLiteral("Régime"), f.text("REGIME_SOC")},
                      {QStringLiteral("C.S.P."), f.text("CSP")},
                      {QStringLiteral("Prof."), joined({f.text("PROFESSION"), f.text("CAT_PROF")})}};
        // The identity block always prints. The Ecran + block follows only when its section is
        // ticked.
        std::vector<KeyValueBlock> blocks{id};
        if (screenPlus) {
            QString byClient, bySponsor, outside;
            // Only the first PARRAIN row by NUM_SERIE is read, with one query per client. Each
            // sponsor's number and name show only when its flag column is true; the outside
            // sponsor shows whatever is stored. With no row, all three stay blank.
            QSqlQuery q = db.exec(QStringLiteral("SELECT PAR_CLI, NUM_PAR_CLI, NOM_PAR_CLI, PAR_PAR, NUM_PAR_PAR, NOM_PAR_PAR,"
                                                 " PAR_EXT FROM clients.PARRAIN WHERE NUM_CLIENT = ? ORDER BY NUM_SERIE"),
                                  {f["NUM_CLIENT"]});
            if (q.next()) {
                if (q.value(0).toBool())
                    byClient = joined({textOf(q.value(1)), textOf(q.value(2))});
                if (q.value(3).toBool())
                    bySponsor = joined({textOf(q.value(4)), textOf(q.value(5))});
                outside = textOf(q.value(6));
            }
            // Releases the result set at once, since only the first row is wanted.
            q.finish();
            KeyValueBlock plus;
            plus.heading = QStringLiteral("Ecran +");
            plus.columns = 2;
            plus.labelShare = 0.5;
            // A NUM_ORIGINE of "0" prints blank, as for Liaison. C3 is formatted as a date
            // although it sits with the text fields.
            plus.entries = {{QStringLiteral("N° action"), f.text("NUM_ORIGINE") == QLatin1String("0") ? QString() : f.text("NUM_ORIGINE")},
                            {QStringLiteral("Libellé action"), f.text("LIBELLE_ACTION")},
                            {QStringLiteral("Parrainage fait par client"), byClient},
                            {QStringLiteral("Parrainage par parrain"), bySponsor},
                            {QStringLiteral("Parrainage extérieur"), outside},
                            {QStringLiteral("Hobby"), f.text("HOBBY")},
                            {QStringLiteral("Employeur"), f.text("EMPLOYEUR")},
                            {QStringLiteral("Ape"), f.text("CODE_APE")},
                            {QStringLiteral("Revenus"), joined({f.text("REVENUS"), f.text("REVENUS2")})},
                            {QStringLiteral("Géotype1"), f.text("GEOTYPE_1")},
                            {QStringLiteral("Géotype2"), f.text("GEOTYPE_2")},
                            {QStringLiteral("Alphanumériques"), joined({f.text("C1"), f.text("C2"), f.date("C3")})},
                            {QStringLiteral("Numériques"), joined({f.text("C4"), f.text("C5"), f.text("C6")})}};
            blocks.push_back(plus);
        }
        return blocks;
    };
    // The account of the client's books: NUM_COMPTE, or the client's own account when that is
    // blank. The receipt, history and movement lists all use it.
    const auto account = [](const Row &row) {
        const Fields f(clientFields, row);
        return accountOf(f.text("NUM_COMPTE"), f["NUM_CLIENT"]);
    };
    std::vector<DetailList> &d = l.master.details;
    // The policies list takes its columns from clientRows but replaces the statement, so the
    // version filters can be appended. The client version leaves out policies whose folded
    // SITUATION is RESI, and positiveOnly drops those with a negative PRIME_TTC_COMPT (NULL
    // counting as 0).
    if (ticked("POLICES")) {
        QString condition;
        if (r.clientVersion)
            condition += QStringLiteral(" AND %1 <> 'RESI'").arg(folded(QStringLiteral("SITUATION")));
        if (r.positiveOnly)
            condition += QStringLiteral(" AND COALESCE(PRIME_TTC_COMPT, 0) >= 0");
        DetailList p = clientRows(db, QStringLiteral("Polices"), QStringLiteral("polices.POLICES") + QStringLiteral(" P"),
                                  {"NUM_POLICE", "FAMILLE_PRODUIT", "COMPAGNIE", "MRQ_BIEN", "RISQUE", "SITUATION",
                                   "FRACTION", "DATE_EFFET", "PRIME_TTC_FRA"},
                                  {{QStringLiteral("N° police"), 1.1}, {QStringLiteral("Famille"), 0.7}, {QStringLiteral("Cie"), 0.65},
                                   {QStringLiteral("Mrq/bien"), 1.2, CellFormat::Text, true},
                                   {QStringLiteral("Risque"), 1.6, CellFormat::Text, true}, {QStringLiteral("Sit."), 0.5},
                                   {QStringLiteral("Fr"), 0.3, CellFormat::Integer}, {QStringLiteral("Effet"), 1.1, CellFormat::Date},
                                   {QStringLiteral("Prime"), 0.8, CellFormat::Amount}});
        const QString sql = QStringLiteral("SELECT NUM_POLICE, FAMILLE_PRODUIT, COMPAGNIE, MRQ_BIEN, RISQUE, SITUATION, FRACTION,"
                                           " DATE_EFFET, PRIME_TTC_FRA FROM polices.POLICES WHERE NUM_CLIENT = ?%1"
                                           " ORDER BY NUM_POLICE, DATE_EFFET")
                                .arg(condition);
        // Binds the master row's column 0, the client number.
        p.rows = [&db, sql](const Row &master) { return query(db, sql, {master.value(0)}); };
        d.push_back(p);
    }
    if (ticked("QUITTANCES"))
        d.push_back(receiptList(db, r, [account](const Row &row) {
            return std::pair<QString, QVariant>{QStringLiteral("NUM_COMPTE"), account(row)};
        }));
    // The history is left out of the client version even when its section is ticked.
    if (ticked("HISTO_QIT") && !r.clientVersion)
        d.push_back(historyList(db, false, [account](const Row &row) {
            return std::pair<QString, QVariant>{QStringLiteral("NUM_COMPTE"), account(row)};
        }));
    if (ticked("REGLEMENTS"))
        d.push_back(movementList(db, account));
    // Actions and family rows are ordered by NUM, then by entry order.
    if (ticked("ACTIONS"))
        d.push_back(clientRows(db, QStringLiteral("Actions"), QStringLiteral("animation.actions"),
                               {"NUM", "DATE", "MOYEN", "DESCR_ACTION", "CIBLE", "SUIVI_PAR", "A_FAIRE_LE", "FAIT_LE", "SIT"},
                               {{QStringLiteral("N°"), 0.4, CellFormat::Integer}, {QStringLiteral("Date"), 1.1, CellFormat::Date},
                                {QStringLiteral("Moyen"), 0.8}, {QStringLiteral("Descr. action"), 2.2, CellFormat::Text, true},
                                {QStringLiteral("Cible"), 0.9}, {QStringLiteral("Suivi par"), 0.8},
                                {QStringLiteral("A faire le"), 1.1, CellFormat::Date}, {QStringLiteral("Fait le"), 1.1, CellFormat::Date},
                                {QStringLiteral("Sit."), 0.5}},
                               QStringLiteral("NUM, NUM_SERIE")));
    if (ticked("FAMILLE"))
        d.push_back(clientRows(db, QStringLiteral("Famille"), QStringLiteral("famille.FAMILLE"),
                               {"LIEN_PAREN", "NOM_AUTRE", "PRENOM_AUT", "DATE_NAISS", "SEXE_AUTRE", "REGIME_AUT"},
                               {{QStringLiteral("Lien"), 1}, {QStringLiteral("Nom"), 1.5}, {QStringLiteral("Prénom"), 1.2},
                                {QStringLiteral("Né(e) le"), 1.1, CellFormat::Date}, {QStringLiteral("Sexe"), 0.4},
                                {QStringLiteral("Rég"), 0.4}},
                               QStringLiteral("NUM, NUM_SERIE")));
    if (ticked("RELATIONS"))
        d.push_back(clientRows(db, QStringLiteral("Relations"), QStringLiteral("clients.RELATIONS"), {"NOM", "PRENOM", "FONCTION"},
                               {{QStringLiteral("Nom"), 1.5}, {QStringLiteral("Prénom"), 1.2}, {QStringLiteral("Fonction"), 1.5}}));
    if (ticked("BANQUES"))
        d.push_back(clientRows(db, QStringLiteral("Banques"), QStringLiteral("banques.BANQUES"), {"NOM_BQE", "AGENCE", "TEL_BQE"},
                               {{QStringLiteral("Nom banque"), 1.5}, {QStringLiteral("Agence"), 1.5}, {QStringLiteral("Téléphone"), 1}}));
    if (ticked("PERMIS"))
        d.push_back(clientRows(db, QStringLiteral("Permis"), QStringLiteral("clients.PERMIS"),
                               {"DATE_PERMIS", "NUM_PERMIS", "CAT_PERMIS", "PREFECTURE"},
                               {{QStringLiteral("Date"), 1.1, CellFormat::Date}, {QStringLiteral("Numéro"), 1.2},
                                {QStringLiteral("Cat."), 0.5}, {QStringLiteral("Préfecture"), 1.5}}));
    if (ticked("CONTACTS"))
        d.push_back(clientRows(db, QStringLiteral("Moyens de contact"), QStringLiteral("clients.CONTACT"),
                               {"TYPE_CONTACT", "NUM_ADR", "NOM"},
                               {{QStringLiteral("Type"), 0.8}, {QStringLiteral("N°/adresse"), 2}, {QStringLiteral("Nom"), 1.5}}));
    if (ticked("DISPONIBILITES"))
        d.push_back(clientRows(db, QStringLiteral("Disponibilités"), QStringLiteral("clients.DISPONIBILITES"),
                               {"DISPO_J", "DISPO_H1", "DISPO_H2", "LIEU"},
                               {{QStringLiteral("Jour"), 0.8}, {QStringLiteral("De"), 0.6}, {QStringLiteral("A"), 0.6},
                                {QStringLiteral("Lieu"), 1.5}}));
    return l;
}

// Built like clientLayout: the section flags are read now, and the callbacks capture the database
// and those flags only.
printing::ReportLayout SheetReport::policyLayout() const
{
    printing::ReportLayout l;
    const SheetRequest r = m_request;
    store::Database &db = m_db;
    // The page header joins the policy number, "Client", the client number and both names,
    // dropping blanks.
    l.master.pageHeader = [](const Row &row) {
        const Fields f(policyFields, row);
        return joined({QStringLiteral("Fiche Police"), f.text("NUM_POLICE"), QStringLiteral("Client"), f.text("NUM_CLIENT"),
                       f.text("NOM"), f.text("NOM2")});
    };
    const bool parameters = ticked("PARAMETRES"), premiums = ticked("PRIMES"), screenPlus = ticked("ECRAN_PLUS"),
               debits = ticked("PRELEVEMENTS");
    l.master.blocks = [&db, parameters, premiums, screenPlus, debits](const Row &row) {
        const Fields f(policyFields, row);
        std::vector<KeyValueBlock> blocks;
        KeyValueBlock id;
        id.columns = 3;
        id.entries = {{QStringLiteral("N° police"), f.text("NUM_POLICE")},
                      {QStringLiteral("Client"), f.text("NUM_CLIENT")},
                      {QStringLiteral("Nom"), f.text("NOM")},
                      {QStringLiteral("Nom2"), f.text("NOM2")},
                      {QStringLiteral("Suivi par"), f.text("APPORTEUR")},
                      {QStringLiteral("Situation"), f.text("SITUATION")},
                      {QStringLiteral("Mouvement"), f.text("CODE_MVT")},
                      {QStringLiteral("Port"), f.text("PORTEFEUILLE")},
                      {QStringLiteral("Mrq/bien"), f.text("MRQ_BIEN")},
                      {QStringLiteral("Risque"), f.text("RISQUE")},
                      {QStringLiteral("Famille"), f.text("FAMILLE_PRODUIT")},
                      {QStringLiteral("Compagnie"), f.text("COMPAGNIE")},
                      {QStringLiteral("Produit"), joined({f.text("CODE_PRODUIT"), f.text("LIBELLE_PRODUIT")})},
                      {QStringLiteral("Garanties"), f.text("GARANTIES")}};
        blocks.push_back(id);
        if (parameters) {
            KeyValueBlock b;
            b.heading = QStringLiteral("Paramètres");
            b.columns = 3;
            b.labelShare = 0.5;
            // Prints "M/Y" as soon as either part is set. BONUS_MOIS 3 with an empty BONUS_ANNEE
            // gives "3/", and both empty gives nothing. The yearly due date has no such test and
            // prints "/" when both its parts are empty.
            const QString bonusDate = f.text("BONUS_MOIS").isEmpty() && f.text("BONUS_ANNEE").isEmpty()
                                          ? QString()
                                          : f.text("BONUS_MOIS") + QLatin1Char('/') + f.text("BONUS_ANNEE");
            b.entries = {{QStringLiteral("Date d'effet"), f.date("DATE_EFFET")},
                         {QStringLiteral("Fractionnement"), f.text("FRACTION")},
                         {QStringLiteral("Encaissement"), f.text("ENC_CONFIE")},
                         {QStringLiteral("Ech. annuelle"), f.text("JOUR_ECH") + QLatin1Char('/') + f.text("MOIS_ECH")},
                         {QStringLiteral("Bonus"), joined({f.text("BONUS"), bonusDate})},
                         {QStringLiteral("Réaliséee le"), f.date("DATE_REALI")},
                         {QStringLiteral("Indice"), f.text("INDICE")},
                         // The request's code, with its amount when it has one.
                         {QStringLiteral("Pollicitation"),
                          joined({f.text("CODE_POLLICITATION"),
                                  f["MONTANT_POLLICITATION"].toDouble() != 0 ? f.amount("MONTANT_POLLICITATION") : QString()})},
                         {QStringLiteral("Modifiée le"), f.date("DATE_MODIF")},
                         {QStringLiteral("Proch. Qit T"), f.date("QUITERM")},
                         {QStringLiteral("Prélèvemt"), f.text("PRELEV")}};
            blocks.push_back(b);
        }
        if (premiums) {
            KeyValueBlock b;
            b.heading = QStringLiteral("Primes");
            b.columns = 3;
            b.labelShare = 0.5;
            b.entries = {{QStringLiteral("Prime nette an."), f.amount("PRIME_NETTE_AN")},
                         {QStringLiteral("Prime TTC an."), f.amount("PRIME_TTC_AN")},
                         {QStringLiteral("Frais dossier"), f.amount("FRAIS_DOSSIER")},
                         {QStringLiteral("Honoraires TTC"), f.amount("HONO_TTC")},
                         {QStringLiteral("Dont TVA"), f.amount("TVA_HONO")},
                         {QStringLiteral("Prime nette fra"), f.amount("PRIME_NETTE_FRA")},
                         {QStringLiteral("Prime TTC fra."), f.amount("PRIME_TTC_FRA")},
                         {QStringLiteral("Frais quittances"), f.amount("FRAIS_ECHEANCE")},
                         {QStringLiteral("Prime TTC fra"), f.amount("PRIME_TTC_COMPT")}};
            blocks.push_back(b);
        }
        if (screenPlus) {
            KeyValueBlock b;
            b.heading = QStringLiteral("Ecran +");
            b.columns = 4;
            // Picks the numbered fields by shape: a leading R, a digit next, at most three
            // characters. So R1 and R45 match, while RISQUE does not. They print in list order,
            // labelled by field name, over four columns.
            for (const QString &name : policyFields)
                if (name.startsWith(QLatin1Char('R')) && name.size() <= 3 && name.at(1).isDigit())
                    b.entries.append({name, f.text(name.toLatin1().constData())});
            blocks.push_back(b);
        }
        if (debits) {
            KeyValueBlock b;
            b.heading = QStringLiteral("Prélèvements");
            b.columns = 2;
            QString account;
            // Only the first banques.POLICES row by NUM_SERIE gives the account number. With no
            // row, it prints blank beside the policy's BANQUE.
            QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE FROM banques.POLICES WHERE NUM_POLICE = ? ORDER BY NUM_SERIE"),
                                  {f["NUM_POLICE"]});
            if (q.next())
                account = textOf(q.value(0));
            q.finish();
            b.entries = {{QStringLiteral("Banque"), f.text("BANQUE")}, {QStringLiteral("N° compte"), account}};
            blocks.push_back(b);
        }
        return blocks;
    };
    // On a policy sheet, receipts and history are keyed on the policy number rather than on the
    // account.
    const auto policyKey = [](const Row &row) {
        return std::pair<QString, QVariant>{QStringLiteral("NUM_POLICE"), Fields(policyFields, row)["NUM_POLICE"]};
    };
    std::vector<DetailList> &d = l.master.details;
    if (ticked("QUITTANCES"))
        d.push_back(receiptList(db, r, policyKey));
    if (ticked("HISTO_QIT") && !r.clientVersion)
        d.push_back(historyList(db, true, policyKey));
    if (ticked("REGLEMENTS"))
        d.push_back(movementList(db, [](const Row &row) {
            const Fields f(policyFields, row);
            return accountOf(f.text("NUM_COMPTE"), f["NUM_CLIENT"]);
        }));
    // Builds a policy detail list that binds master column 0, the policy number, since NUM_POLICE
    // heads policyFields.
    const auto policyRows = [&db](const QString &title, const QString &sql, std::vector<Column> columns) {
        DetailList list = detail(title, std::move(columns));
        list.rows = [&db, sql](const Row &master) { return query(db, sql, {master.value(0)}); };
        return list;
    };
    if (ticked("GARANTIES"))
        d.push_back(policyRows(QStringLiteral("Garanties"),
                               QStringLiteral("SELECT CODE_GAR, FRANCHISE FROM polices.GARANTIES WHERE NUM_POLICE = ?"
                                              " ORDER BY NUM_SERIE"),
                               {{QStringLiteral("Garantie"), 1.5}, {QStringLiteral("Franchise"), 1, CellFormat::Amount}}));
    if (ticked("AVENANTS"))
        d.push_back(policyRows(QStringLiteral("Avenants"),
                               QStringLiteral("SELECT NUM_MVT, DATE_EFFET, CODE_SITUATION, LIB_SITUATION, CODE_MVT, LIBELLE,"
                                              " RISQUE FROM polices.AVENANTS WHERE NUM_POLICE = ? ORDER BY NUM_MVT, NUM_SERIE"),
                               {{QStringLiteral("N°"), 0.4, CellFormat::Integer}, {QStringLiteral("Date d'effet"), 1.1, CellFormat::Date},
                                {QStringLiteral("Code sit."), 0.6}, {QStringLiteral("Libellé sit."), 1.2, CellFormat::Text, true},
                                {QStringLiteral("Code mvt"), 0.6}, {QStringLiteral("Commentaires"), 2, CellFormat::Text, true},
                                {QStringLiteral("Risque"), 1.4}}));
    return l;
}

std::unique_ptr<printing::RowSource> SheetReport::rows()
{
    QVariantList values;
    const QString where = scopeCondition(m_request, values);
    const bool client = m_request.kind == SheetKind::Client;
    const QStringList &fields = client ? clientFields : policyFields;
    // Selects the master fields in list order for the scope, ordered by client or policy number.
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                            .arg(fields.join(QStringLiteral(", ")),
                                 client ? QStringLiteral("clients.CLIENTS") : QStringLiteral("polices.POLICES"), where,
                                 client ? QStringLiteral("NUM_CLIENT") : QStringLiteral("NUM_POLICE"));
    // rowOf copies each result row whole, and the Fields lookups by position rely on that.
    return query(m_db, sql, values, rowOf);
}

namespace {

SheetRequest requestFromOptions(store::Database &db, SheetKind kind, const printing::ReportRequest &r)
{
    SheetRequest s;
    s.kind = kind;
    const QString own = kind == SheetKind::Client ? QStringLiteral("client") : QStringLiteral("police");
    // Option values compare in lower case, so "Oui" counts as "oui".
    const auto yes = [&r](const QString &name) { return r.options.value(name).toLower() == QLatin1String("oui"); };
    // tous=oui wins over selection=oui. Otherwise one number is needed: for a client from
    // "client", for a policy from "police" and then "policy".
    if (yes(QStringLiteral("tous"))) {
        s.scope = SheetScope::All;
    } else if (yes(QStringLiteral("selection"))) {
        s.scope = SheetScope::Selected;
    } else {
        s.current = r.options.value(own).trimmed();
        if (s.current.isEmpty())
            s.current = r.options.value(kind == SheetKind::Client ? QStringLiteral("client") : QStringLiteral("policy")).trimmed();
        if (s.current.isEmpty())
            throw store::refusal(kind == SheetKind::Client
                                     ? QStringLiteral("Indiquez le client (--client N), selection=oui ou tous=oui.")
                                     : QStringLiteral("Indiquez la police (--police N), selection=oui ou tous=oui."));
        // A client number must parse as an integer, so "12a" is refused. A policy number is kept
        // as text.
        bool number = true;
        if (kind == SheetKind::Client && (s.current.toInt(&number), !number))
            throw store::refusal(QStringLiteral("Numéro de client incorrect : %1").arg(s.current));
    }
    // Without a sections option, the firm's saved print defaults apply, each ticked entry
    // upper-cased. With one, each comma-separated name is trimmed, upper-cased and checked against
    // the kind's sections, and empty pieces are skipped.
    const QString asked = r.options.value(QStringLiteral("sections")).trimmed();
    if (asked.isEmpty()) {
        const QMap<QString, bool> defaults =
            firm::readPrintDefaults(db, kind == SheetKind::Client ? firm::PrintSheet::Client : firm::PrintSheet::Policy);
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (it.value())
                s.sections.insert(it.key().toUpper());
    } else {
        QSet<QString> known;
        for (const SheetSection &sec : sheetSections(kind))
            known.insert(QString::fromLatin1(sec.field));
        for (const QString &name : asked.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString field = name.trimmed().toUpper();
            // TOUTES selects every section of the kind, but the names around it are still checked.
            // On a client sheet "polices, toutes" gives all sections, while "toutes, xyz" is
            // refused.
            if (field == QLatin1String("TOUTES")) {
                s.sections = known;
                continue;
            }
            if (!known.contains(field))
                throw store::refusal(QStringLiteral("Table inconnue pour la fiche : %1").arg(name.trimmed()));
            s.sections.insert(field);
        }
    }
    // version=client, in any case, picks the client version; anything else, or no option, gives
    // the full one. The printer line names the database user.
    s.clientVersion = r.options.value(QStringLiteral("version")).toLower() == QLatin1String("client");
    s.positiveOnly = yes(QStringLiteral("positives"));
    s.printedBy = db.userName();
    return s;
}

}  // namespace

// Registers FicheClient and FichePolice. Each factory builds the request from the options and then
// the report, so a bad option or a missing right raises a refusal before any row is read.
void registerSheetReports(printing::ReportRegistry &registry)
{
    registry.add(QStringLiteral("FicheClient"), QStringLiteral("Fiche client (client=N, selection=oui ou tous=oui)"),
                 [](store::Database &db, const printing::ReportRequest &r) {
                     return std::make_unique<SheetReport>(db, requestFromOptions(db, SheetKind::Client, r));
                 });
    registry.add(QStringLiteral("FichePolice"), QStringLiteral("Fiche police (police=N, selection=oui ou tous=oui)"),
                 [](store::Database &db, const printing::ReportRequest &r) {
                     return std::make_unique<SheetReport>(db, requestFromOptions(db, SheetKind::Policy, r));
                 });
}

}  // namespace sheets
