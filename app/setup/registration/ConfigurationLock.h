#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/ConfigurationFileAccess.h"
#include "platform/fs/FileDescriptor.h"

#include <filesystem>

namespace kestrovane::AutomationMCPRegistration {

// The folder the setup's locks of a home live in, never the home itself: the state folder's place for
// that home ("~/.local/state/Kestrovane"), or the state folder as it is where it is set outside the
// home. Computed only.
std::filesystem::path lockFolder(const std::filesystem::path& homeDirectory);
// The folder the lock folder's chain is created and checked from: the home (standardized) for a lock
// folder below it, else the folder above the state folder ($XDG_STATE_HOME), which may be missing.
std::filesystem::path lockFolderBase(const std::filesystem::path& homeDirectory);

// Creates what is missing of the lock folder below its base, one component at a time, each 0700 and
// checked as a configuration folder (ensureConfigurationParent); the base must exist and be such a
// folder itself, looked at without following a link. Throws registrationLockFailed.
void prepareLockFolder(const std::filesystem::path& homeDirectory, const ConfigurationFileAccess& = {});

// The lock file that belongs to the agent's configuration file in that home folder: in the home's lock
// folder, named ".kestrovane-mcp-registration-lock-v1-" + the SHA-256 of the agent's raw value, one NUL
// and the configuration file's standardized path, + ".lock". Computed only: nothing is looked up, so
// two home folders never share a lock and one home always gives the same two names.
std::filesystem::path configurationLockURL(Agent, const std::filesystem::path& homeDirectory);

// An exclusive flock on the lock file of one agent's configuration file, held for the whole
// read-check-write-verify of that file, against this process and every other that takes the same lock
// (flock belongs to the open file description). The one operation that acquired it owns it; release
// unlocks and closes, and so does the destructor for a lock still held.
//
// The lock file is empty and private: created on first use, exactly 0600, the user's, one link, no
// protective flag, no access-list entry and no attribute. It is never repaired, replaced or removed:
// one of any other shape refuses every acquisition until the user fixes or removes it.
class ConfigurationLock {
public:
    // The longest wait for a lock someone holds, and the longest pause between two attempts.
    static constexpr double longestTimeout = 3600;
    static constexpr double longestRetryInterval = 0.1;

    // Takes the lock, creating the lock file when there is none: checks the lock's folder, opens the
    // file, waits for the flock (polling, with pauses that start at the first interval and double up
    // to 0.1 s, until the time-out, clamped to 3,600 s, has passed on the monotonic clock; 0 makes
    // exactly one attempt), then checks the locked file. Blocks its thread: run it on a worker, never on
    // the main thread. Every failure throws registrationLockFailed and leaves no descriptor open; a
    // time-out that is negative or not finite, or a first interval that is not above 0 or not finite,
    // fails once the file is open (a new empty lock file made before any later failure stays).
    static ConfigurationLock acquire(const std::filesystem::path& lockURL, double timeout, double initialRetryInterval,
        const ConfigurationFileAccess& = {});
    // The lock of the agent's configuration file in the home: its lock folder prepared
    // (prepareLockFolder), then acquire of configurationLockURL.
    static ConfigurationLock acquire(Agent, const std::filesystem::path& homeDirectory, double timeout, double initialRetryInterval,
        const ConfigurationFileAccess& = {});

    ConfigurationLock(ConfigurationLock&&) noexcept;
    ConfigurationLock& operator=(ConfigurationLock&&) noexcept;
    ConfigurationLock(const ConfigurationLock&) = delete;
    ConfigurationLock& operator=(const ConfigurationLock&) = delete;
    ~ConfigurationLock();

    // The open lock file while the lock is held; -1 once released.
    int descriptor() const noexcept { return m_descriptor.get(); }

    // Unlocks and closes the lock file; later calls do nothing.
    void release() noexcept;

private:
    ConfigurationLock(FileDescriptor, FileSystem&);

    // The lock's folder (the home folder) is one the registration may keep files in.
    static void validateLockParent(const std::filesystem::path& lockURL, const ConfigurationFileAccess&);
    // The lock file created (settled as a private empty file) or, when it exists, opened without
    // following a link.
    static FileDescriptor openLockFile(const std::filesystem::path& lockURL, const ConfigurationFileAccess&);
    static void acquireExclusiveFlock(int descriptor, double timeout, double initialRetryInterval, FileSystem&);
    // Whether the locked descriptor is still the file at the path, of the shape a lock file must have.
    static bool validateLockedFile(const std::filesystem::path& lockURL, int descriptor, const ConfigurationFileAccess&);

    FileDescriptor m_descriptor;
    FileSystem* m_fileSystem;
};

}
