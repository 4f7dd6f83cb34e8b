#pragma once

#include <QString>

namespace store {
class Database;
}

// The company list keeps each company's two accounts (CIES.NUM_COMPTE "401…" and
// NUM_COMPTE2 "706…") in step with its code and label. Each change is one transaction that
// reaches every table holding the code or the accounts, the archive databases included;
// the term runs follow, each in its own transaction once the change is stored (a
// connection holds at most ten databases at once).

namespace ledger {

// "401ABC00" / "706ABC00": the prefix, the code, "0" up to eight characters.
QString companyAccountFor(const QString &code);
QString commissionAccountFor(const QString &code);

// Gives the company another code: its two accounts become those of the new code (renumbered
// in the chart and on the lines, created when missing), an empty label takes the code, and
// the code is replaced wherever a company code is stored. Refused for an empty code, one
// longer than five characters, one already used by another company, or when an account of
// the new code is already in the chart. Returns the new code as stored.
QString changeCompanyCode(store::Database &db, const QString &oldCode, const QString &typedCode);

// Gives one of the company's accounts (`second`: the commission account) another number,
// on the chart and on the lines. Refused for an empty number, one longer than eight
// characters, or one already in the chart or named by another company.
QString changeCompanyAccount(store::Database &db, const QString &code, bool second, const QString &typedAccount);

// The label of the company, carried to its two accounts' labels and their lines' names.
void changeCompanyLabel(store::Database &db, const QString &code, const QString &label);

// The company's other fields: "CODE_IMPQT" or "NUM_COURTIER" (any other is refused).
void storeCompanyDetail(store::Database &db, const QString &code, const QString &field, const QString &value);

// A new company with its two accounts (created in the chart when missing). Refused for
// an empty code, one longer than five characters, or one already used.
void addCompany(store::Database &db, const QString &typedCode, const QString &label);

// Deletes a company that nothing uses: refused while a policy, a receipt or a product
// names its code, or while one of its accounts has lines. Its accounts stay in the chart.
void deleteCompany(store::Database &db, const QString &code);

// "Attention ! Vous venez de modifier le code de la compagnie !\n…", asked on closing the
// list while a new code has not been looked at.
QString pendingCodeQuestion();
// "Vous pouvez maintenant insérer/supprimer/modifier une compagnie."
QString editingEnabledMessage();

}  // namespace ledger
