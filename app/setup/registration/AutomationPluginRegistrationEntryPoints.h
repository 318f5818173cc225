#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/AutomationPluginRegistration.h"
#include "app/setup/registration/RegistrationTimings.h"
#include "app/setup/registration/RemovalResidue.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

}

// What setup and the settings section ask of the plugin registration: where each agent's registration
// stands, connecting and disconnecting the agents the user chose, and whether anything of it may be left
// after a removal. Each agent is handled on its own under its configuration lock, and whatever goes wrong
// for it becomes its status; none of these throws.
namespace kestrovane::AutomationPluginRegistration {

using Agents = std::vector<AutomationMCPRegistration::Agent>;

// One agent's work: its status, or what it throws.
using AgentOperation = std::function<Status(AutomationMCPRegistration::Agent)>;

// probeSync, connectSync, disconnectSync and removalResidueSync with the runtime and the timings on
// the pool, their answer handed to the completion on the executor, once. Never throw, never block the
// calling thread.
void probe(const std::filesystem::path& marketplace, std::function<void(Summary)> completion, const AutomationMCPRegistration::Runtime&,
    const AutomationMCPRegistration::RegistrationTimings&, WorkerPool&, MainExecutor&);
void connectAfterExplicitSetup(const std::filesystem::path& marketplace, const Agents&, std::function<void(Summary)> completion,
    const AutomationMCPRegistration::Runtime&, const AutomationMCPRegistration::RegistrationTimings&, WorkerPool&, MainExecutor&);
void disconnectAfterExplicitRemoval(const std::filesystem::path& marketplace, const Agents&, std::function<void(Summary)> completion,
    const AutomationMCPRegistration::Runtime&, const AutomationMCPRegistration::RegistrationTimings&, WorkerPool&, MainExecutor&);
void removalResidue(const std::filesystem::path& marketplace, std::function<void(RemovalResidue)> completion,
    const AutomationMCPRegistration::Runtime&, WorkerPool&, MainExecutor&);

// The same with the runtime given, the standard timings, on the shared worker pool and answering on the
// application's main executor. The removal of owned caches needs the installer's file removal, so the
// application passes the installer's runtime (AutomationSetupInstaller::liveRegistrationRuntime).
void probe(const std::filesystem::path& marketplace, std::function<void(Summary)> completion,
    const AutomationMCPRegistration::Runtime& = AutomationMCPRegistration::Runtime::live());
void connectAfterExplicitSetup(const std::filesystem::path& marketplace, const Agents&, std::function<void(Summary)> completion,
    const AutomationMCPRegistration::Runtime& = AutomationMCPRegistration::Runtime::live());
void disconnectAfterExplicitRemoval(const std::filesystem::path& marketplace, const Agents&, std::function<void(Summary)> completion,
    const AutomationMCPRegistration::Runtime& = AutomationMCPRegistration::Runtime::live());
void removalResidue(const std::filesystem::path& marketplace, std::function<void(RemovalResidue)> completion,
    const AutomationMCPRegistration::Runtime& = AutomationMCPRegistration::Runtime::live());

// For each agent in order: its configuration lock taken (the timings' time-out and first retry), the
// operation run and the lock let go, and its result appended. What the lock or the operation throws
// becomes the status: conflicting for the plugin's conflicting, registrationFailed for a registration
// Failure (the lock's registrationLockFailed among them), failed with the plain description otherwise
// (a plugin failure's case name). One agent's failure never stops the next.
Summary summarize(const Agents&, const AutomationMCPRegistration::Runtime&, const AgentOperation&,
    const AutomationMCPRegistration::RegistrationTimings& = {});

// Claude Code then Codex: the payload read; unavailable without a trusted program; missing while any
// planned write (permission rule included) changes something, or the cache does not match (a receipt
// allowed) or holds versions that still have to go; current otherwise. Reads only, apart from finishing
// a transaction left pending. Blocks its thread.
Summary probeSync(const std::filesystem::path& marketplace, const AutomationMCPRegistration::Runtime&,
    const AutomationMCPRegistration::RegistrationTimings& = {});

// The agents in the given order: as the probe up to the planned writes; current without running or
// writing anything when everything is in place; otherwise the agent's own program must accept the same
// registration (validateWithOfficialCLI) before the cache is installed, the writes applied and the
// system's other versions removed, and afterwards everything must be in place (current), else Failure
// changed. The files, members and folders the connection created are added to the agent's record of
// created entries (the folders also when the cache or the writes fail). What was done before a later
// step failed is not undone here. Blocks its thread.
Summary connectSync(const std::filesystem::path& marketplace, const AutomationMCPRegistration::Runtime&, const Agents&,
    const AutomationMCPRegistration::RegistrationTimings& = {});

// The agents in the given order: the marketplace location checked, the system's entries taken out of
// the agent's files (with the members the record of created entries names where left empty) and every
// owned cache version removed; then the files the record names that hold nothing but their recorded
// emptied form are deleted and its folders removed where empty, and the record goes once every file is
// settled; then missing. A record that cannot be read deletes nothing and stays. The agent's program
// is not looked for. Blocks its thread.
Summary disconnectSync(const std::filesystem::path& marketplace, const AutomationMCPRegistration::Runtime&, const Agents&,
    const AutomationMCPRegistration::RegistrationTimings& = {});

// What of the plugin registration may be left for either agent, read without locks: found for a file
// whose removal edit would change it, or any entry in the agent's cache parent, and for every doubt but
// an unreadable file (an invalid marketplace location, an unsafe folder, a listing that fails); an agent
// file that cannot be read (UnreadableAgentFile::of its failure, or JSON that is no object) is listed as
// unreadable instead. Both agents' files are all looked at.
RemovalResidue removalResidueSync(const std::filesystem::path& marketplace, const AutomationMCPRegistration::Runtime&);

// Whether removalResidueSync found anything or any unreadable file: every doubt answers true.
bool hasRemovalResidueSync(const std::filesystem::path& marketplace, const AutomationMCPRegistration::Runtime&);

}
