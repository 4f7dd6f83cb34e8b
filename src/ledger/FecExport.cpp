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

namespace ledger {

using store::Money;

namespace {

QString fecDate(const QVariant &stored)
{
    const QDate d = store::dateTimeFromStorage(stored).date();
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString fecAmount(Money m)
{
    // Two decimals, or four when a line holds a fraction of a cent: rounding it away
    // would unbalance the entry.
    QString s = m.units() % 100 == 0 ? m.toString(2) : m.toString4();
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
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

struct PendingLine {
    QStringList cells;
    Money debit;
    Money credit;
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

    std::vector<PendingLine> entry;
    qlonglong currentKey = 0;
    bool started = false;
    QStringList unbalanced;
    QByteArray buffer;
    auto flush = [&] {
        if (entry.empty())
            return;
        Money d, c;
        for (const PendingLine &l : entry) {
            d += l.debit;
            c += l.credit;
        }
        if (d != c)
            unbalanced << QString::number(currentKey);
        ++summary.entries;
        for (PendingLine &l : entry) {
            l.cells[2] = QString::number(summary.entries);
            buffer += l.cells.join(QLatin1Char('\t')).toUtf8() + newline;
        }
        summary.debit += d;
        summary.credit += c;
        entry.clear();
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
        const QString journal = row.at(0).toString().trimmed();
        const QString journalCode = journal.isEmpty() ? QStringLiteral("OD") : journal;
        QString journalLib = journals.value(journalCode.toUpper());
        if (journalLib.isEmpty())
            journalLib = journal.compare(QLatin1String("ANOUVEAU"), Qt::CaseInsensitive) == 0 ? QStringLiteral("A NOUVEAU")
                                                                                                 : journalCode;
        const QString account = row.at(2).toString().trimmed().toUpper();
        const QString collective = collectiveOf(account);
        const QString accountLabel = labels.value(account).text();
        QString label = row.at(5).toString().trimmed();
        if (label.isEmpty())
            label = (row.at(6).toString().trimmed() + QLatin1Char(' ') + row.at(7).toString().trimmed()).trimmed();
        if (label.isEmpty())
            label = QStringLiteral("Ecriture n° %1").arg(row.at(12).toString());
        const Money debit = receipts::moneyOf(row.at(8));
        const Money credit = receipts::moneyOf(row.at(9));
        const QString entryDay = fecDate(row.at(1));
        const QString validated = receipts::isLetter(row.at(10).toString(), receipts::Yes) ? fecDate(row.at(11)) : QString();
        PendingLine l;
        l.debit = debit;
        l.credit = credit;
        l.cells = QStringList{cell(journalCode),
                              cell(journalLib),
                              QString(),
                              entryDay,
                              collective.isEmpty() ? account : collective,
                              cell(collective.isEmpty() ? accountLabel : collectiveLabel(collective)),
                              collective.isEmpty() ? QString() : account,
                              collective.isEmpty() ? QString() : cell(accountLabel),
                              key > 0 ? QString::number(key) : row.at(12).toString(),
                              fecDate(row.at(4)).isEmpty() ? entryDay : fecDate(row.at(4)),
                              cell(label),
                              fecAmount(debit),
                              fecAmount(credit),
                              QString(),
                              QString(),
                              validated.isEmpty() ? entryDay : validated,
                              QString(),
                              QString()};
        entry.push_back(std::move(l));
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
