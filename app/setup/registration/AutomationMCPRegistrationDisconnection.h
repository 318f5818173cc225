#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/RegistrationTimings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

}

// The removal of the system's direct MCP entries, the earlier way of connecting an agent, from both
// agents' files: only an entry that is exactly the system's own and runs a command the setup installer
// put in one of its two places; anything else under the system's name is reported and left alone. And
// the probe, after a removal, of what is left of them.
namespace kestrovane::AutomationMCPRegistration {

// disconnectSync with the runtime and the timings, run on the pool; the summary is handed to the
// completion on the executor. Never throws, and never blocks the calling thread. The application passes
// the installer's runtime (AutomationSetupInstaller::liveRegistrationRuntime), whose setup directory
// checks the command list needs.
void disconnectAfterExplicitRemoval(const std::vector<std::filesystem::path>& expectedCommandURLs, const std::vector<Agent>& selectedAgents,
    std::function<void(DisconnectionSummary)> completion, const Runtime&, const RegistrationTimings&, WorkerPool&, MainExecutor&);
// The same on the shared worker pool, answering on the application's main executor, with the standard
// timings.
void disconnectAfterExplicitRemoval(const std::vector<std::filesystem::path>& expectedCommandURLs, const std::vector<Agent>& selectedAgents,
    std::function<void(DisconnectionSummary)> completion, const Runtime&);

// A list that validatedRemovalCommandURLs refuses gives exactly two results, Claude Code then Codex,
// both failed(invalidCommandURL), whatever was selected, without a lock taken or a file touched.
// Otherwise the selected agents in the given order. Blocks its thread.
DisconnectionSummary disconnectSync(const std::vector<std::filesystem::path>& expectedCommandURLs, const Runtime&,
    const std::vector<Agent>& selectedAgents, const RegistrationTimings& = {});

// disconnectSync given commands validatedRemovalCommandURLs accepted. Per selected agent, in the given order (none gives an empty summary): its configuration lock taken
// (a thrown Failure is that agent's failed, any other error failed(registrationLockFailed)), then
// performDisconnectionWhileLocked (a thrown Failure failed, any other error
// failed(registrationWriteFailed)), and the lock released before the next agent.
DisconnectionSummary disconnectValidatedSync(const std::vector<std::filesystem::path>& validatedCommandURLs, const Runtime&,
    const std::vector<Agent>& selectedAgents, const RegistrationTimings& = {});

// One agent's removal while its lock is held: a pending transaction of its file recovered, the file read
// and classified against the commands: failed(f) for a status failed(f), conflictingExisting,
// notConnected for missing or unavailable. Only the exact entry goes on: the content without it must
// classify missing (else verificationFailed); for Codex the trusted program, when one is found, must
// accept that content in isolation (validateConfigurationWithoutKestrovaneEntry, with the first
// command); then the runtime's beforeCommit hook, the target checked to be the file read
// (configurationChanged), its folder made sure of, a second read that must be the first snapshot
// (configurationChanged), the compare-and-write with no preserved attributes, and a last read that must
// classify missing (verificationFailed otherwise): removed. Throws what those steps throw.
DisconnectionResult performDisconnectionWhileLocked(Agent, const std::vector<std::filesystem::path>& commandURLs, const Runtime&);

// probeRemovalResidueSync with the runtime and the timings on the pool, answering on the executor.
// Never throws, and never blocks the calling thread.
void probeRemovalResidue(const std::vector<std::filesystem::path>& expectedCommandURLs, std::function<void(ProbeSummary)> completion,
    const Runtime&, const RegistrationTimings&, WorkerPool&, MainExecutor&);
void probeRemovalResidue(const std::vector<std::filesystem::path>& expectedCommandURLs, std::function<void(ProbeSummary)> completion,
    const Runtime&);

// What is left of the system's entries after a removal, for both agents in agent order and without a
// program: a refused list gives both failed(invalidCommandURL) without touching anything; otherwise
// each agent's lock, the recovery of its pending transaction and the read of its file, classified
// against the commands, and the lock released. No program is looked for: unavailable never occurs, and
// the file of an agent that is not installed is read too. A lock, recovery or read that throws a
// Failure gives failed with it, any other error failed(registrationLockFailed).
ProbeSummary probeRemovalResidueSync(const std::vector<std::filesystem::path>& expectedCommandURLs, const Runtime&,
    const RegistrationTimings& = {});

// The commands a removal may name, standardized and sorted by path: each given one must be an
// absolute path without NUL that standardizes to "kestrovane-mcp" (or the "kestrovane" of earlier
// set-ups) in "/usr/local/bin" or the home folder's ".local/bin", or to the running tree's command
// program, whose folder passes the runtime's setup directory checks for the calling
// user (the owner-only chain from the home folder for ".local/bin", a validated folder for the other);
// a repeat counts once. Nothing when the list is empty, nothing is accepted, or any of its distinct
// paths is refused.
std::optional<std::vector<std::filesystem::path>> validatedRemovalCommandURLs(const std::vector<std::filesystem::path>& urls, const Runtime&);

}
