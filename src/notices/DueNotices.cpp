/*
 * Builds due notices and reminders for insurance receipts. selectReceipts (criteria) or
 * linesOfReceipts (serial numbers) read receipt rows joined to their policy into NoticeLines, each
 * mapped to a client through its account; rows without a client go to leftOut. After the caller
 * marks lines as selected, printNotices groups them by account, merges every notice in memory with
 * TWordOLE into one stacked document and, on request, one letter file per notice with its row in
 * animation.courriers. If any write fails, every file written so far is removed. convertRunToPdf
 * then turns the run's document into a PDF.
 */
#include "notices/DueNotices.h"

#include "firm/Session.h"
#include "letters/DocumentOperations.h"
#include "letters/Formats.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "letters/WordOLE.h"
#include "notices/NoticeError.h"
#include "receipts/Receipts.h"
#include "store/DataRoot.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSaveFile>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <tuple>

namespace notices {

using store::Money;

namespace {

// e.g. 1000 receipts are read in three queries of 400, 400 and 200 values.
constexpr int ChunkSize = 400;   // bound values per IN list

QString clientAccount(int client)
{
    // Client 42 gives "41100042"; the field width only pads, so 123456 gives "411123456".
    return QStringLiteral("411") + QStringLiteral("%1").arg(client, 5, 10, QLatin1Char('0'));
}

// The receipt columns and the policy's, joined on the policy number; the caller adds the
// conditions after "WHERE".
QString lineQuery()
{
    return QStringLiteral(
        "SELECT C.NUM_SERIE, C.NUM_POLICE, C.ECHEANCE, C.NET_CLIENT, P.NUM_COMPTE, P.COMPAGNIE, P.RISQUE,"
        " P.MRQ_BIEN, P.INDICE, P.BONUS, P.NOM, P.PRENOM, P.MONTANT_POLLICITATION, P.FRACTION"
        " FROM compta.COMPTA C JOIN polices.POLICES P ON P.NUM_POLICE = C.NUM_POLICE WHERE ");
}

// Client numbers by account, read once per account.
class ClientFinder
{
public:
    explicit ClientFinder(store::Database &db) : m_db(db) {}
    // Both hits and misses are cached, so an unknown account is queried only once per finder. An
    // empty account gives 0 with no query. When several clients share an account, MIN keeps the
    // lowest number, and no match gives NULL, read as 0.
    int find(const QString &account)
    {
        const QString key = account.trimmed();
        auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd())
            return *it;
        int number = 0;
        if (!key.isEmpty())
            number = m_db.scalar(QStringLiteral("SELECT MIN(NUM_CLIENT) FROM clients.CLIENTS WHERE NUM_COMPTE = ?"), {key})
                         .toInt();
        m_cache.insert(key, number);
        return number;
    }

private:
    store::Database &m_db;
    QHash<QString, int> m_cache;
};

void readLines(store::Database &db, const QString &sql, const QVariantList &values, ClientFinder &clients,
               NoticeLines &out)
{
    // Column indices follow the SELECT list of lineQuery, 0 to 13.
    QSqlQuery q = db.exec(sql, values);
    while (q.next()) {
        NoticeLine l;
        l.receipt = q.value(0).toInt();
        l.policy = q.value(1).toString().trimmed();
        l.from = store::dateFromStorage(q.value(2));
        l.amount = Money::fromDouble(q.value(3).toDouble());
        l.account = q.value(4).toString().trimmed();
        l.company = q.value(5).toString().trimmed();
        l.risk = q.value(6).toString().trimmed();
        l.property = q.value(7).toString().trimmed();
        l.index = q.value(8).toString().trimmed();
        l.bonus = Money::fromDouble(q.value(9).toDouble());
        l.nom = q.value(10).toString().trimmed();
        l.prenom = q.value(11).toString().trimmed();
        l.pollicitation = Money::fromDouble(q.value(12).toDouble());
        // FRACTION decides the period's length; see periodEnd.
        l.to = periodEnd(l.from, q.value(13).toInt());
        l.client = clients.find(l.account);
        // A receipt without a client is not dropped silently: its message goes to leftOut and the
        // line never reaches lines.
        if (l.client <= 0) {
            out.leftOut << QStringLiteral("Quittance n°%1 (police %2, compte %3) : client introuvable, pas d'avis.")
                               .arg(l.receipt)
                               .arg(l.policy, l.account.isEmpty() ? QStringLiteral("vide") : l.account);
            continue;
        }
        out.lines << l;
    }
}

void requireAccountingRead()
{
    if (!firm::session().currentUser.canReadAccounting())
        throw NoticeError(QStringLiteral("Accès à la comptabilité interdit."));
}

void sortByAccount(QList<NoticeLine> &lines)
{
    // Stable, with the receipt number last, so equal accounts, due dates and policies still get a
    // fixed order.
    std::stable_sort(lines.begin(), lines.end(), [](const NoticeLine &a, const NoticeLine &b) {
        return std::tie(a.account, a.from, a.policy, a.receipt) < std::tie(b.account, b.from, b.policy, b.receipt);
    });
}

QString frenchMonth(int month)
{
    static const char *const names[] = {"janvier", "février", "mars", "avril", "mai", "juin",
                                        "juillet", "août", "septembre", "octobre", "novembre", "décembre"};
    // Any number outside 1 to 12 gives an empty name.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

struct FirmData {
    QString nom, adresse1, adresse2, cp, ville, tel, fax, signature;
    int paymentDelay = 0;
};

FirmData readFirm(store::Database &db)
{
    FirmData f;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NOM, ADRESSE1, ADRESSE2, CP, VILLE, TEL, FAX, DELAI_PAIEMENT FROM codes_cab.INFOS_CAB"));
    // Only the first row is read; with no row every field stays empty and the payment delay is 0.
    if (q.next()) {
        f.nom = q.value(0).toString().trimmed();
        f.adresse1 = q.value(1).toString().trimmed();
        f.adresse2 = q.value(2).toString().trimmed();
        f.cp = q.value(3).toString().trimmed();
        f.ville = q.value(4).toString().trimmed();
        f.tel = q.value(5).toString().trimmed();
        f.fax = q.value(6).toString().trimmed();
        f.paymentDelay = q.value(7).toInt();
    }
    // The signature belongs to the current user.
    f.signature = db.scalar(QStringLiteral("SELECT SIGNATURE FROM configuration.Divers WHERE NUM_UTILISATEUR = ?"),
                            {firm::session().currentUser.userNumber})
                      .toString();
    return f;
}

struct ClientData {
    int number = 0;
    QString titre, nom, prenom, adresse1, adresse2, cp, ville;
};

std::optional<ClientData> readClient(store::Database &db, int number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT TITRE, NOM, PRENOM, ADRESSE1, ADRESSE2, CODE_POSTAL, VILLE"
                                         " FROM clients.CLIENTS WHERE NUM_CLIENT = ?"),
                          {number});
    // nullopt when no client has this number; printNotices turns that into an error.
    if (!q.next())
        return std::nullopt;
    ClientData c;
    c.number = number;
    c.titre = q.value(0).toString().trimmed();
    c.nom = q.value(1).toString().trimmed();
    c.prenom = q.value(2).toString().trimmed();
    c.adresse1 = q.value(3).toString().trimmed();
    c.adresse2 = q.value(4).toString().trimmed();
    c.cp = q.value(5).toString().trimmed();
    c.ville = q.value(6).toString().trimmed();
    return c;
}

QString formatDate(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The heading of one notice: the firm, the dates and the client, under the three
// suffixes a template may use.
void fillHeading(letters::TWordOLE &engine, const FirmData &firm, const ClientData &client, const QDate &today)
{
    // The latest payment date is today plus the firm's delay, e.g. a delay of 30 adds 30 days;
    // both moispaiement fields come from it.
    const QDate latest = today.addDays(firm.paymentDelay);
    const QString longTitle = letters::TWordOLE::Civilite(client.titre.toUpper());
    const QList<QPair<const char *, QString>> values{
        {"nomcab", firm.nom},
        {"adr1cab", firm.adresse1},
        {"adr2cab", firm.adresse2},
        {"cpcab", firm.cp},
        {"villecab", firm.ville},
        {"telcab", firm.tel},
        {"faxcab", firm.fax},
        {"datejour", formatDate(today)},
        {"datemaxpaiement", formatDate(latest)},
        {"moispaiement", frenchMonth(latest.month()) + QLatin1Char('\t') + QString::number(latest.year())},
        {"signature", firm.signature},
        {"longtitre", longTitle},
        {"longtitre2", longTitle},
        {"num_client", QString::number(client.number)},
        {"titre", client.titre},
        {"nom", client.nom},
        {"prenom", client.prenom},
        {"adresse1", client.adresse1},
        {"adresse2", client.adresse2},
        {"cp", client.cp},
        {"ville", client.ville},
    };
    // Every value is filled under its plain name and with suffixes "2" and "3" (e.g. "nom",
    // "nom2", "nom3"): 21 values, 63 bookmarks.
    for (const char *suffix : {"", "2", "3"})
        for (const auto &v : values)
            engine.RemplirSignet(QLatin1String(v.first) + QLatin1String(suffix), v.second);
}

// The lines of one notice in the repeated row, numbered from 1, then the totals.
void fillLines(letters::TWordOLE &engine, const QList<const NoticeLine *> &lines)
{
    const QStringList fields = lineFields();
    Money total;
    int n = 1;
    for (const NoticeLine *line : lines) {
        // The row is repeated for index n before its bookmarks are filled, and each bookmark is
        // the field in lower case plus n, e.g. "num_police1", "assur_du2". lineValues must keep
        // the order and count of lineFields, 14 each.
        engine.RepeterLigne(fields, n);
        const QStringList values = lineValues(*line);
        for (int i = 0; i < fields.size(); ++i)
            engine.RemplirSignet(fields[i].toLower() + QString::number(n), values[i]);
        total += line->amount;
        ++n;
    }
    // One total, with two decimals, goes into all four bookmark names.
    for (const char *name : {"totaltot2", "totaltot3", "totaltot4", "totaltot5"})
        engine.RemplirSignet(QLatin1String(name), total.toString(2));
}

// `folder/base + extension`, or the first of "base-2", "base-3"... that no file holds
// and that no file of this run is about to take.
QString freePath(const QString &folder, const QString &base, const QString &extension, const QSet<QString> &taken)
{
    QDir dir(folder);
    QString path = dir.filePath(base + extension);
    // With "avis.docx" already present it tries "avis-2.docx", then "avis-3.docx", and so on; a
    // path in taken counts as held even before it exists on disk.
    for (int i = 2; QFile::exists(path) || taken.contains(path); ++i)
        path = dir.filePath(QStringLiteral("%1-%2%3").arg(base).arg(i).arg(extension));
    return path;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial document; the error names the path.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw NoticeError(QStringLiteral("Le document « %1 » n'a pas pu être écrit : %2")
                              .arg(QDir::toNativeSeparators(path), out.errorString()));
}

}  // namespace

QDate periodEnd(const QDate &due, int fraction)
{
    if (!due.isValid())
        return {};
    // A fraction that divides 12 gives 12 / fraction months: 4 gives 3 months, 2 gives 6. Any
    // other value, 0 and 5 included, gives a year. The end is the day before the same day that
    // many months on.
    const int months = (fraction >= 1 && fraction <= 12 && 12 % fraction == 0) ? 12 / fraction : 12;
    return due.addMonths(months).addDays(-1);
}

QString invalidDateMessage() { return QStringLiteral("Date non valide"); }
QString noReceiptMessage() { return QStringLiteral("Aucune quittance pour ces critères."); }

NoticeLines selectReceipts(store::Database &db, const Selection &s)
{
    // Rights come first, before the dates are checked.
    requireAccountingRead();
    if (!s.from.isValid() || !s.to.isValid())
        throw NoticeError(invalidDateMessage());
    if (s.to < s.from)
        throw NoticeError(QStringLiteral("La date de fin précède la date de début."));
    QString sql = lineQuery()
                  + QStringLiteral("C.ECHEANCE >= ? AND C.ECHEANCE <= ? AND (C.SITUATION = 'I' OR C.SITUATION = 'A')"
                                   " AND C.TOT_DEBIT > 0");
    QVariantList values{store::storedDate(s.from), store::storedDate(s.to)};
    // A first notice always takes term receipts. A reminder takes entrusted (CONFIE = 'O')
    // receipts of either code for TermAndCash, entrusted term receipts for Term, and cash receipts
    // for any other kind, entrusted or not.
    if (!s.reminder) {
        sql += QStringLiteral(" AND TRIM(C.CODE) = ?");
        values << receipts::TermReceiptCode;
    } else if (s.kind == ReceiptKind::TermAndCash) {
        sql += QStringLiteral(" AND C.CONFIE = 'O'");
    } else if (s.kind == ReceiptKind::Term) {
        sql += QStringLiteral(" AND C.CONFIE = 'O' AND TRIM(C.CODE) = ?");
        values << receipts::TermReceiptCode;
    } else {
        sql += QStringLiteral(" AND TRIM(C.CODE) = ?");
        values << receipts::CashReceiptCode;
    }
    switch (s.by) {
    case SelectBy::Companies:
        // The zero-padded accounts compare as strings in the same order as the client numbers, for
        // numbers of up to five digits; 0 leaves that end of the range open.
        if (s.firstClient > 0) {
            sql += QStringLiteral(" AND C.NUM_COMPTE >= ?");
            values << clientAccount(s.firstClient);
        }
        if (s.lastClient > 0) {
            sql += QStringLiteral(" AND C.NUM_COMPTE <= ?");
            values << clientAccount(s.lastClient);
        }
        // Company names are compared trimmed and in upper case on both sides.
        if (!s.companies.isEmpty()) {
            QStringList marks;
            for (const QString &c : s.companies) {
                marks << QStringLiteral("?");
                values << c.trimmed().toUpper();
            }
            sql += QStringLiteral(" AND UPPER(TRIM(C.CIE)) IN (%1)").arg(marks.join(QLatin1Char(',')));
        }
        break;
    case SelectBy::Client:
        sql += QStringLiteral(" AND C.NUM_COMPTE = ?");
        values << clientAccount(s.client);
        break;
    case SelectBy::Policy:
        sql += QStringLiteral(" AND C.NUM_POLICE = ?");
        values << s.policy.trimmed();
        break;
    }
    NoticeLines out;
    ClientFinder clients(db);
    readLines(db, sql, values, clients, out);
    // Lines come back in account order whatever order the query gave.
    sortByAccount(out.lines);
    return out;
}

NoticeLines linesOfReceipts(store::Database &db, const QList<int> &receipts)
{
    requireAccountingRead();
    NoticeLines out;
    ClientFinder clients(db);
    // An empty list runs no query and gives empty results.
    for (qsizetype start = 0; start < receipts.size(); start += ChunkSize) {
        const QList<int> chunk = receipts.mid(start, ChunkSize);
        QStringList marks;
        QVariantList values;
        for (int r : chunk) {
            marks << QStringLiteral("?");
            values << r;
        }
        readLines(db, lineQuery() + QStringLiteral("C.NUM_SERIE IN (%1)").arg(marks.join(QLatin1Char(','))), values,
                  clients, out);
    }
    sortByAccount(out.lines);
    return out;
}

QStringList receiptCompanies(store::Database &db)
{
    QStringList out;
    // Names are trimmed and put in upper case, like the company filter of selectReceipts; a name
    // that is blank after trimming is skipped.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT UPPER(TRIM(CIE)) FROM compta.COMPTA WHERE CIE IS NOT NULL ORDER BY 1"));
    while (q.next())
        if (const QString c = q.value(0).toString(); !c.isEmpty())
            out << c;
    return out;
}

void sortLines(QList<NoticeLine> &lines, LineOrder order)
{
    // Each order is stable, so lines that are equal on the key keep their earlier relative order.
    auto by = [&lines](auto key) {
        std::stable_sort(lines.begin(), lines.end(), [&key](const NoticeLine &a, const NoticeLine &b) { return key(a) < key(b); });
    };
    switch (order) {
    case LineOrder::Policy:
        by([](const NoticeLine &l) { return std::tie(l.policy, l.from); });
        break;
    case LineOrder::Account:
        sortByAccount(lines);
        break;
    case LineOrder::Name:
        by([](const NoticeLine &l) { return std::make_tuple(l.nom.toUpper(), l.prenom.toUpper(), l.account); });
        break;
    case LineOrder::Amount:
        by([](const NoticeLine &l) { return std::tie(l.amount, l.account); });
        break;
    }
}

QStringList lineFields()
{
    return {QStringLiteral("NUM_POLICE"), QStringLiteral("NUM_COMPTE"), QStringLiteral("COMPAGNIE"),
            QStringLiteral("RISQUE"), QStringLiteral("MRQ_BIEN"), QStringLiteral("INDICE"),
            QStringLiteral("BONUS"), QStringLiteral("ASSUR_DU"), QStringLiteral("ASSUR_AU"),
            QStringLiteral("PRIME_PLUS_FRAIS_ECH"), QStringLiteral("SELECTION"), QStringLiteral("NOM"),
            QStringLiteral("PRENOM"), QStringLiteral("POLLICI")};
}

QStringList lineValues(const NoticeLine &l)
{
    // The line's index is copied before the comma is replaced, because the line is const. An empty
    // index formats as zero, and "12,5" becomes "12.5" before formatting with "0.00".
    const QString index = letters::formatValue(l.index.isEmpty() ? QStringLiteral("0") : QString(l.index).replace(QLatin1Char(','), QLatin1Char('.')),
                                               QStringLiteral("0.00"));
    return {l.policy, l.account, l.company, l.risk, l.property, index, l.bonus.toString(2), formatDate(l.from),
            formatDate(l.to), l.amount.toString(2), l.selected ? QStringLiteral("Oui") : QStringLiteral("Non"), l.nom,
            l.prenom, l.pollicitation.toString(2)};
}

RunResult printNotices(store::Database &db, const QList<NoticeLine> &allLines, const NoticeRun &run)
{
    // A valid run.now fixes the time used for dates, the merge and the rows; otherwise the current
    // time is used.
    const QDateTime now = run.now.isValid() ? run.now : QDateTime::currentDateTime();
    const QDate today = now.date();
    // Only runs that file letters need client-write rights.
    if (run.fileLetters && !firm::session().currentUser.canWriteClients())
        throw NoticeError(QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas d'enregistrer les courriers."));
    const QString templatePath = letters::templatePath(db.dataRoot(), run.templateFile);

    QList<NoticeLine> lines;
    // Only selected lines that have a client go to print; none left is an error.
    for (const NoticeLine &l : allLines)
        if (l.selected && l.client > 0)
            lines << l;
    if (lines.isEmpty())
        throw NoticeError(noReceiptMessage());
    sortByAccount(lines);

    // The notices: consecutive lines of one account, or one line each.
    QList<QList<const NoticeLine *>> groups;
    // Accounts A, A, B make two notices, A with two lines and B with one; OnePerPage makes three.
    // Grouping depends on the account sort just before it.
    for (const NoticeLine &l : lines) {
        if (groups.isEmpty() || run.layout == Layout::OnePerPage || groups.last().first()->account != l.account)
            groups.append(QList<const NoticeLine *>());
        // The pointers stay valid because lines is not changed after this loop.
        groups.last() << &l;
    }

    const FirmData firm = readFirm(db);
    QHash<int, ClientData> clientData;
    // Each client is read once. A client that is gone stops the run before anything is merged or
    // written.
    for (const auto &g : groups) {
        const int number = g.first()->client;
        if (clientData.contains(number))
            continue;
        const std::optional<ClientData> c = readClient(db, number);
        if (!c)
            throw NoticeError(QStringLiteral("Le client n°%1 n'existe plus.").arg(number));
        clientData.insert(number, *c);
    }

    // Everything is merged in memory before the first file is written.
    letters::TWordOLE stacked{letters::SignetDefinitions(), letters::MergeSources()};
    stacked.setNow(now);
    stacked.OuvrirDocument(templatePath);
    struct LetterFile {
        int client;
        QByteArray bytes;
    };
    QList<LetterFile> letterFiles;
    RunResult result;
    // Each notice after the first adds a new copy of the template to the stacked document. With
    // fileLetters, each notice is also merged on its own, and only its bytes are kept until the
    // files are written.
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const ClientData &client = clientData.value(groups[i].first()->client);
        if (i > 0)
            stacked.AjouterCopie(templatePath);
        fillHeading(stacked, firm, client, today);
        fillLines(stacked, groups[i]);
        if (run.fileLetters) {
            letters::TWordOLE single{letters::SignetDefinitions(), letters::MergeSources()};
            single.setNow(now);
            single.OuvrirDocument(templatePath);
            fillHeading(single, firm, client, today);
            fillLines(single, groups[i]);
            single.TerminerCopie();
            letterFiles.append({client.number, single.documentBytes()});
        }
        for (const NoticeLine *l : groups[i])
            result.total += l->amount;
        result.receipts += int(groups[i].size());
    }
    stacked.TerminerCopie();
    result.notices = int(groups.size());

    // The run's document, under a name no earlier run holds.
    QString documentPath;
    // With no output given, the document goes under courriers/avis as "avis_" or "rappel_"
    // followed by today's ISO date.
    if (run.output.isEmpty()) {
        const QString folder = store::DataRoot::ensureFolder(db.dataRoot(), QStringLiteral("courriers/avis"));
        if (folder.isEmpty())
            throw NoticeError(QStringLiteral("Le dossier des avis d'échéance ne peut pas être créé."));
        const QString base = (run.reminder ? QStringLiteral("rappel_") : QStringLiteral("avis_")) + today.toString(Qt::ISODate);
        documentPath = freePath(folder, base, QStringLiteral(".docx"), {});
    } else {
        // The folder must already exist. The extension is kept, or .docx when there is none, and
        // an existing file is never replaced but gets a "-2" style name.
        const QFileInfo info(run.output);
        if (!info.absoluteDir().exists())
            throw NoticeError(QStringLiteral("Le dossier « %1 » n'existe pas.").arg(QDir::toNativeSeparators(info.absolutePath())));
        QString suffix = info.suffix().isEmpty() ? QStringLiteral(".docx") : QLatin1Char('.') + info.suffix();
        documentPath = freePath(info.absolutePath(), info.completeBaseName(), suffix, {});
    }

    QStringList written;
    auto removeWritten = [&written]() {
        for (const QString &p : written)
            QFile::remove(p);
    };
    // The run's document is written first, then the letter files, then the rows; any exception
    // removes every file already written and is thrown again.
    try {
        stacked.Enregistrer(documentPath);
        written << documentPath;
        result.document = documentPath;
        if (run.fileLetters) {
            const QString folder = store::DataRoot::ensureFolder(db.dataRoot(), QStringLiteral("courriers"));
            if (folder.isEmpty())
                throw NoticeError(QStringLiteral("Le dossier des courriers ne peut pas être créé."));
            const QFileInfo templateInfo(run.templateFile);
            QSet<QString> taken;
            QList<QString> names;
            for (const LetterFile &f : letterFiles) {
                // Only the file name is kept from letterFileName, so the files always land in the
                // courriers folder.
                const QString base = QFileInfo(letters::letterFileName(f.client, today, templateInfo.completeBaseName(), QString())).fileName();
                const QString path = freePath(folder, base, QStringLiteral(".docx"), taken);
                taken.insert(path);
                writeBytes(path, f.bytes);
                written << path;
                names << QFileInfo(path).fileName();
            }
            store::Transaction t(db, {QStringLiteral("animation")});
            // Each row's NUM is one above the client's highest in the same transaction, so two
            // letters to one client in a run get consecutive numbers. DOC_FIN holds only the file
            // name, while result.letterFiles holds the full path.
            for (qsizetype i = 0; i < letterFiles.size(); ++i) {
                const int client = letterFiles[i].client;
                const int number = db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM), 0) FROM animation.courriers WHERE NUM_CLIENT = ?"),
                                             {client})
                                       .toInt()
                                   + 1;
                QSqlQuery insert = db.exec(QStringLiteral("INSERT INTO animation.courriers (NUM, NUM_CLIENT, DATE, CODE, DOC_ORIG, "
                                                          "DOC_FIN, SIT, ID_GED) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                           {number, client, store::storedDateTime(now), QString(), run.templateFile,
                                            names[i], QString(), -1});
                result.letters << db.insertedId(insert).toLongLong();
                result.letterFiles << QDir(folder).filePath(names[i]);
            }
            t.commit();
        }
    } catch (...) {
        removeWritten();   // no document, no letter file, no row
        throw;
    }
    return result;
}

QString convertRunToPdf(const QString &document, const QString &pdfPath)
{
    const QFileInfo info(document);
    // With no PDF path, the PDF goes beside the document with the same base name, e.g.
    // "avis_x.docx" gives "avis_x.pdf".
    const QString target = pdfPath.isEmpty() ? info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".pdf")) : pdfPath;
    letters::convertToPdf(document, target);
    return target;
}

}  // namespace notices
