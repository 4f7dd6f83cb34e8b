#include "quarvel/ui/TfrmQuarvel.h"

namespace quarvel {
int runWindow(const QString &) { return 0; }
}
