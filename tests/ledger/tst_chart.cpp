// The chart of accounts: creating an account after its prefix question, renumbering and
// deleting only what nothing uses, labels, the rebuild of the totals, and the
// cancellation of a whole entry.

#include "ledger/ChartOfAccounts.h"
#include "ledger/EntryCancellation.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"

#include <QtTest>

using namespace books;
using support::refusalOf;

namespace {

// Writes one entry of two lines, debit then credit of the same amount, valued 15/06/2024 on the
// given journal (Bank by default). It returns the serial of the first line, the debit. The tests
// treat that serial + 1 as the credit line of the same entry.
int post(Books &b, const char *debitAccount, const char *creditAccount, const char *amount, const char *journal = Bank)
{
    receipts::EntryLine common;
    common.valueDate = QDate(2024, 6, 15).startOfDay();
    common.journal = QString::fromLatin1(journal);
    common.means = QStringLiteral("V");
    common.label = QStringLiteral("TEST");
    receipts::EntryBuilder e(common);
    e.debit(QString::fromLatin1(debitAccount), eur(amount));
    e.credit(QString::fromLatin1(creditAccount), eur(amount));
    // front() assumes writeEntry returned at least one line serial.
    return receipts::writeEntry(b.db, e).lines.front();
}

}  // namespace

class TestChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void creation_data()
    {
        // Each row gives the text typed, the answer to any prefix question, the created number or
        // the refusal text, and the questions asked, joined with '|' when there are several.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("outcome");    // the number created, or the refusal
        QTest::addColumn<QString>("question");   // the prefix question asked, if any

        // Accepted numbers are upper-cased and padded with zeros to eight characters: "abc" gives
        // ABC00000, and "401XY" gives 401XY000.
        QTest::newRow("three characters") << "abc" << true << "ABC00000" << "";
        // Length and the 530 prefix are refused without asking anything, whatever the answer would
        // have been.
        QTest::newRow("two characters") << "12" << true
                                        << "Le N° de Compte saisi doit contenir au moins 3 chiffres ou caractéres" << "";
        QTest::newRow("nine characters") << "123456789" << true << "Le N° de Compte doit faire 8 caractéres maximum" << "";
        QTest::newRow("530 refused") << "5301" << true << "Le N° de compte ne doit pas commencer par 530 !" << "";
        QTest::newRow("client prefix, yes")
            << "411" << true << "41100000"
            << "Vous allez créer un compte commencant par 411\n(Comptes Clients normalement crées automatiquement) Continuer ?";
        // Answering no must leave the chart as it was. The expected outcome is empty, and the
        // count rises only for a non-empty created number.
        QTest::newRow("client prefix, no")
            << "41177" << false << ""
            << "Vous allez créer un compte commencant par 411\n(Comptes Clients normalement crées automatiquement) Continuer ?";
        QTest::newRow("company prefix")
            << "401XY" << true << "401XY000"
            << "Vous allez créer un compte commencant par 401\n(Comptes Compagnies normalement crées automatiquement) Continuer ?";
        QTest::newRow("financial prefix")
            << "51" "9" << true << "51900000"
            << "Vous allez créer un compte commencant par 51\n(Comptes Financiers normalement crées automatiquement) Continuer ?";
        QTest::newRow("seller prefix")
            << "6221" << true << "62210000"
            << "Vous allez créer un compte commencant par 622\n(Comptes Vendeurs normalement crées automatiquement) Continuer ?";
        QTest::newRow("commission prefix")
            << "706Z" << true << "706Z0000"
            << "Vous allez créer un compte commencant par 706\n(Comptes Commissions Cies normalement crées automatiquement) Continuer ?";
        // CIE is accepted when creating an account, while renumbering to a CIE or CIO prefix is
        // refused further down.
        QTest::newRow("CIE accepted at creation") << "CIE" << true << "CIE00000" << "";
        // 6710 pads to 67100000, which is already in the chart, so the refusal quotes that
        // account's label.
        QTest::newRow("already used") << "6710" << true << "N° de Compte déjà utilisé par \nPertes Except.\n" << "";
    }
    void creation()
    {
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        QFETCH(QString, outcome);
        QFETCH(QString, question);
        Books b;
        const int before = ledger::accountCount(b.db);
        QStringList asked;
        QString created;
        // The callback records every question and returns the row's answer. refusalOf gives
        // "(accepté)" when the creation returns normally, as the comparison below expects;
        // otherwise it gives the refusal text.
        const QString refusal = refusalOf([&] {
            created = ledger::createChartAccount(b.db, typed, [&](const QString &q) {
                asked << q;
                return answer;
            });
        });
        QCOMPARE(asked.join(QLatin1Char('|')), question);
        const bool accepted = refusal == QStringLiteral("(accepté)");
        QCOMPARE(accepted ? created : refusal, outcome);
        // The chart grows by exactly one account, and only when the creation was accepted and
        // returned a number.
        QCOMPARE(ledger::accountCount(b.db), before + (accepted && !created.isEmpty() ? 1 : 0));
        // A newly created account starts with an empty first label and a zero debit.
        if (!created.isEmpty()) {
            const std::optional<receipts::Account> a = receipts::findAccount(b.db, created);
            QVERIFY(a);
            QCOMPARE(a->lib1, QString());
            QCOMPARE(a->debit, Money());
        }
    }

    void renumberingAndDeletion_data()
    {
        QTest::addColumn<QString>("account");
        // An empty typed value means the row deletes the account instead of renumbering it.
        QTest::addColumn<QString>("typed");      // empty: delete
        QTest::addColumn<QString>("outcome");

        // "6261" pads to 62610000, which is free.
        QTest::newRow("renumber a free account") << "62600000" << "6261" << "62610000";
        QTest::newRow("renumber to a used number")
            << "62600000" << "67100000" << "N° de Compte déjà utilisé par \nPertes Except.\n";
        QTest::newRow("renumber to CIE") << "62600000" << "CIE12" << "Le N° de compte ne doit pas commencer par CIE !";
        QTest::newRow("renumber to CIO") << "62600000" << "CIO12" << "Le N° de compte ne doit pas commencer par CIO !";
        // Bank carries the 40 posted in the setup, so its balance is not zero.
        QTest::newRow("renumber with a balance")
            << QString::fromLatin1(Bank) << "51299" << "Modification du N° de Compte impossible !\nLe Solde n'est pas nul";
        // 62700000 has two lines that cancel out, so it is refused for having lines, not for its
        // balance.
        QTest::newRow("renumber with lines")
            << "62700000" << "6271" << "Modification du N° de Compte impossible : le compte 62700000 a 2 écriture(s).";
        // These refusals quote the account's full number together with what uses it: a company, a
        // journal or a client.
        QTest::newRow("renumber a company's account")
            << QString::fromLatin1(CommissionAccount) << "7069"
            << "Modification du N° de Compte impossible : le compte 706ABC00 est utilisé par une compagnie.";
        QTest::newRow("renumber a journal")
            << QString::fromLatin1(Bank2) << "5129" << "Modification du N° de Compte impossible : le compte 51200002 est utilisé par un journal.";
        QTest::newRow("renumber a client's account")
            << QString::fromLatin1(ClientB) << "41199"
            << "Modification du N° de Compte impossible : le compte 41100002 est utilisé par un client.";
        QTest::newRow("delete a free account") << "62600000" << "" << "Suppression effectuée";
        QTest::newRow("delete with a balance") << QString::fromLatin1(Bank) << "" << "Suppression impossible ! Le solde n'est pas nul !";
        QTest::newRow("delete with lines")
            << "62700000" << "" << "Suppression impossible : le compte 62700000 a 2 écriture(s).";
        // Losses becomes a posting setting through the UPDATE of configuration.NUM_COMPTE in the
        // slot, and that alone blocks its deletion.
        QTest::newRow("delete a posting setting")
            << QString::fromLatin1(Losses) << ""
            << "Suppression impossible : le compte 67100000 est utilisé par un paramètre de comptabilisation.";
    }
    void renumberingAndDeletion()
    {
        QFETCH(QString, account);
        QFETCH(QString, typed);
        QFETCH(QString, outcome);
        Books b;
        // 62600000 stays unused, while 62700000 receives two lines that balance.
        receipts::createAccount(b.db, QStringLiteral("62600000"), QStringLiteral("LOYERS"), {});
        receipts::createAccount(b.db, QStringLiteral("62700000"), QStringLiteral("FRAIS BANCAIRES"), {});
        // Pointing PERTESEXC at the losses account makes that account count as used by a posting
        // setting.
        b.sql("UPDATE configuration.NUM_COMPTE SET PERTESEXC = ?", {QString::fromLatin1(Losses)});
        post(b, "62700000", Bank, "12");
        post(b, Bank, "62700000", "12");   // lines, balance zero
        // Leaves Bank with a non-zero balance of 40 for the balance rows.
        post(b, Bank, ClientA, "40");
        // The chart is taken after all setup, so a refusal must leave every account as it was.
        const QStringList before = support::snapshot(b.db, {"compta.NCOMPTE"});
        QString result;
        const QString refusal = refusalOf([&] {
            if (typed.isEmpty()) {
                ledger::deleteChartAccount(b.db, account);
                result = ledger::deletedMessage();
            } else {
                // The confirmation callback always answers yes, so every row reaches the rules
                // rather than stopping at a question.
                result = ledger::renumberAccount(b.db, account, typed, [](const QString &) { return true; });
            }
        });
        const bool accepted = refusal == QStringLiteral("(accepté)");
        QCOMPARE(accepted ? result : refusal, outcome);
        // A refusal must leave the chart unchanged. A deletion must remove the account, and a
        // renumbering must leave the new number present and the old one gone.
        if (!accepted)
            QCOMPARE(support::snapshot(b.db, {"compta.NCOMPTE"}), before);
        else if (typed.isEmpty())
            QVERIFY(!receipts::accountExists(b.db, account));
        else
            QVERIFY(receipts::accountExists(b.db, result) && !receipts::accountExists(b.db, account));
        // No row, refused or accepted, may leave a fault in the books.
        QCOMPARE(b.faults(), QStringList());
    }

    // Labels change; amounts are the lines' and stay.
    void labelsOnly()
    {
        Books b;
        post(b, Bank, ClientA, "40");
        // Labels are stored upper-cased. The debit of 40 from the posted line is left as it was.
        ledger::storeAccountLabels(b.db, QString::fromLatin1(Bank), QStringLiteral("banque du port"), QStringLiteral("quai"));
        const std::optional<receipts::Account> a = receipts::findAccount(b.db, QString::fromLatin1(Bank));
        QCOMPARE(a->lib1, QStringLiteral("BANQUE DU PORT"));
        QCOMPARE(a->lib2, QStringLiteral("QUAI"));
        QCOMPARE(a->debit, eur("40"));
    }

    // Totals damaged by hand are rebuilt from the lines; an account without lines ends at
    // zero; the O.D. journal's account carries its journal's lines.
    void recomputeRebuildsEveryTotal()
    {
        Books b;
        post(b, Bank, ClientA, "40");
        // This entry goes on the ODJOURNA journal, so its account must end up carrying both the
        // debit and the credit of 7.5.
        post(b, Losses, ClientB, "7.5", "ODJOURNA");
        // Damages every account's totals at once, including Cash, which has no lines, so each one
        // has to be rebuilt from the lines.
        b.sql("UPDATE compta.NCOMPTE SET DEBIT = 999, CREDIT = 1, SOLDE = 998");
        ledger::recomputeBalances(b.db);
        QCOMPARE(b.faults(), QStringList());
        QCOMPARE(b.debitOf(Bank), eur("40"));
        // Cash has no lines, so both its totals must come back to zero, not stay at 999 and 1.
        QCOMPARE(b.debitOf(Cash), Money());
        QCOMPARE(b.creditOf(Cash), Money());
        QCOMPARE(b.debitOf("ODJOURNA"), eur("7.5"));
        QCOMPARE(b.creditOf("ODJOURNA"), eur("7.5"));
    }

    // Cancelling acts on the whole entry, keeps the totals equal to the lines and keeps
    // the former amounts in the event journal.
    void cancellationZeroesTheWholeEntry()
    {
        Books b;
        post(b, Bank, ClientA, "40");
        // In the second entry, line is the Bank debit and line + 1 the ClientB credit. The first
        // entry of 40 must stay untouched.
        const int line = post(b, Bank, ClientB, "25.25");
        // The serial is passed as text. The result holds both lines of the entry, starting with
        // the one asked for and followed by its counterpart.
        const std::vector<ledger::CancelledLine> entry = ledger::entryToCancel(b.db, QString::number(line + 1));
        QCOMPARE(int(entry.size()), 2);
        QCOMPARE(entry.front().serial, line + 1);
        // The question shows the line asked for with today's date, the value date, 25.25 and the
        // client account, then the counterpart line with the amount negated, -25.25 on 51200001.
        QCOMPARE(ledger::cancelQuestion(entry),
                 QStringLiteral("Confirmez-vous la mise à ZERO de l'écriture n°%1\nDate Jour : %2\nDate Réglement : "
                                "15/06/2024\nMontant : 25.25\nNuméro de Compte : 41100002\n\net de sa contrepartie :\n"
                                "n°%3, compte 51200001, montant -25.25")
                     .arg(line + 1)
                     .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))
                     .arg(line));
        // cancelEntry returns 2, the number of lines zeroed.
        QCOMPARE(ledger::cancelEntry(b.db, line + 1), 2);
        // Listing from line onward shows both lines kept, each with its side and an amount of
        // 0.00.
        QCOMPARE(b.linesAfter(line - 1), (QStringList{"51200001 D 0.00", "41100002 R 0.00"}));
        // Bank's debit falls back to the 40 of the first entry and ClientB's credit to zero, so
        // the totals follow the zeroed lines.
        QCOMPARE(b.debitOf(Bank), eur("40"));
        QCOMPARE(b.creditOf(ClientB), Money());
        // The lines keep their side (DR) with zero amounts: the books check, not the
        // side rule of live lines.
        QCOMPARE(ledger::checkBooks(b.db), QStringList());
        // Exactly one event must keep the counterpart's former amount, debit and credit, written
        // with four decimals.
        QCOMPARE(support::count(b.db, QStringLiteral("SELECT COUNT(*) FROM evenements.EVENEMENTS WHERE TEXTE = ?"),
                                {QStringLiteral("Annulation de l'écriture n° %1 (compte 51200001) : montant -25.2500, débit 25.2500, crédit 0.0000").arg(line)}),
                 1);
    }

    // Each row changes the posted Bank line, with :other standing for its serial, in a way that
    // must block cancelling the whole entry.
    void cancellationRefusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("validated") << "UPDATE compta.PAIEMENT SET VALIDE = 'O' WHERE NUM_SERIE = :other"
                                   << "Impossible, l'écriture n° :other est validée !";
        QTest::newRow("remitted") << "UPDATE compta.PAIEMENT SET REMIS = 'O' WHERE NUM_SERIE = :other"
                                  << "Impossible, l'écriture n° :other a été remise en banque !";
        QTest::newRow("receipts") << "UPDATE compta.PAIEMENT SET NSQ = '12;13' WHERE NUM_SERIE = :other"
                                  << "Impossible, l'écriture n° :other a réglé des quittances (12;13) !";
        QTest::newRow("statement") << "UPDATE compta.PAIEMENT SET NSB = 4 WHERE NUM_SERIE = :other"
                                   << "Impossible, l'écriture n° :other appartient au bordereau n° 4 !";
        // The deposit points back at the line through CONTREPART, and this refusal text names no
        // line number.
        QTest::newRow("deposit") << "INSERT INTO compta.ACOMPTES (NUM_COMPTE, MONTANT, SITUATION, CONTREPART) VALUES ('41100001', 5, 'D', :other)"
                                 << "Impossible, cette écriture a créé un acompte !";
    }
    void cancellationRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        Books b;
        const int line = post(b, Bank, ClientA, "40");
        // The placeholder is filled in on a copy of the row's SQL.
        b.db.exec(QString(change).replace(QStringLiteral(":other"), QString::number(line)));
        const QStringList before = support::snapshot(b.db, {"compta.PAIEMENT", "compta.NCOMPTE"});
        // The cancellation asks for line + 1, yet the refusal names line, so the check covers the
        // whole entry and not just the line asked for.
        QCOMPARE(refusalOf([&] { ledger::cancelEntry(b.db, line + 1); }),
                 QString(refusal).replace(QStringLiteral(":other"), QString::number(line)));
        // Both lines and every account total must be unchanged after the refusal.
        QCOMPARE(support::snapshot(b.db, {"compta.PAIEMENT", "compta.NCOMPTE"}), before);
    }

    void cancellingAnUnknownLine()
    {
        Books b;
        // A serial that does not exist and text that is not a number get the same refusal, and so
        // does cancelEntry when given an unknown serial.
        QCOMPARE(refusalOf([&] { ledger::entryToCancel(b.db, QStringLiteral("999")); }), QStringLiteral("Ecriture introuvable !"));
        QCOMPARE(refusalOf([&] { ledger::entryToCancel(b.db, QStringLiteral("douze")); }), QStringLiteral("Ecriture introuvable !"));
        QCOMPARE(refusalOf([&] { ledger::cancelEntry(b.db, 999); }), QStringLiteral("Ecriture introuvable !"));
    }
};

QTEST_GUILESS_MAIN(TestChart)
#include "tst_chart.moc"
