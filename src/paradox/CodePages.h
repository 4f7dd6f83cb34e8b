#pragma once

#include <QByteArray>
#include <QString>

namespace paradox {

// Text of an old table decoded from the table's code page (its header's DOS code page:
// 1252 for Windows tables, 850 or 437 for DOS ones). A page this program does not know
// is read as Windows-1252.
QString decodeText(const QByteArray &bytes, int codePage);
bool knownCodePage(int codePage);

}  // namespace paradox
