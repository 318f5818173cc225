#include "app/setup/AutomationSetupInstallerInstallPlan.h"

#include "app/setup/AutomationSetupInstallerEarlierCommandLinks.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerPayload.h"
#include "app/setup/AutomationSetupInstallerPluginPayload.h"
#include "app/setup/AutomationSetupInstallerReplacementToken.h"
#include "app/setup/AutomationSetupInstallerSkillClassification.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/storage/bundle/DistributionConfiguration.h"
#include "platform/fs/PathResolution.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

constexpr std::string_view skillPathSeparator = ", ";

std::string plannedDisplayPath(const std::filesystem::path& url)
{
    return Paths::abbreviatedWithTilde(url.native());
}

struct Judgement {
    std::vector<SkillInstallPlan> plans;
    // The display path of the first unsafe file, when there is one.
    std::optional<std::string> firstUnsafe;
};

Judgement judged(const std::vector<SkillFileInstallation>& files, const std::map<std::string, SetupEntrySnapshot>& snapshots,
    std::uint32_t userID, const std::filesystem::path& root, const SetupFileAccess& access)
{
    Judgement judgement;
    judgement.plans.reserve(files.size());
    for (const auto& file : files) {
        const auto found = snapshots.find(standardizedFilePath(file.url.native()));
        const auto state = found == snapshots.end() ? SkillState::unsafe : classifySkillFile(file, found->second, userID, root, access);
        if (state == SkillState::unsafe && !judgement.firstUnsafe)
            judgement.firstUnsafe = plannedDisplayPath(file.url);
        judgement.plans.push_back({ .url = file.url, .contents = file.contents, .state = state, .isExecutable = file.isExecutable });
    }
    return judgement;
}

void appendConflicting(std::optional<std::string>& text, const std::vector<SkillInstallPlan>& plans)
{
    for (const auto& plan : plans) {
        if (plan.state != SkillState::conflicting)
            continue;
        text = text ? *text + std::string(skillPathSeparator) + plannedDisplayPath(plan.url) : plannedDisplayPath(plan.url);
    }
}

std::optional<Summary> currentSummaryIn(const Payload& payload, const std::filesystem::path& directory, const InstallEnvironment& environment)
{
    const auto commandURL = commandURLIn(directory, payload);
    std::vector<SkillFileInstallation> skillFiles;
    try {
        skillFiles = pluginFileInstallations(commandURL);
    } catch (...) {
        // The payload does not bind to a command in this folder.
        return std::nullopt;
    }
    auto summary = currentSummary(payload, commandURL.parent_path(), skillFiles, installationURLs(obsoletePluginFiles(skillFiles, environment.access)),
        { pluginSkillURL() }, Paths::homeDirectory(), ::getuid(), environment);
    if (summary && isCommandProgramItself(commandURL, payload.commandURL))
        summary->applicationAtCommandPath = directory / applicationProgramName;
    return summary;
}

}

LinkState judgeLinkForRunningApplication(const SetupEntrySnapshot& snapshot, const std::filesystem::path& expectedTarget)
{
    return linkState(snapshot, expectedTarget);
}

InstallPlan installPlan(const std::filesystem::path& commandURL, const std::filesystem::path& expectedCommandURL,
    const std::vector<SkillFileInstallation>& skillFiles, const std::vector<SkillFileInstallation>& legacySkillFiles,
    const std::optional<std::filesystem::path>& trustedSkillRoot, std::uint32_t expectedOwnerUID, const std::function<void()>& afterObservation,
    const InstallEnvironment& environment)
{
    auto skillURLs = installationURLs(skillFiles);
    std::ranges::copy(installationURLs(legacySkillFiles), std::back_inserter(skillURLs));
    auto token = replacementConfirmationToken(commandURL, skillURLs, environment.access.fileSystem);
    if (afterObservation)
        afterObservation();

    auto link = isCommandProgramItself(commandURL, expectedCommandURL) ? commandProgramState(token.commandSnapshot)
                                                                       : environment.judgeLink(token.commandSnapshot, expectedCommandURL);
    if (link.kind == LinkState::Kind::occupied)
        throw Failure::commandPathOccupied(plannedDisplayPath(commandURL));

    std::map<std::string, SetupEntrySnapshot> snapshots;
    for (const auto& skill : token.skills)
        snapshots.emplace(skill.path, skill.snapshot);
    const auto root = trustedSkillRoot.value_or(Paths::homeDirectory());
    auto skills = judged(skillFiles, snapshots, expectedOwnerUID, root, environment.access);
    if (skills.firstUnsafe)
        throw Failure::unsafeSkillPath(*skills.firstUnsafe);
    auto legacySkills = judged(legacySkillFiles, snapshots, expectedOwnerUID, root, environment.access);
    if (legacySkills.firstUnsafe)
        throw Failure::legacySkillConflict(*legacySkills.firstUnsafe);

    ReplacementPrompt prompt;
    if (link.kind == LinkState::Kind::foreign) {
        prompt.commandFromApp = link.foreignDisplayName;
        prompt.commandToApp = DistributionConfiguration::displayName();
    }
    appendConflicting(prompt.skillPath, skills.plans);
    appendConflicting(prompt.skillPath, legacySkills.plans);
    prompt.confirmationToken = std::move(token);
    return { .link = std::move(link), .skills = std::move(skills.plans), .legacySkills = std::move(legacySkills.plans), .prompt = std::move(prompt) };
}

std::optional<Summary> currentSummary(const InstallEnvironment& environment)
{
    std::optional<Payload> payload;
    try {
        payload = bundledPayload(true, environment.places, environment.access);
    } catch (...) {
        // No payload at a stable location: nothing can be current.
        return std::nullopt;
    }
    // While an earlier link under the application's name stands, set-up has something left to do.
    if (earlierCommandLinkStands(*payload, environment))
        return std::nullopt;
    for (const auto& directory : environment.commandDirectories.inOrder()) {
        if (auto summary = currentSummaryIn(*payload, directory, environment))
            return summary;
    }
    return std::nullopt;
}

std::optional<Summary> currentSummary(const Payload& payload, const std::filesystem::path& directory, const std::vector<SkillFileInstallation>& skillFiles,
    const std::vector<std::filesystem::path>& legacySkillURLs, const std::vector<std::filesystem::path>& reportedSkillURLs,
    const std::filesystem::path& trustedSkillRoot, std::uint32_t expectedOwnerUID, const InstallEnvironment& environment)
{
    const auto& access = environment.access;
    try {
        openValidatedSetupDirectory(directory, expectedOwnerUID, access);
        // The folder that holds the tree's command program offers that program itself; any other, the link.
        const bool holdsProgram = standardizedFilePath(directory.native()) == standardizedFilePath(payload.commandURL.parent_path().native());
        const auto commandURL = holdsProgram ? payload.commandURL : directory / commandName;
        const auto snapshot = setupEntrySnapshot(commandURL, access.fileSystem);
        const auto link = isCommandProgramItself(commandURL, payload.commandURL) ? commandProgramState(snapshot)
                                                                                 : environment.judgeLink(snapshot, payload.commandURL);
        if (link != LinkState::current())
            return std::nullopt;
        const bool commandIsOnPath = isOnLoginPath(directory, environment.loginPath);
        for (const auto& file : skillFiles) {
            if (classifySkillFile(file, setupEntrySnapshot(file.url, access.fileSystem), expectedOwnerUID, trustedSkillRoot, access)
                != SkillState::current)
                return std::nullopt;
        }
        for (const auto& url : legacySkillURLs) {
            if (!setupEntrySnapshot(url, access.fileSystem).isMissing())
                return std::nullopt;
        }
        return Summary { .commandURL = commandURL,
            .commandIsOnPath = commandIsOnPath,
            .skillURLs = reportedSkillURLs,
            .preservedSkillURLs = {},
            .wasAlreadySetUp = true };
    } catch (...) {
        // Any doubt about the folder or an entry: this folder holds no complete setup.
        return std::nullopt;
    }
}

}
