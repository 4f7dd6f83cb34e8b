#pragma once

#include <QString>

namespace quarvel {
int runWindow(const QString &programFolder);
}
