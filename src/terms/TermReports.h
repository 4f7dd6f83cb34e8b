#pragma once

#include "printing/Report.h"
#include "terms/TermRun.h"

namespace printing {
class ReportRegistry;
}

// The printed lists of a term run: its lines ("ReportQitTerme") and its two error lists
// ("ReportErrorPolices").

namespace terms {

// Which lines of the run the list of lines prints.
struct LineSelection {
    bool ticked = true;                 // "quittances cochées", else "non cochées"
    std::optional<double> risePercent;  // "augmentation de prime ttc >": PRIME_TTC > ANC × (1 + p/100)
    QStringList companies;              // the companies ticked; none prints nothing
};

class QitTermeReport : public printing::Report
{
public:
    QitTermeReport(store::Database &db, const RunMonth &month, const LineSelection &selection);
    static QString reportName() { return QStringLiteral("ReportQitTerme"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    store::Database &m_db;
    RunMonth m_month;
    LineSelection m_selection;
};

enum class ErrorList {
    NotTaken,        // ERREURS: "non prises en compte"
    WrongNextTerm,   // QUITERM lines with a comment
};
// "Polices non prises en compte, car ..." / "Polices prises en compte, car ...".
QString errorListTitle(ErrorList list);

class ErrorPolicesReport : public printing::Report
{
public:
    ErrorPolicesReport(store::Database &db, const RunMonth &month, ErrorList list);
    static QString reportName() { return QStringLiteral("ReportErrorPolices"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    store::Database &m_db;
    RunMonth m_month;
    ErrorList m_list;
};

// Registers both; their option "mois" names the run (MM/AAAA; the latest run without
// it), "liste" the error list ("erreurs" or "avertissements").
void registerTermReports(printing::ReportRegistry &registry);

}  // namespace terms
