#include "admin/Commands.h"

#include "admin/CommandSupport.h"

namespace admin {

int runSettle(const QStringList &arguments)
{
    Q_UNUSED(arguments);
    return fail(QStringLiteral("commande pas encore disponible."));
}

}  // namespace admin
