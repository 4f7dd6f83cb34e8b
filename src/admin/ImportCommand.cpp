#include "admin/Commands.h"

#include "admin/CommandSupport.h"

namespace admin {

int runImportParadox(const QStringList &)
{
    return fail(QStringLiteral("import des tables Paradox indisponible dans cette version."));
}

}  // namespace admin
