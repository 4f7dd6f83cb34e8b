#include "firm/Session.h"

namespace firm {

Session &session()
{
    static Session s;
    return s;
}

}  // namespace firm
