#pragma once

#include "printing/Report.h"
#include "statements/DepositSlips.h"
#include "statements/Statements.h"

namespace printing {
class ReportRegistry;
}

// The printed lists of the statements and the deposit slips.

namespace statements {

// The two copies of a statement, in print order, and the parameter that names them.
QString copyParameter();                 // "NomExemplaire"
const QStringList &statementCopies();    // "CABINET", "COMPAGNIE"
// The two copies of a deposit slip: one for the bank, one kept by the firm.
const QStringList &slipCopies();         // "BANQUE", "CABINET"

// What a printed statement shows besides its lines.
struct StatementPrint {
    int number = 0;
    QDate date;
    StatementCompany company;
    std::vector<Cheque> cheques;
};

// "ReportBordereau" (before the settlement) and "ReportBordereauRePrint" (a settled one):
// the statement's receipts by policy number, its totals and its cheques, with the copy's
// name in its heading.
class StatementReport : public printing::Report
{
public:
    StatementReport(store::Database &db, const StatementPrint &print, std::vector<StatementLine> lines, bool reprint);
    static QString reportName() { return QStringLiteral("ReportBordereau"); }
    static QString reprintName() { return QStringLiteral("ReportBordereauRePrint"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    StatementPrint m_print;
    std::vector<StatementLine> m_lines;
    bool m_reprint = false;
};

// A settled statement as it is reprinted: its lines from COMPTAR, its cheques from its
// bank lines. Refused with "Bordereau non trouvé" for an unknown number.
std::unique_ptr<StatementReport> statementReprint(store::Database &db, int number);

// "ReportSynthetique": what is owed to each company; "ReportDetaille": the receipts, by
// company and policy.
class PayableSummaryReport : public printing::Report
{
public:
    explicit PayableSummaryReport(store::Database &db);
    static QString reportName() { return QStringLiteral("ReportSynthetique"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    store::Database &m_db;
};

class PayableDetailReport : public printing::Report
{
public:
    explicit PayableDetailReport(store::Database &db);
    static QString reportName() { return QStringLiteral("ReportDetaille"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    store::Database &m_db;
};

// "ReportQuitReglees": the receipts of a settled statement.
class SettledReceiptsReport : public printing::Report
{
public:
    SettledReceiptsReport(store::Database &db, const SettledStatement &statement, StatementOrder order);
    static QString reportName() { return QStringLiteral("ReportQuitReglees"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;

private:
    store::Database &m_db;
    SettledStatement m_statement;
    StatementOrder m_order;
};

// "ReportRemiseCheques": the lines of a deposit slip or of a list of deferred payments.
class DepositSlipReport : public printing::Report
{
public:
    DepositSlipReport(store::Database &db, const QString &account, const QString &title, const QDate &date,
                      std::vector<WaitingPayment> lines, int slipNumber = 0);
    static QString reportName() { return QStringLiteral("ReportRemiseCheques"); }
    printing::ReportLayout layout() const override;
    std::unique_ptr<printing::RowSource> rows() override;
    const std::vector<WaitingPayment> &lines() const { return m_lines; }
    QList<int> lineNumbers() const;

private:
    QString m_title;
    std::vector<WaitingPayment> m_lines;
};

// The slip of `account` as the screen builds it: a deposit dated `date`, or the deferred
// list. Refused with "Rien à remettre" / "Rien à différer" when it has no line.
std::unique_ptr<DepositSlipReport> depositSlipReport(store::Database &db, const QString &account, SlipMode mode,
                                                     const QDate &date);
// A former slip reprinted.
std::unique_ptr<DepositSlipReport> formerSlipReport(store::Database &db, const QString &account, const FormerSlip &slip);

// Registers the reports above. Options: "numero" (a statement, ReportBordereauRePrint and
// ReportQuitReglees), "compte", "mode" ("remettre" or "differer") and "date"
// (ReportRemiseCheques), "remise" (a former slip's number).
void registerStatementReports(printing::ReportRegistry &registry);

}  // namespace statements
