#pragma once

#include "app/setup/LinkState.h"
#include "app/setup/SetupEntrySnapshot.h"
#include "app/setup/SkillFileInstallation.h"
#include "app/setup/ValidatedSetupDirectory.h"
#include "app/storage/bundle/DistributionConfiguration.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {
class BundleInfoDictionary;
}

// The command link `kestrovane-mcp`: what stands at the command path and whose application a link leads
// into, and the link's publication, last of an install, after a terminal check of the files the
// install wrote. An application "bundle" is an install tree: a prefix or a folder of its own holding
// bin/ and share/kestrovane/, whose information dictionary says who it is.
namespace kestrovane::AutomationSetupInstaller {

// Whether the tree at the path is a valid copy of the running application with that bundle identifier.
using BundleSignatureCheck = std::function<bool(const std::filesystem::path& bundle, std::string_view bundleIdentifier)>;

// The check every caller uses: the tree's install manifest vouches for its programs, and its publisher
// and the identifier are the running application's (with a configured key, the manifest's signature
// too).
bool runningApplicationSignatureMatches(const std::filesystem::path& bundle, std::string_view bundleIdentifier);

// Who the running application is, as a link's target tree is compared with it.
struct RunningApplicationEdition {
    std::optional<std::string> bundleIdentifier;
    DistributionConfiguration::Channel channel = DistributionConfiguration::Channel::production;

    // From the running application's information dictionary and its resolved channel.
    static RunningApplicationEdition main();

    bool operator==(const RunningApplicationEdition&) const = default;
};

// Whose application a link target lies in.
struct KestrovaneTarget {
    enum class Kind {
        // Another copy of the running application, vouched for by the signature check.
        sameApplication,
        // Another edition: another channel or another identifier.
        otherApplication,
    };

    Kind kind = Kind::sameApplication;
    // The other application's display name; empty for sameApplication.
    std::string displayName;

    bool operator==(const KestrovaneTarget&) const = default;
};

// Judges what the snapshot of the command path shows, against the expected target (the running
// application's command), the first rule that holds deciding:
// - missing when nothing is there; occupied for a file, a folder or anything unreadable;
// - occupied for a link that is not the real user's, has a second name, or has other permission bits
//   than commandLinkPermissionBits;
// - current when the link's resolved target is the expected target, its links resolved;
// - else, by kestrovaneTarget: stale for the same application, foreign for another, occupied for none.
LinkState linkState(const SetupEntrySnapshot&, const std::filesystem::path& expectedTarget,
    const BundleSignatureCheck& = runningApplicationSignatureMatches, const RunningApplicationEdition& = RunningApplicationEdition::main());

// Whether the command path is the expected target itself (see commandURLIn): no link stands there, and
// the program is judged current while it is a regular file, occupied otherwise.
bool isCommandProgramItself(const std::filesystem::path& commandURL, const std::filesystem::path& expectedTarget);
LinkState commandProgramState(const SetupEntrySnapshot&);

// Whether linkState would judge the snapshot current: a link of setup's form that leads to exactly the
// expected target. Asks nothing about where any other link leads.
bool isCurrentCommandLink(const SetupEntrySnapshot&, const std::filesystem::path& expectedTarget);

// Whose application the resolved target lies in: the enclosing install tree's dictionary must name
// a channel (a string) and a bundle identifier, and the running application must have an identifier.
// The same channel (the value trimmed and lower-cased; an unknown value matches no channel) and the same
// identifier make the same application when the signature check passes, and nothing when it fails;
// anything else is another application. Nothing for any missing piece.
std::optional<KestrovaneTarget> kestrovaneTarget(std::string_view resolvedTargetPath,
    const BundleSignatureCheck& = runningApplicationSignatureMatches, const RunningApplicationEdition& = RunningApplicationEdition::main());

// The install tree the resolved path lies in: the tree whose command program
// (<tree>/share/kestrovane/kestrovane) the path is, as setup links it from a prefix install (/usr,
// /usr/local, /opt/<name>, ~/.local); else the innermost folder whose name's extension is exactly "app",
// the path itself first, then each of its ancestors below "/", as a movable tree is named; nothing when
// there is neither.
std::optional<std::filesystem::path> enclosingInstallTree(std::string_view resolvedPath);

// The bundle's display name, then its bundle name (each trimmed, when not blank), else the bundle
// folder's name without its extension.
std::string displayName(const BundleInfoDictionary& bundle, const std::filesystem::path& fallbackAppURL);

// Publishes a link named `kestrovane-mcp` storing the target's path in the validated command folder, where
// the expected snapshot was observed, through a staged link ".kestrovane-setup-<UUID>" that is
// verified, published by an exclusive rename and removed on every other way out while it is still what
// was staged. Nothing else in the folder is touched; the folder is flushed.
//
// Throws Failure::writeFailed("command destination changed during setup") for a command path that is
// not `kestrovane-mcp` in this folder; SetupMutationError::stateChanged when the folder fails its
// revalidation or the command path is no longer the expected snapshot; Failure::writeFailed with the
// system's text when the staged link cannot be made, or "could not verify staged command link" when it
// is not what was made; and as the publication reports.
void linkCommand(const ValidatedSetupDirectory&, const std::filesystem::path& commandURL, const std::filesystem::path& targetURL,
    const SetupEntrySnapshot& expectedSnapshot);

// What the last step of an install holds to.
struct CommandCommit {
    std::filesystem::path commandURL;
    // The running application's command, which the link must lead to.
    std::filesystem::path target;
    SetupEntrySnapshot expectedCommandSnapshot;
    // Whether the link is published (the plan judged it anything but current), or must already be current.
    bool shouldReplaceCommand = false;
    // The files the install wrote, each of which must still be current.
    std::vector<SkillFileInstallation> skillFiles;
    // Paths the install removed, none of which may exist again.
    std::vector<std::filesystem::path> requiredMissingSkillURLs;
    // The root the files' folder chains are judged below; nothing: the home folder.
    std::optional<std::filesystem::path> trustedSkillRoot;
    std::uint32_t expectedOwnerUID = 0;
};

// The terminal check of an install and its link: every file written is still exactly what was written
// (classified current below the root for the owner), every removed path is still absent, and then the
// link is published where the command path is still the expected snapshot, or is already current.
// Throws SetupMutationError::stateChanged when any of it no longer holds (no link is published then),
// and as linkCommand does. The folder's own file calls and account lookup are used throughout.
void commitCommandAtTransactionEnd(const ValidatedSetupDirectory& in, const CommandCommit&);

}
