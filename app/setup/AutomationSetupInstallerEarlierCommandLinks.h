#pragma once

#include "app/setup/InstallEnvironment.h"
#include "app/setup/Payload.h"
#include "app/setup/SetupEntrySnapshot.h"
#include "app/setup/SetupFileAccess.h"

#include <filesystem>
#include <vector>

// The links earlier set-ups made under the application's own name, `kestrovane`, in the command
// folders. Where such a folder comes first on the search path, the link starts the command-line tool
// in place of the application, for a person typing `kestrovane` and for the desktop's menu entry. A
// link of that name that is setup's own goes with the next set-up or removal; anything else there stays.
namespace kestrovane::AutomationSetupInstaller {

// `kestrovane` in each candidate folder, in the candidates' order, save in the running tree's own bin/,
// where `kestrovane` is the application itself.
std::vector<std::filesystem::path> earlierCommandLinkURLs(const std::vector<std::filesystem::path>& candidates, const Payload&);

// Whether what stands there is a link of setup's form leading to the running application's command
// program or into another copy of this application, as the judge tells (current or stale).
bool isEarlierCommandLinkOfOurs(const SetupEntrySnapshot&, const Payload&, const CommandLinkJudge&);

// Whether any candidate folder still holds an earlier link of setup's own.
bool earlierCommandLinkStands(const Payload&, const InstallEnvironment&);

// Removes every earlier link of setup's own from its folder, each only while it is still exactly what
// was judged, in a folder that opens validated for the user; nothing else is touched. The paths of the
// links that stay despite being setup's own, in order. Never throws.
std::vector<std::filesystem::path> retireEarlierCommandLinks(const Payload&, const InstallEnvironment&);

}
