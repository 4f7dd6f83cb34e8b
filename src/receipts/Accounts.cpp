/*
 * Gathers the rules that the accounting routines share: the rights checks that throw refusals, the
 * numbering of client, company and commission accounts, NCOMPTE lookup and creation, the firm's
 * configured posting accounts, the NSQ receipt lists, and the move of a receipt from COMPTA into
 * COMPTAR. The two writes, createAccount and moveReceiptToHistory, run inside a store::Transaction
 * over the compta and evenements databases and record an event before committing. moneyOf is the
 * common reader of stored amounts, and escapeLike prepares text for LIKE patterns used with ESCAPE
 * '\'.
 */
#include "receipts/Accounts.h"

#include "firm/Session.h"
#include "store/Catalogue.h"
#include "store/Database.h"

#include <QSqlQuery>
#include <cmath>

namespace receipts {

using store::Database;
using store::Money;
using store::refusal;

namespace {

// "0" up to five characters: the part of a company account that follows its prefix.
QString paddedCompanyCode(const QString &companyCode)
{
    // Example: "ABC" gives "ABC00" and "1" gives "10000". A blank code, or one of five characters
    // or more, gives an empty string, which the callers turn into no proposal.
    const QString code = companyCode.trimmed();
    if (code.isEmpty() || code.size() >= 5)
        return {};
    return code + QString(5 - code.size(), QLatin1Char('0'));
}

// Bound date-times go to the engine as the text of their stored form.
QString dateTimeText(const QDateTime &when) { return store::storedDateTime(when).toString(); }

}  // namespace

void requireAccountingWrite()
{
    // Both checks read the user of the global session at the moment of the call, so they follow a
    // change of logged-in user.
    if (!firm::session().currentUser.canWriteAccounting())
        throw refusal(QStringLiteral("Vos droits d'accès à la comptabilité ne permettent pas cette opération."));
}

void requireAccountingRead()
{
    if (!firm::session().currentUser.canReadAccounting())
        throw refusal(QStringLiteral("Accès à la comptabilité interdit."));
}

QString clientAccount(int clientNumber)
{
    // The number is padded with zeros to at least five digits: 7 gives "41100007", while 123456
    // gives "411123456".
    return QStringLiteral("411") + QStringLiteral("%1").arg(clientNumber, 5, 10, QLatin1Char('0'));
}

QString proposedCompanyAccount(const QString &companyCode, CompanyAccountUse use)
{
    const QString rest = paddedCompanyCode(companyCode);
    if (rest.isEmpty())
        return {};
    // Any use other than Settlement, that is ManualSplit, takes "411".
    return (use == CompanyAccountUse::Settlement ? QStringLiteral("401") : QStringLiteral("411")) + rest;
}

QString proposedCommissionAccount(const QString &companyCode)
{
    const QString rest = paddedCompanyCode(companyCode);
    return rest.isEmpty() ? QString() : QStringLiteral("706") + rest;
}

bool isBankAccount(const QString &account) { return account.trimmed().startsWith(QLatin1String("512")); }
bool isCashAccount(const QString &account) { return account.trimmed().startsWith(QLatin1String("53")); }
bool isCommissionAccount(const QString &account) { return account.trimmed().startsWith(QLatin1String("706")); }

std::optional<Account> findAccount(Database &db, const QString &number)
{
    // A blank number returns nothing without a query. Otherwise the trimmed key is compared with
    // COLLATE FR, and only the first row is read.
    const QString key = number.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, NUM_COMPTE, NUM_CLIENT, LIB1, LIB2, DEBIT, CREDIT"
                                         " FROM compta.NCOMPTE WHERE NUM_COMPTE = ? COLLATE FR"),
                          {key});
    if (!q.next())
        return std::nullopt;
    Account a;
    a.serial = q.value(0).toInt();
    a.number = q.value(1).toString();
    a.clientNumber = q.value(2).toInt();
    a.lib1 = q.value(3).toString();
    a.lib2 = q.value(4).toString();
    a.debit = moneyOf(q.value(5));
    a.credit = moneyOf(q.value(6));
    return a;
}

bool accountExists(Database &db, const QString &number) { return findAccount(db, number).has_value(); }

QString unknownAccountMessage(const QString &number)
{
    return QStringLiteral("Erreur : numéro de compte ") + number + QStringLiteral(" inconnu dans la table NCompte !");
}

void createAccount(Database &db, const QString &number, const QString &lib1, const QString &lib2)
{
    requireAccountingWrite();
    const QString account = number.trimmed();
    // The checks run in this order: rights, emptiness, length, then existence. Only the last needs
    // the database, and it runs inside the transaction so that the test and the insert go
    // together. The length is that of the trimmed number.
    if (account.isEmpty())
        throw refusal(QStringLiteral("Le numéro de compte ne peut être vide."));
    if (account.size() > 8)
        throw refusal(QStringLiteral("Le numéro de compte « %1 » dépasse huit caractères.").arg(account));
    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    // A refusal thrown here leaves the function before tx.commit() is reached.
    if (accountExists(db, account))
        throw refusal(QStringLiteral("Le compte %1 existe déjà dans le plan comptable.").arg(account));
    db.exec(QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, NUM_CLIENT, LIB1, LIB2, DEBIT, CREDIT, SOLDE)"
                           " VALUES (?, 0, ?, ?, 0, 0, 0)"),
            {account, lib1.trimmed(), lib2.trimmed()});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Insertion Ncompte"), QStringLiteral("NCOMPTE"), account);
    tx.commit();
}

QString firmAccountField(FirmAccount account)
{
    switch (account) {
    case FirmAccount::FraisQit: return QStringLiteral("FRAISQIT");
    case FirmAccount::FraisDos: return QStringLiteral("FRAISDOS");
    case FirmAccount::Honoraires: return QStringLiteral("HONORAIRES");
    case FirmAccount::TvaCollecte: return QStringLiteral("TVACOLLECTE");
    case FirmAccount::PertesExc: return QStringLiteral("PERTESEXC");
    case FirmAccount::ProfitExc: return QStringLiteral("PROFITEXC");
    }
    // Reached only for a value that matches no enumerator.
    return {};
}

QString firmAccountLabel(FirmAccount account)
{
    switch (account) {
    case FirmAccount::FraisQit: return QStringLiteral("Frais de Quittance");
    case FirmAccount::FraisDos: return QStringLiteral("Frais de Dossier");
    case FirmAccount::Honoraires: return QStringLiteral("Honoraires");
    case FirmAccount::TvaCollecte: return QStringLiteral("Tva collectée");
    case FirmAccount::PertesExc: return QStringLiteral("Pertes Except.");
    case FirmAccount::ProfitExc: return QStringLiteral("Profits Except.");
    }
    return {};
}

// Reads the named field from the first row of configuration.NUM_COMPTE; a NULL becomes an empty
// string through toString, and surrounding spaces are trimmed.
QString firmAccountNumber(Database &db, FirmAccount account)
{
    // The field name comes from the switch above, never from outside.
    return db.settingScalar(QStringLiteral("SELECT %1 FROM configuration.NUM_COMPTE LIMIT 1").arg(firmAccountField(account)))
        .toString()
        .trimmed();
}

const QList<FirmAccount> &settlementFirmAccounts()
{
    // Built once, on the first call, and returned by reference. Its order, with ProfitExc before
    // PertesExc, is the order callers iterate, which differs from the enum's order.
    static const QList<FirmAccount> list{FirmAccount::FraisQit,    FirmAccount::FraisDos,  FirmAccount::Honoraires,
                                         FirmAccount::TvaCollecte, FirmAccount::ProfitExc, FirmAccount::PertesExc};
    return list;
}

const QList<FirmAccount> &writeOffFirmAccounts()
{
    static const QList<FirmAccount> list{FirmAccount::ProfitExc, FirmAccount::PertesExc};
    return list;
}

QString receiptList(const QList<int> &receiptNumbers)
{
    QStringList parts;
    parts.reserve(receiptNumbers.size());
    for (int n : receiptNumbers)
        parts << QString::number(n);
    // An empty list gives an empty text, and numbers are written without padding: {120, 121} gives
    // "120;121".
    return parts.join(QLatin1Char(';'));
}

bool coversReceipt(const QString &nsq, int receiptNumber)
{
    const QString n = QString::number(receiptNumber);
    // Parts are compared whole and untrimmed, so "12;120;1201" has no part equal to "20". An empty
    // NSQ gives one empty part, which matches no number.
    const QStringList parts = nsq.split(QLatin1Char(';'));
    for (const QString &part : parts)
        if (part == n)
            return true;
    return false;
}

QString receiptMatchCondition(const QString &column)
{
    // ";" around the list turns the four cases (alone, first, last, inside) into one.
    return QStringLiteral("(';' || %1 || ';') LIKE ?").arg(column);
}

QVariant receiptMatchValue(int receiptNumber)
{
    // With the condition's wrapping, "%;120;%" tested against ";12;120;1201;" matches. Digits and
    // ";" are not LIKE wildcards, so nothing needs escaping.
    return QStringLiteral("%;") + QString::number(receiptNumber) + QStringLiteral(";%");
}

int moveReceiptToHistory(Database &db, int receiptNumber, const std::optional<StatementPayment> &statement)
{
    requireAccountingWrite();
    // The COMPTAR columns come from the catalogue, so the copy follows the fields declared there.
    // NUM_SERIE is left out so that the insert draws a new number.
    const store::TableDef *history = store::Catalogue::instance().table(QStringLiteral("compta"), QStringLiteral("COMPTAR"));
    QStringList columns;
    QStringList sources;
    QVariantList binds;
    // Each "?" source appends its value to binds in the same pass, which keeps the bound values in
    // the order of their placeholders in the select list.
    for (const store::FieldDef &f : history->fields) {
        if (f.name == QLatin1String("NUM_SERIE"))
            continue;
        columns << f.name;
        if (statement && f.name == QLatin1String("POL1"))
            sources << QStringLiteral("MONTANT_POLLICITATION");
        else if (statement && f.name == QLatin1String("REGL_A_CIE"))
            sources << QStringLiteral("NET_CIE");
        else if (statement && f.name == QLatin1String("DAT_REG_CIE")) {
            sources << QStringLiteral("?");
            binds << dateTimeText(statement->statementDate);
        } else if (statement && f.name == QLatin1String("NSB")) {
            sources << QStringLiteral("?");
            binds << double(statement->statementNumber);
        } else if (statement && f.name == QLatin1String("HEURE")) {
            sources << QStringLiteral("?");
            binds << dateTimeText(QDateTime::currentDateTime());
        } else {
            sources << f.name;
        }
    }
    // The receipt number is bound last because its "?" is in the WHERE clause, after every "?" of
    // the select list.
    binds << receiptNumber;

    store::Transaction tx(db, {QStringLiteral("compta"), QStringLiteral("evenements")});
    // The existence check runs inside the transaction, so a missing receipt throws before any
    // insert.
    if (!db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM compta.COMPTA WHERE NUM_SERIE = ?)"), {receiptNumber})
             .toBool())
        throw refusal(QStringLiteral("La quittance n° %1 est introuvable.").arg(receiptNumber));
    QSqlQuery insert = db.exec(QStringLiteral("INSERT INTO compta.COMPTAR (%1) SELECT %2 FROM compta.COMPTA WHERE NUM_SERIE = ?")
                                   .arg(columns.join(QStringLiteral(", ")), sources.join(QStringLiteral(", "))),
                               binds);
    // The history row's number is taken from the insert before the insert is finished; it serves
    // both as the logged key and as the return value.
    const int newNumber = db.insertedId(insert).toInt();
    insert.finish();
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Insertion histo qit"), QStringLiteral("COMPTAR"),
                   QString::number(newNumber));
    // The delete comes after the copy has read the COMPTA row, and both events are recorded before
    // the single commit.
    db.exec(QStringLiteral("DELETE FROM compta.COMPTA WHERE NUM_SERIE = ?"), {receiptNumber});
    db.recordEvent(QStringLiteral("Compta"), QStringLiteral("Suppression qit"), QStringLiteral("COMPTA"),
                   QString::number(receiptNumber));
    tx.commit();
    return newNumber;
}

QString escapeLike(const QString &text)
{
    // Example: "50%_a\b" gives "50\%\_a\\b".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

Money moneyOf(const QVariant &stored)
{
    // An invalid or NULL value gives a default Money, which the header states is 0.
    if (!stored.isValid() || stored.isNull())
        return {};
    const double value = stored.toDouble();
    // A value that is not finite, or whose size exceeds 9e14, throws StoreError Engine with the
    // stored text instead of being converted.
    if (!std::isfinite(value) || std::fabs(value) > 9e14)
        throw store::StoreError(store::StoreError::Engine,
                                QStringLiteral("Montant illisible dans la table : %1").arg(stored.toString()));
    return Money::fromDouble(value);
}

}  // namespace receipts
