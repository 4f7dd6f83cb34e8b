/*
 * Sets up a firm for term-run tests. The constructor gives the session every right under the name
 * ADMIN, adds companies ABC and XYZ with their two account numbers, and creates client DUPONT
 * number 1. policy inserts a POLICES row for that client from a PolicyRow whose defaults describe
 * a policy in force. prepare starts a run for a month, over both companies by default, and
 * policyField and lines read back what was written.
 */
#pragma once

// A firm ready for a term run: two companies (ABC and XYZ) in CIES, one client, and a
// helper that writes a policy with just the fields a run reads.

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "support/TestData.h"
#include "support/TestFirm.h"
#include "terms/TermRun.h"

#include <QSqlQuery>
#include <QStringList>

namespace termfixture {

// Fraction, month and day are QVariants so that a test can store NULL in them.
struct PolicyRow {
    QString number;
    QVariant fraction = 1;
    QVariant month = 6;         // MOIS_ECH
    QVariant day = 15;          // JOUR_ECH
    QString nextTerm;           // QUITERM, ISO; empty for none
    QString lastIssue;          // DERQUIT, ISO
    QString situation = QStringLiteral("ENCO");
    QString company = QStringLiteral("ABC");
    QString entrusted = QStringLiteral("O");
    QString index = QStringLiteral("102.5");
    double net = 80, ttc = 100, commission = 12, bonus = 0.95, fileFees = 0, termFees = 5, pollicitation = 0;
};

// firm is declared before db, so it is built first and db can bind to its connection. The two
// fields must stay in this order.
struct TermFirm {
    TestFirm firm;
    store::Database &db;

    TermFirm()
        : db(firm.db())
    {
        // This replaces whatever user the session had: every right and the name ADMIN, but not the
        // administrator flag and not account 1.
        firm::session().currentUser = TestFirm::everyRight();
        firm::session().currentUser.userName = QStringLiteral("ADMIN");
        db.exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2)"
                               " VALUES ('ABC', 'ASSURANCES ABC', '401ABC00', '706ABC00'),"
                               " ('XYZ', 'XYZ MUTUELLE', '401XYZ00', '706XYZ00')"));
        clients::CreateClient(db, QStringLiteral("DUPONT"), 1);
    }

    // Every policy belongs to client 1 with account 41100001. An empty nextTerm or lastIssue is
    // stored as NULL, and PRIME_TTC_COMPT is always inserted as 0.
    void policy(const PolicyRow &p)
    {
        db.exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, PRENOM, COMPAGNIE,"
                               " SITUATION, FRACTION, MOIS_ECH, JOUR_ECH, QUITERM, DERQUIT, ENC_CONFIE, INDICE,"
                               " PRIME_NETTE_FRA, PRIME_TTC_FRA, COM, BONUS, FRAIS_DOSSIER, FRAIS_ECHEANCE,"
                               " MONTANT_POLLICITATION, PRIME_TTC_COMPT)"
                               " VALUES (?, 1, '41100001', 'DUPONT', 'Jean', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                {p.number, p.company, p.situation, p.fraction, p.month, p.day,
                 p.nextTerm.isEmpty() ? QVariant() : QVariant(p.nextTerm),
                 p.lastIssue.isEmpty() ? QVariant() : QVariant(p.lastIssue), p.entrusted, p.index, p.net, p.ttc,
                 p.commission, p.bonus, p.fileFees, p.termFees, p.pollicitation});
    }

    // field is pasted into the SQL, so it must be a column of POLICES. The value is read as text,
    // which is empty for NULL.
    QString policyField(const QString &number, const char *field)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_POLICE = ?").arg(QLatin1String(field)),
                         {number})
            .toString();
    }

    terms::PrepareResult prepare(int month, int year, terms::PrepareMode mode = terms::PrepareMode::Create,
                                 const QStringList &companies = {QStringLiteral("ABC"), QStringLiteral("XYZ")})
    {
        // The braces build the request from {month, year}, mode and companies. For example,
        // prepare(6, year) prepares month 6 in Create mode for ABC and XYZ.
        return terms::prepareRun(db, {{month, year}, mode, companies});
    }

    // "NUM_POLICE|ASSUR_AU|ASSUR_DU|COMMENTAIRES" of each line of a run table, by policy.
    QStringList lines(const terms::RunMonth &m, const char *table)
    {
        QStringList out;
        // m.table gives the run table's name for this month. Ordering by policy number keeps the
        // lists comparable from run to run.
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE, ASSUR_AU, ASSUR_DU, COMMENTAIRES FROM %1 ORDER BY NUM_POLICE")
                                  .arg(m.table(table)));
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                       .join(QLatin1Char('|'));
        return out;
    }
};

}  // namespace termfixture
