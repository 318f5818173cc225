#pragma once

#include "app/setup/ValidatedSetupDirectory.h"
#include "platform/fs/FileDescriptor.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace kestrovane::AutomationSetupInstaller {

// The lock file, in the home's lock folder (the state folder, never the home itself): created empty
// with mode 0600 and never written to. Only its holder removes it, as a removal that leaves nothing of
// setup ends; whoever then locks the removed file takes the lock of a new one (acquireOperationLock).
inline constexpr std::string_view operationLockFileName = ".kestrovane-automation-setup-lock-v1";

// The lock file of a home folder, in AutomationMCPRegistration::lockFolder of it.
std::filesystem::path operationLockURL(const std::filesystem::path& homeDirectory);

// Proof that this holder has the setup operation lock: the open lock file, locked exclusively, and the
// validated home folder that holds it. Every step that changes a file first asks whether the lease is
// still active, so that a lock file moved, replaced or tampered with stops the transaction. Held by
// std::shared_ptr; the lock is let go when the last owner drops it, or earlier by release().
class OperationLockLease {
public:
    // Takes over a descriptor of the lock file at url that holds the lock.
    OperationLockLease(std::filesystem::path url, std::optional<ValidatedSetupDirectory> parent, FileDescriptor lockedDescriptor);
    ~OperationLockLease();
    OperationLockLease(const OperationLockLease&) = delete;
    OperationLockLease& operator=(const OperationLockLease&) = delete;

    const std::filesystem::path& url() const { return m_url; }

    // Whether the lease still holds the lock of that home folder's lock file, and the file is still
    // safe (validateLockedFile).
    bool isActive(const std::filesystem::path& homeDirectory) const;

    // Removes the lock file's name while the lease still holds it (isActive), so that nothing of setup
    // stays in the home; the lock holds until release. False when the lease no longer held a safe lock
    // file or the name could not be removed.
    bool removeLockFile();

    // Unlocks and closes the lock file, once; later calls do nothing. A release cannot overtake an
    // isActive in progress.
    void release();

    // Whether the locked descriptor is a regular file of the current user with one link, writable by
    // nobody else by the owner-only rule, not immutable and empty, its folder still validates, and the
    // name in that folder still leads to it.
    static bool validateLockedFile(const std::filesystem::path& url, const ValidatedSetupDirectory& parent, int descriptor);

private:
    std::filesystem::path m_url;
    std::optional<ValidatedSetupDirectory> m_parent;
    FileSystem* m_fileSystem = nullptr;
    mutable std::mutex m_stateLock;
    FileDescriptor m_descriptor;
};

}
