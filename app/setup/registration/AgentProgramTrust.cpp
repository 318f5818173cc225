#include "app/setup/registration/AgentProgramTrust.h"

#include "app/setup/registration/AgentProgramPlaces.h"
#include "app/setup/registration/ElfIdentity.h"
#include "app/setup/registration/TrustedPathWalk.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace kestrovane::AutomationMCPRegistration {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view deletedSuffix = " (deleted)";
// The kernel keeps a command name of at most this many bytes.
constexpr std::size_t commandNameLength = 15;

bool isUsers(const ProcessFacts& facts, const TrustedPathRules& rules)
{
    const auto user = rules.ownerOnlyWrite.user();
    return facts.realUserID == user && facts.effectiveUserID == user;
}

// A process whose running file can be opened: the path it ran from is the agent's program, and still
// names the very file the process runs.
bool runsTrustedFile(const ProcessFacts& facts, Agent agent, const TrustedPathRules& rules)
{
    const auto& link = facts.executableLink;
    if (!facts.executable || !link || link->ends_with(deletedSuffix) || !isTrustedStaticCLI(*link, agent, rules))
        return false;
    struct stat named {};
    return ::fstatat(AT_FDCWD, link->c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == facts.executable->device
        && named.st_ino == facts.executable->inode;
}

// A process that is not dumpable (as release builds of Codex make themselves) hides its running file
// but not its status, command name or command line: the program it names there must be a trusted copy.
bool namesTrustedCopy(const ProcessFacts& facts, Agent agent, const TrustedPathRules& rules)
{
    const bool hidden = !facts.executable && (facts.executableError == EACCES || facts.executableError == EPERM);
    if (!hidden || facts.arguments.empty())
        return false;
    const auto& first = facts.arguments.front();
    if (first.starts_with('/'))
        return fs::path(first).filename().string().substr(0, commandNameLength) == facts.commandName && isTrustedStaticCLI(first, agent, rules);
    const auto name = programName(agent);
    if (first != name || facts.commandName != name)
        return false;
    for (const auto& row : AgentProgramPlaces::ofUser(agent).candidateDirectories) {
        for (const auto& directory : row.folders()) {
            if (isTrustedStaticCLI(fs::path(directory) / name, agent, rules))
                return true;
        }
    }
    return false;
}

}

bool isSecureSpawnExecutable(const struct stat& status, const TrustedPathRules& rules)
{
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0
        && rules.ownerOnlyWrite.holds(status) && rules.ownerIsAcceptable(status);
}

bool pathNamesPinnedCLI(const fs::path& url, const struct stat& opened)
{
    auto path = TrustedPathWalk::absolutePath(url);
    struct stat named {};
    return path && ::fstatat(AT_FDCWD, path->c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode)
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool isTrustedStaticCLI(const fs::path& url, Agent agent, const TrustedPathRules& rules)
{
    auto path = TrustedPathWalk::absolutePath(url);
    if (!path)
        return false;
    // A path that is spelled outside every place fails whatever the file is: nothing is opened for it.
    const auto places = AgentProgramPlaces::ofUser(agent);
    if (!places.spellingFits(*path))
        return false;
    auto file = TrustedPathWalk::openFile(*path);
    if (!file || !isSecureSpawnExecutable(file->status, rules) || !hasCleanAccessLists(file->descriptor.get())
        || !pathNamesPinnedCLI(*path, file->status))
        return false;
    auto elf = ElfIdentity::read(file->descriptor.get());
    if (!elf || !elf->isNativeExecutable() || !places.contains(*path, rules))
        return false;
    // The path must still name the file that was judged: one swapped in meanwhile fails here.
    return pathNamesPinnedCLI(*path, file->status);
}

bool isTrustedDynamicCLI(const ProcessHandle& process, Agent agent, const TrustedPathRules& rules)
{
    return trustedDynamicCLIAgent(process, std::span(&agent, 1), rules).has_value();
}

std::optional<Agent> trustedDynamicCLIAgent(const ProcessHandle& process, std::span<const Agent> agents, const TrustedPathRules& rules)
{
    if (process.hasExited())
        return std::nullopt;
    auto facts = ProcessTable::system().facts(process);
    if (!facts)
        return std::nullopt;
    return trustedDynamicCLIAgent(process, *facts, agents, rules);
}

std::optional<Agent> trustedDynamicCLIAgent(const ProcessHandle& process, const ProcessFacts& facts, std::span<const Agent> agents,
    const TrustedPathRules& rules)
{
    if (facts.pid != process.pid() || process.hasExited() || !isUsers(facts, rules))
        return std::nullopt;
    auto trusted = std::find_if(agents.begin(), agents.end(), [&](Agent agent) {
        return facts.executable ? runsTrustedFile(facts, agent, rules) : namesTrustedCopy(facts, agent, rules);
    });
    if (trusted == agents.end() || process.hasExited())
        return std::nullopt;
    return *trusted;
}

bool isTrustedDynamicCLI(pid_t pid, Agent agent, const TrustedPathRules& rules)
{
    if (pid <= 0)
        return false;
    auto process = ProcessHandle::open(pid);
    return process && isTrustedDynamicCLI(*process, agent, rules);
}

}
