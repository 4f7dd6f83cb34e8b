/*
 * Prints the PAIEMENT lines of one bank journal, or of every journal, over a period of whole days.
 * where() and values() build a shared FROM/WHERE clause and its positional values. rows() and
 * lineCount() both use them, so the count matches what is printed. rows() turns each query record
 * into a row of the JournalColumn layout. The two trailing values of that row feed the grouping
 * that layout() sets up: one group per journal, each on its own page and with its own page
 * numbers. registerJournalReport makes the report available under reportName().
 */
#include "ledger/JournalReport.h"

#include "ledger/JournalEntries.h"
#include "printing/ReportRegistry.h"
#include "receipts/Accounts.h"
#include "receipts/StatusLetters.h"
#include "store/Catalogue.h"
#include "store/Database.h"

namespace ledger {

namespace {

using printing::CellFormat;
using printing::Column;

// The columns printed, then the journal's account and label for the grouping.
enum JournalColumn { Serial, ValueDate, Account, Name, Code, Label, Obs, Debit, Credit, Validated, JournalAccount, JournalLabel };


// Builds a heading such as the caption for the journal's kind, then the account and then " –
// label". The dash part is left out when the label is blank.
QString journalTitle(const QString &account, const QString &label)
{
    QString t = journalCaption(journalKindOf(account)) + QLatin1Char(' ') + account;
    if (!label.trimmed().isEmpty())
        t += QStringLiteral(" – ") + label.trimmed();
    return t;
}

}  // namespace

// The journal code is trimmed here, so an all-blank code counts as 'no journal' in where(),
// values() and layout().
JournalReport::JournalReport(store::Database &db, const QString &journal, const QDate &from, const QDate &to)
    : m_db(db), m_journal(journal.trimmed()), m_from(from), m_to(to)
{
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    parameters().setPeriod(from, to);
}

QString JournalReport::where() const
{
    // Every moment of the last day counts: the bound is the next day, excluded.
    QString w = QStringLiteral(" FROM compta.PAIEMENT P JOIN compta.JOURNAL_BANQUE J ON J.NUM_COMPTE = P.BANQCAB"
                               " WHERE P.DATE_REGL >= ? AND P.DATE_REGL < ?");
    // The optional journal condition comes last, so values() must append the journal after the two
    // date bounds to match the placeholder order.
    if (!m_journal.isEmpty())
        w += QStringLiteral(" AND P.BANQCAB = ? COLLATE FR");
    return w;
}

QVariantList JournalReport::values() const
{
    // The upper bound is the start of the day after `to`, compared with '<'. Lines stored at any
    // time on the last day are therefore included, and from equal to to selects exactly one day.
    QVariantList v{store::storedDateTime(m_from.startOfDay()), store::storedDateTime(m_to.addDays(1).startOfDay())};
    if (!m_journal.isEmpty())
        v << m_journal;
    return v;
}

printing::ReportLayout JournalReport::layout() const
{
    printing::ReportLayout l;
    l.orientation = QPageLayout::Landscape;
    if (m_journal.isEmpty()) {
        l.title = QStringLiteral("Journaux");
    } else {
        // If no JOURNAL_BANQUE entry is found, the title falls back to the caption and account
        // without a label.
        const std::optional<Journal> j = findJournal(m_db, m_journal);
        l.title = journalTitle(m_journal, j ? j->lib1 : QString());
    }
    l.subtitle = QStringLiteral("{period}");
    // Ten columns are printed, from Serial through Validated. Rows carry two more values,
    // JournalAccount and JournalLabel, which are used only by the group key, header and footer.
    l.columns = {
        {QStringLiteral("N° série"), 0.75, CellFormat::Integer},
        {QStringLiteral("Date règ."), 0.95, CellFormat::Date},
        {QStringLiteral("N° Compte"), 0.95},
        {QStringLiteral("Nom"), 2.1, CellFormat::Text, true},
        {QStringLiteral("Code"), 0.6},
        {QStringLiteral("Libellé"), 1.8, CellFormat::Text, true},
        {QStringLiteral("Obs"), 2.4, CellFormat::Text, true},
        {QStringLiteral("Débit"), 1.05, CellFormat::Amount, false, true},
        {QStringLiteral("Crédit"), 1.05, CellFormat::Amount, false, true},
        {QStringLiteral("V"), 0.3, CellFormat::Text, false, false, Qt::AlignHCenter},
    };
    l.summedColumns = {Debit, Credit};

    printing::GroupLevel journal;
    // Rows are ordered by BANQCAB first in rows(), so every line of one journal arrives together
    // and forms a single group.
    journal.key = [](const printing::Row &r) { return r.at(JournalAccount).toString(); };
    journal.header = [](const printing::Row &r) {
        return journalTitle(r.at(JournalAccount).toString(), r.at(JournalLabel).toString());
    };
    // count is the number of lines in the group: 1 gives 'écriture' and 2 or more gives
    // 'écritures'.
    journal.footer = [](const printing::Row &r, int count) {
        return QStringLiteral("Total du journal %1 (%2 écriture%3)")
            .arg(r.at(JournalAccount).toString())
            .arg(count)
            .arg(count > 1 ? QStringLiteral("s") : QString());
    };
    journal.startsNewPage = true;
    journal.numbersPagesOfGroup = true;
    l.groups = {journal};
    // The grand total is added only when every journal is printed; for a single journal the group
    // footer already gives its totals.
    if (m_journal.isEmpty())
        l.grandTotal = [](int count) { return QStringLiteral("Total général (%1 écritures)").arg(count); };
    return l;
}

std::unique_ptr<printing::RowSource> JournalReport::rows()
{
    receipts::requireAccountingRead();
    const QString sql = QStringLiteral("SELECT P.NUM_SERIE, P.DATE_REGL, P.NUM_COMPTE, P.NOM, P.PRENOM, P.CODE,"
                                       " P.LIBELLE, P.OBS, P.DEBIT, P.CREDIT, P.VALIDE, P.BANQCAB, J.LIB1")
                        + where() + QStringLiteral(" ORDER BY P.BANQCAB COLLATE FR, P.DATE_REGL, P.NUM_SERIE");
    // The value order in the returned Row must follow the JournalColumn enum, because the layout
    // and the group lambdas read cells by those indexes.
    return std::make_unique<printing::QueryRowSource>(m_db, sql, values(), [](const QSqlQuery &q) {
        const QString prenom = q.value(4).toString().trimmed();
        // NOM and PRENOM are merged into the Name column, with a space between them only when
        // PRENOM is non-blank.
        QString name = q.value(3).toString().trimmed();
        if (!prenom.isEmpty())
            name += QLatin1Char(' ') + prenom;
        return printing::Row{q.value(0), q.value(1), q.value(2).toString().trimmed(), name,
                             q.value(5).toString().trimmed(), q.value(6), q.value(7), q.value(8), q.value(9),
                             receipts::isLetter(q.value(10).toString(), receipts::Yes) ? QStringLiteral("V") : QString(),
                             q.value(11).toString().trimmed(), q.value(12).toString()};
    });
}

int JournalReport::lineCount()
{
    receipts::requireAccountingRead();
    // Counts with the same where() and values() as rows(), so the result equals the number of rows
    // that would be printed.
    return m_db.scalar(QStringLiteral("SELECT COUNT(*)") + where(), values()).toInt();
}

QString noEntriesMessage() { return QStringLiteral("Aucune écriture pour ces paramétres"); }

void registerJournalReport(printing::ReportRegistry &registry)
{
    registry.add(JournalReport::reportName(), QStringLiteral("Edition des journaux : écritures de chaque journal sur la période"),
                 [](store::Database &db, const printing::ReportRequest &r) {
                     // With no dates given, both bounds become today, so the report covers the
                     // current day. With only --to given, it covers that single day.
                     const QDate to = r.to.isValid() ? r.to : QDate::currentDate();
                     const QDate from = r.from.isValid() ? r.from : to;
                     return std::make_unique<JournalReport>(db, r.options.value(QStringLiteral("journal")), from, to);
                 });
}

}  // namespace ledger
