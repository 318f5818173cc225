#pragma once

#include "app/setup/OperationLockFailure.h"
#include "app/setup/OperationLockLease.h"
#include "app/setup/SetupFileAccess.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

// The setup operation lock: one setup or removal at a time for a user, whether from this application,
// a second copy of it or a second window. An exclusive flock on the open lock file of the home folder;
// bound to the open file description, so that a second acquisition conflicts within one process too.
namespace kestrovane::AutomationSetupInstaller {

// What the wait for a held lock reads and does: the steady clock in nanoseconds, and a sleep of the
// calling thread.
struct OperationLockWaiting {
    static std::int64_t steadyNanoseconds();
    static void sleepOnThisThread(std::chrono::nanoseconds);

    std::function<std::int64_t()> now = steadyNanoseconds;
    std::function<void(std::chrono::nanoseconds)> sleep = sleepOnThisThread;
};

// Takes the lock of the home folder (nothing: the user's own) through its validated lock folder, the
// owner-only chain to it made where missing, creating the lock file when there is none, and answers an
// active lease. The wait for a lock someone else holds is that of acquireExclusiveOperationLock. Throws
// OperationLockFailure: busy for a held lock, unsafe with the lock file's display path
// ("~/.local/state/Kestrovane/.kestrovane-automation-setup-lock-v1" by default) for anything else. No descriptor is left open when it throws; a lock file it created stays.
std::shared_ptr<OperationLockLease> acquireOperationLock(const std::optional<std::filesystem::path>& homeDirectory, double acquisitionTimeout,
    double initialRetryInterval, const SetupFileAccess& = {}, const OperationLockWaiting& = {});

// Throws OperationLockFailure::unsafe with the display path of the home folder's lock file (nothing:
// the user's own) when the lease no longer holds it.
void requireActiveOperationLock(const OperationLockLease&, const std::optional<std::filesystem::path>& homeDirectory = std::nullopt);

// Locks the descriptor exclusively, trying again while someone else holds it until the time-out (at
// most 60 s) has passed, with waits that start at the first interval and double up to 50 ms. A
// time-out of 0 makes one attempt. Throws OperationLockFailure: busy when the time is up, unsafe with
// the text "operation lock" for a time-out that is negative or not finite, a first interval that is
// not above 0 or not finite, or a failure to lock other than a held lock.
void acquireExclusiveOperationLock(int descriptor, double timeout, double initialRetryInterval, FileSystem& = FileSystem::real(),
    const OperationLockWaiting& = {});

}
