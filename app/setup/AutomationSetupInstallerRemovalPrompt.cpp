#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"

#include "app/setup/AutomationSetupInstallerCommandLink.h"
#include "app/setup/AutomationSetupInstallerDirectories.h"
#include "app/setup/AutomationSetupInstallerEarlierCommandLinks.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerPayload.h"
#include "app/setup/AutomationSetupInstallerPluginPayload.h"
#include "app/setup/AutomationSetupInstallerSkillClassification.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/AutomationSetupInstallerStandaloneRetirement.h"
#include "app/setup/LinkState.h"
#include "app/setup/Payload.h"
#include "platform/fs/PathResolution.h"
#include "platform/paths/Paths.h"
#include "platform/text/TextOrder.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

using RemovalEntry = RemovalConfirmationToken::Entry;

std::set<std::string> standardizedPathSet(const std::vector<std::filesystem::path>& urls)
{
    std::set<std::string> paths;
    for (const auto& url : urls)
        paths.insert(standardizedFilePath(url.native()));
    return paths;
}

// A command link setup may have made: `kestrovane-mcp`, or the `kestrovane` of earlier set-ups, directly
// in one of the allowed folders.
bool isAllowedCommandPath(const std::string& standardizedPath, const std::set<std::string>& allowedDirectories)
{
    const std::filesystem::path path = standardizedPath;
    const auto name = path.filename().native();
    return (name == commandName || name == earlierCommandName) && allowedDirectories.contains(path.parent_path().native());
}

void sortByPath(std::vector<RemovalEntry>& entries)
{
    std::ranges::stable_sort(entries, [](const RemovalEntry& left, const RemovalEntry& right) { return textOrderLess(left.path, right.path); });
}

// Whether setup may change the folder a link would lie in: the user's command folder while its chain
// below the home folder can still be made, any other only while it opens validated.
bool isSafeCommandDirectory(const std::filesystem::path& directory, const std::string& userCommandDirectory, const std::filesystem::path& home,
    const SetupFileAccess& access)
{
    if (directory.native() == userCommandDirectory)
        return canPrepareOwnerOnlyDirectoryChain(directory, home, ::getuid(), access);
    try {
        openValidatedSetupDirectory(directory, ::getuid(), access);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Every file setup would write if the command were at that path: the standalone folders' files, the
// plugin's, and those of earlier plugin payloads.
std::vector<SkillFileInstallation> removalSkillFileVariants(const Payload& payload, const std::filesystem::path& command, const SetupFileAccess& access)
{
    std::vector<SkillFileInstallation> variants;
    for (const auto agent : { AutomationMCPRegistration::Agent::claudeCode, AutomationMCPRegistration::Agent::codex }) {
        for (const auto& root : standaloneSkillRootURLs(agent))
            std::ranges::move(standaloneSkillFileInstallations(payload.skillFiles, command, root), std::back_inserter(variants));
    }
    auto pluginFiles = pluginFileInstallations(command);
    auto obsoleteFiles = obsoletePluginFiles(pluginFiles, access);
    std::ranges::move(pluginFiles, std::back_inserter(variants));
    std::ranges::move(obsoleteFiles, std::back_inserter(variants));
    return variants;
}

std::vector<RemovalEntry> commandRemovalEntries(const std::vector<std::filesystem::path>& commandURLs, const std::set<std::string>& allowed,
    const std::set<std::string>& safe, const std::filesystem::path& expectedCommandURL, const SetupFileAccess& access)
{
    std::vector<RemovalEntry> entries;
    for (const auto& url : commandURLs) {
        auto path = standardizedFilePath(url.native());
        if (!isAllowedCommandPath(path, allowed))
            continue;
        auto snapshot = setupEntrySnapshot(path, access.fileSystem);
        const bool current = isCurrentCommandLink(snapshot, expectedCommandURL);
        const bool isSafe = safe.contains(path);
        // Under the application's name anything but setup's own link is someone else's: the application
        // of another tree, say.
        const bool isEarlierName = std::filesystem::path(path).filename() == earlierCommandName;
        entries.push_back({ .path = std::move(path),
            .snapshot = std::move(snapshot),
            .isRemovable = isSafe && current,
            .isBeyondSetup = (!isSafe || isEarlierName) && !current });
    }
    sortByPath(entries);
    return entries;
}

// Whether any of the files setup writes at one path, tried in order, proves what stands there its own.
bool provesOwnershipOfAny(const std::vector<const SkillFileInstallation*>& variants, const SetupEntrySnapshot& snapshot,
    const std::filesystem::path& trustedSkillRoot, const SetupFileAccess& access)
{
    // Only a regular file can prove anything; nothing else need be read or looked up.
    if (!std::holds_alternative<SetupEntrySnapshot::Regular>(snapshot.value))
        return false;
    return std::ranges::any_of(variants, [&](const SkillFileInstallation* variant) {
        return provesSetupOwnership(classifySkillFile(*variant, snapshot, ::getuid(), trustedSkillRoot, access));
    });
}

std::vector<RemovalEntry> skillRemovalEntries(const std::vector<std::vector<SkillFileInstallation>>& skillFileVariants,
    const std::filesystem::path& trustedSkillRoot, const SetupFileAccess& access)
{
    std::map<std::string, std::vector<const SkillFileInstallation*>> variantsByPath;
    for (const auto& variants : skillFileVariants) {
        for (const auto& variant : variants)
            variantsByPath[standardizedFilePath(variant.url.native())].push_back(&variant);
    }
    std::vector<RemovalEntry> entries;
    entries.reserve(variantsByPath.size());
    for (const auto& [path, variants] : variantsByPath) {
        auto snapshot = setupEntrySnapshot(path, access.fileSystem);
        const bool removable = provesOwnershipOfAny(variants, snapshot, trustedSkillRoot, access);
        entries.push_back({ .path = path, .snapshot = std::move(snapshot), .isRemovable = removable });
    }
    sortByPath(entries);
    return entries;
}

bool isPreserved(const RemovalEntry& entry)
{
    return entry.isPreserved();
}

void appendDisplayPaths(std::vector<std::string>& paths, const std::vector<RemovalEntry>& entries, bool (*included)(const RemovalEntry&))
{
    for (const auto& entry : entries) {
        if (included(entry))
            paths.push_back(Paths::abbreviatedWithTilde(entry.path));
    }
}

}

bool RemovalPrompt::hasSetupResidue() const
{
    const auto present = [](const RemovalEntry& entry) { return entry.isSetupResidue(); };
    return std::ranges::any_of(confirmationToken.commands, present) || std::ranges::any_of(confirmationToken.skills, present);
}

RemovalPrompt removalPrompt(const InstallEnvironment& environment)
{
    const auto payload = bundledPayload(false, environment.places, environment.access);
    const auto& access = environment.access;
    const auto candidates = environment.commandDirectories.inOrder();
    std::vector<std::filesystem::path> commandURLs;
    // A folder that is the tree's own bin/ offers the tree's program itself, which is never removed: it
    // is no entry of the prompt, but the agents' entries and the files bound to it are.
    for (const auto& directory : candidates)
        commandURLs.emplace_back(standardizedFilePath(commandURLIn(directory, payload).native()));
    // The links earlier set-ups named after the application, with the files they wrote for them: an
    // older set-up is removed as wholly as a current one.
    for (auto& url : earlierCommandLinkURLs(candidates, payload))
        commandURLs.push_back(std::move(url));
    const std::filesystem::path home = Paths::homeDirectory() / "";
    const auto userCommandDirectory = standardizedFilePath((home / ".local" / "bin" / "").native());
    std::vector<std::filesystem::path> safeCommandURLs;
    std::vector<std::vector<SkillFileInstallation>> skillFileVariants;
    for (const auto& url : commandURLs) {
        if (isSafeCommandDirectory(url.parent_path(), userCommandDirectory, home, access))
            safeCommandURLs.push_back(url);
        skillFileVariants.push_back(removalSkillFileVariants(payload, url, access));
    }
    return removalPrompt(commandURLs, safeCommandURLs, payload.commandURL, skillFileVariants, home, candidates, access);
}

RemovalPrompt removalPrompt(const std::vector<std::filesystem::path>& commandURLs, const std::vector<std::filesystem::path>& safeCommandURLs,
    const std::filesystem::path& expectedCommandURL, const std::vector<std::vector<SkillFileInstallation>>& skillFileVariants,
    const std::filesystem::path& trustedSkillRoot, const std::vector<std::filesystem::path>& allowedCommandDirectories, const SetupFileAccess& access)
{
    auto commands = commandRemovalEntries(commandURLs, standardizedPathSet(allowedCommandDirectories), standardizedPathSet(safeCommandURLs),
        expectedCommandURL, access);
    auto skills = skillRemovalEntries(skillFileVariants, trustedSkillRoot, access);
    // The link stays while any file it serves stays: removing it would strand instructions that name it.
    if (std::ranges::any_of(skills, isPreserved)) {
        for (auto& command : commands)
            command.isRemovable = false;
    }
    RemovalPrompt prompt;
    for (const auto& url : safeCommandURLs)
        prompt.expectedCommandURLs.emplace_back(standardizedFilePath(url.native()));
    const auto removable = [](const RemovalEntry& entry) { return entry.isRemovable; };
    appendDisplayPaths(prompt.commandPaths, commands, removable);
    appendDisplayPaths(prompt.skillPaths, skills, removable);
    appendDisplayPaths(prompt.preservedPaths, commands, isPreserved);
    appendDisplayPaths(prompt.preservedPaths, skills, isPreserved);
    prompt.confirmationToken = { .commands = std::move(commands), .skills = std::move(skills) };
    return prompt;
}

bool removalStateMatches(const RemovalConfirmationToken& token, const std::filesystem::path& trustedSkillRoot, const SetupFileAccess& access)
{
    const auto isUnchanged = [&](const RemovalEntry& entry) {
        return entry.isBeyondSetup || setupEntrySnapshot(standardizedFilePath(entry.path), access.fileSystem) == entry.snapshot;
    };
    try {
        if (!std::ranges::all_of(token.commands, isUnchanged))
            return false;
        return std::ranges::all_of(token.skills, [&](const RemovalEntry& entry) {
            const std::filesystem::path path = standardizedFilePath(entry.path);
            if (entry.isRemovable && !canPrepareOwnerOnlyDirectoryChain(path.parent_path(), trustedSkillRoot, ::getuid(), access))
                return false;
            return isUnchanged(entry);
        });
    } catch (const std::exception&) {
        // Nothing an inventory could not answer is the state the user confirmed.
        return false;
    }
}

bool commandEntriesAreAllowed(const RemovalConfirmationToken& token, const std::vector<std::filesystem::path>& allowedCommandDirectories)
{
    const auto allowed = standardizedPathSet(allowedCommandDirectories);
    return std::ranges::all_of(
        token.commands, [&](const RemovalEntry& entry) { return isAllowedCommandPath(standardizedFilePath(entry.path), allowed); });
}

bool confirmedRemovalStateIsCurrent(const RemovalPrompt& prompt, const OperationLockLease& lease, const InstallEnvironment& environment)
{
    try {
        requireActiveOperationLock(lease);
        return commandEntriesAreAllowed(prompt.confirmationToken, environment.commandDirectories.inOrder())
            && removalStateMatches(prompt.confirmationToken, Paths::homeDirectory(), environment.access);
    } catch (const std::exception&) {
        // A lease that no longer holds the lock: nothing else is looked at.
        return false;
    }
}

}
