#include "app/setup/registration/AutomationPluginRegistrationEntryPoints.h"

#include "app/setup/registration/AutomationMCPRegistrationDiscovery.h"
#include "app/setup/registration/AutomationMCPRegistrationSnapshots.h"
#include "app/setup/registration/AutomationPluginRegistrationCLIValidation.h"
#include "app/setup/registration/AutomationPluginRegistrationCache.h"
#include "app/setup/registration/AutomationPluginRegistrationCacheRemoval.h"
#include "app/setup/registration/AutomationPluginRegistrationClaudeEdits.h"
#include "app/setup/registration/AutomationPluginRegistrationCodexEdits.h"
#include "app/setup/registration/AutomationPluginRegistrationJSON.h"
#include "app/setup/registration/AutomationPluginRegistrationNames.h"
#include "app/setup/registration/AutomationPluginRegistrationPackage.h"
#include "app/setup/registration/AutomationPluginRegistrationWrites.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/CreatedEntriesRecord.h"
#include "app/setup/registration/EntryOperationAnswer.h"
#include "platform/error/ErrorCaseName.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/OpenFlags.h"

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <optional>

namespace kestrovane::AutomationPluginRegistration {

namespace fs = std::filesystem;
using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::ConfigurationFileAccess;
using AutomationMCPRegistration::RegistrationTimings;
using AutomationMCPRegistration::Runtime;

namespace {

const Agents probedAgents { Agent::claudeCode, Agent::codex };

ConfigurationFileAccess entryAccess(const Runtime& runtime)
{
    return { .fileSystem = runtime.fileManager };
}

// Common loop, step 3: what a lock or an operation threw, as the agent's status.
Status statusOf(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const Failure& failure) {
        if (failure.kind() == Failure::Kind::conflicting)
            return { Status::Conflicting {} };
        return { Status::Failed { std::string(rawValue(failure.kind())) } };
    } catch (const AutomationMCPRegistration::Failure& failure) {
        return { Status::RegistrationFailed { failure } };
    } catch (...) {
        return { Status::Failed { plainDescription(std::current_exception()) } };
    }
}

bool allNoOps(const std::vector<Write>& writes)
{
    return std::ranges::all_of(writes, [](const Write& write) { return write.isNoOp(); });
}

bool cacheIsInPlace(const Package& package, Agent agent, const Runtime& runtime)
{
    const auto access = entryAccess(runtime);
    return cacheMatches(package, agent, runtime.homeDirectory, true, access)
        && cacheVersionsAreReady(package, agent, runtime.homeDirectory, access);
}

// Steps 1 to 3 of the probe, shared by the connection: the package, the program and the planned writes.
struct Plan {
    Package package;
    std::optional<fs::path> program;
    std::vector<Write> writes;
};

Plan planFor(Agent agent, const fs::path& marketplace, const Runtime& runtime)
{
    Plan plan { .package = readPackage(marketplace, runtime.homeDirectory, entryAccess(runtime)) };
    plan.program = AutomationMCPRegistration::executableURL(agent, runtime.environment, runtime.homeDirectory, runtime.fileManager,
        runtime.staticCodeValidator);
    if (plan.program)
        plan.writes = configurationWrites(agent, plan.package, runtime, false, true);
    return plan;
}

Status probeAgent(Agent agent, const fs::path& marketplace, const Runtime& runtime)
{
    const auto plan = planFor(agent, marketplace, runtime);
    if (!plan.program)
        return { Status::Unavailable {} };
    if (!allNoOps(plan.writes) || !cacheIsInPlace(plan.package, agent, runtime))
        return { Status::Missing {} };
    return { Status::Current {} };
}

fs::path createdEntriesRecord(Agent agent, const Runtime& runtime)
{
    return AutomationMCPRegistration::createdEntriesRecordURL(rawValue(agent), runtime.homeDirectory);
}

// The folders a connection may make: those of the agent's files and the cache's, each down from the home.
std::vector<fs::path> connectionFolders(Agent agent, const std::vector<Write>& writes, const Runtime& runtime)
{
    std::vector<fs::path> folders { cacheParent(agent, runtime.homeDirectory) };
    for (const auto& write : writes)
        folders.push_back(write.snapshot.url.parent_path());
    return folders;
}

Status connectAgent(Agent agent, const fs::path& marketplace, const Runtime& runtime)
{
    const auto plan = planFor(agent, marketplace, runtime);
    if (!plan.program)
        return { Status::Unavailable {} };
    if (allNoOps(plan.writes) && cacheIsInPlace(plan.package, agent, runtime))
        return { Status::Current {} };

    validateWithOfficialCLI(agent, *plan.program, plan.package, runtime);
    const auto access = entryAccess(runtime);
    auto& fileSystem = runtime.fileManager.get();
    // What the home lacks now and this connection makes is noted for Remove, the folders also when a
    // later step fails (the files are then put back as they were).
    const auto missing = AutomationMCPRegistration::missingFolders(connectionFolders(agent, plan.writes, runtime), runtime.homeDirectory, fileSystem);
    auto created = createdEntriesOf(plan.writes, agent, marketplace, runtime.homeDirectory);
    try {
        installCache(plan.package, agent, runtime.homeDirectory, access);
        apply(plan.writes, agent, runtime);
    } catch (...) {
        const AutomationMCPRegistration::CreatedEntries folders { .folders = AutomationMCPRegistration::existingFolders(missing, fileSystem) };
        AutomationMCPRegistration::recordCreatedEntries(createdEntriesRecord(agent, runtime), folders, fileSystem);
        throw;
    }
    created.folders = AutomationMCPRegistration::existingFolders(missing, fileSystem);
    AutomationMCPRegistration::recordCreatedEntries(createdEntriesRecord(agent, runtime), created, fileSystem);
    removeOwnedCaches(agent, runtime.homeDirectory, plan.package.version, runtime.setupFileRemoval, access);

    if (!cacheIsInPlace(plan.package, agent, runtime) || !allNoOps(configurationWrites(agent, plan.package, runtime, false, true)))
        throw Failure(Failure::Kind::changed);
    return { Status::Current {} };
}

Status disconnectAgent(Agent agent, const fs::path& marketplace, const Runtime& runtime)
{
    const auto access = entryAccess(runtime);
    validateMarketplaceLocation(marketplace, runtime.homeDirectory, access);
    // A record that cannot be read vouches for nothing: the files and folders it may name all stay.
    const auto record = createdEntriesRecord(agent, runtime);
    const auto created = AutomationMCPRegistration::readCreatedEntries(record);
    apply(removalWrites(agent, marketplace, runtime, created.value_or(AutomationMCPRegistration::CreatedEntries {})), agent, runtime);
    removeOwnedCaches(agent, runtime.homeDirectory, std::nullopt, runtime.setupFileRemoval, access);
    if (created && !created->empty()) {
        auto& fileSystem = runtime.fileManager.get();
        const bool settled = removeCreatedFiles(agent, *created, runtime);
        AutomationMCPRegistration::removeEmptyFolders(created->folders, fileSystem);
        if (settled)
            AutomationMCPRegistration::forgetCreatedEntries(record, fileSystem);
    }
    return { Status::Missing {} };
}

// The agent's files, relative to the home, in the order the residue check reads them.
std::vector<std::string_view> residueFiles(Agent agent)
{
    if (agent == Agent::codex)
        return { codexConfigurationFile };
    return { claudeSettingsFile, claudeKnownMarketplacesFile, claudeInstalledPluginsFile };
}

// Whether the removal edit would change the agent's file; a file that cannot be read is noted as such.
bool fileHasResidue(Agent agent, std::string_view relativePath, const fs::path& marketplace, const Runtime& runtime,
    std::vector<AutomationMCPRegistration::UnreadableAgentFile>& unreadable)
{
    using AutomationMCPRegistration::UnreadableAgentFile;
    const auto access = entryAccess(runtime);
    const auto file = runtime.homeDirectory / relativePath;
    checkDirectoryChain(file.parent_path(), runtime.homeDirectory, false, access);
    try {
        const auto snapshot = AutomationMCPRegistration::readSecureSnapshot(file, false, preservedXattrs, access);
        if (!snapshot.data)
            return false;
        if (agent == Agent::codex)
            return codexConfiguration(*snapshot.data, marketplace, true, file.string()) != *snapshot.data;
        try {
            (void)jsonObject(*snapshot.data);
        } catch (...) {
            unreadable.push_back({ .path = file.string(), .reason = UnreadableAgentFile::Reason::invalidContents });
            return false;
        }
        return claudeConfiguration(*snapshot.data, relativePath, marketplace, std::nullopt, runtime.homeDirectory, true, true) != *snapshot.data;
    } catch (const AutomationMCPRegistration::Failure& failure) {
        const auto found = UnreadableAgentFile::of(failure, file);
        if (!found)
            throw;
        unreadable.push_back(*found);
        return false;
    }
}

bool cacheHasResidue(Agent agent, const Runtime& runtime)
{
    const auto parent = cacheParent(agent, runtime.homeDirectory);
    checkDirectoryChain(parent, runtime.homeDirectory, false, entryAccess(runtime));
    auto& fileSystem = runtime.fileManager.get();
    if (!fileSystem.statusAtIfPresent(AT_FDCWD, parent.string()))
        return false;
    return !fileSystem.listDirectory(fileSystem.openAt(AT_FDCWD, parent.string(), folderOpenFlags).get(), 0).empty();
}

// Every file and the cache are looked at, so that one doubt cannot hide another finding.
void gatherResidue(Agent agent, const fs::path& marketplace, const Runtime& runtime, RemovalResidue& residue)
{
    for (const auto relativePath : residueFiles(agent)) {
        try {
            residue.found = fileHasResidue(agent, relativePath, marketplace, runtime, residue.unreadable) || residue.found;
        } catch (...) {
            residue.found = true;
        }
    }
    try {
        residue.found = cacheHasResidue(agent, runtime) || residue.found;
    } catch (...) {
        residue.found = true;
    }
}

}

Summary summarize(const Agents& agents, const Runtime& runtime, const AgentOperation& operation, const RegistrationTimings& timings)
{
    Summary summary;
    for (const auto agent : agents) {
        Status status;
        try {
            auto lock = AutomationMCPRegistration::ConfigurationLock::acquire(agent, runtime.homeDirectory, timings.lockTimeout,
                timings.lockInitialRetryInterval, entryAccess(runtime));
            // The lock goes with its scope, before the next agent's is taken, also when the operation throws.
            status = operation(agent);
        } catch (...) {
            status = statusOf(std::current_exception());
        }
        summary.results.push_back({ agent, std::move(status) });
    }
    return summary;
}

Summary probeSync(const fs::path& marketplace, const Runtime& runtime, const RegistrationTimings& timings)
{
    return summarize(probedAgents, runtime, [&](Agent agent) { return probeAgent(agent, marketplace, runtime); }, timings);
}

Summary connectSync(const fs::path& marketplace, const Runtime& runtime, const Agents& agents, const RegistrationTimings& timings)
{
    return summarize(agents, runtime, [&](Agent agent) { return connectAgent(agent, marketplace, runtime); }, timings);
}

Summary disconnectSync(const fs::path& marketplace, const Runtime& runtime, const Agents& agents, const RegistrationTimings& timings)
{
    return summarize(agents, runtime, [&](Agent agent) { return disconnectAgent(agent, marketplace, runtime); }, timings);
}

RemovalResidue removalResidueSync(const fs::path& marketplace, const Runtime& runtime)
{
    RemovalResidue residue;
    try {
        validateMarketplaceLocation(marketplace, runtime.homeDirectory, entryAccess(runtime));
    } catch (...) {
        residue.found = true;
        return residue;
    }
    for (const auto agent : probedAgents)
        gatherResidue(agent, marketplace, runtime, residue);
    return residue;
}

bool hasRemovalResidueSync(const fs::path& marketplace, const Runtime& runtime)
{
    const auto residue = removalResidueSync(marketplace, runtime);
    return residue.found || !residue.unreadable.empty();
}

void probe(const fs::path& marketplace, std::function<void(Summary)> completion, const Runtime& runtime, const RegistrationTimings& timings,
    WorkerPool& workers, MainExecutor& main)
{
    AutomationMCPRegistration::answerFromPool<Summary>(workers, main, [marketplace, runtime, timings] { return AutomationPluginRegistration::probeSync(marketplace, runtime, timings); },
        std::move(completion));
}

void connectAfterExplicitSetup(const fs::path& marketplace, const Agents& agents, std::function<void(Summary)> completion, const Runtime& runtime,
    const RegistrationTimings& timings, WorkerPool& workers, MainExecutor& main)
{
    AutomationMCPRegistration::answerFromPool<Summary>(workers, main,
        [marketplace, agents, runtime, timings] { return AutomationPluginRegistration::connectSync(marketplace, runtime, agents, timings); }, std::move(completion));
}

void disconnectAfterExplicitRemoval(const fs::path& marketplace, const Agents& agents, std::function<void(Summary)> completion,
    const Runtime& runtime, const RegistrationTimings& timings, WorkerPool& workers, MainExecutor& main)
{
    AutomationMCPRegistration::answerFromPool<Summary>(workers, main,
        [marketplace, agents, runtime, timings] { return AutomationPluginRegistration::disconnectSync(marketplace, runtime, agents, timings); }, std::move(completion));
}

void removalResidue(const fs::path& marketplace, std::function<void(RemovalResidue)> completion, const Runtime& runtime, WorkerPool& workers,
    MainExecutor& main)
{
    AutomationMCPRegistration::answerFromPool<RemovalResidue>(workers, main,
        [marketplace, runtime] { return AutomationPluginRegistration::removalResidueSync(marketplace, runtime); }, std::move(completion));
}

void probe(const fs::path& marketplace, std::function<void(Summary)> completion, const Runtime& runtime)
{
    probe(marketplace, std::move(completion), runtime, RegistrationTimings {}, WorkerPool::shared(), MainExecutor::shared());
}

void connectAfterExplicitSetup(const fs::path& marketplace, const Agents& agents, std::function<void(Summary)> completion, const Runtime& runtime)
{
    connectAfterExplicitSetup(marketplace, agents, std::move(completion), runtime, RegistrationTimings {}, WorkerPool::shared(), MainExecutor::shared());
}

void disconnectAfterExplicitRemoval(const fs::path& marketplace, const Agents& agents, std::function<void(Summary)> completion, const Runtime& runtime)
{
    disconnectAfterExplicitRemoval(marketplace, agents, std::move(completion), runtime, RegistrationTimings {}, WorkerPool::shared(),
        MainExecutor::shared());
}

void removalResidue(const fs::path& marketplace, std::function<void(RemovalResidue)> completion, const Runtime& runtime)
{
    removalResidue(marketplace, std::move(completion), runtime, WorkerPool::shared(), MainExecutor::shared());
}

}
