#pragma once

namespace kestrovane {

class SharedRecoveryProcessLease;

// The application's process-wide services, created once on the main thread at launch.
class AppEnvironment {
public:
    // Starts the shared recovery lease without waiting for it: acquiring its lock may wait for
    // another copy of the application, and the launch must go on meanwhile (gated work is refused
    // until the lease is ready).
    explicit AppEnvironment(SharedRecoveryProcessLease&);
    AppEnvironment();

    // The launch recovery that runs under the lease once its lock is held: the start-up maintenance
    // of the recovery storage, with the temporary-item journal and the edit drafts bound to that
    // lease. A throw leaves the lease failed for the rest of the process.
    static void runSharedRecoveryStartup(SharedRecoveryProcessLease&);
};

}
