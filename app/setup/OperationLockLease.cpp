#include "app/setup/OperationLockLease.h"

#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"

#include <sys/file.h>
#include <unistd.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

std::optional<FileStatus> descriptorStatus(FileSystem& fileSystem, int descriptor)
{
    std::optional<FileStatus> status;
    errorNumberOf([&] { status = fileSystem.status(descriptor); });
    return status;
}

bool isSafeLockFile(const FileStatus& status, const SetupFileAccess& access)
{
    const uid_t user = ::getuid();
    return status.isRegularFile() && status.owner == user && status.linkCount == 1
        && OwnerOnlyWrite(user, access.accounts).holds(status.mode, status.group) && (status.flags & FileFlags::immutable) == 0
        && status.size == 0;
}

}

std::filesystem::path operationLockURL(const std::filesystem::path& homeDirectory)
{
    return AutomationMCPRegistration::lockFolder(homeDirectory) / operationLockFileName;
}

OperationLockLease::OperationLockLease(std::filesystem::path url, std::optional<ValidatedSetupDirectory> parent, FileDescriptor lockedDescriptor)
    : m_url(std::move(url))
    , m_parent(std::move(parent))
    , m_fileSystem(m_parent ? &m_parent->fileSystem() : &FileSystem::real())
    , m_descriptor(std::move(lockedDescriptor))
{
}

OperationLockLease::~OperationLockLease()
{
    release();
}

bool OperationLockLease::isActive(const std::filesystem::path& homeDirectory) const
{
    std::lock_guard lock(m_stateLock);
    return m_descriptor.isOpen() && m_url == operationLockURL(homeDirectory) && m_parent
        && validateLockedFile(m_url, *m_parent, m_descriptor.get());
}

bool OperationLockLease::removeLockFile()
{
    std::lock_guard lock(m_stateLock);
    if (!m_descriptor.isOpen() || !m_parent || !validateLockedFile(m_url, *m_parent, m_descriptor.get()))
        return false;
    const auto name = std::filesystem::path(entryPath(m_url)).filename().string();
    return errorNumberOf([&] { m_parent->fileSystem().unlinkAt(m_parent->descriptor(), name); }) == 0;
}

void OperationLockLease::release()
{
    std::lock_guard lock(m_stateLock);
    if (!m_descriptor.isOpen())
        return;
    // Closing the last descriptor of the open file lets the lock go as well; the explicit unlock only
    // makes the order plain, so its failure changes nothing.
    errorNumberOf([&] { m_fileSystem->lock(m_descriptor.get(), LOCK_UN); });
    m_descriptor.reset();
}

bool OperationLockLease::validateLockedFile(const std::filesystem::path& url, const ValidatedSetupDirectory& parent, int descriptor)
{
    auto& fileSystem = parent.fileSystem();
    const auto locked = descriptorStatus(fileSystem, descriptor);
    if (!locked || !isSafeLockFile(*locked, parent.access()))
        return false;
    try {
        parent.revalidate();
    } catch (const Failure&) {
        return false;
    }
    // The descriptor stays locked whatever happens to the name: only the name tells whether the next
    // holder would lock the same file.
    std::optional<FileStatus> named;
    const auto name = std::filesystem::path(entryPath(url)).filename().string();
    if (errorNumberOf([&] { named = fileSystem.statusAt(parent.descriptor(), name); }) != 0)
        return false;
    return named->isRegularFile() && named->device == locked->device && named->inode == locked->inode;
}

}
