/*
 * Builds the C++ tests and the SQL WHERE fragments over COMPTA's columns for two receipt rules,
 * paid-or-split and open-for-settlement, from the same letter constants so each test and its
 * condition keep the same meaning.
 */
#include "receipts/StatusLetters.h"

namespace receipts {

PaidOrSplit paidOrSplit(const QString &situation, const QString &validated, store::Money paid)
{
    // The order sets which kind is reported: a receipt "R" or "A" with PAYE not zero is Settled,
    // and one "V" or with PAYE not zero is Paid even when VALIDE is "O".
    if (isLetter(situation, receipt_situation::Paid) || isLetter(situation, receipt_situation::DepositShare))
        return PaidOrSplit::Settled;
    if (isLetter(situation, receipt_situation::PaidFuture) || !paid.isZero())
        return PaidOrSplit::Paid;
    if (isLetter(validated, Yes))
        return PaidOrSplit::Split;
    return PaidOrSplit::Neither;
}

QString paidOrSplitCondition()
{
    // Stored letters are compared as isLetter() does: blanks and case aside. A stored
    // double below half a ten-thousandth reads as 0 in Money.
    return QStringLiteral("(upper(trim(coalesce(SITUATION, ''))) IN ('%1', '%2', '%3')"
                          " OR upper(trim(coalesce(VALIDE, ''))) = '%4'"
                          " OR abs(coalesce(PAYE, 0)) > 0.00005)")
        .arg(receipt_situation::Paid, receipt_situation::DepositShare, receipt_situation::PaidFuture, Yes);
}

bool isOpenForSettlement(const QString &situation, const QString &validated)
{
    return (isLetter(situation, receipt_situation::Unpaid) || isLetter(situation, receipt_situation::DepositShare))
           && !isLetter(validated, Yes);
}

QString openForSettlementCondition()
{
    return QStringLiteral("(upper(trim(coalesce(SITUATION, ''))) IN ('%1', '%2') AND %3)")
        .arg(receipt_situation::Unpaid, receipt_situation::DepositShare, unsplitCondition());
}

// coalesce makes a NULL VALIDE compare as '', so it counts as unsplit, as isLetter() finds an
// empty string is not "O".
QString unsplitCondition() { return QStringLiteral("upper(trim(coalesce(VALIDE, ''))) <> '%1'").arg(Yes); }

}  // namespace receipts
