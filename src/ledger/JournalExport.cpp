/*
 * Writes PAIEMENT lines as a plain-text journal in the format hledger reads. The optional date
 * bounds become extra SQL conditions with matching positional values. The callback gets rows
 * sorted by CONTREPART and then NUM_SERIE, and starts a new transaction header each time the
 * CONTREPART value changes. Every row then adds one indented posting under that header.
 */
#include "ledger/JournalExport.h"

#include "store/Database.h"
#include "store/Money.h"

namespace ledger {

using store::Money;

namespace {

// A description or tag value on one line, without the comment mark of the format.
QString oneLine(const QString &text)
{
    // simplified() trims the text and turns each run of whitespace, newlines included, into a
    // single space, so one field cannot break the journal line.
    QString s = text.simplified();
    // In hledger journals a ';' starts a comment, so any semicolon in the text is turned into a
    // comma.
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    return s;
}

}  // namespace

int exportHledgerJournal(store::Database &db, QTextStream &out, const QDate &from, const QDate &to)
{
    QString where;
    QVariantList values;
    if (from.isValid()) {
        where += QStringLiteral(" AND DATE_REGL >= ?");
        values << from.toString(Qt::ISODate);
    }
    if (to.isValid()) {
        where += QStringLiteral(" AND DATE_REGL < ?");
        values << to.addDays(1).toString(Qt::ISODate);
    }
    int entries = 0;
    qlonglong current = -1;
    db.forEachRow(QStringLiteral("SELECT CONTREPART, DATE_REGL, LIBELLE, BANQCAB, NUM_COMPTE, DEBIT, CREDIT "
                                 "FROM compta.PAIEMENT WHERE 1 = 1")
                      + where + QStringLiteral(" ORDER BY CONTREPART, NUM_SERIE"),
                  values, [&](const QVector<QVariant> &row) {
                      const qlonglong group = row.at(0).isNull() ? 0 : row.at(0).toLongLong();
                      if (entries == 0 || group != current) {
                          current = group;
                          ++entries;
                          // Only the first ten characters of DATE_REGL are parsed, which drops any
                          // time part. An unparsable date prints as 1900-01-01 so the header still
                          // has a date.
                          const QDate date = QDate::fromString(row.at(1).toString().left(10), Qt::ISODate);
                          out << "\n"
                              << (date.isValid() ? date : QDate(1900, 1, 1)).toString(Qt::ISODate) << " (" << group
                              << ") " << oneLine(row.at(2).toString()) << "  ; journal:"
                              << oneLine(row.at(3).toString()) << "\n";
                      }
                      // Debit minus credit gives a signed posting amount. For example, debit 120.5
                      // and credit 0 gives +120.5, and credit 30 with no debit gives -30.
                      const Money amount =
                          Money::fromDouble(row.at(5).toDouble()) - Money::fromDouble(row.at(6).toDouble());
                      out << "    " << oneLine(row.at(4).toString()) << "  " << amount.toString4() << "\n";
                  });
    out.flush();
    return entries;
}

}  // namespace ledger
