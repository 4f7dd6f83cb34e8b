/*
 * Keeps one lock-wait observer for the whole process, which each call to setLockWaitObserver
 * replaces; notifyLockWait passes the state on only when an observer is set.
 */
#include "store/LockWait.h"

#include <cstdio>

#include <unistd.h>

namespace store {

namespace {
std::function<void(bool)> &observer()
{
    static std::function<void(bool)> o;
    return o;
}
}  // namespace

void setLockWaitObserver(std::function<void(bool waiting)> o) { observer() = std::move(o); }

void printLockWaitsOnTerminal()
{
    // When standard error is not a terminal, any observer already installed stays in place.
    if (!::isatty(STDERR_FILENO))
        return;
    setLockWaitObserver([](bool waiting) {
        if (waiting) {
            std::fputs("Tables occupées par un autre poste de travail : attente de leur libération…\n", stderr);
            std::fflush(stderr);
        }
    });
}

void notifyLockWait(bool waiting)
{
    if (observer())
        observer()(waiting);
}

}  // namespace store
