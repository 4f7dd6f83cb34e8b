#include "admin/Commands.h"

#include "admin/CommandSupport.h"

#include "firm/Session.h"
#include "receipts/Posting.h"
#include "receipts/Receipts.h"
#include "store/Database.h"

#include <QTextStream>

namespace admin {

// receipt DOSSIER --policy P [--due D] [--validate]: a cash receipt with the amounts the
// receipt dialog proposes for the policy, and with --validate its split into the accounts.
// The receipt and its split are written together or not at all.
int runReceipt(const QStringList &arguments)
{
    const Arguments a = parseArguments(arguments, {QStringLiteral("--policy"), QStringLiteral("--due")},
                                       {QStringLiteral("--validate")});
    if (const QString e = firmFolderError(a, QStringLiteral("indiquez le dossier du cabinet."), folderNotFound);
        !e.isEmpty())
        return fail(e);
    const QString policy = a.value(QStringLiteral("--policy")).trimmed();
    if (policy.isEmpty())
        return fail(QStringLiteral("indiquez la police de la quittance (--policy)."));
    QDate due;
    if (const QString e = dateOptionError(a, QStringLiteral("--due"), &due); !e.isEmpty())
        return fail(e);

    store::Database db(a.dir);
    // A receipt reads its policy and writes the accounts only.
    firm::logIn(db, firm::systemUser(firm::AccessLevel::None, firm::AccessLevel::ReadOnly, firm::AccessLevel::Total));

    store::Transaction tx(db, receipts::postingDatabases());
    const int number = receipts::createReceipt(db, policy, true, due);
    int group = 0;
    if (a.has(QStringLiteral("--validate"))) {
        group = receipts::splitReceipt(db, number);
        if (group == 0) {
            const std::optional<receipts::ReceiptValues> r = receipts::readReceipt(db, number);
            throw store::refusal(QStringLiteral("la compagnie « %1 » ou l'un de ses comptes n'existe pas : créez-les "
                                                "avant d'éclater la quittance. Aucune quittance n'a été émise.")
                                     .arg(r ? r->company.trimmed() : QString()));
        }
    }
    const std::optional<receipts::ReceiptValues> r = receipts::readReceipt(db, number);
    tx.commit();

    out() << number << Qt::endl;
    err() << "Quittance n° " << number << " émise pour la police " << r->policy.trimmed() << " : "
          << r->total.toString() << " €, échéance " << r->due.toString(QStringLiteral("dd/MM/yyyy"))
          << (group ? QStringLiteral(", éclatée en comptabilité (écriture %1).").arg(group) : QStringLiteral("."))
          << Qt::endl;
    return 0;
}

}  // namespace admin
