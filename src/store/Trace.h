#pragma once

#include <QString>
#include <functional>

namespace store {

// Start-up and store traces, shown only when the program runs with "/debug".
// Nothing is traced until a sink is installed.
void setTraceSink(std::function<void(const QString &)> sink);
void trace(const QString &text);

}  // namespace store
