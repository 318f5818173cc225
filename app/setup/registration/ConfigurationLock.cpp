#include "app/setup/registration/ConfigurationLock.h"

#include "app/setup/registration/AutomationMCPRegistrationMetadata.h"
#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <utility>

namespace kestrovane::AutomationMCPRegistration {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view lockNamePrefix = ".kestrovane-mcp-registration-lock-v1-";
constexpr std::string_view lockNameSuffix = ".lock";
constexpr mode_t lockFileMode = 0600;
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

[[noreturn]] void lockFailed()
{
    throw Failure(Failure::Kind::registrationLockFailed);
}

std::int64_t nanosecondsOf(double seconds)
{
    // Rounded up, so that a positive interval never becomes a pause of nothing.
    return static_cast<std::int64_t>(std::ceil(seconds * static_cast<double>(nanosecondsPerSecond)));
}

std::int64_t monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}

// An absolute wake-up time, so that a signal that interrupts the pause does not lengthen it.
void sleepUntil(std::int64_t monotonicTime)
{
    const timespec until { .tv_sec = static_cast<time_t>(monotonicTime / nanosecondsPerSecond),
        .tv_nsec = static_cast<long>(monotonicTime % nanosecondsPerSecond) };
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// A new lock file: no access list inherited from the folder, exactly 0600 whatever the umask, and on
// disk before anyone relies on it.
void settleCreatedLockFile(int descriptor, FileSystem& fileSystem)
{
    try {
        clearAndVerifyExtendedACL(descriptor, fileSystem);
        fileSystem.changeMode(descriptor, lockFileMode);
        fileSystem.sync(descriptor);
    } catch (const PosixError&) {
        lockFailed();
    } catch (const Failure&) {
        lockFailed();
    }
}

bool hasLockFileShape(const FileStatus& status, const OwnerOnlyWrite& rule)
{
    return status.isRegularFile() && status.owner == rule.user() && status.linkCount == 1 && status.permissions() == lockFileMode
        && (status.flags & protectiveFileFlags) == 0 && status.size == 0;
}

}

fs::path lockFolder(const fs::path& homeDirectory)
{
    const auto state = Paths::stateDirectory();
    if (const auto relative = Paths::relativeToHome(state))
        return fs::path(standardizedFilePath(homeDirectory.native())) / *relative;
    return standardizedFilePath(state.native());
}

fs::path lockFolderBase(const fs::path& homeDirectory)
{
    if (Paths::relativeToHome(Paths::stateDirectory()))
        return standardizedFilePath(homeDirectory.native());
    // The state folder itself may be missing: it is made as the folders below it are.
    return lockFolder(homeDirectory).parent_path().parent_path();
}

void prepareLockFolder(const fs::path& homeDirectory, const ConfigurationFileAccess& access)
{
    const auto base = lockFolderBase(homeDirectory);
    const auto folder = lockFolder(homeDirectory);
    if (!base.is_absolute() || !isSameOrDescendant(folder.native(), base.native()))
        lockFailed();
    // The base is looked at without following a link: a home reached through one, or one others may
    // change, could have the lock folder put anywhere.
    std::optional<FileStatus> status;
    try {
        status = access.fileSystem.statusAtIfPresent(AT_FDCWD, base.string());
    } catch (const PosixError&) {
        lockFailed();
    }
    if (!status || !secureConfigurationDirectory(base, *status, access))
        lockFailed();
    auto step = base;
    for (const auto& component : folder.lexically_relative(base)) {
        if (component == "." || component.empty())
            continue;
        step /= component;
        try {
            ensureConfigurationParent(step, access);
        } catch (...) {
            lockFailed();
        }
    }
}

fs::path configurationLockURL(Agent agent, const fs::path& homeDirectory)
{
    const fs::path home = standardizedFilePath(homeDirectory.native());
    std::string key(rawValue(agent));
    key.push_back('\0');
    key += mcpConfigurationURL(agent, home).native();
    return lockFolder(home) / (std::string(lockNamePrefix) + sha256Hex(key) + std::string(lockNameSuffix));
}

ConfigurationLock ConfigurationLock::acquire(Agent agent, const fs::path& homeDirectory, double timeout, double initialRetryInterval,
    const ConfigurationFileAccess& access)
{
    prepareLockFolder(homeDirectory, access);
    return acquire(configurationLockURL(agent, homeDirectory), timeout, initialRetryInterval, access);
}

ConfigurationLock ConfigurationLock::acquire(const fs::path& lockURL, double timeout, double initialRetryInterval,
    const ConfigurationFileAccess& access)
{
    // One spelling for every step, so that the folder checked is the folder of the file opened.
    const fs::path url = standardizedFilePath(lockURL.native());
    validateLockParent(url, access);
    auto descriptor = openLockFile(url, access);
    // From here on the descriptor closes with every failure thrown, the lock going with it.
    acquireExclusiveFlock(descriptor.get(), timeout, initialRetryInterval, access.fileSystem);
    ConfigurationLock lock(std::move(descriptor), access.fileSystem);
    if (!validateLockedFile(url, lock.descriptor(), access))
        lockFailed();
    return lock;
}

ConfigurationLock::ConfigurationLock(FileDescriptor descriptor, FileSystem& fileSystem)
    : m_descriptor(std::move(descriptor))
    , m_fileSystem(&fileSystem)
{
}

ConfigurationLock::ConfigurationLock(ConfigurationLock&& other) noexcept
    : m_descriptor(std::move(other.m_descriptor))
    , m_fileSystem(other.m_fileSystem)
{
}

ConfigurationLock& ConfigurationLock::operator=(ConfigurationLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_descriptor = std::move(other.m_descriptor);
        m_fileSystem = other.m_fileSystem;
    }
    return *this;
}

ConfigurationLock::~ConfigurationLock()
{
    release();
}

void ConfigurationLock::release() noexcept
{
    if (!m_descriptor)
        return;
    try {
        m_fileSystem->lock(m_descriptor.get(), LOCK_UN);
    } catch (...) {
        // Closing the only descriptor of the open file description lets the lock go all the same.
    }
    m_descriptor.reset();
}

void ConfigurationLock::validateLockParent(const fs::path& lockURL, const ConfigurationFileAccess& access)
{
    if (!lockURL.native().starts_with('/'))
        lockFailed();
    const auto parent = lockURL.parent_path();
    FileStatus status;
    try {
        status = access.fileSystem.statusAt(AT_FDCWD, parent.string());
    } catch (const PosixError&) {
        lockFailed();
    }
    if (!secureConfigurationDirectory(parent, status, access))
        lockFailed();
}

FileDescriptor ConfigurationLock::openLockFile(const fs::path& lockURL, const ConfigurationFileAccess& access)
{
    auto& fileSystem = access.fileSystem;
    int creation = 0;
    FileDescriptor descriptor;
    try {
        descriptor = fileSystem.openAt(AT_FDCWD, lockURL.string(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, lockFileMode);
    } catch (const PosixError& error) {
        creation = error.errorNumber();
    }
    if (creation == 0) {
        settleCreatedLockFile(descriptor.get(), fileSystem);
        return descriptor;
    }
    if (creation != EEXIST)
        lockFailed();
    // A link at the name fails here. Without blocking, so that a FIFO put there cannot hold the worker;
    // whatever is not a regular file fails the check after locking.
    try {
        return fileSystem.openAt(AT_FDCWD, lockURL.string(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } catch (const PosixError&) {
        lockFailed();
    }
}

void ConfigurationLock::acquireExclusiveFlock(int descriptor, double timeout, double initialRetryInterval, FileSystem& fileSystem)
{
    if (!std::isfinite(timeout) || timeout < 0 || !std::isfinite(initialRetryInterval) || initialRetryInterval <= 0)
        lockFailed();
    const auto deadline = monotonicNanoseconds() + nanosecondsOf(std::min(timeout, longestTimeout));
    const auto longestStep = nanosecondsOf(longestRetryInterval);
    auto step = nanosecondsOf(std::min(initialRetryInterval, longestRetryInterval));
    for (;;) {
        // A lock held elsewhere answers false; an interrupted attempt is repeated inside.
        bool locked = false;
        try {
            locked = fileSystem.lock(descriptor, LOCK_EX | LOCK_NB);
        } catch (const PosixError&) {
            lockFailed();
        }
        if (locked)
            return;
        const auto now = monotonicNanoseconds();
        if (now >= deadline)
            lockFailed();
        sleepUntil(now + std::min(step, deadline - now));
        step = std::min(2 * step, longestStep);
    }
}

bool ConfigurationLock::validateLockedFile(const fs::path& lockURL, int descriptor, const ConfigurationFileAccess& access)
{
    auto& fileSystem = access.fileSystem;
    try {
        const auto opened = fileSystem.status(descriptor);
        const auto named = fileSystem.statusAt(AT_FDCWD, lockURL.string());
        if (!hasLockFileShape(opened, access.ownerOnlyWrite) || opened.device != named.device || opened.inode != named.inode)
            return false;
        return aclSnapshot(descriptor, fileSystem).entryCount == 0 && xattrSnapshot(descriptor, fileSystem).count == 0;
    } catch (const PosixError&) {
        return false;
    } catch (const Failure&) {
        return false;
    }
}

}
