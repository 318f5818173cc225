#pragma once

#include "app/setup/InstallEnvironment.h"
#include "app/setup/InstallPlan.h"
#include "app/setup/Payload.h"
#include "app/setup/SkillFileInstallation.h"
#include "app/setup/Summary.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

// Judging, before anything changes, what an install will do with the command link, the payload files
// and the files of earlier payloads; and telling whether a complete, current setup is already there.
// Nothing here writes.
namespace kestrovane::AutomationSetupInstaller {

// Observes the command path and every file once, in one confirmation token, and judges each from the
// token's snapshots: the link first, by the environment's judge against the expected command (a
// command path that is the expected command itself, see commandURLIn, by commandProgramState); then
// every payload file and every earlier file by classifySkillFile below the trusted root (nothing: the
// home folder) for the owner, a path the token holds no snapshot for counting as unreadable, so
// unsafe. afterObservation runs between the observation and the judgements. The prompt names the
// other application and this one for a foreign link, and the display paths of every conflicting file,
// payload files first, joined by ", ".
//
// Throws Failure::commandPathOccupied with the command's display path for an occupied link (before any
// file is judged), then Failure::unsafeSkillPath with the first unsafe payload file's, then
// Failure::legacySkillConflict with the first unsafe earlier file's, and afterObservation's own error.
InstallPlan installPlan(const std::filesystem::path& commandURL, const std::filesystem::path& expectedCommandURL,
    const std::vector<SkillFileInstallation>& skillFiles, const std::vector<SkillFileInstallation>& legacySkillFiles,
    const std::optional<std::filesystem::path>& trustedSkillRoot, std::uint32_t expectedOwnerUID,
    const std::function<void()>& afterObservation = {}, const InstallEnvironment& = {});

// The complete setup of the first command folder that holds one, for the running application's
// payload (which must lie at a stable location); nothing when none does. Never throws.
std::optional<Summary> currentSummary(const InstallEnvironment& = {});

// The summary of a complete setup in the folder: the folder validated for the owner, a current link
// `kestrovane` in it, every payload file current as it is now (a file that needs an ownership proof
// never is) below the trusted root, and nothing at any of the earlier files' paths. Nothing as soon as
// any of it does not hold. Never throws.
std::optional<Summary> currentSummary(const Payload&, const std::filesystem::path& directory, const std::vector<SkillFileInstallation>& skillFiles,
    const std::vector<std::filesystem::path>& legacySkillURLs, const std::vector<std::filesystem::path>& reportedSkillURLs,
    const std::filesystem::path& trustedSkillRoot, std::uint32_t expectedOwnerUID, const InstallEnvironment& = {});

}
