#include "app/setup/registration/AutomationMCPRegistrationDisconnection.h"

#include "app/setup/registration/AutomationMCPRegistrationCompareAndWrite.h"
#include "app/setup/registration/AutomationMCPRegistrationDiscovery.h"
#include "app/setup/registration/AutomationMCPRegistrationIsolatedValidation.h"
#include "app/setup/registration/AutomationMCPRegistrationProbe.h"
#include "app/setup/registration/AutomationMCPRegistrationRecovery.h"
#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/EntryOperationAnswer.h"
#include "platform/fs/PathResolution.h"
#include "platform/paths/Paths.h"

#include <set>
#include <unistd.h>

namespace kestrovane::AutomationMCPRegistration {

namespace {

namespace fs = std::filesystem;

// Where the setup installer may put its command: a system folder, and ".local/bin" in the home folder.
constexpr std::string_view systemCommandDirectory = "/usr/local/bin";
constexpr std::string_view commandName = "kestrovane-mcp";
// The name earlier set-ups gave the link, whose registrations a removal still takes away.
constexpr std::string_view earlierCommandName = "kestrovane";
// The command program the links lead to, in the tree's share/kestrovane/.
constexpr std::string_view commandProgramName = "kestrovane";

fs::path standardized(const fs::path& path)
{
    return standardizedFilePath(path.native());
}

DisconnectionResult failedResult(Agent agent, Failure failure)
{
    return { agent, { DisconnectionStatus::Failed { std::move(failure) } } };
}

ProbeResult failedProbe(Agent agent, Failure failure)
{
    return { agent, std::nullopt, { ProbeStatus::Failed { std::move(failure) } } };
}

bool isMissing(const ProbeStatus& status)
{
    return std::holds_alternative<ProbeStatus::Missing>(status.value);
}

// The installer's checks, asked for the calling user; a check that is not given, or that throws,
// refuses.
bool passesOwnerCheck(const fs::path& directory, const fs::path& userDirectory, const fs::path& homeDirectory, const SetupDirectoryChecks& checks)
{
    const auto user = ::getuid();
    try {
        if (directory == userDirectory)
            return checks.canPrepareOwnerOnlyDirectoryChain && checks.canPrepareOwnerOnlyDirectoryChain(directory, homeDirectory, user);
        return checks.opensValidatedSetupDirectory && checks.opensValidatedSetupDirectory(directory, user);
    } catch (...) {
        return false;
    }
}

ConfigurationLock acquireLock(Agent agent, const Runtime& runtime, const RegistrationTimings& timings, const ConfigurationFileAccess& access)
{
    return ConfigurationLock::acquire(agent, runtime.homeDirectory, timings.lockTimeout, timings.lockInitialRetryInterval,
        access);
}

DisconnectionResult disconnectAgent(Agent agent, const std::vector<fs::path>& commandURLs, const Runtime& runtime,
    const RegistrationTimings& timings)
{
    const ConfigurationFileAccess access { .fileSystem = runtime.fileManager };
    std::optional<ConfigurationLock> lock;
    try {
        lock.emplace(acquireLock(agent, runtime, timings, access));
    } catch (const Failure& failure) {
        return failedResult(agent, failure);
    } catch (...) {
        return failedResult(agent, Failure(Failure::Kind::registrationLockFailed));
    }
    try {
        auto result = performDisconnectionWhileLocked(agent, commandURLs, runtime);
        lock->release();
        return result;
    } catch (const Failure& failure) {
        return failedResult(agent, failure);
    } catch (...) {
        return failedResult(agent, Failure(Failure::Kind::registrationWriteFailed));
    }
}

ProbeResult residueOf(Agent agent, const std::vector<fs::path>& commandURLs, const Runtime& runtime, const RegistrationTimings& timings)
{
    const ConfigurationFileAccess access { .fileSystem = runtime.fileManager };
    try {
        auto lock = acquireLock(agent, runtime, timings, access);
        recoverPendingTransaction(agent, runtime.homeDirectory, runtime.transactionFaultHook, std::nullopt, access);
        const auto snapshot = readConfigurationSnapshot(agent, runtime.homeDirectory, access);
        return { agent, std::nullopt, configurationStatus(agent, snapshot, commandURLs) };
    } catch (const Failure& failure) {
        return failedProbe(agent, failure);
    } catch (...) {
        return failedProbe(agent, Failure(Failure::Kind::registrationLockFailed));
    }
}

// Both agents, in agent order (the order of the raw-value table).
std::vector<Agent> allAgents()
{
    std::vector<Agent> agents;
    for (const auto& row : EnumRawValues<Agent>::cases)
        agents.push_back(row.value);
    return agents;
}

}

void disconnectAfterExplicitRemoval(const std::vector<fs::path>& expectedCommandURLs, const std::vector<Agent>& selectedAgents,
    std::function<void(DisconnectionSummary)> completion, const Runtime& runtime, const RegistrationTimings& timings, WorkerPool& workers,
    MainExecutor& main)
{
    answerFromPool<DisconnectionSummary>(workers, main,
        [expectedCommandURLs, selectedAgents, runtime, timings] { return disconnectSync(expectedCommandURLs, runtime, selectedAgents, timings); },
        std::move(completion));
}

void disconnectAfterExplicitRemoval(const std::vector<fs::path>& expectedCommandURLs, const std::vector<Agent>& selectedAgents,
    std::function<void(DisconnectionSummary)> completion, const Runtime& runtime)
{
    disconnectAfterExplicitRemoval(expectedCommandURLs, selectedAgents, std::move(completion), runtime, RegistrationTimings {}, WorkerPool::shared(),
        MainExecutor::shared());
}

DisconnectionSummary disconnectSync(const std::vector<fs::path>& expectedCommandURLs, const Runtime& runtime, const std::vector<Agent>& selectedAgents,
    const RegistrationTimings& timings)
{
    const auto commandURLs = validatedRemovalCommandURLs(expectedCommandURLs, runtime);
    if (!commandURLs) {
        DisconnectionSummary refused;
        for (const auto agent : allAgents())
            refused.results.push_back(failedResult(agent, Failure(Failure::Kind::invalidCommandURL)));
        return refused;
    }
    return disconnectValidatedSync(*commandURLs, runtime, selectedAgents, timings);
}

DisconnectionSummary disconnectValidatedSync(const std::vector<fs::path>& validatedCommandURLs, const Runtime& runtime,
    const std::vector<Agent>& selectedAgents, const RegistrationTimings& timings)
{
    DisconnectionSummary summary;
    for (const auto agent : selectedAgents)
        summary.results.push_back(disconnectAgent(agent, validatedCommandURLs, runtime, timings));
    return summary;
}

DisconnectionResult performDisconnectionWhileLocked(Agent agent, const std::vector<fs::path>& commandURLs, const Runtime& runtime)
{
    const ConfigurationFileAccess access { .fileSystem = runtime.fileManager };
    const auto& home = runtime.homeDirectory;
    recoverPendingTransaction(agent, home, runtime.transactionFaultHook, std::nullopt, access);
    const auto snapshot = readConfigurationSnapshot(agent, home, access);
    const auto status = configurationStatus(agent, snapshot, commandURLs);
    if (const auto* failed = std::get_if<ProbeStatus::Failed>(&status.value))
        return failedResult(agent, failed->failure);
    if (std::holds_alternative<ProbeStatus::ConflictingExisting>(status.value))
        return { agent, { DisconnectionStatus::ConflictingExisting {} } };
    if (!std::holds_alternative<ProbeStatus::ExactlyConnected>(status.value))
        return { agent, { DisconnectionStatus::NotConnected {} } };

    const auto content = dataByRemovingExactEntry(snapshot, agent, commandURLs);
    auto edited = snapshot;
    edited.data = content;
    if (!isMissing(configurationStatus(agent, edited, commandURLs)))
        throw Failure(Failure::Kind::verificationFailed);
    if (agent == Agent::codex) {
        // Without a trusted program nothing can read the content as Codex would; the entry still goes.
        if (const auto program = executableURL(agent, runtime.environment, home, runtime.fileManager, runtime.staticCodeValidator))
            validateConfigurationWithoutKestrovaneEntry(content, commandURLs.front(), *program, runtime);
    }

    if (runtime.beforeCommit)
        runtime.beforeCommit(agent, snapshot.url);
    const auto target = mcpConfigurationURL(agent, standardized(home));
    if (target != snapshot.url)
        throw Failure(Failure::Kind::configurationChanged);
    ensureConfigurationParent(target.parent_path(), access);
    if (readConfigurationSnapshot(agent, home, access) != snapshot)
        throw Failure(Failure::Kind::configurationChanged);
    atomicCompareAndWrite(content, target, agent, home, snapshot, runtime.beforeAtomicReplace, runtime.transactionFaultHook, {}, access);
    if (!isMissing(configurationStatus(agent, readConfigurationSnapshot(agent, home, access), commandURLs)))
        throw Failure(Failure::Kind::verificationFailed);
    return { agent, { DisconnectionStatus::Removed {} } };
}

void probeRemovalResidue(const std::vector<fs::path>& expectedCommandURLs, std::function<void(ProbeSummary)> completion, const Runtime& runtime,
    const RegistrationTimings& timings, WorkerPool& workers, MainExecutor& main)
{
    answerFromPool<ProbeSummary>(workers, main,
        [expectedCommandURLs, runtime, timings] { return probeRemovalResidueSync(expectedCommandURLs, runtime, timings); }, std::move(completion));
}

void probeRemovalResidue(const std::vector<fs::path>& expectedCommandURLs, std::function<void(ProbeSummary)> completion, const Runtime& runtime)
{
    probeRemovalResidue(expectedCommandURLs, std::move(completion), runtime, RegistrationTimings {}, WorkerPool::shared(), MainExecutor::shared());
}

ProbeSummary probeRemovalResidueSync(const std::vector<fs::path>& expectedCommandURLs, const Runtime& runtime, const RegistrationTimings& timings)
{
    const auto commandURLs = validatedRemovalCommandURLs(expectedCommandURLs, runtime);
    ProbeSummary summary;
    for (const auto agent : allAgents()) {
        if (!commandURLs)
            summary.results.push_back(failedProbe(agent, Failure(Failure::Kind::invalidCommandURL)));
        else
            summary.results.push_back(residueOf(agent, *commandURLs, runtime, timings));
    }
    return summary;
}

std::optional<std::vector<fs::path>> validatedRemovalCommandURLs(const std::vector<fs::path>& urls, const Runtime& runtime)
{
    const auto home = standardized(runtime.homeDirectory);
    const auto userDirectory = standardized(home / ".local" / "bin");
    // The command links setup makes, and the running tree's own command program, which agents run by
    // its full path where the tree's bin/ is the command folder.
    std::set<std::string> known { symlinkResolvedFilePath((Paths::resourceDirectory() / commandProgramName).native()) };
    for (const auto name : { commandName, earlierCommandName }) {
        known.insert(standardizedFilePath((fs::path(systemCommandDirectory) / name).native()));
        known.insert((userDirectory / name).native());
    }
    std::set<std::string> distinct;
    // Ordered by their text: the order the accepted commands are answered in.
    std::set<std::string> accepted;
    for (const auto& url : urls) {
        const auto& text = url.native();
        const auto path = standardizedFilePath(text);
        distinct.insert(path);
        if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos || !known.contains(path) || accepted.contains(path))
            continue;
        if (passesOwnerCheck(fs::path(path).parent_path(), userDirectory, home, runtime.setupDirectoryChecks))
            accepted.insert(path);
    }
    if (accepted.empty() || accepted.size() != distinct.size())
        return std::nullopt;
    return std::vector<fs::path>(accepted.begin(), accepted.end());
}

}
