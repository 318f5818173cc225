#pragma once

#include <memory>

namespace kestrovane {

class SharedRecoveryProcessLease;
class UserDefaults;

// The application's process-wide services, created once on the main thread at launch.
class AppEnvironment {
public:
    // Starts the shared recovery lease without waiting for it: acquiring its lock may wait for
    // another copy of the application, and the launch must go on meanwhile (gated work is refused
    // until the lease is ready).
    explicit AppEnvironment(SharedRecoveryProcessLease&);
    // The application's: the shared lease, and the recording rescue bound to the rescue store.
    AppEnvironment();

    // Installs the rescue store on this lease as the process's recording rescue
    // (RecordingRescueOperations::shared()), in the support folder, on the recovery defaults suite
    // unless other defaults are given. The lease must outlive the binding.
    static void installRecordingRescue(SharedRecoveryProcessLease&, std::shared_ptr<UserDefaults> = nullptr);

    // The launch recovery that runs under the lease once its lock is held: the start-up maintenance
    // of the recovery storage, with the temporary-item journal and the edit drafts bound to that
    // lease. A throw leaves the lease failed for the rest of the process.
    static void runSharedRecoveryStartup(SharedRecoveryProcessLease&);
};

}
