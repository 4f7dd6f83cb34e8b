/*
 * Cancels an accounting entry by zeroing the amounts of every line that shares the named line's
 * CONTREPART, and refuses entries that other records depend on. readEntry is the single reader:
 * entryToCancel uses it to show the lines, and cancelQuestion turns them into the confirmation
 * text. cancelEntry reads them again inside a transaction on the compta and evenements databases,
 * then checks them, zeroes them, journals them and takes their former debits and credits off the
 * account totals. The screens are expected to call entryToCancel, then cancelQuestion, then
 * cancelEntry with the same serial.
 */
#include "ledger/EntryCancellation.h"

#include "ledger/ClosedYears.h"
#include "receipts/Accounts.h"
#include "receipts/Posting.h"
#include "receipts/StatusLetters.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QSqlQuery>

namespace ledger {

using store::Money;
using store::refusal;

namespace {

const QString Compta = QStringLiteral("compta");
const QString Evenements = QStringLiteral("evenements");

// One line as read for cancellation: the figures shown to the user, plus the flags and references
// that requireCancellable tests.
struct StoredLine {
    CancelledLine line;
    // The line's CONTREPART; zero or less means the line has no entry partners.
    int group = 0;
    bool validated = false;
    bool remitted = false;
    QString receipts;   // NSQ
    int statement = 0;  // NSB
    QString journal;    // BANQCAB
};

// Returns the named line first, then the other lines with its CONTREPART in serial order, or
// nothing when the serial matches no line; a line whose CONTREPART is zero or less comes back
// alone.
std::vector<StoredLine> readEntry(store::Database &db, int serial)
{
    std::vector<StoredLine> lines;
    const QString columns = QStringLiteral("NUM_SERIE, NUM_COMPTE, DATE_JOUR, DATE_REGL, MONTANT, DEBIT, CREDIT, CONTREPART,"
                                           " VALIDE, REMIS, NSQ, NSB, BANQCAB");
    // The column indexes follow the order of `columns`, so both must change together.
    auto read = [&](const QSqlQuery &q) {
        StoredLine s;
        s.line.serial = q.value(0).toInt();
        s.line.account = q.value(1).toString().trimmed();
        s.line.enteredOn = store::dateTimeFromStorage(q.value(2)).date();
        s.line.valueDate = store::dateTimeFromStorage(q.value(3)).date();
        s.line.amount = receipts::moneyOf(q.value(4));
        s.line.debit = receipts::moneyOf(q.value(5));
        s.line.credit = receipts::moneyOf(q.value(6));
        s.group = q.value(7).toInt();
        s.validated = receipts::isLetter(q.value(8).toString(), receipts::Yes);
        s.remitted = receipts::isLetter(q.value(9).toString(), receipts::Yes);
        s.receipts = q.value(10).toString().trimmed();
        s.statement = q.value(11).toInt();
        s.journal = q.value(12).toString().trimmed();
        return s;
    };
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM compta.PAIEMENT WHERE NUM_SERIE = ?").arg(columns), {serial});
    if (!q.next())
        return lines;
    lines.push_back(read(q));
    // Releases the first result before the second query runs on the same database.
    q.finish();
    if (lines.front().group > 0) {
        QSqlQuery others = db.exec(
            QStringLiteral("SELECT %1 FROM compta.PAIEMENT WHERE CONTREPART = ? AND NUM_SERIE <> ? ORDER BY NUM_SERIE").arg(columns),
            {lines.front().group, serial});
        while (others.next())
            lines.push_back(read(others));
    }
    return lines;
}

// Throws the first refusal met, in this order: any validated line, then any remitted line, then
// each line's receipts or statement, then references from COMPTA to any of the serials, then
// deposits in ACOMPTES made under the group. Each test scans the whole entry before the next
// begins, so a validated second line is reported ahead of a remitted first one.
void requireCancellable(store::Database &db, const std::vector<StoredLine> &entry)
{
    for (const StoredLine &l : entry)
        if (l.validated)
            throw refusal(QStringLiteral("Impossible, l'écriture n° %1 est validée !").arg(l.line.serial));
    for (const StoredLine &l : entry)
        if (l.remitted)
            throw refusal(QStringLiteral("Impossible, l'écriture n° %1 a été remise en banque !").arg(l.line.serial));
    for (const StoredLine &l : entry) {
        if (!l.receipts.isEmpty())
            throw refusal(QStringLiteral("Impossible, l'écriture n° %1 a réglé des quittances (%2) !")
                              .arg(l.line.serial)
                              .arg(l.receipts));
        if (l.statement != 0)
            throw refusal(QStringLiteral("Impossible, l'écriture n° %1 appartient au bordereau n° %2 !")
                              .arg(l.line.serial)
                              .arg(l.statement));
    }
    // One placeholder per line: an entry of serials 41 and 42 gives "IN (?, ?)" bound to 41 and
    // 42.
    QStringList marks;
    QVariantList values;
    for (const StoredLine &l : entry) {
        marks << QStringLiteral("?");
        values << l.line.serial;
    }
    const QVariantList groups{entry.front().group};
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE_PAIEMENT IN (%1)")
                      .arg(marks.join(QStringLiteral(", "))),
                  values)
            .toInt()
        > 0)
        throw refusal(QStringLiteral("Impossible, cette écriture a réglé des quittances !"));
    // A line without partners has no group to look for in ACOMPTES.
    if (entry.front().group > 0
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.ACOMPTES WHERE CONTREPART = ?"), groups).toInt() > 0)
        throw refusal(QStringLiteral("Impossible, cette écriture a créé un acompte !"));
}

QString day(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

}  // namespace

QString entryNotFoundMessage() { return QStringLiteral("Ecriture introuvable !"); }
QString cancelWarning() { return QStringLiteral("ATTENTION OPERATION IRREVERSIBLE !!! Poursuivre ?"); }
QString cancelPrompt() { return QStringLiteral("Numéro de série de l'ecriture"); }
QString cancelTitle() { return QStringLiteral("Annuler une écriture"); }

// Only reads. The typed serial is trimmed and must be a positive integer, so "abc", "0" or "-3"
// are reported like an absent line.
std::vector<CancelledLine> entryToCancel(store::Database &db, const QString &typedSerial)
{
    receipts::requireAccountingRead();
    bool ok = false;
    const int serial = typedSerial.trimmed().toInt(&ok);
    if (!ok || serial <= 0)
        throw store::StoreError(store::StoreError::NotFound, entryNotFoundMessage());
    std::vector<CancelledLine> lines;
    for (const StoredLine &s : readEntry(db, serial))
        lines.push_back(s.line);
    if (lines.empty())
        throw store::StoreError(store::StoreError::NotFound, entryNotFoundMessage());
    return lines;
}

// Expects a non-empty entry, as entryToCancel returns it; the first line is the named one and any
// others are listed as its counterpart, with amounts shown to two decimals.
QString cancelQuestion(const std::vector<CancelledLine> &entry)
{
    const CancelledLine &l = entry.front();
    QString text = QStringLiteral("Confirmez-vous la mise à ZERO de l'écriture n°%1\n").arg(l.serial)
                   + QStringLiteral("Date Jour : ") + day(l.enteredOn) + QLatin1Char('\n') + QStringLiteral("Date Réglement : ")
                   + day(l.valueDate) + QLatin1Char('\n') + QStringLiteral("Montant : ") + l.amount.toString(2)
                   + QLatin1Char('\n') + QStringLiteral("Numéro de Compte : ") + l.account;
    if (entry.size() > 1) {
        text += QStringLiteral("\n\net de sa contrepartie :");
        for (std::size_t i = 1; i < entry.size(); ++i)
            text += QStringLiteral("\nn°%1, compte %2, montant %3")
                        .arg(entry[i].serial)
                        .arg(entry[i].account, entry[i].amount.toString(2));
    }
    return text;
}

int cancelEntry(store::Database &db, int serial)
{
    receipts::requireAccountingWrite();
    // The entry is read again under the transaction, so lines validated, remitted or referenced
    // since entryToCancel are seen before anything is written.
    store::Transaction tx(db, {Compta, Evenements});
    const std::vector<StoredLine> entry = readEntry(db, serial);
    if (entry.empty())
        throw store::StoreError(store::StoreError::NotFound, entryNotFoundMessage());
    requireCancellable(db, entry);
    // Every check and every movement is settled before the first UPDATE, so a line dated in a
    // closed year refuses the whole entry before anything is written.
    const int closed = lastClosedYear(db);
    std::vector<receipts::AccountMovement> movements;
    for (const StoredLine &s : entry) {
        if (closed > 0 && s.line.valueDate.isValid() && s.line.valueDate.year() <= closed)
            throw refusal(closedYearMessage(s.line.valueDate.year()));
        // Lines that moved nothing need no correction of totals; the negated debit and credit take
        // off what the line had added.
        if (!s.line.debit.isZero() || !s.line.credit.isZero()) {
            movements.push_back({s.line.account, -s.line.debit, -s.line.credit});
            // The O.D. journal's account mirrors the lines of its entries.
            if (s.journal.compare(QLatin1String("ODJOURNA"), Qt::CaseInsensitive) == 0)
                movements.push_back({QStringLiteral("ODJOURNA"), -s.line.debit, -s.line.credit});
        }
    }
    for (const StoredLine &s : entry) {
        // Only the three amounts are zeroed; the line itself, its dates and its account stay.
        db.exec(QStringLiteral("UPDATE compta.PAIEMENT SET MONTANT = 0, DEBIT = 0, CREDIT = 0 WHERE NUM_SERIE = ?"),
                {s.line.serial});
        // The event keeps the former amounts to four decimals, the only record of them once the
        // UPDATE has run.
        db.recordEvent(QStringLiteral("Compta"),
                       QStringLiteral("Annulation de l'écriture n° %1 (compte %2) : montant %3, débit %4, crédit %5")
                           .arg(s.line.serial)
                           .arg(s.line.account, s.line.amount.toString4(), s.line.debit.toString4(),
                                s.line.credit.toString4()),
                       QStringLiteral("PAIEMENT"), QString::number(s.line.serial));
    }
    // Accounts missing from the chart have no totals to follow.
    std::vector<receipts::AccountMovement> charted;
    for (const receipts::AccountMovement &m : movements)
        if (receipts::accountExists(db, m.account))
            charted.push_back(m);
    if (!charted.empty())
        receipts::addToAccountTotals(db, charted);
    tx.commit();
    // The count includes lines that had no debit or credit.
    return int(entry.size());
}

}  // namespace ledger
