/*
 * Maintains the compta.NCOMPTE chart. It validates and completes typed numbers, creates,
 * renumbers, relabels and deletes accounts, recomputes stored totals from PAIEMENT lines, and
 * reads or sets the posting parameters in configuration.NUM_COMPTE. Every write first requires
 * accounting write rights and then works inside a Transaction over the databases it touches.
 * Inside that transaction it re-reads the account and records an evenements entry before
 * committing. An account may be renumbered or deleted only with a zero balance, no lines and no
 * reference from the tables that references() lists.
 */
#include "ledger/ChartOfAccounts.h"

#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QSqlQuery>

namespace ledger {

using store::Money;
using store::refusal;

namespace {

const QString Compta = QStringLiteral("compta");
const QString Evenements = QStringLiteral("evenements");

// Where an account number is named outside the lines: who names it, and the statement
// that finds it (one bound value, the number).
struct Reference {
    // Shown after "est utilisé par" in the refusal message.
    const char *who;
    QStringList databases;
    // Uses ?1 where the number appears more than once; namedBy rewrites those marks before
    // binding.
    const char *sql;
};

const std::vector<Reference> &references()
{
    // Built once; the order decides which user is named when several refer to the same account.
    static const std::vector<Reference> list{
        {"un client", {QStringLiteral("clients")},
         "SELECT 1 FROM clients.CLIENTS WHERE NUM_COMPTE = ? COLLATE FR"},
        {"une police", {QStringLiteral("polices")},
         "SELECT 1 FROM polices.POLICES WHERE NUM_COMPTE = ? COLLATE FR"},
        {"une compagnie", {QStringLiteral("codes_cab")},
         "SELECT 1 FROM codes_cab.CIES WHERE NUM_COMPTE = ?1 COLLATE FR OR NUM_COMPTE2 = ?1 COLLATE FR"},
        {"un journal", {Compta}, "SELECT 1 FROM compta.JOURNAL_BANQUE WHERE NUM_COMPTE = ? COLLATE FR"},
        {"un paramètre de comptabilisation", {QStringLiteral("configuration")},
         "SELECT 1 FROM configuration.NUM_COMPTE WHERE ACHATQIT = ?1 COLLATE FR OR VENTEQIT = ?1 COLLATE FR"
         " OR FRAISQIT = ?1 COLLATE FR OR FRAISDOS = ?1 COLLATE FR OR HONORAIRES = ?1 COLLATE FR"
         " OR TVACOLLECTE = ?1 COLLATE FR OR PERTESEXC = ?1 COLLATE FR OR PROFITEXC = ?1 COLLATE FR"},
        {"le compte de caisse", {QStringLiteral("configuration")},
         "SELECT 1 FROM configuration.Configuration WHERE COMPTE_CAISSE = ? COLLATE FR"},
    };
    return list;
}

// Who names the account outside the lines; empty when nobody does.
QString namedBy(store::Database &db, const QString &number)
{
    for (const Reference &r : references()) {
        QString sql = QString::fromUtf8(r.sql);
        // One value, bound as often as the statement names it.
        const int uses = int(sql.count(QStringLiteral("?1")));
        QVariantList values;
        // Example: the companies statement names ?1 twice, so it becomes two plain "?" both bound
        // to the number; a statement with a single "?" gets one value.
        if (uses > 0) {
            sql.replace(QStringLiteral("?1"), QStringLiteral("?"));
            for (int i = 0; i < uses; ++i)
                values << number;
        } else {
            values << number;
        }
        // One row is enough to name a user, so each query stops at its first match.
        QSqlQuery q = db.exec(sql + QStringLiteral(" LIMIT 1"), values);
        if (q.next())
            return QString::fromUtf8(r.who);
    }
    return {};
}

int lineCount(store::Database &db, const QString &number)
{
    // The COLLATE FR comparison matches lines the way the reference lookups match their columns.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE NUM_COMPTE = ? COLLATE FR"), {number})
        .toInt();
}

// The stored account, re-read inside the event's transaction.
receipts::Account requireChartAccount(store::Database &db, const QString &number)
{
    std::optional<receipts::Account> a = receipts::findAccount(db, number);
    if (!a)
        throw store::StoreError(store::StoreError::NotFound,
                                QStringLiteral("Le compte %1 n'existe plus dans le plan comptable.").arg(number.trimmed()));
    return *a;
}

// Lines and references keep an account where it is.
void requireUnused(store::Database &db, const receipts::Account &a, const QString &action)
{
    // Lines are checked before references, so an account with both is refused for its lines.
    if (const int lines = lineCount(db, a.number); lines > 0)
        throw refusal(QStringLiteral("%1 impossible : le compte %2 a %3 écriture(s).").arg(action, a.number).arg(lines));
    if (const QString who = namedBy(db, a.number); !who.isEmpty())
        throw refusal(QStringLiteral("%1 impossible : le compte %2 est utilisé par %3.").arg(action, a.number, who));
}

const QStringList &allDatabases()
{
    // Every database whose tables a renumber or a delete reads, plus evenements for the journal
    // entry.
    static const QStringList list{Compta, Evenements, QStringLiteral("clients"), QStringLiteral("polices"),
                                  QStringLiteral("codes_cab"), QStringLiteral("configuration")};
    return list;
}

// The checks of a typed number and its prefix question; the completed number, or empty
// when the question was declined.
QString acceptedNumber(const QString &typed, NumberUse use, const Confirm &confirm)
{
    // Format errors are refused outright. The prefix question comes only after them, and a
    // declined question returns an empty text rather than throwing.
    if (const QString e = accountNumberError(typed, use); !e.isEmpty())
        throw refusal(e);
    // A null confirm counts as a refusal, so a caller without a dialog cannot take a 401, 411, 51,
    // 622 or 706 number.
    if (const QString q = prefixQuestion(typed); !q.isEmpty() && !(confirm && confirm(q)))
        return {};
    return completedAccountNumber(typed);
}

}  // namespace

QString completedAccountNumber(const QString &typed)
{
    // Example: " 411ab " becomes "411AB000", while an eight-character number is returned
    // unchanged.
    QString n = typed.trimmed().toUpper();
    if (n.size() < 8)
        n += QString(8 - n.size(), QLatin1Char('0'));
    return n;
}

QString accountNumberError(const QString &typed, NumberUse use)
{
    const QString n = typed.trimmed().toUpper();
    // Lengths are counted after trimming: "12" is refused and "123" passes.
    if (n.size() <= 2)
        return QStringLiteral("Le N° de Compte saisi doit contenir au moins 3 chiffres ou caractéres");
    if (n.size() > 8)
        return QStringLiteral("Le N° de Compte doit faire 8 caractéres maximum");
    // 530 is refused for every use; CIE and CIO only on renumbering.
    if (n.startsWith(QLatin1String("530")))
        return QStringLiteral("Le N° de compte ne doit pas commencer par 530 !");
    if (use == NumberUse::Renumbering) {
        if (n.startsWith(QLatin1String("CIE")))
            return QStringLiteral("Le N° de compte ne doit pas commencer par CIE !");
        if (n.startsWith(QLatin1String("CIO")))
            return QStringLiteral("Le N° de compte ne doit pas commencer par CIO !");
    }
    return {};
}

QString prefixQuestion(const QString &typed)
{
    static const std::pair<const char *, const char *> prefixes[] = {
        {"401", "(Comptes Compagnies normalement crées automatiquement)"},
        {"411", "(Comptes Clients normalement crées automatiquement)"},
        {"51", "(Comptes Financiers normalement crées automatiquement)"},
        {"622", "(Comptes Vendeurs normalement crées automatiquement)"},
        {"706", "(Comptes Commissions Cies normalement crées automatiquement)"},
    };
    const QString n = typed.trimmed().toUpper();
    for (const auto &[prefix, kind] : prefixes)
        if (n.startsWith(QLatin1String(prefix)))
            return QStringLiteral("Vous allez créer un compte commencant par ") + QLatin1String(prefix) + QLatin1Char('\n')
                   + QString::fromUtf8(kind) + QStringLiteral(" Continuer ?");
    return {};
}

QString accountUsedMessage(const QString &lib1, const QString &lib2)
{
    return QStringLiteral("N° de Compte déjà utilisé par \n") + lib1.trimmed() + QLatin1Char('\n') + lib2.trimmed();
}

QString createChartAccount(store::Database &db, const QString &typed, const Confirm &confirm)
{
    // Rights are checked before the number, so a user without them never sees the prefix question.
    receipts::requireAccountingWrite();
    const QString number = acceptedNumber(typed, NumberUse::Creation, confirm);
    if (number.isEmpty())
        return {};
    store::Transaction tx(db, {Compta, Evenements});
    // The lookup runs inside the transaction, so a number created meanwhile by another workstation
    // is refused.
    if (const std::optional<receipts::Account> used = receipts::findAccount(db, number))
        throw refusal(accountUsedMessage(used->lib1, used->lib2));
    receipts::createAccount(db, number, QString(), QString());
    tx.commit();
    return number;
}

QString renumberBalanceMessage()
{
    return QStringLiteral("Modification du N° de Compte impossible !\nLe Solde n'est pas nul");
}

QString renumberAccount(store::Database &db, const QString &current, const QString &typed, const Confirm &confirm)
{
    receipts::requireAccountingWrite();
    {
        // This early check refuses a nonzero balance before any question is asked. It is repeated
        // once the transaction is open, because the balance may change in between.
        const receipts::Account a = requireChartAccount(db, current);
        if (!a.balance().isZero())
            throw refusal(renumberBalanceMessage());
    }
    const QString number = acceptedNumber(typed, NumberUse::Renumbering, confirm);
    if (number.isEmpty())
        return {};
    store::Transaction tx(db, allDatabases());
    const receipts::Account a = requireChartAccount(db, current);
    if (!a.balance().isZero())
        throw refusal(renumberBalanceMessage());
    // Typing the current number back, for example "411ab" for 411AB000, changes nothing and
    // returns it.
    if (number == a.number) {
        tx.commit();
        return number;
    }
    // A hit on the account's own serial is not a clash.
    if (const std::optional<receipts::Account> used = receipts::findAccount(db, number); used && used->serial != a.serial)
        throw refusal(accountUsedMessage(used->lib1, used->lib2));
    // Lines and references are looked up under the old number, the one they would still carry.
    requireUnused(db, a, QStringLiteral("Modification du N° de Compte"));
    // The row is updated by serial, so the row is found whatever its stored number looks like.
    db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET NUM_COMPTE = ? WHERE NUM_SERIE = ?"), {number, a.serial});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Renumérotation Ncompte %1 -> %2").arg(a.number, number),
                   QStringLiteral("NCOMPTE"), number);
    tx.commit();
    return number;
}

QString deleteBalanceMessage() { return QStringLiteral("Suppression impossible ! Le solde n'est pas nul !"); }
QString deletedMessage() { return QStringLiteral("Suppression effectuée"); }

void deleteChartAccount(store::Database &db, const QString &number)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, allDatabases());
    const receipts::Account a = requireChartAccount(db, number);
    // The balance is checked before lines and references, so a nonzero balance gives its own
    // message first.
    if (!a.balance().isZero())
        throw refusal(deleteBalanceMessage());
    requireUnused(db, a, QStringLiteral("Suppression"));
    db.exec(QStringLiteral("DELETE FROM compta.NCOMPTE WHERE NUM_SERIE = ?"), {a.serial});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Suppression Ncompte"), QStringLiteral("NCOMPTE"), a.number);
    tx.commit();
}

void storeAccountLabels(store::Database &db, const QString &number, const QString &lib1, const QString &lib2)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    const receipts::Account a = requireChartAccount(db, number);
    // Labels are stored trimmed, upper-cased and cut to 60 characters.
    db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET LIB1 = ?, LIB2 = ? WHERE NUM_SERIE = ?"),
            {lib1.trimmed().toUpper().left(60), lib2.trimmed().toUpper().left(60), a.serial});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Modification Ncompte"), QStringLiteral("NCOMPTE"), a.number);
    tx.commit();
}

QString unitsSumSql(const QString &column)
{
    // Summing whole ten-thousandths as integers avoids adding floating amounts: 0.1 and 0.2 become
    // 1000 + 2000 = 3000 units. COALESCE counts a NULL amount as zero.
    return QStringLiteral("CAST(SUM(CAST(ROUND(COALESCE(%1, 0) * 10000) AS BIGINT)) AS BIGINT)").arg(column);
}

// A SUM over no row is NULL, and it reads here as zero.
Money moneyFromUnits(const QVariant &units) { return Money::fromUnits(units.isNull() ? 0 : units.toLongLong()); }

void recomputeBalances(store::Database &db)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {Compta, Evenements});
    // Every account is zeroed first because the updates below touch only accounts whose sums are
    // not both zero.
    db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET DEBIT = 0, CREDIT = 0, SOLDE = 0"));
    // Sums per account, matched to the chart without regard to case as the lines are.
    struct Sums {
        Money debit;
        Money credit;
    };
    QHash<QString, Sums> byAccount;
    auto collect = [&](const QString &sql) {
        db.forEachRow(sql, {}, [&](const QVector<QVariant> &row) {
            Sums &s = byAccount[row.at(0).toString().trimmed().toUpper()];
            s.debit += moneyFromUnits(row.at(1));
            s.credit += moneyFromUnits(row.at(2));
        });
    };
    // Lines posted on ODJOURNA itself are left out; that account's sums come from the lines of the
    // O.D. journal in the next query.
    collect(QStringLiteral("SELECT NUM_COMPTE, %1, %2 FROM compta.PAIEMENT WHERE NUM_COMPTE <> 'ODJOURNA' GROUP BY NUM_COMPTE")
                .arg(unitsSumSql(QStringLiteral("DEBIT")), unitsSumSql(QStringLiteral("CREDIT"))));
    // The O.D. journal's account carries the sums of that journal's lines.
    collect(QStringLiteral("SELECT 'ODJOURNA', %1, %2 FROM compta.PAIEMENT WHERE BANQCAB = 'ODJOURNA'")
                .arg(unitsSumSql(QStringLiteral("DEBIT")), unitsSumSql(QStringLiteral("CREDIT"))));
    // The updates are gathered while NCOMPTE is read and written only afterwards, so no UPDATE
    // runs on the table during its own read.
    std::vector<std::pair<int, Sums>> updates;
    db.forEachRow(QStringLiteral("SELECT NUM_SERIE, NUM_COMPTE FROM compta.NCOMPTE"), {}, [&](const QVector<QVariant> &row) {
        const auto it = byAccount.constFind(row.at(1).toString().trimmed().toUpper());
        // An account whose debit and credit sums are both zero keeps the zeros of the reset.
        if (it != byAccount.constEnd() && !(it->debit.isZero() && it->credit.isZero()))
            updates.push_back({row.at(0).toInt(), *it});
    });
    for (const auto &[serial, s] : updates)
        db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET DEBIT = ?, CREDIT = ?, SOLDE = ? WHERE NUM_SERIE = ?"),
                {s.debit.toDouble(), s.credit.toDouble(), (s.debit - s.credit).toDouble(), serial});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Recalcul des soldes du plan comptable"),
                   QStringLiteral("NCOMPTE"));
    tx.commit();
}

QString recomputeWarning()
{
    return QStringLiteral("Aucune écriture comptable ne doit être faite durant cette procédure\nContinuer ?");
}

QString recomputeDoneMessage() { return QStringLiteral("Recalcul terminé"); }

const std::vector<PostingParameter> &postingParameters()
{
    static const std::vector<PostingParameter> list{
        {QStringLiteral("ACHATQIT"), QStringLiteral("Achat Quittances")},
        {QStringLiteral("VENTEQIT"), QStringLiteral("Vente Quittances")},
        {QStringLiteral("FRAISQIT"), QStringLiteral("Frais Quittances")},
        {QStringLiteral("FRAISDOS"), QStringLiteral("Frais de Dossier")},
        {QStringLiteral("HONORAIRES"), QStringLiteral("Honoraires")},
        {QStringLiteral("TVACOLLECTE"), QStringLiteral("T.V.A. Collecté")},
        {QStringLiteral("PERTESEXC"), QStringLiteral("Pertes Exceptionnelles")},
        {QStringLiteral("PROFITEXC"), QStringLiteral("Profits Exceptionnelles")},
    };
    return list;
}

namespace {

// The field as the list names it: only these are ever spliced into a statement.
QString knownParameterField(const QString &field)
{
    // The comparison ignores case, but the spelling from the list is what gets spliced.
    for (const PostingParameter &p : postingParameters())
        if (p.field.compare(field, Qt::CaseInsensitive) == 0)
            return p.field;
    // Any other text is refused before it can reach a %1 in a statement.
    throw refusal(QStringLiteral("Paramètre inconnu : %1").arg(field));
}

}  // namespace

QString postingParameterAccount(store::Database &db, const QString &field)
{
    receipts::requireAccountingRead();
    // This reads the lowest-rowid row of NUM_COMPTE.
    return db.scalar(QStringLiteral("SELECT %1 FROM configuration.NUM_COMPTE ORDER BY rowid LIMIT 1").arg(knownParameterField(field)))
        .toString()
        .trimmed();
}

void setPostingParameter(store::Database &db, const QString &field, const QString &account)
{
    receipts::requireAccountingWrite();
    const QString column = knownParameterField(field);
    store::Transaction tx(db, {Compta, QStringLiteral("configuration"), Evenements});
    // The account must exist, and the chart's own number is stored rather than the typed text.
    const std::optional<receipts::Account> a = receipts::findAccount(db, account);
    if (!a)
        throw refusal(receipts::unknownAccountMessage(account.trimmed()));
    // The UPDATE has no WHERE, so it sets every row. Only when the table is empty does it insert a
    // row holding just this column.
    if (db.execCount(QStringLiteral("UPDATE configuration.NUM_COMPTE SET %1 = ?").arg(column), {a->number}) == 0)
        db.exec(QStringLiteral("INSERT INTO configuration.NUM_COMPTE (%1) VALUES (?)").arg(column), {a->number});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Paramètre %1 : compte %2").arg(column, a->number),
                   QStringLiteral("NUM_COMPTE"));
    tx.commit();
}

QString postingParameterQuestion(const QString &label, const QString &oldAccount, const QString &oldLabel,
                                 const QString &newAccount, const QString &newLabel)
{
    return QStringLiteral("Confirmez-vous le changement pour : ") + label + QStringLiteral("\nN° de compte : ") + oldAccount
           + QStringLiteral(" - \"") + oldLabel.trimmed() + QStringLiteral("\"\npar : ") + newAccount + QStringLiteral(" - \"")
           + newLabel.trimmed() + QLatin1Char('"');
}

int accountCount(store::Database &db)
{
    receipts::requireAccountingRead();
    // Counts chart rows only, whatever their balance or lines.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.NCOMPTE")).toInt();
}

QString chartCaption(int accounts)
{
    return QStringLiteral("Plan Comptable - [ %1 Compte(s) ]").arg(accounts);
}

}  // namespace ledger
