#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSystem.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace kestrovane {

// The exclusive lock that lets one process serve the automation endpoint: an open lock file with a
// flock on it. The lock file itself is never deleted (removing it would let a second process lock a
// new file of the same name while the first still holds the old one); release unlocks and closes.
class AutomationEndpointLock {
public:
    struct AcquisitionResult {
        enum class Kind { acquired, occupied, unsafe, lockFailed };

        Kind kind = Kind::lockFailed;
        std::shared_ptr<AutomationEndpointLock> lock; // acquired
        int errorNumber = 0; // lockFailed

        static AcquisitionResult acquired(std::shared_ptr<AutomationEndpointLock>);
        // Another process holds the lock.
        static AcquisitionResult occupied();
        // The lock path is not a regular file of the expected owner with exactly one link.
        static AcquisitionResult unsafe();
        static AcquisitionResult lockFailed(int errorNumber);

        bool operator==(const AcquisitionResult&) const = default;
    };

    // Opens (creating with mode 0600) and locks the file without waiting, checking before and after
    // the lock that it is a safe file of the expected owner and still the file at the path.
    static AcquisitionResult acquire(const std::filesystem::path& lockFile, std::uint32_t expectedOwnerUID, FileSystem& = FileSystem::real());

    explicit AutomationEndpointLock(FileDescriptor);
    ~AutomationEndpointLock();
    AutomationEndpointLock(const AutomationEndpointLock&) = delete;
    AutomationEndpointLock& operator=(const AutomationEndpointLock&) = delete;

    // -1 once released.
    int descriptor() const { return m_descriptor.get(); }
    bool isHeld() const { return m_descriptor.isOpen(); }
    // Unlocks and closes now, whoever else still refers to the lock; later calls do nothing.
    void release();

private:
    FileDescriptor m_descriptor;
};

}

template<>
struct std::hash<kestrovane::AutomationEndpointLock::AcquisitionResult> {
    std::size_t operator()(const kestrovane::AutomationEndpointLock::AcquisitionResult&) const noexcept;
};
