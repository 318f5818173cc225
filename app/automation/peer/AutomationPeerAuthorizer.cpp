#include "app/automation/peer/AutomationPeerAuthorizer.h"

#include "app/automation/peer/ancestry/AutomationClientAncestryPolicy.h"
#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"
#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"

#include <time.h>

namespace kestrovane {

namespace {

using Failure = AutomationPeerAuthorizationResult::Failure;
using Snapshot = AutomationPeerAuthorizer::ProcessSnapshot;

constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;

}

// The peer as the socket named it, pinned; what the other platform calls its audit token is the pin
// with the effective user and the login session read through it.
struct AutomationPeerAuthorizer::PeerIdentity {
    std::int32_t pid = 0;
    ProcessHandle process;
    std::uint32_t effectiveUserID = 0;
    std::optional<std::uint32_t> auditSessionID;
    std::string executablePath;
};

AutomationPeerAuthorizer AutomationPeerAuthorizer::forTree(const std::filesystem::path& tree)
{
    return { .bundlePath = canonicalPath(tree.string()), .expectedHelperPath = canonicalPath((tree / "bin" / bundledHelperIdentifier).string()) };
}

std::uint64_t AutomationPeerAuthorizer::Environment::bootTimeNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * nanosecondsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

std::optional<AutomationPeerAuthorizer::PeerIdentity> AutomationPeerAuthorizer::peerIdentity(int clientFD, std::uint64_t acceptedAtNanoseconds,
    const Environment& environment)
{
    auto credentials = environment.peerCredentials(clientFD);
    if (!credentials || credentials->userID != environment.ancestry.userID || credentials->pid < 2 || !credentials->process
        || credentials->process->pid() != credentials->pid)
        return std::nullopt;
    const auto& processes = *environment.ancestry.processes;
    // Only what names the peer is asked of this read; its program is judged through the pin later.
    auto facts = processes.identityFacts(*credentials->process);
    if (!facts || facts->pid != credentials->pid)
        return std::nullopt;
    // A process started after the connection was accepted cannot be the one that connected.
    const auto startNanoseconds = facts->startSeconds * nanosecondsPerSecond + facts->startMicroseconds * 1'000;
    auto executable = runningExecutablePath(*facts);
    if (startNanoseconds > acceptedAtNanoseconds || !executable)
        return std::nullopt;
    const auto session = environment.auditSessions->of(*credentials->process);
    return PeerIdentity { .pid = credentials->pid, .process = std::move(*credentials->process),
        .effectiveUserID = static_cast<std::uint32_t>(facts->effectiveUserID), .auditSessionID = session, .executablePath = *executable };
}

AutomationPeerAuthorizationResult AutomationPeerAuthorizer::authorize(int clientFD) const
{
    return authorize(clientFD, Environment());
}

AutomationPeerAuthorizationResult AutomationPeerAuthorizer::authorize(int clientFD, const Environment& environment) const
{
    // Called as the connection is accepted: this is the moment the peer must have existed by.
    const auto acceptedAt = environment.bootNanoseconds();
    auto peer = peerIdentity(clientFD, acceptedAt, environment);
    if (!peer)
        return AutomationPeerAuthorizationResult::peerCredentialsUnavailable();
    const auto refuse = [pid = peer->pid](Failure failure) { return AutomationPeerAuthorizationResult::rejected(pid, failure); };
    const auto& ancestry = environment.ancestry;
    const auto& processes = *ancestry.processes;

    if (peer->effectiveUserID != ancestry.userID)
        return refuse(Failure::wrongUser);
    if (!expectedHelperPath || *expectedHelperPath != peer->executablePath)
        return refuse(Failure::helperPathMismatch);
    if (!peerSatisfiesBundledHelperRequirement(peer->process, *expectedHelperPath, bundlePath, environment.codeIdentity))
        return refuse(Failure::helperSignatureInvalid);
    // After the tool's own checks: a peer in another login session is told so, and only our own tool
    // may be told anything.
    auto ownSession = environment.auditSessions->ofSelf();
    if (!ownSession || *ownSession == 0 || !peer->auditSessionID || *peer->auditSessionID == 0 || *ownSession != *peer->auditSessionID)
        return refuse(Failure::wrongAuditSession);
    auto snapshot = processSnapshot(peer->process, processes);
    if (!snapshot || snapshot->executablePath != *expectedHelperPath)
        return refuse(Failure::peerIdentityChanged);
    // Judged without ancestorTrustChain's final re-read: the one below comes after nothing but pure
    // work, so a second would read the same processes again for no further proof.
    auto chain = judgedAncestorChain(snapshot->parentPID, ancestry);
    if (!chain)
        return refuse(Failure::ancestryUnavailable);
    std::vector<AutomationProcessTrust> classes;
    classes.reserve(chain->ancestors.size());
    for (const auto& ancestor : chain->ancestors)
        classes.push_back(ancestor.classification.trust);
    if (!AutomationClientAncestryPolicy::authorizes(classes))
        return refuse(Failure::untrustedAncestry);
    auto identity = sessionIdentity(chain->ancestors, *peer->auditSessionID);
    if (!identity)
        return refuse(Failure::untrustedAncestry);
    // Read last of all: an ancestor that exited or ran another program while it was being judged.
    if (!ancestorsReadAgainUnchanged(*chain, processes))
        return refuse(Failure::peerIdentityChanged);
    if (processSnapshot(peer->process, processes) != snapshot || !peer->process.stillRuns())
        return refuse(Failure::peerIdentityChanged);
    return AutomationPeerAuthorizationResult::authenticated(peer->pid, std::move(*identity));
}

}
