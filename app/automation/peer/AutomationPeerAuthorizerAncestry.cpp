#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace kestrovane {

namespace {

using Snapshot = AutomationPeerAuthorizer::ProcessSnapshot;
using Trust = AutomationProcessTrust;
using Environment = AutomationPeerAuthorizer::AncestryEnvironment;

constexpr std::string_view deletedSuffix = " (deleted)";
constexpr std::string_view refusedNamePrefix = "sshd";

using AncestorRead = AutomationPeerAuthorizer::AncestorRead;

// A snapshot with the facts of the same read, which tell the user's service manager apart.
struct ProcessRead {
    Snapshot snapshot;
    ProcessFacts facts;
};

std::optional<ProcessRead> snapshotOf(const std::optional<ProcessFacts>& facts)
{
    if (!facts)
        return std::nullopt;
    std::optional<std::string> executable;
    if (facts->executableLink)
        executable = AutomationPeerAuthorizer::runningExecutablePath(*facts);
    else if (!facts->commandName.empty())
        executable = facts->commandName;
    auto snapshot = executable ? AutomationPeerAuthorizer::processIdentity(facts->pid, *facts, *executable) : std::nullopt;
    if (!snapshot)
        return std::nullopt;
    return ProcessRead { .snapshot = *snapshot, .facts = *facts };
}

// A read that is only compared with an earlier snapshot needs only what a snapshot holds.
std::optional<Snapshot> readSnapshot(std::int32_t pid, const ProcessTable& processes)
{
    auto read = snapshotOf(processes.identityFacts(pid));
    if (!read)
        return std::nullopt;
    return read->snapshot;
}

// The same for a process the walk read, through its pin: a number given to a newcomer since cannot
// make the newcomer answer.
std::optional<Snapshot> readSnapshotAgain(const AncestorRead& earlier, const ProcessTable& processes)
{
    auto read = snapshotOf(processes.identityFactsAgain(earlier));
    if (!read)
        return std::nullopt;
    return read->snapshot;
}

bool isRootOwned(const Snapshot& snapshot)
{
    return snapshot.realUserID == 0 && snapshot.effectiveUserID == 0;
}

bool isUsers(const Snapshot& snapshot, std::uint32_t userID)
{
    return snapshot.realUserID == userID && snapshot.effectiveUserID == userID;
}

bool hasRefusedName(const Snapshot& snapshot)
{
    std::string name = std::filesystem::path(snapshot.executablePath).filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.starts_with(refusedNamePrefix);
}

// systemd --user of the user: started by process 1, running the root-owned systemd program.
bool isUserServiceManager(const ProcessRead& read, const Environment& environment)
{
    const auto& arguments = read.facts.arguments;
    if (!isUsers(read.snapshot, environment.userID) || read.snapshot.parentPID != 1 || !read.facts.executableLink)
        return false;
    // Resolved only for a process that could be it: most of a chain's processes are not children of process 1.
    auto program = AutomationPeerAuthorizer::canonicalPath(environment.serviceManagerProgram);
    return program && read.snapshot.executablePath == *program && read.facts.executable && read.facts.executable->owner == 0u
        && std::find(arguments.begin(), arguments.end(), "--user") != arguments.end();
}

enum class Place { insideSession, root, refused };

// Where the walk stands at a process. Linux has no single root above every application: the chain
// ends at process 1, at the user's service manager (graphical sessions run below it), or at the
// first ancestor that is not the user's, which must be root's (a console login, a display manager's
// session). Any other user's process, or a setuid one, refuses.
Place placeOf(const ProcessRead& read, const Environment& environment)
{
    const auto& snapshot = read.snapshot;
    if (snapshot.pid == 1)
        return snapshot.parentPID == 0 && isRootOwned(snapshot) ? Place::root : Place::refused;
    if (!isUsers(snapshot, environment.userID))
        return isRootOwned(snapshot) ? Place::root : Place::refused;
    return isUserServiceManager(read, environment) ? Place::root : Place::insideSession;
}

// The snapshots from the process up to the root, with the reads they were made of.
struct Walk {
    std::vector<Snapshot> chain;
    std::vector<AncestorRead> reads;
};

// The chain from the process up to the root, each process read twice at once (through one pin when
// the table pins); nothing when a read fails, the two differ, a parent link loops or leaves the user,
// or no root comes within the budget.
std::optional<Walk> walkToRoot(std::int32_t pid, const Environment& environment)
{
    std::set<std::int32_t> visited;
    Walk walk;
    for (int reads = 0; reads < AutomationPeerAuthorizer::maximumAncestorReads; ++reads) {
        if (pid <= 0 || !visited.insert(pid).second)
            return std::nullopt;
        auto pinned = environment.processes->pinnedFacts(pid);
        auto first = pinned ? snapshotOf(pinned->facts) : std::nullopt;
        auto second = first ? readSnapshotAgain(*pinned, *environment.processes) : std::nullopt;
        if (!second || *second != first->snapshot)
            return std::nullopt;
        auto place = placeOf(*first, environment);
        if (place == Place::refused)
            return std::nullopt;
        walk.chain.push_back(first->snapshot);
        walk.reads.push_back(std::move(*pinned));
        if (place == Place::root)
            return walk;
        pid = first->snapshot.parentPID;
    }
    return std::nullopt;
}

}

bool AutomationPeerAuthorizer::ancestorsReadAgainUnchanged(const JudgedChain& judged, const ProcessTable& processes)
{
    if (judged.reads.size() != judged.ancestors.size())
        return false;
    for (std::size_t index = 0; index < judged.ancestors.size(); ++index) {
        if (readSnapshotAgain(judged.reads[index], processes) != judged.ancestors[index].snapshot)
            return false;
    }
    return true;
}

std::uint32_t Environment::currentUserID()
{
    return static_cast<std::uint32_t>(::getuid());
}

std::optional<AutomationAgentKind> Environment::productionApprovedAgent(const Snapshot& snapshot, const AncestorRead* read)
{
    const auto& reader = AutomationAgentApprovalReader::production();
    return read ? AutomationPeerAuthorizer::approvedAgent(snapshot, *read, reader) : AutomationPeerAuthorizer::approvedAgent(snapshot, reader);
}

std::optional<AutomationPeerAuthorizer::AgentHost> Environment::productionAgentHost(const std::vector<Snapshot>& ancestors,
    const std::vector<AncestorRead>& reads)
{
    return AutomationPeerAuthorizer::agentHost(ancestors, reads, AutomationAgentApprovalReader::production());
}

std::optional<std::string> AutomationPeerAuthorizer::runningExecutablePath(const ProcessFacts& facts)
{
    if (!facts.executableLink || facts.executableLink->ends_with(deletedSuffix))
        return std::nullopt;
    return canonicalPath(*facts.executableLink);
}

std::optional<Snapshot> AutomationPeerAuthorizer::processSnapshot(std::int32_t pid, const ProcessTable& processes)
{
    return readSnapshot(pid, processes);
}

std::optional<Snapshot> AutomationPeerAuthorizer::processSnapshot(const ProcessHandle& process, const ProcessTable& processes)
{
    auto read = snapshotOf(processes.identityFacts(process));
    if (!read)
        return std::nullopt;
    return read->snapshot;
}

std::optional<Snapshot> AutomationPeerAuthorizer::processIdentity(std::int32_t pid, const ProcessFacts& facts, const std::string& executablePath)
{
    if (pid <= 0 || facts.pid != pid)
        return std::nullopt;
    return Snapshot { .pid = facts.pid, .parentPID = facts.parentPID, .startSeconds = facts.startSeconds,
        .startMicroseconds = facts.startMicroseconds, .executablePath = executablePath,
        .effectiveUserID = static_cast<std::uint32_t>(facts.effectiveUserID), .realUserID = static_cast<std::uint32_t>(facts.realUserID) };
}

std::optional<AutomationPeerAuthorizer::JudgedChain> AutomationPeerAuthorizer::judgedAncestorChain(std::int32_t startingAt,
    const AncestryEnvironment& environment)
{
    auto walk = walkToRoot(startingAt, environment);
    if (!walk || !ancestryUserBoundaryIsAllowed(walk->chain, environment.userID))
        return std::nullopt;
    const auto& chain = walk->chain;
    auto host = environment.agentHost(chain, walk->reads);
    if (!host)
        return std::nullopt;
    JudgedChain judged;
    judged.ancestors.reserve(chain.size());
    for (std::size_t index = 0; index < chain.size(); ++index) {
        judged.ancestors.push_back({ .snapshot = chain[index],
            .classification = processClassification(chain[index], *host, chain.back(), environment, &walk->reads[index]) });
    }
    judged.reads = std::move(walk->reads);
    return judged;
}

std::optional<std::vector<AutomationPeerAuthorizer::TrustedAncestor>> AutomationPeerAuthorizer::ancestorTrustChain(std::int32_t startingAt,
    const AncestryEnvironment& environment)
{
    auto judged = judgedAncestorChain(startingAt, environment);
    // Read last of all: a process that exited or ran another program while it was being judged.
    if (!judged || !ancestorsReadAgainUnchanged(*judged, *environment.processes))
        return std::nullopt;
    return std::move(judged->ancestors);
}

bool AutomationPeerAuthorizer::ancestryUserBoundaryIsAllowed(const std::vector<ProcessSnapshot>& chain, std::uint32_t expectedUserID)
{
    if (chain.size() < 2 || std::any_of(chain.begin(), chain.end(), hasRefusedName))
        return false;
    const auto& root = chain.back();
    const bool rootIsAllowed = root.pid == 1 ? root.parentPID == 0 && isRootOwned(root)
                                             : isRootOwned(root) || (isUsers(root, expectedUserID) && root.parentPID == 1);
    return rootIsAllowed && std::all_of(chain.begin(), chain.end() - 1, [&](const auto& snapshot) { return isUsers(snapshot, expectedUserID); });
}

AutomationPeerAuthorizer::ProcessClassification AutomationPeerAuthorizer::processClassification(const ProcessSnapshot& snapshot,
    const AgentHost& agentHost, const ProcessSnapshot& chainRoot, const AncestryEnvironment& environment, const AncestorRead* read)
{
    if (snapshot == chainRoot)
        return { .trust = Trust::approvedSystemRoot, .agent = std::nullopt, .host = std::nullopt };
    if (snapshot.pid == agentHost.snapshot.pid) {
        const auto trust = agentHost.agent ? Trust::approvedClientAndInteractiveHost : Trust::approvedInteractiveHost;
        return { .trust = trust, .agent = agentHost.agent, .host = agentHost.identity };
    }
    if (auto agent = environment.approvedAgent(snapshot, read))
        return { .trust = Trust::approvedClient, .agent = agent, .host = std::nullopt };
    if (snapshot.effectiveUserID == environment.userID)
        return { .trust = Trust::approvedSameUserIntermediate, .agent = std::nullopt, .host = std::nullopt };
    return {};
}

std::optional<AutomationAgentSessionIdentity> AutomationPeerAuthorizer::sessionIdentity(const std::vector<TrustedAncestor>& chain,
    std::uint32_t auditSessionID)
{
    auto client = std::find_if(chain.begin(), chain.end(), [](const TrustedAncestor& ancestor) {
        const auto trust = ancestor.classification.trust;
        return ancestor.classification.agent && (trust == Trust::approvedClient || trust == Trust::approvedClientAndInteractiveHost);
    });
    auto host = std::find_if(chain.begin(), chain.end(), [](const TrustedAncestor& ancestor) { return ancestor.classification.host.has_value(); });
    if (client == chain.end() || host == chain.end())
        return std::nullopt;
    AutomationAgentSessionIdentity identity {
        .agent = *client->classification.agent,
        .auditSessionID = auditSessionID,
        .clientPID = client->snapshot.pid,
        .clientStartSeconds = client->snapshot.startSeconds,
        .clientStartMicroseconds = client->snapshot.startMicroseconds,
        .clientExecutablePath = client->snapshot.executablePath,
        .host = *host->classification.host,
        .hostPID = host->snapshot.pid,
        .hostStartSeconds = host->snapshot.startSeconds,
        .hostStartMicroseconds = host->snapshot.startMicroseconds,
        .ancestorChain = {},
    };
    identity.ancestorChain.reserve(chain.size());
    for (const auto& ancestor : chain)
        identity.ancestorChain.push_back(AutomationAgentAncestorIdentity::from(ancestor.snapshot));
    return identity;
}

}
