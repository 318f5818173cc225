#pragma once

#include "app/setup/InstallEnvironment.h"
#include "app/setup/OperationLockLease.h"
#include "app/setup/RemovalPrompt.h"
#include "app/setup/SetupFileAccess.h"
#include "app/setup/SkillFileInstallation.h"

#include <filesystem>
#include <vector>

// The inventory taken before the setup is removed: every command link and every file an earlier setup
// may have left, each proven setup's own (removable) or not (preserved), recorded in a token that the
// removal checks again under the setup operation lock. Nothing here changes anything on disk.
namespace kestrovane::AutomationSetupInstaller {

// The prompt for the running application's payload (no stable location required), the environment's
// command folder candidates and the home folder: a link `kestrovane` in each candidate (the tree's
// own command program for a candidate that is the tree's bin/, never an entry itself: it is the
// tree's, and only the agents' entries and the files bound to it go), and for each of them the files
// setup would write for it there (the standalone skill folders, the earlier Codex
// folder's ".md" files, the plugin's files and the files of earlier plugin payloads). A candidate is a
// safe location when it is the home folder's ".local/bin" and its owner-only chain can be prepared
// (it may be missing yet), or when it opens validated for the user. Throws the failures of
// bundledPayload and pluginFileInstallations as they are.
RemovalPrompt removalPrompt(const InstallEnvironment& = {});

// The prompt over the given locations and files, below the trusted root (the home folder). Command
// entries are the links `kestrovane` directly in an allowed folder; one is removable when its location
// is safe and it is a current link to the expected command. Skill entries are the files' distinct
// paths; one is removable when any of the files at that path proves ownership (classifySkillFile:
// current, knownLegacy or knownInstalled), the first that does deciding. While any skill entry is
// present but not removable, no command entry is: the link stays as long as anything it serves does.
// Never fails: an entry that cannot be read is recorded as unreadable, and preserved.
RemovalPrompt removalPrompt(const std::vector<std::filesystem::path>& commandURLs, const std::vector<std::filesystem::path>& safeCommandURLs,
    const std::filesystem::path& expectedCommandURL, const std::vector<std::vector<SkillFileInstallation>>& skillFileVariants,
    const std::filesystem::path& trustedSkillRoot, const std::vector<std::filesystem::path>& allowedCommandDirectories, const SetupFileAccess& = {});

// Whether every entry is still exactly its recorded snapshot (times included), and every removable
// skill file's owner-only folder chain below the trusted root can still be prepared. Never throws.
bool removalStateMatches(const RemovalConfirmationToken&, const std::filesystem::path& trustedSkillRoot, const SetupFileAccess& = {});

// Whether every command entry of the token is a `kestrovane` directly in one of the folders, both
// standardized.
bool commandEntriesAreAllowed(const RemovalConfirmationToken&, const std::vector<std::filesystem::path>& allowedCommandDirectories);

// Whether a confirmed prompt may still be acted on: the lease is active (nothing else is looked at
// when it is not), every command entry is a `kestrovane` directly in one of the environment's command
// folder candidates, and removalStateMatches holds below the home folder. Never throws.
bool confirmedRemovalStateIsCurrent(const RemovalPrompt&, const OperationLockLease&, const InstallEnvironment& = {});

}
