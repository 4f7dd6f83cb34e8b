#pragma once

#include "terms/TermRun.h"

#include "store/RowWriter.h"

#include <QHash>
#include <QVector>
#include <memory>

// What the preparation and the manual addition share: the policy fields a line is filled
// from, and the writer of QUITERM and ERREURS lines.

namespace terms {

struct PolicySource {
    QString number, company, situation;
    QVariant fraction, anniversaryMonth, day;   // as stored: may be empty or out of range
    QDate nextTerm;                             // QUITERM
    QString nom, prenom, account, introducer, family, risk;
    store::Money netPremium, premium, commission, bonus, termFees;
    QString index;                              // INDICE, text
    QString entrusted;                          // ENC_CONFIE
    bool nextTermInMonth = false;               // QUITERM names the run's month
};

// The columns readPolicySource and the preparation select, in the order fromRow reads.
QString policySourceColumns(const QString &prefix);
PolicySource policySourceFromRow(const QVector<QVariant> &row, const RunMonth &month);
std::optional<PolicySource> readPolicySource(store::Database &db, const QString &policy, const RunMonth &month);

// CIES: company code (upper case) -> name.
QHash<QString, QString> companyNames(store::Database &db);

// Writes lines of QUITERM or ERREURS in groups, in the caller's transaction.
class LineWriter
{
public:
    LineWriter(store::Database &db, const RunMonth &month, const char *table, int rowsPerStatement = 64);
    void add(const PolicySource &p, const QHash<QString, QString> &names, const QString &comment);
    void finish() { m_writer->finish(); }

private:
    RunMonth m_month;
    std::unique_ptr<store::RowWriter> m_writer;
};

}  // namespace terms
