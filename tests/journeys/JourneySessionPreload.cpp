// Preloaded into the application by a journey on a machine that gives no login session: the process's
// audit sessions are then those of JourneyAuditSession, the system's own answering every process the
// journey did not start. Everything else of the peer check reads the system as it is.
#include "tests/journeys/JourneyAuditSession.h"

#include <dlfcn.h>

namespace kestrovane {

const AuditSession& AuditSession::system()
{
    // The definition this one stands in front of, in the library that holds it.
    using SystemSessions = const AuditSession& (*)();
    static const auto next = reinterpret_cast<SystemSessions>(::dlsym(RTLD_NEXT, "_ZN10kestrovane12AuditSession6systemEv"));
    static const test::JourneyAuditSession sessions(next());
    return sessions;
}

}
