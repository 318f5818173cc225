#pragma once

#include "app/automation/peer/AutomationAgentHostIdentity.h"
#include "app/automation/peer/AutomationAgentKind.h"

#include "platform/codeidentity/CodeRequirement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AutomationAgentApprovalReader;
class ProcessHandle;

// Where our own code is: the running application's install tree, its own executable (opened and
// compared with the tree's bin/kestrovane), the key manifests must be signed with (none: the
// manifest alone) and the uptime clock the verification caches run on.
struct AutomationCodeIdentityContext {
    std::filesystem::path tree = defaultTree();
    std::filesystem::path ownExecutable = "/proc/self/exe";
    std::string publicKeyPem = defaultPublicKey();
    std::function<std::uint64_t()> uptimeNanoseconds = monotonicNanoseconds;

    static std::filesystem::path defaultTree();
    static std::string defaultPublicKey();
    static std::uint64_t monotonicNanoseconds();
};


// Turns a connected peer into an authenticated agent session. Its services are static: what it
// reads about processes, code identities and hosts keeps no state beyond the two verification caches.
class AutomationPeerAuthorizer {
public:
    // What peer authorization reads about one running process. The process identifier with the start
    // time names one process instance: a reused identifier comes with another start time.
    struct ProcessSnapshot {
        std::int32_t pid = 0;
        std::int32_t parentPID = 0;
        std::uint64_t startSeconds = 0;
        std::uint64_t startMicroseconds = 0;
        // Canonical path of the process's executable.
        std::string executablePath;
        std::uint32_t effectiveUserID = 0;
        std::uint32_t realUserID = 0;

        bool operator==(const ProcessSnapshot&) const = default;
    };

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
    static std::optional<AutomationAgentHostIdentity> verifiedApplicationHostIdentity(const ProcessSnapshot&, const CodeIdentityContext& = {});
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
};

}

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::ProcessSnapshot> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::ProcessSnapshot&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::SigningIdentity> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::SigningIdentity&) const noexcept;
};

template<>
struct std::hash<kestrovane::AutomationPeerAuthorizer::AgentHost> {
    std::size_t operator()(const kestrovane::AutomationPeerAuthorizer::AgentHost&) const noexcept;
};
