#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/AutomationPluginRegistration.h"

#include <filesystem>
#include <string>
#include <vector>

// The agent's own program registering the plugin in a throw-away home before the system writes the
// same registration into the user's files: what the program accepts and leaves there must be exactly
// what the system is about to write, so that the system's edits stay in step with the installed agent.
namespace kestrovane::AutomationPluginRegistration {

// How long each of the agent's commands may run.
inline constexpr double officialCLITimeoutSeconds = 20;

// The agent's two commands, in the order they run: registering the marketplace folder, then installing
// the plugin from it. Codex's begin with the privacy arguments every run of it gets.
std::vector<std::vector<std::string>> officialCLICommands(AutomationMCPRegistration::Agent, const std::filesystem::path& marketplace);

// The runtime that reads back what the program left in the staging home: no environment, the home,
// and the caller's file calls, `run` and validator, with hooks that do nothing.
AutomationMCPRegistration::Runtime stagingRuntime(const std::filesystem::path& stagingHome, const AutomationMCPRegistration::Runtime& caller);

// Returns when the agent's program, the trusted one at the executable URL, accepts the registration of
// the package's marketplace in a new staging folder (created with an empty environment): each command
// through the runtime's `run` with officialCLITimeoutSeconds and the staging folder as its home must end
// by itself with exit code 0 within the output limit, and the second is not run after a refused first;
// its cache there must then hold exactly the payload without a receipt (cacheMatches), and the
// configuration it wrote must leave nothing for configurationWrites, without the permission rule, to
// change. A command that does not end so throws AutomationMCPRegistration::Failure::ofFailedRun of its
// result (how it ended and the first line it wrote, nothing else of its output being read); another
// check that does not hold throws Failure invalidClientOutput; cacheMatches and configurationWrites throw what they throw (conflicting among
// them), the staging folder stagingDirectoryFailed. The staging folder is removed on every path with the
// caller's file calls, and when that fails its cleanupIncomplete is thrown instead.
void validateWithOfficialCLI(AutomationMCPRegistration::Agent, const std::filesystem::path& executable, const Package&,
    const AutomationMCPRegistration::Runtime&);

}
