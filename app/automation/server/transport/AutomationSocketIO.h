#pragma once

#include "app/storage/bundle/DistributionConfiguration.h"
#include "platform/fs/FileSystem.h"
#include "platform/ipc/UnixSocketAddress.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <type_traits>

namespace kestrovane {

// The file-system and socket layer of the automation endpoint: the private support folder, the
// endpoint's names, recognising a live endpoint, clearing a stale socket file without ever deleting
// something that changed under it, and securing a freshly bound socket. Every check uses the entry
// itself (never what a symbolic link points at), and objects are recognised by device and inode.
// Nothing here keeps state between calls.
namespace AutomationSocketIO {

inline constexpr std::string_view productionEndpointName = "automation.sock";
inline constexpr std::string_view developmentEndpointName = "automation-dev.sock";

// The longest path, in UTF-8 bytes, that is bound or connected: the command-line tool applies the
// same limit, so both sides agree on which paths work.
inline constexpr std::size_t maximumSocketPathLength = UnixSocketAddress::maximumPathLength;
inline constexpr int listenBacklog = 16;
// How long a socket that refused one connection is left alone before it is asked again.
inline constexpr std::chrono::milliseconds probeInterval { 100 };

// "automation.sock" for production and beta, "automation-dev.sock" for dev.
std::string endpointName(DistributionConfiguration::Channel);
// The endpoint name followed by ".lock".
std::string lockName(std::string_view endpointName);
// ".a-" and the first 12 hexadecimal digits of a fresh random identifier, upper case: short, so that a
// long support folder still leaves room for it in a socket address.
std::string stagedName();
// The endpoint path followed by ".quarantine-" and a fresh random identifier's text.
std::string quarantinePath(const std::string& endpointPath);

// A zero-filled Unix socket address holding the path, or nothing when the path is empty, holds a zero
// byte or is longer than maximumSocketPathLength (an empty path would name an abstract socket, and one
// with a zero byte a shorter path than the caller meant).
std::optional<sockaddr_un> unixSocketAddress(const std::filesystem::path&);

// Calls the function with the address of the path and the full size of the address structure, and
// answers its result; calls nothing and answers nothing for a path that unixSocketAddress refuses.
template<typename Function>
auto withUnixSocketAddress(const std::filesystem::path& path, Function&& function)
    -> std::optional<std::invoke_result_t<Function, const sockaddr*, socklen_t>>
{
    auto address = unixSocketAddress(path);
    if (!address)
        return std::nullopt;
    return function(reinterpret_cast<const sockaddr*>(&*address), static_cast<socklen_t>(sizeof(sockaddr_un)));
}

// The file by which the endpoint is recognised as the server's own at every later step.
struct EndpointIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const EndpointIdentity&) const = default;
};

// What a path holds, seen without following a link.
struct PathState {
    enum class Kind { exists, missing, inspectionFailed };

    Kind kind = Kind::missing;
    EndpointIdentity identity; // exists
    bool isSocket = false; // exists
    int errorNumber = 0; // inspectionFailed

    static PathState exists(EndpointIdentity, bool isSocket);
    static PathState missing();
    static PathState inspectionFailed(int errorNumber);

    bool isSocketWith(const EndpointIdentity&) const;

    bool operator==(const PathState&) const = default;
};

enum class ProbeResult { answered, refused, vanished };

struct EndpointRemovalResult {
    enum class Kind { removed, identityChanged, pathReoccupied, removalFailed };

    Kind kind = Kind::removed;
    bool reoccupiedBySocket = false; // pathReoccupied
    int errorNumber = 0; // removalFailed

    static EndpointRemovalResult removed();
    // The file moved aside was not the identified socket; it was put back (or, when that failed,
    // left under the quarantine name and logged), and nothing was deleted.
    static EndpointRemovalResult identityChanged();
    // The socket is gone, but something else now exists at the path.
    static EndpointRemovalResult pathReoccupied(bool isSocket);
    static EndpointRemovalResult removalFailed(int errorNumber);

    bool operator==(const EndpointRemovalResult&) const = default;
};

struct EndpointPreparationResult {
    enum class Kind { pathFree, occupied, unsafe, inspectionFailed };

    Kind kind = Kind::pathFree;
    int errorNumber = 0; // inspectionFailed

    static EndpointPreparationResult pathFree();
    // A live endpoint answers, or the path changed while it was examined.
    static EndpointPreparationResult occupied();
    // Something that is not a socket is in the way.
    static EndpointPreparationResult unsafe();
    static EndpointPreparationResult inspectionFailed(int errorNumber);

    bool operator==(const EndpointPreparationResult&) const = default;
};

struct SupportDirectoryPreparationResult {
    enum class Kind { prepared, unsafe, wrongOwner, preparationFailed };

    Kind kind = Kind::prepared;
    std::uint32_t ownerUID = 0; // wrongOwner: the owner found
    int errorNumber = 0; // preparationFailed

    static SupportDirectoryPreparationResult prepared();
    static SupportDirectoryPreparationResult unsafe();
    static SupportDirectoryPreparationResult wrongOwner(std::uint32_t ownerUID);
    static SupportDirectoryPreparationResult preparationFailed(int errorNumber);

    bool operator==(const SupportDirectoryPreparationResult&) const = default;
};

// Makes sure the folder is a real directory (not a link) of the expected owner with mode exactly
// 0700, creating it when it is missing. afterPermissionChange runs once, right after the mode is
// set and before the final check.
SupportDirectoryPreparationResult prepareSupportDirectory(const std::filesystem::path& folder, std::uint32_t expectedOwnerUID,
    const std::function<void()>& afterPermissionChange = {}, FileSystem& = FileSystem::real());

PathState pathState(const std::filesystem::path&, FileSystem& = FileSystem::real());

// Whether something listens on the socket path. Anything that is not clearly stale (refused) or gone
// (vanished) counts as a live endpoint, including a path too long to connect to. Throws PosixError
// when no socket can be made to probe with.
ProbeResult probeEndpoint(const std::filesystem::path&);

// Waits probeInterval on the calling thread.
void waitProbeInterval();

// Frees the endpoint path of a stale socket. A socket is removed only after two refused connections
// with pauseBetweenProbes between them and three unchanged identity checks; beforeQuarantine is
// handed on to the removal.
EndpointPreparationResult prepareEndpoint(const std::filesystem::path& endpoint, const std::function<void()>& beforeQuarantine = {},
    const std::function<void()>& pauseBetweenProbes = waitProbeInterval, FileSystem& = FileSystem::real());

// Moves the socket aside under a quarantine name (never replacing anything), deletes it there only
// when it is still the identified socket, and says what the path holds afterwards. beforeQuarantine
// runs first.
EndpointRemovalResult quarantineAndRemoveEndpoint(const std::filesystem::path& socket, const EndpointIdentity& matching,
    const std::function<void()>& beforeQuarantine = {}, FileSystem& = FileSystem::real());

// Restricts a freshly bound socket to its owner (mode 0600). True only when the path held the
// identified socket before and after the change and now has exactly that mode.
bool secureStagedEndpoint(const std::filesystem::path& staged, const EndpointIdentity& matching, FileSystem& = FileSystem::real());

// Removes an endpoint this process made, only while the path still holds that socket. Answers whether
// the endpoint is gone: true when the path was already missing or the removal left it free or held
// by something new; false when the path could not be inspected, held another file, or the removal
// found another object or failed.
bool removeOwnedEndpoint(const std::filesystem::path& endpoint, const EndpointIdentity& identity, FileSystem& = FileSystem::real());

// Reading and answering one request on an accepted connection.

// The longest request line, in bytes before its newline.
inline constexpr std::size_t maximumRequestBytes = 4096;

struct ReadResult {
    enum class Kind { line, readFailed, tooLarge, frameTimedOut };

    Kind kind = Kind::line;
    std::string line; // line: decoded as UTF-8, each invalid sequence replaced by U+FFFD
    int errorNumber = 0; // readFailed

    bool operator==(const ReadResult&) const = default;
};

// Nanoseconds of CLOCK_MONOTONIC, the clock of every I/O deadline.
std::uint64_t uptimeNanoseconds();
// The deadline the seconds from now give, saturating; 0 or less is now.
std::uint64_t deadlineAfter(double seconds);

// Reads one line from the non-blocking descriptor, one byte at a time so that nothing after the
// newline is consumed. The limit is required: a line cut short by a slow peer must never pass as a
// request. End of file ends the line too.
ReadResult readRequest(int fd, double timeoutSeconds);

// The request line when all of it, newline included, and nothing after it already waits in the
// socket: taken at once, the newline consumed and dropped, decoded as readRequest decodes. Otherwise
// nothing: no byte is consumed, nor a pending error or end of file, so readRequest still reads the
// request from its start and meets what this did not take. Never waits.
std::optional<ReadResult> takeWaitingRequest(int fd);

// Waits until the descriptor shows one of the events (or an error or hang-up, which the next read or
// write reports) before the deadline in uptime nanoseconds: 0 when ready, else the errno
// (ETIMEDOUT when the deadline passes, EBADF for a descriptor that is not open).
int waitForIO(int fd, short events, std::uint64_t deadline);

// False once the peer has hung up or the socket shows an error. Data waiting to be read, or a peer
// that has only shut down its writing side, still counts as connected.
bool peerAppearsConnected(int fd);

// Writes all of the bytes before the deadline: 0, or the errno that ended the loop (EIO for a write
// that wrote nothing or more than asked). Never raises SIGPIPE.
int writeAll(int fd, std::string_view bytes, std::uint64_t deadline);
// Writes what the socket takes now, never waiting: 0 once every byte is written, EAGAIN when the
// socket is full (bytes then holds the rest, for writeAll), else the errno writeAll would end with.
int writeWithoutWaiting(int fd, std::string_view& bytes);

// The replies the server writes itself, each one compact JSON object without its newline.
enum class ServerReply {
    connectionLimitReached,
    requestTooLarge,
    requestFrameTimeout,
    requestReadFailed,
    agentProgramNotRecognized,
    agentLoginSessionMismatch,
};
std::string serverReply(ServerReply, int errorNumber = 0);

}

}

template<>
struct std::hash<kestrovane::AutomationSocketIO::EndpointIdentity> {
    std::size_t operator()(const kestrovane::AutomationSocketIO::EndpointIdentity&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationSocketIO::PathState> {
    std::size_t operator()(const kestrovane::AutomationSocketIO::PathState&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationSocketIO::EndpointRemovalResult> {
    std::size_t operator()(const kestrovane::AutomationSocketIO::EndpointRemovalResult&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationSocketIO::EndpointPreparationResult> {
    std::size_t operator()(const kestrovane::AutomationSocketIO::EndpointPreparationResult&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationSocketIO::SupportDirectoryPreparationResult> {
    std::size_t operator()(const kestrovane::AutomationSocketIO::SupportDirectoryPreparationResult&) const noexcept;
};
