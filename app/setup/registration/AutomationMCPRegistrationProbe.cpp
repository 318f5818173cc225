#include "app/setup/registration/AutomationMCPRegistrationProbe.h"

#include "app/setup/registration/AutomationMCPRegistrationClaudeEntry.h"
#include "app/setup/registration/AutomationMCPRegistrationCodexEntry.h"
#include "app/setup/registration/AutomationMCPRegistrationDiscovery.h"
#include "app/setup/registration/AutomationMCPRegistrationRecovery.h"
#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/EntryOperationAnswer.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationMCPRegistration {

namespace {

namespace fs = std::filesystem;

ProbeStatus failedWith(Failure failure)
{
    return { ProbeStatus::Failed { std::move(failure) } };
}

ProbeStatus codexStatus(std::string_view data, const std::vector<fs::path>& expectedCommandURLs)
{
    const auto entry = codexEntry(data, expectedCommandURLs);
    if (std::holds_alternative<CodexEntry::Absent>(entry.value))
        return { ProbeStatus::Missing {} };
    if (std::holds_alternative<CodexEntry::Conflicting>(entry.value))
        return { ProbeStatus::ConflictingExisting {} };
    if (std::holds_alternative<CodexEntry::Malformed>(entry.value))
        return failedWith(Failure(Failure::Kind::malformedConfiguration));
    return { ProbeStatus::ExactlyConnected {} };
}

ProbeStatus claudeStatus(std::string_view data, const std::vector<fs::path>& expectedCommandURLs)
{
    const auto object = validatedJSONObject(data);
    if (!object)
        return failedWith(Failure(Failure::Kind::malformedConfiguration));
    const auto servers = object->find("mcpServers");
    if (servers == object->end())
        return { ProbeStatus::Missing {} };
    if (!servers->is_object())
        return failedWith(Failure(Failure::Kind::malformedConfiguration));
    const auto entry = servers->find(serverName);
    if (entry == servers->end())
        return { ProbeStatus::Missing {} };
    if (isExactClaudeEntry(*entry, expectedCommandURLs))
        return { ProbeStatus::ExactlyConnected {} };
    return { ProbeStatus::ConflictingExisting {} };
}

// One agent's result, its lock held from before the recovery until the file has been read and let go
// when the result is made, before the next agent is looked at.
ProbeResult probeAgent(Agent agent, const fs::path& commandURL, const Runtime& runtime, const RegistrationTimings& timings)
{
    const ConfigurationFileAccess access { .fileSystem = runtime.fileManager };
    std::optional<ConfigurationLock> lock;
    try {
        lock.emplace(ConfigurationLock::acquire(agent, runtime.homeDirectory, timings.lockTimeout,
            timings.lockInitialRetryInterval, access));
        recoverPendingTransaction(agent, runtime.homeDirectory, runtime.transactionFaultHook, std::nullopt, access);
    } catch (const Failure& failure) {
        return { agent, std::nullopt, failedWith(failure) };
    } catch (...) {
        return { agent, std::nullopt, failedWith(Failure(Failure::Kind::registrationWriteFailed)) };
    }
    auto program = executableURL(agent, runtime.environment, runtime.homeDirectory, runtime.fileManager, runtime.staticCodeValidator);
    if (!program)
        return { agent, std::nullopt, { ProbeStatus::Unavailable {} } };
    return { agent, std::move(program), inspectConfiguration(agent, commandURL, runtime.homeDirectory, access) };
}

}

void probe(const fs::path& installedCommandURL, std::function<void(ProbeSummary)> completion)
{
    probe(installedCommandURL, std::move(completion), Runtime::live(), RegistrationTimings {}, WorkerPool::shared(), MainExecutor::shared());
}

void probe(const fs::path& installedCommandURL, std::function<void(ProbeSummary)> completion, const Runtime& runtime,
    const RegistrationTimings& timings, WorkerPool& workers, MainExecutor& main)
{
    answerFromPool<ProbeSummary>(workers, main, [installedCommandURL, runtime, timings] { return probeSync(installedCommandURL, runtime, timings); },
        std::move(completion));
}

ProbeSummary probeSync(const fs::path& installedCommandURL, const Runtime& runtime, const RegistrationTimings& timings)
{
    const auto commandURL = validatedCommandURL(installedCommandURL, runtime.fileManager);
    ProbeSummary summary;
    // Agent order is the order of the raw-value table.
    for (const auto& row : EnumRawValues<Agent>::cases) {
        const Agent agent = row.value;
        if (!commandURL)
            summary.results.push_back({ agent, std::nullopt, failedWith(Failure(Failure::Kind::invalidCommandURL)) });
        else
            summary.results.push_back(probeAgent(agent, *commandURL, runtime, timings));
    }
    return summary;
}

ProbeStatus inspectConfiguration(Agent agent, const fs::path& commandURL, const fs::path& homeDirectory, const ConfigurationFileAccess& access)
{
    try {
        return configurationStatus(agent, readConfigurationSnapshot(agent, homeDirectory, access), { commandURL });
    } catch (const Failure& failure) {
        return failedWith(failure);
    } catch (...) {
        return failedWith(Failure(Failure::Kind::configurationReadFailed));
    }
}

ConfigurationSnapshot readConfigurationSnapshot(Agent agent, const fs::path& homeDirectory, const ConfigurationFileAccess& access)
{
    return readSecureSnapshot(mcpConfigurationURL(agent, homeDirectory), false, {}, access);
}

ProbeStatus configurationStatus(Agent agent, const ConfigurationSnapshot& snapshot, const std::vector<fs::path>& expectedCommandURLs)
{
    if (expectedCommandURLs.empty())
        return failedWith(Failure(Failure::Kind::invalidCommandURL));
    if (!snapshot.data)
        return { ProbeStatus::Missing {} };
    if (agent == Agent::codex)
        return codexStatus(*snapshot.data, expectedCommandURLs);
    return claudeStatus(*snapshot.data, expectedCommandURLs);
}

std::string dataByRemovingExactEntry(const ConfigurationSnapshot& snapshot, Agent agent, const std::vector<fs::path>& expectedCommandURLs)
{
    if (expectedCommandURLs.empty())
        throw Failure(Failure::Kind::invalidCommandURL);
    if (!snapshot.data)
        throw Failure(Failure::Kind::configurationChanged);
    if (agent == Agent::codex)
        return codexDataByRemovingExactEntry(snapshot, expectedCommandURLs);
    return claudeDataByRemovingExactEntry(snapshot, expectedCommandURLs);
}

}
