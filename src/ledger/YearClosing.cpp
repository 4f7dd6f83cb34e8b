/*
 * Closes one accounting year of the PAIEMENT lines. refusalsOf turns the year's per-account sums
 * from readYear, plus a few extra queries, into French reasons for refusing. writeCopy builds the
 * year's separate copy and checks it with linesDigest. insertCarriedLine writes each line of the
 * carried-forward entry and passes the entry number on through its `group` pointer. closeYear runs
 * these steps in order: checks, verified copy, then one transaction that checks again, writes the
 * carried lines, deletes the year and rebuilds totals; any failure after the copy is written
 * removes the copy again.
 */
#include "ledger/YearClosing.h"

#include "firm/Session.h"
#include "ledger/ChartOfAccounts.h"
#include "ledger/ClosedYears.h"
#include "receipts/Accounts.h"
#include "receipts/StatusLetters.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Sessions.h"
#include "store/StoreError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <map>

namespace ledger {

using store::Money;
using store::refusal;

namespace {

// Alias of the live books; Evenements is locked together with it in closeYear's transaction,
// before recordEvent is called.
const QString Compta = QStringLiteral("compta");
const QString Evenements = QStringLiteral("evenements");

// Other covers codes that are neither balance-sheet nor result accounts; refusalsOf requires them
// to end the year at zero.
enum class AccountClass { BalanceSheet, Result, Other };

// Accounts are compared as texts: below "60000000" the balance sheet, then the expenses
// ("6…") and income ("7…"); anything else ("VENTEJOU", "ODJOURNA") is neither.
AccountClass classOf(const QString &account)
{
    // The class 6/7 test must come first: "6" alone compares below "60000000" as text and would
    // otherwise count as a balance-sheet account. "512" is balance sheet, "VENTEJOU" is Other.
    if (account.startsWith(QLatin1Char('6')) || account.startsWith(QLatin1Char('7')))
        return AccountClass::Result;
    if (account.compare(QLatin1String("60000000")) < 0)
        return AccountClass::BalanceSheet;
    return AccountClass::Other;
}

// One account's totals for the year. carried() is positive for a credit balance: debit 150 and
// credit 100 give -50, a debit balance.
struct YearAccount {
    int lines = 0;
    Money debit;
    Money credit;
    Money carried() const { return credit - debit; }   // S: credits minus debits
};

// The map keeps accounts in text order, so the checks and carried lines go through them in account
// order.
struct YearBooks {
    std::map<QString, YearAccount> accounts;   // by account, upper case
    int lines = 0;
    Money debit;
    Money credit;
};

// The stored form of midnight on 1 January; every query takes the range [yearStart(year),
// yearStart(year + 1)), so all of 31 December falls inside the year.
QVariant yearStart(int year) { return store::storedDateTime(QDate(year, 1, 1).startOfDay()); }

YearBooks readYear(store::Database &db, const QString &alias, int year)
{
    YearBooks books;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, COUNT(*), %1, %2 FROM %3.PAIEMENT"
                                 " WHERE DATE_REGL >= ? AND DATE_REGL < ? GROUP BY NUM_COMPTE")
                      .arg(unitsSumSql(QStringLiteral("DEBIT")), unitsSumSql(QStringLiteral("CREDIT")), alias),
                  {yearStart(year), yearStart(year + 1)}, [&](const QVector<QVariant> &row) {
                      // The SQL groups by the raw NUM_COMPTE, but the key is trimmed and
                      // upper-cased, so " 512" and "512" land in one YearAccount; that is why each
                      // group is added with += and not assigned.
                      YearAccount &a = books.accounts[row.at(0).toString().trimmed().toUpper()];
                      const int lines = row.at(1).toInt();
                      const Money debit = moneyFromUnits(row.at(2));
                      const Money credit = moneyFromUnits(row.at(3));
                      a.lines += lines;
                      a.debit += debit;
                      a.credit += credit;
                      books.lines += lines;
                      books.debit += debit;
                      books.credit += credit;
                  });
    return books;
}

struct ChartLine {
    QString number;
    QString lib1;
    QString lib2;
};

// Keyed by the trimmed, upper-cased number so readYear's keys find their line; the value keeps the
// number as written in the chart, which insertCarriedLine writes back.
QHash<QString, ChartLine> readChart(store::Database &db)
{
    QHash<QString, ChartLine> chart;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, LIB1, LIB2 FROM compta.NCOMPTE"), {}, [&](const QVector<QVariant> &row) {
        const QString number = row.at(0).toString().trimmed();
        chart.insert(number.toUpper(), {number, row.at(1).toString(), row.at(2).toString()});
    });
    return chart;
}

// Credits minus debits over classes 6 and 7, so a profit is positive: class 7 credits of 1000 and
// class 6 debits of 700 give 300.
Money resultOf(const YearBooks &books)
{
    Money result;
    for (const auto &[account, a] : books.accounts)
        if (classOf(account) == AccountClass::Result)
            result += a.carried();
    return result;
}

// Two decimals when the units are a multiple of 100, the four-place form otherwise, so a
// fractional gap is not printed as zero.
QString shown(Money m) { return m.units() % 100 == 0 ? m.toString(2) : m.toString4(); }

QString missingAccountMessage(store::Database &db, const QString &account, int year)
{
    QString text = QStringLiteral("Compte %1 introuvable dans NCOMPTE.\n").arg(account);
    QStringList serials;
    // Matched with UPPER(TRIM()) because `account` is the trimmed, upper-case key from readYear
    // and not the raw stored value.
    db.forEachRow(QStringLiteral("SELECT NUM_SERIE FROM compta.PAIEMENT WHERE UPPER(TRIM(NUM_COMPTE)) = ?"
                                 " AND DATE_REGL >= ? AND DATE_REGL < ? ORDER BY NUM_SERIE"),
                  {account, yearStart(year), yearStart(year + 1)},
                  [&](const QVector<QVariant> &row) { serials << row.at(0).toString(); });
    text += QStringLiteral("Il y a %1 enregistrement(s) avec ce numéro de compte.\n").arg(serials.size());
    text += QStringLiteral("Voici la liste : ");
    for (const QString &s : std::as_const(serials))
        text += s + QStringLiteral(", ");
    return text;
}

// The reasons found on the books as they are; `copyWritten` when the year's own copy is
// already there (inside the closing's transaction).
QStringList refusalsOf(store::Database &db, int year, const YearBooks &books, bool copyWritten)
{
    QStringList reasons;
    // The range, year-not-finished and already-closed checks each return their single reason at
    // once; the remaining checks collect every reason that applies.
    if (year < 1900 || year > 2199)
        return {QStringLiteral("Année incorrecte : %1").arg(year)};
    if (year >= QDate::currentDate().year())
        return {QStringLiteral("L'année %1 n'est pas terminée : elle ne peut être clôturée.").arg(year)};
    // With closed years {2023}, closing 2022 is refused. Inside the transaction, the copy of the
    // year itself (closed == year) is not held against it.
    for (int closed : closedYears(db))
        if (closed >= year && !(copyWritten && closed == year))
            return {alreadyClosedMessage(year)};

    // Any line dated before 1 January of the year means an earlier year is still open. The year
    // shown comes from the date, or from the first four characters of the raw value when the date
    // does not parse.
    const QVariant earliest = db.scalar(QStringLiteral("SELECT MIN(DATE_REGL) FROM compta.PAIEMENT WHERE DATE_REGL < ?"),
                                        {yearStart(year)});
    if (!earliest.isNull()) {
        const QDate first = store::dateFromStorage(earliest);
        reasons << QStringLiteral("Des écritures de l'année %1 ne sont pas clôturées : clôturez d'abord cette année.")
                       .arg(first.isValid() ? QString::number(first.year()) : earliest.toString().left(4));
    }

    // Payments waiting for their deposit: a cheque or cash on its own journal's account,
    // not transfers ("V") nor direct debits ("P").
    QStringList waiting;
    db.forEachRow(QStringLiteral("SELECT NUM_SERIE FROM compta.PAIEMENT WHERE DATE_REGL >= ? AND DATE_REGL < ?"
                                 " AND UPPER(COALESCE(REGLEMT, '')) NOT IN ('V', 'P') AND DEBIT <> 0"
                                 " AND UPPER(COALESCE(REMIS, '')) = 'N' AND BANQCAB = NUM_COMPTE ORDER BY NUM_SERIE"),
                  {yearStart(year), yearStart(year + 1)},
                  [&](const QVector<QVariant> &row) { waiting << row.at(0).toString(); });
    // At most ten serials are listed: with twelve waiting, the first ten are followed by ", …".
    if (!waiting.isEmpty())
        reasons << QStringLiteral("%1 chèque(s) ou espèce(s) de l'année %2 attendent leur remise en banque"
                                  " (n° de série : %3%4) : clôture impossible.")
                       .arg(waiting.size())
                       .arg(year)
                       .arg(waiting.mid(0, 10).join(QStringLiteral(", ")),
                            waiting.size() > 10 ? QStringLiteral(", …") : QString());

    // Balance-sheet and result balances go into one sum. With Other accounts at zero, it is zero
    // exactly when the year's debits equal its credits: 512 debited 300 (-300) against 706
    // credited 300 (+300) gives 0.
    const QHash<QString, ChartLine> chart = readChart(db);
    Money sum;
    for (const auto &[account, a] : books.accounts) {
        const Money s = a.carried();
        switch (classOf(account)) {
        case AccountClass::BalanceSheet:
            sum += s;
            // Only an account with a balance gets a carried line, so only such an account needs
            // its chart line.
            if (!s.isZero() && !chart.contains(account))
                reasons << missingAccountMessage(db, account, year);
            break;
        case AccountClass::Result:
            sum += s;
            break;
        case AccountClass::Other:
            if (!s.isZero())
                reasons << QStringLiteral("Le compte %1 n'est ni un compte de bilan ni un compte de charges ou de"
                                          " produits et garde un solde de %2 : clôture impossible.")
                               .arg(account, shown(-s));
            break;
        }
    }
    // The result account is needed only when there is a result line to write.
    if (!resultOf(books).isZero() && !chart.contains(ResultAccount))
        reasons << QStringLiteral("Compte %1 introuvable dans NCOMPTE.\nLe résultat de l'année %2 ne peut y être reporté.")
                       .arg(ResultAccount)
                       .arg(year);
    if (!sum.isZero())
        reasons << QStringLiteral("Les reports à nouveau et le résultat de l'année %1 ne s'équilibrent pas"
                                  " (écart de %2) : clôture impossible.")
                       .arg(year)
                       .arg(shown(sum.abs()));
    return reasons;
}

// Columns come from the catalogue, so the copy's INSERT and SELECT and the digest all name every
// column in the same order.
QStringList paiementColumns()
{
    QStringList columns;
    for (const store::FieldDef &f : store::Catalogue::instance().table(Compta, QStringLiteral("PAIEMENT"))->fields)
        columns << f.name;
    return columns;
}

QStringList chartColumns()
{
    QStringList columns;
    for (const store::FieldDef &f : store::Catalogue::instance().table(Compta, QStringLiteral("NCOMPTE"))->fields)
        columns << f.name;
    return columns;
}

// A digest of the year's lines of one database, every column, in line order.
QByteArray linesDigest(store::Database &db, const QString &alias, int year, int *count)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    *count = 0;
    // Ordered by NUM_SERIE so that both databases are hashed row by row in the same order; the
    // copy keeps NUM_SERIE because every column is copied.
    db.forEachRow(QStringLiteral("SELECT %1 FROM %2.PAIEMENT WHERE DATE_REGL >= ? AND DATE_REGL < ? ORDER BY NUM_SERIE")
                      .arg(paiementColumns().join(QStringLiteral(", ")), alias),
                  {yearStart(year), yearStart(year + 1)}, [&](const QVector<QVariant> &row) {
                      for (const QVariant &v : row) {
                          // A null becomes \x01, so it differs from an empty text. \x1f ends each
                          // field and \x1e ends each row, so ("ab", "") and ("a", "b") hash
                          // differently.
                          hash.addData(v.isNull() ? QByteArrayView("\x01") : QByteArrayView(v.toString().toUtf8()));
                          hash.addData(QByteArrayView("\x1f"));
                      }
                      hash.addData(QByteArrayView("\x1e"));
                      ++*count;
                  });
    return hash.result();
}

void removeCopy(store::Database &db, int year)
{
    const QString alias = yearCopyAlias(year);
    // The alias is registered before detaching, so the removal works from a fresh start as well as
    // after writeCopy.
    registerYearCopy(db, year);
    db.detach(alias);
    if (db.isServer()) {
        // The name is made of "compta" and four digits: nothing of a user's reaches it.
        QSqlQuery q(db.connection());
        q.exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(alias));
    } else {
        const QString file = db.databaseFile(alias);
        // A file database also removes its journal, WAL and shared-memory companions if they
        // exist.
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
    }
    // rmdir only removes an empty folder.
    QDir().rmdir(db.aliases().folder(alias));
}

// Writes the year's copy and reads it back; returns the number of lines it holds.
int writeCopy(store::Database &db, int year)
{
    const QString alias = yearCopyAlias(year);
    registerYearCopy(db, year);
    // The copy gets its own database with the books' schema; the lines and the whole chart are
    // filled in one transaction over both aliases.
    store::Schema::createDatabase(db, Compta, alias);
    {
        store::Transaction tx(db, {Compta, alias});
        const QString lines = paiementColumns().join(QStringLiteral(", "));
        db.exec(QStringLiteral("INSERT INTO %1.PAIEMENT (%2) SELECT %2 FROM compta.PAIEMENT"
                               " WHERE DATE_REGL >= ? AND DATE_REGL < ?")
                    .arg(alias, lines),
                {yearStart(year), yearStart(year + 1)});
        const QString accounts = chartColumns().join(QStringLiteral(", "));
        db.exec(QStringLiteral("INSERT INTO %1.NCOMPTE (%2) SELECT %2 FROM compta.NCOMPTE").arg(alias, accounts));
        tx.commit();
    }
    // The live lines and the copy are both digested under one snapshot. For example, 499 copied
    // lines against 500 live ones throws "(499 lues, 500 attendues)".
    store::Snapshot snapshot(db, {Compta, alias});
    int live = 0;
    int copied = 0;
    const QByteArray expected = linesDigest(db, Compta, year, &live);
    const QByteArray found = linesDigest(db, alias, year, &copied);
    if (expected != found || live != copied)
        throw store::StoreError(store::StoreError::Engine,
                                QStringLiteral("La copie de l'année %1 ne contient pas exactement les écritures de l'année"
                                               " (%2 lues, %3 attendues) : clôture abandonnée.")
                                    .arg(year)
                                    .arg(copied)
                                    .arg(live));
    return copied;
}

// The sign picks the side: s >= 0 (including zero) is written as DR 'R' with CREDIT = s; s = -120
// gives DR 'D', DEBIT 120, CREDIT 0. MONTANT keeps the signed value, and both dates are 1 January
// of the next year.
void insertCarriedLine(store::Database &db, int year, const QString &account, const ChartLine &chart, Money s,
                       const QString &obs, int *group)
{
    const QVariant day = yearStart(year + 1);
    const QString date = QStringLiteral("01/01/%1").arg(year + 1);
    const bool credit = !s.isNegative();
    QSqlQuery q = db.exec(
        QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_JOUR, DATE_REGL, CODE, LIBELLE, MONTANT, DR, DEBIT,"
                       " CREDIT, NOM, PRENOM, REGLEMT, BANQCAB, CODSAISIE, SITUATION, OBS, VALIDE, NSB, CONTREPART)"
                       " VALUES (?, ?, ?, 'ANO', ?, ?, ?, ?, ?, ?, ?, 'S', 'ANOUVEAU', ?, 'D', ?, 'N', 0, ?)"),
        {chart.number.isEmpty() ? account : chart.number, day, day, QStringLiteral("A NOUVEAU ") + date, s.toDouble(),
         credit ? QStringLiteral("R") : QStringLiteral("D"), credit ? 0.0 : (-s).toDouble(), credit ? s.toDouble() : 0.0,
         chart.lib1.left(60), chart.lib2.left(60), firm::session().currentUser.userName.left(50), obs,
         *group > 0 ? QVariant(*group) : QVariant(0)});
    const int serial = db.insertedId(q).toInt();
    // The query is finished before the connection runs the UPDATE below.
    q.finish();
    // The first line is inserted with CONTREPART 0 and then given its own serial. Every later line
    // is inserted with that serial, so the whole entry shares one CONTREPART.
    if (*group <= 0) {
        // The first line's own number names the entry.
        *group = serial;
        db.exec(QStringLiteral("UPDATE compta.PAIEMENT SET CONTREPART = ? WHERE NUM_SERIE = ?"), {serial, serial});
    }
}

}  // namespace

QStringList closingRefusals(store::Database &db, int year)
{
    // Only read rights are needed; the snapshot lets the sums and the queries in refusalsOf see
    // one state of the books.
    receipts::requireAccountingRead();
    store::Snapshot snapshot(db, {Compta});
    return refusalsOf(db, year, readYear(db, Compta, year), false);
}

ClosingResult closeYear(store::Database &db, int year, const std::function<void()> &afterCopy)
{
    receipts::requireAccountingWrite();
    // The year's lines are deleted: nobody else may be entering or reading them.
    if (const int others = store::Sessions::otherCount(db); others > 0)
        throw refusal(store::Sessions::connectedMessage(others));
    if (const QStringList reasons = closingRefusals(db, year); !reasons.isEmpty())
        throw refusal(reasons.join(QLatin1Char('\n')));

    ClosingResult result;
    try {
        // The copy is written and verified before any change to the books; from here on, any
        // failure removes it.
        result.copiedLines = writeCopy(db, year);
        if (afterCopy)
            afterCopy();
        const QString alias = yearCopyAlias(year);
        store::Transaction tx(db, {Compta, Evenements, alias});
        // Decided again on the lines as they are now, under the write lock.
        const YearBooks books = readYear(db, Compta, year);
        // Run again with copyWritten true, because the copy just written now lists the year as
        // closed.
        if (const QStringList reasons = refusalsOf(db, year, books, true); !reasons.isEmpty())
            throw refusal(reasons.join(QLatin1Char('\n')));
        const YearBooks copied = readYear(db, alias, year);
        // writeCopy already matched the copy to the lines, but lines entered between that check
        // and this lock would show up here as a difference in count or totals.
        if (copied.lines != books.lines || copied.debit != books.debit || copied.credit != books.credit)
            throw refusal(QStringLiteral("Les écritures de l'année %1 ont changé pendant la clôture : recommencez.").arg(year));

        const QHash<QString, ChartLine> chart = readChart(db);
        result.result = resultOf(books);
        // Written first, so when there is a result its line's serial becomes the entry number. The
        // chart line is present because refusalsOf refuses a non-zero result without it.
        if (!result.result.isZero())
            insertCarriedLine(db, year, ResultAccount, chart.value(ResultAccount), result.result,
                              QStringLiteral("Rep A Nouv"), &result.entry);
        // processedLines counts every line of classes 6 and 7, but balance-sheet lines only when
        // their account is carried. Accounts that balance to zero, and Other accounts, are deleted
        // without being counted.
        for (const auto &[account, a] : books.accounts) {
            switch (classOf(account)) {
            case AccountClass::Result:
                result.processedLines += a.lines;
                break;
            case AccountClass::BalanceSheet:
                if (!a.carried().isZero()) {
                    insertCarriedLine(db, year, account, chart.value(account), a.carried(), QStringLiteral("Rep A Nouv"),
                                      &result.entry);
                    ++result.carriedAccounts;
                    result.processedLines += a.lines;
                }
                break;
            case AccountClass::Other:
                break;
            }
        }
        // Every line of the year goes, including those of accounts with nothing to carry.
        db.exec(QStringLiteral("DELETE FROM compta.PAIEMENT WHERE DATE_REGL >= ? AND DATE_REGL < ?"),
                {yearStart(year), yearStart(year + 1)});
        recomputeBalances(db);
        db.recordEvent(QStringLiteral("Compta"),
                       QStringLiteral("Clôture de l'année %1 : %2 écritures traitées, résultat %3, %4 compte(s) reporté(s)")
                           .arg(year)
                           .arg(result.processedLines)
                           .arg(result.result.toString(2))
                           .arg(result.carriedAccounts),
                       QStringLiteral("PAIEMENT"));
        tx.commit();
    } catch (...) {
        // The books are as they were (the transaction rolled back); the copy goes too, so
        // that the year is not taken for closed.
        try {
            removeCopy(db, year);
        } catch (const store::StoreError &) {
            // The first failure is the one to report.
        }
        // The original exception, refusal or store error, is passed on unchanged.
        throw;
    }
    return result;
}

QString closingConfirmQuestion() { return QStringLiteral("Confirmez-vous la clôture annuelle ?"); }
QString closingYearPrompt() { return QStringLiteral("Saisissez l'année à clôturer"); }
QString closingYearTitle() { return QStringLiteral("Année à clôturer"); }
QString closingYearQuestion(int year) { return QStringLiteral("Confirmez-vous la clôture de l'année %1 ?").arg(year); }
QString closingLastQuestion() { return QStringLiteral("Derniére confirmation avant clôture !"); }
// processedLines comes from ClosingResult::processedLines.
QString closingDoneMessage(int processedLines)
{
    return QStringLiteral("Clôture terminée !\n%1 écritures traitées").arg(processedLines);
}
QString alreadyClosedMessage(int year) { return QStringLiteral("L'année %1 est déjà clôturée.").arg(year); }

}  // namespace ledger
