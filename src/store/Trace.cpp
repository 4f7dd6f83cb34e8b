/*
 * Keeps a single process-wide sink in a function-local static. trace passes text to it when a sink
 * is set and drops the text otherwise.
 */
#include "store/Trace.h"

namespace store {

namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}
}  // namespace

void setTraceSink(std::function<void(const QString &)> s) { sink() = std::move(s); }

void trace(const QString &text)
{
    if (sink())
        sink()(text);
}

}  // namespace store
