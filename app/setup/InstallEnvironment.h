#pragma once

#include "app/setup/AutomationSetupInstallerCommandLink.h"
#include "app/setup/AutomationSetupInstallerCommandLocations.h"
#include "app/setup/LinkState.h"
#include "app/setup/SetupEntrySnapshot.h"
#include "app/setup/SetupFileAccess.h"
#include "app/setup/StableInstallPlaces.h"

#include <filesystem>
#include <functional>

namespace kestrovane::AutomationSetupInstaller {

// Judges the entry at the command path against the command the link must lead to.
using CommandLinkJudge = std::function<LinkState(const SetupEntrySnapshot&, const std::filesystem::path& expectedTarget)>;

// linkState with the running application's signature check and edition.
LinkState judgeLinkForRunningApplication(const SetupEntrySnapshot&, const std::filesystem::path& expectedTarget);

// What the install and the summary consult besides the entries they judge, each the machine's and the
// running application's own unless given: where a stable application lies, the command folders to
// choose from, where the login search path is gathered, who the link's target belongs to, and the
// file calls and account lookup of every folder check.
struct InstallEnvironment {
    StableInstallPlaces places = StableInstallPlaces::standard();
    CommandDirectoryCandidates commandDirectories = commandDirectoryCandidates();
    LoginPathSources loginPath = LoginPathSources::standard();
    CommandLinkJudge judgeLink = judgeLinkForRunningApplication;
    SetupFileAccess access;
};

}
