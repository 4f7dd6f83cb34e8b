// The demo firm: what a small demo writes into a fresh firm, that every row it writes is
// tied to the rows it names, that it is the same from one run to the next, and that it
// refuses a firm that already has clients without writing anything.

#include "admin/Demo.h"
#include "ledger/BookCheck.h"
#include "ledger/JournalExport.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/Money.h"
#include "store/PostalCodes.h"
#include "store/Schema.h"
#include "support/TestFirm.h"

#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using store::Money;

namespace {

// Demo size used by the shared firm: client numbers must run from 1 to 50, and the client counter
// must end at 50.
constexpr int Clients = 50;

// Row counts of every table the demo writes, and the counters it moves.
QMap<QString, qint64> snapshot(store::Database &db)
{
    // Each name is database.TABLE, used as written in the COUNT query.
    static const QStringList tables = {
        "clients.CLIENTS",        "clients.CONTACT",        "famille.FAMILLE",   "banques.BANQUES",
        "banques.POLICES",        "polices.POLICES",        "compta.NCOMPTE",    "codes_cab.CIES",
        "codes_cab.CONTACTS_CIES", "codes_cab.PRODUITS",    "codes_cab.FAMILLE_PRODUITS",
        "configuration.LABELS_R", "configuration.GAR_DEF_FAM_PROD",
    };
    QMap<QString, qint64> counts;
    for (const QString &t : tables)
        counts.insert(t, db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toLongLong());
    // The two counters go into the same map under their own names, so a single QMap comparison
    // covers both the row counts and the counters.
    QSqlQuery q = db.exec(QStringLiteral("SELECT MAX_NUM_CLIENT, MAX_NUM_POLICE FROM configuration.Configuration"));
    q.next();
    counts.insert(QStringLiteral("MAX_NUM_CLIENT"), q.value(0).toLongLong());
    counts.insert(QStringLiteral("MAX_NUM_POLICE"), q.value(1).toLongLong());
    return counts;
}

// Each row becomes its values joined by '|', in the query's order; callers pass an ORDER BY so two
// firms compare line by line.
QStringList rowsOf(store::Database &db, const QString &sql)
{
    QStringList rows;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace

// Test class for admin::fillDemoFirm: one demo firm of Clients clients is filled once in
// initTestCase and read by most slots, while the refusal and repeat tests make their own firms, or
// check that the shared one does not change.
class TestDemo : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so the firm is created in initTestCase, and kept open for every slot that
    // reads it.
    std::unique_ptr<TestFirm> m_firm;
    admin::DemoResult m_result;
    // Every done value the progress callback reports, in call order.
    QVector<int> m_progress;

    store::Database &db() { return m_firm->db(); }
    // Runs a query that yields one number, such as a COUNT.
    qint64 count(const QString &sql) { return db().scalar(sql).toLongLong(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
        // The callback must always be given Clients as its total; each done value is kept for the
        // checks in writesTheClientsItReports.
        m_result = admin::fillDemoFirm(db(), Clients, [this](int done, int total) {
            QCOMPARE(total, Clients);
            m_progress << done;
        });
    }

    void writesTheClientsItReports()
    {
        QCOMPARE(m_result.clients, Clients);
        QCOMPARE(count("SELECT COUNT(*) FROM clients.CLIENTS"), qint64(Clients));
        // Counting distinct numbers as well as rows catches a client number used twice.
        QCOMPARE(count("SELECT COUNT(DISTINCT NUM_CLIENT) FROM clients.CLIENTS"), qint64(Clients));
        QCOMPARE(count("SELECT MIN(NUM_CLIENT) FROM clients.CLIENTS"), 1);
        QCOMPARE(count("SELECT MAX(NUM_CLIENT) FROM clients.CLIENTS"), qint64(Clients));
        QCOMPARE(count("SELECT COUNT(*) FROM polices.POLICES"), qint64(m_result.policies));
        QCOMPARE(count("SELECT COUNT(*) FROM famille.FAMILLE"), qint64(m_result.familyMembers));
        QCOMPARE(count("SELECT COUNT(*) FROM banques.BANQUES"), qint64(m_result.bankAccounts));
        // The counts the demo reports must match what it actually wrote.
        QCOMPARE(m_result.companies, int(count("SELECT COUNT(*) FROM codes_cab.CIES")));
        QCOMPARE(m_result.products, int(count("SELECT COUNT(*) FROM codes_cab.PRODUITS")));
        // A brokerage's worth of reference data, and a firm that looks lived in.
        QVERIFY(m_result.companies >= 10);
        QVERIFY(m_result.products >= 30);
        QVERIFY(count("SELECT COUNT(*) FROM codes_cab.FAMILLE_PRODUITS") >= 8);
        QVERIFY(count("SELECT COUNT(*) FROM codes_cab.CONTACTS_CIES") >= m_result.companies);
        QVERIFY(m_result.familyMembers > 0);
        // Only some clients get a bank account: at least one, but fewer than Clients.
        QVERIFY(m_result.bankAccounts > 0 && m_result.bankAccounts < Clients);
        QVERIFY(count("SELECT COUNT(*) FROM banques.POLICES") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM polices.POLICES WHERE SITUATION = 'RESI'") > 0);
        // Some policies are cancelled ('RESI'), but more than half are still in force ('ENCO').
        QVERIFY(count("SELECT COUNT(*) FROM polices.POLICES WHERE SITUATION = 'ENCO'") > m_result.policies / 2);
        // Progress must reach Clients and never go backwards.
        QCOMPARE(m_progress.last(), Clients);
        QVERIFY(std::is_sorted(m_progress.cbegin(), m_progress.cend()));
    }

    // Each query counts the rows that break one rule; every count must be zero. Today's date
    // and the first day of its month come as bound values, so that both engines read the same
    // rule.
    void everyRowKeepsTheRulesOfItsTable_data()
    {
        QTest::addColumn<QString>("violations");
        // The values are bound to the query's ? placeholders in order.
        QTest::addColumn<QVariantList>("values");
        const QDate today = QDate::currentDate();
        const QString todayText = today.toString(Qt::ISODate);
        // monthStart is bound as the lower limit for the next term (QUITERM) of a policy in force,
        // and todayText as the upper limit for entry and effect dates.
        const QString monthStart = QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
        // For client 7 the account must be the text '41100007', that is 41100000 + 7.
        QTest::newRow("client account is 41100000 + number")
            << "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_COMPTE IS NULL "
               "OR NUM_COMPTE <> CAST(41100000 + NUM_CLIENT AS TEXT)"
            << QVariantList{};
        QTest::newRow("client linked to and filed under its own number")
            << "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLI_LIE IS NULL OR NUM_CLI_LIE <> NUM_CLIENT "
               "OR NUM_DOSSIER IS NULL OR NUM_DOSSIER <> NUM_CLIENT"
            << QVariantList{};
        QTest::newRow("client name in upper case, country FR, entered by ardo-admin")
            << "SELECT COUNT(*) FROM clients.CLIENTS WHERE NOM IS NULL OR NOM <> upper(NOM) "
               "OR PRENOM IS NULL OR PRENOM <> upper(PRENOM) "
               "OR PAYS IS NULL OR PAYS <> 'FR' OR SUIVI_PAR IS NULL OR SUIVI_PAR <> 'ardo-admin' "
               "OR SAISI_PAR IS NULL OR SAISI_PAR <> 'ardo-admin' OR SELECTION <> 0"
            << QVariantList{};
        // The second condition counts a row when title 'M' and sex 'M' do not go together, in
        // either direction.
        QTest::newRow("client title from the delivered list, sex matching it")
            << "SELECT COUNT(*) FROM clients.CLIENTS c WHERE NOT EXISTS (SELECT 1 FROM codes.TITRES t WHERE t.CODE = c.TITRE) "
               "OR (c.TITRE = 'M') <> (c.SEXE = 'M')"
            << QVariantList{};
        // Only the first ten characters of NE_LE are compared, so a birth date with a time part
        // still compares as a date with DATE_ENTREE.
        QTest::newRow("client born before entering, entered by today")
            << "SELECT COUNT(*) FROM clients.CLIENTS WHERE NE_LE IS NULL OR DATE_ENTREE IS NULL "
               "OR substr(NE_LE, 1, 10) >= DATE_ENTREE OR DATE_ENTREE > ?"
            << QVariantList{todayText};
        QTest::newRow("client account row with the client's names")
            << "SELECT COUNT(*) FROM clients.CLIENTS c WHERE NOT EXISTS (SELECT 1 FROM compta.NCOMPTE n "
               "WHERE n.NUM_COMPTE = c.NUM_COMPTE AND n.NUM_CLIENT = c.NUM_CLIENT AND n.LIB1 = c.NOM "
               "AND n.LIB2 = c.PRENOM)"
            << QVariantList{};
        // NOT BETWEEN also counts a client with no policy at all.
        QTest::newRow("client with one to three policies")
            << "SELECT COUNT(*) FROM clients.CLIENTS c WHERE (SELECT COUNT(*) FROM polices.POLICES p "
               "WHERE p.NUM_CLIENT = c.NUM_CLIENT) NOT BETWEEN 1 AND 3"
            << QVariantList{};
        QTest::newRow("client reachable by telephone")
            << "SELECT COUNT(*) FROM clients.CLIENTS c WHERE NOT EXISTS (SELECT 1 FROM clients.CONTACT k "
               "WHERE k.NUM_CLIENT = c.NUM_CLIENT AND k.TYPE_CONTACT IN ('tel', 'port'))"
            << QVariantList{};
        // The form of the e-mail addresses is checked with the other patterns below.
        QTest::newRow("contact of a known type, of an existing client")
            << "SELECT COUNT(*) FROM clients.CONTACT k WHERE NOT EXISTS (SELECT 1 FROM codes.CONTACT t WHERE t.CODE = k.TYPE_CONTACT) "
               "OR NOT EXISTS (SELECT 1 FROM clients.CLIENTS c WHERE c.NUM_CLIENT = k.NUM_CLIENT)"
            << QVariantList{};
        // A client whose members are numbered 1, 2, 4 fails because MAX 4 differs from COUNT 3,
        // and one with 1, 1 fails on COUNT DISTINCT; the second count adds members whose client
        // does not exist.
        QTest::newRow("family members numbered 1, 2, ... within their client")
            << "SELECT (SELECT COUNT(*) FROM (SELECT NUM_CLIENT FROM famille.FAMILLE GROUP BY NUM_CLIENT "
               "HAVING MIN(NUM) <> 1 OR MAX(NUM) <> COUNT(*) OR COUNT(DISTINCT NUM) <> COUNT(*)) AS g) "
               "+ (SELECT COUNT(*) FROM famille.FAMILLE f WHERE NOT EXISTS "
               "(SELECT 1 FROM clients.CLIENTS c WHERE c.NUM_CLIENT = f.NUM_CLIENT))"
            << QVariantList{};
        // NOM2 is compared with an explicit NULL case, since NULL = NULL is not true in SQL.
        QTest::newRow("policy of an existing client, with its names and account")
            << "SELECT COUNT(*) FROM polices.POLICES p WHERE NOT EXISTS (SELECT 1 FROM clients.CLIENTS c "
               "WHERE c.NUM_CLIENT = p.NUM_CLIENT AND c.NUM_COMPTE = p.NUM_COMPTE AND c.NOM = p.NOM "
               "AND c.PRENOM = p.PRENOM AND (c.NOM2 = p.NOM2 OR (c.NOM2 IS NULL AND p.NOM2 IS NULL)) "
               "AND c.TITRE = p.TIT_CONTRACTAN "
               "AND c.CODE_POSTAL = p.CP_CONTRACTAN AND c.VILLE = p.VILLE_CONTRACTAN)"
            << QVariantList{};
        // The product must belong to the policy's company and family, and its label must match the
        // one copied onto the policy.
        QTest::newRow("policy of an existing company, family and product of that company")
            << "SELECT COUNT(*) FROM polices.POLICES p WHERE "
               "NOT EXISTS (SELECT 1 FROM codes_cab.CIES k WHERE k.CODE = p.COMPAGNIE) "
               "OR NOT EXISTS (SELECT 1 FROM codes_cab.FAMILLE_PRODUITS f WHERE f.CODE = p.FAMILLE_PRODUIT) "
               "OR NOT EXISTS (SELECT 1 FROM codes_cab.PRODUITS r WHERE r.CODE = p.CODE_PRODUIT "
               "AND r.CODE_CIE = p.COMPAGNIE AND r.FAMILLE = p.FAMILLE_PRODUIT AND r.LIBELLE = p.LIBELLE_PRODUIT)"
            << QVariantList{};
        // Counting upper-cased distinct numbers also counts two numbers that differ only in case:
        // 'AN00001' and 'an00001' give 2 - 1 = 1.
        QTest::newRow("policy number unique")
            << "SELECT COUNT(*) - COUNT(DISTINCT upper(NUM_POLICE)) FROM polices.POLICES" << QVariantList{};
        // The form of the policy numbers is checked with the other patterns below.
        QTest::newRow("policy fraction, situation and terms")
            << "SELECT COUNT(*) FROM polices.POLICES WHERE FRACTION NOT IN (1, 2, 4, 12) "
               "OR SITUATION NOT IN ('ENCO', 'RESI') OR DATE_EFFET IS NULL OR DATE_EFFET > ? "
               "OR (SITUATION = 'ENCO' AND (QUITERM IS NULL OR QUITERM < ? "
               "OR DERQUIT IS NULL OR DERQUIT >= QUITERM)) "
               "OR (SITUATION = 'RESI' AND (QUITERM IS NOT NULL OR CODE_MVT IS NULL "
               "OR CODE_MVT NOT IN ('RESI', 'RES1', 'RES2'))) "
               "OR JOUR_ECH IS NULL OR JOUR_ECH <> CAST(substr(DATE_EFFET, 9, 2) AS INTEGER) "
               "OR MOIS_ECH IS NULL OR MOIS_ECH <> CAST(substr(DATE_EFFET, 6, 2) AS INTEGER)"
            << QVariantList{todayText, monthStart};
        // Each company needs an 8-character 401 account and a 706 account, and both must exist in
        // the chart.
        QTest::newRow("company accounts in the chart of accounts")
            << "SELECT COUNT(*) FROM codes_cab.CIES k WHERE NUM_COMPTE IS NULL OR NUM_COMPTE2 IS NULL "
               "OR substr(NUM_COMPTE, 1, 3) <> '401' OR substr(NUM_COMPTE2, 1, 3) <> '706' "
               "OR length(NUM_COMPTE) <> 8 OR NOT EXISTS (SELECT 1 FROM compta.NCOMPTE n WHERE n.NUM_COMPTE = k.NUM_COMPTE) "
               "OR NOT EXISTS (SELECT 1 FROM compta.NCOMPTE n WHERE n.NUM_COMPTE = k.NUM_COMPTE2)"
            << QVariantList{};
        QTest::newRow("product of an existing company and family")
            << "SELECT COUNT(*) FROM codes_cab.PRODUITS r WHERE "
               "NOT EXISTS (SELECT 1 FROM codes_cab.CIES k WHERE k.CODE = r.CODE_CIE) "
               "OR NOT EXISTS (SELECT 1 FROM codes_cab.FAMILLE_PRODUITS f WHERE f.CODE = r.FAMILLE)"
            << QVariantList{};
        // Each debit row must name an existing bank account and a policy in force of that
        // account's client, paid by debit ('O') at the same bank.
        QTest::newRow("bank account of an existing client, paying one of that client's policies by debit")
            << "SELECT COUNT(*) FROM banques.POLICES b WHERE NOT EXISTS (SELECT 1 FROM banques.BANQUES a "
               "JOIN polices.POLICES p ON p.NUM_CLIENT = a.NUM_CLIENT WHERE a.COMPTE = b.NUM_COMPTE "
               "AND p.NUM_POLICE = b.NUM_POLICE AND p.PRELEV = 'O' AND p.BANQUE = a.NOM_BQE AND p.SITUATION = 'ENCO')"
            << QVariantList{};
        QTest::newRow("bank account numbers unique")
            << "SELECT COUNT(*) - COUNT(DISTINCT COMPTE) FROM banques.BANQUES" << QVariantList{};
    }
    void everyRowKeepsTheRulesOfItsTable()
    {
        QFETCH(QString, violations);
        QFETCH(QVariantList, values);
        // Every rule query must count zero rows.
        QCOMPARE(db().scalar(violations, values).toLongLong(), 0);
    }

    // Codes whose form neither engine's SQL states the same way: every value the query
    // gives must match the pattern as a whole, case included.
    void everyCodeHasItsForm_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("policy number from the counter, AN + five digits")
            << "SELECT NUM_POLICE FROM polices.POLICES" << "AN[0-9]{5}";
        QTest::newRow("e-mail address of the example domain")
            << "SELECT NUM_ADR FROM clients.CONTACT WHERE TYPE_CONTACT = 'mail'" << "[^@]+@example\\.[a-z]{3}";
    }
    void everyCodeHasItsForm()
    {
        QFETCH(QString, values);
        QFETCH(QString, pattern);
        // anchoredPattern makes the whole value match, so 'AN000012' or 'an00001' fails
        // AN[0-9]{5}.
        const QRegularExpression form(QRegularExpression::anchoredPattern(pattern));
        QSqlQuery q = db().exec(values);
        int seen = 0;
        while (q.next()) {
            ++seen;
            QVERIFY2(form.match(q.value(0).toString()).hasMatch(), qPrintable(q.value(0).toString()));
        }
        // A query that returns nothing must fail, not pass without checking anything.
        QVERIFY(seen > 0);
    }

    void premiumsHoldTogether()
    {
        // The join brings in the product family's FRAIS_ECH, the fee each policy's term fee must
        // equal.
        QSqlQuery q = db().exec(QStringLiteral(
            "SELECT NUM_POLICE, FRACTION, PRIME_TTC_AN, PRIME_TTC_FRA, PRIME_NETTE_AN, PRIME_NETTE_FRA, "
            "FRAIS_ECHEANCE, PRIME_TTC_COMPT, COM, f.FRAIS_ECH FROM polices.POLICES p "
            "JOIN codes_cab.FAMILLE_PRODUITS f ON f.CODE = p.FAMILLE_PRODUIT"));
        int seen = 0;
        while (q.next()) {
            ++seen;
            const QString number = q.value(0).toString();
            const int fraction = q.value(1).toInt();
            // Amounts are turned into Money before being compared, so the checks are on Money
            // values rather than raw doubles.
            const Money grossAnnual = Money::fromDouble(q.value(2).toDouble());
            const Money grossTerm = Money::fromDouble(q.value(3).toDouble());
            const Money netAnnual = Money::fromDouble(q.value(4).toDouble());
            const Money netTerm = Money::fromDouble(q.value(5).toDouble());
            const Money fee = Money::fromDouble(q.value(6).toDouble());
            // With FRACTION 4 and a gross term of 100.00, the gross annual premium must be 400.00,
            // and the amount due for the term 100.00 plus the fee.
            QVERIFY2(grossAnnual == grossTerm * fraction, qPrintable(number));
            QVERIFY2(netAnnual == netTerm * fraction, qPrintable(number));
            QVERIFY2(netTerm > Money() && netTerm < grossTerm, qPrintable(number));
            QVERIFY2(Money::fromDouble(q.value(7).toDouble()) == grossTerm + fee, qPrintable(number));
            const Money commission = Money::fromDouble(q.value(8).toDouble());
            QVERIFY2(commission > Money() && commission < netTerm, qPrintable(number));
            QVERIFY2(fee == Money::fromDouble(q.value(9).toDouble()), qPrintable(number));
        }
        // The count must equal the policies reported, so the inner join lost no policy to a
        // missing family.
        QCOMPARE(seen, m_result.policies);
    }

    void addressesAreThoseOfThePostalList()
    {
        store::PostalCodes list;
        // The postal list is read from the tables folder of the firm's data root; it must load for
        // the check below to mean anything.
        QVERIFY(list.load(store::DataRoot::resolve(m_firm->dataRoot(), QStringLiteral("tables"))));
        QSqlQuery q = db().exec(QStringLiteral("SELECT NUM_CLIENT, VILLE, CODE_POSTAL, ADRESSE1 FROM clients.CLIENTS"));
        while (q.next()) {
            const QString town = q.value(1).toString();
            // The client's postal code must be one of the codes the list gives for its town; the
            // failure message names the client, code and town.
            QVERIFY2(list.codesOfTown(town).contains(q.value(2).toString()),
                     qPrintable(QStringLiteral("%1: %2 %3").arg(q.value(0).toString(), q.value(2).toString(), town)));
            // The first address line must be present and at most 25 characters long.
            QVERIFY(!q.value(3).toString().isEmpty() && q.value(3).toString().size() <= 25);
        }
    }

    void countersFollowTheNumbersUsed()
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT MAX_NUM_CLIENT, MAX_NUM_POLICE FROM configuration.Configuration"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), Clients);
        // The counter holds the last number used: the next one proposed is free.
        const int last = q.value(1).toInt();
        QCOMPARE(last, m_result.policies);
        const QString policies = QStringLiteral("SELECT COUNT(*) FROM polices.POLICES WHERE NUM_POLICE = ?");
        // arg(last, 5, 10, '0') pads to five digits: a counter of 37 names 'AN00037', which must
        // exist, while 'AN00038' must not.
        QCOMPARE(db().scalar(policies, {QStringLiteral("AN%1").arg(last, 5, 10, QLatin1Char('0'))}).toInt(), 1);
        QCOMPARE(db().scalar(policies, {QStringLiteral("AN%1").arg(last + 1, 5, 10, QLatin1Char('0'))}).toInt(), 0);
    }

    // A year of books: receipts issued term by term, most of them settled, monthly bank
    // fees and company payments; the books balance and every account equals its lines.
    void booksHoldAYearOfActivity()
    {
        QVERIFY(m_result.receipts > 0);
        // Settlements must outnumber half the receipts, since most receipts are settled.
        QVERIFY(m_result.settlements > m_result.receipts / 2);
        QVERIFY(m_result.journalEntries >= 12);
        // Each receipt is one COMPTA row.
        QCOMPARE(count("SELECT COUNT(*) FROM compta.COMPTA"), qint64(m_result.receipts));
        QVERIFY(count("SELECT COUNT(*) FROM compta.COMPTA WHERE VALIDE = 'O'") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM compta.COMPTA WHERE SITUATION = 'I'") > 0);   // some still open
        QVERIFY(count("SELECT COUNT(*) FROM compta.PAIEMENT WHERE BANQCAB = '53100000'") > 0);   // cash
        QVERIFY(count("SELECT COUNT(*) FROM compta.PAIEMENT WHERE CODE = 'RAC'") > 0);   // companies paid
        // The settlement dates must cover more than 300 days and none may fall after today.
        const QDate first = db().scalar(QStringLiteral("SELECT MIN(DATE_REGL) FROM compta.PAIEMENT")).toDate();
        const QDate last = db().scalar(QStringLiteral("SELECT MAX(DATE_REGL) FROM compta.PAIEMENT")).toDate();
        QVERIFY2(first.daysTo(last) > 300, qPrintable(first.toString() + QLatin1String(" - ") + last.toString()));
        QVERIFY(last <= QDate::currentDate());
        // checkBooks returns its faults as text; at most the first ten go into the failure
        // message.
        const QStringList faults = ledger::checkBooks(db());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join(QLatin1Char('\n'))));
    }

    // The year exported as a plain-text journal and read by hledger gives every account the
    // balance of the chart, and a trial balance of zero.
    void hledgerFindsTheBalancesOfTheYear()
    {
        // The test is skipped, not failed, where hledger cannot be found.
        if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty())
            QSKIP("hledger is not installed (scripts/setup installs it)");
        QTemporaryFile file;
        QVERIFY(file.open());
        {
            // The stream lives in its own block so its destructor flushes the journal into the
            // file before hledger reads it.
            QTextStream out(&file);
            QVERIFY(ledger::exportHledgerJournal(db(), out) > 0);
        }
        file.close();
        QProcess p;
        // --flat and -O csv make hledger print one "account","balance" line per account, plus a
        // total line.
        p.start(QStringLiteral("hledger"), {QStringLiteral("-f"), file.fileName(), QStringLiteral("balance"),
                                            QStringLiteral("--flat"), QStringLiteral("-O"), QStringLiteral("csv")});
        // hledger is given up to 120000 ms, two minutes, to finish.
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QMap<QString, Money> balances;
        QString total;
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList cells = line.split(QLatin1Char(','));
            if (cells.size() < 2)
                continue;
            // Quotes are removed from each cell, and the "account" header line is skipped before
            // the cells are read.
            for (QString &c : cells)
                c.remove(QLatin1Char('"'));
            if (cells.at(0) == QLatin1String("account"))
                continue;
            if (cells.at(0) == QLatin1String("total"))
                total = cells.at(1);
            else {
                const std::optional<Money> amount = Money::parse(cells.at(1));
                QVERIFY2(amount.has_value(), qPrintable(line));
                balances.insert(cells.at(0), *amount);
            }
        }
        // The trial balance must come to zero, or no total line is given at all.
        QVERIFY(total == QLatin1String("0") || total.isEmpty());
        QVERIFY(!balances.isEmpty());
        // Each account with lines: hledger's balance is the chart's SOLDE.
        QSqlQuery q = db().exec(QStringLiteral("SELECT NUM_COMPTE, SOLDE FROM compta.NCOMPTE WHERE NUM_COMPTE IN"
                                               " (SELECT DISTINCT NUM_COMPTE FROM compta.PAIEMENT)"
                                               " AND NUM_COMPTE <> 'ODJOURNA'"));
        // Only accounts with payment lines are compared, not counting ODJOURNA; an account hledger
        // does not list must show a zero SOLDE in the chart.
        int compared = 0;
        while (q.next()) {
            const QString account = q.value(0).toString();
            const Money solde = Money::fromDouble(q.value(1).toDouble());
            QVERIFY2(balances.contains(account) || solde.isZero(), qPrintable(account));
            if (balances.contains(account))
                QCOMPARE(balances.value(account).toString(4), solde.toString(4));
            ++compared;
        }
        // More than ten accounts must take part, so the comparison is not nearly empty.
        QVERIFY(compared > 10);
    }

    void firmStillPassesItsCheck()
    {
        // Schema::check returns one line of text per problem found in the filled firm.
        const QStringList problems = store::Schema::check(db());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void sameSizeGivesTheSameFirm()
    {
        // A second firm filled with the same size must give the same clients, policies and bank
        // accounts, compared row by row in key order.
        TestFirm other;
        admin::fillDemoFirm(other.db(), Clients);
        const QString clients = QStringLiteral(
            "SELECT NUM_CLIENT, TITRE, NOM, PRENOM, ADRESSE1, CODE_POSTAL, VILLE, NE_LE, PROFESSION FROM clients.CLIENTS "
            "ORDER BY NUM_CLIENT");
        const QString policies = QStringLiteral(
            "SELECT NUM_POLICE, NUM_CLIENT, CODE_PRODUIT, FRACTION, PRIME_TTC_AN, SITUATION, DATE_EFFET FROM polices.POLICES "
            "ORDER BY NUM_POLICE");
        const QString banks = QStringLiteral("SELECT NUM_CLIENT, COMPTE, CLE FROM banques.BANQUES ORDER BY NUM_CLIENT");
        QCOMPARE(rowsOf(other.db(), clients), rowsOf(db(), clients));
        QCOMPARE(rowsOf(other.db(), policies), rowsOf(db(), policies));
        QCOMPARE(rowsOf(other.db(), banks), rowsOf(db(), banks));
    }

    void secondDemoIsRefusedAndChangesNothing()
    {
        // The counts and counters are taken before the refused call and must be unchanged after
        // it.
        const auto before = snapshot(db());
        try {
            admin::fillDemoFirm(db(), 10);
            // Reached only if fillDemoFirm did not throw.
            QFAIL("a firm with clients must be refused");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Refused));
            // The message must say that the firm already contains clients.
            QVERIFY2(e.text().contains(QStringLiteral("contient déjà des clients")), qPrintable(e.text()));
        }
        QCOMPARE(snapshot(db()), before);
    }

    void firmWithOnlyArchivedClientsIsRefused()
    {
        TestFirm firm;
        // One archived client is enough for a refusal, though clients.CLIENTS is still empty.
        firm.db().exec(QStringLiteral("INSERT INTO archive_clients.CLIENTS (NUM_CLIENT, NOM, TYPE_ARCH) VALUES (1, 'ANCIEN', 'SUPPR')"));
        const auto before = snapshot(firm.db());
        QVERIFY_THROWS_EXCEPTION(store::StoreError, admin::fillDemoFirm(firm.db(), 5));
        QCOMPARE(snapshot(firm.db()), before);
    }

    void clientCountOutsideTheAccountRangeIsRefused_data()
    {
        QTest::addColumn<int>("clients");
        QTest::newRow("none") << 0;
        QTest::newRow("negative") << -3;
        // 41100000 + 99999 = 41199999 is the last account that starts with 411; client 100000
        // would give 41200000.
        QTest::newRow("past 99999: account would leave 411") << 100000;
    }
    void clientCountOutsideTheAccountRangeIsRefused()
    {
        QFETCH(int, clients);
        TestFirm firm;
        // Counts of a fresh firm, which every refused size must leave as they were.
        const auto before = snapshot(firm.db());
        QVERIFY_THROWS_EXCEPTION(store::StoreError, admin::fillDemoFirm(firm.db(), clients));
        QCOMPARE(snapshot(firm.db()), before);
    }
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
