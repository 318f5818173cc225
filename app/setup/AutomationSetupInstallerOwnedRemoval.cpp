#include "app/setup/AutomationSetupInstallerOwnedRemoval.h"

#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerPublication.h"
#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"
#include "app/setup/AutomationSetupInstallerCreatedFolders.h"
#include "app/setup/AutomationSetupInstallerSkillLedger.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/ValidatedSetupDirectory.h"
#include "app/setup/registration/AgentPluginMarketplace.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <ranges>
#include <string>
#include <unistd.h>
#include <variant>

namespace kestrovane::AutomationSetupInstaller {

namespace {

namespace fs = std::filesystem;
using RemovalEntry = RemovalConfirmationToken::Entry;
using URLList = std::vector<fs::path>;

// One entry under its hidden name, with the open folder it lies in, for as long as the removal runs.
struct QuarantinedRemovalEntry {
    ValidatedSetupDirectory directory;
    std::string originalName;
    std::string quarantineName;
    SetupEntrySnapshot snapshot;

    fs::path quarantineURL() const { return directory.url() / quarantineName; }
};

// Whether an entry was moved to its hidden name; when it was not, where an unexpected entry was left
// under that name, if one was.
struct QuarantineResult {
    struct Changed {
        std::optional<fs::path> recoveryURL;
    };
    std::variant<QuarantinedRemovalEntry, Changed> value;
};

// The removal stopped before anything was removed and needs no further step: the reason it stopped.
struct Stopped {
    RemovalSummary summary;
};

fs::path standardizedURL(const std::string& path)
{
    return standardizedFilePath(path);
}

URLList urlsOf(const std::vector<RemovalEntry>& entries, const std::function<bool(const RemovalEntry&)>& included)
{
    URLList urls;
    for (const auto& entry : entries) {
        if (included(entry))
            urls.push_back(standardizedURL(entry.path));
    }
    return urls;
}

const auto everyEntry = [](const RemovalEntry&) { return true; };
const auto removableEntry = [](const RemovalEntry& entry) { return entry.isRemovable; };
const auto preservedEntry = [](const RemovalEntry& entry) { return entry.isPreserved(); };

void append(URLList& to, const URLList& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// A removal that stopped before cleanup removed nothing and kept every entry of the token.
RemovalSummary earlyExitSummary(const RemovalPrompt& prompt, RemovalOutcome outcome, URLList recoveryURLs)
{
    const auto& token = prompt.confirmationToken;
    auto preserved = urlsOf(token.skills, everyEntry);
    append(preserved, urlsOf(token.commands, everyEntry));
    return { .outcome = std::move(outcome),
        .commandURLs = urlsOf(token.commands, everyEntry),
        .removedURLs = {},
        .preservedURLs = std::move(preserved),
        .recoveryURLs = std::move(recoveryURLs) };
}

// The recovery outcome of a removal that stopped before cleanup: stateChanged when everything went
// back, incomplete when something stayed where the user must look.
RemovalSummary recoverySummary(const RemovalPrompt& prompt, URLList recoveryURLs)
{
    auto outcome = recoveryURLs.empty() ? RemovalOutcome::stateChanged() : RemovalOutcome::incomplete();
    return earlyExitSummary(prompt, std::move(outcome), std::move(recoveryURLs));
}

// The lease is proven against the trusted root; a check that fails for a reason of its own still names
// the lock file there.
void requireLease(const OperationLockLease& lease, const fs::path& trustedSkillRoot)
{
    try {
        requireActiveOperationLock(lease, trustedSkillRoot);
    } catch (const OperationLockFailure&) {
        throw;
    } catch (const std::exception&) {
        throw OperationLockFailure::unsafe(Paths::abbreviatedWithTilde(operationLockURL(trustedSkillRoot).native()));
    }
}

void flush(const ValidatedSetupDirectory& directory)
{
    directory.fileSystem().sync(directory.descriptor());
}

QuarantineResult quarantineForRemoval(const fs::path& url, ValidatedSetupDirectory directory, const SetupEntrySnapshot& expected)
{
    directory.revalidate();
    const auto name = url.filename().native();
    if (setupEntrySnapshot(directory, name) != expected)
        return { QuarantineResult::Changed {} };
    auto quarantineName = hiddenSetupName(removalQuarantinePrefix);
    if (moveEntryExclusively(directory, name, quarantineName) != 0)
        return { QuarantineResult::Changed {} };
    if (expected.matchesAfterNamespaceRename(setupEntrySnapshot(directory, quarantineName))) {
        try {
            flush(directory);
            return { QuarantinedRemovalEntry { std::move(directory), name, std::move(quarantineName), expected } };
        } catch (const std::exception&) {
            // Not known to be on disk under its hidden name: it goes back like an entry that changed.
        }
    }
    if (moveEntryExclusively(directory, quarantineName, name) == 0)
        return { QuarantineResult::Changed {} };
    return { QuarantineResult::Changed { directory.url() / quarantineName } };
}

// Puts the entries back in reverse order, each only while it is still what was quarantined and its
// name is free; answers the hidden paths of those that stay.
URLList restoreQuarantinedEntries(const std::vector<QuarantinedRemovalEntry>& entries)
{
    URLList staying;
    for (const auto& entry : entries | std::views::reverse) {
        try {
            if (entry.snapshot.matchesAfterNamespaceRename(setupEntrySnapshot(entry.directory, entry.quarantineName))
                && setupEntrySnapshot(entry.directory, entry.originalName).isMissing()
                && moveEntryExclusively(entry.directory, entry.quarantineName, entry.originalName) == 0) {
                flush(entry.directory);
                continue;
            }
        } catch (const std::exception&) {
            // Put back, but not known to be on disk under its name: the user is told where to look.
        }
        staying.push_back(entry.quarantineURL());
    }
    return staying;
}

bool publicSkillsAreAbsent(const RemovalConfirmationToken& token, FileSystem& fileSystem)
{
    // An entry that cannot be examined is not missing: only a path nothing is at counts as absent.
    return std::ranges::all_of(
        token.skills, [&](const RemovalEntry& entry) { return setupEntrySnapshot(standardizedURL(entry.path), fileSystem).isMissing(); });
}

// Moves every removable entry of the list to its hidden name, appending each to the quarantined ones;
// before each move, the condition must hold. Answers why the removal stops, when it does, everything
// quarantined put back.
std::optional<Stopped> quarantineAll(const RemovalPrompt& prompt, const std::vector<RemovalEntry>& entries, const OperationLockLease& lease,
    const fs::path& trustedSkillRoot, const OwnedRemovalHooks& hooks, const SetupFileAccess& access,
    std::vector<QuarantinedRemovalEntry>& quarantined, const std::function<bool()>& mayQuarantine)
{
    for (const auto& entry : entries) {
        if (!entry.isRemovable)
            continue;
        const auto url = standardizedURL(entry.path);
        try {
            requireLease(lease, trustedSkillRoot);
            auto directory = openValidatedSetupDirectory(url.parent_path(), ::getuid(), access);
            if (!mayQuarantine())
                return Stopped { recoverySummary(prompt, restoreQuarantinedEntries(quarantined)) };
            if (hooks.beforeQuarantining)
                hooks.beforeQuarantining(url);
            auto result = quarantineForRemoval(url, std::move(directory), entry.snapshot);
            if (auto* changed = std::get_if<QuarantineResult::Changed>(&result.value)) {
                auto recovery = restoreQuarantinedEntries(quarantined);
                if (changed->recoveryURL)
                    recovery.push_back(*changed->recoveryURL);
                return Stopped { recoverySummary(prompt, std::move(recovery)) };
            }
            quarantined.push_back(std::get<QuarantinedRemovalEntry>(std::move(result.value)));
        } catch (const OperationLockFailure& failure) {
            return Stopped { operationLockRemovalSummary(prompt, failure, restoreQuarantinedEntries(quarantined)) };
        } catch (const std::exception&) {
            return Stopped { recoverySummary(prompt, restoreQuarantinedEntries(quarantined)) };
        }
    }
    return std::nullopt;
}


// The folders setup makes for nothing but its own files, outermost: the plugin's marketplace, the
// agent instruction folders and the ownership record's folder. Once setup's files are gone, whatever
// of them is left empty is setup's too.
URLList ownedFolderRoots(const fs::path& home)
{
    const fs::path root = standardizedFilePath(home.native());
    return { AgentPluginMarketplace::folder(root), root / ".claude" / "skills" / "kestrovane-automation",
        root / ".agents" / "skills" / "kestrovane-automation", root / skillOwnershipFolderName };
}

// Removes the emptied folders from each removed entry's folder up to its owned root, the root too. A
// folder that still holds anything stays, and so does every folder above it; rmdir takes nothing else.
void pruneEmptiedOwnedFolders(const URLList& removed, const fs::path& home, FileSystem& fileSystem)
{
    const auto roots = ownedFolderRoots(home);
    for (const auto& url : removed) {
        const fs::path entry = standardizedFilePath(url.native());
        const auto root = std::ranges::find_if(roots, [&](const fs::path& candidate) { return isSameOrDescendant(entry.native(), candidate.native()); });
        if (root == roots.end())
            continue;
        for (auto folder = entry.parent_path(); isSameOrDescendant(folder.native(), root->native()); folder = folder.parent_path()) {
            try {
                fileSystem.unlinkAt(AT_FDCWD, folder.native(), AT_REMOVEDIR);
            } catch (const PosixError&) {
                break;
            }
        }
    }
}
}

RemovalSummary operationLockRemovalSummary(const RemovalPrompt& prompt, const OperationLockFailure& failure, std::vector<fs::path> recoveryURLs)
{
    return earlyExitSummary(prompt, RemovalOutcome::operationLock(failure), std::move(recoveryURLs));
}

RemovalSummary stateChangedRemovalSummary(const RemovalPrompt& prompt)
{
    return earlyExitSummary(prompt, RemovalOutcome::stateChanged(), {});
}

RemovalSummary removeOwnedSetup(const RemovalPrompt& prompt, const OperationLockLease& lease, const fs::path& trustedSkillRoot,
    const std::vector<fs::path>& allowedCommandDirectories, const OwnedRemovalHooks& hooks, const SetupFileAccess& access)
{
    const auto& token = prompt.confirmationToken;
    try {
        requireLease(lease, trustedSkillRoot);
    } catch (const OperationLockFailure& failure) {
        return operationLockRemovalSummary(prompt, failure, {});
    }
    if (!commandEntriesAreAllowed(token, allowedCommandDirectories) || !removalStateMatches(token, trustedSkillRoot, access))
        return stateChangedRemovalSummary(prompt);

    std::vector<QuarantinedRemovalEntry> quarantined;
    auto& fileSystem = access.fileSystem;
    if (auto stopped = quarantineAll(prompt, token.skills, lease, trustedSkillRoot, hooks, access, quarantined, [] { return true; }))
        return std::move(stopped->summary);
    const auto skillsAbsent = [&] { return publicSkillsAreAbsent(token, fileSystem); };
    if (auto stopped = quarantineAll(prompt, token.commands, lease, trustedSkillRoot, hooks, access, quarantined, skillsAbsent))
        return std::move(stopped->summary);
    if (std::ranges::any_of(token.commands, removableEntry) && !skillsAbsent())
        return recoverySummary(prompt, restoreQuarantinedEntries(quarantined));

    // From here on removed entries are gone: a lost lease stops the rest, which goes back.
    URLList recovery;
    bool cleanupMetChange = false;
    for (const auto& entry : quarantined | std::views::reverse) {
        try {
            if (hooks.beforeCleaningQuarantine)
                hooks.beforeCleaningQuarantine(entry.quarantineURL());
            requireLease(lease, trustedSkillRoot);
        } catch (const std::exception&) {
            const auto failure = OperationLockFailure::unsafe(Paths::abbreviatedWithTilde(operationLockURL(trustedSkillRoot).native()));
            return operationLockRemovalSummary(prompt, failure, restoreQuarantinedEntries(quarantined));
        }
        const auto result = removeEntryIfMatchingReportingRecovery(entry.directory, entry.quarantineName, entry.snapshot,
            hooks.afterUnexpectedCleanupQuarantine);
        if (const auto* changed = std::get_if<ConditionalEntryRemovalResult::Changed>(&result.value)) {
            cleanupMetChange = true;
            if (changed->recoveryURL && std::ranges::find(recovery, *changed->recoveryURL) == recovery.end())
                recovery.push_back(*changed->recoveryURL);
        }
        try {
            flush(entry.directory);
        } catch (const std::exception&) {
            // The removal itself happened; a folder that cannot be flushed now is flushed by the system later.
        }
    }

    auto removed = urlsOf(token.skills, removableEntry);
    append(removed, urlsOf(token.commands, removableEntry));
    auto preserved = urlsOf(token.commands, preservedEntry);
    append(preserved, urlsOf(token.skills, preservedEntry));
    const bool needsRecovery = cleanupMetChange || !recovery.empty();
    auto outcome = RemovalOutcome::removed();
    if (!preserved.empty())
        outcome = needsRecovery ? RemovalOutcome::incomplete() : RemovalOutcome::preservedConflicts();
    else if (needsRecovery)
        outcome = RemovalOutcome::incomplete();
    else if (!removeSkillOwnershipLedgerIfOwned(trustedSkillRoot, access)) {
        recovery.push_back(skillOwnershipLedgerURL(trustedSkillRoot));
        outcome = RemovalOutcome::incomplete();
    }
    auto emptied = removed;
    emptied.push_back(skillOwnershipLedgerURL(trustedSkillRoot));
    pruneEmptiedOwnedFolders(emptied, trustedSkillRoot, fileSystem);
    // Then the folders setup made on the way to its files, where left empty; their record goes once
    // everything of setup's is gone, and stays for a later removal otherwise.
    removeCreatedFolders(trustedSkillRoot, outcome.kind() == RemovalOutcome::Kind::removed, fileSystem);
    return { .outcome = std::move(outcome),
        .commandURLs = urlsOf(token.commands, everyEntry),
        .removedURLs = std::move(removed),
        .preservedURLs = std::move(preserved),
        .recoveryURLs = std::move(recovery) };
}

}
