#include "app/setup/AutomationSetupInstallerEarlierCommandLinks.h"

#include "app/setup/AutomationSetupInstallerPayload.h"
#include "app/setup/AutomationSetupInstallerPublication.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/LinkState.h"
#include "app/setup/ValidatedSetupDirectory.h"
#include "platform/fs/PathResolution.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

// The snapshot of the path; a missing one for a path that cannot be looked at, which is never ours.
SetupEntrySnapshot snapshotOrMissing(const std::filesystem::path& url, const SetupFileAccess& access)
{
    try {
        return setupEntrySnapshot(url, access.fileSystem);
    } catch (const std::exception&) {
        return SetupEntrySnapshot { SetupEntrySnapshot::Missing {} };
    }
}

}

std::vector<std::filesystem::path> earlierCommandLinkURLs(const std::vector<std::filesystem::path>& candidates, const Payload& payload)
{
    std::vector<std::filesystem::path> urls;
    for (const auto& directory : candidates) {
        // commandURLIn gives the tree's own program only for the tree's own bin/.
        if (commandURLIn(directory, payload) == payload.commandURL)
            continue;
        urls.push_back(std::filesystem::path(standardizedFilePath(directory.native())) / earlierCommandName);
    }
    return urls;
}

bool isEarlierCommandLinkOfOurs(const SetupEntrySnapshot& snapshot, const Payload& payload, const CommandLinkJudge& judgeLink)
{
    const auto kind = judgeLink(snapshot, payload.commandURL).kind;
    return kind == LinkState::Kind::current || kind == LinkState::Kind::stale;
}

bool earlierCommandLinkStands(const Payload& payload, const InstallEnvironment& environment)
{
    const auto urls = earlierCommandLinkURLs(environment.commandDirectories.inOrder(), payload);
    return std::ranges::any_of(urls, [&](const std::filesystem::path& url) {
        return isEarlierCommandLinkOfOurs(snapshotOrMissing(url, environment.access), payload, environment.judgeLink);
    });
}

std::vector<std::filesystem::path> retireEarlierCommandLinks(const Payload& payload, const InstallEnvironment& environment)
{
    std::vector<std::filesystem::path> staying;
    for (const auto& url : earlierCommandLinkURLs(environment.commandDirectories.inOrder(), payload)) {
        const auto snapshot = snapshotOrMissing(url, environment.access);
        if (!isEarlierCommandLinkOfOurs(snapshot, payload, environment.judgeLink))
            continue;
        try {
            const auto directory = openValidatedSetupDirectory(url.parent_path(), ::getuid(), environment.access);
            const auto removed = removeEntryIfMatchingReportingRecovery(directory, url.filename().native(), snapshot);
            if (std::holds_alternative<ConditionalEntryRemovalResult::Removed>(removed.value))
                continue;
        } catch (const std::exception&) {
            // A folder that no longer opens for the user is not setup's to change.
        }
        staying.push_back(url);
    }
    return staying;
}

}
