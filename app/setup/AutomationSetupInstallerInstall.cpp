#include "app/setup/AutomationSetupInstallerInstall.h"

#include "app/setup/AutomationSetupInstallerEarlierCommandLinks.h"

#include "app/setup/AutomationSetupInstallerCreatedFolders.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerInstallPlan.h"
#include "app/setup/AutomationSetupInstallerLegacySkills.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerPayload.h"
#include "app/setup/AutomationSetupInstallerPluginPayload.h"
#include "app/setup/AutomationSetupInstallerReplacementToken.h"
#include "app/setup/AutomationSetupInstallerSkillLedger.h"
#include "app/setup/AutomationSetupInstallerSkillRollback.h"
#include "app/setup/AutomationSetupInstallerSkillWrites.h"
#include "platform/error/ErrorCaseName.h"
#include "platform/fs/PathResolution.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrovane::AutomationSetupInstaller {

namespace {

// The lock is tried once: the install runs on the caller's thread, the main one in the settings, which
// must never wait for another setup to finish.
constexpr double lockAcquisitionTimeout = 0;
constexpr double lockRetryInterval = 0.005;

constexpr std::string_view missingSetupIdentityText = "missing setup identity for ";
constexpr std::string_view missingLegacySetupIdentityText = "missing legacy setup identity for ";
constexpr std::string_view stateChangedRollbackFailedText = "setup state changed; rollback failed: ";
constexpr std::string_view rollbackFailedText = "; setup rollback failed: ";

// What one install works from, observed afresh for every attempt.
struct PreparedInstall {
    Payload payload;
    // The folder of the command: the command folder chosen, or the tree's own resources folder where
    // the command is the tree's program itself.
    std::filesystem::path directory;
    // The folder and `kestrovane`.
    std::filesystem::path commandURL;
    std::vector<SkillFileInstallation> skillFiles;
    // The files of earlier payloads, to be removed.
    std::vector<SkillFileInstallation> legacySkillFiles;
    bool commandIsOnPath = false;
    std::optional<std::filesystem::path> applicationAtCommandPath;
    InstallPlan plan;
};

InstallPlan planOf(const PreparedInstall& prepared, const InstallEnvironment& environment)
{
    return installPlan(prepared.commandURL, prepared.payload.commandURL, prepared.skillFiles, prepared.legacySkillFiles, std::nullopt, ::getuid(),
        {}, environment);
}

PreparedInstall prepareInstall(const InstallEnvironment& environment)
{
    PreparedInstall prepared { .payload = bundledPayload(true, environment.places, environment.access) };
    // Setup proves the plugin's files its own by the owner-only folders from the home folder down to them
    // and by its record in the home folder: a support folder elsewhere offers neither.
    if (!Paths::relativeToHome(Paths::supportDirectory()))
        throw Failure::dataFolderOutsideHome(Paths::abbreviatedWithTilde(Paths::supportDirectory().native()));
    const auto folder = commandDirectoryForInstall(environment.commandDirectories, environment.access);
    prepared.commandURL = commandURLIn(folder, prepared.payload);
    prepared.directory = prepared.commandURL.parent_path();
    if (isCommandProgramItself(prepared.commandURL, prepared.payload.commandURL))
        prepared.applicationAtCommandPath = folder / applicationProgramName;
    prepared.skillFiles = pluginFileInstallations(prepared.commandURL);
    prepared.legacySkillFiles = obsoletePluginFiles(prepared.skillFiles, environment.access);
    prepared.commandIsOnPath = isOnLoginPath(prepared.directory, environment.loginPath);
    prepared.plan = planOf(prepared, environment);
    return prepared;
}

void authorizePreparedInstall(const PreparedInstall& prepared, const std::optional<ReplacementPrompt>& confirming)
{
    const auto& prompt = prepared.plan.prompt;
    if (!prompt.asksForConfirmation() || confirming == prompt)
        return;
    throw Failure::needsReplacementConfirmation(prompt);
}

// The snapshot the confirmation token holds for the file.
class ExpectedSnapshots {
public:
    explicit ExpectedSnapshots(const ReplacementConfirmationToken& token)
    {
        for (const auto& skill : token.skills)
            m_snapshots.emplace(skill.path, skill.snapshot);
    }

    // Throws Failure::writeFailed with the text and the file's display path when the token holds none.
    const SetupEntrySnapshot& of(const std::filesystem::path& url, std::string_view missingText) const
    {
        const auto found = m_snapshots.find(standardizedFilePath(url.native()));
        if (found == m_snapshots.end())
            throw Failure::writeFailed(std::string(missingText) + Paths::abbreviatedWithTilde(url.native()));
        return found->second;
    }

private:
    std::map<std::string, SetupEntrySnapshot> m_snapshots;
};

bool isSetUpAlready(const InstallPlan& plan)
{
    const auto allIn = [](const std::vector<SkillInstallPlan>& plans, SkillState state) {
        return std::ranges::all_of(plans, [state](const auto& skill) { return skill.state == state; });
    };
    return plan.link.kind == LinkState::Kind::current && allIn(plan.skills, SkillState::current) && allIn(plan.legacySkills, SkillState::missing);
}

// After someone else changed an entry during the commit, the user is asked again about the state that
// exists now, even when that state alone would need no confirmation.
Failure renewedConfirmation(const PreparedInstall& prepared, const InstallEnvironment& environment)
{
    auto renewed = planOf(prepared, environment).prompt;
    if (renewed.asksForConfirmation())
        return Failure::needsReplacementConfirmation(std::move(renewed));
    auto prompt = prepared.plan.prompt;
    prompt.confirmationToken = std::move(renewed.confirmationToken);
    return Failure::needsReplacementConfirmation(std::move(prompt));
}

// The entries one commit changes, from the plan: the payload files not current yet and the earlier files
// still there, and both together, in plan order.
struct CommitLists {
    std::vector<const SkillInstallPlan*> toWrite;
    std::vector<const SkillInstallPlan*> toRemove;
    std::vector<const SkillInstallPlan*> allTouched;

    explicit CommitLists(const InstallPlan& plan)
    {
        for (const auto& skill : plan.skills) {
            if (skill.state != SkillState::current)
                toWrite.push_back(&skill);
        }
        for (const auto& skill : plan.legacySkills) {
            if (skill.state != SkillState::missing)
                toRemove.push_back(&skill);
        }
        allTouched = toWrite;
        allTouched.insert(allTouched.end(), toRemove.begin(), toRemove.end());
    }
};

std::vector<SkillBackup> backupsOf(const CommitLists& lists, const ExpectedSnapshots& expected, const SetupFileAccess& access)
{
    std::vector<SkillBackup> backups;
    backups.reserve(lists.allTouched.size());
    for (const auto* skill : lists.allTouched)
        backups.push_back(skillBackup(skill->url, expected.of(skill->url, missingSetupIdentityText), std::nullopt, access));
    return backups;
}

// Copies of the entries the user agreed to have replaced, kept beside them.
std::vector<std::filesystem::path> preservedCopiesOf(const CommitLists& lists, const std::vector<SkillBackup>& backups, const ExpectedSnapshots& expected,
    const SetupFileAccess& access)
{
    std::vector<std::filesystem::path> preserved;
    for (std::size_t index = 0; index < lists.allTouched.size(); ++index) {
        const auto& url = lists.allTouched[index]->url;
        if (lists.allTouched[index]->state == SkillState::conflicting)
            preserved.push_back(preserveSkillBackup(backups[index], expected.of(url, missingSetupIdentityText), std::nullopt, access));
    }
    return preserved;
}

// Writes the payload files, then removes the earlier ones, each only while the lease holds, adding every
// change that finished to `completed` for a rollback.
void changeFiles(const CommitLists& lists, const std::vector<SkillBackup>& backups, const ExpectedSnapshots& expected, const OperationLockLease& lease,
    const SetupFileAccess& access, std::vector<CompletedSkillWrite>& completed)
{
    for (std::size_t index = 0; index < lists.toWrite.size(); ++index) {
        const auto& skill = *lists.toWrite[index];
        requireActiveOperationLock(lease);
        const auto& expecting = expected.of(skill.url, missingSetupIdentityText);
        // Checks the file against the confirmed snapshot before it prepares the file's folder and writes.
        auto written = writeSkillFile(skill.contents, skill.url, expecting, skill.isExecutable, std::nullopt, access);
        completed.push_back({ .backup = backups[index], .installedSnapshot = std::move(written) });
    }
    for (std::size_t index = 0; index < lists.toRemove.size(); ++index) {
        const auto& skill = *lists.toRemove[index];
        requireActiveOperationLock(lease);
        auto removed = removeLegacyCodexSkillFile(skill.url, expected.of(skill.url, missingLegacySetupIdentityText), std::nullopt, {}, access);
        completed.push_back({ .backup = backups[lists.toWrite.size() + index], .installedSnapshot = std::move(removed) });
    }
}

CommandCommit commandCommitOf(const PreparedInstall& prepared)
{
    return { .commandURL = prepared.commandURL,
        .target = prepared.payload.commandURL,
        .expectedCommandSnapshot = prepared.plan.prompt.confirmationToken.commandSnapshot,
        .shouldReplaceCommand = prepared.plan.link.kind != LinkState::Kind::current,
        .skillFiles = prepared.skillFiles,
        .requiredMissingSkillURLs = installationURLs(prepared.legacySkillFiles),
        .trustedSkillRoot = std::nullopt,
        .expectedOwnerUID = ::getuid() };
}

Summary commitPreparedInstall(const PreparedInstall& prepared, const OperationLockLease& lease, const InstallEnvironment& environment)
{
    requireActiveOperationLock(lease);
    const auto& token = prepared.plan.prompt.confirmationToken;
    const auto& access = environment.access;
    const CommitLists lists(prepared.plan);
    const ExpectedSnapshots expected(token);
    const auto ensureUnchanged = [&] { ensureReplacementStateMatches(token, access.fileSystem); };

    std::vector<std::filesystem::path> preserved;
    std::vector<CompletedSkillWrite> completed;
    // The folders this commit makes are noted for Remove whichever way it ends: a rollback leaves them.
    const auto home = Paths::homeDirectory();
    auto setupFiles = installationURLs(prepared.skillFiles);
    setupFiles.push_back(skillOwnershipLedgerURL(home));
    const auto missingFolders = foldersAnInstallMayCreate(setupFiles, prepared.directory, home, access.fileSystem);
    struct NoteCreatedFolders {
        const std::set<std::filesystem::path>& missing;
        const std::filesystem::path& home;
        FileSystem& fileSystem;
        ~NoteCreatedFolders() { recordCreatedFolders(missing, home, fileSystem); }
    } noteCreatedFolders { missingFolders, home, access.fileSystem };
    try {
        ensureUnchanged();
        // Before any file is written, so that a crash midway still leaves every file setup wrote as its own.
        recordInstalledSkillDigests(prepared.skillFiles, Paths::homeDirectory(), access);
        ensureUnchanged();
        const auto backups = backupsOf(lists, expected, access);
        ensureUnchanged();
        preserved = preservedCopiesOf(lists, backups, expected, access);
        ensureUnchanged();
        const auto commandDirectory = prepareCommandDirectoryForWriting(prepared.directory, environment.commandDirectories, access);
        requireActiveOperationLock(lease);
        ensureUnchanged();
        changeFiles(lists, backups, expected, lease, access, completed);
        requireActiveOperationLock(lease);
        // The link changes last, once every file it serves is in place.
        commitCommandAtTransactionEnd(commandDirectory, commandCommitOf(prepared));
    } catch (const SetupMutationError&) {
        if (const auto problems = rollbackSkills(completed, std::nullopt, {}, access))
            throw Failure::writeFailed(std::string(stateChangedRollbackFailedText) + *problems);
        throw renewedConfirmation(prepared, environment);
    } catch (...) {
        const auto failure = std::current_exception();
        if (const auto problems = rollbackSkills(completed, std::nullopt, {}, access))
            throw Failure::writeFailed(plainDescription(failure) + std::string(rollbackFailedText) + *problems);
        throw;
    }
    // Once the agents' command is in place: a link an earlier set-up named after the application goes, so
    // that `kestrovane` starts the application again. One that cannot go now is looked at again by the
    // next set-up (the summary is not current while it stands) and by Remove.
    retireEarlierCommandLinks(prepared.payload, environment);
    return { .commandURL = prepared.commandURL,
        .commandIsOnPath = prepared.commandIsOnPath,
        .skillURLs = { pluginSkillURL() },
        .preservedSkillURLs = std::move(preserved),
        .wasAlreadySetUp = isSetUpAlready(prepared.plan),
        .applicationAtCommandPath = prepared.applicationAtCommandPath };
}

}

LockedInstall installRetainingOperationLock(const std::optional<ReplacementPrompt>& confirming, const InstallEnvironment& environment)
{
    authorizePreparedInstall(prepareInstall(environment), confirming);
    std::shared_ptr<OperationLockLease> lease;
    try {
        lease = acquireOperationLock(std::nullopt, lockAcquisitionTimeout, lockRetryInterval, environment.access);
    } catch (const OperationLockFailure& failure) {
        throw Failure::operationLock(failure);
    }
    try {
        // Judged again against what is there while no other setup can change it.
        const auto prepared = prepareInstall(environment);
        authorizePreparedInstall(prepared, confirming);
        auto summary = commitPreparedInstall(prepared, *lease, environment);
        return { .summary = std::move(summary), .operationLock = std::move(lease) };
    } catch (const OperationLockFailure& failure) {
        lease->release();
        throw Failure::operationLock(failure);
    } catch (...) {
        lease->release();
        throw;
    }
}

}
