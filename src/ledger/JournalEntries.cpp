/*
 * Manages the bank, cash, sales and O.D. journals and the entries posted in them. It lists and
 * searches lines of PAIEMENT, creates, relabels and deletes bank journals, and enters, modifies
 * and deletes two-line entries. Each of these writes runs in a transaction on the compta and
 * evenements databases and records events. The entry writes keep the account totals in step by
 * passing debit and credit movements to addToAccountTotals: the old lines negated and the new ones
 * positive. The session's O.D. journal code decides which journal has a free counterpart account
 * and which account mirrors that journal's lines.
 */
#include "ledger/JournalEntries.h"

#include "firm/Session.h"
#include "ledger/ClosedYears.h"
#include "receipts/Accounts.h"
#include "receipts/AmountSearch.h"
#include "receipts/Posting.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QSqlQuery>
#include <algorithm>

namespace ledger {

using receipts::AccountMovement;
using receipts::EntryBuilder;
using receipts::EntryLine;
using receipts::moneyOf;
using store::Database;
using store::Money;
using store::refusal;

namespace {

const QString Compta = QStringLiteral("compta");
const QString Evenements = QStringLiteral("evenements");

// Converts a stored moment through the database's storage conversion.
QDateTime readDateTime(const QVariant &stored) { return Database::fromStorage(store::dateTime("X"), stored).toDateTime(); }

bool isYes(const QVariant &value) { return receipts::isLetter(value.toString(), receipts::Yes); }

// Always adds two spaces, even around empty parts: "41100001", "DUPONT" and "" give "41100001
// DUPONT ".
QString joined(const QString &a, const QString &b, const QString &c)
{
    return a + QLatin1Char(' ') + b + QLatin1Char(' ') + c;
}

// readLine reads these columns by position, so the order here and there must match.
const QString LineColumns = QStringLiteral(
    "NUM_SERIE, CONTREPART, DATE_JOUR, DATE_REGL, NUM_COMPTE, NOM, PRENOM, CODE, LIBELLE, MONTANT, DEBIT, CREDIT, DR,"
    " OBS, BANQCLI, REGLEMT, PAYEUR, PAYEUR2, BANQCAB, VALIDE, REMIS");

JournalLine readLine(const QSqlQuery &q)
{
    JournalLine l;
    l.serial = q.value(0).toInt();
    l.group = q.value(1).toInt();
    l.entered = readDateTime(q.value(2));
    l.valueDate = readDateTime(q.value(3));
    l.account = q.value(4).toString();
    l.nom = q.value(5).toString();
    l.prenom = q.value(6).toString();
    l.code = q.value(7).toString();
    l.label = q.value(8).toString();
    l.amount = moneyOf(q.value(9));
    l.debit = moneyOf(q.value(10));
    l.credit = moneyOf(q.value(11));
    l.side = q.value(12).toString();
    l.obs = q.value(13).toString();
    l.bankText = q.value(14).toString();
    l.means = q.value(15).toString();
    l.payer = q.value(16).toString();
    l.payer2 = q.value(17).toString();
    l.journal = q.value(18).toString();
    l.validated = isYes(q.value(19));
    l.remitted = isYes(q.value(20));
    return l;
}

// `where` is appended after the table name and may carry an ORDER BY.
std::vector<JournalLine> readLines(Database &db, const QString &where, const QVariantList &binds)
{
    std::vector<JournalLine> lines;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + LineColumns + QStringLiteral(" FROM compta.PAIEMENT ") + where, binds);
    while (q.next())
        lines.push_back(readLine(q));
    return lines;
}

std::vector<Journal> readJournals(Database &db, const QString &where, const QVariantList &binds = {})
{
    std::vector<Journal> list;
    // The filter comes before the fixed ordering by account number in French collation.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, NUM_COMPTE, LIB1, LIB2 FROM compta.JOURNAL_BANQUE ") + where
                              + QStringLiteral(" ORDER BY NUM_COMPTE COLLATE FR"),
                          binds);
    while (q.next())
        list.push_back({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString(), q.value(3).toString()});
    return list;
}

QString normalisedSide(const QString &side)
{
    // The side is trimmed and upper-cased, and then only the two side constants are accepted.
    const QString s = side.trimmed().toUpper();
    if (s != receipts::line_side::Debit && s != receipts::line_side::Credit)
        throw refusal(QStringLiteral("Le sens de l'écriture doit être « D » (débit) ou « R » (recette)."));
    return s;
}

void requirePositive(Money amount)
{
    // Zero is refused as well as negative amounts.
    if (amount <= Money())
        throw refusal(QStringLiteral("Le montant de l'écriture doit être supérieur à zéro."));
}

receipts::Account requireEntryAccount(Database &db, const QString &number)
{
    // Refused with the same message as the entry screen's account check.
    std::optional<receipts::Account> a = receipts::findAccount(db, number);
    if (!a)
        throw refusal(unknownEntryAccountMessage());
    return *a;
}

// Compared with equalsFrench after trimming the stored journal.
bool isOdJournal(const QString &journal) { return store::equalsFrench(journal.trimmed(), firm::session().odJournalCode); }

// Validated and remitted lines are locked, and with them their whole entry.
// No line may be dated in a closed year or before it, nor leave one: the closed year's
// copy and its carried-forward lines would no longer match the books. Read under the
// transaction's write lock, so a closing that commits meanwhile is seen.
void requireOpenYears(Database &db, const std::vector<JournalLine> &lines)
{
    // A result of zero or less means no year has been closed; lines without a valid value date are
    // not checked.
    const int closed = lastClosedYear(db);
    if (closed <= 0)
        return;
    for (const JournalLine &l : lines)
        if (l.valueDate.isValid() && l.valueDate.date().year() <= closed)
            throw refusal(closedYearMessage(l.valueDate.date().year()));
}

void requireChangeable(const std::vector<JournalLine> &entry)
{
    // Every line is checked for validation before any is checked for remittance, so the validated
    // message wins when both apply.
    for (const JournalLine &l : entry)
        if (l.validated)
            throw refusal(QStringLiteral("Impossible, cet enregistrement est validé !"));
    for (const JournalLine &l : entry)
        if (l.remitted)
            throw refusal(QStringLiteral("Impossible, cet enregistrement a été remis en banque !"));
}

// A receipt settled or written off by the entry, or a deposit it created, depends on its
// amounts: they may not change under it.
void requireUnreferenced(Database &db, const std::vector<JournalLine> &entry)
{
    QStringList marks;
    QVariantList binds;
    for (const JournalLine &l : entry) {
        marks << QStringLiteral("?");
        binds << l.serial;
    }
    if (entry.front().group > 0) {
        marks << QStringLiteral("?");
        binds << entry.front().group;
    }
    const QString in = marks.join(QStringLiteral(", "));
    const bool used =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.COMPTA WHERE NUM_SERIE_PAIEMENT IN (%1))"
                                 " OR EXISTS (SELECT 1 FROM compta.ACOMPTES WHERE CONTREPART IN (%1))")
                      .arg(in),
                  binds + binds)
            .toBool();
    if (used)
        throw refusal(QStringLiteral("Impossible : cette écriture a réglé des quittances ou créé un acompte ; "
                                     "ses montants ne peuvent être changés ici."));
}

// What the lines move on their accounts, with `sign` -1 to take them away; the O.D.
// journal's lines are mirrored on its own account.
void addMovements(std::vector<AccountMovement> &movements, const std::vector<JournalLine> &lines, int sign)
{
    // Each line gives one movement on its account, and a second, equal one on the O.D. account
    // when the line is written in the O.D. journal.
    for (const JournalLine &l : lines) {
        const Money debit = sign < 0 ? -l.debit : l.debit;
        const Money credit = sign < 0 ? -l.credit : l.credit;
        movements.push_back({l.account, debit, credit});
        if (isOdJournal(l.journal))
            movements.push_back({firm::session().odJournalCode, debit, credit});
    }
}

void setSideAndAmount(JournalLine &line, const QString &side, Money amount)
{
    line.side = side;
    // The side not chosen is zeroed, and the amount is credit minus debit, so 50 on the debit side
    // gives an amount of -50.
    line.debit = side == receipts::line_side::Debit ? amount : Money();
    line.credit = side == receipts::line_side::Credit ? amount : Money();
    line.amount = line.credit - line.debit;
}

QString flipped(const QString &side)
{
    // Any side other than debit turns into debit.
    return side == receipts::line_side::Debit ? receipts::line_side::Credit : receipts::line_side::Debit;
}

void updateLine(Database &db, const JournalLine &l)
{
    // Looked up once; fit() cuts text to the width the catalogue gives, or leaves it whole when
    // the field has no width.
    static const store::TableDef *def = store::Catalogue::instance().table(Compta, QStringLiteral("PAIEMENT"));
    const auto fit = [](const char *field, const QString &value) {
        const store::FieldDef *f = def->field(QLatin1String(field));
        return QVariant(f && f->width > 0 ? value.left(f->width) : value);
    };
    // Every field the screens edit is rewritten, changed or not; the account, the side and the
    // amounts are not cut.
    db.exec(QStringLiteral("UPDATE compta.PAIEMENT SET NUM_COMPTE = ?, NOM = ?, PRENOM = ?, CODE = ?, LIBELLE = ?,"
                           " MONTANT = ?, DEBIT = ?, CREDIT = ?, DR = ?, OBS = ?, DATE_REGL = ?, BANQCLI = ?, REGLEMT = ?,"
                           " PAYEUR = ?, PAYEUR2 = ? WHERE NUM_SERIE = ?"),
            {l.account, fit("NOM", l.nom), fit("PRENOM", l.prenom), fit("CODE", l.code), fit("LIBELLE", l.label),
             l.amount.toDouble(), l.debit.toDouble(), l.credit.toDouble(), l.side, fit("OBS", l.obs),
             store::storedDateTime(l.valueDate), fit("BANQCLI", l.bankText), fit("REGLEMT", l.means), fit("PAYEUR", l.payer),
             fit("PAYEUR2", l.payer2), l.serial});
    // One event per line written, naming its serial.
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification règlements"), QStringLiteral("PAIEMENT"),
                   QString::number(l.serial));
}

std::optional<int> firstSerial(Database &db, const QString &sql, const QVariantList &binds)
{
    const QVariant v = db.scalar(sql, binds);
    // No row, or a null value, is reported as not found.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toInt();
}

// The first line of the journal whose field begins with the text typed, taken literally;
// failing that, the first one after it in the field's order.
std::optional<int> findNearest(Database &db, const QString &journal, const QString &field, const QString &typed)
{
    const QString text = typed.trimmed();
    // `field` goes into the SQL text; the two callers below give it only column names.
    const QString order = QStringLiteral(" ORDER BY %1 COLLATE FR, NUM_SERIE LIMIT 1").arg(field);
    // The first try takes the folded text as a LIKE prefix, with its wildcard characters escaped
    // so that "50%" matches those three characters literally.
    if (std::optional<int> prefix = firstSerial(
            db,
            QStringLiteral("SELECT NUM_SERIE FROM compta.PAIEMENT WHERE BANQCAB = ? COLLATE FR"
                           " AND fold(%1) LIKE ? ESCAPE '\\'")
                    .arg(field)
                + order,
            {journal.trimmed(), receipts::escapeLike(store::foldForCompare(text)) + QLatin1Char('%')}))
        return prefix;
    // Failing that, the first line at or after the text in French collation.
    return firstSerial(db,
                       QStringLiteral("SELECT NUM_SERIE FROM compta.PAIEMENT WHERE BANQCAB = ? COLLATE FR"
                                      " AND %1 >= ? COLLATE FR")
                               .arg(field)
                           + order,
                       {journal.trimmed(), text});
}

}  // namespace

// ---------------------------------------------------------------------------------------

const std::vector<OperationCode> &operationCodes()
{
    // Built once, on the first call, and kept for the life of the program; the order is the
    // table's.
    static const std::vector<OperationCode> codes = [] {
        const char *const table[][2] = {
            {"ACC", "Acompte compagnie"},
            {"ACI", "Acompte imputé"},
            {"ACN", "Acompte non imputé"},
            {"ACR", "Acompte repris pour règlement"},
            {"ADI", "Acompte direct impute"},
            {"ADN", "Acompte direct non impute"},
            {"AQC", "Annulation quittance"},
            {"CPT", "Comptant"},
            {"EOD", "Opérations diverses"},
            {"IMC", "Impayé client"},
            {"P&P", "Pertes et profits"},
            {"QT", "Quittancement terme"},
            {"RAC", "Règlement A compagnie"},
            {"RCI", "Règlement CIOS par compagnie"},
            {"RCL", "Remboursement A client"},
            {"RDC", "Remboursement de compagnie"},
            {"REC", "Règlement De clients"},
            {"REM", "Rémunérations"},
            {"RET", "Règlement total"},
            {"RFG", "Règlement Frais généraux"},
            {"RMU", "Règlement multiple"},
            {"RSI", "Règlement sinistre"},
            {"RVE", "Règlement A vendeur"},
            {"VALB", "Validation banque"},
            {"VERC", "Versement caisse"},
            {"VFJ", "Validation Fin journée"},
            {"VIR", "Virement bancaire"},
        };
        std::vector<OperationCode> list;
        for (const auto &row : table)
            list.push_back({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return list;
    }();
    return codes;
}

QString operationLabel(const QString &code)
{
    // Exact, case-sensitive comparison after trimming the code; an unknown code gives an empty
    // label.
    for (const OperationCode &c : operationCodes())
        if (c.code == code.trimmed())
            return c.label;
    return {};
}

const QStringList &paymentMeans()
{
    static const QStringList means{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("M"),
                                   QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("V")};
    return means;
}

JournalKind journalKindOf(const QString &account)
{
    const firm::Session &session = firm::session();
    const QString a = account.trimmed();
    // The tests run in this order, so an account equal to both the O.D. and the sales code is an
    // O.D. journal; a blank cash account number matches nothing, and every other account is a bank
    // journal.
    if (store::equalsFrench(a, session.odJournalCode))
        return JournalKind::Miscellaneous;
    if (store::equalsFrench(a, session.salesJournalCode))
        return JournalKind::Sales;
    if (!session.cashAccountNumber.trimmed().isEmpty() && store::equalsFrench(a, session.cashAccountNumber.trimmed()))
        return JournalKind::Cash;
    return JournalKind::Bank;
}

QString journalCaption(JournalKind kind)
{
    switch (kind) {
    case JournalKind::Bank: return QStringLiteral("Journal de Banque");
    case JournalKind::Cash: return QStringLiteral("Journal de Caisse");
    case JournalKind::Miscellaneous: return QStringLiteral("Journal d'O.D.");
    case JournalKind::Sales: return QStringLiteral("Journal de Vente");
    }
    return {};
}

std::vector<Journal> journals(Database &db) { return readJournals(db, QString()); }

// Bank journals are those whose account starts with 512; paymentJournals widens this to every
// account starting with 5.
std::vector<Journal> bankJournals(Database &db) { return readJournals(db, QStringLiteral("WHERE NUM_COMPTE LIKE '512%'")); }

std::vector<Journal> paymentJournals(Database &db) { return readJournals(db, QStringLiteral("WHERE NUM_COMPTE LIKE '5%'")); }

std::optional<Journal> findJournal(Database &db, const QString &account)
{
    // A blank account is never looked up.
    if (account.trimmed().isEmpty())
        return std::nullopt;
    // Matched in French collation on the trimmed text; only the first match is returned.
    std::vector<Journal> found = readJournals(db, QStringLiteral("WHERE NUM_COMPTE = ? COLLATE FR"), {account.trimmed()});
    if (found.empty())
        return std::nullopt;
    return found.front();
}

Journal createBankJournal(Database &db, const QString &account)
{
    receipts::requireAccountingWrite();
    const QString number = account.trimmed();
    // The format checks come before the transaction: the trimmed number must start with 512 and
    // have exactly 8 characters.
    if (!number.startsWith(QLatin1String("512")))
        throw refusal(QStringLiteral("Le numéro doit commencer par 512."));
    if (number.size() != 8)
        throw refusal(QStringLiteral("Le numéro doit avoir 8 caractères."));
    store::Transaction tx(db, {Compta, Evenements});
    // The duplicate test runs inside the transaction, before the insert it guards.
    if (findJournal(db, number))
        throw refusal(QStringLiteral("Ce journal de banque existe déjà !"));
    QString lib1;
    QString lib2;
    if (const std::optional<receipts::Account> a = receipts::findAccount(db, number)) {
        // The journal takes the account's labels, so that storing it (which copies its
        // labels to the account) loses none of them.
        lib1 = a->lib1;
        lib2 = a->lib2;
    } else {
        // A new account gets empty labels, as the journal does.
        receipts::createAccount(db, number, QString(), QString());
    }
    QSqlQuery q = db.exec(QStringLiteral("INSERT INTO compta.JOURNAL_BANQUE (NUM_COMPTE, LIB1, LIB2) VALUES (?, ?, ?)"),
                          {number, lib1, lib2});
    // The generated serial is read before the query is finished and the transaction committed.
    const int serial = db.insertedId(q).toInt();
    q.finish();
    tx.commit();
    return {serial, number, lib1, lib2};
}

// Sets the same trimmed labels on the journal and on its account, which must both exist; the event
// names the account.
void storeJournalLabels(Database &db, const QString &account, const QString &lib1, const QString &lib2)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    const std::optional<Journal> journal = findJournal(db, account);
    if (!journal)
        throw refusal(QStringLiteral("Le journal %1 n'existe pas.").arg(account.trimmed()));
    const std::optional<receipts::Account> a = receipts::findAccount(db, journal->account);
    if (!a)
        throw refusal(QStringLiteral("Erreur : le compte ") + journal->account
                      + QStringLiteral(" n'existe pas dans NCompte !"));
    db.exec(QStringLiteral("UPDATE compta.JOURNAL_BANQUE SET LIB1 = ?, LIB2 = ? WHERE NUM_SERIE = ?"),
            {lib1.trimmed(), lib2.trimmed(), journal->serial});
    db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET LIB1 = ?, LIB2 = ? WHERE NUM_SERIE = ?"),
            {lib1.trimmed(), lib2.trimmed(), a->serial});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification Ncompte"), QStringLiteral("NCOMPTE"), a->number);
    tx.commit();
}

void deleteBankJournal(Database &db, const QString &account)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    const std::optional<Journal> journal = findJournal(db, account);
    if (!journal)
        throw refusal(QStringLiteral("Le journal %1 n'existe pas.").arg(account.trimmed()));
    // The checks run in order: the journal exists, its account is a bank account, that account
    // exists in NCOMPTE, its balance is zero, and no line is on the account or in the journal.
    if (!receipts::isBankAccount(journal->account))
        throw refusal(QStringLiteral("Seuls les journaux de banque peuvent être supprimés."));
    const std::optional<receipts::Account> a = receipts::findAccount(db, journal->account);
    if (!a)
        throw refusal(QStringLiteral("Erreur : le compte correspondant n'existe pas dans NCompte."));
    if (!a->balance().isZero())
        throw refusal(QStringLiteral("Impossible : le solde du compte n'est pas nul."));
    if (db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.PAIEMENT WHERE NUM_COMPTE = ? COLLATE FR"
                                 " OR BANQCAB = ? COLLATE FR)"),
                  {journal->account, journal->account})
            .toBool())
        throw refusal(QStringLiteral("Impossible : des écritures sont passées dans ce journal."));
    // The journal and its account row are both removed in the same transaction.
    db.exec(QStringLiteral("DELETE FROM compta.JOURNAL_BANQUE WHERE NUM_SERIE = ?"), {journal->serial});
    db.exec(QStringLiteral("DELETE FROM compta.NCOMPTE WHERE NUM_SERIE = ?"), {a->serial});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Suppression Ncompte"), QStringLiteral("NCOMPTE"), a->number);
    tx.commit();
}

QString odUnbalancedMessage()
{
    return QStringLiteral("ATTENTION !!! Le solde n'est pas à Zéro, veuillez passer équilibrer le compte");
}

bool isOdJournalUnbalanced(Database &db)
{
    // False when the O.D. account does not exist.
    const std::optional<receipts::Account> a = receipts::findAccount(db, firm::session().odJournalCode);
    return a && !a->balance().isZero();
}

// ---------------------------------------------------------------------------------------

std::vector<JournalLine> journalLines(Database &db, const QString &journal, JournalOrder order)
{
    receipts::requireAccountingRead();
    QString by;
    // The journal is matched in French collation on its trimmed code. Each order ends with the
    // serial so that equal keys keep a fixed order, and the descending date order falls back to
    // the serial, also descending.
    switch (order) {
    case JournalOrder::ValueDateDesc: by = QStringLiteral("DATE_REGL DESC, NUM_SERIE DESC"); break;
    case JournalOrder::Serial: by = QStringLiteral("NUM_SERIE"); break;
    case JournalOrder::Account: by = QStringLiteral("NUM_COMPTE COLLATE FR, NUM_SERIE"); break;
    case JournalOrder::Name: by = QStringLiteral("NOM COLLATE FR, NUM_SERIE"); break;
    }
    return readLines(db, QStringLiteral("WHERE BANQCAB = ? COLLATE FR ORDER BY ") + by, {journal.trimmed()});
}

std::optional<JournalLine> journalLine(Database &db, int serial)
{
    receipts::requireAccountingRead();
    std::vector<JournalLine> lines = readLines(db, QStringLiteral("WHERE NUM_SERIE = ?"), {serial});
    if (lines.empty())
        return std::nullopt;
    return lines.front();
}

AccountLookup lookUpAccount(Database &db, const QString &account, const QString &currentCode)
{
    AccountLookup result;
    // A commission account forces the code RCI; otherwise the current code is kept, even when the
    // account is not found.
    result.code = receipts::isCommissionAccount(account) ? QStringLiteral("RCI") : currentCode;
    if (const std::optional<receipts::Account> a = receipts::findAccount(db, account)) {
        result.found = true;
        result.nom = a->lib1;
        result.prenom = a->lib2;
        // The observation is the number and both labels, as joined() builds it.
        result.obs = joined(a->number, a->lib1, a->lib2);
    }
    return result;
}

QString unknownEntryAccountMessage() { return QStringLiteral("Numéro de Compte inexistant veuillez le modifier"); }

std::vector<AccountChoice> accountsFrom(Database &db, const QString &typed, int limit)
{
    std::vector<AccountChoice> list;
    // Accounts from the typed number onward in French collation, at most `limit` of them.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, LIB1 FROM compta.NCOMPTE WHERE NUM_COMPTE >= ? COLLATE FR"
                                         " ORDER BY NUM_COMPTE COLLATE FR LIMIT ?"),
                          {typed.trimmed(), limit});
    while (q.next())
        list.push_back({q.value(0).toString(), q.value(1).toString()});
    return list;
}

// ---------------------------------------------------------------------------------------

std::vector<JournalLine> entryLines(Database &db, int serial)
{
    // Empty when the serial matches no line; the read goes through journalLine and so needs read
    // rights.
    const std::optional<JournalLine> line = journalLine(db, serial);
    if (!line)
        return {};
    // Lines without an entry number stand alone.
    if (line->group <= 0)
        return {*line};
    // The query also returns the named line, since it carries the same CONTREPART.
    return readLines(db, QStringLiteral("WHERE CONTREPART = ? ORDER BY NUM_SERIE"), {line->group});
}

int enterEntry(Database &db, const EntryInput &input)
{
    receipts::requireAccountingWrite();
    // Rights, amount and side are checked before the transaction opens.
    requirePositive(input.amount);
    const QString side = normalisedSide(input.side);

    store::Transaction tx(db, {Compta, Evenements});
    const std::optional<Journal> journal = findJournal(db, input.journal);
    if (!journal)
        throw refusal(QStringLiteral("Le journal %1 n'existe pas.").arg(input.journal.trimmed()));
    // The journal's own account must exist, since the counterpart line of an entry outside the
    // O.D. journal goes on it.
    const receipts::Account journalAccount = [&] {
        std::optional<receipts::Account> a = receipts::findAccount(db, journal->account);
        if (!a)
            throw refusal(receipts::unknownAccountMessage(journal->account));
        return *a;
    }();
    const receipts::Account account = requireEntryAccount(db, input.account);
    // Only the O.D. journal lets the user name the counterpart account.
    const bool od = journalKindOf(journal->account) == JournalKind::Miscellaneous;

    EntryLine common;
    common.journal = journal->account;
    common.code = input.code.trimmed();
    common.label = input.label;
    // An invalid date means now.
    common.valueDate = input.valueDate.isValid() ? input.valueDate : QDateTime::currentDateTime();
    common.bankText = input.bankText;
    common.means = input.means.trimmed();
    common.payer = input.payer;
    common.payer2 = input.payer2;
    // Lines of the O.D. journal carry an empty remittance flag; the others start as not remitted.
    common.remitted = od ? QString() : QString(receipts::No);
    EntryBuilder b(common);

    // Names left empty are the account's labels, as the account field fills them in.
    const bool named = !input.nom.isEmpty() || !input.prenom.isEmpty();
    const QString nom = named ? input.nom : account.lib1;
    const QString prenom = named ? input.prenom : account.lib2;
    // An empty observation becomes the account number and its labels.
    const QString obs = input.obs.isEmpty() ? joined(account.number, account.lib1, account.lib2) : input.obs;
    const auto post = [&b](const QString &onSide, const QString &number, Money amount, const receipts::LineText &text) {
        if (onSide == receipts::line_side::Debit)
            b.debit(number, amount, text);
        else
            b.credit(number, amount, text);
    };
    // The first line goes on the chosen side and the second on the opposite side with the same
    // amount, so the entry balances.
    post(side, account.number, input.amount, {nom, prenom, obs});
    if (od) {
        if (input.counterAccount.trimmed().isEmpty())
            throw refusal(QStringLiteral("Indiquez le compte de la 2ème écriture (contre-partie)."));
        const receipts::Account counter = requireEntryAccount(db, input.counterAccount);
        post(flipped(side), counter.number, input.amount,
             {counter.lib1, counter.lib2, joined(counter.number, counter.lib1, counter.lib2)});
    } else {
        // Outside the O.D. journal the counterpart is the journal's account, labelled with the
        // journal's first label, and its observation names the entry account and the names.
        post(flipped(side), journalAccount.number, input.amount, {journal->lib1, QString(), joined(account.number, nom, prenom)});
    }

    // The counterpart account is checked above, before writeEntry, so a missing counter account
    // leaves nothing written.
    const receipts::WrittenEntry written = receipts::writeEntry(db, b);
    if (od) {
        const std::optional<receipts::Account> odAccount = receipts::findAccount(db, journal->account);
        if (!odAccount)
            throw refusal(receipts::unknownAccountMessage(journal->account));
        // The O.D. account mirrors both lines: one carried the amount as a debit and the other as
        // a credit, so it gains the amount in each column.
        receipts::addToAccountTotals(db, {{odAccount->number, input.amount, input.amount}});
    }
    tx.commit();
    // The caller gets the new entry's CONTREPART.
    return written.group;
}

void modifyEntry(Database &db, int serial, const EntryInput &input)
{
    receipts::requireAccountingWrite();
    requirePositive(input.amount);
    const QString side = normalisedSide(input.side);

    store::Transaction tx(db, {Compta, Evenements});
    // Read inside the transaction; an empty result means the line is gone.
    const std::vector<JournalLine> before = entryLines(db, serial);
    if (before.empty())
        throw store::StoreError(store::StoreError::NotFound,
                                QStringLiteral("Cet enregistrement a été supprimé par un autre utilisateur."));
    requireChangeable(before);

    // `after` starts as a copy of the stored lines and is edited in place, while `old` keeps the
    // named line as it was.
    std::vector<JournalLine> after = before;
    const auto self = std::find_if(after.begin(), after.end(), [serial](const JournalLine &l) { return l.serial == serial; });
    JournalLine &line = *self;
    const JournalLine old = line;
    // Whether the entry is in the O.D. journal is read from the named line's journal.
    const bool od = isOdJournal(old.journal);
    // In a bank, cash or sales journal, the line on the journal's own account is the counterpart.
    const bool isCounterLine = !od && store::equalsFrench(old.account.trimmed(), old.journal.trimmed());

    const receipts::Account account = requireEntryAccount(db, input.account);
    line.account = account.number;
    // The debit, credit and signed amount are recomputed from the side and the positive amount
    // typed.
    setSideAndAmount(line, side, input.amount);
    const bool named = !input.nom.isEmpty() || !input.prenom.isEmpty();
    line.nom = named ? input.nom : account.lib1;
    line.prenom = named ? input.prenom : account.lib2;
    line.code = input.code.trimmed();
    line.label = input.label;
    line.obs = input.obs;
    // The screens type a day: the same day keeps the line's own moment.
    line.valueDate = input.valueDate.isValid() && input.valueDate.date() != old.valueDate.date() ? input.valueDate
                                                                                                 : old.valueDate;
    line.bankText = input.bankText;
    line.means = input.means.trimmed();
    line.payer = input.payer;
    line.payer2 = input.payer2;

    const bool accountChanged = !store::equalsFrench(line.account.trimmed(), old.account.trimmed());
    const bool amountChanged = line.debit != old.debit || line.credit != old.credit;
    const bool dateChanged = line.valueDate != old.valueDate;
    // A change of account, amount, side or date is allowed only on a two-line entry, since the
    // other line is recomputed to match. A change of date alone skips the reference check, as the
    // amounts stay.
    if (accountChanged || amountChanged || dateChanged) {
        if (after.size() != 2)
            throw refusal(QStringLiteral("Le compte, le montant, le sens ou la date de cette écriture ne peuvent être "
                                         "modifiés : elle ne compte pas exactement deux lignes."));
        if (isCounterLine && accountChanged)
            throw refusal(QStringLiteral("La contre-partie reste sur le compte du journal."));
        if (amountChanged || accountChanged)
            requireUnreferenced(db, before);
    }
    if (after.size() == 2) {
        // The other line mirrors the named one: opposite side, same amount and same moment.
        JournalLine &other = after[self == after.begin() ? 1 : 0];
        setSideAndAmount(other, flipped(side), input.amount);
        other.valueDate = line.valueDate;
        const bool otherIsCounterLine = !od && store::equalsFrench(other.account.trimmed(), other.journal.trimmed());
        // A counterpart line follows the named line's texts, and its observation names the new
        // account and names.
        if (otherIsCounterLine) {
            other.code = line.code;
            other.label = line.label;
            other.means = line.means;
            other.obs = joined(line.account, line.nom, line.prenom);
        }
    }

    // Both checks run, so neither the old dates nor the new ones may lie in a closed year.
    requireOpenYears(db, before);
    requireOpenYears(db, after);

    // The old lines are taken off and the new ones put back, so an unchanged line nets to zero on
    // its account.
    std::vector<AccountMovement> movements;
    addMovements(movements, before, -1);
    addMovements(movements, after, +1);
    // Every line of the entry is rewritten, including unchanged ones, each with its own event.
    for (const JournalLine &l : after)
        updateLine(db, l);
    receipts::addToAccountTotals(db, movements);
    tx.commit();
}

void deleteEntry(Database &db, int serial)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    // The same read and checks as modifyEntry, plus the reference check whatever the change.
    const std::vector<JournalLine> entry = entryLines(db, serial);
    if (entry.empty())
        throw store::StoreError(store::StoreError::NotFound,
                                QStringLiteral("Cet enregistrement a été supprimé par un autre utilisateur."));
    requireChangeable(entry);
    requireOpenYears(db, entry);
    requireUnreferenced(db, entry);
    std::vector<AccountMovement> movements;
    // The movements are taken from the lines before they are deleted.
    addMovements(movements, entry, -1);
    for (const JournalLine &l : entry) {
        db.exec(QStringLiteral("DELETE FROM compta.PAIEMENT WHERE NUM_SERIE = ?"), {l.serial});
        db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Suppression règlements"), QStringLiteral("PAIEMENT"),
                       QString::number(l.serial));
    }
    receipts::addToAccountTotals(db, movements);
    tx.commit();
}

// ---------------------------------------------------------------------------------------

QString notFoundMessage() { return QStringLiteral("Aucun enregistrement trouvé."); }

std::optional<int> findSerial(Database &db, const QString &journal, int serial)
{
    receipts::requireAccountingRead();
    // The serial must be in the named journal; a line of another journal counts as not found.
    return firstSerial(db, QStringLiteral("SELECT NUM_SERIE FROM compta.PAIEMENT WHERE BANQCAB = ? COLLATE FR AND NUM_SERIE = ?"),
                       {journal.trimmed(), serial});
}

std::vector<JournalLine> findByValueDate(Database &db, const QString &journal, const QDate &from, const QDate &to)
{
    receipts::requireAccountingRead();
    // A missing bound returns nothing. From 1 March to 31 March, the read runs up to, but not
    // including, midnight on 1 April.
    if (!from.isValid() || !to.isValid())
        return {};
    // Every moment of the last day counts: the bound is the next day, excluded.
    return readLines(db,
                     QStringLiteral("WHERE BANQCAB = ? COLLATE FR AND DATE_REGL >= ? AND DATE_REGL < ?"
                                    " ORDER BY DATE_REGL, NUM_SERIE"),
                     {journal.trimmed(), store::storedDateTime(from.startOfDay()), store::storedDateTime(to.addDays(1).startOfDay())});
}

std::optional<int> findNearestAccount(Database &db, const QString &journal, const QString &typed)
{
    receipts::requireAccountingRead();
    // Searches account numbers; findNearestName below searches names the same way.
    return findNearest(db, journal, QStringLiteral("NUM_COMPTE"), typed);
}

std::optional<int> findNearestName(Database &db, const QString &journal, const QString &typed)
{
    receipts::requireAccountingRead();
    return findNearest(db, journal, QStringLiteral("NOM"), typed);
}

std::vector<JournalLine> findByAmount(Database &db, const QString &journal, Money amount, Money marginPercent)
{
    receipts::requireAccountingRead();
    // The SQL prefilter uses the stored bounds on both the amount and its negation;
    // containsEitherSign then decides on exact money.
    const receipts::AmountBounds bounds = receipts::amountBounds(amount, marginPercent);
    const double low = bounds.storedLow();
    const double high = bounds.storedHigh();
    std::vector<JournalLine> candidates =
        readLines(db, QStringLiteral("WHERE BANQCAB = ? COLLATE FR AND ((MONTANT BETWEEN ? AND ?) OR (-MONTANT BETWEEN ? AND ?))"),
                  {journal.trimmed(), low, high, low, high});
    std::vector<JournalLine> found;
    for (JournalLine &l : candidates)
        if (bounds.containsEitherSign(l.amount)) {
            // The distance is to the amount sought, sign included, so a line of -100 sought as 100
            // is at distance 200.
            l.distance = (l.amount - amount).abs();
            found.push_back(std::move(l));
        }
    // Nearest first, with ties broken by serial.
    std::stable_sort(found.begin(), found.end(), [](const JournalLine &x, const JournalLine &y) {
        return x.distance != y.distance ? x.distance < y.distance : x.serial < y.serial;
    });
    return found;
}

}  // namespace ledger
