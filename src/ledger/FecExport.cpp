/*
 * Writes a year's accounting lines as the tab-separated French audit file, reading from the closed
 * year's copy when one exists and from the live tables otherwise. writeFec first loads the account
 * and journal labels. It then reads every line of the year once to find each entry's earliest
 * value moment and rank the entries. A second read formats each line into one growing byte buffer
 * and remembers where the line lies and where its EcritureNum goes. The line records are sorted by
 * entry rank and serial, each entry's number is spliced in as the lines are copied out in chunks
 * of about a megabyte, and each entry's balance is summed.
 */
#include "ledger/FecExport.h"

#include "firm/Configuration.h"
#include "ledger/ChartOfAccounts.h"
#include "ledger/ClosedYears.h"
#include "receipts/Accounts.h"
#include "receipts/StatusLetters.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ledger {

using store::Money;

namespace {

QString fecDate(const QVariant &stored)
{
    // Any stored value that the storage conversion cannot read as a moment gives an empty day.
    const QDate d = store::dateTimeFromStorage(stored).date();
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// Tabs and line breaks would shift the columns.
QString cell(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s.trimmed();
}

struct Label {
    QString lib1;
    QString lib2;
    // Example: "Dupont" and "  " give "Dupont"; "Dupont" and "Jean" give "Dupont Jean".
    QString text() const { return lib2.trimmed().isEmpty() ? lib1.trimmed() : lib1.trimmed() + QLatin1Char(' ') + lib2.trimmed(); }
};

// The collective account of an auxiliary one; empty for an account of its own.
QString collectiveOf(const QString &account)
{
    if (account.startsWith(QLatin1String("411")))
        return QStringLiteral("41100000");
    if (account.startsWith(QLatin1String("401")))
        return QStringLiteral("40100000");
    return {};
}

QString collectiveLabel(const QString &collective)
{
    // Only called with the results of collectiveOf, so anything not beginning with 411 is the 401
    // collective.
    return collective.startsWith(QLatin1String("411")) ? QStringLiteral("Clients") : QStringLiteral("Fournisseurs - Compagnies");
}

// A day as the file writes it, "AAAAMMJJ", or empty.
struct FecDay {
    // Sixteen bytes leave room for the eight-character day and for a longer result from the slow
    // path; only the first `size` bytes are meaningful.
    char text[16];
    qsizetype size = 0;
    QByteArrayView view() const { return QByteArrayView(text, size); }
};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Assumes both characters are digits; the callers check them first.
int twoDigits(const QString &s, qsizetype at) { return (s.at(at).unicode() - '0') * 10 + (s.at(at + 1).unicode() - '0'); }

// Stored days and moments are ISO text: "2024-06-15" or "2024-06-15T10:00:00" is sliced
// as it stands; any other form goes through the full parser, which decides what it means.
FecDay fecDay(const QVariant &stored)
{
    FecDay day;
    // Only a string can take the fast path; every other type goes to fecDate.
    const QString s = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    const qsizetype n = s.size();
    // Ten characters for a day, or nineteen for a day and time with the T and the colons in place.
    bool plain = n == 10 || (n == 19 && s.at(10) == QLatin1Char('T') && s.at(13) == QLatin1Char(':') && s.at(16) == QLatin1Char(':'));
    if (plain) {
        for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
            plain = plain && isDigit(s.at(i));
        plain = plain && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-');
        if (plain && n == 19) {
            for (qsizetype i : {11, 12, 14, 15, 17, 18})
                plain = plain && isDigit(s.at(i));
            // "24:00" is the next day to the parser.
            plain = plain && twoDigits(s, 11) < 24 && twoDigits(s, 14) < 60 && twoDigits(s, 17) < 60;
        }
        // Rejects days such as "2023-02-30", which then fall to fecDate; the year is rebuilt from
        // its two halves, so "2024" gives 20 * 100 + 24.
        plain = plain && QDate::isValid(twoDigits(s, 0) * 100 + twoDigits(s, 2), twoDigits(s, 5), twoDigits(s, 8));
    }
    if (plain) {
        // The eight digits without the dashes: "2024-06-15" becomes "20240615".
        for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
            day.text[day.size++] = char(s.at(i).unicode());
        return day;
    }
    const QByteArray slow = fecDate(stored).toLatin1();
    // A result too long for the buffer leaves the day empty.
    if (slow.size() <= qsizetype(sizeof day.text)) {
        std::memcpy(day.text, slow.constData(), size_t(slow.size()));
        day.size = slow.size();
    }
    return day;
}

// The amount with a decimal comma: two decimals, or four when the line holds a fraction of
// a cent (rounding it away would unbalance the entry).
void appendAmount(QByteArray &out, Money m)
{
    // Money counts ten-thousandths here: 123400 units is a whole number of cents and prints
    // "12,34", 123456 prints "12,3456", and -500 prints "-0,05".
    const std::int64_t units = m.units();
    const bool cents = units % 100 == 0;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing.
    std::uint64_t magnitude = units < 0 ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    if (cents)
        magnitude /= 100;
    const std::uint64_t unit = cents ? 100 : 10000;
    const int decimals = cents ? 2 : 4;
    char text[32];
    char *p = text;
    if (units < 0)
        *p++ = '-';
    p = std::to_chars(p, text + sizeof text, magnitude / unit).ptr;
    *p++ = ',';
    std::uint64_t fraction = magnitude % unit;
    // The fraction is written right to left and padded with zeros, so 5 cents gives "05".
    for (int i = decimals - 1; i >= 0; --i) {
        p[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    p += decimals;
    out.append(text, p - text);
}

// cell(), copying nothing when the text needs no change.
void appendCell(QByteArray &out, const QString &text)
{
    // Text with no whitespace at either end and no tab or line break is already what cell() would
    // return, so it is converted directly.
    bool clean = text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace());
    for (qsizetype i = 0; clean && i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        clean = c != u'\t' && c != u'\n' && c != u'\r';
    }
    out += clean ? text.toUtf8() : cell(text).toUtf8();
}

void appendNumber(QByteArray &out, qlonglong n)
{
    char text[24];
    const char *end = std::to_chars(text, text + sizeof text, n).ptr;
    out.append(text, end - text);
}

// A line written out, but for its EcritureNum (known once the lines are in order): where its
// text lies, and where the number goes.
struct FecLine {
    // Index into entryDays and entryKeys, and the first sort key.
    int rank;   // of its entry
    qlonglong serial;
    // Byte offsets into the shared text buffer: the start of the line, the empty EcritureNum slot
    // between two tabs, and the end after the CRLF.
    qsizetype start;
    qsizetype numberAt;
    qsizetype end;
    Money debit;
    Money credit;
};

}  // namespace

const QStringList &fecColumns()
{
    // This order must match the cells that writeFec emits for each line.
    static const QStringList columns{
        QStringLiteral("JournalCode"), QStringLiteral("JournalLib"),  QStringLiteral("EcritureNum"),
        QStringLiteral("EcritureDate"), QStringLiteral("CompteNum"),  QStringLiteral("CompteLib"),
        QStringLiteral("CompAuxNum"),  QStringLiteral("CompAuxLib"),  QStringLiteral("PieceRef"),
        QStringLiteral("PieceDate"),   QStringLiteral("EcritureLib"), QStringLiteral("Debit"),
        QStringLiteral("Credit"),      QStringLiteral("EcritureLet"), QStringLiteral("DateLet"),
        QStringLiteral("ValidDate"),   QStringLiteral("Montantdevise"), QStringLiteral("Idevise")};
    return columns;
}

QString fecFileName(const QString &siren, int year)
{
    // The date is always 31 December of the year.
    return siren + QStringLiteral("FEC") + QDate(year, 12, 31).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QString requireFirmSiren(store::Database &db)
{
    // An empty SIREN is refused because the file name cannot be built without it.
    const QString siren = firm::firmSiren(db);
    if (siren.isEmpty())
        throw store::refusal(QStringLiteral("Le SIREN du cabinet n'est pas renseigné : il nomme le fichier des écritures"
                                            " comptables. Saisissez-le d'abord."));
    return siren;
}

FecSummary writeFec(store::Database &db, int year, QIODevice &out)
{
    receipts::requireAccountingRead();
    FecSummary summary;
    // A closed year read from its copy uses that copy's accounts and lines; the journal labels
    // always come from the live compta database.
    summary.fromCopy = yearCopyExists(db, year);
    const QString alias = summary.fromCopy ? yearCopyAlias(year) : QStringLiteral("compta");
    store::Snapshot snapshot(db, {alias});

    QHash<QString, Label> labels;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, LIB1, LIB2 FROM %1.NCOMPTE").arg(alias), {},
                  [&](const QVector<QVariant> &row) {
                      // Account numbers are trimmed and upper-cased so that lookups ignore padding
                      // and case.
                      labels.insert(row.at(0).toString().trimmed().toUpper(), {row.at(1).toString(), row.at(2).toString()});
                  });
    QHash<QString, QString> journals;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, LIB1 FROM compta.JOURNAL_BANQUE"), {}, [&](const QVector<QVariant> &row) {
        journals.insert(row.at(0).toString().trimmed().toUpper(), row.at(1).toString().trimmed());
    });

    // A half-open period: from 1 January of the year up to, but not including, 1 January of the
    // next.
    const QVariantList period{store::storedDateTime(QDate(year, 1, 1).startOfDay()),
                              store::storedDateTime(QDate(year + 1, 1, 1).startOfDay())};
    // The entry of a line without CONTREPART is the line itself (a negative key). The
    // entries are ranked first (by their first moment, then key); the lines are then read
    // in the table's own order, written out as bytes and put in the entries' order in
    // memory, which is much faster than having the engine sort the whole rows.
    const QString entryKey = QStringLiteral("COALESCE(CONTREPART, -NUM_SERIE)");
    struct EntryStart {
        QString firstMoment;
        qlonglong key;
    };
    // The year's lines are most of the live table (the closed years' are gone), so one
    // straight pass over it beats reading them through the date index in date order.
    const QString table = alias + (db.isServer() ? QStringLiteral(".PAIEMENT") : QStringLiteral(".PAIEMENT NOT INDEXED"));
    QHash<qlonglong, QString> firstMoments;
    // The first pass reads only the key and DATE_REGL of each line and keeps, for each entry, the
    // smallest moment by plain string comparison, which follows time order for the ISO text
    // stored.
    db.forEachRow(QStringLiteral("SELECT %2, DATE_REGL FROM %1 WHERE DATE_REGL >= ? AND DATE_REGL < ?").arg(table, entryKey),
                  period, [&](const QVector<QVariant> &row) {
                      const QString moment = row.at(1).toString();
                      auto it = firstMoments.find(row.at(0).toLongLong());
                      if (it == firstMoments.end())
                          firstMoments.insert(row.at(0).toLongLong(), moment);
                      else if (QString::compare(moment, *it, Qt::CaseSensitive) < 0)
                          *it = moment;
                  });
    std::vector<EntryStart> starts;
    starts.reserve(std::size_t(firstMoments.size()));
    for (auto it = firstMoments.cbegin(); it != firstMoments.cend(); ++it)
        starts.push_back({it.value(), it.key()});
    // Released once copied, since the passes hold the whole year in memory.
    firstMoments = {};
    // Ties on the moment are broken by key, so the ranking is the same from run to run.
    std::sort(starts.begin(), starts.end(), [](const EntryStart &x, const EntryStart &y) {
        const int c = QString::compare(x.firstMoment, y.firstMoment, Qt::CaseSensitive);
        return c != 0 ? c < 0 : x.key < y.key;
    });
    QHash<qlonglong, int> rankOf;
    rankOf.reserve(qsizetype(starts.size()));
    std::vector<FecDay> entryDays;
    std::vector<qlonglong> entryKeys;
    entryDays.reserve(starts.size());
    entryKeys.reserve(starts.size());
    for (const EntryStart &e : starts) {
        // The rank is the position in the sorted list; entryDays and entryKeys share it as their
        // index.
        rankOf.insert(e.key, int(entryDays.size()));
        // Every line of an entry gets this day as its EcritureDate, whatever its own value date.
        entryDays.push_back(fecDay(e.firstMoment));
        entryKeys.push_back(e.key);
    }
    starts = {};
    const QString sql = QStringLiteral("SELECT BANQCAB, NUM_COMPTE, %2, DATE_JOUR, LIBELLE, NOM, PRENOM, DEBIT, CREDIT, VALIDE,"
                                       " DATEVALID, NUM_SERIE FROM %1 WHERE DATE_REGL >= ? AND DATE_REGL < ?")
                            .arg(table, entryKey);

    const QByteArray newline("\r\n");
    // The header row uses the same tab and CRLF as the data rows.
    out.write(fecColumns().join(QLatin1Char('\t')).toUtf8() + newline);

    // The columns that follow from the journal ("JournalCode\tJournalLib") and from the
    // account ("CompteNum\tCompteLib\tCompAuxNum\tCompAuxLib"), made once for each one met.
    QHash<QString, QByteArray> journalCells;
    // Results are cached on the raw, untrimmed stored text. A blank journal becomes "OD", and a
    // journal absent from JOURNAL_BANQUE is labelled "A NOUVEAU" when it is ANOUVEAU and by its
    // own code otherwise.
    const auto journalText = [&](const QVariant &stored) -> const QByteArray & {
        const QString raw = stored.toString();
        auto it = journalCells.find(raw);
        if (it != journalCells.end())
            return *it;
        const QString journal = raw.trimmed();
        const QString journalCode = journal.isEmpty() ? QStringLiteral("OD") : journal;
        QString journalLib = journals.value(journalCode.toUpper());
        if (journalLib.isEmpty())
            journalLib = journal.compare(QLatin1String("ANOUVEAU"), Qt::CaseInsensitive) == 0 ? QStringLiteral("A NOUVEAU")
                                                                                                 : journalCode;
        return *journalCells.insert(raw, cell(journalCode).toUtf8() + '\t' + cell(journalLib).toUtf8());
    };
    QHash<QString, QByteArray> accountCells;
    const auto accountText = [&](const QVariant &stored) -> const QByteArray & {
        const QString raw = stored.toString();
        auto it = accountCells.find(raw);
        if (it != accountCells.end())
            return *it;
        const QString account = raw.trimmed().toUpper();
        const QString collective = collectiveOf(account);
        const QString accountLabel = labels.value(account).text();
        // Example: 41100523 writes CompteNum 41100000, CompteLib Clients, CompAuxNum 41100523 and
        // the account's label, while 60610000 writes itself and its label with the two auxiliary
        // cells empty.
        const QStringList cells{collective.isEmpty() ? account : collective,
                                cell(collective.isEmpty() ? accountLabel : collectiveLabel(collective)),
                                collective.isEmpty() ? QString() : account,
                                collective.isEmpty() ? QString() : cell(accountLabel)};
        return *accountCells.insert(raw, cells.join(QLatin1Char('\t')).toUtf8());
    };

    QByteArray text;
    std::vector<FecLine> lines;
    // Two lines per entry as a first guess.
    lines.reserve(std::size_t(entryDays.size()) * 2);
    db.forEachRow(sql, period, [&](const QVector<QVariant> &row) {
        const qlonglong key = row.at(2).toLongLong();
        // A key that the first pass did not rank means a line appeared or changed its entry
        // between the two reads; the export stops rather than write an entry without a number.
        const int rank = rankOf.value(key, -1);
        if (rank < 0)
            throw store::StoreError(store::StoreError::Engine,
                                    QStringLiteral("Les écritures ont changé pendant la lecture : recommencez."));
        // The label falls back to "NOM PRENOM", then to "Ecriture n°" followed by the serial.
        QString label = row.at(4).toString().trimmed();
        if (label.isEmpty())
            label = (row.at(5).toString().trimmed() + QLatin1Char(' ') + row.at(6).toString().trimmed()).trimmed();
        if (label.isEmpty())
            label = QStringLiteral("Ecriture n° %1").arg(row.at(11).toString());
        // numberAt and end are filled in as the text is written.
        FecLine line{rank, row.at(11).toLongLong(), text.size(), 0, 0, receipts::moneyOf(row.at(7)), receipts::moneyOf(row.at(8))};
        const FecDay &entryDay = entryDays[std::size_t(rank)];
        // PieceDate is the line's DATE_JOUR, or the entry's day when that is empty.
        FecDay pieceDay = fecDay(row.at(3));
        if (pieceDay.size == 0)
            pieceDay = entryDay;
        // ValidDate is DATEVALID only for a validated line; otherwise, or when it is empty, it is
        // the entry's day.
        FecDay validDay = receipts::isLetter(row.at(9).toString(), receipts::Yes) ? fecDay(row.at(10)) : FecDay();
        if (validDay.size == 0)
            validDay = entryDay;

        text += journalText(row.at(0));
        text += '\t';
        // The EcritureNum slot: nothing is written between these two tabs until the entries are
        // numbered.
        line.numberAt = text.size();
        text += '\t';
        text += entryDay.view();
        text += '\t';
        text += accountText(row.at(1));
        text += '\t';
        const QVariant &serial = row.at(11);
        if (key > 0)
            appendNumber(text, key);
        else if (serial.typeId() == QMetaType::LongLong || serial.typeId() == QMetaType::Int)
            appendNumber(text, serial.toLongLong());
        else
            text += serial.toString().toUtf8();
        text += '\t';
        text += pieceDay.view();
        text += '\t';
        appendCell(text, label);
        text += '\t';
        appendAmount(text, line.debit);
        text += '\t';
        appendAmount(text, line.credit);
        // Empty EcritureLet and DateLet, then ValidDate, then empty Montantdevise and Idevise.
        text += "\t\t\t";
        text += validDay.view();
        text += "\t\t";
        text += newline;
        line.end = text.size();
        lines.push_back(line);
    });
    // Sorting by rank and then serial brings the lines of each entry together, in serial order.
    std::sort(lines.begin(), lines.end(),
              [](const FecLine &x, const FecLine &y) { return x.rank != y.rank ? x.rank < y.rank : x.serial < y.serial; });

    // One EcritureNum per entry, in order; each entry's balance checked.
    QStringList unbalanced;
    QByteArray buffer;
    buffer.reserve((1 << 20) + (1 << 16));
    for (std::size_t first = 0; first < lines.size();) {
        std::size_t last = first;
        Money entryDebit, entryCredit;
        // Consecutive lines of the same rank form one entry; `last` stops at the first line of the
        // next entry.
        for (; last < lines.size() && lines[last].rank == lines[first].rank; ++last) {
            entryDebit += lines[last].debit;
            entryCredit += lines[last].credit;
        }
        if (entryDebit != entryCredit)
            unbalanced << QString::number(entryKeys[std::size_t(lines[first].rank)]);
        // The running count is the entry's EcritureNum, so the numbers run 1, 2, 3 in entry order.
        ++summary.entries;
        char number[16];
        const QByteArrayView numberText(number, std::to_chars(number, number + sizeof number, summary.entries).ptr - number);
        for (std::size_t i = first; i < last; ++i) {
            const FecLine &l = lines[i];
            // Each line is copied in two halves, with the number between them.
            buffer.append(QByteArrayView(text.constData() + l.start, l.numberAt - l.start));
            buffer.append(numberText);
            buffer.append(QByteArrayView(text.constData() + l.numberAt, l.end - l.numberAt));
        }
        summary.debit += entryDebit;
        summary.credit += entryCredit;
        summary.lines += int(last - first);
        // Writes out about every megabyte; the reserve leaves room for the last entry appended
        // before a write.
        if (buffer.size() > (1 << 20)) {
            out.write(buffer);
            buffer.clear();
        }
        first = last;
    }
    out.write(buffer);
    // Both refusals are raised after the whole text has gone to `out`; the summary is returned
    // only when the year has lines and every entry balances.
    if (summary.lines == 0)
        throw store::refusal(QStringLiteral("Aucune écriture pour l'année %1.").arg(year));
    if (!unbalanced.isEmpty())
        throw store::refusal(QStringLiteral("Écriture(s) déséquilibrée(s) (contrepartie %1) : le fichier des écritures"
                                            " comptables ne peut être produit.")
                                 .arg(unbalanced.mid(0, 10).join(QStringLiteral(", "))));
    return summary;
}

}  // namespace ledger
