/*
 * Settles a client's receipts in one go: the receipts to pay in full ("R") and those that share an
 * excess as deposits ("A") are read and checked with the chosen deposits, turned into figures
 * (remaining total, difference, shares, the receipt that absorbs a posted difference), and a
 * decision is taken on the difference. settle answers with a question each time an answer is
 * missing, and the caller calls it again with the answers it gathered. Only once no question
 * remains does it open one transaction, read and check the rows again, and then write the payment,
 * the difference or shares, each paid receipt's split and the used deposits.
 */
#include "receipts/Settlement.h"

#include "receipts/Accounts.h"
#include "receipts/Deposits.h"
#include "receipts/StatusLetters.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QSqlQuery>
#include <algorithm>

namespace receipts {

using store::Database;
using store::Money;
using store::refusal;

namespace {


// Brace initialisation follows SettlementDeposit's member order (number, date, amount, policy,
// bank text, situation), so a reorder of that struct must be mirrored here.
SettlementDeposit settlementDepositOf(const DepositRecord &d)
{
    return {d.number, d.date, d.amount, d.policy, d.bankText, d.situation};
}

// receiptFromRow reads these columns by position, so adding or moving one means changing both.
const QString receiptColumns = QStringLiteral(
    "NUM_SERIE, NUM_COMPTE, NUM_POLICE, ECHEANCE, TOT_DEBIT, PAYE, NET_CLIENT, SITUATION, CHOIX_REG, VALIDE");

// Account, situation and choice are trimmed so later comparisons ignore padding; split is true
// only when VALIDE holds the Yes letter.
SettlementReceipt receiptFromRow(const QSqlQuery &q)
{
    SettlementReceipt r;
    r.number = q.value(0).toInt();
    r.account = q.value(1).toString().trimmed();
    r.policy = q.value(2).toString();
    r.dueDate = store::dateFromStorage(q.value(3));
    r.total = moneyOf(q.value(4));
    r.paid = moneyOf(q.value(5));
    r.remaining = moneyOf(q.value(6));
    r.situation = q.value(7).toString().trimmed();
    r.choice = q.value(8).toString().trimmed();
    r.split = isLetter(q.value(9).toString(), Yes);
    return r;
}

// Due date first, then number for equal dates: the same order as the queries' ORDER BY ECHEANCE,
// NUM_SERIE, so sorted lists stay repeatable.
bool dueBefore(const SettlementReceipt &a, const SettlementReceipt &b)
{
    if (a.dueDate != b.dueDate)
        return a.dueDate < b.dueDate;
    return a.number < b.number;
}

// The receipts and deposits of a request, read and checked.
struct SettlementRows {
    // The client of the request, whose account decides which receipts and deposits are its own.
    ClientParty client;
    // Receipts to pay in full; they may belong to other clients.
    std::vector<SettlementReceipt> paid;     // by due date
    // The client's receipts that receive a share of the excess; the order matches
    // SettlementFigures::shares.
    std::vector<SettlementReceipt> shared;   // by due date
    // Deposits consumed by the settlement.
    std::vector<SettlementDeposit> deposits;
};

// The list is taken by value so sorting leaves the caller's untouched; for example {4, 7, 4} sorts
// to {4, 4, 7} and adjacent_find finds the pair.
template <typename T>
bool hasDuplicates(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return std::adjacent_find(values.begin(), values.end()) != values.end();
}

// Every check refuses with a StoreError before anything is written. Paid receipts only need to
// exist and still be payable, whatever their account; shared receipts must be the client's and
// open for settlement; deposits must be the client's and available.
SettlementRows readRows(Database &db, const SettlementRequest &request)
{
    SettlementRows rows;
    rows.client = clientByNumber(db, request.clientNumber);
    // Joining both lists catches a receipt given in both lists as well as one given twice in the
    // same list.
    if (hasDuplicates(request.paidReceipts + request.sharedReceipts))
        throw refusal(QStringLiteral("Une quittance est choisie deux fois (en « R » et en « A », ou deux fois dans la "
                                     "sélection) : rien n'a été enregistré."));
    if (hasDuplicates(request.deposits))
        throw refusal(QStringLiteral("Un acompte est sélectionné deux fois : rien n'a été enregistré."));

    for (int number : request.paidReceipts) {
        const std::optional<SettlementReceipt> r = findSettlementReceipt(db, number);
        if (!r)
            throw refusal(QStringLiteral("La quittance n° %1 est introuvable : rien n'a été enregistré.").arg(number));
        // A split receipt or one already in a paid or record situation cannot be paid again; the
        // message adds "déjà éclatée" only for split ones.
        if (r->split || isLetter(r->situation, receipt_situation::Paid) || isLetter(r->situation, receipt_situation::PaidFuture)
            || isLetter(r->situation, receipt_situation::ForRecord))
            throw refusal(QStringLiteral("La quittance n° %1 n'est plus à régler (situation « %2 »%3) : rien n'a été "
                                         "enregistré.")
                              .arg(number)
                              .arg(r->situation, r->split ? QStringLiteral(", déjà éclatée") : QString()));
        rows.paid.push_back(*r);
    }
    for (int number : request.sharedReceipts) {
        const std::optional<SettlementReceipt> r = findSettlementReceipt(db, number);
        if (!r)
            throw refusal(QStringLiteral("La quittance n° %1 est introuvable : rien n'a été enregistré.").arg(number));
        if (!store::equalsFrench(r->account, rows.client.account))
            throw refusal(QStringLiteral("La quittance n° %1 n'est pas une quittance du client : seules les siennes "
                                         "peuvent recevoir un acompte.")
                              .arg(number));
        // isOpenForSettlement takes VALIDE text, so the kept split flag is turned back into the
        // Yes letter.
        if (!isOpenForSettlement(r->situation, r->split ? QString(Yes) : QString()))
            throw refusal(QStringLiteral("La quittance n° %1 n'est plus à régler (situation « %2 ») : rien n'a été "
                                         "enregistré.")
                              .arg(number)
                              .arg(r->situation));
        rows.shared.push_back(*r);
    }
    // figuresOf relies on this order to find the client's last receipt, and share i goes to shared
    // receipt i.
    std::sort(rows.paid.begin(), rows.paid.end(), dueBefore);
    std::sort(rows.shared.begin(), rows.shared.end(), dueBefore);

    for (int number : request.deposits) {
        const std::optional<DepositRecord> found = findDeposit(db, number);
        if (!found)
            throw refusal(depositNotFoundMessage());
        if (!store::equalsFrench(found->account, rows.client.account))
            throw refusal(QStringLiteral("L'acompte n° %1 n'appartient pas au client.").arg(number));
        if (!found->isAvailable())
            throw refusal(depositUsedMessage(number));
        const SettlementDeposit d = settlementDepositOf(*found);
        rows.deposits.push_back(d);
    }
    return rows;
}

// Sums what the paid receipts still owe, sets difference = payment + deposits - remaining and
// picks the receipt that would absorb a posted difference. Example: payment 100, deposits 20,
// remaining 110 + 30 → difference -20.
SettlementFigures figuresOf(const SettlementRows &rows, const SettlementRequest &request)
{
    SettlementFigures f;
    const SettlementReceipt *lastOwn = nullptr;
    std::vector<const SettlementReceipt *> others;
    for (const SettlementReceipt &r : rows.paid) {
        f.totalRemaining += r.remaining;
        if (store::equalsFrench(r.account, rows.client.account))
            lastOwn = &r;   // rows.paid is in due-date order
        else {
            f.otherClientsRemaining += r.remaining;
            others.push_back(&r);
        }
    }
    for (const SettlementDeposit &d : rows.deposits)
        f.deposits += d.amount;
    f.payment = request.signedAmount();
    f.difference = f.payment + f.deposits - f.totalRemaining;
    f.paidCount = int(rows.paid.size());
    f.sharedCount = int(rows.shared.size());

    // The other clients' receipts are kept by account; the last of them takes the
    // difference when the client has none of its own.
    if (lastOwn)
        f.lastReceipt = lastOwn->number;
    else if (!others.empty()) {
        // stable_sort keeps due-date order within one account, so back() is the latest-due receipt
        // of the last account in French order.
        std::stable_sort(others.begin(), others.end(), [](const SettlementReceipt *a, const SettlementReceipt *b) {
            return store::compareFrench(a->account, b->account) < 0;
        });
        f.lastReceipt = others.back()->number;
    }

    // Example: difference 10.00 over 3 receipts; if dividedBy gives 3.33, the shares are 3.33,
    // 3.33 and 3.34.
    if (f.difference > Money() && f.sharedCount > 0) {
        // Every share is the difference divided by their number, rounded; the last takes
        // the remainder so that the shares add up to the difference.
        const Money share = f.difference.dividedBy(f.sharedCount);
        for (int i = 0; i < f.sharedCount; ++i)
            f.shares.push_back(i + 1 < f.sharedCount ? share : f.difference - share * (f.sharedCount - 1));
        // A share that would bring PAYE to TOT_DEBIT or above would pay that receipt in full, so
        // the whole settlement is flagged; for example total 50, paid 45, share 5 gives 50 >= 50.
        for (int i = 0; i < f.sharedCount; ++i)
            if (rows.shared[size_t(i)].paid + f.shares[size_t(i)] >= rows.shared[size_t(i)].total)
                f.incoherent = true;
        f.shareText = f.incoherent ? QStringLiteral("incohérence") : share.toString(2);
        f.canValidate = !f.incoherent;
    } else {
        // Without shares, something must be written: a payment, a paid receipt, deposits with an
        // amount, or selected deposits with no shared receipt (which covers zero-amount deposits).
        f.canValidate = f.payment > Money() || f.paidCount > 0 || f.deposits > Money()
                        || (!rows.deposits.empty() && f.sharedCount == 0);
    }
    return f;
}

// The decision on the difference, from the answers given.
enum class Plan { NoDifference, Deposit, Profit, Shares, Difference };

struct Decision {
    std::optional<SettlementQuestion> question;
    Plan plan = Plan::NoDifference;
};

// Returns either a question or the plan. An excess beyond tolerance becomes a new deposit when
// nothing is marked, profit or deposit when only receipts to pay are marked, and shares when some
// are marked "A". A difference within tolerance asks for confirmation, and a larger shortfall asks
// to record a loss. Example with tolerance 0.50: d = 0.30 with two paid receipts and no shares
// falls into the equal branch, but with one shared receipt it asks about shares.
Decision decide(const SettlementFigures &f, Money tolerance, const SettlementAnswers &answers)
{
    const Money d = f.difference;
    const int nA = f.sharedCount;
    const int nR = f.paidCount;
    // An answer given for another difference does not count (the command line answers
    // without knowing the difference).
    const bool current = !answers.answeredDifference || *answers.answeredDifference == d;
    const QString dText = settlementAmountText(d);
    Decision result;
    SettlementQuestion q;
    q.difference = d;

    // A small excess is only treated as equal when receipts are paid and none shares; otherwise
    // any excess needs a choice.
    if (d > Money() && !(d <= tolerance && nA == 0 && nR > 0)) {
        if (nA == 0 && nR == 0) {
            if (current && answers.excess == ExcessChoice::Deposit)
                return {std::nullopt, Plan::Deposit};
            q.kind = SettlementQuestionKind::NewDeposit;
            q.caption = QStringLiteral("Acompte client");
            q.text = QStringLiteral("Confirmez-vous l'inscription de ce montant de ") + dText
                     + QStringLiteral(" en acompte pour le client ?");
            q.buttons = {QStringLiteral("Oui"), QStringLiteral("Annuler")};
        } else if (nA == 0) {
            if (current && answers.excess)
                return {std::nullopt, *answers.excess == ExcessChoice::Profit ? Plan::Profit : Plan::Deposit};
            q.kind = SettlementQuestionKind::ProfitOrDeposit;
            q.caption = QStringLiteral("Profit/Acompte client");
            q.text = QStringLiteral("Règlement trop grand de ") + dText
                     + QStringLiteral(". Voulez-vous inscrire\nce montant en profit, ou en acompte pour le client ?");
            q.buttons = {QStringLiteral("Profit"), QStringLiteral("Acompte"), QStringLiteral("Annuler")};
        } else {
            // The shares question is answered with the same Deposit choice as a new deposit.
            if (current && answers.excess == ExcessChoice::Deposit)
                return {std::nullopt, Plan::Shares};
            const QString share = settlementAmountText(f.shares.front());
            q.kind = SettlementQuestionKind::Shares;
            q.caption = QStringLiteral("Acompte de ") + dText;
            q.text = QStringLiteral("Règlement de ") + dText + QStringLiteral(". Confirmez-vous ")
                     + (nA == 1 ? QStringLiteral("son inscription\nen ACOMPTE de ") + share
                                      + QStringLiteral(" sur la quittance sélectionnée en A ?")
                                : QStringLiteral("la répartition de ce montant\nen ACOMPTES de ") + share
                                      + QStringLiteral(" sur les ") + QString::number(nA)
                                      + QStringLiteral(" quittances sélectionnées en A ?"));
            q.buttons = {QStringLiteral("Acomptes"), QStringLiteral("Annuler")};
        }
    } else if (d >= -tolerance) {
        if (current && answers.acceptEqual)
            return {std::nullopt, d.isZero() ? Plan::NoDifference : Plan::Difference};
        q.kind = SettlementQuestionKind::Equal;
        q.caption = QStringLiteral("Règlement");
        q.text = QStringLiteral("Règlements = restes dûs ! Valider ?");
        q.buttons = {QStringLiteral("Oui"), QStringLiteral("Annuler")};
    } else {
        if (current && answers.acceptLoss)
            return {std::nullopt, Plan::Difference};
        // The loss is shown as a positive amount.
        const QString lossText = settlementAmountText(-d);
        q.kind = SettlementQuestionKind::Loss;
        q.caption = QStringLiteral("Perte de ") + lossText;
        q.text = QStringLiteral("Règlement trop inférieur de ") + lossText
                 + QStringLiteral(". Confirmez-vous l'inscription de ce montant en\nperte, ou souhaitez-vous annuler pour "
                                  "pouvoir désélectionner une quittance ?");
        q.buttons = {QStringLiteral("Perte"), QStringLiteral("Annuler")};
    }
    result.question = q;
    return result;
}

// Builds a refusal outcome with the text to show.
SettlementOutcome refused(const QString &message)
{
    SettlementOutcome o;
    o.status = SettlementOutcome::Refused;
    o.message = message;
    return o;
}

// Builds an outcome carrying the question to ask before calling again.
SettlementOutcome asking(const SettlementQuestion &question)
{
    SettlementOutcome o;
    o.status = SettlementOutcome::Question;
    o.question = question;
    return o;
}

// Writes CHOIX_REG and logs the change; it opens no transaction itself, so callers do.
void markChoice(Database &db, int receipt, const QString &choice)
{
    db.exec(QStringLiteral("UPDATE compta.COMPTA SET CHOIX_REG = ? WHERE NUM_SERIE = ?"), {choice, receipt});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification qit"), QStringLiteral("COMPTA"),
                   QString::number(receipt));
}

// The receipt's record after a payment or a share: PAYE grows by `amount`, NET_CLIENT is
// what remains of TOT_DEBIT, NET_CIE is the premium less the commission.
void applyToReceipt(Database &db, int number, Money amount, const QString &situation, int group, const QDate &date)
{
    // The current amounts are read first because PAYE accumulates and NET_CLIENT is derived from
    // it.
    QSqlQuery q = db.exec(QStringLiteral("SELECT TOT_DEBIT, PAYE, TOTAL_CIE, CIO_TOT FROM compta.COMPTA WHERE NUM_SERIE = ?"),
                          {number});
    if (!q.next())
        throw refusal(QStringLiteral("La quittance n° %1 est introuvable : rien n'a été enregistré.").arg(number));
    const Money total = moneyOf(q.value(0));
    // Example: TOT_DEBIT 120, PAYE 20, amount 100 gives PAYE 120 and NET_CLIENT 0.
    const Money paid = moneyOf(q.value(1)) + amount;
    const Money net = moneyOf(q.value(2)) - moneyOf(q.value(3));
    // Releases the read before the UPDATE on the same row.
    q.finish();
    // NUM_SERIE_PAIEMENT links the receipt to the payment's group; CONFIE is set to the Yes letter
    // and the date is stored at the start of the day.
    db.exec(QStringLiteral("UPDATE compta.COMPTA SET NUM_SERIE_PAIEMENT = ?, DATE_REG = ?, CONFIE = ?, NET_CIE = ?,"
                           " PAYE = ?, NET_CLIENT = ?, SITUATION = ? WHERE NUM_SERIE = ?"),
            {group, store::storedDateTime(date.startOfDay()), QString(Yes), net.toDouble(), paid.toDouble(), (total - paid).toDouble(),
             situation, number});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification qit"), QStringLiteral("COMPTA"),
                   QString::number(number));
}

// "REC 01/03/2024", "REC 01/03/2024..." when the receipts fall due on several days, "REC"
// without receipt.
QString paymentLabel(const QString &code, const std::vector<SettlementReceipt> &paid)
{
    if (paid.empty())
        return code;
    QString label = code + QLatin1Char(' ') + paid.front().dueDate.toString(QStringLiteral("dd/MM/yyyy"));
    // paid is sorted by due date, so front is the earliest and back the latest.
    if (paid.back().dueDate != paid.front().dueDate)
        label += QStringLiteral("...");
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::vector<SettlementReceipt> settlementReceipts(Database &db, const QString &clientAccount)
{
    // The account's receipts still open for settlement, matched with French collation, in due-date
    // order as dueBefore sorts them.
    std::vector<SettlementReceipt> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + receiptColumns
                              + QStringLiteral(" FROM compta.COMPTA WHERE NUM_COMPTE = ? COLLATE FR"
                                               " AND ")
                              + openForSettlementCondition() + QStringLiteral(" ORDER BY ECHEANCE, NUM_SERIE"),
                          {clientAccount.trimmed()});
    while (q.next())
        list.push_back(receiptFromRow(q));
    return list;
}

std::vector<SettlementReceipt> unsplitReceipts(Database &db, const QString &account)
{
    // The same columns and order as settlementReceipts, filtered by unsplitCondition instead.
    std::vector<SettlementReceipt> list;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + receiptColumns
                              + QStringLiteral(" FROM compta.COMPTA WHERE NUM_COMPTE = ? COLLATE FR"
                                               " AND ")
                              + unsplitCondition() + QStringLiteral(" ORDER BY ECHEANCE, NUM_SERIE"),
                          {account.trimmed()});
    while (q.next())
        list.push_back(receiptFromRow(q));
    return list;
}

std::optional<SettlementReceipt> findSettlementReceipt(Database &db, int number)
{
    // Looks a receipt up by number alone, whatever its account or situation; readRows applies the
    // checks.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + receiptColumns + QStringLiteral(" FROM compta.COMPTA WHERE NUM_SERIE = ?"),
                          {number});
    if (!q.next())
        return std::nullopt;
    return receiptFromRow(q);
}

QString defaultSettlementRemark(int clientNumber, const QString &nom, const QString &prenom)
{
    // Empty parts are removed so no double spaces appear: 12, "DUPONT ", "" gives "12 DUPONT".
    QStringList parts{QString::number(clientNumber), nom.trimmed(), prenom.trimmed()};
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

std::vector<SettlementDeposit> availableDeposits(Database &db, const QString &clientAccount)
{
    std::vector<SettlementDeposit> list;
    // Maps each available deposit record to the settlement view.
    for (const DepositRecord &d : availableDepositList(db, clientAccount))
        list.push_back(settlementDepositOf(d));
    return list;
}

void setSettlementChoice(Database &db, int receiptNumber, const QString &choice)
{
    // An empty choice clears the mark; otherwise only the Paid or DepositShare letter is accepted.
    requireAccountingWrite();
    if (!choice.isEmpty() && choice != receipt_situation::Paid && choice != receipt_situation::DepositShare)
        throw refusal(QStringLiteral("Choix de règlement inconnu : « %1 » (R, A ou rien).").arg(choice));
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    markChoice(db, receiptNumber, choice);
    tx.commit();
}

void setAllSettlementChoices(Database &db, const QString &clientAccount, const QString &choice)
{
    // Marks every receipt listed by settlementReceipts with the same choice in one transaction.
    requireAccountingWrite();
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    for (const SettlementReceipt &r : settlementReceipts(db, clientAccount))
        markChoice(db, r.number, choice);
    tx.commit();
}

int latestUnsplitReceiptOfPolicy(Database &db, const QString &policy)
{
    // Newest due date first, so the first unsplit row is the latest receipt still to split.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, VALIDE FROM compta.COMPTA WHERE NUM_POLICE = ? COLLATE FR"
                                         " ORDER BY ECHEANCE DESC, NUM_SERIE DESC"),
                          {policy.trimmed()});
    bool any = false;
    while (q.next()) {
        any = true;
        if (!isLetter(q.value(1).toString(), Yes))
            return q.value(0).toInt();
    }
    // Distinguishes a policy whose receipts are all split from one with no receipt at all.
    if (any)
        throw refusal(QStringLiteral("La quittance de cette police est déjà validée !"));
    throw refusal(QStringLiteral("Aucune quittance pour ce n° de police !"));
}

Money paymentTolerance(Database &db)
{
    // Only the first configuration row is used; an empty value reads as 0 through moneyOf.
    const QVariant v = db.settingScalar(QStringLiteral("SELECT TOLERANCE_PAIEMENT FROM configuration.Configuration"
                                                " ORDER BY rowid LIMIT 1"));
    const Money tolerance = moneyOf(v);
    // A negative tolerance would refuse equal amounts; it counts as none.
    return tolerance.isNegative() ? Money() : tolerance;
}

QString settlementAmountText(Money amount) { return amount.toString(2) + QStringLiteral(" €"); }

QString missingMeansMessage() { return QStringLiteral("Veuillez choisir un moyen de payement"); }

const QStringList &meansOfPayment()
{
    // settle compares the trimmed, uppercased means against these seven letters.
    static const QStringList list{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("M"),
                                  QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("V")};
    return list;
}

QString settlementJournalRefusal(Database &db, const QString &journal)
{
    // The money comes in or goes out through a bank or the cash box: any other account
    // (the client's own, a sales or O.D. journal, a revenue account) would mark the
    // receipts paid while the client's balance still shows the debt.
    const QString account = journal.trimmed();
    // An empty cash setting never matches, so then only a bank journal is accepted.
    const QString cash = db.settingScalar(QStringLiteral("SELECT COMPTE_CAISSE FROM configuration.Configuration"
                                                  " ORDER BY rowid LIMIT 1"))
                             .toString()
                             .trimmed();
    if (!cash.isEmpty() && store::equalsFrench(account, cash))
        return {};
    // A bank journal counts only when its account number begins with 5.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.JOURNAL_BANQUE WHERE NUM_COMPTE = ? COLLATE FR"
                                 " AND NUM_COMPTE LIKE '5%'"),
                  {account})
            .toInt()
        > 0)
        return {};
    // Returns a non-empty message only for a refused account; empty means accepted.
    return QStringLiteral("Le compte %1 n'est ni un journal de banque ni la caisse du cabinet%2 : un règlement "
                          "s'enregistre sur l'un d'eux.")
        .arg(account, cash.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(cash));
}

// A read-only preview; checks still refuse through StoreError.
SettlementFigures computeSettlement(Database &db, const SettlementRequest &request)
{
    return figuresOf(readRows(db, request), request);
}

// Every call starts over: input checks, figures, future date, journal, difference, then the firm
// and receipt accounts. Each missing answer returns a Question outcome, and the caller calls again
// with the answers until it gets Done, Refused or Cancelled.
SettlementOutcome settle(Database &db, const SettlementRequest &request, const PostingQuestions &questions)
{
    requireAccountingWrite();
    // "b" is accepted as "B".
    const QString means = request.means.trimmed().toUpper();
    if (means.isEmpty())
        return refused(missingMeansMessage());
    if (!meansOfPayment().contains(means))
        return refused(QStringLiteral("Moyen de paiement inconnu : « %1 » (B, C, E, M, P, S ou V).").arg(request.means));
    if (!request.date.isValid())
        return refused(QStringLiteral("Date non valide"));
    if (request.amount.isNegative())
        return refused(QStringLiteral("Le montant se saisit sans signe : choisissez « Décaissement » pour un paiement au "
                                      "client."));

    SettlementFigures figures;
    try {
        // Refusals raised while reading become Refused outcomes; any other store error propagates.
        figures = computeSettlement(db, request);
    } catch (const store::StoreError &e) {
        if (e.number() != store::StoreError::Refused)
            throw;
        return refused(e.text());
    }
    if (figures.incoherent)
        return refused(QStringLiteral("incohérence : la part d'acompte de %1 réglerait en totalité une quittance marquée "
                                      "« A ». Marquez-la en « R ».")
                           .arg(settlementAmountText(figures.shares.front())));
    if (!figures.canValidate) {
        if (request.direction == SettlementDirection::PayOut && !request.amount.isZero())
            return refused(QStringLiteral("Décaissement de %1 refusé : un paiement au client doit solder une quittance "
                                          "marquée ou un acompte sélectionné ; marquez la quittance ou choisissez "
                                          "l'acompte à rembourser.")
                               .arg(settlementAmountText(request.amount)));
        return refused(QStringLiteral("Rien à régler : saisissez un montant, marquez une quittance ou sélectionnez un "
                                      "acompte."));
    }

    // Step by step as the screen asks: the future date, the journal, the difference; then
    // the accounts that must exist. Nothing is written before the last answer.
    const bool future = request.date > QDate::currentDate();
    // The future-date question is asked once; its answer is kept in futureAsV.
    if (future && !request.answers.futureAsV.has_value()) {
        SettlementQuestion q;
        q.kind = SettlementQuestionKind::FutureDate;
        q.caption = QStringLiteral("Confirmation");
        q.text = QStringLiteral("La date de réglement est supérieure à aujourd'hui !\nPasser la quittance à \"V\" ?");
        q.buttons = {QStringLiteral("Oui"), QStringLiteral("Non")};
        q.difference = figures.difference;
        return asking(q);
    }
    // Yes gives the future-paid situation, No or a date not in the future gives Paid.
    const QString situation =
        future && *request.answers.futureAsV ? QString(receipt_situation::PaidFuture) : QString(receipt_situation::Paid);

    const QString journal = request.journal.trimmed();
    // The journal must exist and be a bank journal or the cash account.
    if (journal.isEmpty() || !accountExists(db, journal))
        return refused(unknownAccountMessage(journal));
    if (const QString why = settlementJournalRefusal(db, journal); !why.isEmpty())
        return refused(why);

    const Money tolerance = paymentTolerance(db);
    // The difference is settled before the account questions so that no account is prepared for a
    // settlement still in doubt.
    if (const Decision d = decide(figures, tolerance, request.answers); d.question)
        return asking(*d.question);

    // A false return means a question was cancelled; the outcome then carries no message.
    if (!prepareFirmAccounts(db, settlementFirmAccounts(), questions))
        return {SettlementOutcome::Cancelled, {}, {}, {}};
    QList<int> paidNumbers = request.paidReceipts;
    if (!paidNumbers.isEmpty() && !prepareReceiptAccounts(db, paidNumbers, CompanyAccountUse::Settlement, questions))
        return {SettlementOutcome::Cancelled, {}, {}, {}};

    // Every earlier return leaves this transaction uncommitted.
    store::Transaction tx(db, postingDatabases());
    // The rows are read again under the write lock: the decision stands only for the
    // figures it was taken on.
    SettlementRows rows;
    try {
        rows = readRows(db, request);
    } catch (const store::StoreError &e) {
        if (e.number() != store::StoreError::Refused)
            throw;
        return refused(e.text());
    }
    figures = figuresOf(rows, request);
    // Receipts or deposits that changed meanwhile refuse rather than post figures the user did not
    // see.
    if (figures.incoherent || !figures.canValidate)
        return refused(QStringLiteral("Les quittances ou les acomptes ont changé pendant la saisie : rien n'a été "
                                      "enregistré."));
    // A changed difference makes earlier answers no longer current, so a fresh question is
    // returned and nothing is committed.
    const Decision decision = decide(figures, paymentTolerance(db), request.answers);
    if (decision.question)
        return asking(*decision.question);

    SettlementResult result;
    result.situation = situation;
    // The marks are rewritten so that the stored CHOIX_REG matches what is actually settled.
    for (const SettlementReceipt &r : rows.paid)
        markChoice(db, r.number, receipt_situation::Paid);
    for (const SettlementReceipt &r : rows.shared)
        markChoice(db, r.number, receipt_situation::DepositShare);

    // The payment, on the journal and the client's account.
    QList<int> covered;
    for (const SettlementReceipt &r : rows.paid)
        covered << r.number;
    ClientPayment payment;
    payment.clientNumber = rows.client.number;
    payment.journal = journal;
    payment.amount = figures.payment;
    payment.paymentDate = request.date.startOfDay();
    // "REC" is the code when none is given, and it is also the start of the label.
    payment.code = request.code.trimmed().isEmpty() ? QStringLiteral("REC") : request.code.trimmed();
    payment.label = paymentLabel(payment.code, rows.paid);
    payment.receipts = covered;
    payment.means = means;
    payment.remark = request.remark;
    payment.bankText = request.bankText;
    payment.payer = request.payer;
    payment.payer2 = request.payer2;
    // The group returned links the difference posting and every updated receipt to this payment.
    const int group = postClientPayment(db, payment);
    result.paymentGroup = group;

    // What the payment does not match.
    const Money d = figures.difference;
    bool differencePosted = false;
    switch (decision.plan) {
    case Plan::NoDifference: break;
    case Plan::Deposit:
        // The excess becomes a new deposit on the client's account, dated and labelled as the
        // payment.
        result.excessDeposit = recordExcessDeposit(db, rows.client.account, request.date, d, request.bankText);
        break;
    case Plan::Profit:
    // Profit and Difference post alike; the sign of d tells an excess from a shortfall, and
    // result.profit keeps that sign.
    case Plan::Difference:
        postSettlementDifference(db, {rows.client.number, d, request.date.startOfDay(), request.bankText, request.payer,
                                      request.payer2, group});
        result.profit = d;
        differencePosted = true;
        break;
    case Plan::Shares:
        // shares[i] belongs to shared[i], since both come from the same sorted rows.
        for (size_t i = 0; i < rows.shared.size(); ++i) {
            applyToReceipt(db, rows.shared[i].number, figures.shares[i], receipt_situation::DepositShare, group, request.date);
            result.sharedReceipts << rows.shared[i].number;
        }
        break;
    }

    // The receipts paid in full, each split into the accounts.
    for (const SettlementReceipt &r : rows.paid) {
        // Only the chosen last receipt absorbs a posted difference: remaining 100 with d = -0.30
        // adds 99.70 to PAYE and leaves NET_CLIENT 0.30 when PAYE was 0.
        Money amount = r.remaining;
        if (differencePosted && r.number == figures.lastReceipt)
            amount += d;
        applyToReceipt(db, r.number, amount, situation, group, request.date);
        postReceiptSplit(db, {r.number, rows.client.account, request.date.startOfDay(), group});
        result.paidReceipts << r.number;
    }

    // The selected deposits are marked used whatever the plan.
    for (const SettlementDeposit &dep : rows.deposits)
        markDepositUsed(db, dep.number);
    // The only commit: everything above lands together or not at all.
    tx.commit();

    SettlementOutcome outcome;
    outcome.status = SettlementOutcome::Done;
    outcome.result = result;
    return outcome;
}

}  // namespace receipts
