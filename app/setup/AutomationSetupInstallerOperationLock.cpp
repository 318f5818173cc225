#include "app/setup/AutomationSetupInstallerOperationLock.h"

#include "app/setup/AutomationSetupInstallerDirectories.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

using std::chrono::nanoseconds;

constexpr double longestWaitSeconds = 60;
constexpr nanoseconds longestRetryInterval = std::chrono::milliseconds(50);
constexpr mode_t lockFileMode = S_IRUSR | S_IWUSR;
// Lock files removed one after another while this one waited: beyond that, the lease check refuses.
constexpr int maximumRemovedLockFiles = 8;

std::filesystem::path standardizedHome(const std::optional<std::filesystem::path>& homeDirectory)
{
    return standardizedFilePath((homeDirectory ? *homeDirectory : Paths::homeDirectory()).native());
}

std::string lockDisplayPath(const std::filesystem::path& home)
{
    return Paths::abbreviatedWithTilde(operationLockURL(home).native());
}

OperationLockFailure waitingRefused()
{
    return OperationLockFailure::unsafe("operation lock");
}

// A new lock file: empty, exactly 0600 whatever the umask and the folder's default access list say,
// and on disk with its name before anyone relies on it.
void settleCreatedLockFile(const ValidatedSetupDirectory& home, int lockFile)
{
    auto& fileSystem = home.fileSystem();
    AutomationMCPRegistration::clearAndVerifyExtendedACL(lockFile, fileSystem);
    fileSystem.changeMode(lockFile, lockFileMode);
    fileSystem.sync(lockFile);
    fileSystem.sync(home.descriptor());
}

// The lock file of the home folder, created when there is none; nothing when it cannot be opened or a
// new one cannot be settled (it then stays, empty).
std::optional<FileDescriptor> openLockFile(const ValidatedSetupDirectory& home)
{
    auto& fileSystem = home.fileSystem();
    const std::string name(operationLockFileName);
    FileDescriptor lockFile;
    const int creation = errorNumberOf(
        [&] { lockFile = fileSystem.openAt(home.descriptor(), name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, lockFileMode); });
    if (creation == 0) {
        try {
            settleCreatedLockFile(home, lockFile.get());
        } catch (const PosixError&) {
            return std::nullopt;
        } catch (const AutomationMCPRegistration::Failure&) {
            return std::nullopt;
        }
        return lockFile;
    }
    // A link at the name fails here too: O_EXCL refuses any existing entry, O_NOFOLLOW the link.
    if (creation != EEXIST
        || errorNumberOf([&] { lockFile = fileSystem.openAt(home.descriptor(), name, O_RDWR | O_NOFOLLOW | O_CLOEXEC); }) != 0)
        return std::nullopt;
    return lockFile;
}

nanoseconds nanosecondsOf(double seconds)
{
    // Rounded up, so that a positive interval never becomes a wait of nothing.
    return std::chrono::ceil<nanoseconds>(std::chrono::duration<double>(seconds));
}

}

std::int64_t OperationLockWaiting::steadyNanoseconds()
{
    return std::chrono::duration_cast<nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void OperationLockWaiting::sleepOnThisThread(nanoseconds duration)
{
    std::this_thread::sleep_for(duration);
}

std::shared_ptr<OperationLockLease> acquireOperationLock(const std::optional<std::filesystem::path>& homeDirectory, double acquisitionTimeout,
    double initialRetryInterval, const SetupFileAccess& access, const OperationLockWaiting& waiting)
{
    const auto home = standardizedHome(homeDirectory);
    const auto unsafe = OperationLockFailure::unsafe(lockDisplayPath(home));
    std::optional<ValidatedSetupDirectory> parent;
    try {
        parent.emplace(prepareOwnerOnlyDirectoryChain(AutomationMCPRegistration::lockFolder(home),
            AutomationMCPRegistration::lockFolderBase(home), ::getuid(), access));
        parent->revalidate();
    } catch (const Failure&) {
        throw unsafe;
    }
    std::optional<FileDescriptor> lockFile;
    // A holder that removed the lock file as it finished leaves the file it held without a name: its
    // lock is of no one's, and the name's new file is locked in its place.
    for (int attempt = 0;; ++attempt) {
        lockFile = openLockFile(*parent);
        if (!lockFile)
            throw unsafe;
        try {
            acquireExclusiveOperationLock(lockFile->get(), acquisitionTimeout, initialRetryInterval, access.fileSystem, waiting);
        } catch (const OperationLockFailure& failure) {
            if (failure.kind() == OperationLockFailure::Kind::busy)
                throw;
            throw unsafe;
        }
        std::optional<FileStatus> locked;
        errorNumberOf([&] { locked = access.fileSystem.status(lockFile->get()); });
        if (!locked || locked->linkCount != 0 || attempt == maximumRemovedLockFiles)
            break;
        lockFile->reset();
    }
    auto lease = std::make_shared<OperationLockLease>(operationLockURL(home), std::move(parent), std::move(*lockFile));
    if (!lease->isActive(home)) {
        lease->release();
        throw unsafe;
    }
    return lease;
}

void requireActiveOperationLock(const OperationLockLease& lease, const std::optional<std::filesystem::path>& homeDirectory)
{
    const auto home = standardizedHome(homeDirectory);
    if (!lease.isActive(home))
        throw OperationLockFailure::unsafe(lockDisplayPath(home));
}

void acquireExclusiveOperationLock(int descriptor, double timeout, double initialRetryInterval, FileSystem& fileSystem,
    const OperationLockWaiting& waiting)
{
    if (!std::isfinite(timeout) || timeout < 0 || !std::isfinite(initialRetryInterval) || initialRetryInterval <= 0)
        throw waitingRefused();
    std::int64_t deadline = 0;
    if (__builtin_add_overflow(waiting.now(), nanosecondsOf(std::min(timeout, longestWaitSeconds)).count(), &deadline))
        throw waitingRefused();
    auto interval = nanosecondsOf(std::min(initialRetryInterval, std::chrono::duration<double>(longestRetryInterval).count()));
    for (;;) {
        // A lock held elsewhere answers false; an interrupted attempt is repeated inside.
        bool locked = false;
        if (errorNumberOf([&] { locked = fileSystem.lock(descriptor, LOCK_EX | LOCK_NB); }) != 0)
            throw waitingRefused();
        if (locked)
            return;
        const auto now = waiting.now();
        if (now >= deadline)
            throw OperationLockFailure::busy();
        waiting.sleep(std::min(nanoseconds(deadline - now), interval));
        interval = std::min(2 * interval, longestRetryInterval);
    }
}

}
