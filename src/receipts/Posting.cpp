/*
 * Builds balanced accounting entries and writes them to compta.PAIEMENT. EntryBuilder copies a
 * template line for each line and keeps only non-zero amounts; writeEntry checks the lines and
 * closed years, resolves every account in NCOMPTE, inserts each line, numbers the group after its
 * first line, adds the group to the accounts' totals and commits. Each posting routine (client
 * payment, receipt split, settlement difference, receipt write-off, new deposit, refund, deposit
 * write-off, transfer) opens a transaction over postingDatabases(), reads its receipt, client or
 * deposit, fills a builder, calls writeEntry, then marks the receipt or deposit.
 * prepareReceiptAccounts and prepareFirmAccounts create missing companies and accounts through the
 * caller's questions, returning false when a question is declined.
 */
#include "receipts/Posting.h"

#include "firm/Session.h"
#include "ledger/ClosedYears.h"
#include "receipts/Deposits.h"
#include "receipts/StatusLetters.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"

#include <QHash>
#include <QSqlQuery>

namespace receipts {

using store::Database;
using store::Money;
using store::refusal;

namespace {

// Names of the databases that the transactions of entries and their events lock.
const QString Compta = QStringLiteral("compta");
const QString Evenements = QStringLiteral("evenements");


// A text cut to the width of its PAIEMENT field; null stays null (an empty field).
QVariant lineText(const char *field, const QString &value)
{
    // The PAIEMENT definition is looked up once, on the first call, and kept for every later one.
    static const store::TableDef *def = store::Catalogue::instance().table(Compta, QStringLiteral("PAIEMENT"));
    // A null value becomes a null string variant, so the column stays empty rather than receiving
    // an empty text.
    if (value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    const store::FieldDef *f = def->field(QLatin1String(field));
    // The text is cut only when the field is known and has a positive width; for example a width
    // of 30 and a text of 40 characters keep the first 30.
    return (f && f->width > 0 && value.size() > f->width) ? QVariant(value.left(f->width)) : QVariant(value);
}

QString spaced(const QString &a, const QString &b) { return a + QLatin1Char(' ') + b; }

// The journal codes are read from the session at each call, not cached.
QString salesJournal() { return firm::session().salesJournalCode; }
QString odJournal() { return firm::session().odJournalCode; }

// An account of a group, read once: its row and what the group adds to it.
struct AccountTotals {
    // The NCOMPTE row as it was read before the entry; its totals are the base the additions go
    // onto.
    Account account;
    // The sum of the debits that this group puts on the account.
    Money addDebit;
    Money addCredit;
};

// Looks every account of the movements up (once each, case ignored) and sums what each
// receives. Refused for an empty number or one missing from NCOMPTE, before any write.
std::vector<AccountTotals> resolveTotals(Database &db, const std::vector<AccountMovement> &movements,
                                         QHash<QString, QString> *canonical = nullptr)
{
    // One element per distinct account, in the order in which the movements first name it.
    std::vector<AccountTotals> result;
    // Maps the folded account number to its position in result, so a repeated account is looked up
    // only once.
    QHash<QString, size_t> index;
    for (const AccountMovement &m : movements) {
        const QString number = m.account.trimmed();
        if (number.isEmpty())
            throw refusal(QStringLiteral("Une ligne de l'écriture n'a pas de numéro de compte : rien n'a été enregistré."));
        // Folding makes numbers that differ only in case share one key.
        const QString key = store::foldForCompare(number);
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            std::optional<Account> account = findAccount(db, number);
            if (!account)
                throw refusal(unknownAccountMessage(number));
            // Remembers where this account's totals are kept, so later movements on it add to the
            // same element.
            it = index.insert(key, result.size());
            result.push_back({*account, {}, {}});
            // Keeps the number as NCOMPTE spells it; writeEntry writes that spelling, whatever
            // case the line used.
            if (canonical)
                canonical->insert(key, account->number);
        }
        // Example: a debit of 100 and a credit of 30 on the same account give one element with
        // addDebit 100 and addCredit 30.
        AccountTotals &t = result[*it];
        t.addDebit += m.debit;
        t.addCredit += m.credit;
    }
    return result;
}

void applyTotals(Database &db, const std::vector<AccountTotals> &totals)
{
    for (const AccountTotals &t : totals) {
        // An account whose additions are both zero gets no UPDATE and no event.
        if (t.addDebit.isZero() && t.addCredit.isZero())
            continue;
        // New totals are the row read in resolveTotals plus the group's sums. Example: DEBIT 500
        // and CREDIT 200 with additions of 100 and 30 give DEBIT 600, CREDIT 230 and SOLDE 370.
        const Money debit = t.account.debit + t.addDebit;
        const Money credit = t.account.credit + t.addCredit;
        db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET DEBIT = ?, CREDIT = ?, SOLDE = ? WHERE NUM_SERIE = ?"),
                {debit.toDouble(), credit.toDouble(), (debit - credit).toDouble(), t.account.serial});
        db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification Ncompte"), QStringLiteral("NCOMPTE"),
                       t.account.number);
    }
}

// The party a client account belongs to: the client row when there is one, otherwise the
// account's own labels.
ClientParty partyByAccount(Database &db, const QString &account)
{
    // When several clients share the account, the one with the lowest NUM_CLIENT is taken.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_CLIENT, NUM_COMPTE, NOM, PRENOM FROM clients.CLIENTS"
                                         " WHERE NUM_COMPTE = ? COLLATE FR ORDER BY NUM_CLIENT LIMIT 1"),
                          {account.trimmed()});
    if (q.next())
        return {q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString(), q.value(3).toString()};
    // Releases this query before findAccount runs its own.
    q.finish();
    if (const std::optional<Account> a = findAccount(db, account))
        return {a->clientNumber, a->number, a->lib1, a->lib2};
    // Neither a client nor an account row: client number 0, the trimmed account and no names.
    return {0, account.trimmed(), QString(), QString()};
}

Account requireAccount(Database &db, const QString &number)
{
    std::optional<Account> a = findAccount(db, number);
    if (!a)
        throw refusal(unknownAccountMessage(number.trimmed()));
    return *a;
}

QString requireFirmAccount(Database &db, FirmAccount which)
{
    const QString number = firmAccountNumber(db, which);
    // An empty number means the account is not set in the accounting parameters; the refusal names
    // it by its label.
    if (number.isEmpty())
        throw refusal(QStringLiteral("Le compte « %1 » n'est pas défini dans les paramètres comptables.")
                          .arg(firmAccountLabel(which)));
    return number;
}

struct Company {
    QString code;
    QString label;
    QString account;            // C1
    QString commissionAccount;  // C2
};

std::optional<Company> findCompany(Database &db, const QString &code)
{
    // A blank code is treated as unknown without querying CIES.
    if (code.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2 FROM codes_cab.CIES"
                                         " WHERE CODE = ? COLLATE FR"),
                          {code.trimmed()});
    if (!q.next())
        return std::nullopt;
    return Company{q.value(0).toString(), q.value(1).toString(), q.value(2).toString().trimmed(),
                   q.value(3).toString().trimmed()};
}

// The open receipt as the postings read it.
struct Receipt {
    // Fields read by findReceipt from COMPTA; the letters after the money fields are the parts
    // splitLines balances, T being C + Q + D + P.
    int number = 0;
    QString account;
    QString company;
    QString code;
    QString label;
    QString lib1;
    QString lib2;
    QString policy;
    QString situation;
    // True when VALIDE holds the Yes letter; markReceiptSplit sets it, and the split routines
    // refuse a receipt that has it.
    bool split = false;
    Money total;        // T, TOT_DEBIT
    Money premium;      // C, TOTAL_CIE
    Money commission;   // K, CIO_TOT
    Money receiptFees;  // Q, FRAIS_QIT
    Money fileFees;     // D, FRAIS_CBT
    Money pollicitation;  // P, MONTANT_POLLICITATION
    // What the client still owes; writeOffOf chooses loss or profit from its sign.
    Money remaining;    // NET_CLIENT
};

std::optional<Receipt> findReceipt(Database &db, int number)
{
    // The values are read back by position, so this column order and the assignments below must
    // change together.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, CIE, CODE, LIB, LIB1, LIB2, NUM_POLICE, SITUATION, VALIDE,"
                                         " TOT_DEBIT, TOTAL_CIE, CIO_TOT, FRAIS_QIT, FRAIS_CBT, MONTANT_POLLICITATION,"
                                         " NET_CLIENT FROM compta.COMPTA WHERE NUM_SERIE = ?"),
                          {number});
    if (!q.next())
        return std::nullopt;
    Receipt r;
    r.number = number;
    r.account = q.value(0).toString().trimmed();
    r.company = q.value(1).toString().trimmed();
    r.code = q.value(2).toString();
    r.label = q.value(3).toString();
    r.lib1 = q.value(4).toString();
    r.lib2 = q.value(5).toString();
    r.policy = q.value(6).toString();
    r.situation = q.value(7).toString().trimmed();
    r.split = isLetter(q.value(8).toString(), Yes);
    r.total = moneyOf(q.value(9));
    r.premium = moneyOf(q.value(10));
    r.commission = moneyOf(q.value(11));
    r.receiptFees = moneyOf(q.value(12));
    r.fileFees = moneyOf(q.value(13));
    r.pollicitation = moneyOf(q.value(14));
    r.remaining = moneyOf(q.value(15));
    return r;
}

Receipt requireReceipt(Database &db, int number)
{
    std::optional<Receipt> r = findReceipt(db, number);
    if (!r)
        throw refusal(QStringLiteral("La quittance n° %1 est introuvable.").arg(number));
    return *r;
}

void markReceiptSplit(Database &db, int number)
{
    // Also stamps DATEVALID with the current time; postReceiptSplit and postManualSplit call it
    // only after their entry is written, in the same transaction.
    db.exec(QStringLiteral("UPDATE compta.COMPTA SET VALIDE = ?, DATEVALID = ? WHERE NUM_SERIE = ?"),
            {QString(Yes), store::storedDateTime(QDateTime::currentDateTime()), number});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification qit"), QStringLiteral("COMPTA"),
                   QString::number(number));
}

// Lines a to f of a receipt's split, and its pollicitation: what the client is debited
// with goes to the company, the commission and fee accounts and the pollicitation
// accounts. Refused when these parts do not add up to the client's debit.
EntryBuilder splitLines(Database &db, const Receipt &r, const QDateTime &valueDate)
{
    // The company must exist before any line is built, because its two accounts receive the
    // premium and the commission.
    const std::optional<Company> company = findCompany(db, r.company);
    if (!company)
        throw refusal(QStringLiteral("Code compagnie %1 inexistant : la quittance n° %2 ne peut être éclatée.")
                          .arg(r.company)
                          .arg(r.number));

    // Every line of the split shares these fields: the receipt number, its policy, the sales
    // journal, and a validation stamped now.
    EntryLine common;
    common.valueDate = valueDate;
    common.code = r.code;
    common.label = r.label;
    common.kind = line_kind::ReceiptSplit;
    common.means = QStringLiteral("S");
    common.journal = salesJournal();
    common.validated = Yes;
    common.validatedAt = QDateTime::currentDateTime();
    common.receipts = QString::number(r.number);
    common.policy = r.policy;
    EntryBuilder b(common);

    const QString obs = spaced(r.account, r.lib1);
    // Example with T 120, C 100, K 15, Q 12, D 8 and P 0: debit client 120, credit company 100,
    // debit company 15, credit commission account 15, credit fees 12 and 8; debits and credits
    // both total 135.
    b.debit(r.account, r.total, {r.lib1, r.lib2, company->code});
    b.credit(company->account, r.premium, {company->label, QString(), obs});
    b.debit(company->account, r.commission, {company->label, QString(), obs});
    b.credit(company->commissionAccount, r.commission, {company->label, QString(), obs});
    // Fee lines are built only for non-zero fees, so a firm fee account is required only when it
    // is used.
    if (!r.receiptFees.isZero())
        b.credit(requireFirmAccount(db, FirmAccount::FraisQit), r.receiptFees,
                 {firmAccountLabel(FirmAccount::FraisQit), QString(), obs});
    if (!r.fileFees.isZero())
        b.credit(requireFirmAccount(db, FirmAccount::FraisDos), r.fileFees,
                 {firmAccountLabel(FirmAccount::FraisDos), QString(), obs});

    if (!r.pollicitation.isZero()) {
        // The policy's pollicitation code; when several POLLICITATION rows share the code, the
        // lowest NUM_SERIE is used.
        QSqlQuery q = db.exec(QStringLiteral("SELECT P.CODE_CIE, P.NUM_COMPTE, P.NUM_COMPTE_CIOS, P.CIOS"
                                             " FROM polices.POLICES X JOIN codes_cab.POLLICITATION P"
                                             " ON P.CODE = X.CODE_POLLICITATION COLLATE FR"
                                             " WHERE X.NUM_POLICE = ? COLLATE FR ORDER BY P.NUM_SERIE LIMIT 1"),
                              {r.policy});
        // Without a code the supplement has no account to credit, and the check below would fail
        // anyway.
        if (!q.next())
            throw refusal(QStringLiteral("La quittance n° %1 porte une pollicitation de %2 mais sa police n'a pas de "
                                         "code de pollicitation connu : l'écriture ne serait pas équilibrée.")
                              .arg(r.number)
                              .arg(r.pollicitation.toString()));
        const QString nom = q.value(0).toString();
        const QString account = q.value(1).toString().trimmed();
        const QString commissionAccount = q.value(2).toString().trimmed();
        const Money cios = moneyOf(q.value(3));
        const QString pollObs = QStringLiteral("POLLICITATION Quittance n° ") + QString::number(r.number);
        // Marks the line just added as unvalidated. It is called only when debit or credit
        // returned true, because a zero amount adds nothing and back() would then be another line.
        const auto unvalidated = [&b] {
            b.lines().back().validated = No;
            b.lines().back().validatedAt = QDateTime();
        };
        if (b.credit(account, r.pollicitation, {nom, QString(), pollObs}))
            unvalidated();
        // The code's commission is taken from the supplement, as a company's commission
        // is taken from its premium, so that the group still balances.
        if (cios > Money()) {
            // The share follows the sign of the supplement. Example: P 50 and CIOS 10 credit the
            // code's account 50, debit it 10 and credit the commission account 10; with P -50,
            // debit and credit flip those to the other side.
            const Money share = r.pollicitation.isNegative() ? -cios : cios;
            if (b.debit(account, share, {nom, QString(), pollObs}))
                unvalidated();
            if (b.credit(commissionAccount, share, {nom, QString(), pollObs}))
                unvalidated();
        }
    }

    // Checked after the lines are built; the builder is returned only when the parts add up. With
    // the figures above, 100 + 12 + 8 + 0 = 120 passes; a premium of 99 would give 119 and be
    // refused.
    const Money parts = r.premium + r.receiptFees + r.fileFees + r.pollicitation;
    if (parts != r.total)
        throw refusal(QStringLiteral("La quittance n° %1 ne peut être éclatée : le total client (%2) n'est pas la somme "
                                     "de ses parts (%3). Corrigez la quittance avant de la régler.")
                          .arg(r.number)
                          .arg(r.total.toString(), parts.toString()));
    return b;
}

// A deposit a refund, write-off or transfer may post: still available, and not of 0.00
// (a used one has already left the client's account; one of 0.00 has nothing to post).
DepositRecord requirePostableDeposit(Database &db, int number)
{
    // The availability check and refusal come from requireAvailableDeposit; only the zero amount
    // is checked here.
    DepositRecord d = requireAvailableDeposit(db, number);
    if (d.amount.isZero())
        throw refusal(QStringLiteral("Le montant de cet acompte est nul : il n'y a rien à passer en comptabilité."));
    return d;
}

// Any situation passes; only a missing deposit is refused.
DepositRecord requireDeposit(Database &db, int number)
{
    std::optional<DepositRecord> d = findDeposit(db, number);
    if (!d)
        throw refusal(depositNotFoundMessage());
    return *d;
}

// The new row is always available; group is its CONTREPART, and a null variant leaves that field
// empty.
int insertDeposit(Database &db, const QString &account, const QString &policy, const QDate &date, Money amount,
                  const QString &bankText, const QVariant &group)
{
    QSqlQuery q = db.exec(QStringLiteral("INSERT INTO compta.ACOMPTES (NUM_COMPTE, NUM_POLICE, DATE_REG, MONTANT,"
                                         " SITUATION, CHQ_BANQ, CONTREPART) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {account, policy, store::storedDate(date), amount.toDouble(), QString(deposit_situation::Available), bankText,
                           group});
    // The deposit's number is the row id the insert produced; the event records it.
    const int number = db.insertedId(q).toInt();
    q.finish();
    db.recordEvent(QStringLiteral("ACompta"), QStringLiteral("Insertion d'un Acompte"), QStringLiteral("ACOMPTES"),
                   QString::number(number));
    return number;
}

std::optional<AccountAnswer> askAccount(const PostingQuestions &questions, const AccountRequest &request)
{
    // Without a callback the question counts as declined, so the caller returns false.
    if (!questions.createAccount)
        return std::nullopt;
    return questions.createAccount(request);
}

}  // namespace

const QStringList &postingDatabases()
{
    // The transaction of every posting routine spans these databases, covering the clients,
    // policies and companies they read besides compta and evenements.
    static const QStringList list{Compta,
                                  QStringLiteral("codes_cab"),
                                  QStringLiteral("configuration"),
                                  QStringLiteral("polices"),
                                  QStringLiteral("clients"),
                                  Evenements};
    return list;
}

// ---------------------------------------------------------------------------------------

EntryBuilder::EntryBuilder(EntryLine common)
    : m_common(std::move(common))
{
}

bool EntryBuilder::add(const QString &account, Money debit, Money credit, const LineText &text)
{
    // A line with no amount on either side is dropped and false is returned; callers rely on that
    // return before touching lines().back().
    if (debit.isZero() && credit.isZero())
        return false;
    // Starts from the template, so journal, dates, code and label come from common unless the text
    // overrides them.
    EntryLine line = m_common;
    line.account = account.trimmed();
    line.debit = debit;
    line.credit = credit;
    line.nom = text.nom;
    line.prenom = text.prenom;
    // A null obs keeps the template's remark, while an empty but non-null one clears it.
    if (!text.obs.isNull())
        line.obs = text.obs;
    if (!text.kind.isEmpty())
        line.kind = text.kind;
    m_lines.push_back(std::move(line));
    return true;
}

bool EntryBuilder::debit(const QString &account, Money amount, const LineText &text)
{
    // A negative amount becomes the other side: debit(-20) adds a credit of 20, so the stored
    // amounts stay non-negative.
    return amount.isNegative() ? add(account, Money(), -amount, text) : add(account, amount, Money(), text);
}

bool EntryBuilder::credit(const QString &account, Money amount, const LineText &text)
{
    return amount.isNegative() ? add(account, -amount, Money(), text) : add(account, Money(), amount, text);
}

Money EntryBuilder::totalDebit() const
{
    Money sum;
    for (const EntryLine &l : m_lines)
        sum += l.debit;
    return sum;
}

Money EntryBuilder::totalCredit() const
{
    Money sum;
    for (const EntryLine &l : m_lines)
        sum += l.credit;
    return sum;
}

// Refuses before writing anything when the entry is empty, unbalanced or has a line on both sides
// or with a negative amount. It then checks closed years, resolves the accounts, inserts every
// line, updates NCOMPTE and commits its own transaction. The returned group is inheritedGroup when
// positive, otherwise the first line's serial; lines holds the serials in insertion order.
WrittenEntry writeEntry(Database &db, const EntryBuilder &entry, int inheritedGroup)
{
    requireAccountingWrite();
    if (entry.isEmpty())
        throw refusal(QStringLiteral("L'écriture n'a aucune ligne : rien n'a été enregistré."));
    // Each line must carry one side only, with no negative amount.
    for (const EntryLine &l : entry.lines())
        if (l.debit.isNegative() || l.credit.isNegative() || (!l.debit.isZero() && !l.credit.isZero()))
            throw refusal(QStringLiteral("Une ligne d'écriture porte à la fois un débit et un crédit, ou un montant "
                                         "négatif : rien n'a été enregistré."));
    if (!entry.isBalanced())
        throw refusal(QStringLiteral("Écriture déséquilibrée (débit %1, crédit %2) : rien n'a été enregistré.")
                          .arg(entry.totalDebit().toString(4), entry.totalCredit().toString(4)));

    store::Transaction tx(db, {Compta, Evenements});
    // Read under the write lock: a closing that commits meanwhile is seen.
    if (const int closed = ledger::lastClosedYear(db); closed > 0)
        for (const EntryLine &l : entry.lines())
            if (l.valueDate.isValid() && l.valueDate.date().year() <= closed)
                throw refusal(ledger::closedYearMessage(l.valueDate.date().year()));
    // The accounts are resolved before the first INSERT, so an unknown account refuses the entry
    // with nothing written.
    std::vector<AccountMovement> movements;
    movements.reserve(entry.lines().size());
    for (const EntryLine &l : entry.lines())
        movements.push_back({l.account, l.debit, l.credit});
    QHash<QString, QString> canonical;
    const std::vector<AccountTotals> totals = resolveTotals(db, movements, &canonical);

    // The user name is written as CODSAISIE on every line.
    const QString user = firm::session().currentUser.userName;
    // One timestamp for the whole entry, so all its lines share the same DATE_JOUR.
    const QVariant enteredAt = store::storedDateTime(QDateTime::currentDateTime());
    WrittenEntry written;
    // A positive inheritedGroup joins an existing group, as a split does with its payment's group;
    // otherwise the first line inserted becomes the head.
    written.group = inheritedGroup;
    for (const EntryLine &l : entry.lines()) {
        // Until the head line exists, CONTREPART is inserted as null and set just after.
        const QVariant group = written.group > 0 ? QVariant(written.group) : QVariant(QMetaType(QMetaType::Int));
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_JOUR, DATE_REGL, CODE, LIBELLE, MONTANT, DEBIT,"
                           " CREDIT, DR, NOM, PRENOM, PAYEUR, PAYEUR2, BANQCLI, BANQCAB, REGLEMT, SITUATION, REMIS,"
                           " VALIDE, DATEVALID, OBS, NSQ, NSB, CONTREPART, CODSAISIE, NUM_POLICE)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {canonical.value(store::foldForCompare(l.account)), enteredAt, store::storedDateTime(l.valueDate),
             lineText("CODE", l.code), lineText("LIBELLE", l.label), l.amount().toDouble(), l.debit.toDouble(),
             l.credit.toDouble(), l.side(), lineText("NOM", l.nom), lineText("PRENOM", l.prenom),
             lineText("PAYEUR", l.payer), lineText("PAYEUR2", l.payer2), lineText("BANQCLI", l.bankText),
             lineText("BANQCAB", l.journal), lineText("REGLEMT", l.means), lineText("SITUATION", l.kind),
             lineText("REMIS", l.remitted), lineText("VALIDE", l.validated), store::storedDateTime(l.validatedAt),
             lineText("OBS", l.obs), l.receipts.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(l.receipts),
             l.statement, group, lineText("CODSAISIE", user), lineText("NUM_POLICE", l.policy)});
        const int serial = db.insertedId(q).toInt();
        q.finish();
        // Example: the first line gets serial 5012; its CONTREPART is updated to 5012, and every
        // later line is inserted with 5012.
        if (written.group <= 0) {
            // The head line's own number names the group.
            written.group = serial;
            db.exec(QStringLiteral("UPDATE compta.PAIEMENT SET CONTREPART = ? WHERE NUM_SERIE = ?"), {serial, serial});
        }
        written.lines.push_back(serial);
        db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Insertion règlements"), QStringLiteral("PAIEMENT"),
                       QString::number(serial));
    }
    // The account totals are updated after every line is in, within the same transaction as the
    // lines.
    applyTotals(db, totals);
    tx.commit();
    return written;
}

// Moves NCOMPTE totals without writing any PAIEMENT line; an empty or unknown account refuses the
// whole batch before any update.
void addToAccountTotals(Database &db, const std::vector<AccountMovement> &movements)
{
    requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    applyTotals(db, resolveTotals(db, movements));
    tx.commit();
}

// ---------------------------------------------------------------------------------------

QString unknownFirmAccountMessage(const QString &number, const QString &label)
{
    return QStringLiteral("Attention ! Compte ") + number + QLatin1Char(' ') + label
           + QStringLiteral(" inconnu dans le Plan Comptable !\nVoulez-vous le créer ou annuler la validation ?");
}

// The first pass collects the distinct companies of the receipts, compared in French and in order
// of appearance, and refuses a receipt without a company before any question is asked.
bool prepareReceiptAccounts(Database &db, const QList<int> &receiptNumbers, CompanyAccountUse use,
                            const PostingQuestions &questions)
{
    requireAccountingWrite();
    QStringList companies;
    for (int number : receiptNumbers) {
        const Receipt r = requireReceipt(db, number);
        if (r.company.isEmpty())
            throw refusal(QStringLiteral("La quittance n° %1 n'a pas de compagnie.").arg(number));
        bool seen = false;
        for (const QString &c : companies)
            seen = seen || store::equalsFrench(c, r.company);
        if (!seen)
            companies << r.company;
    }

    // For each company, a missing CIES row is offered for creation with proposed accounts; without
    // a callback or on cancel, the function returns false and posts nothing.
    for (const QString &code : companies) {
        std::optional<Company> company = findCompany(db, code);
        if (!company) {
            if (!questions.createCompany)
                return false;
            const std::optional<CompanyAnswer> answer = questions.createCompany(
                {code, proposedCompanyAccount(code, use), proposedCommissionAccount(code)});
            if (!answer)
                return false;
            // The company is inserted in its own transaction and looked up again inside it, so one
            // created meanwhile is not inserted a second time.
            store::Transaction tx(db, {QStringLiteral("codes_cab")});
            if (!findCompany(db, code))
                db.exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE, CODE_IMPQT, NUM_COMPTE, NUM_COMPTE2)"
                                       " VALUES (?, ?, ?, ?, ?)"),
                        {code, answer->label.trimmed(), answer->impqtCode.trimmed(), answer->account.trimmed(),
                         answer->commissionAccount.trimmed()});
            tx.commit();
            // Reread, so the account numbers checked below are the ones stored.
            company = findCompany(db, code);
        }
        // The two chart accounts each company needs, with the question text for each when it is
        // missing.
        const struct {
            QString number;
            MissingAccountKind kind;
            const char *message;
            const char *what;
        } accounts[] = {
            {company->account, MissingAccountKind::Company, "Compte Comptable Compagnie inexistant !", "de compte"},
            {company->commissionAccount, MissingAccountKind::CompanyCommission, "Compte Comptable Cie Cios inexistant !",
             "de compte de commissions"},
        };
        for (const auto &a : accounts) {
            // A company without one of its account numbers is refused outright, since there is
            // nothing to create.
            if (a.number.isEmpty())
                throw refusal(QStringLiteral("La compagnie %1 n'a pas de numéro %2.").arg(company->code, QString::fromUtf8(a.what)));
            if (accountExists(db, a.number))
                continue;
            const std::optional<AccountAnswer> answer = askAccount(
                questions, {a.number, a.kind,
                            QString::fromUtf8(a.message) + QStringLiteral("\nVeuillez le créer avant de continuer."), {}});
            if (!answer)
                return false;
            createAccount(db, a.number, answer->lib1, answer->lib2);
        }
    }
    // True only when every company and each of its two accounts now exist.
    return true;
}

bool prepareFirmAccounts(Database &db, const QList<FirmAccount> &accounts, const PostingQuestions &questions)
{
    requireAccountingWrite();
    for (FirmAccount which : accounts) {
        // An account missing from the parameters is refused; one missing only from the chart is
        // offered for creation.
        const QString number = requireFirmAccount(db, which);
        if (accountExists(db, number))
            continue;
        const QString label = firmAccountLabel(which);
        const std::optional<AccountAnswer> answer = askAccount(
            questions, {number, MissingAccountKind::Firm, unknownFirmAccountMessage(number, label), label});
        if (!answer)
            return false;
        createAccount(db, number, answer->lib1, answer->lib2);
    }
    return true;
}

ClientParty clientByNumber(Database &db, int clientNumber)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, NOM, PRENOM FROM clients.CLIENTS WHERE NUM_CLIENT = ?"),
                          {clientNumber});
    if (!q.next())
        throw refusal(QStringLiteral("Client n°%1 non trouvé !").arg(clientNumber));
    QString account = q.value(0).toString().trimmed();
    // A client row with an empty NUM_COMPTE is given the number clientAccount derives from the
    // client number.
    if (account.isEmpty())
        account = clientAccount(clientNumber);
    return {clientNumber, account, q.value(1).toString(), q.value(2).toString()};
}

// ---------------------------------------------------------------------------------------

int postClientPayment(Database &db, const ClientPayment &payment)
{
    requireAccountingWrite();
    // A zero payment writes nothing, opens no transaction and returns 0.
    if (payment.amount.isZero())
        return 0;
    store::Transaction tx(db, postingDatabases());
    const ClientParty client = clientByNumber(db, payment.clientNumber);
    const Account journal = requireAccount(db, payment.journal);

    EntryLine common;
    common.code = payment.code;
    common.label = payment.label;
    common.receipts = receiptList(payment.receipts);
    common.means = payment.means;
    common.obs = payment.remark;
    common.journal = journal.number;
    common.bankText = payment.bankText;
    common.payer = payment.payer;
    common.payer2 = payment.payer2;
    common.kind = line_kind::Payment;
    common.remitted = No;
    common.valueDate = payment.paymentDate;
    EntryBuilder b(common);
    // Example of 250: debit the journal's account 250 and credit the client 250, both as payment
    // lines not yet remitted.
    b.debit(journal.number, payment.amount, {journal.lib1, journal.lib2});
    b.credit(client.account, payment.amount, {client.nom, client.prenom});
    const int group = writeEntry(db, b).group;
    tx.commit();
    return group;
}

int postReceiptSplit(Database &db, const ReceiptSplit &split)
{
    requireAccountingWrite();
    store::Transaction tx(db, postingDatabases());
    const Receipt r = requireReceipt(db, split.receiptNumber);
    // Checked inside the transaction, so two workstations cannot both split the same receipt.
    if (r.split)
        throw refusal(QStringLiteral("La quittance n° %1 a déjà été éclatée.").arg(r.number));
    EntryBuilder b = splitLines(db, r, split.paymentDate);

    const QString payer = split.payingAccount.trimmed();
    // A receipt paid from another client's account. Example: 411B pays receipt T 120 of 411A; the
    // split debits 411A 120, these lines credit 411A 120 and debit 411B 120, leaving the debt on
    // the payer.
    if (!payer.isEmpty() && !store::equalsFrench(payer, r.account)) {
        // A receipt of another client: what this client paid moves to the receipt's account.
        const LineText names{r.lib1, r.lib2, r.company};
        b.credit(r.account, r.total, names);
        b.debit(payer, r.total, names);
    }
    // The split joins the group given in split.group, when positive; the receipt is marked split
    // only after its lines are written.
    const int group = writeEntry(db, b, split.group).group;
    markReceiptSplit(db, r.number);
    tx.commit();
    return group;
}

ReceiptPayment findReceiptPayment(Database &db, int receiptNumber)
{
    // Looks for the receipt's payment: lines matching the receipt, grouped by CONTREPART and
    // DATE_REGL, keeping groups of exactly two lines; the highest group and latest date win.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CONTREPART, DATE_REGL FROM compta.PAIEMENT WHERE ")
                              + receiptMatchCondition()
                              + QStringLiteral(" GROUP BY CONTREPART, DATE_REGL HAVING COUNT(*) = 2"
                                               " ORDER BY CONTREPART DESC, DATE_REGL DESC LIMIT 1"),
                          {receiptMatchValue(receiptNumber)});
    if (!q.next())
        return {false, 0, QDateTime::currentDateTime()};
    return {true, q.value(0).toInt(), Database::fromStorage(store::dateTime("X"), q.value(1)).toDateTime()};
}

QString receiptPaymentNotFoundMessage()
{
    return QStringLiteral("Aucun réglement trouvé pour cette quittance !\nSoit parce que la quittance a déjà été eclatée, "
                          "\nSoit parce que la quittance n'a pas été réglée.");
}

int postManualSplit(Database &db, int receiptNumber, const ReceiptPayment &payment)
{
    requireAccountingWrite();
    store::Transaction tx(db, postingDatabases());
    const Receipt r = requireReceipt(db, receiptNumber);
    if (r.split)
        throw refusal(QStringLiteral("La quittance n° %1 a déjà été éclatée.").arg(r.number));
    // With a payment found, the split takes its value date and joins its group.
    const QDateTime valueDate = payment.found ? payment.valueDate : QDateTime::currentDateTime();
    const EntryBuilder b = splitLines(db, r, valueDate);
    const int group = writeEntry(db, b, payment.found ? payment.group : 0).group;
    markReceiptSplit(db, r.number);
    tx.commit();
    return group;
}

int postSettlementDifference(Database &db, const SettlementDifference &difference)
{
    requireAccountingWrite();
    if (difference.difference.isZero())
        return 0;
    store::Transaction tx(db, postingDatabases());
    const ClientParty client = clientByNumber(db, difference.clientNumber);
    // A positive difference is a profit: credit the profit account and debit the client. Example
    // -15: x is 15, the losses account is debited 15 and the client credited 15.
    const bool profit = difference.difference > Money();
    const Money x = difference.difference.abs();

    EntryLine common;
    common.code = QStringLiteral("P&P");
    common.label = profit ? QStringLiteral("PROFIT APRES POINTAGE") : QStringLiteral("PERTE APRES POINTAGE");
    common.means = QStringLiteral("S");
    common.journal = odJournal();
    common.valueDate = difference.paymentDate;
    common.bankText = difference.bankText;
    common.payer = difference.payer;
    common.payer2 = difference.payer2;
    common.remitted = No;
    EntryBuilder b(common);
    const QString obs = QStringLiteral("Client n°") + QString::number(client.number);
    if (profit) {
        const FirmAccount which = FirmAccount::ProfitExc;
        // The firm line is of the payment kind and the client line of the profit-or-loss kind.
        b.credit(requireFirmAccount(db, which), x, {firmAccountLabel(which), QString(), obs, line_kind::Payment});
        b.debit(client.account, x, {client.nom, client.prenom, QString(), line_kind::ProfitOrLoss});
    } else {
        const FirmAccount which = FirmAccount::PertesExc;
        b.debit(requireFirmAccount(db, which), x, {firmAccountLabel(which), QString(), obs, line_kind::Payment});
        b.credit(client.account, x, {client.nom, client.prenom, QString(), line_kind::ProfitOrLoss});
    }
    const int group = writeEntry(db, b, difference.group).group;
    tx.commit();
    return group;
}

WriteOff writeOffOf(Money remaining)
{
    if (remaining.isZero())
        return WriteOff::Nothing;
    // NET_CLIENT 40 still owed gives Loss; -40, overpaid, gives Profit.
    return remaining.isNegative() ? WriteOff::Profit : WriteOff::Loss;
}

QString writeOffQuestion(WriteOff kind)
{
    switch (kind) {
    case WriteOff::Loss: return QStringLiteral("Êtes-vous certains de vouloir passer cette quittance en Perte ?");
    case WriteOff::Profit: return QStringLiteral("Êtes-vous certains de vouloir passer cette quittance en Profit ?");
    case WriteOff::Nothing: break;
    }
    // Nothing has no question: an empty text.
    return {};
}

int writeOffReceipt(Database &db, int receiptNumber)
{
    requireAccountingWrite();
    store::Transaction tx(db, postingDatabases());
    const Receipt r = requireReceipt(db, receiptNumber);
    // Only an unpaid receipt or one partly covered by a deposit, and not yet split, may be written
    // off.
    const bool open = isLetter(r.situation, receipt_situation::Unpaid) || isLetter(r.situation, receipt_situation::DepositShare);
    if (!open || r.split)
        throw refusal(QStringLiteral("Seule une quittance non réglée (situation « I » ou « A ») et non éclatée peut être "
                                     "passée en perte ou profit."));
    const WriteOff kind = writeOffOf(r.remaining);
    // Nothing left to write off: no entry, the receipt is left as it is, and 0 is returned.
    if (kind == WriteOff::Nothing)
        return 0;
    const std::optional<Company> company = findCompany(db, r.company);
    if (!company)
        throw refusal(QStringLiteral("Code compagnie %1 inexistant : la quittance ne peut être passée en perte ou profit.")
                          .arg(r.company));
    const ClientParty client = partyByAccount(db, r.account);

    EntryLine common;
    common.code = QStringLiteral("P&P");
    common.label = kind == WriteOff::Loss ? QStringLiteral("PERTE APRES POINTAGE") : QStringLiteral("PROFIT APRES POINTAGE");
    common.means = QStringLiteral("S");
    common.journal = odJournal();
    common.valueDate = QDateTime::currentDateTime();
    EntryBuilder b(common);
    const QString obs = QStringLiteral("Client n°") + QString::number(client.number);
    const QString p = line_kind::Payment;
    const QString e = line_kind::ProfitOrLoss;
    const Money k = r.commission;
    if (kind == WriteOff::Loss) {
        const Money remaining = r.remaining;
        const FirmAccount which = FirmAccount::PertesExc;
        // Example of a loss with remaining 100 and commission 15: credit the company 85, credit
        // the commission account 15 and debit losses 100. A profit swaps each side, using the
        // gained amount.
        b.credit(company->account, remaining - k, {company->code, QString(), obs, p});
        b.credit(company->commissionAccount, k, {company->code, QString(), obs, p});
        b.debit(requireFirmAccount(db, which), remaining, {firmAccountLabel(which), QString(), QString(), e});
    } else {
        const Money gained = -r.remaining;
        const FirmAccount which = FirmAccount::ProfitExc;
        b.debit(company->account, gained - k, {company->code, QString(), obs, p});
        b.debit(company->commissionAccount, k, {company->code, QString(), obs, p});
        b.credit(requireFirmAccount(db, which), gained, {firmAccountLabel(which), QString(), QString(), e});
    }
    const WrittenEntry written = writeEntry(db, b);
    // The last line's serial, not the group, is stored in NUM_SERIE_PAIEMENT and returned.
    const int last = written.lines.back();
    // The receipt becomes paid and validated, with nothing left owed.
    db.exec(QStringLiteral("UPDATE compta.COMPTA SET NUM_SERIE_PAIEMENT = ?, NET_CLIENT = 0, SITUATION = ?,"
                           " VALIDE = ?, DATEVALID = ? WHERE NUM_SERIE = ?"),
            {last, QString(receipt_situation::Paid), QString(Yes), store::storedDateTime(QDateTime::currentDateTime()), r.number});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification qit"), QStringLiteral("COMPTA"),
                   QString::number(r.number));
    tx.commit();
    return last;
}

DepositPosting postNewDeposit(Database &db, const NewDeposit &deposit)
{
    requireAccountingWrite();
    // A zero amount or invalid date is refused before the transaction opens.
    if (deposit.amount.isZero())
        throw refusal(QStringLiteral("Le montant de l'acompte ne peut être nul."));
    if (!deposit.date.isValid())
        throw refusal(QStringLiteral("Date non valide"));
    store::Transaction tx(db, postingDatabases());
    const ClientParty client = clientByNumber(db, deposit.clientNumber);
    const Account journal = requireAccount(db, deposit.journal);

    EntryLine common;
    common.code = QStringLiteral("ACC");
    common.label = QStringLiteral("ACOMPTE CLIENT");
    common.valueDate = deposit.date.startOfDay();
    common.bankText = deposit.bankText;
    common.payer = client.nom;
    common.journal = journal.number;
    common.means = QStringLiteral("B");
    common.kind = line_kind::Payment;
    common.remitted = No;
    common.policy = deposit.policy;
    EntryBuilder b(common);
    // Credits the client and debits the journal's account; the deposit row then records this
    // entry's group as its CONTREPART.
    b.credit(client.account, deposit.amount, {client.nom, client.prenom});
    b.debit(journal.number, deposit.amount, {journal.lib1, journal.lib2});
    const int group = writeEntry(db, b).group;
    const int number = insertDeposit(db, client.account, deposit.policy, deposit.date, deposit.amount, deposit.bankText,
                                     group);
    tx.commit();
    return {number, group};
}

QString depositBank(Database &db, int depositNumber)
{
    const DepositRecord d = requireDeposit(db, depositNumber);
    // A deposit with no group, as one recorded from an excess payment, has no bank.
    if (d.group <= 0)
        return {};
    // Reads the bank from the group's head line; every line of a new deposit's entry carries the
    // journal in BANQCAB.
    return db.scalar(QStringLiteral("SELECT BANQCAB FROM compta.PAIEMENT WHERE NUM_SERIE = ?"), {d.group})
        .toString()
        .trimmed();
}

int refundDeposit(Database &db, int depositNumber, const QString &bank)
{
    requireAccountingWrite();
    store::Transaction tx(db, postingDatabases());
    const DepositRecord d = requirePostableDeposit(db, depositNumber);
    const Account b = requireAccount(db, bank);
    const ClientParty client = partyByAccount(db, d.account);

    EntryLine common;
    common.code = QStringLiteral("RACC");
    common.label = QStringLiteral("REMBOURSEMENT ACOMPTE CLIENT");
    common.valueDate = QDateTime::currentDateTime();
    common.payer = client.nom;
    common.journal = b.number;
    common.means = QStringLiteral("B");
    common.kind = line_kind::Deposit;
    common.remitted = No;
    EntryBuilder entry(common);
    // Debits the client and credits the bank; the deposit is marked used after the entry is
    // written, so a concurrent use refuses the whole refund.
    entry.debit(d.account, d.amount, {client.nom, client.prenom});
    entry.credit(b.number, d.amount, {b.lib1, b.lib2});
    const int group = writeEntry(db, entry).group;
    markDepositUsed(db, d.number);
    tx.commit();
    return group;
}

int writeOffDeposit(Database &db, int depositNumber)
{
    requireAccountingWrite();
    store::Transaction tx(db, postingDatabases());
    const DepositRecord d = requirePostableDeposit(db, depositNumber);
    // A positive deposit goes to the profit account, any other amount to losses; the account must
    // exist in the chart.
    const Account e =
        requireAccount(db, requireFirmAccount(db, d.amount > Money() ? FirmAccount::ProfitExc : FirmAccount::PertesExc));
    const ClientParty client = partyByAccount(db, d.account);

    EntryLine common;
    common.code = QStringLiteral("P&P");
    common.label = QStringLiteral("P&P ACOMPTE CLIENT");
    common.valueDate = QDateTime::currentDateTime();
    common.payer = client.nom;
    common.journal = odJournal();
    common.means = QStringLiteral("B");
    common.kind = line_kind::Deposit;
    common.remitted = No;
    EntryBuilder b(common);
    b.debit(d.account, d.amount, {client.nom, client.prenom});
    b.credit(e.number, d.amount, {e.lib1, e.lib2});
    const int group = writeEntry(db, b).group;
    markDepositUsed(db, d.number);
    tx.commit();
    return group;
}

int transferDeposit(Database &db, int depositNumber, int targetClientNumber)
{
    requireAccountingWrite();
    store::Transaction tx(db, postingDatabases());
    const DepositRecord d = requireDeposit(db, depositNumber);
    // A negative deposit is refused first, with its own message; the next line then refuses a used
    // deposit or one of 0.00.
    if (d.amount.isNegative())
        throw refusal(QStringLiteral("Acompte négatif, transfert impossible !"));
    requirePostableDeposit(db, depositNumber);
    const ClientParty target = clientByNumber(db, targetClientNumber);
    const ClientParty source = partyByAccount(db, d.account);

    EntryLine common;
    common.code = QStringLiteral("EOD");
    common.label = QStringLiteral("TRANSFERT ACOMPTE");
    common.valueDate = QDateTime::currentDateTime();
    common.payer = source.nom;
    common.journal = odJournal();
    common.means = QStringLiteral("S");
    common.kind = line_kind::Deposit;
    common.remitted = No;
    EntryBuilder b(common);
    // Moves the amount from the source client's account to the target's, then marks the old
    // deposit used and creates a new available one on the target with the same policy, date,
    // amount and bank text, linked to this entry's group. Returns the new deposit's number.
    b.debit(d.account, d.amount, {source.nom, source.prenom});
    b.credit(target.account, d.amount, {target.nom, target.prenom});
    const int group = writeEntry(db, b).group;
    markDepositUsed(db, d.number);
    const int number = insertDeposit(db, target.account, d.policy, d.date, d.amount, d.bankText, group);
    tx.commit();
    return number;
}

int recordExcessDeposit(Database &db, const QString &clientAccountNumber, const QDate &date, Money amount,
                        const QString &bankText)
{
    requireAccountingWrite();
    // Zero and negative amounts are refused; the deposit is recorded without an entry and with no
    // CONTREPART.
    if (amount <= Money())
        throw refusal(QStringLiteral("Le montant d'un acompte né d'un règlement doit être positif."));
    store::Transaction tx(db, {Compta, Evenements});
    const int number = insertDeposit(db, clientAccountNumber.trimmed(), QString(), date, amount, bankText,
                                     QVariant(QMetaType(QMetaType::Int)));
    tx.commit();
    return number;
}

}  // namespace receipts
