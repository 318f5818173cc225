#pragma once

#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/setup/AutomationSetupInstallerPayload.h"
#include "app/setup/AutomationSetupInstallerPluginPayload.h"
#include "app/setup/AutomationSetupInstallerSkillLedger.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/InstallEnvironment.h"
#include "app/setup/OperationLockLease.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/registration/tests/LockFolderEntries.h"
#include "app/setup/tests/AppBundleTrees.h"
#include "app/setup/tests/InterposingFileSystem.h"
#include "app/setup/tests/SetupAccountLookups.h"
#include "app/setup/tests/SetupFolderEntries.h"
#include "platform/paths/Paths.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kestrovane::test {

// The running application as a movable tree below a stable root of its own: the command program, the
// instructions and the plugin's payload as the build laid them out, under a manifest over all of it.
inline std::filesystem::path makeInstallableAppBundle(const std::filesystem::path& tree)
{
    namespace fs = std::filesystem;
    makeAppBundle(tree);
    const auto built = Paths::resourceDirectory();
    const auto resources = tree / "share/kestrovane";
    for (const auto& resource : AutomationSetupInstaller::bundledSkillResources) {
        const auto name = std::string(resource.resourceName) + fs::path(resource.relativePath).extension().native();
        fs::copy_file(built / name, resources / name, fs::copy_options::overwrite_existing);
    }
    const auto payload = std::string(AutomationSetupInstaller::pluginPayloadResourceName);
    fs::copy(built / payload, resources / payload, fs::copy_options::recursive);
    writeInstallManifest(tree);
    return tree;
}

// A home folder of the test's own with the running application installed at a stable place (its own
// folder below the "opt" of a system root of the test's own), the
// home's ".local/bin" as the command folder (a system folder beside it, missing unless a test makes
// it), a login search path of the test's own, and file calls that can fail or act between two steps.
// Paths answers for the home folder, its data folder and the tree while the scene lives.
struct InstallScene {
    // Where the tree is installed, from the scene's home and system root; by default "/opt/kestrovane".
    using TreePlace = std::function<std::filesystem::path(const AgentHome&)>;

    InstallScene() = default;
    explicit InstallScene(const TreePlace& place)
        : tree(makeInstallableAppBundle(place(agent)))
    {
    }

    AgentHome agent;
    std::filesystem::path stableRoot = AgentHome::makeFolder(agent.root / "opt");
    std::filesystem::path tree = makeInstallableAppBundle(stableRoot / "kestrovane");
    std::filesystem::path program = tree / "share/kestrovane/kestrovane";
    std::filesystem::path systemFolder = agent.root / "usr-local-bin";
    std::filesystem::path commandFolder = agent.home / ".local/bin";
    std::filesystem::path command = commandFolder / "kestrovane-mcp";
    std::filesystem::path plugin = agent.home / ".local/share/Kestrovane/AgentPlugins/plugins/kestrovane";
    std::filesystem::path skill = plugin / "skills/kestrovane/SKILL.md";
    Paths::ScopedOverrides overrides {
        Paths::Overrides { .home = agent.home, .dataHome = agent.home / ".local/share", .installTree = tree }
    };
    InterposingFileSystem fileSystem;
    AutomationSetupInstaller::InstallEnvironment environment {
        .places = StableInstallPlaces { .systemRoot = agent.root },
        .commandDirectories = { .system = systemFolder, .user = commandFolder },
        .loginPath = { .environmentPATH = "/usr/bin", .systemRoot = agent.root / "etc-root", .homeDirectory = agent.home, .currentDirectory = "/" },
        .judgeLink = AutomationSetupInstaller::judgeLinkForRunningApplication,
        .access = strictAccounts(fileSystem),
    };

    // The path as the user is shown it.
    std::string display(const std::filesystem::path& path) const { return "~/" + path.lexically_relative(agent.home).native(); }
    // Writes the bytes at the path with the mode, making its folders.
    static void write(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600)
    {
        writeFileAt(path, bytes);
        std::filesystem::permissions(path, std::filesystem::perms(mode));
    }
    // A new file with the same bytes put in the entry's place.
    static void rewrite(const std::filesystem::path& path)
    {
        const auto bytes = readFile(path);
        const auto mode = std::filesystem::status(path).permissions();
        const auto fresh = path.parent_path() / (path.filename().native() + ".fresh");
        write(fresh, bytes);
        std::filesystem::permissions(fresh, mode);
        std::filesystem::rename(fresh, path);
    }
    // The files of the plugin, as installed for the scene's command.
    static std::vector<AutomationSetupInstaller::SkillFileInstallation> payloadFiles(const std::filesystem::path& command)
    {
        return AutomationSetupInstaller::pluginFileInstallations(command);
    }
    // A file of an earlier payload that the ownership record says setup installed with the bytes.
    void recordEarlierFile(const std::filesystem::path& path, std::string_view bytes) const
    {
        AutomationSetupInstaller::recordInstalledSkillDigests({ AutomationSetupInstaller::SkillFileInstallation::text(path, bytes) }, agent.home,
            strictAccounts());
    }
    // Every entry below the home folder but the lock folder, with what it holds (a file's bytes and mode,
    // a link's destination, "<folder>" and its mode), the hidden setup names shaped.
    std::map<std::string, std::string> homeEntries() const
    {
        auto found = setupTreeEntries(agent.home);
        std::erase_if(found, [&](const auto& entry) { return isOfLockFolder(agent.home, entry.first); });
        return found;
    }
    // A judge of the link that knows the running application by this tree: its identifier and channel,
    // and a copy passes the signature check when its manifest vouches for it.
    AutomationSetupInstaller::CommandLinkJudge judgeAsRunningTree() const
    {
        const AutomationSetupInstaller::RunningApplicationEdition edition { .bundleIdentifier = "com.kestrovane.app",
            .channel = DistributionConfiguration::Channel::production };
        const auto running = tree;
        return [edition, running](const AutomationSetupInstaller::SetupEntrySnapshot& snapshot, const std::filesystem::path& expected) {
            const auto check = [running](const std::filesystem::path& bundle, std::string_view identifier) {
                const AutomationPeerAuthorizer::CodeIdentityContext context { .tree = running, .ownExecutable = running / "bin/kestrovane",
                    .publicKeyPem = "" };
                return AutomationPeerAuthorizer::staticBundleMatchesRunningApplication(bundle, identifier, context);
            };
            return AutomationSetupInstaller::linkState(snapshot, expected, check, edition);
        };
    }
};

}
