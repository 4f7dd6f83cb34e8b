/*
 * Chooses the receipts payable to an insurance company (SITUATION "R" in COMPTA), checks them and
 * settles them under a numbered statement. A number is reserved first as a BORDEREAUX row.
 * settleStatement then refuses invalid input before opening a transaction in which it checks that
 * each chosen receipt still holds the values read when it was chosen, writes one entry debiting
 * the company's account and crediting each cheque's bank, and moves each receipt to history under
 * that number. ChequeLoop gathers cheques typed one by one until they cover the amount, and
 * checkCheques verifies the final list. Settled statements are read back from BORDEREAUX, their
 * lines from COMPTAR by NSB, and their cheques from the PAIEMENT lines coded RAC.
 */
#include "statements/Statements.h"

#include "firm/Configuration.h"
#include "receipts/Accounts.h"
#include "receipts/Posting.h"
#include "receipts/StatusLetters.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/RowGuard.h"
#include "store/StoreError.h"

#include <QSqlQuery>
#include <algorithm>

namespace statements {

using receipts::moneyOf;
using store::Database;
using store::Money;
using store::refusal;

namespace {

// The catalogue must define compta.COMPTA; the lookup's result is used directly.
const store::TableDef &comptaDef()
{
    return *store::Catalogue::instance().table(QStringLiteral("compta"), QStringLiteral("COMPTA"));
}

// "rowid, F1, F2, …" of COMPTA, in the catalogue's order.
QString comptaColumns()
{
    QStringList names{QStringLiteral("rowid")};
    for (const store::FieldDef &f : comptaDef().fields)
        names << f.name;
    return names.join(QStringLiteral(", "));
}

// Expects the column list of comptaColumns(): rowid at index 0, then the catalogue's fields in
// order, so field i is value i + 1. The whole row is kept in `stored` so settleStatement can later
// check that it has not changed.
StatementLine lineFromRow(const QSqlQuery &q)
{
    const store::TableDef &def = comptaDef();
    StatementLine l;
    l.rowId = q.value(0).toLongLong();
    for (size_t i = 0; i < def.fields.size(); ++i)
        l.stored << q.value(int(i) + 1);
    // Reads a field by its catalogue name from the stored copy, so the code does not depend on
    // column positions.
    const auto v = [&](const char *name) { return l.stored.at(def.fieldIndex(QLatin1String(name))); };
    l.number = v("NUM_SERIE").toInt();
    l.policy = v("NUM_POLICE").toString().trimmed();
    l.code = v("CODE").toString().trimmed();
    l.company = v("CIE").toString().trimmed();
    // ECHEANCE is read as a date and DATE_REG as a date-time, matching the date and time the
    // receipt was paid.
    l.dueDate = store::dateFromStorage(v("ECHEANCE"));
    l.paidOn = store::dateTimeFromStorage(v("DATE_REG"));
    l.entrusted = v("CONFIE").toString().trimmed();
    l.lib1 = v("LIB1").toString();
    l.lib2 = v("LIB2").toString();
    l.premium = moneyOf(v("TOTAL_CIE"));
    l.commission = moneyOf(v("CIO_TOT"));
    l.net = moneyOf(v("NET_CIE"));
    return l;
}

// Every order except Serial ends on NUM_SERIE, so rows with equal keys keep a fixed order; Name
// sorts with the FR collation. The final return covers a value outside the enum.
QString orderClause(StatementOrder order)
{
    switch (order) {
    case StatementOrder::Serial: return QStringLiteral("NUM_SERIE");
    case StatementOrder::Policy: return QStringLiteral("NUM_POLICE, NUM_SERIE");
    case StatementOrder::DueDate: return QStringLiteral("ECHEANCE, NUM_SERIE");
    case StatementOrder::Name: return QStringLiteral("LIB1 COLLATE FR, NUM_SERIE");
    case StatementOrder::PaidOn: return QStringLiteral("DATE_REG, NUM_SERIE");
    }
    return QStringLiteral("NUM_SERIE");
}

// SITUATION "R", blanks and case aside (rows of the old system).
QString payableCondition() { return QStringLiteral("UPPER(TRIM(SITUATION)) = 'R'"); }

}  // namespace

std::vector<StatementLine> payableReceipts(Database &db, StatementOrder order)
{
    // The accounting read right is checked before the query runs.
    receipts::requireAccountingRead();
    std::vector<StatementLine> lines;
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM compta.COMPTA WHERE %2 ORDER BY %3")
                              .arg(comptaColumns(), payableCondition(), orderClause(order)));
    while (q.next())
        lines.push_back(lineFromRow(q));
    return lines;
}

// Finds a receipt by serial number only while it is still payable; a settled or unknown number
// gives nullopt.
std::optional<StatementLine> payableReceipt(Database &db, int number)
{
    receipts::requireAccountingRead();
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM compta.COMPTA WHERE NUM_SERIE = ? AND %2")
                              .arg(comptaColumns(), payableCondition()),
                          {number});
    if (!q.next())
        return std::nullopt;
    return lineFromRow(q);
}

// key returns -1, 0 or 1 like a three-way compare. Serial always gives 0, so the order falls to
// the serial number. Equal keys also fall back to it: two lines of the same policy numbered 42 and
// 17 come out 17 first.
void sortStatementLines(std::vector<StatementLine> &lines, StatementOrder order)
{
    const auto key = [order](const StatementLine &a, const StatementLine &b) -> int {
        switch (order) {
        case StatementOrder::Serial: return 0;
        case StatementOrder::Policy: return store::compareFrench(a.policy, b.policy);
        case StatementOrder::DueDate: return a.dueDate < b.dueDate ? -1 : (b.dueDate < a.dueDate ? 1 : 0);
        case StatementOrder::Name: return store::compareFrench(a.lib1, b.lib1);
        case StatementOrder::PaidOn: return a.paidOn < b.paidOn ? -1 : (b.paidOn < a.paidOn ? 1 : 0);
        }
        return 0;
    };
    std::stable_sort(lines.begin(), lines.end(), [&](const StatementLine &a, const StatementLine &b) {
        const int k = key(a, b);
        return k != 0 ? k < 0 : a.number < b.number;
    });
}

// Each optional filter appends its "?" and its bound value together, so the values stay in the
// same order as the placeholders.
std::vector<StatementLine> chooseByCompany(Database &db, const CompanyChoice &choice)
{
    receipts::requireAccountingRead();
    QString sql = QStringLiteral("SELECT %1 FROM compta.COMPTA WHERE %2 AND CIE = ? COLLATE FR")
                      .arg(comptaColumns(), payableCondition());
    QVariantList values{choice.company.trimmed()};
    if (choice.dueFrom.isValid()) {
        sql += QStringLiteral(" AND ECHEANCE >= ?");
        values << store::storedDate(choice.dueFrom);
    }
    if (choice.dueTo.isValid()) {
        sql += QStringLiteral(" AND ECHEANCE <= ?");
        values << store::storedDate(choice.dueTo);
    }
    if (choice.paidUntil.isValid()) {
        // The whole last day: a payment at 15:00 on that day is in.
        sql += QStringLiteral(" AND DATE_REG < ?");
        // Bound to the start of the following day with a strict "<": with paidUntil the 10th,
        // anything paid up to 23:59 on the 10th is in, and nothing on the 11th.
        values << store::storedDateTime(choice.paidUntil.addDays(1).startOfDay());
    }
    // Term keeps only CODE "QT" and Cash only "CPT"; any other kind adds no filter on the code.
    if (choice.kind == ReceiptKind::Term)
        sql += QStringLiteral(" AND UPPER(TRIM(CODE)) = 'QT'");
    else if (choice.kind == ReceiptKind::Cash)
        sql += QStringLiteral(" AND UPPER(TRIM(CODE)) = 'CPT'");
    sql += QStringLiteral(" ORDER BY NUM_SERIE");
    std::vector<StatementLine> lines;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        lines.push_back(lineFromRow(q));
    return lines;
}

// Returns an empty string when the number may be added, otherwise the first reason, checked in
// this order: not payable, already in the dialog's list, already selected, another company. The
// company check is skipped when no company has been chosen.
QString manualAdditionRefusal(Database &db, int number, const QList<int> &dialogList,
                              const std::vector<StatementLine> &statementList, const QString &chosenCompany)
{
    const std::optional<StatementLine> line = payableReceipt(db, number);
    if (!line)
        return QStringLiteral("Ce numéro de série ne figure pas parmi les quittances réglées.");
    if (dialogList.contains(number))
        return QStringLiteral("Ce numéro de série est déjà dans la liste.");
    for (const StatementLine &l : statementList)
        if (l.number == number)
            return QStringLiteral("Ce numéro de série est déjà dans la liste des quittances sélectionnées.");
    if (!chosenCompany.trimmed().isEmpty() && !store::equalsFrench(line->company, chosenCompany.trimmed()))
        return QStringLiteral("La compagnie de cette quittance est ") + line->company + QStringLiteral(" or vous avez choisi")
               + QLatin1Char('\n') + chosenCompany.trimmed() + QStringLiteral(" comme compagnie pour vos bordereaux !");
    return {};
}

QString emptyManualListMessage() { return QStringLiteral("Aucun numéro de série dans la liste !"); }

// Sums each line's stored net rather than recomputing premium minus commission;
// statementLinesRefusal is what makes the two agree before a settlement.
StatementTotals totalsOf(const std::vector<StatementLine> &lines)
{
    StatementTotals t;
    for (const StatementLine &l : lines) {
        t.premium += l.premium;
        t.commission += l.commission;
        t.net += l.net;
        ++t.count;
    }
    return t;
}

// Refuses an empty code, a code missing from CIES, and a company whose account is blank or missing
// from the accounts.
StatementCompany statementCompany(Database &db, const QString &code)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, NUM_COMPTE, NUM_COURTIER FROM codes_cab.CIES"
                                         " WHERE CODE = ? COLLATE FR"),
                          {code.trimmed()});
    // The query runs even for an empty code, but an empty code is refused whatever it finds.
    if (code.trimmed().isEmpty() || !q.next())
        throw refusal(QStringLiteral("Erreur : le code cie ") + code.trimmed()
                      + QStringLiteral(" n'existe pas dans la table des codes cie !"));
    StatementCompany c{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                       q.value(3).toString().trimmed()};
    // Releases the CIES query before accountExists runs its own lookup.
    q.finish();
    if (c.account.isEmpty() || !receipts::accountExists(db, c.account))
        throw refusal(QStringLiteral("Erreur : le compte cie ") + c.account
                      + QStringLiteral(" n'existe pas dans la table NCompte !"));
    return c;
}

QString statementLinesRefusal(const std::vector<StatementLine> &lines, const QString &company)
{
    if (lines.empty())
        return QStringLiteral("Aucune quittance dans ce bordereau.");
    for (const StatementLine &l : lines) {
        if (!store::equalsFrench(l.company, company.trimmed()))
            return QStringLiteral("La quittance n° %1 est de la compagnie %2 : un bordereau ne règle qu'une compagnie "
                                  "(%3). Retirez-la de la liste.")
                .arg(l.number)
                .arg(l.company, company.trimmed());
        // The company is debited with the premiums less the commissions; a receipt whose
        // net says otherwise would leave its account out of step with its receipts.
        if (l.net != l.premium - l.commission)
            return QStringLiteral("La quittance n° %1 a un net compagnie de %2 alors que son total compagnie moins sa "
                                  "commission fait %3 : corrigez la quittance ou retirez-la du bordereau.")
                .arg(l.number)
                .arg(l.net.toString(2), (l.premium - l.commission).toString(2));
    }
    return {};
}

// An empty string means no question is needed: zero and positive amounts pass silently.
QString negativeAmountQuestion(Money amount)
{
    if (!amount.isNegative())
        return {};
    return QStringLiteral("ATTENTION! Le montant à régler est négatif ") + amount.toString(2) + QStringLiteral(".")
           + QLatin1Char('\n') + QStringLiteral("Voulez-vous quand même continuer ?");
}

// ---------------------------------------------------------------------------------------

QStringList chequeBanks(Database &db)
{
    QStringList banks;
    // Only accounts of the bank journal whose number starts with 512 are offered, in account
    // order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE FROM compta.JOURNAL_BANQUE WHERE NUM_COMPTE LIKE '512%'"
                                         " ORDER BY NUM_COMPTE"));
    while (q.next())
        banks << q.value(0).toString().trimmed();
    return banks;
}

QString defaultChequeBank(Database &db) { return firm::defaultJournalAccount(db).trimmed(); }

ChequeLoop::ChequeLoop(Money amount)
    : m_amount(amount)
{
    // A statement of 0.00 needs no cheque, so the loop is done from the start.
    m_done = amount.isZero();
}

Money ChequeLoop::remaining() const
{
    // Works on the absolute amount, so cheques are always typed as positive. For −50.00, cheques
    // of 30.00 and 20.00 leave 0.00.
    Money rest = m_amount.abs();
    for (const Cheque &c : m_cheques)
        rest -= c.amount;
    return rest;
}

// Returns an empty string when the cheque is taken, else the reason for refusing it. Example with
// 100.00: 60.00 leaves 40.00, then 50.00 is refused and 40.00 completes the loop.
QString ChequeLoop::enter(const Cheque &typed)
{
    if (m_done)
        return QStringLiteral("Le montant du bordereau est déjà réglé par les chèques saisis.");
    if (typed.bank.trimmed().isEmpty())
        return QStringLiteral("Erreur : vous n'avez pas saisi la banque !");
    if (typed.amount <= Money())
        return QStringLiteral("Erreur : le montant du chèque doit être supérieur à zéro !");
    if (typed.amount > remaining())
        return QStringLiteral("Erreur : vous avez saisi un montant supérieur au reste dû !");
    Cheque c = typed;
    c.bank = c.bank.trimmed();
    // A blank cheque number is stored as "INCONNU", so the number list written into the entry
    // never has empty places.
    c.number = c.number.trimmed().isEmpty() ? QStringLiteral("INCONNU") : c.number.trimmed();
    m_cheques.push_back(c);
    m_done = remaining().isZero();
    return {};
}

std::vector<Cheque> ChequeLoop::cheques() const
{
    std::vector<Cheque> out = m_cheques;
    // Gives the cheques the amount's sign back: with −50.00, the typed 30.00 and 20.00 come out as
    // −30.00 and −20.00, so their sum equals the amount.
    if (m_amount.isNegative())
        for (Cheque &c : out)
            c.amount = -c.amount;
    return out;
}

QString chequeAmountCaption(int position) { return QStringLiteral("Montant du chèque ") + QString::number(position); }
QString chequeNumberCaption(int position) { return QStringLiteral("Numéro du chèque ") + QString::number(position); }

QString joinedChequeNumbers(const std::vector<Cheque> &cheques)
{
    QStringList numbers;
    for (const Cheque &c : cheques)
        numbers << c.number;
    return numbers.join(QStringLiteral(", "));
}

// Each cheque needs a bank present in the accounts and a non-zero amount of the same sign as the
// statement, and the amounts must add up exactly to the statement's amount. An empty list only
// passes for a zero amount, which settleStatement does not send here.
void checkCheques(Database &db, const std::vector<Cheque> &cheques, Money amount)
{
    Money sum;
    for (const Cheque &c : cheques) {
        if (c.bank.trimmed().isEmpty())
            throw refusal(QStringLiteral("Erreur : vous n'avez pas saisi la banque !"));
        if (!receipts::accountExists(db, c.bank))
            throw refusal(QStringLiteral("Erreur : le compte banque ") + c.bank.trimmed()
                          + QStringLiteral(" n'existe pas dans la table NCompte !"));
        if (c.amount.isZero() || c.amount.isNegative() != amount.isNegative())
            throw refusal(QStringLiteral("Erreur : le montant du chèque doit être supérieur à zéro !"));
        sum += c.amount;
    }
    if (sum != amount)
        throw refusal(QStringLiteral("Les chèques font %1 alors que le bordereau est de %2 : rien n'a été enregistré.")
                          .arg(sum.toString(2), amount.toString(2)));
}

// ---------------------------------------------------------------------------------------

int reserveStatementNumber(Database &db, const QDate &date)
{
    // The new row's id becomes the statement number. The row and its event are written in one
    // transaction, so both are kept or neither.
    receipts::requireAccountingWrite();
    if (!date.isValid())
        throw refusal(QStringLiteral("Date incorrecte"));
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    QSqlQuery q = db.exec(QStringLiteral("INSERT INTO compta.BORDEREAUX (DATE_REG) VALUES (?)"), {store::storedDate(date)});
    const int number = db.insertedId(q).toInt();
    q.finish();
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Insertion bordereau"), QStringLiteral("BORDEREAUX"),
                   QString::number(number));
    tx.commit();
    return number;
}

void releaseStatementNumber(Database &db, int number)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    // A statement that moved receipts is settled: its row stays.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTAR WHERE NSB = ?"), {double(number)}).toInt() > 0)
        throw refusal(QStringLiteral("Le bordereau n° %1 est déjà réglé.").arg(number));
    // Deleting a number that no longer exists removes nothing but still records the event.
    db.exec(QStringLiteral("DELETE FROM compta.BORDEREAUX WHERE NUM_SERIE = ?"), {number});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Suppression bordereau"), QStringLiteral("BORDEREAUX"),
                   QString::number(number));
    tx.commit();
}

// Input is checked before the transaction opens: a valid date, the company, the lines and the
// cheques. Inside it come the statement's existence, the unchanged receipts, the entry and the
// moves to history. Every refusal raised there comes before the commit, as its messages say
// nothing was recorded.
StatementResult settleStatement(Database &db, const StatementSettlement &s)
{
    receipts::requireAccountingWrite();
    if (!s.date.isValid())
        throw refusal(QStringLiteral("Date incorrecte"));
    const StatementCompany company = statementCompany(db, s.company);
    if (const QString why = statementLinesRefusal(s.lines, company.code); !why.isEmpty())
        throw refusal(why);
    const Money amount = totalsOf(s.lines).amountToPay();
    // A statement of 0.00 must have no cheque; any other amount goes through checkCheques.
    if (amount.isZero() ? !s.cheques.empty() : false)
        throw refusal(QStringLiteral("Un bordereau de 0.00 ne se règle par aucun chèque."));
    if (!amount.isZero())
        checkCheques(db, s.cheques, amount);

    store::Transaction tx(db, receipts::postingDatabases());
    // The number may have been released from another workstation since it was reserved.
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.BORDEREAUX WHERE NUM_SERIE = ?)"), {s.number}).toBool())
        throw refusal(QStringLiteral("Le bordereau n° %1 n'existe plus : rien n'a été enregistré.").arg(s.number));

    // Every receipt as it was chosen, or the statement stops: a payment cancelled, an
    // amount corrected or a statement settled from another workstation meanwhile.
    const store::TableDef &def = comptaDef();
    // The assignment leaves the row as it is; what matters is the match against l.stored, and any
    // count other than 1 stops the whole statement.
    const QString unchanged = QStringLiteral("NUM_SERIE = NUM_SERIE");
    for (const StatementLine &l : s.lines) {
        if (store::updateIfUnchanged(db, def, QStringLiteral("compta.COMPTA"), l.rowId, {unchanged}, {}, l.stored) != 1)
            throw refusal(QStringLiteral("La quittance n° %1 a été modifiée par un autre poste depuis sa sélection : rien "
                                         "n'a été enregistré. Refaites la sélection.")
                              .arg(l.number));
    }

    StatementResult result;
    result.amount = amount;
    if (!amount.isZero()) {
        const std::optional<receipts::Account> companyAccount = receipts::findAccount(db, company.account);
        receipts::EntryLine common;
        // Fields shared by every line of the entry. The journal is the first cheque's bank, and
        // OBS joins every cheque number as "Chq n° … Cie: code", the form settledCheques parses
        // for older lines.
        common.valueDate = s.date.startOfDay();
        common.code = QStringLiteral("RAC");
        common.label = QStringLiteral("Bordereau Cie ") + QString::number(s.number);
        common.journal = s.cheques.front().bank;
        common.means = QStringLiteral("B");
        common.kind = receipts::line_kind::Payment;
        common.obs = QStringLiteral("Chq n° ") + joinedChequeNumbers(s.cheques) + QStringLiteral(" Cie: ") + company.code;
        common.validated = receipts::Yes;
        common.validatedAt = QDateTime::currentDateTime();
        common.statement = s.number;
        receipts::EntryBuilder entry(common);
        // The company's account was checked by statementCompany and each bank by checkCheques, so
        // the lookups here find them. The debit equals the sum of the credits because checkCheques
        // required the cheques to add up to `amount`.
        entry.debit(company.account, amount, {companyAccount->lib1, companyAccount->lib2});
        for (const Cheque &c : s.cheques) {
            const std::optional<receipts::Account> bank = receipts::findAccount(db, c.bank);
            entry.credit(c.bank, c.amount, {bank->lib1, bank->lib2});
            // Each bank line keeps its own cheque's number.
            entry.lines().back().bankText = c.number;
        }
        result.group = receipts::writeEntry(db, entry).group;
    }

    // Every receipt is moved with the same statement number and the statement's date at midnight;
    // their history numbers are collected in the order of s.lines.
    const receipts::StatementPayment payment{s.number, s.date.startOfDay()};
    for (const StatementLine &l : s.lines)
        result.historyNumbers << receipts::moveReceiptToHistory(db, l.number, payment);
    tx.commit();
    return result;
}

QString settlementDoneMessage() { return QStringLiteral("Règlement effectué."); }

// ---------------------------------------------------------------------------------------

std::vector<SettledStatement> settledStatements(Database &db)
{
    // Lists every BORDEREAUX row by number, so a number reserved but not yet settled or released
    // appears here too.
    receipts::requireAccountingRead();
    std::vector<SettledStatement> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, DATE_REG FROM compta.BORDEREAUX ORDER BY NUM_SERIE"));
    while (q.next())
        list.push_back({q.value(0).toInt(), store::dateFromStorage(q.value(1))});
    return list;
}

std::optional<SettledStatement> findSettledStatement(Database &db, int number)
{
    receipts::requireAccountingRead();
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, DATE_REG FROM compta.BORDEREAUX WHERE NUM_SERIE = ?"), {number});
    if (!q.next())
        return std::nullopt;
    return SettledStatement{q.value(0).toInt(), store::dateFromStorage(q.value(1))};
}

std::vector<StatementLine> settledLines(Database &db, int number, StatementOrder order)
{
    receipts::requireAccountingRead();
    // Joined by the statement's number alone: DAT_REG_CIE is a date-time, the statement's
    // date a date, and the two never compare equal once a time is stored.
    std::vector<StatementLine> lines;
    // REGL_A_CIE is read into `net`; the rows carry no rowid or `stored` copy, so these lines
    // serve for display, not for settling.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, NUM_POLICE, CODE, CIE, ECHEANCE, DATE_REG, CONFIE, LIB1, LIB2,"
                                         " TOTAL_CIE, CIO_TOT, REGL_A_CIE FROM compta.COMPTAR WHERE NSB = ? ORDER BY %1")
                              .arg(orderClause(order)),
                          {double(number)});
    while (q.next()) {
        StatementLine l;
        l.number = q.value(0).toInt();
        l.policy = q.value(1).toString().trimmed();
        l.code = q.value(2).toString().trimmed();
        l.company = q.value(3).toString().trimmed();
        l.dueDate = store::dateFromStorage(q.value(4));
        l.paidOn = store::dateTimeFromStorage(q.value(5));
        l.entrusted = q.value(6).toString().trimmed();
        l.lib1 = q.value(7).toString();
        l.lib2 = q.value(8).toString();
        l.premium = moneyOf(q.value(9));
        l.commission = moneyOf(q.value(10));
        l.net = moneyOf(q.value(11));
        lines.push_back(l);
    }
    return lines;
}

std::vector<Cheque> settledCheques(Database &db, int number)
{
    receipts::requireAccountingRead();
    std::vector<Cheque> cheques;
    // Only the credit lines coded RAC of this statement, in serial order; their BANQCLI holds the
    // cheque's number.
    QSqlQuery q = db.exec(QStringLiteral("SELECT BANQCLI, NUM_COMPTE, MONTANT, OBS FROM compta.PAIEMENT"
                                         " WHERE DR = 'R' AND CODE = 'RAC' AND NSB = ? ORDER BY NUM_SERIE"),
                          {number});
    while (q.next()) {
        Cheque c;
        c.number = q.value(0).toString().trimmed();
        if (c.number.isEmpty()) {
            // Lines written before each cheque kept its own number: the joined list of OBS.
            const QString obs = q.value(3).toString();
            const int from = obs.indexOf(QStringLiteral("Chq n° "));
            const int to = obs.indexOf(QStringLiteral(" Cie:"));
            if (from >= 0 && to > from)
                c.number = obs.mid(from + 7, to - from - 7);
        }
        c.bank = q.value(1).toString().trimmed();
        // Credits are read back with the sign they were stored with; the bank is the line's
        // account number.
        c.amount = moneyOf(q.value(2));
        cheques.push_back(c);
    }
    return cheques;
}

}  // namespace statements
