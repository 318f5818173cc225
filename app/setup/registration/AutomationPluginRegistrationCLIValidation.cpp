#include "app/setup/registration/AutomationPluginRegistrationCLIValidation.h"

#include "app/setup/registration/AutomationMCPRegistrationChildEnvironment.h"
#include "app/setup/registration/AutomationPluginRegistrationCache.h"
#include "app/setup/registration/AutomationPluginRegistrationNames.h"
#include "app/setup/registration/AutomationPluginRegistrationWrites.h"
#include "app/setup/registration/SecureStagingDirectory.h"
#include "platform/fs/PathResolution.h"

#include <algorithm>

namespace kestrovane::AutomationPluginRegistration {

namespace fs = std::filesystem;
using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::Runtime;

namespace {

void requireClientOutput(bool holds)
{
    if (!holds)
        throw Failure(Failure::Kind::invalidClientOutput);
}

// Steps 2 to 4: everything that happens in the staging home, which the caller removes.
void validateInStagingHome(Agent agent, const fs::path& executable, const Package& package, const Runtime& runtime, const fs::path& stagingHome)
{
    requireClientOutput(static_cast<bool>(runtime.run));
    for (const auto& arguments : officialCLICommands(agent, package.marketplace)) {
        const auto result = runtime.run(agent, executable, arguments, officialCLITimeoutSeconds, stagingHome);
        // A program that fails says why better than anything judged of what it left behind.
        if (result.timedOut || result.outputLimitExceeded || result.exitCode != 0)
            throw AutomationMCPRegistration::Failure::ofFailedRun(result, executable);
    }
    requireClientOutput(cacheMatches(package, agent, stagingHome, false, { .fileSystem = runtime.fileManager }));
    const auto writes = configurationWrites(agent, package, stagingRuntime(stagingHome, runtime), false, false);
    requireClientOutput(std::ranges::all_of(writes, [](const Write& write) { return write.isNoOp(); }));
}

}

std::vector<std::vector<std::string>> officialCLICommands(Agent agent, const fs::path& marketplace)
{
    const auto folder = marketplace.string();
    const std::string plugin(pluginIdentifier);
    if (agent == Agent::claudeCode)
        return { { "plugin", "marketplace", "add", folder }, { "plugin", "install", plugin, "--scope", "user" } };
    return {
        AutomationMCPRegistration::privacyPreservingArguments(agent, { "plugin", "marketplace", "add", folder, "--json" }),
        AutomationMCPRegistration::privacyPreservingArguments(agent, { "plugin", "add", plugin, "--json" }),
    };
}

Runtime stagingRuntime(const fs::path& stagingHome, const Runtime& caller)
{
    return Runtime {
        .environment = {},
        .homeDirectory = standardizedFilePath(stagingHome.native()),
        .fileManager = caller.fileManager,
        .run = caller.run,
        .beforeCommit = [](Agent, const fs::path&) {},
        .beforeAtomicReplace = [](Agent, const fs::path&) {},
        .transactionFaultHook = [](Agent, const fs::path&, const fs::path&, AutomationMCPRegistration::TransactionFaultPoint) {},
        .staticCodeValidator = caller.staticCodeValidator,
    };
}

void validateWithOfficialCLI(Agent agent, const fs::path& executable, const Package& package, const Runtime& runtime)
{
    AutomationMCPRegistration::workInStagingDirectory({}, runtime.fileManager,
        [&](const fs::path& stagingHome) { validateInStagingHome(agent, executable, package, runtime, stagingHome); });
}

}
