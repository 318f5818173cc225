#pragma once

#include "app/automation/peer/ancestry/AutomationProcessTrust.h"
#include "app/automation/peer/identity/AutomationAgentHostIdentity.h"
#include "app/automation/peer/identity/AutomationAgentKind.h"
#include "app/automation/peer/identity/AutomationProcessSnapshot.h"

#include "platform/codeidentity/CodeRequirement.h"
#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/peer/PeerCredentials.h"
#include "platform/process/AuditSession.h"
#include "platform/process/ProcessTable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AutomationAgentApprovalReader;
class AutomationPeerAuthorizationResult;
class ProcessHandle;
struct AutomationAgentSessionIdentity;

// Where our own code is: the running application's install tree, its own executable (opened and
// compared with the tree's bin/kestrovane), the key manifests must be signed with (none: the
// manifest alone) and the uptime clock the verification caches run on.
struct AutomationCodeIdentityContext {
    std::filesystem::path tree = defaultTree();
    std::filesystem::path ownExecutable = "/proc/self/exe";
    std::string publicKeyPem = defaultPublicKey();
    std::function<std::uint64_t()> uptimeNanoseconds = monotonicNanoseconds;
    // The clock file times are stamped from: what is kept of a process's running file is kept only once
    // the file has settled by it.
    std::function<std::int64_t()> fileClockNanoseconds = FileContentIdentity::coarseRealTime;

    static std::filesystem::path defaultTree();
    static std::string defaultPublicKey();
    static std::uint64_t monotonicNanoseconds();
};


// Turns a connected peer into an authenticated agent session. The authorizer holds only where our
// tree and its tool are; its services are static: what it reads about processes, code identities and
// hosts keeps no state beyond the two verification caches.
class AutomationPeerAuthorizer {
public:
    // The canonical path of the running application's install tree, and of the tool in its bin/.
    // Either absent fails every peer.
    std::optional<std::string> bundlePath;
    std::optional<std::string> expectedHelperPath;

    bool operator==(const AutomationPeerAuthorizer&) const = default;

    // The authorizer of the tree: its canonical path and that of its bin/kestrovane-mcp, each absent
    // when it does not resolve.
    static AutomationPeerAuthorizer forTree(const std::filesystem::path& tree);

    using ProcessSnapshot = AutomationProcessSnapshot;

    // Who a program is: its identifier, its publisher (team) when it has one and the SHA-256 of its
    // file (the code directory hash).
    struct SigningIdentity {
        std::string identifier;
        std::optional<std::string> teamIdentifier;
        std::vector<std::uint8_t> cdHash;

        bool operator==(const SigningIdentity&) const = default;
    };

    // The ancestor directly below the root of a peer's chain, as recognised: the application the
    // session was launched from and, when that process is itself an approved agent, which one.
    struct AgentHost {
        ProcessSnapshot snapshot;
        AutomationAgentHostIdentity identity;
        std::optional<AutomationAgentKind> agent;

        bool operator==(const AgentHost&) const = default;
    };

    using CodeIdentityContext = AutomationCodeIdentityContext;

    // How the ancestry walk judged one ancestor.
    struct ProcessClassification {
        AutomationProcessTrust trust = AutomationProcessTrust::untrusted;
        std::optional<AutomationAgentKind> agent;
        std::optional<AutomationAgentHostIdentity> host;

        bool operator==(const ProcessClassification&) const = default;
    };

    struct TrustedAncestor {
        ProcessSnapshot snapshot;
        ProcessClassification classification;

        bool operator==(const TrustedAncestor&) const = default;
    };

    // What the walk read of an ancestor (ProcessTable::pinnedFacts): the facts its snapshot was made of,
    // with the pin they were read through when the table pins.
    using AncestorRead = PinnedProcessFacts;

    // Which approved agent a running process is; and the host of a chain (its ancestors from the
    // peer's parent up to the root, the root last). Each is given what the walk read of the processes
    // (the ancestor's read, when there is one; the chain's reads, in the chain's order).
    using AgentLookup = std::function<std::optional<AutomationAgentKind>(const ProcessSnapshot&, const AncestorRead*)>;
    using HostLookup = std::function<std::optional<AgentHost>(const std::vector<ProcessSnapshot>&, const std::vector<AncestorRead>&)>;

    // What the ancestry walk reads and asks. The production lookups ask the production approval reader.
    struct AncestryEnvironment {
        const ProcessTable* processes = &ProcessTable::system();
        std::uint32_t userID = currentUserID();
        AgentLookup approvedAgent = productionApprovedAgent;
        HostLookup agentHost = productionAgentHost;
        // The user's service manager runs this program (systemd --user).
        std::string serviceManagerProgram = "/usr/lib/systemd/systemd";

        static std::uint32_t currentUserID();
        static std::optional<AutomationAgentKind> productionApprovedAgent(const ProcessSnapshot&, const AncestorRead*);
        static std::optional<AgentHost> productionAgentHost(const std::vector<ProcessSnapshot>&, const std::vector<AncestorRead>&);
    };

    // Everything authorize reads of the system besides the ancestry.
    struct Environment {
        AncestryEnvironment ancestry;
        const AuditSession* auditSessions = &AuditSession::system();
        std::function<std::optional<PeerCredentials>(int)> peerCredentials = PeerCredentials::ofSocket;
        CodeIdentityContext codeIdentity;
        // CLOCK_BOOTTIME in nanoseconds: the clock process start times count on.
        std::function<std::uint64_t()> bootNanoseconds = bootTimeNanoseconds;

        static std::uint64_t bootTimeNanoseconds();
    };

    // The first failing check of the connected peer, or its agent session. The socket is only
    // queried: nothing is read from it, written to it, or closed. Never throws or logs.
    AutomationPeerAuthorizationResult authorize(int clientFD) const;
    AutomationPeerAuthorizationResult authorize(int clientFD, const Environment&) const;

    // Process ancestry. A walk reads at most this many processes, its root included.
    static constexpr int maximumAncestorReads = 24;
    // The canonical path of the file a process runs; nothing when its exe link cannot be followed,
    // reads as deleted or does not resolve.
    static std::optional<std::string> runningExecutablePath(const ProcessFacts&);
    // A process's snapshot from one read of what names it (ProcessTable::identityFacts): nothing when
    // it has gone, runs a deleted file or one whose path does not resolve. A process whose exe link cannot be followed (another user's,
    // or one of ours that made itself non-dumpable) is named by its command name.
    static std::optional<ProcessSnapshot> processSnapshot(std::int32_t pid, const ProcessTable& = ProcessTable::system());
    static std::optional<ProcessSnapshot> processSnapshot(const ProcessHandle&, const ProcessTable& = ProcessTable::system());
    // The parent, start time and users of one read of a process, with its executable path: the
    // snapshot; nothing when the read is not of that process.
    static std::optional<ProcessSnapshot> processIdentity(std::int32_t pid, const ProcessFacts&, const std::string& executablePath);
    // The ancestors from the peer's parent up to the chain's root, each read twice at once and once
    // more at the end, classified; nothing when the chain cannot be read completely and consistently
    // up to a root, or leaves the user's processes.
    static std::optional<std::vector<TrustedAncestor>> ancestorTrustChain(std::int32_t startingAt, const AncestryEnvironment&);
    // Whether every process below the root runs as the user alone, none is an ssh daemon, and the
    // root is a root-owned process or the user's service manager (a process of the user below process 1).
    static bool ancestryUserBoundaryIsAllowed(const std::vector<ProcessSnapshot>&, std::uint32_t expectedUserID);
    static ProcessClassification processClassification(const ProcessSnapshot&, const AgentHost&, const ProcessSnapshot& chainRoot,
        const AncestryEnvironment&, const AncestorRead* = nullptr);
    static std::optional<AutomationAgentSessionIdentity> sessionIdentity(const std::vector<TrustedAncestor>&, std::uint32_t auditSessionID);

    // The identifier of the command-line tool in the tree's bin/ folder.
    static constexpr std::string_view bundledHelperIdentifier = "kestrovane-mcp";

    // The resolved absolute path of an existing file; nothing for an empty path, one holding NUL or
    // one that does not resolve.
    static std::optional<std::string> canonicalPath(std::string_view);
    static bool validRequirementIdentifier(std::string_view);
    static std::optional<CodeRequirement> requirement(std::string_view identifier, std::string_view teamIdentifier);

    // The running application's identity as our bin/kestrovane; its publisher is always present.
    static std::optional<SigningIdentity> runningSelfSigningIdentity(const CodeIdentityContext& = {});
    // The identity of the program of our tree the process runs, or nothing.
    static std::optional<SigningIdentity> processSigningIdentity(std::int32_t pid, const CodeIdentityContext& = {});
    // Whether the process runs our program of the requirement's identifier under its publisher.
    static bool process(std::int32_t pid, std::string_view requirementText, const CodeIdentityContext& = {});
    static bool process(const ProcessHandle&, const CodeRequirement&, const CodeIdentityContext& = {});
    // The static check of a tree: its manifest and every program it lists in bin/.
    static bool staticBundle(const std::filesystem::path& tree, const CodeRequirement&, const CodeIdentityContext& = {});
    // The code-identity step of peer authorization: the tree and the tool at the expected path pass
    // the static checks (remembered in the helper cache while none of their files changes), and the
    // peer runs that tool, checked on every call.
    static bool peerSatisfiesBundledHelperRequirement(const ProcessHandle& peer, const std::string& expectedHelperPath,
        const std::optional<std::string>& bundlePath, const CodeIdentityContext& = {});
    // The first agent kind, in declaration order, that the reader approves the running process as;
    // nothing when the process cannot be pinned or none is approved.
    static std::optional<AutomationAgentKind> approvedAgent(const ProcessSnapshot&, const AutomationAgentApprovalReader&);
    // The same judged on the walk's read of the process through its pin; a read without a pin pins
    // the process anew, as the snapshot alone does.
    static std::optional<AutomationAgentKind> approvedAgent(const ProcessSnapshot&, const AncestorRead&, const AutomationAgentApprovalReader&);

    // Hosts. A host's application "bundle" is its desktop entry: the bundle path is the entry file,
    // its identifier the desktop-file id.
    struct ApplicationBundleInfo {
        std::string path;
        std::string identifier;
        std::string executablePath;
        std::string displayName;

        bool operator==(const ApplicationBundleInfo&) const = default;
    };
    // The ancestors from the peer's parent up to the chain's root (the root last): the one directly
    // below the root, recognised as a host, with the agent it is when the reader approves it.
    static std::optional<AgentHost> agentHost(const std::vector<ProcessSnapshot>& ancestors, const AutomationAgentApprovalReader&,
        const CodeIdentityContext& = {});
    // The same with what the walk read of each ancestor (in the chain's order; none for a chain it did
    // not read), the candidate's agent judged on its read.
    static std::optional<AgentHost> agentHost(const std::vector<ProcessSnapshot>& ancestors, const std::vector<AncestorRead>& reads,
        const AutomationAgentApprovalReader&, const CodeIdentityContext& = {});
    // The running file is opened through the pin when one of the process is given, else through a new one.
    // Given the walk's read of the process through that pin, the entry that launches it is looked for once
    // per process instance (AutomationHostEntryCache).
    static std::optional<AutomationAgentHostIdentity> verifiedApplicationHostIdentity(const ProcessSnapshot&, const CodeIdentityContext& = {},
        const ProcessHandle* pinned = nullptr, const ProcessFacts* walkRead = nullptr);
    // The desktop entry that launches the executable, or nothing.
    static std::optional<std::string> outermostApplicationBundlePath(const std::string& executablePath);
    static std::optional<ApplicationBundleInfo> applicationBundleInfo(const std::string& bundlePath, const std::string& expectedExecutablePath);
    // The static step of host recognition: the desktop entry and the executable are root-owned files
    // in root-owned folders (and so is the D-Bus service file of an activatable entry), remembered in
    // the host cache per host process instance while none of the key's files changes.
    static bool staticBundleIsVerified(const ApplicationBundleInfo&, const ProcessSnapshot&, const SigningIdentity&,
        std::string_view requirementText, const CodeIdentityContext& = {});

    // Whether the tree at the path is a valid copy of the running application with that identifier,
    // checked anew on every call.
    static bool staticBundleMatchesRunningApplication(const std::filesystem::path& tree, std::string_view expectedIdentifier,
        const CodeIdentityContext& = {});

private:
    // A chain as judged, with what the walk read of each ancestor (the pins to read them again by).
    struct JudgedChain {
        std::vector<TrustedAncestor> ancestors;
        std::vector<AncestorRead> reads;
    };
    // ancestorTrustChain without its final re-read: authorize makes that read itself, last of all.
    static std::optional<JudgedChain> judgedAncestorChain(std::int32_t startingAt, const AncestryEnvironment&);
    // Whether every ancestor, read once more through the walk's pin, is still the process it was judged as.
    static bool ancestorsReadAgainUnchanged(const JudgedChain&, const ProcessTable&);

    struct PeerIdentity;
    // The socket's peer: of this user, a process other than 0 and 1, pinned, started by the time the
    // connection was accepted, running an executable that still exists; nothing otherwise.
    static std::optional<PeerIdentity> peerIdentity(int clientFD, std::uint64_t acceptedAtNanoseconds, const Environment&);
};

}

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::SigningIdentity> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::SigningIdentity&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::AgentHost> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::AgentHost&) const noexcept;
};
