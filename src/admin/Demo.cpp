#include "admin/Demo.h"

namespace admin {
DemoResult fillDemoFirm(store::Database &, int, const std::function<void(int, int)> &) { return {}; }
}
