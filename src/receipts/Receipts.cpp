/*
 * Creation, reading, saving, deletion, splitting and validation of receipts held in two books:
 * compta.COMPTA for open receipts and compta.COMPTAR for history. The same code handles the
 * policy's last-issue date and the client's available deposits. Each write opens a
 * store::Transaction over the databases it touches, records an event and commits last, after every
 * check. readReceipt captures a version of the whole row, which saveReceipt compares with the
 * stored row before writing. proposedReceipt fills values from the policy and createReceipt
 * inserts them, while validateReceipt chains a save, an optional last-issue update and an optional
 * deposit in one transaction.
 */
#include "receipts/Receipts.h"

#include "firm/Session.h"
#include "policies/RoutinesPolices.h"
#include "receipts/Deposits.h"
#include "receipts/StatusLetters.h"
#include "store/Catalogue.h"
#include "store/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace receipts {

using store::Database;
using store::Money;
using store::refusal;

namespace {

// Database names handed to each store::Transaction.
const QString Compta = QStringLiteral("compta");
const QString Polices = QStringLiteral("polices");
const QString Clients = QStringLiteral("clients");
const QString Evenements = QStringLiteral("evenements");


// Open maps to COMPTA; any other book maps to COMPTAR.
QString bookTable(ReceiptBook book)
{
    return book == ReceiptBook::Open ? QStringLiteral("compta.COMPTA") : QStringLiteral("compta.COMPTAR");
}

// Every stored value of the row, as one text: what "the row as it was read" means when a
// save checks that nobody changed it meanwhile.
QString versionOf(const QSqlQuery &q)
{
    // Each column's text in record order; nulls use a fixed marker so they differ from empty text,
    // and the separator keeps neighbouring values apart. A change to any column gives a different
    // version.
    QStringList values;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        values << (q.value(i).isNull() ? QStringLiteral("\x01") : q.value(i).toString());
    return values.join(QChar(0x1f));
}

QString currentVersion(Database &db, int number, ReceiptBook book)
{
    // Empty text when the row is gone, which saveReceipt takes as a deleted receipt.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE NUM_SERIE = ?").arg(bookTable(book)), {number});
    return q.next() ? versionOf(q) : QString();
}

// The policy fields a receipt takes.
struct PolicyRow {
    QString number;
    int clientNumber = 0;
    QString account;
    QString company;
    QString nom;
    QString prenom;
    QString entrusted;
    QVariant premiumPerTerm;   // PRIME_TTC_FRA, null when empty
    Money annualPremium;       // PRIME_TTC_AN
    Money fileFees;
    Money receiptFees;
    Money pollicitation;
    Money commission;
    Money netAnnual;           // PRIME_NETTE_AN
    QDate nextTerm;            // QUITERM
    QDate lastIssue;           // DERQUIT
    QVariant fraction;
};

std::optional<PolicyRow> findPolicy(Database &db, const QString &number)
{
    // A blank number returns nothing without a query; the lookup trims the number and compares
    // with COLLATE FR.
    if (number.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE, NUM_CLIENT, NUM_COMPTE, COMPAGNIE, NOM, PRENOM, ENC_CONFIE,"
                                         " PRIME_TTC_FRA, PRIME_TTC_AN, FRAIS_DOSSIER, FRAIS_ECHEANCE,"
                                         " MONTANT_POLLICITATION, COM, PRIME_NETTE_AN, QUITERM, DERQUIT, FRACTION"
                                         " FROM polices.POLICES WHERE NUM_POLICE = ? COLLATE FR"),
                          {number.trimmed()});
    if (!q.next())
        return std::nullopt;
    PolicyRow p;
    p.number = q.value(0).toString();
    p.clientNumber = q.value(1).toInt();
    p.account = q.value(2).toString().trimmed();
    p.company = q.value(3).toString().trimmed();
    p.nom = q.value(4).toString();
    p.prenom = q.value(5).toString();
    p.entrusted = q.value(6).toString();
    p.premiumPerTerm = q.value(7);
    p.annualPremium = moneyOf(q.value(8));
    p.fileFees = moneyOf(q.value(9));
    p.receiptFees = moneyOf(q.value(10));
    p.pollicitation = moneyOf(q.value(11));
    p.commission = moneyOf(q.value(12));
    p.netAnnual = moneyOf(q.value(13));
    p.nextTerm = store::dateFromStorage(q.value(14));
    p.lastIssue = store::dateFromStorage(q.value(15));
    p.fraction = q.value(16);
    return p;
}

PolicyRow requirePolicy(Database &db, const QString &number)
{
    std::optional<PolicyRow> p = findPolicy(db, number);
    // The refusal names the trimmed number.
    if (!p)
        throw refusal(QStringLiteral("La police %1 est introuvable.").arg(number.trimmed()));
    return *p;
}

// The account a new receipt of the policy is owed on: its client's, else the policy's own.
QString accountOfPolicy(Database &db, const PolicyRow &p)
{
    // First the account on the client's row, if not blank; then the policy's NUM_COMPTE; last the
    // account built from the client number.
    const QString client = db.scalar(QStringLiteral("SELECT NUM_COMPTE FROM clients.CLIENTS WHERE NUM_CLIENT = ?"),
                                     {p.clientNumber})
                               .toString()
                               .trimmed();
    if (!client.isEmpty())
        return client;
    if (!p.account.isEmpty())
        return p.account;
    return clientAccount(p.clientNumber);
}

// The due date of the policy's last amendment, invalid when it has none.
QDate lastAmendmentDate(Database &db, const QString &policy)
{
    // The latest amendment by NUM_MVT, then NUM_SERIE; only that one row's DATE_EFFET is read.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DATE_EFFET FROM polices.AVENANTS WHERE NUM_POLICE = ? COLLATE FR"
                                         " ORDER BY NUM_MVT DESC, NUM_SERIE DESC LIMIT 1"),
                          {policy.trimmed()});
    return q.next() ? store::dateFromStorage(q.value(0)) : QDate();
}

// Rounds a / b (b > 0) to the nearest whole number, ties to even.
int roundedHalfEven(int a, int b)
{
    // Truncating division, then one step up when the remainder is over half, or exactly half with
    // an odd quotient: 12/5 gives 2 (remainder 2), 12/8 gives 2 (remainder 4, quotient 1 odd), and
    // 12/24 gives 0 (remainder 12, quotient 0 even).
    int q = a / b;
    const int r = a % b;
    if (2 * r > b || (2 * r == b && q % 2 != 0))
        ++q;
    return q;
}

}  // namespace

QString receiptLabel(const QString &code)
{
    // A trimmed code equal to CashReceiptCode gives the cash label; any other code, blank
    // included, gives the term label.
    return code.trimmed() == CashReceiptCode ? QStringLiteral("QUITTANCE COMPTANT") : QStringLiteral("QUITTANCE TERME");
}

std::optional<ReceiptValues> readReceipt(Database &db, int number, ReceiptBook book)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE NUM_SERIE = ?").arg(bookTable(book)), {number});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    // Columns are looked up by name, so the order of SELECT * does not matter to the reads below.
    const auto v = [&](const char *field) { return q.value(r.indexOf(QLatin1String(field))); };
    ReceiptValues values;
    values.number = number;
    values.policy = v("NUM_POLICE").toString();
    values.code = v("CODE").toString();
    values.company = v("CIE").toString();
    values.due = store::dateFromStorage(v("ECHEANCE"));
    values.premium = moneyOf(v("TOTAL_CIE"));
    values.fileFees = moneyOf(v("FRAIS_CBT"));
    values.receiptFees = moneyOf(v("FRAIS_QIT"));
    values.total = moneyOf(v("TOT_DEBIT"));
    values.commission = moneyOf(v("CIO_TOT"));
    values.entrusted = v("CONFIE").toString();
    values.remaining = moneyOf(v("NET_CLIENT"));
    values.situation = v("SITUATION").toString();
    // NSB is read as a number and truncated to int.
    values.statement = int(v("NSB").toDouble());
    values.paidToCompany = moneyOf(v("REGL_A_CIE"));
    values.companyPaymentDate = store::dateTimeFromStorage(v("DAT_REG_CIE"));
    values.account = v("NUM_COMPTE").toString();
    values.lib1 = v("LIB1").toString();
    values.lib2 = v("LIB2").toString();
    values.createdAt = store::dateTimeFromStorage(v("DATE_JOUR"));
    values.paid = moneyOf(v("PAYE"));
    // Only the open book carries MONTANT_POLLICITATION and VALIDE; history receipts take their
    // pollicitation from POL1 and leave validated empty.
    if (book == ReceiptBook::Open) {
        values.pollicitation = moneyOf(v("MONTANT_POLLICITATION"));
        values.validated = v("VALIDE").toString();
    } else {
        values.pollicitation = moneyOf(v("POL1"));
    }
    // Kept for saveReceipt's check that the row has not changed since this read.
    values.version = versionOf(q);
    return values;
}

// ---------------------------------------------------------------------------------------

ReceiptDefaults proposedReceipt(Database &db, const QString &policy, bool withAmounts)
{
    // Throws a refusal when the policy does not exist.
    const PolicyRow p = requirePolicy(db, policy);
    ReceiptDefaults d;
    d.clientNumber = p.clientNumber;
    ReceiptValues &v = d.values;
    v.policy = p.number;
    v.account = accountOfPolicy(db, p);
    v.code = CashReceiptCode;
    v.company = p.company;
    const QDate amendment = lastAmendmentDate(db, p.number);
    // The due date is the effect date of the policy's last amendment, or today when it has none.
    v.due = amendment.isValid() ? amendment : QDate::currentDate();
    v.lib1 = p.nom;
    v.lib2 = p.prenom;
    if (withAmounts) {
        // Amounts are never empty in the tables: a premium per term of 0 counts as not set.
        const Money perTerm = moneyOf(p.premiumPerTerm);
        // Example: a premium per term of 0 with an annual premium of 1200 gives a premium of 1200.
        v.premium = perTerm.isZero() ? p.annualPremium : perTerm;
        v.fileFees = p.fileFees;
        v.receiptFees = p.receiptFees;
        d.proposedPollicitation = p.pollicitation;
        v.commission = p.commission;
        // The receipt's own pollicitation is still empty here: it counts as 0.
        v.remaining = v.fileFees + v.premium + v.receiptFees + v.pollicitation;
        // The total equals the remaining amount: premium 100, file fees 10 and receipt fees 5 give
        // 115 for both.
        v.total = v.remaining;
    }
    v.entrusted = p.entrusted;
    v.situation = receipt_situation::Unpaid;
    return d;
}

int createReceipt(Database &db, const QString &policy, bool withAmounts, const QDate &due)
{
    requireAccountingWrite();
    // Opened before the policy is read, so the policy and client reads share the transaction with
    // the insert and the event.
    store::Transaction tx(db, {Compta, Polices, Clients, Evenements});
    const ReceiptDefaults d = proposedReceipt(db, policy, withAmounts);
    const ReceiptValues &v = d.values;
    // Read again for the holder's NOM and PRENOM, which go into LIB1 and LIB2.
    const PolicyRow p = requirePolicy(db, policy);
    const QDateTime now = QDateTime::currentDateTime();
    // Placeholders and binds line up in column order. Payment fields start at 0, VALIDE at 'N' and
    // MONTANT_POLLICITATION at 0, while the policy's proposed pollicitation goes to POL1. A valid
    // due argument overrides the proposed due date. NET_CIE is premium minus commission, FRAIS_TOT
    // is file plus receipt fees, and DATE_JOUR and HEURE take the same moment.
    QSqlQuery insert = db.exec(
        QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOTAL_CIE, FRAIS_CBT, FRAIS_QIT, POL1,"
                       " TOT_DEBIT, REGL_A_CIE, NSB, NUM_POLICE, CIO_TOT, NET_CIE, REG1, TACPTCIE, PAYE, SITUATION,"
                       " CONFIE, NET_CLIENT, LIB, LIB1, LIB2, DATE_JOUR, QIT_CIE_HT, FRAIS_TOT, CODSAISIE, HEURE,"
                       " MONTANT_POLLICITATION, VALIDE, NUM_SERIE_PAIEMENT)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0,"
                       " 'N', 0)"),
        {store::storedDate(due.isValid() ? due : v.due), v.code, v.company, v.account, v.premium.toDouble(),
         v.fileFees.toDouble(), v.receiptFees.toDouble(), d.proposedPollicitation.toDouble(), v.total.toDouble(),
         v.policy, v.commission.toDouble(), (v.premium - v.commission).toDouble(), v.situation, v.entrusted,
         v.remaining.toDouble(), receiptLabel(v.code), p.nom, p.prenom, store::storedDateTime(now), p.netAnnual.toDouble(),
         (v.fileFees + v.receiptFees).toDouble(), firm::session().currentUser.userName, store::storedDateTime(now)});
    // NUM_SERIE is assigned by the database and read back from the insert; finish() then ends the
    // insert query before the event is written.
    const int number = db.insertedId(insert).toInt();
    insert.finish();
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Insertion qit"), QStringLiteral("COMPTA"),
                   QString::number(number));
    // Commit comes after the event, so the receipt and its event are committed together.
    tx.commit();
    return number;
}

// ---------------------------------------------------------------------------------------

Money partsTotal(const ReceiptValues &values)
{
    // Premium, file fees, receipt fees and pollicitation; totalAddsUp compares this sum with the
    // stored total.
    return values.premium + values.fileFees + values.receiptFees + values.pollicitation;
}

bool totalAddsUp(const ReceiptValues &values) { return partsTotal(values) == values.total; }

QString totalMismatchQuestion(const ReceiptValues &values)
{
    // Shows both sums, for example parts of 115 against a total of 120, and asks whether to
    // correct.
    return QStringLiteral("Total Cie + Frais dossier + Frais Quittance + Pollicitation (") + partsTotal(values).toString()
           + QStringLiteral(" €) <> Total Cabinet (") + values.total.toString()
           + QStringLiteral(" €) !\r\nVoulez-vous corriger ?");
}

Money amountOfText(const QString &text)
{
    // A decimal comma is accepted, so "12,50" parses as 12.50; text that does not parse yields a
    // default Money rather than an error.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Money::parse(t).value_or(Money());
}

// ---------------------------------------------------------------------------------------

void saveReceipt(Database &db, const ReceiptValues &values, ReceiptBook book, bool isNew)
{
    requireAccountingWrite();
    store::Transaction tx(db, {Compta, Polices, Evenements});
    // Read inside the transaction; an empty result means the row is gone.
    const QString stored = currentVersion(db, values.number, book);
    if (stored.isEmpty())
        throw refusal(QStringLiteral("La quittance n° %1 n'existe plus.").arg(values.number));
    // Values without a version skip the check. Otherwise any difference from the row as read stops
    // the save with a conflict error before anything is written.
    if (!values.version.isEmpty() && stored != values.version)
        throw store::StoreError(store::StoreError::Conflict,
                                QStringLiteral("La quittance n° %1 a été modifiée sur un autre poste depuis son "
                                               "ouverture : vos modifications ne sont pas enregistrées.")
                                    .arg(values.number));

    // sets and binds are built in step, one bind per placeholder in the same order. The book
    // chooses the pollicitation column, and NUM_SERIE is appended last for the WHERE clause.
    QStringList sets{QStringLiteral("NUM_POLICE = ?"), QStringLiteral("CODE = ?"), QStringLiteral("CIE = ?"),
                     QStringLiteral("ECHEANCE = ?"), QStringLiteral("TOTAL_CIE = ?"), QStringLiteral("FRAIS_CBT = ?"),
                     QStringLiteral("FRAIS_QIT = ?"),
                     book == ReceiptBook::Open ? QStringLiteral("MONTANT_POLLICITATION = ?") : QStringLiteral("POL1 = ?"),
                     QStringLiteral("TOT_DEBIT = ?"), QStringLiteral("NET_CIE = ?"), QStringLiteral("FRAIS_TOT = ?"),
                     QStringLiteral("CIO_TOT = ?")};
    // The company is stored upper-case; NET_CIE (premium minus commission) and FRAIS_TOT (file
    // plus receipt fees) are recomputed on each save.
    QVariantList binds{values.policy.trimmed(), values.code.trimmed(), values.company.trimmed().toUpper(),
                       store::storedDate(values.due), values.premium.toDouble(), values.fileFees.toDouble(),
                       values.receiptFees.toDouble(), values.pollicitation.toDouble(), values.total.toDouble(),
                       (values.premium - values.commission).toDouble(),
                       (values.fileFees + values.receiptFees).toDouble(), values.commission.toDouble()};
    const std::optional<PolicyRow> policy = findPolicy(db, values.policy);
    // QIT_CIE_HT is refreshed from the policy's net annual premium only when the policy is found;
    // otherwise that column is not in the update.
    if (policy) {
        sets << QStringLiteral("QIT_CIE_HT = ?");
        binds << policy->netAnnual.toDouble();
    }
    // Open receipts update the entrusted flag (first letter, upper case), the remaining amount and
    // the situation. History receipts instead update the statement number, the amount paid to the
    // company and its date.
    if (book == ReceiptBook::Open) {
        sets << QStringLiteral("CONFIE = ?") << QStringLiteral("NET_CLIENT = ?") << QStringLiteral("SITUATION = ?");
        binds << values.entrusted.trimmed().toUpper().left(1) << values.remaining.toDouble()
              << values.situation.trimmed().toUpper();
    } else {
        sets << QStringLiteral("NSB = ?") << QStringLiteral("REGL_A_CIE = ?") << QStringLiteral("DAT_REG_CIE = ?");
        binds << double(values.statement) << values.paidToCompany.toDouble() << store::storedDateTime(values.companyPaymentDate);
    }
    // A new receipt in the open book is stamped with the entry user, time, creation date and
    // label, and with the holder's names when the policy exists.
    if (isNew && book == ReceiptBook::Open) {
        const QDateTime now = QDateTime::currentDateTime();
        sets << QStringLiteral("CODSAISIE = ?") << QStringLiteral("HEURE = ?") << QStringLiteral("DATE_JOUR = ?")
             << QStringLiteral("LIB = ?");
        binds << firm::session().currentUser.userName << store::storedDateTime(now) << store::storedDateTime(now)
              << receiptLabel(values.code);
        if (policy) {
            sets << QStringLiteral("LIB1 = ?") << QStringLiteral("LIB2 = ?");
            binds << policy->nom << policy->prenom;
        }
    }
    binds << values.number;
    // Only the table name and the joined assignments go into the statement text; every value goes
    // through binds.
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE NUM_SERIE = ?").arg(bookTable(book), sets.join(QStringLiteral(", "))),
            binds);
    // The event's action and table name follow the book.
    db.recordEvent(QStringLiteral("Compta"),
                   book == ReceiptBook::Open ? QStringLiteral("Modification qit") : QStringLiteral("Modification histo qit"),
                   book == ReceiptBook::Open ? QStringLiteral("COMPTA") : QStringLiteral("COMPTAR"),
                   QString::number(values.number));
    tx.commit();
}

QString deleteRefusedMessage()
{
    return QStringLiteral("Impossible de supprimer la Quittance, sa situation est \"R\" ou \"A\"");
}

void deleteReceipt(Database &db, int number)
{
    requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    const std::optional<ReceiptValues> r = readReceipt(db, number, ReceiptBook::Open);
    if (!r)
        throw refusal(QStringLiteral("La quittance n° %1 est introuvable.").arg(number));
    // Only a receipt that is neither settled, paid nor split can be deleted; every other case
    // refuses with its own message before the DELETE.
    switch (paidOrSplit(r->situation, r->validated, r->paid)) {
    case PaidOrSplit::Neither:
        break;
    case PaidOrSplit::Settled:
        throw refusal(deleteRefusedMessage());
    case PaidOrSplit::Paid:
        throw refusal(QStringLiteral("Impossible de supprimer la Quittance n° %1 : elle a été réglée.").arg(number));
    case PaidOrSplit::Split:
        throw refusal(QStringLiteral("Impossible de supprimer la Quittance n° %1 : elle a été éclatée en comptabilité.")
                          .arg(number));
    }
    db.exec(QStringLiteral("DELETE FROM compta.COMPTA WHERE NUM_SERIE = ?"), {number});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Suppression qit"), QStringLiteral("COMPTA"),
                   QString::number(number));
    tx.commit();
}

void deleteHistoryReceipt(Database &db, int number)
{
    requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    // execCount gives the number of rows deleted; zero means no such history receipt and refuses
    // before the event is recorded.
    if (db.execCount(QStringLiteral("DELETE FROM compta.COMPTAR WHERE NUM_SERIE = ?"), {number}) == 0)
        throw refusal(QStringLiteral("La quittance n° %1 est introuvable.").arg(number));
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Suppression histo qit"), QStringLiteral("COMPTAR"),
                   QString::number(number));
    tx.commit();
}

void discardNewReceipt(Database &db, int number)
{
    // A receipt already gone is not an error here; one still present goes through deleteReceipt
    // and can still be refused there.
    if (!readReceipt(db, number, ReceiptBook::Open))
        return;
    deleteReceipt(db, number);
}

QString historyQuestion()
{
    return QStringLiteral("Confirmez-vous le passage de cette Quittance en Historique ? \r\n"
                          "ATTENTION ! Aucune écriture comptable sera effectuée");
}

// The whole move is left to moveReceiptToHistory, and its result is returned as is.
int sendReceiptToHistory(Database &db, int number) { return moveReceiptToHistory(db, number); }

// ---------------------------------------------------------------------------------------

int splitReceipt(Database &db, int number, const PostingQuestions &questions)
{
    requireAccountingWrite();
    const std::optional<ReceiptValues> r = readReceipt(db, number, ReceiptBook::Open);
    if (!r)
        throw refusal(QStringLiteral("La quittance n° %1 est introuvable.").arg(number));
    // A receipt already split is refused before any account is prepared.
    if (r->isSplit())
        throw refusal(QStringLiteral("La quittance n° %1 a déjà été éclatée.").arg(number));
    // A false from prepareReceiptAccounts stops without posting and returns 0.
    if (!prepareReceiptAccounts(db, {number}, CompanyAccountUse::ManualSplit, questions))
        return 0;
    return postManualSplit(db, number, findReceiptPayment(db, number));
}

// ---------------------------------------------------------------------------------------

std::optional<int> monthsPerTerm(const QVariant &fraction)
{
    // A missing, zero or negative fraction gives nothing; otherwise 12 months are divided by the
    // fraction, rounded half to even, so 4 gives 3 and 12 gives 1.
    const std::optional<int> f = policies::fractionOf(fraction);
    if (!f || *f <= 0)
        return std::nullopt;
    return roundedHalfEven(12, *f);
}

QString incorrectFractionForLastIssueMessage()
{
    return QStringLiteral("Fractionnement incorrect, impossible de calculer le dernier Quittancement");
}

QDate lastIssueFrom(const QDate &nextTerm, const QVariant &fraction, bool *fractionIncorrect)
{
    const std::optional<int> months = monthsPerTerm(fraction);
    // The flag is optional, and it is set whether or not the next term is valid.
    if (fractionIncorrect)
        *fractionIncorrect = !months;
    // Without a usable fraction, a year is taken off; an invalid next term gives an invalid date.
    // With fraction 4, the next term goes back 3 months.
    return nextTerm.isValid() ? nextTerm.addMonths(-months.value_or(12)) : QDate();
}

LastIssueProposal proposedLastIssue(Database &db, const QString &policy)
{
    const PolicyRow p = requirePolicy(db, policy);
    LastIssueProposal proposal;
    proposal.current = p.lastIssue;
    // The stored DERQUIT and the computed proposal are returned side by side.
    proposal.proposal = lastIssueFrom(p.nextTerm, p.fraction, &proposal.fractionIncorrect);
    return proposal;
}

void setLastIssueDate(Database &db, const QString &policy, const QDate &date)
{
    policies::requirePoliciesWrite();
    // Checked before the transaction is opened.
    if (!date.isValid())
        throw refusal(QStringLiteral("Date de dernier quittancement incorrecte."));
    store::Transaction tx(db, {Polices, Evenements});
    // When no policy matches, the update is refused and no event is recorded.
    if (db.execCount(QStringLiteral("UPDATE polices.POLICES SET DERQUIT = ? WHERE NUM_POLICE = ? COLLATE FR"),
                     {store::storedDate(date), policy.trimmed()})
        == 0)
        throw refusal(QStringLiteral("La police %1 est introuvable.").arg(policy.trimmed()));
    db.recordEvent(QStringLiteral("Polices"), QStringLiteral("Modification police"), QStringLiteral("POLICES"),
                   policy.trimmed());
    tx.commit();
}

// ---------------------------------------------------------------------------------------

bool hasAvailableDeposits(Database &db, const QString &account) { return !availableDepositList(db, account).empty(); }

Money availableDepositsTotal(Database &db, const QString &account)
{
    Money total;
    // Sum of each available deposit's amount; zero when there are none.
    for (const DepositRecord &d : availableDepositList(db, account))
        total += d.amount;
    return total;
}

QString availableDepositsMessage(Money total)
{
    return QStringLiteral("INFORMATION! Le clients dispose d'un ou plusieurs AComptes pour un montant de ")
           + total.toString() + QStringLiteral(" €");
}

int clientOfAccount(Database &db, const QString &account)
{
    // The lowest NUM_CLIENT with that account; validateReceipt takes 0 to mean no client.
    return db.scalar(QStringLiteral("SELECT NUM_CLIENT FROM clients.CLIENTS WHERE NUM_COMPTE = ? COLLATE FR"
                                    " ORDER BY NUM_CLIENT LIMIT 1"),
                     {account.trimmed()})
        .toInt();
}

int validateReceipt(Database &db, const ReceiptValidation &validation)
{
    requireAccountingWrite();
    // One transaction over the posting databases wraps the save, the last-issue update and the
    // deposit, and commits after all three.
    store::Transaction tx(db, postingDatabases());
    saveReceipt(db, validation.values, validation.book, validation.isNew);
    // DERQUIT is set only for a new receipt with a valid date.
    if (validation.isNew && validation.lastIssue.isValid())
        setLastIssueDate(db, validation.values.policy, validation.lastIssue);
    int deposit = 0;
    if (validation.deposit) {
        const int client = clientOfAccount(db, validation.values.account);
        // Refused before any deposit is posted when the account matches no client.
        if (client == 0)
            throw refusal(QStringLiteral("Le compte %1 n'est celui d'aucun client : l'acompte ne peut être créé.")
                              .arg(validation.values.account.trimmed()));
        NewDeposit d;
        d.clientNumber = client;
        d.amount = validation.deposit->amount;
        d.date = validation.deposit->date;
        d.policy = validation.values.policy.trimmed();
        d.bankText = validation.deposit->bankText;
        d.journal = validation.deposit->journal;
        // The new deposit's number is returned; it stays 0 when no deposit was asked for.
        deposit = postNewDeposit(db, d).deposit;
    }
    tx.commit();
    return deposit;
}

}  // namespace receipts
