#include "app/setup/AutomationSetupInstallerCommandLink.h"

#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerSkillClassification.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/SetupStage.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/fs/PathExtension.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <fcntl.h>
#include <unistd.h>

namespace kestrovane::AutomationSetupInstaller {

namespace {

constexpr std::string_view commandStagePrefix = ".kestrovane-setup-";
constexpr std::string_view destinationChangedText = "command destination changed during setup";
constexpr std::string_view unverifiedCommandLinkText = "could not verify staged command link";
constexpr std::string_view appBundleExtension = "app";

// What the command path's snapshot settles without asking whose application the link leads into:
// nothing for a link of setup's form that leads anywhere but to the expected target.
std::optional<LinkState> stateBeforeTargetOwner(const SetupEntrySnapshot& snapshot, const std::filesystem::path& expectedTarget)
{
    if (snapshot.isMissing())
        return LinkState::missing();
    const auto* link = std::get_if<SetupEntrySnapshot::SymbolicLink>(&snapshot.value);
    if (!link)
        return LinkState::occupied();
    const auto& identity = link->identity;
    if (!identity.isSymbolicLink() || identity.ownerUID != ::getuid() || identity.linkCount != 1
        || (identity.mode & 07777) != commandLinkPermissionBits)
        return LinkState::occupied();
    if (link->resolvedTargetPath == symlinkResolvedFilePath(expectedTarget.native()))
        return LinkState::current();
    return std::nullopt;
}

void revalidateOrStateChanged(const ValidatedSetupDirectory& directory)
{
    try {
        directory.revalidate();
    } catch (const Error&) {
        throw SetupMutationError::stateChanged();
    }
}

// Whether nothing at all is at the path, a final link included; any doubt counts as something.
bool isAbsent(const std::filesystem::path& url, FileSystem& fileSystem)
{
    std::optional<FileStatus> status;
    return errorNumberOf([&] { status = fileSystem.statusAtIfPresent(AT_FDCWD, entryPath(url)); }) == 0 && !status;
}

}

bool runningApplicationSignatureMatches(const std::filesystem::path& bundle, std::string_view bundleIdentifier)
{
    return AutomationPeerAuthorizer::staticBundleMatchesRunningApplication(bundle, bundleIdentifier);
}

RunningApplicationEdition RunningApplicationEdition::main()
{
    return { .bundleIdentifier = BundleInfoDictionary::main().string(BundleInfoDictionary::identifierKey),
        .channel = DistributionConfiguration::channel() };
}

LinkState linkState(const SetupEntrySnapshot& snapshot, const std::filesystem::path& expectedTarget,
    const BundleSignatureCheck& bundleSignatureMatches, const RunningApplicationEdition& running)
{
    if (const auto settled = stateBeforeTargetOwner(snapshot, expectedTarget))
        return *settled;
    const auto& link = std::get<SetupEntrySnapshot::SymbolicLink>(snapshot.value);
    const auto target = kestrovaneTarget(link.resolvedTargetPath, bundleSignatureMatches, running);
    if (!target)
        return LinkState::occupied();
    if (target->kind == KestrovaneTarget::Kind::sameApplication)
        return LinkState::stale();
    return LinkState::foreign(target->displayName);
}

bool isCommandProgramItself(const std::filesystem::path& commandURL, const std::filesystem::path& expectedTarget)
{
    return standardizedFilePath(commandURL.native()) == standardizedFilePath(expectedTarget.native());
}

LinkState commandProgramState(const SetupEntrySnapshot& snapshot)
{
    return std::holds_alternative<SetupEntrySnapshot::Regular>(snapshot.value) ? LinkState::current() : LinkState::occupied();
}

bool isCurrentCommandLink(const SetupEntrySnapshot& snapshot, const std::filesystem::path& expectedTarget)
{
    return stateBeforeTargetOwner(snapshot, expectedTarget) == LinkState::current();
}

std::optional<KestrovaneTarget> kestrovaneTarget(std::string_view resolvedTargetPath, const BundleSignatureCheck& bundleSignatureMatches,
    const RunningApplicationEdition& running)
{
    const auto bundleURL = enclosingInstallTree(resolvedTargetPath);
    if (!bundleURL)
        return std::nullopt;
    const auto bundle = BundleInfoDictionary::read(BundleInfoDictionary::file(*bundleURL));
    const auto channelValue = bundle.string(BundleInfoDictionary::distributionChannelKey);
    const auto identifier = bundle.string(BundleInfoDictionary::identifierKey);
    if (!channelValue || !identifier || !running.bundleIdentifier)
        return std::nullopt;
    if (DistributionConfiguration::channelNamed(*channelValue) == running.channel && *identifier == *running.bundleIdentifier) {
        if (bundleSignatureMatches(*bundleURL, *identifier))
            return KestrovaneTarget { .kind = KestrovaneTarget::Kind::sameApplication };
        return std::nullopt;
    }
    return KestrovaneTarget { .kind = KestrovaneTarget::Kind::otherApplication, .displayName = displayName(bundle, *bundleURL) };
}

std::optional<std::filesystem::path> enclosingInstallTree(std::string_view resolvedPath)
{
    if (!resolvedPath.starts_with('/'))
        return std::nullopt;
    const std::filesystem::path standardized = standardizedFilePath(resolvedPath);
    const auto resources = standardized.parent_path();
    if (standardized.filename() == commandProgramName && resources.filename() == "kestrovane" && resources.parent_path().filename() == "share"
        && resources.parent_path().parent_path().has_filename())
        return resources.parent_path().parent_path();
    for (std::filesystem::path url = standardized; url.has_filename(); url = url.parent_path()) {
        if (splitPathExtension(url.filename().native()).extension == appBundleExtension)
            return url;
    }
    return std::nullopt;
}

std::string displayName(const BundleInfoDictionary& bundle, const std::filesystem::path& fallbackAppURL)
{
    if (auto declared = DistributionConfiguration::declaredDisplayName(bundle))
        return *declared;
    const std::filesystem::path folder = standardizedFilePath(fallbackAppURL.native());
    return std::string(splitPathExtension(folder.filename().native()).stem);
}

void linkCommand(const ValidatedSetupDirectory& directory, const std::filesystem::path& commandURL, const std::filesystem::path& targetURL,
    const SetupEntrySnapshot& expectedSnapshot)
{
    const std::filesystem::path command = standardizedFilePath(commandURL.native());
    if (command.parent_path().native() != standardizedFilePath(directory.url().native()) || command.filename() != commandName)
        throw Failure::writeFailed(std::string(destinationChangedText));
    const std::string name(commandName);
    revalidateOrStateChanged(directory);
    // Linux links always carry commandLinkPermissionBits and no call changes them: there is no mode
    // to set, and the verified link has them.
    SetupStage stage(directory, commandStagePrefix);
    stage.createLink(targetURL.native());
    stage.verify(unverifiedCommandLinkText);
    revalidateOrStateChanged(directory);
    if (setupEntrySnapshot(directory, name) != expectedSnapshot)
        throw SetupMutationError::stateChanged();
    stage.publish(name, expectedSnapshot);
}

void commitCommandAtTransactionEnd(const ValidatedSetupDirectory& in, const CommandCommit& commit)
{
    const auto access = in.access();
    const auto root = commit.trustedSkillRoot.value_or(Paths::homeDirectory());
    for (const auto& file : commit.skillFiles) {
        const auto snapshot = setupEntrySnapshot(file.url, access.fileSystem);
        if (classifySkillFile(file, snapshot, commit.expectedOwnerUID, root, access) != SkillState::current)
            throw SetupMutationError::stateChanged();
    }
    for (const auto& url : commit.requiredMissingSkillURLs) {
        if (!isAbsent(url, access.fileSystem))
            throw SetupMutationError::stateChanged();
    }
    const auto snapshot = setupEntrySnapshot(commit.commandURL, access.fileSystem);
    if (isCommandProgramItself(commit.commandURL, commit.target)) {
        // Nothing to publish: the tree's own program, which must still be one.
        if (commandProgramState(snapshot) != LinkState::current())
            throw SetupMutationError::stateChanged();
    } else if (commit.shouldReplaceCommand) {
        if (snapshot != commit.expectedCommandSnapshot)
            throw SetupMutationError::stateChanged();
        linkCommand(in, commit.commandURL, commit.target, commit.expectedCommandSnapshot);
    } else if (!isCurrentCommandLink(snapshot, commit.target)) {
        throw SetupMutationError::stateChanged();
    }
}

}
