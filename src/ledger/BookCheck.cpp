/*
 * Audits the compta database by summing PAIEMENT lines two ways: by CONTREPART group, and by
 * trimmed, upper-cased account number. It then compares those sums with each NCOMPTE row's stored
 * totals and balance. The engine's quick check guards the whole run. Both reads happen under one
 * Snapshot, so the sums and the stored totals describe the same state. Faults are returned in
 * order: unbalanced groups by key, then per-account mismatches as the chart is read, then accounts
 * missing from the chart, sorted.
 */
#include "ledger/BookCheck.h"

#include "store/Database.h"
#include "store/Money.h"

#include <QHash>
#include <QMap>

namespace ledger {

using store::Money;

namespace {

// Running debit and credit totals and a line count, for one group or one account.
struct Sides {
    Money debit;
    Money credit;
    int lines = 0;
};

// Two decimals, or four when a difference hides below the cent.
QString shown(Money m) { return m.units() % 100 == 0 ? m.toString(2) : m.toString4(); }

// The O.D. journal's account: postings move its totals without lines of its own.
bool isClearingAccount(const QString &account) { return account == QLatin1String("ODJOURNA"); }

}  // namespace

QStringList checkBooks(store::Database &db)
{
    // Totals said balanced over a damaged file would be worse than no answer: the
    // engine's own check comes first, and stops the check when it fails.
    if (const QStringList damage = db.quickCheck(QStringLiteral("compta")); !damage.isEmpty()) {
        QStringList faults{store::damagedMessage(QStringLiteral("compta"))};
        // At most the first ten lines of the engine's report are kept.
        for (const QString &line : damage.mid(0, 10))
            faults << QStringLiteral("Contrôle rapide de compta : ") + line;
        return faults;
    }
    // Lines and totals from one state of the books: a posting committed by another
    // workstation in between would otherwise show as a difference.
    store::Snapshot snapshot(db, {QStringLiteral("compta")});
    QMap<qlonglong, Sides> groups;
    QHash<QString, Sides> byAccount;
    db.forEachRow(QStringLiteral("SELECT CONTREPART, NUM_COMPTE, DEBIT, CREDIT FROM compta.PAIEMENT"), {},
                  [&](const QVector<QVariant> &row) {
                      const Money debit = Money::fromDouble(row.at(2).toDouble());
                      const Money credit = Money::fromDouble(row.at(3).toDouble());
                      // Lines with no CONTREPART share key -1 and are checked as one group. QMap
                      // keeps keys in order, so that group is reported first.
                      Sides &g = groups[row.at(0).isNull() ? -1 : row.at(0).toLongLong()];
                      g.debit += debit;
                      g.credit += credit;
                      ++g.lines;
                      // Keys are trimmed and upper-cased, so " 411ab" and "411AB" add to one
                      // total; chart numbers are normalised the same way below.
                      Sides &a = byAccount[row.at(1).toString().trimmed().toUpper()];
                      a.debit += debit;
                      a.credit += credit;
                      ++a.lines;
                  });

    QStringList faults;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        if (it->debit != it->credit)
            faults << QStringLiteral("Écriture %1 déséquilibrée : débit %2, crédit %3 (%4 ligne(s))")
                          .arg(it.key() < 0 ? QStringLiteral("sans contrepartie") : QString::number(it.key()),
                               shown(it->debit), shown(it->credit))
                          .arg(it->lines);

    QHash<QString, bool> charted;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, DEBIT, CREDIT, SOLDE FROM compta.NCOMPTE"), {},
                  [&](const QVector<QVariant> &row) {
                      const QString account = row.at(0).toString().trimmed().toUpper();
                      charted.insert(account, true);
                      const Money debit = Money::fromDouble(row.at(1).toDouble());
                      const Money credit = Money::fromDouble(row.at(2).toDouble());
                      const Money balance = Money::fromDouble(row.at(3).toDouble());
                      // An account without lines gets a default Sides, so stored totals that are
                      // not zero are reported against it.
                      const Sides lines = byAccount.value(account);
                      if (balance != debit - credit)
                          faults << QStringLiteral("Compte %1 : solde %2 au lieu de %3 (débit moins crédit)")
                                        .arg(account, shown(balance), shown(debit - credit));
                      // ODJOURNA's stored debit and credit move without lines of their own, so
                      // only its balance is compared with its lines.
                      if (isClearingAccount(account)) {
                          if (balance != lines.debit - lines.credit)
                              faults << QStringLiteral("Compte %1 : solde %2, ses lignes donnent %3")
                                            .arg(account, shown(balance), shown(lines.debit - lines.credit));
                      } else if (debit != lines.debit || credit != lines.credit) {
                          faults << QStringLiteral("Compte %1 : totaux débit %2 / crédit %3, ses lignes donnent %4 / %5")
                                        .arg(account, shown(debit), shown(credit), shown(lines.debit), shown(lines.credit));
                      }
                  });

    QStringList missing;
    for (auto it = byAccount.constBegin(); it != byAccount.constEnd(); ++it)
        if (!charted.contains(it.key()))
            missing << QStringLiteral("Compte %1 absent du plan comptable (%2 ligne(s))").arg(it.key()).arg(it->lines);
    // QHash order is arbitrary, so the missing accounts are sorted to give a stable report after
    // the other faults.
    missing.sort();
    return faults + missing;
}

}  // namespace ledger
