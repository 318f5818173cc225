#pragma once

#include "platform/error/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrovane {

// The registration of this system's automation server with the coding agents: their programs, found
// and trusted before any of them is run, and their configuration files. Stateless operations and the
// vocabulary they share.
namespace AutomationMCPRegistration {

// The name under which this system's direct MCP entry is filed in an agent's configuration, and the
// exact arguments the installed command is run with.
inline constexpr std::string_view serverName = "kestrovane";
inline const std::vector<std::string> serverArguments { "mcp" };

// The coding agents, in the order of every per-agent loop and result list. The raw value is what
// stored records hold.
enum class Agent {
    claudeCode,
    codex,
};

// Where a configuration-file transaction calls the runtime's fault hook: after the new file has been
// exchanged into place and its folder flushed, and before a rollback exchanges the old one back.
enum class TransactionFaultPoint {
    afterAtomicInstall,
    beforeRollbackSwap,
};

// One finished run of an agent's program. The default value is the empty result: no exit code (the
// program did not run, or did not exit normally), no output, neither limit reached.
struct CommandResult {
    std::optional<std::int32_t> exitCode;
    std::string stdout;
    std::string stderr;
    bool timedOut = false;
    bool outputLimitExceeded = false;

    static CommandResult empty() { return {}; }
    bool operator==(const CommandResult&) const = default;
};

// The agent's MCP configuration file in the home folder, standardized: ".claude.json" for Claude Code,
// ".codex/config.toml" for Codex.
std::filesystem::path mcpConfigurationURL(Agent, const std::filesystem::path& homeDirectory);

// Whether a program found on disk is the agent's own.
using StaticCodeValidator = std::function<bool(const std::filesystem::path& executableURL, Agent)>;
// isTrustedStaticCLI with the standard trusted-path rules.
StaticCodeValidator standardStaticCodeValidator();

// The setup installer's owner checks of the folder that holds its command, for the user with the
// number: whether the owner-only chain from the root down to the folder could be prepared, and whether
// the folder opens as a validated setup folder. The installer is the layer above the registration, so
// it hands them in (AutomationSetupInstaller::registrationDirectoryChecks); a check that is not given
// refuses every folder.
struct SetupDirectoryChecks {
    std::function<bool(const std::filesystem::path& directory, const std::filesystem::path& root, std::uint32_t expectedOwnerUID)>
        canPrepareOwnerOnlyDirectoryChain;
    std::function<bool(const std::filesystem::path& directory, std::uint32_t expectedOwnerUID)> opensValidatedSetupDirectory;
};

// The setup installer's removal of one file only while it is still the file that was judged, lent to
// the removal of the plugin's cache folders for the same reason (AutomationSetupInstaller::
// registrationFileRemoval). A removal that is not given claims no file, so nothing is deleted.
struct SetupFileRemoval {
    // Deletes the file claimed, provided it is still exactly the entry that was looked at; throws otherwise.
    using Removal = std::function<void()>;
    // Looks at the file without following a link: when it is a regular file whose content has the
    // digest (sha256Hex), answers its removal, which works through the folders below the trusted root;
    // an empty removal otherwise.
    std::function<Removal(const std::filesystem::path& file, const std::filesystem::path& trustedRoot, const std::string& expectedSHA256)>
        claimRegularFile;
};

// Everything a registration operation reaches beyond its arguments: the process environment, the home
// folder, the file calls, the agents' programs and three hooks of the write paths. A value, built field
// by field; the hooks do nothing unless given. `run` has no default: the live runtime gives the one
// that spawns the agent's program, and a test gives its own.
struct Runtime {
    // The process environment: its PATH leads to the agents' programs, and it is the base of their
    // children's environment.
    std::map<std::string, std::string> environment;
    std::filesystem::path homeDirectory;
    std::reference_wrapper<FileSystem> fileManager = FileSystem::real();
    // Runs an agent's program to completion with the arguments, the time-out in seconds and the home
    // folder it is to see.
    std::function<CommandResult(Agent, const std::filesystem::path& executableURL, const std::vector<std::string>& arguments,
        double timeoutSeconds, const std::filesystem::path& homeDirectory)>
        run;
    // Called by the write paths just before a commit.
    std::function<void(Agent, const std::filesystem::path&)> beforeCommit = [](Agent, const std::filesystem::path&) {};
    // Called by the compare-and-write just before its atomic replace.
    std::function<void(Agent, const std::filesystem::path&)> beforeAtomicReplace = [](Agent, const std::filesystem::path&) {};
    // Called at each fault point with the target and the temporary file; what it throws counts as a
    // failure of the step that follows.
    std::function<void(Agent, const std::filesystem::path& target, const std::filesystem::path& temporary, TransactionFaultPoint)>
        transactionFaultHook = [](Agent, const std::filesystem::path&, const std::filesystem::path&, TransactionFaultPoint) {};
    StaticCodeValidator staticCodeValidator = standardStaticCodeValidator();
    // What judges the folders of the commands a removal names. Runtime::live() has none: the
    // application's entry operations work with the installer's runtime, which adds its own
    // (AutomationSetupInstaller::liveRegistrationRuntime).
    SetupDirectoryChecks setupDirectoryChecks;
    // What deletes the files of the plugin's own cache folders; Runtime::live() has none either.
    SetupFileRemoval setupFileRemoval;

    // The one runtime of the process, with which every entry operation works: made at first use from
    // the process environment of that moment and the user's home folder (liveRuntime).
    static const Runtime& live();
};

// Why a registration step failed. The cases carry no wording of their own: the settings section words
// each one for the user, and the message here (the payload, where there is one) is for logs.
class Failure : public Error {
public:
    // The cases with a payload first, then those without.
    enum class Kind {
        registrationFailed,
        unsupportedConfigurationMetadata,
        unreadableConfiguration,
        configurationIsSymbolicLink,
        configurationTooLarge,
        // The file is there, but the user may not read it (its mode, say).
        configurationNotReadable,
        rollbackIncomplete,
        cleanupIncomplete,
        invalidCommandURL,
        registrationLockFailed,
        configurationReadFailed,
        malformedConfiguration,
        stagingDirectoryFailed,
        registrationTimedOut,
        registrationOutputLimitExceeded,
        stagedConfigurationInvalid,
        mergedConfigurationInvalid,
        configurationChanged,
        registrationWriteFailed,
        verificationFailed,
    };

    // The agent's program, at the path, ended with the exit code (none when it did not exit normally),
    // the first line it wrote given.
    static Failure registrationFailed(std::optional<std::int32_t> exitCode, std::string program = {}, std::string firstOutputLine = {});
    // What a finished run that did not succeed tells: registrationTimedOut, registrationOutputLimitExceeded,
    // or else registrationFailed with its exit code and the first line it wrote (its errors' first, else
    // its output's, at most 200 bytes).
    static Failure ofFailedRun(const CommandResult&, const std::filesystem::path& program);
    static Failure unsupportedConfigurationMetadata(std::string path);
    static Failure unreadableConfiguration(std::string path, std::int64_t line);
    static Failure configurationIsSymbolicLink(std::string path);
    static Failure configurationTooLarge(std::string path);
    static Failure configurationNotReadable(std::string path);
    static Failure rollbackIncomplete(std::string recoveryPath);
    static Failure cleanupIncomplete(std::string path);
    // A case without a payload: invalidCommandURL and the cases after it.
    explicit Failure(Kind);

    Kind kind() const noexcept { return m_kind; }
    // The exit code of registrationFailed, when the program gave one.
    const std::optional<std::int32_t>& exitCode() const noexcept { return m_exitCode; }
    // The path of the cases that name one (the recovery path of rollbackIncomplete, the program of
    // registrationFailed); empty otherwise.
    const std::string& path() const noexcept { return m_path; }
    // The first line the program of registrationFailed wrote; empty otherwise.
    const std::string& firstOutputLine() const noexcept { return m_firstOutputLine; }
    // The line of unreadableConfiguration; 0 otherwise.
    std::int64_t line() const noexcept { return m_line; }

    bool hasDescription() const noexcept override { return false; }

    // The same case with equal payloads.
    bool operator==(const Failure&) const;

private:
    Failure(Kind, std::string path, std::int64_t line, std::optional<std::int32_t> exitCode);

    Kind m_kind;
    std::string m_path;
    std::int64_t m_line = 0;
    std::optional<std::int32_t> m_exitCode;
    std::string m_firstOutputLine;
};

// The cases that the statuses of one agent below share.
namespace StatusCase {
// The step could not decide, for this reason.
struct Failed {
    Failure failure;
    bool operator==(const Failed&) const = default;
};
// No trusted copy of the agent's program was found; its files were not read.
struct Unavailable {
    bool operator==(const Unavailable&) const = default;
};
// Something other than exactly this system's own entry is filed under the server's name.
struct ConflictingExisting {
    bool operator==(const ConflictingExisting&) const = default;
};
}

// What a probe found of the direct MCP entry of one agent.
struct ProbeStatus {
    using Failed = StatusCase::Failed;
    using Unavailable = StatusCase::Unavailable;
    // No entry under the server's name.
    struct Missing {
        bool operator==(const Missing&) const = default;
    };
    // Exactly this system's own entry.
    struct ExactlyConnected {
        bool operator==(const ExactlyConnected&) const = default;
    };
    using ConflictingExisting = StatusCase::ConflictingExisting;

    std::variant<Failed, Unavailable, Missing, ExactlyConnected, ConflictingExisting> value;
    bool operator==(const ProbeStatus&) const = default;
};

struct ProbeResult {
    Agent agent = Agent::claudeCode;
    // The trusted agent program that was found.
    std::optional<std::filesystem::path> executableURL;
    ProbeStatus status;
    bool operator==(const ProbeResult&) const = default;
};

// One result per agent, in agent order.
struct ProbeSummary {
    std::vector<ProbeResult> results;
    bool operator==(const ProbeSummary&) const = default;
};

// What connecting one agent came to.
struct RegistrationStatus {
    using Failed = StatusCase::Failed;
    using Unavailable = StatusCase::Unavailable;
    struct NewlyConnected {
        bool operator==(const NewlyConnected&) const = default;
    };
    struct AlreadyConnected {
        bool operator==(const AlreadyConnected&) const = default;
    };
    using ConflictingExisting = StatusCase::ConflictingExisting;

    std::variant<Failed, Unavailable, NewlyConnected, AlreadyConnected, ConflictingExisting> value;
    bool operator==(const RegistrationStatus&) const = default;
};

struct Result {
    Agent agent = Agent::claudeCode;
    std::optional<std::filesystem::path> executableURL;
    RegistrationStatus status;
    bool operator==(const Result&) const = default;
};

struct Summary {
    std::vector<Result> results;
    bool operator==(const Summary&) const = default;
};

// What removing the direct MCP entry of one agent came to. Equal by case and, for failed, by failure.
struct DisconnectionStatus {
    // Handling the agent's file failed.
    using Failed = StatusCase::Failed;
    // The system's exact entry was removed, and the file read back without it.
    struct Removed {
        bool operator==(const Removed&) const = default;
    };
    // The file has no entry under the server's name, or there is no file; nothing was written.
    struct NotConnected {
        bool operator==(const NotConnected&) const = default;
    };
    // Something under the server's name is not exactly the system's own entry; nothing was written.
    using ConflictingExisting = StatusCase::ConflictingExisting;

    std::variant<Failed, Removed, NotConnected, ConflictingExisting> value;

    // Removed or notConnected: no entry of the system's is left in the agent's file.
    bool isClean() const { return std::holds_alternative<Removed>(value) || std::holds_alternative<NotConnected>(value); }

    bool operator==(const DisconnectionStatus&) const = default;
};

struct DisconnectionResult {
    Agent agent = Agent::claudeCode;
    DisconnectionStatus status;
    bool operator==(const DisconnectionResult&) const = default;
};

// One result per agent handled, in the order they were handled; both agents, failed, for a refused
// command list.
struct DisconnectionSummary {
    std::vector<DisconnectionResult> results;
    bool operator==(const DisconnectionSummary&) const = default;
};

}

template<>
struct EnumRawValues<AutomationMCPRegistration::Agent> {
    static constexpr std::string_view typeName = "Agent";
    static constexpr RawValueCase<AutomationMCPRegistration::Agent> cases[] = {
        { AutomationMCPRegistration::Agent::claudeCode, "claudeCode" },
        { AutomationMCPRegistration::Agent::codex, "codex" },
    };
};

template<>
struct EnumRawValues<AutomationMCPRegistration::Failure::Kind> {
    using Kind = AutomationMCPRegistration::Failure::Kind;
    static constexpr std::string_view typeName = "AutomationMCPRegistration.Failure";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::registrationFailed, "registrationFailed" },
        { Kind::unsupportedConfigurationMetadata, "unsupportedConfigurationMetadata" },
        { Kind::unreadableConfiguration, "unreadableConfiguration" },
        { Kind::configurationIsSymbolicLink, "configurationIsSymbolicLink" },
        { Kind::configurationTooLarge, "configurationTooLarge" },
        { Kind::configurationNotReadable, "configurationNotReadable" },
        { Kind::rollbackIncomplete, "rollbackIncomplete" },
        { Kind::cleanupIncomplete, "cleanupIncomplete" },
        { Kind::invalidCommandURL, "invalidCommandURL" },
        { Kind::registrationLockFailed, "registrationLockFailed" },
        { Kind::configurationReadFailed, "configurationReadFailed" },
        { Kind::malformedConfiguration, "malformedConfiguration" },
        { Kind::stagingDirectoryFailed, "stagingDirectoryFailed" },
        { Kind::registrationTimedOut, "registrationTimedOut" },
        { Kind::registrationOutputLimitExceeded, "registrationOutputLimitExceeded" },
        { Kind::stagedConfigurationInvalid, "stagedConfigurationInvalid" },
        { Kind::mergedConfigurationInvalid, "mergedConfigurationInvalid" },
        { Kind::configurationChanged, "configurationChanged" },
        { Kind::registrationWriteFailed, "registrationWriteFailed" },
        { Kind::verificationFailed, "verificationFailed" },
    };
};

template<>
struct EnumRawValues<AutomationMCPRegistration::TransactionFaultPoint> {
    using Point = AutomationMCPRegistration::TransactionFaultPoint;
    static constexpr std::string_view typeName = "TransactionFaultPoint";
    static constexpr RawValueCase<Point> cases[] = {
        { Point::afterAtomicInstall, "afterAtomicInstall" },
        { Point::beforeRollbackSwap, "beforeRollbackSwap" },
    };
};

}
