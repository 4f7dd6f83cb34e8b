/*
 * Inserts a term receipt as one row of compta.COMPTA with code TermReceiptCode and returns the
 * number the database gave that row. The amounts are converted from Money to double. The fees
 * total and the client and company nets are worked out here from the receipt's fields. The payment
 * and validation columns are fixed in the SQL text. The caller supplies the transaction.
 */
#include "receipts/TermReceipts.h"

#include "firm/Session.h"
#include "receipts/Receipts.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace receipts {

int writeTermReceipt(store::Database &db, const TermReceipt &r)
{
    // FRAIS_TOT is only the two fees, without premium or pollicitation: file fees 10.00 and
    // receipt fees 5.00 give 15.00.
    const store::Money fees = r.fileFees + r.receiptFees;
    // NET_CIE is premium less commission: premium 200.00 and commission 20.00 give 180.00, while
    // TOT_DEBIT and NET_CLIENT carry total(). DATE_JOUR and HEURE both take the same issuedAt.
    QSqlQuery insert = db.exec(
        QStringLiteral("INSERT INTO compta.COMPTA (CODE, NUM_POLICE, CIE, LIB, DATE_JOUR, HEURE, ECHEANCE, NUM_COMPTE,"
                       " LIB1, LIB2, QIT_CIE_HT, TOTAL_CIE, CIO_TOT, FRAIS_CBT, MONTANT_POLLICITATION, FRAIS_QIT,"
                       " FRAIS_TOT, TOT_DEBIT, NET_CLIENT, NET_CIE, SITUATION, CONFIE, CODSAISIE,"
                       " POL1, REGL_A_CIE, NSB, REG1, TACPTCIE, PAYE, VALIDE, NUM_SERIE_PAIEMENT)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                       " 0, 0, 0, 0, 0, 0, 'N', 0)"),
        {TermReceiptCode, r.policy, r.company, r.run, store::storedDateTime(r.issuedAt),
         store::storedDateTime(r.issuedAt), store::storedDate(r.due), r.account, r.nom, r.prenom,
         r.netPremium.toDouble(), r.premium.toDouble(), r.commission.toDouble(), r.fileFees.toDouble(),
         r.pollicitation.toDouble(), r.receiptFees.toDouble(), fees.toDouble(), r.total().toDouble(),
         r.total().toDouble(), (r.premium - r.commission).toDouble(), r.situation, r.entrusted,
         firm::session().currentUser.userName});
    // The number is read through db.insertedId on the query that did the insert, so it is taken
    // before finish() releases that query's result.
    const int number = db.insertedId(insert).toInt();
    insert.finish();
    return number;
}

}  // namespace receipts
