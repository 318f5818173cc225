#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/AutomationMCPRegistrationTrustedPaths.h"

#include <filesystem>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <sys/types.h>

namespace kestrovane {

class ProcessHandle;
struct ProcessFacts;

}

namespace kestrovane::AutomationMCPRegistration {

// Whether a program on disk, or the program a process runs, is the coding agent's own: a native
// executable of this machine where the agent's installers put it (its program places), which only
// the user or root can change, still named by the path it was judged by. This proves where the program
// is and who can change it, not who built it: a process of the same user can imitate an agent, so the
// consent prompt stays the real gate. Every check answers a Boolean and nothing else.

// A regular file with one link, an execute bit, owned by root or the user and owner-only writable.
bool isSecureSpawnExecutable(const struct stat&, const TrustedPathRules& = TrustedPathRules::standard());

// Whether the path, not following a link, still names the regular file of that status (its device and
// inode): the file that was opened.
bool pathNamesPinnedCLI(const std::filesystem::path&, const struct stat& opened);

// Whether the file at the path is the agent's program: opened without following a final link, a
// secure executable with a clean access list, a native executable of this machine read through that
// descriptor, in one of the agent's program places, and still named by the path afterwards.
bool isTrustedStaticCLI(const std::filesystem::path&, Agent, const TrustedPathRules& = TrustedPathRules::standard());

// Whether the pinned process runs the agent's program as the user: its running file passes the static
// check by the path it ran from; or, for a process that is not dumpable (its running file cannot be
// read while its status and command line can), its first command-line field names a trusted copy
// (an absolute path whose file name begins its command name, or the bare program name with a trusted
// copy in one of the agent's candidate folders). The process must live from start to end.
bool isTrustedDynamicCLI(const ProcessHandle&, Agent, const TrustedPathRules& = TrustedPathRules::standard());
// The same for a process number, pinned first; 0 or below answers false with no system call.
bool isTrustedDynamicCLI(pid_t, Agent, const TrustedPathRules& = TrustedPathRules::standard());
// The first of the agents, in their order, whose program the pinned process runs as the user
// (isTrustedDynamicCLI of each), all judged on one read of the process; nothing when none is.
std::optional<Agent> trustedDynamicCLIAgent(const ProcessHandle&, std::span<const Agent>, const TrustedPathRules& = TrustedPathRules::standard());
// The same judged on a full read of the pinned process (ProcessTable::facts) that the caller made
// through that pin; the process must still live when it is judged and afterwards.
std::optional<Agent> trustedDynamicCLIAgent(const ProcessHandle&, const ProcessFacts& read, std::span<const Agent>,
    const TrustedPathRules& = TrustedPathRules::standard());

}
