#include "letters/Formats.h"

namespace letters {

QString formatValue(const QString &value, const QString &format)
{
    // Placeholder until the merge engine's formats land.
    Q_UNUSED(format);
    return value;
}

}
