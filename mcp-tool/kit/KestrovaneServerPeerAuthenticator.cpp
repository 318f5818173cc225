#include "mcp-tool/kit/KestrovaneServerPeerAuthenticator.h"

#include "platform/codeidentity/CodeIdentity.h"
#include "platform/codeidentity/OpenInstallTree.h"
#include "platform/paths/Paths.h"
#include "platform/peer/PeerCredentials.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace kestrovane::mcp {

namespace {

constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;

std::uint64_t bootClockNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * nanosecondsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

struct PeerIdentity {
    ProcessHandle process;
    std::string executablePath;
};

// Who listens, from the kernel alone: the socket's credentials, the process pinned by them, started
// no later than this check, owned by our user, running a file that still exists. The exe link's text
// is the kernel's own path of that file: absolute, with no link and no "." or ".." in it, so resolving
// it again could only repeat it; every folder of it is opened again without following links below.
std::optional<PeerIdentity> peerIdentity(int serverFD, std::uint64_t checkStartedAt)
{
    const auto user = ::getuid();
    auto credentials = PeerCredentials::ofSocket(serverFD);
    if (!credentials || credentials->userID != user || credentials->pid < 1 || !credentials->process
        || credentials->process->pid() != credentials->pid)
        return std::nullopt;
    auto facts = ProcessTable::startAndUsers(*credentials->process);
    if (!facts || facts->pid != credentials->pid || facts->effectiveUserID != user)
        return std::nullopt;
    // A number handed on to a process started since cannot be the one that listened.
    const auto startedAt = facts->startSeconds * nanosecondsPerSecond + facts->startMicroseconds * 1'000;
    if (startedAt > checkStartedAt)
        return std::nullopt;
    auto link = credentials->process->executableLinkText();
    if (!link || !link->starts_with('/') || link->ends_with(" (deleted)"))
        return std::nullopt;
    return PeerIdentity { .process = std::move(*credentials->process), .executablePath = std::move(*link) };
}

// The tool's own running file's path. A /proc link is read once: the kernel's text needs no resolving
// (as above), and the tree found from it is opened without following links. Any other path (a test
// tree's program) is resolved.
std::optional<std::string> runningFilePath(const std::string& path)
{
    if (!path.starts_with("/proc/"))
        return Paths::canonicalPath(path);
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size() || target.front() != '/')
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    if (target.ends_with(" (deleted)"))
        return std::nullopt;
    return target;
}

}

bool KestrovaneServerPeerAuthenticator::validIdentifier(std::string_view identifier)
{
    return CodeRequirement::isValidIdentifier(identifier);
}

std::optional<CodeRequirement> KestrovaneServerPeerAuthenticator::requirement(std::string_view identifier, std::string_view teamIdentifier)
{
    return CodeRequirement::make(identifier, teamIdentifier);
}

std::optional<KestrovaneServerPeerAuthenticator::SigningIdentity> KestrovaneServerPeerAuthenticator::runningHelperIdentity() const
{
    return runningHelperIdentity(nullptr);
}

std::optional<KestrovaneServerPeerAuthenticator::SigningIdentity> KestrovaneServerPeerAuthenticator::runningHelperIdentity(
    const OpenInstallTree* application) const
{
    auto program = runningFilePath(ownExecutable);
    auto tree = program ? Paths::treeOfProgram(*program) : std::nullopt;
    if (!tree)
        return std::nullopt;
    // The running file's status, through the link (or path) that names it; the file is not opened.
    struct stat running {};
    if (::stat(ownExecutable.c_str(), &running) != 0)
        return std::nullopt;
    // The tool's own tree is most often the application's, already open for this check.
    std::optional<OpenInstallTree> own;
    if (!application || std::filesystem::path(*tree) != std::filesystem::path(bundlePath)) {
        own = OpenInstallTree::open(*tree, signing.publicKeyPem, *signing.digests);
        application = own ? &*own : nullptr;
    }
    auto identity = application ? application->fileOfStatus(running, std::filesystem::path(*program).filename().string()) : std::nullopt;
    if (!identity || !validIdentifier(identity->identifier) || !CodeRequirement::isValidTeamIdentifier(identity->teamIdentifier))
        return std::nullopt;
    return SigningIdentity { .identifier = identity->identifier, .teamIdentifier = identity->teamIdentifier };
}

bool KestrovaneServerPeerAuthenticator::authenticate(int serverFD) const
{
    // The cheap kernel checks come first; nothing is hashed for a listener that is not even the
    // expected file.
    auto peer = peerIdentity(serverFD, bootClockNanoseconds());
    if (!peer || peer->executablePath != expectedServerPath)
        return false;
    // Every check below judges one opening of the application's tree and one reading of its manifest.
    auto tree = OpenInstallTree::open(bundlePath, signing.publicKeyPem, *signing.digests);
    if (!tree)
        return false;
    auto tool = runningHelperIdentity(&*tree);
    if (!tool || tool->identifier != toolIdentifier)
        return false;
    auto application = requirement(appIdentifier, tool->teamIdentifier);
    if (!application || !tree->satisfies(*application))
        return false;
    auto running = tree->process(peer->process);
    // The pin must still name a live process once everything about it has been read.
    return running && running->satisfies(*application) && peer->process.stillRuns();
}

}
