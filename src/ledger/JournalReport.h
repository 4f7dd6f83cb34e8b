#pragma once

#include "printing/Report.h"

#include <QDate>

namespace store {
class Database;
}
namespace printing {
class ReportRegistry;
}

namespace ledger {

// The printout of a journal ("Edition des journaux..."): the PAIEMENT lines of the journal
// (BANQCAB) whose value date falls within the period, whole days, by value date then
// serial number. Each journal begins on a new page under its account and labels and
// numbers its own pages; its footer adds up the debits and credits. Without a journal,
// every journal of JOURNAL_BANQUE is printed one after the other, with a grand total.
class JournalReport : public printing::Report
{
public:
    JournalReport(store::Database &db, const QString &journal, const QDate &from, const QDate &to);

    static QString reportName() { return QStringLiteral("JournalBanque"); }

    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

    // The lines the report would print.
    int lineCount();

private:
    QString where() const;
    QVariantList values() const;

    store::Database &m_db;
    QString m_journal;
    QDate m_from;
    QDate m_to;
};

// "Aucune écriture pour ces paramétres", said instead of printing an empty journal.
QString noEntriesMessage();

// Registers "JournalBanque" (period: --from/--to, today when absent).
void registerJournalReport(printing::ReportRegistry &registry);

}  // namespace ledger
