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

#include <charconv>
#include <cstring>

namespace ledger {

using store::Money;

namespace {

QString fecDate(const QVariant &stored)
{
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
    return collective.startsWith(QLatin1String("411")) ? QStringLiteral("Clients") : QStringLiteral("Fournisseurs - Compagnies");
}

// A day as the file writes it, "AAAAMMJJ", or empty.
struct FecDay {
    char text[16];
    qsizetype size = 0;
    QByteArrayView view() const { return QByteArrayView(text, size); }
};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

int twoDigits(const QString &s, qsizetype at) { return (s.at(at).unicode() - '0') * 10 + (s.at(at + 1).unicode() - '0'); }

// Stored days and moments are ISO text: "2024-06-15" or "2024-06-15T10:00:00" is sliced
// as it stands; any other form goes through the full parser, which decides what it means.
FecDay fecDay(const QVariant &stored)
{
    FecDay day;
    const QString s = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    const qsizetype n = s.size();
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
        plain = plain && QDate::isValid(twoDigits(s, 0) * 100 + twoDigits(s, 2), twoDigits(s, 5), twoDigits(s, 8));
    }
    if (plain) {
        for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
            day.text[day.size++] = char(s.at(i).unicode());
        return day;
    }
    const QByteArray slow = fecDate(stored).toLatin1();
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
    const std::int64_t units = m.units();
    const bool cents = units % 100 == 0;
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

// Where, in the text of the entry being read, a line begins and where its EcritureNum goes
// (known once the entry is complete).
struct PendingLine {
    qsizetype start;
    qsizetype numberAt;
};

}  // namespace

const QStringList &fecColumns()
{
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
    return siren + QStringLiteral("FEC") + QDate(year, 12, 31).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QString requireFirmSiren(store::Database &db)
{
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
    summary.fromCopy = yearCopyExists(db, year);
    const QString alias = summary.fromCopy ? yearCopyAlias(year) : QStringLiteral("compta");
    store::Snapshot snapshot(db, {alias});

    QHash<QString, Label> labels;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, LIB1, LIB2 FROM %1.NCOMPTE").arg(alias), {},
                  [&](const QVector<QVariant> &row) {
                      labels.insert(row.at(0).toString().trimmed().toUpper(), {row.at(1).toString(), row.at(2).toString()});
                  });
    QHash<QString, QString> journals;
    db.forEachRow(QStringLiteral("SELECT NUM_COMPTE, LIB1 FROM compta.JOURNAL_BANQUE"), {}, [&](const QVector<QVariant> &row) {
        journals.insert(row.at(0).toString().trimmed().toUpper(), row.at(1).toString().trimmed());
    });

    const QVariantList period{store::storedDateTime(QDate(year, 1, 1).startOfDay()),
                              store::storedDateTime(QDate(year + 1, 1, 1).startOfDay())};
    // The entry of a line without CONTREPART is the line itself (a negative key).
    const QString sql =
        QStringLiteral("SELECT P.BANQCAB, E.FIRST_DAY, P.NUM_COMPTE, COALESCE(P.CONTREPART, -P.NUM_SERIE), P.DATE_JOUR,"
                       " P.LIBELLE, P.NOM, P.PRENOM, P.DEBIT, P.CREDIT, P.VALIDE, P.DATEVALID, P.NUM_SERIE FROM %1.PAIEMENT P"
                       " JOIN (SELECT COALESCE(CONTREPART, -NUM_SERIE) AS ENTRY_KEY, MIN(DATE_REGL) AS FIRST_DAY"
                       " FROM %1.PAIEMENT WHERE DATE_REGL >= ? AND DATE_REGL < ? GROUP BY COALESCE(CONTREPART, -NUM_SERIE)) E"
                       " ON E.ENTRY_KEY = COALESCE(P.CONTREPART, -P.NUM_SERIE)"
                       " WHERE P.DATE_REGL >= ? AND P.DATE_REGL < ? ORDER BY E.FIRST_DAY, E.ENTRY_KEY, P.NUM_SERIE")
            .arg(alias);

    const QByteArray newline("\r\n");
    out.write(fecColumns().join(QLatin1Char('\t')).toUtf8() + newline);

    // The columns that follow from the journal ("JournalCode\tJournalLib") and from the
    // account ("CompteNum\tCompteLib\tCompAuxNum\tCompAuxLib"), made once for each one met.
    QHash<QString, QByteArray> journalCells;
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
        const QStringList cells{collective.isEmpty() ? account : collective,
                                cell(collective.isEmpty() ? accountLabel : collectiveLabel(collective)),
                                collective.isEmpty() ? QString() : account,
                                collective.isEmpty() ? QString() : cell(accountLabel)};
        return *accountCells.insert(raw, cells.join(QLatin1Char('\t')).toUtf8());
    };

    // The entry being read: its lines' text, each waiting for its EcritureNum.
    QByteArray entryText;
    std::vector<PendingLine> entry;
    Money entryDebit, entryCredit;
    qlonglong currentKey = 0;
    bool started = false;
    QStringList unbalanced;
    QByteArray buffer;
    buffer.reserve((1 << 20) + (1 << 16));
    auto flush = [&] {
        if (entry.empty())
            return;
        if (entryDebit != entryCredit)
            unbalanced << QString::number(currentKey);
        ++summary.entries;
        char number[16];
        const QByteArrayView numberText(number, std::to_chars(number, number + sizeof number, summary.entries).ptr - number);
        for (std::size_t i = 0; i < entry.size(); ++i) {
            const qsizetype end = i + 1 < entry.size() ? entry[i + 1].start : entryText.size();
            buffer.append(QByteArrayView(entryText.constData() + entry[i].start, entry[i].numberAt - entry[i].start));
            buffer.append(numberText);
            buffer.append(QByteArrayView(entryText.constData() + entry[i].numberAt, end - entry[i].numberAt));
        }
        summary.debit += entryDebit;
        summary.credit += entryCredit;
        entryDebit = entryCredit = Money();
        entry.clear();
        entryText.clear();
        if (buffer.size() > (1 << 20)) {
            out.write(buffer);
            buffer.clear();
        }
    };
    db.forEachRow(sql, period + period, [&](const QVector<QVariant> &row) {
        const qlonglong key = row.at(3).toLongLong();
        if (!started || key != currentKey) {
            flush();
            currentKey = key;
            started = true;
        }
        QString label = row.at(5).toString().trimmed();
        if (label.isEmpty())
            label = (row.at(6).toString().trimmed() + QLatin1Char(' ') + row.at(7).toString().trimmed()).trimmed();
        if (label.isEmpty())
            label = QStringLiteral("Ecriture n° %1").arg(row.at(12).toString());
        const Money debit = receipts::moneyOf(row.at(8));
        const Money credit = receipts::moneyOf(row.at(9));
        const FecDay entryDay = fecDay(row.at(1));
        FecDay pieceDay = fecDay(row.at(4));
        if (pieceDay.size == 0)
            pieceDay = entryDay;
        FecDay validDay = receipts::isLetter(row.at(10).toString(), receipts::Yes) ? fecDay(row.at(11)) : FecDay();
        if (validDay.size == 0)
            validDay = entryDay;

        const qsizetype start = entryText.size();
        entryText += journalText(row.at(0));
        entryText += '\t';
        const qsizetype numberAt = entryText.size();
        entryText += '\t';
        entryText += entryDay.view();
        entryText += '\t';
        entryText += accountText(row.at(2));
        entryText += '\t';
        const QVariant &serial = row.at(12);
        if (key > 0)
            appendNumber(entryText, key);
        else if (serial.typeId() == QMetaType::LongLong || serial.typeId() == QMetaType::Int)
            appendNumber(entryText, serial.toLongLong());
        else
            entryText += serial.toString().toUtf8();
        entryText += '\t';
        entryText += pieceDay.view();
        entryText += '\t';
        appendCell(entryText, label);
        entryText += '\t';
        appendAmount(entryText, debit);
        entryText += '\t';
        appendAmount(entryText, credit);
        entryText += "\t\t\t";
        entryText += validDay.view();
        entryText += "\t\t";
        entryText += newline;
        entry.push_back({start, numberAt});
        entryDebit += debit;
        entryCredit += credit;
        ++summary.lines;
    });
    flush();
    out.write(buffer);
    if (summary.lines == 0)
        throw store::refusal(QStringLiteral("Aucune écriture pour l'année %1.").arg(year));
    if (!unbalanced.isEmpty())
        throw store::refusal(QStringLiteral("Écriture(s) déséquilibrée(s) (contrepartie %1) : le fichier des écritures"
                                            " comptables ne peut être produit.")
                                 .arg(unbalanced.mid(0, 10).join(QStringLiteral(", "))));
    return summary;
}

}  // namespace ledger
