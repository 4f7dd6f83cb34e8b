/*
 * Runs the new-claim command from the policy screen. Rights are checked before the year is asked,
 * so a user who may not write is never asked. The year is then read and checked, and CreerSinistre
 * is called. Each refusal is shown in an error box and becomes a result of 0.
 */
#include "claims/ui/ClaimCommands.h"

#include "claims/Claims.h"
#include "controls/DataControl.h"
#include "controls/NeoDlg.h"
#include "store/StoreError.h"

#include <QDate>
#include <QString>

namespace claims::ui {

std::optional<int> askClaimYear(QWidget *parent)
{
    // The box opens with the current year already typed, so pressing OK at once creates a claim
    // for this year.
    QString typed = QString::number(QDate::currentDate().year());
    if (!controls::InputQuery(parent, QStringLiteral("AnneeSinistre"), QStringLiteral("Année du sinistre"),
                              QStringLiteral("Entrez l'année du nouveau sinistre : "), typed))
        return std::nullopt;
    int year = 0;
    // Invalid gets an error box and stops; Future asks for confirmation, and only a return of 0
    // goes on; Valid goes straight through.
    switch (checkClaimYear(typed, QDate::currentDate().year(), &year)) {
    case YearCheck::Invalid:
        controls::showErrorBox(invalidYearMessage());
        return std::nullopt;
    case YearCheck::Future:
        if (controls::NeoMessageDlg(QStringLiteral("Confirmation"), futureYearQuestion(),
                                    {QStringLiteral("Oui"), QStringLiteral("Non")}, controls::NeoDlgType::Confirmation,
                                    1, 1)
            != 0)
            return std::nullopt;
        break;
    case YearCheck::Valid:
        break;
    }
    return year;
}

int createClaimCommand(store::Database &db, const QString &policyNumber, QWidget *parent)
{
    try {
        // Checked before the question, so a refused user sees the rights message and never types a
        // year.
        requireClaimsWrite();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return 0;
    }
    const std::optional<int> year = askClaimYear(parent);
    if (!year)
        return 0;
    try {
        return CreerSinistre(db, policyNumber, *year).serial;
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    return 0;
}

}  // namespace claims::ui
