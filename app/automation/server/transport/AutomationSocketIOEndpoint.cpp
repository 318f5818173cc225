#include "app/automation/server/transport/AutomationServerLog.h"
#include "app/automation/server/transport/AutomationSocketIO.h"
#include "platform/fs/PosixError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrovane::AutomationSocketIO {

namespace {

bool isSocket(const FileStatus& status)
{
    return (status.mode & S_IFMT) == S_IFSOCK;
}

// What a probe tells about the path: nothing when the socket refused, so that the checks go on.
std::optional<EndpointPreparationResult> probeOutcome(const std::filesystem::path& endpoint)
{
    ProbeResult probe;
    try {
        probe = probeEndpoint(endpoint);
    } catch (const PosixError& error) {
        return EndpointPreparationResult::inspectionFailed(error.errorNumber());
    }
    switch (probe) {
    case ProbeResult::answered:
        return EndpointPreparationResult::occupied();
    case ProbeResult::vanished:
        return EndpointPreparationResult::pathFree();
    case ProbeResult::refused:
        break;
    }
    return std::nullopt;
}

// What a repeated identity check tells: nothing while the path still holds the same socket.
std::optional<EndpointPreparationResult> identityOutcome(
    const std::filesystem::path& endpoint, const EndpointIdentity& identity, FileSystem& fileSystem)
{
    auto state = pathState(endpoint, fileSystem);
    if (state.kind == PathState::Kind::missing)
        return EndpointPreparationResult::pathFree();
    if (state.kind == PathState::Kind::inspectionFailed)
        return EndpointPreparationResult::inspectionFailed(state.errorNumber);
    if (!state.isSocketWith(identity))
        return EndpointPreparationResult::occupied();
    return std::nullopt;
}

EndpointPreparationResult preparationOutcome(const EndpointRemovalResult& removal)
{
    switch (removal.kind) {
    case EndpointRemovalResult::Kind::removed:
        return EndpointPreparationResult::pathFree();
    case EndpointRemovalResult::Kind::identityChanged:
        return EndpointPreparationResult::occupied();
    case EndpointRemovalResult::Kind::pathReoccupied:
        return removal.reoccupiedBySocket ? EndpointPreparationResult::occupied() : EndpointPreparationResult::unsafe();
    case EndpointRemovalResult::Kind::removalFailed:
        break;
    }
    return EndpointPreparationResult::inspectionFailed(removal.errorNumber);
}

// Puts a file that turned out not to be the identified socket back under the name it came from,
// never over something that took that name meanwhile. When that fails the file stays under the
// quarantine name, which may hide another process's live endpoint: say so, with both names.
void putBack(const std::string& aside, const std::string& original, FileSystem& fileSystem)
{
    if (int error = errorNumberOf([&] { fileSystem.renameNoReplace(AT_FDCWD, aside, AT_FDCWD, original); }))
        automationServerLog().error("[auto] endpoint put-back failed",
            { publicField("errno", error), privateField("quarantinePath", aside), privateField("endpointPath", original) });
}

}

PathState pathState(const std::filesystem::path& path, FileSystem& fileSystem)
{
    try {
        auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path.native());
        if (!status)
            return PathState::missing();
        return PathState::exists({ status->device, status->inode }, isSocket(*status));
    } catch (const PosixError& error) {
        return PathState::inspectionFailed(error.errorNumber());
    }
}

ProbeResult probeEndpoint(const std::filesystem::path& path)
{
    FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Without a socket nothing is learned about the path; taking it as live would have set-up wait
    // for an endpoint that may not be there.
    if (!probe)
        throw PosixError(errno, "socket", path.native());
    auto error = withUnixSocketAddress(path, [&](const sockaddr* address, socklen_t length) {
        return ::connect(probe.get(), address, length) == 0 ? 0 : errno;
    });
    if (!error)
        return ProbeResult::answered;
    switch (*error) {
    case ECONNREFUSED:
        return ProbeResult::refused;
    case ENOENT:
        return ProbeResult::vanished;
    default:
        // Connected, or busy (a full backlog answers EAGAIN): someone is there.
        return ProbeResult::answered;
    }
}

void waitProbeInterval()
{
    std::this_thread::sleep_for(probeInterval);
}

EndpointPreparationResult prepareEndpoint(const std::filesystem::path& endpoint, const std::function<void()>& beforeQuarantine,
    const std::function<void()>& pauseBetweenProbes, FileSystem& fileSystem)
{
    auto first = pathState(endpoint, fileSystem);
    if (first.kind == PathState::Kind::missing)
        return EndpointPreparationResult::pathFree();
    if (first.kind == PathState::Kind::inspectionFailed)
        return EndpointPreparationResult::inspectionFailed(first.errorNumber);
    if (!first.isSocket)
        return EndpointPreparationResult::unsafe();

    // A socket counts as stale only when it refused twice, some time apart, and stayed the same file
    // throughout: a server that is just starting up, or a file swapped in between, is left alone.
    if (auto outcome = probeOutcome(endpoint))
        return *outcome;
    if (pauseBetweenProbes)
        pauseBetweenProbes();
    if (auto outcome = identityOutcome(endpoint, first.identity, fileSystem))
        return *outcome;
    if (auto outcome = probeOutcome(endpoint))
        return *outcome;
    if (auto outcome = identityOutcome(endpoint, first.identity, fileSystem))
        return *outcome;
    return preparationOutcome(quarantineAndRemoveEndpoint(endpoint, first.identity, beforeQuarantine, fileSystem));
}

EndpointRemovalResult quarantineAndRemoveEndpoint(const std::filesystem::path& socket, const EndpointIdentity& matching,
    const std::function<void()>& beforeQuarantine, FileSystem& fileSystem)
{
    if (beforeQuarantine)
        beforeQuarantine();
    const std::string& original = socket.native();
    // The file is examined under a name nobody else uses, so that what is deleted is exactly what was
    // checked: a file put at the endpoint path meanwhile is never the one removed.
    auto aside = quarantinePath(original);
    if (int error = errorNumberOf([&] { fileSystem.renameNoReplace(AT_FDCWD, original, AT_FDCWD, aside); }))
        return error == ENOENT ? EndpointRemovalResult::removed() : EndpointRemovalResult::removalFailed(error);
    bool stillTheSocket = pathState(aside, fileSystem).isSocketWith(matching);
    if (!stillTheSocket) {
        putBack(aside, original, fileSystem);
        return EndpointRemovalResult::identityChanged();
    }
    if (int error = errorNumberOf([&] { fileSystem.unlinkAt(AT_FDCWD, aside); }); error && error != ENOENT)
        return EndpointRemovalResult::removalFailed(error);
    auto after = pathState(socket, fileSystem);
    switch (after.kind) {
    case PathState::Kind::missing:
        return EndpointRemovalResult::removed();
    case PathState::Kind::inspectionFailed:
        return EndpointRemovalResult::removalFailed(after.errorNumber);
    case PathState::Kind::exists:
        break;
    }
    return EndpointRemovalResult::pathReoccupied(after.isSocket);
}

bool secureStagedEndpoint(const std::filesystem::path& staged, const EndpointIdentity& matching, FileSystem& fileSystem)
{
    const std::string& path = staged.native();
    if (!pathState(staged, fileSystem).isSocketWith(matching))
        return false;
    if (errorNumberOf([&] { fileSystem.changeModeAt(AT_FDCWD, path, 0600); }))
        return false;
    try {
        auto status = fileSystem.statusAtIfPresent(AT_FDCWD, path);
        return status && isSocket(*status) && EndpointIdentity { status->device, status->inode } == matching
            && (status->mode & 0777) == 0600;
    } catch (const PosixError&) {
        return false;
    }
}

bool removeOwnedEndpoint(const std::filesystem::path& endpoint, const EndpointIdentity& identity, FileSystem& fileSystem)
{
    auto state = pathState(endpoint, fileSystem);
    if (state.kind == PathState::Kind::missing)
        return true;
    if (!state.isSocketWith(identity))
        return false;
    auto removal = quarantineAndRemoveEndpoint(endpoint, identity, {}, fileSystem);
    return removal.kind == EndpointRemovalResult::Kind::removed || removal.kind == EndpointRemovalResult::Kind::pathReoccupied;
}

}
