// `ardo-admin receipt` and `ardo-admin settle` run as a script runs them, on a firm whose
// books are ready: what each run writes, what a refused run leaves (nothing), and that
// the books stay sound after every run.

#include "firm/Configuration.h"
#include "ledger/BookCheck.h"
#include "receipts/BooksFixture.h"
#include "receipts/Receipts.h"
#include "support/AdminRun.h"

#include <QProcess>
#include <QtTest>

using namespace books;

namespace {

using Run = support::AdminRun;

// Runs ardo-admin with these arguments and no input text, unlike the init runs, which write a
// password to it; what a run needs must come in its options.
Run ardoAdmin(const QStringList &arguments) { return support::runAdmin(arguments); }

// The firm of the settlement tests, its first policy priced: a receipt issued with the
// policy's defaults is 100.00 of premium, 15.00 and 5.00 of fees, 120.00 in all, 12.00 of
// commission. The payment tolerance is 1.00.
struct PaymentsFirm : Books {
    // Prices policy AN00001 in the firm Books builds and sets the tolerance the underpayment row
    // leans on: 118.99 against 120.00 is 1.01 short, past the 1.00 allowed, so that run is
    // refused.
    PaymentsFirm()
    {
        // These figures make a receipt issued with the policy's defaults come to 100 + 15 + 5 =
        // 120.00. The settlement amounts below are built against that: 120 pays it exactly, 150
        // leaves 30.00 over, and 90 plus a 30.00 deposit pays it exactly.
        sql("UPDATE polices.POLICES SET PRIME_TTC_FRA = 100, FRAIS_DOSSIER = 15, FRAIS_ECHEANCE = 5, COM = 12,"
            " ENC_CONFIE = 'O', NOM = 'DUPONT', PRENOM = 'Jean' WHERE NUM_POLICE = 'AN00001'");
        firm::setPaymentTolerance(db, eur("1"));
    }

    // The firm's data folder, which every run takes as its second word, after the verb.
    QString root() { return firm.dataRoot(); }

    // Builds `receipt <root>` and then the caller's options, unchanged. It adds no defaults, so
    // each test names the policy itself.
    Run receipt(QStringList options)
    {
        return ardoAdmin(QStringList{QStringLiteral("receipt"), root()} + options);
    }

    // settle for client 1 by cheque on the bank journal, dated in the past; `options`
    // add to these, or replace those they name (an option is given once).
    Run settle(const QStringList &options)
    {
        QStringList words{QStringLiteral("settle"), root()};
        // The defaults give a settlement that works as it stands; each test supplies only the
        // amount and the receipts.
        const std::pair<const char *, QString> defaults[] = {{"--client", QStringLiteral("1")},
                                                             {"--means", QStringLiteral("C")},
                                                             {"--journal", QString::fromLatin1(Bank)},
                                                             {"--date", QStringLiteral("10/03/2024")}};
        // A default is left out only when its exact option name is one of the words in `options`.
        // Otherwise it goes before them. For example, {"--amount","120"} gives settle root
        // --client 1 --means C --journal Bank --date 10/03/2024 --amount 120.
        for (const auto &[option, value] : defaults)
            if (!options.contains(QLatin1String(option)))
                words << QLatin1String(option) << value;
        // The caller's options come after the defaults that are kept, and never alongside a
        // default of the same name, so each option appears once.
        return ardoAdmin(words + options);
    }

    // Reads one column of deposit number `number` as text. The column name is spliced into the
    // SQL, because only values can be bound; the deposit number is bound.
    QString deposit(int number, const char *field)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM compta.ACOMPTES WHERE NUM_SERIE = ?").arg(QLatin1String(field)),
                         {number})
            .toString();
    }
};

// What a refused run must leave as it was: the row counts of the receipts, the lines and
// the deposits, and the totals of the chart.
struct Tally {
    // Row count of compta.COMPTA, the receipts.
    int receipts = 0;
    // Row count of compta.PAIEMENT.
    int lines = 0;
    int deposits = 0;
    // Sum of the DEBIT column over every row of compta.NCOMPTE; `credit` is the same sum over
    // CREDIT. Any line posted to any account moves one of them.
    Money debit;
    Money credit;

    // Takes the tally from live queries each time. Calling it before and after a run and comparing
    // the two shows whether the run wrote anything to these tables.
    static Tally of(store::Database &db)
    {
        Tally t;
        t.receipts = db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")).toInt();
        t.lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT")).toInt();
        t.deposits = db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.ACOMPTES")).toInt();
        QSqlQuery q = db.exec(QStringLiteral("SELECT DEBIT, CREDIT FROM compta.NCOMPTE"));
        while (q.next()) {
            t.debit += receipts::moneyOf(q.value(0));
            t.credit += receipts::moneyOf(q.value(1));
        }
        return t;
    }

    // Tallies are compared through this text rather than field by field, so a failing QCOMPARE
    // prints both tallies in full.
    QString text() const
    {
        return QStringLiteral("%1 quittances, %2 lignes, %3 acomptes, débits %4, crédits %5")
            .arg(receipts)
            .arg(lines)
            .arg(deposits)
            .arg(debit.toString(4), credit.toString(4));
    }
};

}  // namespace

// Each test function builds its own PaymentsFirm, so no firm state carries from one test to the
// next. Qt Test feeds each _data function's rows to the test of the same name.
class TestPaymentsCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function, so each one starts with a session user holding
    // every right. A refusal therefore comes from the input, not from a missing right.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void receiptIssuedThenPaidInFull();
    void validateSplitsTheNewReceipt();
    void overpaymentAnsweredByOption_data();
    void overpaymentAnsweredByOption();
    void depositFromTheExcessPaysTheNextReceipt();
    void settledOnTheCashAccountOrWithTrailingZeros_data();
    void settledOnTheCashAccountOrWithTrailingZeros();
    void refusedRunWritesNothing_data();
    void refusedRunWritesNothing();
};

void TestPaymentsCli::receiptIssuedThenPaidInFull()
{
    PaymentsFirm f;
    // The policy is typed in lower case and the due date as year-month-day. The message checked
    // below names AN00001 and 01/03/2024, so the test expects the case to be folded and the date
    // printed day first.
    Run r = f.receipt({QStringLiteral("--policy"), QStringLiteral("an00001"), QStringLiteral("--due"),
                       QStringLiteral("2024-03-01")});
    QCOMPARE(r.exitCode, 0);
    // Standard output is the number alone, for a script to read.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\n$")).match(r.out).hasMatch(), qPrintable(r.out + r.err));
    // The receipt number is taken from standard output. Standard error carries only the
    // human-readable message.
    const int n = r.out.trimmed().toInt();
    QVERIFY2(r.err.contains(QStringLiteral("Quittance n° %1 émise pour la police AN00001 : 120.00 €, échéance 01/03/2024.")
                                .arg(n)),
             qPrintable(r.err));
    for (const auto &[field, value] : {std::pair{"CODE", "CPT"}, {"CIE", "ABC"}, {"NUM_COMPTE", "41100001"},
                                       {"SITUATION", "I"}, {"LIB", "QUITTANCE COMPTANT"}})
        QCOMPARE(f.receiptField(n, field), QString::fromUtf8(value));
    // Amounts are compared as Money rather than as text, so a stored 100 and 100.00 compare equal.
    // PAYE is 0 because nothing has been settled yet.
    for (const auto &[field, value] : {std::pair{"TOTAL_CIE", "100"}, {"FRAIS_CBT", "15"}, {"FRAIS_QIT", "5"},
                                       {"TOT_DEBIT", "120"}, {"NET_CLIENT", "120"}, {"CIO_TOT", "12"}, {"PAYE", "0"}})
        QCOMPARE(receipts::moneyOf(f.receiptField(n, field)), eur(value));
    QVERIFY(receipts::readReceipt(f.db, n) && !receipts::readReceipt(f.db, n)->isSplit());
    // The test expects issuing without --validate to leave lastLine at 0.
    QCOMPARE(f.lastLine(), 0);
    QCOMPARE(ledger::checkBooks(f.db), QStringList());

    // 120 is the receipt's full total, so the receipt can reach R with nothing over and nothing
    // short.
    r = f.settle({QStringLiteral("--amount"), QStringLiteral("120"), QStringLiteral("--paid"), QString::number(n)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Règlement effectué.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Quittance n° %1 réglée (R).").arg(n)), qPrintable(r.out));
    QCOMPARE(f.receiptField(n, "SITUATION"), QStringLiteral("R"));
    QCOMPARE(f.receiptField(n, "VALIDE"), QStringLiteral("O"));
    QCOMPARE(receipts::moneyOf(f.receiptField(n, "PAYE")), eur("120"));
    // Once the receipt is paid in full, what the client still owes drops to zero.
    QCOMPARE(receipts::moneyOf(f.receiptField(n, "NET_CLIENT")), Money());
    // The default --date of 10/03/2024 comes back stored year first, so only the date prefix is
    // compared.
    QVERIFY(f.receiptField(n, "DATE_REG").startsWith(QStringLiteral("2024-03-10")));
    // The cheque on the bank, the client's account settled by the split.
    QCOMPARE(f.debitOf(Bank), eur("120"));
    QCOMPARE(f.debitOf(ClientA), eur("120"));
    QCOMPARE(f.creditOf(ClientA), eur("120"));
    // The company is owed the premium less the commission: 100 − 12 = 88.00, taken as net credit.
    QCOMPARE(f.creditOf(CompanyAccount) - f.debitOf(CompanyAccount), eur("88"));
    QCOMPARE(ledger::checkBooks(f.db), QStringList());
}

void TestPaymentsCli::validateSplitsTheNewReceipt()
{
    PaymentsFirm f;
    const Run r = f.receipt({QStringLiteral("--policy"), QStringLiteral("AN00001"), QStringLiteral("--validate")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const int n = r.out.trimmed().toInt();
    QCOMPARE(f.receiptField(n, "VALIDE"), QStringLiteral("O"));
    // The split balances: debits are 120 + 12 = 132 and credits are 100 + 12 + 5 + 15 = 132. The
    // client's 120 covers the premium plus both fees.
    QCOMPARE(f.linesAfter(0), (QStringList{"41100001 D 120.00", "401ABC00 R 100.00", "401ABC00 D 12.00",
                                           "706ABC00 R 12.00", "70810000 R 5.00", "70820000 R 15.00"}));
    QCOMPARE(f.groupsAfter(0).size(), 1);
    // The message on standard error must name the one entry group the split created.
    QVERIFY(r.err.contains(QStringLiteral("éclatée en comptabilité (écriture %1).").arg(f.groupsAfter(0).value(0))));
    QCOMPARE(ledger::checkBooks(f.db), QStringList());

    // Split, it is no longer the settlement's to pay.
    const Tally before = Tally::of(f.db);
    // A split receipt is refused for settlement even at its exact amount. The tally taken just
    // before shows the refusal wrote nothing.
    const Run refused = f.settle({QStringLiteral("--amount"), QStringLiteral("120"), QStringLiteral("--paid"),
                                  QString::number(n)});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("n'est plus à régler")), qPrintable(refused.err));
    QCOMPARE(Tally::of(f.db).text(), before.text());
}

// In every row 150 is paid. Against a 120.00 receipt that leaves 30.00 over; with no receipt
// marked, all 150.00 is over.
void TestPaymentsCli::overpaymentAnsweredByOption_data()
{
    QTest::addColumn<QString>("excess");
    QTest::addColumn<bool>("payReceipt");
    // Compared through Money::parse for the profit column, so "0" there means a zero credit.
    QTest::addColumn<QString>("deposit");   // the deposit born from the excess, "" when none
    QTest::addColumn<QString>("profit");    // credited to the profit account
    QTest::newRow("receipt paid, excess as deposit") << "acompte" << true << "30" << "0";
    QTest::newRow("receipt paid, excess as profit") << "profit" << true << "" << "30";
    QTest::newRow("no receipt: the whole payment a deposit") << "acompte" << false << "150" << "0";
}

void TestPaymentsCli::overpaymentAnsweredByOption()
{
    QFETCH(QString, excess);
    QFETCH(bool, payReceipt);
    QFETCH(QString, deposit);
    QFETCH(QString, profit);
    PaymentsFirm f;
    const int n = receipts::createReceipt(f.db, QStringLiteral("AN00001"), true);
    const int depositsBefore = Tally::of(f.db).deposits;
    QStringList options{QStringLiteral("--amount"), QStringLiteral("150"), QStringLiteral("--excess"), excess};
    if (payReceipt)
        options << QStringLiteral("--paid") << QString::number(n);
    const Run r = f.settle(options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The receipt only reaches R when --paid names it; otherwise it stays issued (I) and the 150
    // all becomes a deposit.
    QCOMPARE(f.receiptField(n, "SITUATION"), payReceipt ? QStringLiteral("R") : QStringLiteral("I"));
    QCOMPARE(f.creditOf(Profits), *Money::parse(profit));
    // The bank receives the whole cheque of 150 however the excess is booked.
    QCOMPARE(f.debitOf(Bank), eur("150"));
    // The deposit just made is taken as the highest NUM_SERIE on client A's account.
    const QVariant made = f.db.scalar(QStringLiteral("SELECT MAX(NUM_SERIE) FROM compta.ACOMPTES WHERE NUM_COMPTE = ?"),
                                      {QString::fromLatin1(ClientA)});
    if (deposit.isEmpty()) {
        QCOMPARE(Tally::of(f.db).deposits, depositsBefore);
        QVERIFY(!r.out.contains(QStringLiteral("Acompte n°")));
        // The profit is printed with two decimals, so "30" is expected as "30.00".
        QVERIFY2(r.out.contains(QStringLiteral("Profit de %1 € enregistré.").arg(profit + QStringLiteral(".00"))),
                 qPrintable(r.out));
    } else {
        // Exactly one deposit is created, and it holds the excess: 30 when the receipt is paid,
        // 150 when it is not.
        QCOMPARE(Tally::of(f.db).deposits, depositsBefore + 1);
        QVERIFY2(r.out.contains(QStringLiteral("Acompte n° %1 créé pour l'excédent.").arg(made.toInt())), qPrintable(r.out));
        QCOMPARE(receipts::moneyOf(f.deposit(made.toInt(), "MONTANT")), *Money::parse(deposit));
        QCOMPARE(f.deposit(made.toInt(), "SITUATION"), QStringLiteral("D"));
    }
    QCOMPARE(ledger::checkBooks(f.db), QStringList());
}

void TestPaymentsCli::depositFromTheExcessPaysTheNextReceipt()
{
    PaymentsFirm f;
    // Two receipts of 120.00 each; the second must carry the higher number.
    const int first = f.receipt({QStringLiteral("--policy"), QStringLiteral("AN00001")}).out.trimmed().toInt();
    const int second = f.receipt({QStringLiteral("--policy"), QStringLiteral("AN00001")}).out.trimmed().toInt();
    QVERIFY(first > 0 && second > first);
    Run r = f.settle({QStringLiteral("--amount"), QStringLiteral("150"), QStringLiteral("--paid"),
                      QString::number(first), QStringLiteral("--excess"), QStringLiteral("acompte")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Taken as the highest NUM_SERIE over all deposits, since the firm has none other than the one
    // just made.
    const int deposit = f.db.scalar(QStringLiteral("SELECT MAX(NUM_SERIE) FROM compta.ACOMPTES")).toInt();
    QCOMPARE(ledger::checkBooks(f.db), QStringList());

    // 30.00 of deposit and a cheque of 90.00 pay the second receipt exactly.
    r = f.settle({QStringLiteral("--amount"), QStringLiteral("90"), QStringLiteral("--paid"), QString::number(second),
                  QStringLiteral("--deposits"), QString::number(deposit)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(f.receiptField(second, "SITUATION"), QStringLiteral("R"));
    QCOMPARE(f.deposit(deposit, "SITUATION"), QStringLiteral("R"));
    // The bank holds both cheques: 150 + 90 = 240.
    QCOMPARE(f.debitOf(Bank), eur("240"));
    // Every amount charged to the client has now been settled: the two 120.00 receipts, with the
    // 30.00 excess carried through the deposit.
    QCOMPARE(f.debitOf(ClientA), f.creditOf(ClientA));
    QCOMPARE(ledger::checkBooks(f.db), QStringList());

    // Used, the deposit cannot pay again.
    const Tally before = Tally::of(f.db);
    // An amount of 0 with only the used deposit still selected must be refused, and the tally must
    // not change.
    r = f.settle({QStringLiteral("--amount"), QStringLiteral("0"), QStringLiteral("--deposits"), QString::number(deposit)});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("n'est plus disponible")), qPrintable(r.err));
    QCOMPARE(Tally::of(f.db).text(), before.text());
}

void TestPaymentsCli::settledOnTheCashAccountOrWithTrailingZeros_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("amount");
    QTest::newRow("cash account") << QString::fromLatin1(Cash) << "120";
    // "120.0000" is accepted although the five-decimal row is refused. What is refused is a value
    // finer than a cent, not extra zero digits.
    QTest::newRow("bank, four decimals all zero") << QString::fromLatin1(Bank) << "120.0000";
}

void TestPaymentsCli::settledOnTheCashAccountOrWithTrailingZeros()
{
    QFETCH(QString, journal);
    QFETCH(QString, amount);
    PaymentsFirm f;
    const int n = receipts::createReceipt(f.db, QStringLiteral("AN00001"), true);
    const Run r = f.settle({QStringLiteral("--journal"), journal, QStringLiteral("--amount"), amount,
                            QStringLiteral("--paid"), QString::number(n)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(f.receiptField(n, "SITUATION"), QStringLiteral("R"));
    // debitOf takes a char pointer, so the journal read from the data row is converted to Latin-1
    // here.
    QCOMPARE(f.debitOf(journal.toLatin1().constData()), eur("120"));
    QCOMPARE(ledger::checkBooks(f.db), QStringList());
}

// Receipt numbers are known only once the test function has created them. Until then the options
// carry the @R@ and @S@ placeholders, which are replaced in the test function.
void TestPaymentsCli::refusedRunWritesNothing_data()
{
    // @R@ is an open receipt of 120.00 of client 1, @S@ a split one.
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QStringList>("options");
    // Each string must appear somewhere on standard error. One string may be only part of the
    // message.
    QTest::addColumn<QStringList>("said");   // on standard error, each
    QTest::newRow("overpayment without --excess")
        << "settle" << QStringList{"--amount", "150", "--paid", "@R@"}
        << QStringList{"Profit/Acompte client : Règlement trop grand de 30.00 €. Voulez-vous inscrire ce montant en "
                       "profit, ou en acompte pour le client ?",
                       "Rien n'a été enregistré : répondez avec --excess acompte ou --excess profit."};
    QTest::newRow("payment without receipt, without --excess")
        << "settle" << QStringList{"--amount", "50"}
        << QStringList{"Confirmez-vous l'inscription de ce montant de 50.00 € en acompte pour le client ?",
                       "--excess acompte."};
    // 120.00 − 118.99 = 1.01, one cent past the 1.00 tolerance.
    QTest::newRow("underpayment beyond tolerance without --accept-loss")
        << "settle" << QStringList{"--amount", "118.99", "--paid", "@R@"}
        << QStringList{"Règlement trop inférieur de 1.01 €", "--accept-loss"};
    QTest::newRow("no means of payment")
        << "settle" << QStringList{"--means", "", "--amount", "120", "--paid", "@R@"}
        << QStringList{"Veuillez choisir un moyen de payement"};
    QTest::newRow("journal not in the chart")
        << "settle" << QStringList{"--journal", "51299999", "--amount", "120", "--paid", "@R@"}
        << QStringList{"Erreur : numéro de compte 51299999 inconnu dans la table NCompte !"};
    QTest::newRow("split receipt") << "settle" << QStringList{"--amount", "120", "--paid", "@S@"}
                                   << QStringList{"n'est plus à régler", "déjà éclatée"};
    // --paid takes a comma-separated list; the same receipt listed twice is refused, not paid
    // twice.
    QTest::newRow("receipt twice") << "settle" << QStringList{"--amount", "240", "--paid", "@R@,@R@"}
                                   << QStringList{"choisie deux fois"};
    // Client 2 names a receipt that belongs to client 1.
    QTest::newRow("shares on another client's receipt")
        << "settle" << QStringList{"--client", "2", "--amount", "50", "--share", "@R@"}
        << QStringList{"n'est pas une quittance du client"};
    QTest::newRow("nothing to settle") << "settle" << QStringList{"--amount", "0"} << QStringList{"Rien à régler"};
    QTest::newRow("unknown client") << "settle" << QStringList{"--client", "77", "--amount", "120"}
                                    << QStringList{"Client n°77 non trouvé !"};
    QTest::newRow("comma as decimal separator") << "settle" << QStringList{"--amount", "120,00", "--paid", "@R@"}
                                                << QStringList{"Montant incorrect : 120,00 (des chiffres, avec « . » "
                                                               "comme séparateur décimal)."};
    // Amounts: two decimals at most, within ± 999 999 999.99.
    QTest::newRow("amount with five decimals") << "settle" << QStringList{"--amount", "1.23456", "--excess", "acompte"}
                                               << QStringList{"Montant incorrect : 1.23456 (deux décimales au plus, au "
                                                              "centime près)."};
    // Three decimals that do not round to whole cents are refused, just as five are.
    QTest::newRow("amount below a cent") << "settle" << QStringList{"--amount", "0.004", "--excess", "acompte"}
                                         << QStringList{"Montant incorrect : 0.004 (deux décimales au plus"};
    QTest::newRow("amount beyond the bound")
        << "settle" << QStringList{"--amount", "999999999999.99", "--excess", "acompte"}
        << QStringList{"Montant trop grand : 999999999999.99 (au plus 999 999 999,99 € en valeur absolue)."};
    // 1 000 000 000.00 is one cent above the largest amount allowed, 999 999 999.99.
    QTest::newRow("amount one cent beyond the bound")
        << "settle" << QStringList{"--amount", "1000000000.00", "--excess", "acompte"} << QStringList{"Montant trop grand"};
    // The bound applies to the absolute value, so a negative amount past it is refused the same
    // way.
    QTest::newRow("negative amount beyond the bound")
        << "settle" << QStringList{"--amount", "-1000000000", "--paid", "@R@"} << QStringList{"Montant trop grand"};
    QTest::newRow("amount with an exponent") << "settle" << QStringList{"--amount", "1e3", "--excess", "acompte"}
                                             << QStringList{"Montant incorrect : 1e3"};
    QTest::newRow("negative amount, no receipt")
        << "settle" << QStringList{"--amount", "-50"}
        << QStringList{"Décaissement de 50.00 € refusé : un paiement au client doit solder une quittance marquée ou un "
                       "acompte sélectionné"};
    // The journal: one of the firm's banks or its cash account, nothing else.
    QTest::newRow("journal: the client's own account")
        << "settle" << QStringList{"--journal", "41100001", "--amount", "120", "--paid", "@R@"}
        << QStringList{"Le compte 41100001 n'est ni un journal de banque ni la caisse du cabinet (53100000) : un "
                       "règlement s'enregistre sur l'un d'eux.",
                       "Rien n'a été enregistré."};
    // These accounts exist in the chart but are neither a bank nor the cash account, so the
    // refusal comes from the kind of account and not from an unknown number.
    QTest::newRow("journal: a revenue account")
        << "settle" << QStringList{"--journal", "70810000", "--amount", "120", "--paid", "@R@"}
        << QStringList{"Le compte 70810000 n'est ni un journal de banque ni la caisse"};
    QTest::newRow("journal: the sales journal")
        << "settle" << QStringList{"--journal", "VENTEJOU", "--amount", "120", "--paid", "@R@"}
        << QStringList{"Le compte VENTEJOU n'est ni un journal de banque ni la caisse"};
    QTest::newRow("journal: the O.D. journal")
        << "settle" << QStringList{"--journal", "ODJOURNA", "--amount", "120", "--paid", "@R@"}
        << QStringList{"Le compte ODJOURNA n'est ni un journal de banque ni la caisse"};
    QTest::newRow("impossible date") << "settle" << QStringList{"--amount", "120", "--date", "31/02/2024"}
                                     << QStringList{"date incorrecte : 31/02/2024"};
    QTest::newRow("--excess of another word") << "settle" << QStringList{"--amount", "150", "--excess", "cadeau"}
                                              << QStringList{"« cadeau »"};
    QTest::newRow("receipt of an unknown policy") << "receipt" << QStringList{"--policy", "XX1"}
                                                  << QStringList{"La police XX1 est introuvable."};
    // AN00002 belongs to company ZZ, set by the test function below; the run must report ZZ and
    // issue nothing.
    QTest::newRow("receipt, company without accounts")
        << "receipt" << QStringList{"--policy", "AN00002", "--validate"} << QStringList{"« ZZ »", "Aucune quittance n'a été émise."};
}

void TestPaymentsCli::refusedRunWritesNothing()
{
    QFETCH(QString, verb);
    QFETCH(QStringList, options);
    QFETCH(QStringList, said);
    PaymentsFirm f;
    // Both receipts exist before every row runs. The second is split at once, so @S@ stands for a
    // receipt that can no longer be settled.
    const int open = receipts::createReceipt(f.db, QStringLiteral("AN00001"), true);
    const int split = receipts::createReceipt(f.db, QStringLiteral("AN00001"), true);
    QVERIFY(receipts::splitReceipt(f.db, split) > 0);
    // Gives AN00002 company ZZ for the receipt row that expects that company to be refused.
    f.sql("UPDATE polices.POLICES SET COMPAGNIE = 'ZZ' WHERE NUM_POLICE = 'AN00002'");
    for (QString &o : options)
        o.replace(QStringLiteral("@R@"), QString::number(open)).replace(QStringLiteral("@S@"), QString::number(split));
    const Tally before = Tally::of(f.db);
    // The snapshot is taken along with the tally and compared again after the run, so the check
    // does not rest on the tally alone.
    const QStringList snapshot = f.snapshot();

    const Run r = verb == QLatin1String("settle") ? f.settle(options) : f.receipt(options);
    // A refused run exits nonzero and prints nothing on standard output, so a script reading a
    // number from it gets nothing.
    QVERIFY(r.exitCode != 0);
    QCOMPARE(r.out, QString());
    for (const QString &text : said)
        QVERIFY2(r.err.contains(text), qPrintable(r.err));
    QCOMPARE(Tally::of(f.db).text(), before.text());
    QCOMPARE(f.snapshot(), snapshot);
    QCOMPARE(ledger::checkBooks(f.db), QStringList());
}

QTEST_GUILESS_MAIN(TestPaymentsCli)
#include "tst_paymentscli.moc"
