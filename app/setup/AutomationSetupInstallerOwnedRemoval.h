#pragma once

#include "app/setup/OperationLockFailure.h"
#include "app/setup/OperationLockLease.h"
#include "app/setup/RemovalPrompt.h"
#include "app/setup/RemovalSummary.h"
#include "app/setup/SetupFileAccess.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

// Removing exactly what a confirmed removal prompt marks removable, in two phases so that a failure
// half-way leaves everything recoverable: every removable entry is first moved to a hidden name in its
// own validated folder while it is still exactly what the user confirmed, and only once all of them
// are there is each removed while it is still unchanged. Anything that goes wrong before that puts every
// hidden entry back under its name. Runs on the caller's thread while it holds the setup operation lock.
namespace kestrovane::AutomationSetupInstaller {

// The hidden name of an entry on its way out: the prefix and a fresh upper-case UUID.
inline constexpr std::string_view removalQuarantinePrefix = ".kestrovane-remove-";

// Points at which a removal lets its caller act, each given the path concerned; none does anything
// unless given. What beforeQuarantining throws fails that quarantine step as a changed entry would.
struct OwnedRemovalHooks {
    using Hook = std::function<void(const std::filesystem::path&)>;

    // Before the entry at the path is moved to its hidden name.
    Hook beforeQuarantining = [](const std::filesystem::path&) {};
    // Before the hidden entry at the path is removed, ahead of that step's lease check.
    Hook beforeCleaningQuarantine = [](const std::filesystem::path&) {};
    // When cleanup found a hidden entry changed and could not put it back: where it now is.
    Hook afterUnexpectedCleanupQuarantine = [](const std::filesystem::path&) {};
};

// Removes the prompt's removable entries below the trusted root (the home folder) and, once the setup
// is entirely gone, the Skill ownership record. Command entries must be `kestrovane` directly in one of
// the allowed folders, and the token must still hold (removalStateMatches), or nothing is touched
// (stateChanged). The lease is proven before anything and before every move and removal. The command
// link is moved only while no skill path exists any more. Afterwards the folders setup made for its own
// files (the marketplace, the instruction folders, the record's folder) go where they are left empty,
// and so do the folders the installer's record of created entries names (removeCreatedFolders), the
// record itself once the outcome is removed.
// Never throws: every ending is a summary.
RemovalSummary removeOwnedSetup(const RemovalPrompt&, const OperationLockLease&, const std::filesystem::path& trustedSkillRoot,
    const std::vector<std::filesystem::path>& allowedCommandDirectories, const OwnedRemovalHooks& = {}, const SetupFileAccess& = {});

// The summary of a removal stopped by the lease: nothing removed, every token entry preserved.
RemovalSummary operationLockRemovalSummary(const RemovalPrompt&, const OperationLockFailure&, std::vector<std::filesystem::path> recoveryURLs);
// The summary of a removal whose confirmed state no longer holds: nothing removed or touched.
RemovalSummary stateChangedRemovalSummary(const RemovalPrompt&);

}
