#pragma once

#include "app/setup/InstallEnvironment.h"
#include "app/setup/LockedInstall.h"
#include "app/setup/ReplacementPrompt.h"

#include <optional>

// The install of the coding-agent setup as one transaction: the plugin's payload files written, the
// files of earlier payloads removed, and the command link published last; every entry judged before,
// checked again before each change, and every file change undone when a later step fails.
namespace kestrovane::AutomationSetupInstaller {

// Plans and authorizes the install without the lock, takes the setup operation lock of the home folder
// in one attempt that never waits, plans and authorizes again under it, and commits. A plan that asks
// for nothing needs no confirmation; one that asks is authorized only by a confirming prompt equal to
// it in every field, its token included. Runs on the caller's thread; answers the summary with the
// lock still held, which the caller releases once the agents are connected.
//
// Throws, before the lock is taken, the payload's, the command folder's and the plan's own failures,
// and Failure::needsReplacementConfirmation with the plan's prompt; Failure::operationLock for a lock
// held elsewhere or unsafe, or a lease no longer active. Once the lock is held, every failure releases
// it first. A change made by someone else during the commit is rolled back and asks again:
// Failure::needsReplacementConfirmation with the new plan's prompt, or with the old texts and the new
// token when the new plan asks nothing; Failure::writeFailed with "setup state changed; rollback
// failed: " and the rollback's problems when it could not be undone. Any other failure is rolled back
// and thrown as it is, or as Failure::writeFailed with its plain description, "; setup rollback failed:
// " and the problems. A rollback leaves the recorded digests, the preserved copies and the folders made;
// the folders the commit made are added to the installer's record of created entries either way.
LockedInstall installRetainingOperationLock(const std::optional<ReplacementPrompt>& confirming, const InstallEnvironment& = {});

}
