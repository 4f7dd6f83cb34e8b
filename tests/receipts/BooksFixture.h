#pragma once

// A firm whose books are ready for postings: the journals, their accounts, the firm's
// posting accounts, one company (ABC), two clients and a policy carrying a pollicitation
// code. Shared by the posting and journal-entry tests.

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "ledger/BookCheck.h"
#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/Money.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace books {

using store::Money;

inline Money eur(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

constexpr const char *Bank = "51200001";
constexpr const char *Bank2 = "51200002";
constexpr const char *Cash = "53100000";
constexpr const char *CompanyAccount = "401ABC00";
constexpr const char *CommissionAccount = "706ABC00";
constexpr const char *ReceiptFees = "70810000";
constexpr const char *FileFees = "70820000";
constexpr const char *Losses = "67100000";
constexpr const char *Profits = "77100000";
constexpr const char *PollicitationAccount = "46700000";
constexpr const char *PollicitationCios = "70840000";
constexpr const char *ClientA = "41100001";
constexpr const char *ClientB = "41100002";

struct Books {
    TestFirm firm;
    store::Database &db;

    Books()
        : db(firm.db())
    {
        firm::Session &s = firm::session();
        s.currentUser = TestFirm::everyRight();
        s.currentUser.userName = QStringLiteral("ADMIN");
        s.cashAccountNumber = QString::fromLatin1(Cash);

        // These books name their own bank, cash and journals in place of the delivered
        // ones; the bank journal is again journal 1.
        sql("DELETE FROM compta.NCOMPTE");
        sql("DELETE FROM compta.JOURNAL_BANQUE");
        db.resetAutoIncrement(QStringLiteral("compta"), QStringLiteral("NCOMPTE"));
        db.resetAutoIncrement(QStringLiteral("compta"), QStringLiteral("JOURNAL_BANQUE"));

        const char *const accounts[][3] = {
            {Bank, "BANQUE POPULAIRE", "Agence du centre"},
            {Bank2, "CREDIT MUTUEL", ""},
            {Cash, "CAISSE", ""},
            {"ODJOURNA", "OPERATIONS DIVERSES", ""},
            {"VENTEJOU", "VENTES", ""},
            {ReceiptFees, "Frais de Quittance", ""},
            {FileFees, "Frais de Dossier", ""},
            {"70830000", "Honoraires", ""},
            {"44571000", "Tva collectée", ""},
            {Losses, "Pertes Except.", ""},
            {Profits, "Profits Except.", ""},
            {CompanyAccount, "ASSURANCES ABC", ""},
            {CommissionAccount, "COMMISSIONS ABC", ""},
            {PollicitationAccount, "POLLICITATIONS", ""},
            {PollicitationCios, "CIOS POLLICITATIONS", ""},
        };
        for (const auto &a : accounts)
            receipts::createAccount(db, QString::fromUtf8(a[0]), QString::fromUtf8(a[1]), QString::fromUtf8(a[2]));
        for (const char *journal : {Bank, Bank2, Cash, "ODJOURNA", "VENTEJOU"})
            sql("INSERT INTO compta.JOURNAL_BANQUE (NUM_COMPTE, LIB1, LIB2) SELECT NUM_COMPTE, LIB1, LIB2"
                " FROM compta.NCOMPTE WHERE NUM_COMPTE = ?",
                {QString::fromLatin1(journal)});
        sql("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2) VALUES ('ABC', 'ASSURANCES ABC', ?, ?)",
            {QString::fromLatin1(CompanyAccount), QString::fromLatin1(CommissionAccount)});

        clients::CreateClient(db, QStringLiteral("DUPONT"), 1);
        clients::CreateClient(db, QStringLiteral("MARTIN"), 2);
        sql("UPDATE clients.CLIENTS SET PRENOM = 'Jean' WHERE NUM_CLIENT = 1");
        sql("UPDATE clients.CLIENTS SET PRENOM = 'Anne' WHERE NUM_CLIENT = 2");

        sql("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, COMPAGNIE, CODE_POLLICITATION)"
            " VALUES ('AN00001', 1, ?, 'ABC', 'POL1')",
            {QString::fromLatin1(ClientA)});
        sql("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, COMPAGNIE) VALUES ('AN00002', 2, ?, 'ABC')",
            {QString::fromLatin1(ClientB)});
        sql("INSERT INTO codes_cab.POLLICITATION (CODE, LIBELLE, VALEUR, CIOS, CODE_CIE, NUM_COMPTE, NUM_COMPTE_CIOS)"
            " VALUES ('POL1', 'Pollicitation', 8, 0, 'ABC', ?, ?)",
            {QString::fromLatin1(PollicitationAccount), QString::fromLatin1(PollicitationCios)});
    }

    QSqlQuery sql(const char *statement, const QVariantList &values = {})
    {
        return db.exec(QString::fromUtf8(statement), values);
    }

    // An open receipt of `account` with the amounts given (T = TOT_DEBIT, C = TOTAL_CIE,
    // K = CIO_TOT, Q = FRAIS_QIT, D = FRAIS_CBT, P = MONTANT_POLLICITATION).
    int receipt(const char *account, const char *t, const char *c, const char *k, const char *q = "0",
                const char *d = "0", const char *p = "0", const char *policy = "AN00001",
                const char *situation = "I")
    {
        QSqlQuery ins = sql(
            "INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, TOTAL_CIE, CIO_TOT, FRAIS_QIT,"
            " FRAIS_CBT, MONTANT_POLLICITATION, POL1, NUM_POLICE, SITUATION, LIB, LIB1, LIB2, PAYE, NET_CLIENT,"
            " NET_CIE, CONFIE)"
            " VALUES ('2024-03-01', 'CPT', 'ABC', ?, ?, ?, ?, ?, ?, ?, 3, ?, ?, 'QUITTANCE COMPTANT', 'DUPONT', 'Jean',"
            " 0, ?, ?, 'O')",
            {QString::fromLatin1(account), eur(t).toDouble(), eur(c).toDouble(), eur(k).toDouble(),
             eur(q).toDouble(), eur(d).toDouble(), eur(p).toDouble(), QString::fromLatin1(policy),
             QString::fromLatin1(situation), eur(t).toDouble(), (eur(c) - eur(k)).toDouble()});
        return ins.lastInsertId().toInt();
    }

    int lastLine() { return db.scalar(QStringLiteral("SELECT COALESCE(MAX(NUM_SERIE), 0) FROM compta.PAIEMENT")).toInt(); }

    // "51200001 D 128.00" for each line after `serial`, in line order.
    QStringList linesAfter(int serial)
    {
        QStringList out;
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, DR, DEBIT, CREDIT FROM compta.PAIEMENT WHERE NUM_SERIE > ?"
                                             " ORDER BY NUM_SERIE"),
                              {serial});
        while (q.next()) {
            const Money amount = receipts::moneyOf(q.value(2)) + receipts::moneyOf(q.value(3));
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + amount.toString();
        }
        return out;
    }

    QList<int> groupsAfter(int serial)
    {
        QList<int> groups;
        QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT CONTREPART FROM compta.PAIEMENT WHERE NUM_SERIE > ?"
                                             " ORDER BY CONTREPART"),
                              {serial});
        while (q.next())
            groups << q.value(0).toInt();
        return groups;
    }

    Money debitOf(const char *account) { return total(account, "DEBIT"); }
    Money creditOf(const char *account) { return total(account, "CREDIT"); }
    Money total(const char *account, const char *field)
    {
        return receipts::moneyOf(
            db.scalar(QStringLiteral("SELECT %1 FROM compta.NCOMPTE WHERE NUM_COMPTE = ?").arg(QLatin1String(field)),
                      {QString::fromLatin1(account)}));
    }

    QString receiptField(int number, const char *field)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM compta.COMPTA WHERE NUM_SERIE = ?").arg(QLatin1String(field)),
                         {number})
            .toString();
    }

    // Every rule the books keep, as French-free fault lines; empty when the books are right:
    // each line has one side, MONTANT = CREDIT - DEBIT and the matching DR; each group
    // balances; each line's account is in the chart; each account's totals are the sums of
    // its lines (the O.D. clearing account, moved without lines, by its balance) and its
    // SOLDE is DEBIT - CREDIT.
    QStringList faults()
    {
        QStringList out;
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_SERIE, NUM_COMPTE, MONTANT, DEBIT, CREDIT, DR, CONTREPART"
                                             " FROM compta.PAIEMENT ORDER BY NUM_SERIE"));
        while (q.next()) {
            const int serial = q.value(0).toInt();
            const Money montant = receipts::moneyOf(q.value(2));
            const Money debit = receipts::moneyOf(q.value(3));
            const Money credit = receipts::moneyOf(q.value(4));
            const QString dr = q.value(5).toString();
            const int group = q.value(6).toInt();
            if (debit.isNegative() || credit.isNegative() || (!debit.isZero() && !credit.isZero()))
                out << QStringLiteral("line %1: debit %2 credit %3").arg(serial).arg(debit.toString4(), credit.toString4());
            if (montant != credit - debit)
                out << QStringLiteral("line %1: MONTANT %2").arg(serial).arg(montant.toString4());
            if (dr != (credit > debit ? QStringLiteral("R") : QStringLiteral("D")))
                out << QStringLiteral("line %1: DR %2").arg(serial).arg(dr);
            if (group <= 0)
                out << QStringLiteral("line %1: no CONTREPART").arg(serial);
        }
        // Balanced groups, charted accounts and totals equal to the lines: the check a
        // firm runs on its own books.
        out << ledger::checkBooks(db);
        return out;
    }

    // The accounting tables and the company list as text, to show that a refused or failed
    // event left them exactly as they were.
    QStringList snapshot()
    {
        QStringList rows;
        for (const char *table : {"compta.COMPTA", "compta.COMPTAR", "compta.PAIEMENT", "compta.NCOMPTE",
                                  "compta.ACOMPTES", "compta.JOURNAL_BANQUE", "codes_cab.CIES"}) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
            while (q.next()) {
                QStringList values{QLatin1String(table)};
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }
};

using support::refusalOf;

}  // namespace books
