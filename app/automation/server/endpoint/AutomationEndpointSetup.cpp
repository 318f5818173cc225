#include "app/automation/server/endpoint/AutomationEndpointSetup.h"
#include "app/automation/server/transport/AutomationServerLog.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "platform/fs/PosixError.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane {

using namespace AutomationSocketIO;
using Failure = AutomationServerRuntimeFailure;

// The state of one attempt: what it holds and has made so far, so that every way out gives back
// exactly that and nothing else.
struct AutomationEndpointSetup::Attempt {
    const AutomationEndpointSetup& setup;
    std::shared_ptr<AutomationEndpointLock> lock;
    std::filesystem::path folder;
    std::filesystem::path endpoint;
    std::filesystem::path staged;
    FileDescriptor socket;
    EndpointIdentity identity;

    std::optional<AutomationEndpointSetup::Result> prepareFolder();
    std::optional<AutomationEndpointSetup::Result> takeLock();
    std::optional<AutomationEndpointSetup::Result> freeEndpointPath();
    std::optional<AutomationEndpointSetup::Result> listenStaged();
    std::optional<AutomationEndpointSetup::Result> secureAndListen();
    std::optional<AutomationEndpointSetup::Result> publish();
    AutomationEndpointSetup::Result goLive();

    AutomationEndpointSetup::Result fail(Failure failure, std::string_view line, std::initializer_list<LogField> fields = {})
    {
        automationServerLog().error(line, fields);
        return failWithoutLine(failure);
    }

    AutomationEndpointSetup::Result failWithoutLine(Failure failure)
    {
        giveBack();
        AutomationEndpointSetup::Result result;
        result.kind = AutomationEndpointSetup::Result::Kind::failed;
        result.failure = failure;
        return result;
    }

    AutomationEndpointSetup::Result wait(WaitReason reason)
    {
        socket.reset();
        AutomationEndpointSetup::Result result;
        result.kind = AutomationEndpointSetup::Result::Kind::waiting;
        result.waitReason = reason;
        result.lock = std::move(lock);
        return result;
    }

    AutomationEndpointSetup::Result abandon()
    {
        giveBack();
        return AutomationEndpointSetup::Result {};
    }

    // The socket is closed before the lock goes, so that nobody else takes the endpoint over while
    // this process still listens.
    void giveBack()
    {
        socket.reset();
        if (lock)
            lock->release();
        lock.reset();
    }

    void removeStaged() { removeOwnedEndpoint(staged, identity, setup.m_fileSystem); }
};

std::optional<AutomationEndpointSetup::Result> AutomationEndpointSetup::Attempt::prepareFolder()
{
    folder = setup.m_location.supportDirectory();
    auto prepared = prepareSupportDirectory(folder, setup.m_ownerUID, {}, setup.m_fileSystem);
    switch (prepared.kind) {
    case SupportDirectoryPreparationResult::Kind::prepared:
        break;
    case SupportDirectoryPreparationResult::Kind::preparationFailed:
        return fail(Failure::supportDirectoryPreparationFailed, "[auto] support directory permission check failed",
            { publicField("errno", prepared.errorNumber) });
    case SupportDirectoryPreparationResult::Kind::wrongOwner:
        return fail(Failure::wrongSupportDirectoryOwner, "[auto] support directory owner mismatch",
            { publicField("uid", static_cast<std::uint64_t>(prepared.ownerUID)) });
    case SupportDirectoryPreparationResult::Kind::unsafe:
        return fail(Failure::unsafeSupportDirectory, "[auto] support directory is not a safe owned directory");
    }
    endpoint = folder / setup.m_location.endpointName;
    return std::nullopt;
}

std::optional<AutomationEndpointSetup::Result> AutomationEndpointSetup::Attempt::takeLock()
{
    if (lock && lock->isHeld())
        return std::nullopt;
    lock.reset();
    auto acquisition = AutomationEndpointLock::acquire(folder / lockName(setup.m_location.endpointName), setup.m_ownerUID, setup.m_fileSystem);
    switch (acquisition.kind) {
    case AutomationEndpointLock::AcquisitionResult::Kind::acquired:
        lock = std::move(acquisition.lock);
        return std::nullopt;
    case AutomationEndpointLock::AcquisitionResult::Kind::occupied:
        return wait(WaitReason::endpointLockOccupied);
    case AutomationEndpointLock::AcquisitionResult::Kind::unsafe:
        return fail(Failure::unsafeLockFile, "[auto] endpoint lock is not a safe owned file");
    case AutomationEndpointLock::AcquisitionResult::Kind::lockFailed:
        break;
    }
    return fail(Failure::lockUnavailable, "[auto] endpoint lock failed", { publicField("errno", acquisition.errorNumber) });
}

std::optional<AutomationEndpointSetup::Result> AutomationEndpointSetup::Attempt::freeEndpointPath()
{
    const auto& hooks = setup.m_hooks;
    auto preparation = prepareEndpoint(endpoint, hooks.beforeQuarantine,
        hooks.pauseBetweenProbes ? hooks.pauseBetweenProbes : std::function<void()>(waitProbeInterval), setup.m_fileSystem);
    switch (preparation.kind) {
    case EndpointPreparationResult::Kind::pathFree:
        if (hooks.endpointPathFree)
            hooks.endpointPathFree();
        return std::nullopt;
    case EndpointPreparationResult::Kind::occupied:
        return wait(WaitReason::liveEndpointOccupied);
    case EndpointPreparationResult::Kind::unsafe:
        return fail(Failure::unsafeEndpoint, "[auto] endpoint path is occupied by a non-socket item");
    case EndpointPreparationResult::Kind::inspectionFailed:
        break;
    }
    return fail(Failure::endpointInspectionFailed, "[auto] endpoint check failed", { publicField("errno", preparation.errorNumber) });
}

std::optional<AutomationEndpointSetup::Result> AutomationEndpointSetup::Attempt::listenStaged()
{
    if (!unixSocketAddress(endpoint))
        return fail(Failure::socketPathTooLong, "[auto] socket path too long");
    // A fresh name on every attempt, in the same folder, so that the publishing rename stays on one
    // file system and a leftover of a crashed attempt is never reused.
    staged = folder / stagedName();
    // Close-on-exec: a child started later must never keep the endpoint answering after this
    // process is gone.
    socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket)
        return fail(Failure::socketCreationFailed, "[auto] socket() failed", { publicField("errno", errno) });
    if (!unixSocketAddress(staged))
        return fail(Failure::socketPathTooLong, "[auto] staged socket path too long");
    auto bound = withUnixSocketAddress(staged, [&](const sockaddr* address, socklen_t length) {
        return ::bind(socket.get(), address, length) == 0 ? 0 : errno;
    });
    if (int error = bound.value_or(ENAMETOOLONG))
        return fail(Failure::socketBindingFailed, "[auto] staged bind() failed", { publicField("errno", error) });
    auto state = pathState(staged, setup.m_fileSystem);
    if (state.kind != PathState::Kind::exists || !state.isSocket)
        return fail(Failure::endpointIdentityFailed, "[auto] could not identify staged endpoint");
    identity = state.identity;
    return secureAndListen();
}

std::optional<AutomationEndpointSetup::Result> AutomationEndpointSetup::Attempt::secureAndListen()
{
    if (!secureStagedEndpoint(staged, identity, setup.m_fileSystem)) {
        removeStaged();
        return fail(Failure::socketPermissionFailed, "[auto] staged endpoint permission verification failed");
    }
    if (::listen(socket.get(), listenBacklog) != 0) {
        int error = errno;
        removeStaged();
        return fail(Failure::socketListeningFailed, "[auto] listen() failed", { publicField("errno", error) });
    }
    return std::nullopt;
}

std::optional<AutomationEndpointSetup::Result> AutomationEndpointSetup::Attempt::publish()
{
    if (setup.m_hooks.stillWanted && !setup.m_hooks.stillWanted()) {
        removeStaged();
        return abandon();
    }
    if (!pathState(staged, setup.m_fileSystem).isSocketWith(identity)) {
        removeStaged();
        return failWithoutLine(Failure::endpointIdentityFailed);
    }
    // Never over anything: an endpoint that appeared meanwhile belongs to someone else.
    int error = errorNumberOf([&] { setup.m_fileSystem.renameNoReplace(AT_FDCWD, staged.native(), AT_FDCWD, endpoint.native()); });
    if (error == 0)
        return std::nullopt;
    removeStaged();
    if (error == EEXIST)
        return wait(WaitReason::publishRacedExistingEndpoint);
    if (error == ENOENT)
        return failWithoutLine(Failure::endpointIdentityFailed);
    return fail(Failure::socketBindingFailed, "[auto] endpoint publication failed", { publicField("errno", error) });
}

AutomationEndpointSetup::Result AutomationEndpointSetup::Attempt::goLive()
{
    // A file with another identity at the endpoint path is someone else's and stays.
    if (!pathState(endpoint, setup.m_fileSystem).isSocketWith(identity))
        return failWithoutLine(Failure::endpointIdentityFailed);
    if (setup.m_hooks.activate && !setup.m_hooks.activate()) {
        removeOwnedEndpoint(endpoint, identity, setup.m_fileSystem);
        return abandon();
    }
    AutomationEndpointSetup::Result result;
    result.kind = AutomationEndpointSetup::Result::Kind::listening;
    result.descriptor = std::move(socket);
    result.endpointPath = endpoint;
    result.identity = identity;
    result.lock = std::move(lock);
    return result;
}

AutomationEndpointSetup::Location AutomationEndpointSetup::Location::application()
{
    return {
        .supportDirectory =
            [] {
                RecordingStorageNamespace::ensureApplicationSupportBase();
                return RecordingStorageNamespace::currentApplicationSupportDirectoryURL();
            },
        .endpointName = AutomationSocketIO::endpointName(DistributionConfiguration::channel()),
    };
}

AutomationEndpointSetup::AutomationEndpointSetup(Location location, Hooks hooks, std::uint32_t ownerUID, FileSystem& fileSystem)
    : m_location(std::move(location))
    , m_hooks(std::move(hooks))
    , m_ownerUID(ownerUID)
    , m_fileSystem(fileSystem)
{
}

std::uint32_t AutomationEndpointSetup::currentUserID()
{
    return ::getuid();
}

AutomationEndpointSetup::Result AutomationEndpointSetup::run(std::shared_ptr<AutomationEndpointLock> heldLock) const
{
    Attempt attempt { .setup = *this, .lock = std::move(heldLock) };
    for (auto step : { &Attempt::prepareFolder, &Attempt::takeLock, &Attempt::freeEndpointPath, &Attempt::listenStaged, &Attempt::publish }) {
        if (auto result = (attempt.*step)())
            return std::move(*result);
    }
    return attempt.goLive();
}

}
