/*
 * A single function-local static Session, created on first use and then shared.
 */
#include "shell/Session.h"

namespace shell {

Session &session()
{
    static Session s;
    return s;
}

}  // namespace shell
