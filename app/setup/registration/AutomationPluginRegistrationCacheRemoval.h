#pragma once

#include "app/setup/registration/AutomationPluginRegistrationCache.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The removal of the cache folders the system made itself, and of nothing it cannot prove its own: a
// folder goes only while its receipt still describes every payload file byte for byte, and each file
// only while it is still exactly the file examined. A folder is first moved aside under a quarantine
// name in one rename, so that an agent never sees half a version and a stopped removal can be resumed.
namespace kestrovane::AutomationPluginRegistration {

// One pass over the agent's cache parent (nothing to do when there is none), entry by entry in listing
// order, the kept version's folder skipped: a name that is neither a version nor a quarantine, or a
// folder whose bookkeeping or receipt is not valid (in part for a quarantine), is Failure conflicting;
// a folder a live client process uses is left for a later pass while a version is kept, and is
// cleanupIncomplete naming it otherwise (and always for a quarantine); every other one goes with
// removeClaimedCache. The first failure ends the pass. The files are deleted with the installer's
// removal; without one nothing is deleted. With no version kept, the version parent and the
// marketplace's folder above it are then removed where left empty (rmdir; the agent's cache folder
// stays). Throws what checkDirectoryChain, the listing, cacheContents
// and removeClaimedCache throw.
void removeOwnedCaches(AutomationMCPRegistration::Agent, const std::filesystem::path& home, const std::optional<std::string>& keepingVersion,
    const AutomationMCPRegistration::SetupFileRemoval&, const ConfigurationFileAccess& = {}, const UsageMarkerLiveness& = {});

// Removes one version folder that removeOwnedCaches has validated, with its payload files (the receipt
// among them) and the client's bookkeeping: the folder must be a folder of the user's; unless it is a
// quarantine already, it is moved to a fresh one and must arrive as the same folder holding exactly
// these files, else it is moved back (Failure changed) or, when that fails, cleanupIncomplete names the
// quarantine. Every file must then be a regular file with the expected bytes (else cleanupIncomplete
// naming the working folder, nothing deleted); the bookkeeping goes first, the receipt last and only
// as the one file left, then the folders below, longest path first, the empty ".in_use" among them
// when asked (and, in a quarantine, those above every file its receipt lists), and the working folder. A failure while deleting puts the receipt back where it is gone
// from the same folder and is cleanupIncomplete naming the working folder.
void removeClaimedCache(const std::filesystem::path& folder, const std::map<std::string, std::string>& payload, bool alreadyQuarantined,
    bool removingEmptyClaudeUsageDirectory, const std::map<std::string, std::string>& clientBookkeeping,
    const AutomationMCPRegistration::SetupFileRemoval&, const ConfigurationFileAccess& = {});

}
