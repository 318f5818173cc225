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

// isTrustedStaticCLI in the agent's places as this check worked them out: the path's spelling in them
// is worked out once and judged before anything is opened.
bool isTrustedStaticCLIIn(const AgentProgramPlaces& places, const fs::path& url, const TrustedPathRules& rules)
{
    const auto spelling = places.spelling(url);
    // A path that is spelled outside every place fails whatever the file is: nothing is opened for it.
    if (!spelling || spelling->places.empty())
        return false;
    const auto& path = spelling->path;
    auto file = TrustedPathWalk::openFile(path);
    if (!file || !isSecureSpawnExecutable(file->status, rules) || !hasCleanAccessLists(file->descriptor.get())
        || !pathNamesPinnedCLI(path, file->status))
        return false;
    auto elf = ElfIdentity::read(file->descriptor.get());
    if (!elf || !elf->isNativeExecutable() || !places.contains(*spelling, rules))
        return false;
    // The path must still name the file that was judged: one swapped in meanwhile fails here.
    return pathNamesPinnedCLI(path, file->status);
}

// A process whose running file can be opened: the path it ran from is the agent's program, and still
// names the very file the process runs.
bool runsTrustedFile(const ProcessFacts& facts, const AgentProgramPlaces& places, const TrustedPathRules& rules)
{
    const auto& link = facts.executableLink;
    if (!facts.executable || !link || link->ends_with(deletedSuffix) || !isTrustedStaticCLIIn(places, *link, rules))
        return false;
    struct stat named {};
    return ::fstatat(AT_FDCWD, link->c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == facts.executable->device
        && named.st_ino == facts.executable->inode;
}

// A process that is not dumpable (as release builds of Codex make themselves) hides its running file
// but not its status, command name or command line: the program it names there must be a trusted copy.
bool namesTrustedCopy(const ProcessFacts& facts, const AgentProgramPlaces& places, const TrustedPathRules& rules)
{
    const bool hidden = !facts.executable && (facts.executableError == EACCES || facts.executableError == EPERM);
    if (!hidden || facts.arguments.empty())
        return false;
    const auto& first = facts.arguments.front();
    if (first.starts_with('/'))
        return fs::path(first).filename().string().substr(0, commandNameLength) == facts.commandName && isTrustedStaticCLIIn(places, first, rules);
    const auto& name = places.programName;
    if (first != name || facts.commandName != name)
        return false;
    for (const auto& row : places.candidateDirectories) {
        for (const auto& directory : row.folders()) {
            if (isTrustedStaticCLIIn(places, fs::path(directory) / name, rules))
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
    // A path that is not absolute fails before the places are worked out.
    return TrustedPathWalk::absolutePath(url) && isTrustedStaticCLIIn(AgentProgramPlaces::ofUser(agent), url, rules);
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
    // The home folder is resolved once for this check; each agent's places are worked out from it.
    const auto home = AgentProgramPlaces::userHomeDirectory();
    auto trusted = std::find_if(agents.begin(), agents.end(), [&](Agent agent) {
        const auto places = AgentProgramPlaces::of(agent, home);
        return facts.executable ? runsTrustedFile(facts, places, rules) : namesTrustedCopy(facts, places, rules);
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
