/*
 * Changes the company list (codes_cab.CIES) and carries each change to the chart of accounts, the
 * lines, their archives and every table that stores a company code. Each public function checks
 * that accounting writes are allowed, validates the typed value and opens one Transaction over the
 * databases it touches. It then reads the company, makes every check before its first write,
 * writes, records an event and commits. The code fields come from the catalogue, so a new table
 * with a company code is reached without changes here. The term runs are rewritten only after the
 * main commit.
 */
#include "ledger/CompanyAccounts.h"

#include "receipts/Accounts.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/TermRunDatabases.h"

#include <QSqlQuery>

namespace ledger {

using store::refusal;

namespace {

// Database aliases, used both in the transaction lists and as qualifiers in the SQL.
const QString Compta = QStringLiteral("compta");
const QString ArchiveCompta = QStringLiteral("archive_compta");
const QString CodesCab = QStringLiteral("codes_cab");
const QString Evenements = QStringLiteral("evenements");

// A CIES row with each value trimmed. code keeps the stored spelling, which later WHERE clauses
// match.
struct Company {
    QString code;
    QString label;
    QString account;
    QString account2;
};

// Missing companies throw NotFound rather than Refused, so callers can tell a vanished row from a
// rejected value.
Company requireCompany(store::Database &db, const QString &code)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2 FROM codes_cab.CIES WHERE CODE = ? COLLATE FR"),
                          {code.trimmed()});
    if (!q.next())
        throw store::StoreError(store::StoreError::NotFound, QStringLiteral("La compagnie %1 n'existe plus.").arg(code.trimmed()));
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
            q.value(3).toString().trimmed()};
}

// The result is cut to 8 and then padded with "0": "401" + "ab" gives "401AB" and then "401AB000",
// while a five-letter code "ABCDE" gives "401ABCDE" with no padding.
QString padded(const QString &prefix, const QString &code)
{
    QString n = (prefix + code.trimmed().toUpper()).left(8);
    return n + QString(8 - n.size(), QLatin1Char('0'));
}

// Where a company code is stored: the text fields named after it in every table of these
// catalogue databases (a company's name, wider, is not a code).
struct CodeField {
    QString table;   // "polices.POLICES" or "qt202406.QUITERM"
    QString field;
};

// Fields are matched by name (CODE_CIE, CIE, COMPAGNIE), by text type and by a width of 10 or
// less. The alias lets the layout of one catalogue database be applied under another name, as is
// done for the term runs.
std::vector<CodeField> codeFields(const QString &catalogueDatabase, const QString &alias)
{
    std::vector<CodeField> fields;
    for (const store::TableDef *t : store::Catalogue::instance().tablesOf(catalogueDatabase)) {
        if (t->name == QLatin1String("CIES") || t->name == QLatin1String("EVENEMENTS"))
            continue;
        for (const store::FieldDef &f : t->fields)
            if ((f.name == QLatin1String("CODE_CIE") || f.name == QLatin1String("CIE") || f.name == QLatin1String("COMPAGNIE"))
                && f.type == store::FieldType::Text && f.width <= 10)
                fields.push_back({alias + QLatin1Char('.') + t->name, f.name});
    }
    return fields;
}

// The catalogue databases that hold a company code, live and archived.
QStringList codeDatabases()
{
    // quiterm_modele and evenements are left out, as is any database without a matching field.
    QStringList list;
    for (const QString &d : store::Catalogue::instance().databases())
        if (d != QLatin1String("quiterm_modele") && d != Evenements && !codeFields(d, d).empty())
            list << d;
    return list;
}

void replaceCode(store::Database &db, const std::vector<CodeField> &fields, const QString &oldCode, const QString &newCode)
{
    // This runs one UPDATE per field, and it touches only the rows that hold exactly the old code
    // under FR collation.
    for (const CodeField &f : fields)
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ? COLLATE FR").arg(f.table, f.field), {newCode, oldCode});
}

// The chart line and the lines of an account take another number, live and archived.
void renumberEverywhere(store::Database &db, const QString &oldAccount, const QString &newAccount)
{
    // An empty former number would otherwise renumber every line whose NUM_COMPTE is empty.
    if (oldAccount.isEmpty() || oldAccount == newAccount)
        return;
    // Four updates: the chart and the lines, each in both the live and the archive database.
    for (const QString &base : {Compta, ArchiveCompta})
        for (const char *table : {"NCOMPTE", "PAIEMENT"})
            db.exec(QStringLiteral("UPDATE %1.%2 SET NUM_COMPTE = ? WHERE NUM_COMPTE = ? COLLATE FR").arg(base, QLatin1String(table)),
                    {newAccount, oldAccount});
}

void labelAccounts(store::Database &db, const Company &c)
{
    // Only the live chart and the live lines are relabelled. LIB2 and PRENOM are cleared, and a
    // missing chart row is then inserted with zero totals and the label.
    for (const QString &account : {c.account, c.account2}) {
        if (account.isEmpty())
            continue;
        db.exec(QStringLiteral("UPDATE compta.NCOMPTE SET LIB1 = ?, LIB2 = '' WHERE NUM_COMPTE = ? COLLATE FR"), {c.label, account});
        db.exec(QStringLiteral("UPDATE compta.PAIEMENT SET NOM = ?, PRENOM = '' WHERE NUM_COMPTE = ? COLLATE FR"), {c.label, account});
        if (!receipts::accountExists(db, account))
            db.exec(QStringLiteral("INSERT INTO compta.NCOMPTE (NUM_COMPTE, NUM_CLIENT, LIB1, LIB2, DEBIT, CREDIT, SOLDE)"
                                   " VALUES (?, 0, ?, '', 0, 0, 0)"),
                    {account, c.label});
    }
}

// An account number the company may take: not in the chart unless it is already its own,
// and named by no other company.
void requireFreeAccount(store::Database &db, const QString &account, const Company &c)
{
    // The company's own current numbers are exempt, so company ABC may take 401ABC00 again. Any
    // other number already in the chart is refused.
    if (account.compare(c.account, Qt::CaseInsensitive) != 0 && account.compare(c.account2, Qt::CaseInsensitive) != 0
        && receipts::accountExists(db, account))
        throw refusal(QStringLiteral("Le compte %1 existe déjà dans le plan comptable : modification impossible.").arg(account));
    // Each "?1" is rewritten to "?", so the account is bound twice and then the code, in that
    // order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE FROM codes_cab.CIES WHERE (NUM_COMPTE = ?1 COLLATE FR OR NUM_COMPTE2 = ?1"
                                         " COLLATE FR) AND CODE <> ? COLLATE FR")
                              .replace(QStringLiteral("?1"), QStringLiteral("?")),
                          {account, account, c.code});
    if (q.next())
        throw refusal(QStringLiteral("Le compte %1 est déjà celui de la compagnie %2 : modification impossible.")
                          .arg(account, q.value(0).toString().trimmed()));
}

QStringList mainDatabases()
{
    // Every database that changeCompanyCode's transaction covers, each listed once.
    QStringList list = codeDatabases();
    for (const QString &d : {Compta, ArchiveCompta, CodesCab, Evenements})
        if (!list.contains(d))
            list << d;
    return list;
}

}  // namespace

QString companyAccountFor(const QString &code) { return padded(QStringLiteral("401"), code); }
QString commissionAccountFor(const QString &code) { return padded(QStringLiteral("706"), code); }

QString changeCompanyCode(store::Database &db, const QString &oldCode, const QString &typedCode)
{
    receipts::requireAccountingWrite();
    const QString code = typedCode.trimmed().toUpper();
    if (code.isEmpty())
        throw refusal(QStringLiteral("Le code de la compagnie ne peut être vide."));
    if (code.size() > 5)
        throw refusal(QStringLiteral("Le code de la compagnie fait 5 caractères au plus."));
    // The runs are listed before the main transaction opens and are rewritten after it commits.
    const QStringList runs = store::TermRunDatabases::existingRuns(db);
    QString former;
    {
        store::Transaction tx(db, mainDatabases());
        Company c = requireCompany(db, oldCode);
        former = c.code;
        // When the code is unchanged, the transaction commits with nothing written.
        if (code == c.code) {
            tx.commit();
            return code;
        }
        // Another company that already holds the new code causes the refusal.
        QSqlQuery used = db.exec(QStringLiteral("SELECT LIBELLE FROM codes_cab.CIES WHERE CODE = ? COLLATE FR AND CODE <> ? COLLATE FR"),
                                 {code, c.code});
        if (used.next())
            throw refusal(QStringLiteral("Le code %1 est déjà celui de la compagnie %2.").arg(code, used.value(0).toString().trimmed()));
        // Releases the result set before the writes that follow.
        used.finish();
        const QString account = companyAccountFor(code);
        const QString account2 = commissionAccountFor(code);
        // Both new numbers are checked before any renumbering, so a refusal on the second leaves
        // nothing written.
        requireFreeAccount(db, account, c);
        requireFreeAccount(db, account2, c);
        renumberEverywhere(db, c.account, account);
        renumberEverywhere(db, c.account2, account2);
        // An empty label takes the new code and is written to CIES and then to both accounts.
        if (c.label.isEmpty())
            c.label = code;
        db.exec(QStringLiteral("UPDATE codes_cab.CIES SET CODE = ?, LIBELLE = ?, NUM_COMPTE = ?, NUM_COMPTE2 = ? WHERE CODE = ? COLLATE FR"),
                {code, c.label, account, account2, c.code});
        c.account = account;
        c.account2 = account2;
        // Runs after c holds the new numbers. It labels the renumbered chart rows and creates
        // those that renumbering did not produce, for instance when the company had no account
        // before.
        labelAccounts(db, c);
        // Here former and c.code are the same stored code. Every code field that holds it, in
        // every code database, gets the new code.
        for (const QString &d : codeDatabases())
            replaceCode(db, codeFields(d, d), former, code);
        db.recordEvent(QStringLiteral("Compagnies"), QStringLiteral("Code compagnie %1 remplacé par %2").arg(former, code),
                       QStringLiteral("CIES"), code);
        tx.commit();
    }
    // Each run gets its own transaction and uses the field layout of the template catalogue under
    // the run's alias. A failure here leaves the main change committed.
    for (const QString &run : runs) {
        store::Transaction tx(db, {run});
        replaceCode(db, codeFields(store::TermRunDatabases::TemplateDatabase, run), former, code);
        tx.commit();
    }
    return code;
}

QString changeCompanyAccount(store::Database &db, const QString &code, bool second, const QString &typedAccount)
{
    receipts::requireAccountingWrite();
    const QString account = typedAccount.trimmed().toUpper();
    if (account.isEmpty())
        throw refusal(QStringLiteral("Le numéro de compte ne peut être vide."));
    if (account.size() > 8)
        throw refusal(QStringLiteral("Le N° de Compte doit faire 8 caractéres maximum"));
    store::Transaction tx(db, {Compta, ArchiveCompta, CodesCab, Evenements});
    Company c = requireCompany(db, code);
    // When second is true the change targets NUM_COMPTE2, the commission account; otherwise it
    // targets NUM_COMPTE.
    const QString former = second ? c.account2 : c.account;
    // The comparison ignores case, so typing "401abc00" over "401ABC00" commits nothing and
    // returns the stored number.
    if (account.compare(former, Qt::CaseInsensitive) == 0) {
        tx.commit();
        return former;
    }
    requireFreeAccount(db, account, c);
    renumberEverywhere(db, former, account);
    // The column name is one of two literals and never the caller's text.
    db.exec(QStringLiteral("UPDATE codes_cab.CIES SET %1 = ? WHERE CODE = ? COLLATE FR")
                .arg(second ? QStringLiteral("NUM_COMPTE2") : QStringLiteral("NUM_COMPTE")),
            {account, c.code});
    (second ? c.account2 : c.account) = account;
    // The new number gets the company label; it is inserted in the chart when renumbering left no
    // row for it, e.g. when the former number was empty.
    labelAccounts(db, c);
    db.recordEvent(QStringLiteral("Compagnies"), QStringLiteral("Compte %1 de la compagnie %2 remplacé par %3").arg(former, c.code, account),
                   QStringLiteral("CIES"), c.code);
    tx.commit();
    return account;
}

void changeCompanyLabel(store::Database &db, const QString &code, const QString &label)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {Compta, CodesCab, Evenements});
    Company c = requireCompany(db, code);
    // The label is trimmed and may end up empty. Only the live chart and the live lines take it,
    // so archive_compta is not in the transaction.
    c.label = label.trimmed();
    db.exec(QStringLiteral("UPDATE codes_cab.CIES SET LIBELLE = ? WHERE CODE = ? COLLATE FR"), {c.label, c.code});
    labelAccounts(db, c);
    tx.commit();
}

void storeCompanyDetail(store::Database &db, const QString &code, const QString &field, const QString &value)
{
    receipts::requireAccountingWrite();
    // The field is mapped onto one of two fixed columns, and any other name is refused before the
    // transaction opens.
    const QString column = field == QLatin1String("CODE_IMPQT") ? QStringLiteral("CODE_IMPQT")
                           : field == QLatin1String("NUM_COURTIER") ? QStringLiteral("NUM_COURTIER")
                                                                     : QString();
    if (column.isEmpty())
        throw refusal(QStringLiteral("Champ inconnu : %1").arg(field));
    store::Transaction tx(db, {CodesCab});
    const Company c = requireCompany(db, code);
    // The value is trimmed and cut to 10 characters for CODE_IMPQT or 20 for NUM_COURTIER.
    db.exec(QStringLiteral("UPDATE codes_cab.CIES SET %1 = ? WHERE CODE = ? COLLATE FR").arg(column),
            {value.trimmed().left(column == QLatin1String("CODE_IMPQT") ? 10 : 20), c.code});
    tx.commit();
}

void addCompany(store::Database &db, const QString &typedCode, const QString &label)
{
    receipts::requireAccountingWrite();
    const QString code = typedCode.trimmed().toUpper();
    if (code.isEmpty())
        throw refusal(QStringLiteral("Le code de la compagnie ne peut être vide."));
    if (code.size() > 5)
        throw refusal(QStringLiteral("Le code de la compagnie fait 5 caractères au plus."));
    store::Transaction tx(db, {Compta, CodesCab, Evenements});
    QSqlQuery used = db.exec(QStringLiteral("SELECT LIBELLE FROM codes_cab.CIES WHERE CODE = ? COLLATE FR"), {code});
    if (used.next())
        throw refusal(QStringLiteral("Le code %1 est déjà celui de la compagnie %2.").arg(code, used.value(0).toString().trimmed()));
    used.finish();
    // An empty or blank label takes the code, and both account numbers are derived from the code.
    Company c{code, label.trimmed().isEmpty() ? code : label.trimmed(), companyAccountFor(code), commissionAccountFor(code)};
    // The Company passed in has no accounts, so no number is exempt: either derived account
    // already in the chart causes a refusal.
    requireFreeAccount(db, c.account, {code, {}, {}, {}});
    requireFreeAccount(db, c.account2, {code, {}, {}, {}});
    db.exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2) VALUES (?, ?, ?, ?)"),
            {c.code, c.label, c.account, c.account2});
    // Relabels any live lines that already carry these numbers and then inserts both chart rows,
    // which the checks above guarantee are absent.
    labelAccounts(db, c);
    db.recordEvent(QStringLiteral("Compagnies"), QStringLiteral("Nouvelle compagnie %1").arg(code), QStringLiteral("CIES"), code);
    tx.commit();
}

void deleteCompany(store::Database &db, const QString &code)
{
    receipts::requireAccountingWrite();
    store::Transaction tx(db, {Compta, CodesCab, QStringLiteral("polices"), Evenements});
    const Company c = requireCompany(db, code);
    // Each query counts the company's uses in one table, and the first count above zero refuses
    // with what uses it.
    const std::pair<const char *, const char *> uses[] = {
        {"SELECT COUNT(*) FROM polices.POLICES WHERE COMPAGNIE = ? COLLATE FR", "une police"},
        {"SELECT COUNT(*) FROM compta.COMPTA WHERE CIE = ? COLLATE FR", "une quittance"},
        {"SELECT COUNT(*) FROM codes_cab.PRODUITS WHERE CODE_CIE = ? COLLATE FR", "un produit"},
    };
    for (const auto &[sql, what] : uses)
        if (db.scalar(QString::fromUtf8(sql), {c.code}).toInt() > 0)
            throw refusal(QStringLiteral("Suppression impossible : la compagnie %1 est utilisée par %2.").arg(c.code, QString::fromUtf8(what)));
    // Empty accounts are skipped. Only live lines are counted, so archived lines do not block the
    // deletion.
    for (const QString &account : {c.account, c.account2})
        if (!account.isEmpty()
            && db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE NUM_COMPTE = ? COLLATE FR"), {account}).toInt() > 0)
            throw refusal(QStringLiteral("Suppression impossible : le compte %1 de la compagnie a des écritures.").arg(account));
    // Only the CIES row is removed, and both accounts stay in the chart.
    db.exec(QStringLiteral("DELETE FROM codes_cab.CIES WHERE CODE = ? COLLATE FR"), {c.code});
    db.recordEvent(QStringLiteral("Compagnies"), QStringLiteral("Suppression de la compagnie %1").arg(c.code), QStringLiteral("CIES"), c.code);
    tx.commit();
}

QString pendingCodeQuestion()
{
    return QStringLiteral("Attention ! Vous venez de modifier le code de la compagnie !\n"
                          "Etes-vous sûr de ne pas vouloir vérifier les nouveaux libellés \n"
                          "et numéros de comptes qui ont été attribués ?");
}

QString editingEnabledMessage() { return QStringLiteral("Vous pouvez maintenant insérer/supprimer/modifier une compagnie."); }

}  // namespace ledger
