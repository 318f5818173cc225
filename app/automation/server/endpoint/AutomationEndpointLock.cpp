#include "app/automation/server/endpoint/AutomationEndpointLock.h"
#include "app/model/coding/HashCombine.h"
#include "platform/fs/PosixError.h"

#include <fcntl.h>
#include <sys/file.h>

namespace kestrovane {

namespace {


bool isSafeLockFile(const FileStatus& status, std::uint32_t expectedOwnerUID)
{
    return status.isRegularFile() && status.owner == expectedOwnerUID && status.linkCount == 1;
}

// After locking: the path must still name the locked file, unchanged in kind, owner and links.
bool pathStillNamesLockedFile(const std::string& path, const FileStatus& locked, std::uint32_t expectedOwnerUID, FileSystem& fileSystem)
{
    try {
        auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path);
        return status && isSafeLockFile(*status, expectedOwnerUID) && status->device == locked.device && status->inode == locked.inode;
    } catch (const PosixError&) {
        return false;
    }
}

}

AutomationEndpointLock::AcquisitionResult AutomationEndpointLock::AcquisitionResult::acquired(std::shared_ptr<AutomationEndpointLock> lock)
{
    return { .kind = Kind::acquired, .lock = std::move(lock) };
}

AutomationEndpointLock::AcquisitionResult AutomationEndpointLock::AcquisitionResult::occupied()
{
    return { .kind = Kind::occupied };
}

AutomationEndpointLock::AcquisitionResult AutomationEndpointLock::AcquisitionResult::unsafe()
{
    return { .kind = Kind::unsafe };
}

AutomationEndpointLock::AcquisitionResult AutomationEndpointLock::AcquisitionResult::lockFailed(int errorNumber)
{
    return { .kind = Kind::lockFailed, .errorNumber = errorNumber };
}

AutomationEndpointLock::AcquisitionResult AutomationEndpointLock::acquire(const std::filesystem::path& lockFile, std::uint32_t expectedOwnerUID, FileSystem& fileSystem)
{
    const std::string& path = lockFile.native();
    FileDescriptor descriptor;
    try {
        descriptor = fileSystem.openAt(AT_FDCWD, path, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CREAT | O_CLOEXEC, 0600);
    } catch (const PosixError& error) {
        return error.errorNumber() == ELOOP ? AutomationEndpointLock::AcquisitionResult::unsafe() : AutomationEndpointLock::AcquisitionResult::lockFailed(error.errorNumber());
    }
    FileStatus opened;
    try {
        opened = fileSystem.status(descriptor.get());
    } catch (const PosixError& error) {
        return AutomationEndpointLock::AcquisitionResult::lockFailed(error.errorNumber());
    }
    if (!isSafeLockFile(opened, expectedOwnerUID))
        return AutomationEndpointLock::AcquisitionResult::unsafe();
    if (int error = errorNumberOf([&] { fileSystem.changeMode(descriptor.get(), 0600); }))
        return AutomationEndpointLock::AcquisitionResult::lockFailed(error);
    bool locked = false;
    if (int error = errorNumberOf([&] { locked = fileSystem.lock(descriptor.get(), LOCK_EX | LOCK_NB); }))
        return AutomationEndpointLock::AcquisitionResult::lockFailed(error);
    if (!locked)
        return AutomationEndpointLock::AcquisitionResult::occupied();
    auto lock = std::make_shared<AutomationEndpointLock>(std::move(descriptor));
    if (!pathStillNamesLockedFile(path, opened, expectedOwnerUID, fileSystem)) {
        // Swapped after it was opened: whoever locks the file now at the path must not find ours held.
        lock->release();
        return AutomationEndpointLock::AcquisitionResult::unsafe();
    }
    return AutomationEndpointLock::AcquisitionResult::acquired(std::move(lock));
}

AutomationEndpointLock::AutomationEndpointLock(FileDescriptor descriptor)
    : m_descriptor(std::move(descriptor))
{
}

AutomationEndpointLock::~AutomationEndpointLock()
{
    release();
}

void AutomationEndpointLock::release()
{
    if (!m_descriptor)
        return;
    ::flock(m_descriptor.get(), LOCK_UN);
    m_descriptor.reset();
}

}

std::size_t std::hash<kestrovane::AutomationEndpointLock::AcquisitionResult>::operator()(
    const kestrovane::AutomationEndpointLock::AcquisitionResult& result) const noexcept
{
    std::size_t seed = 0;
    kestrovane::hashCombine(seed, result.kind);
    kestrovane::hashCombine(seed, result.lock);
    kestrovane::hashCombine(seed, result.errorNumber);
    return seed;
}
