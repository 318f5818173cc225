#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/setup/AutomationSetupInstallerCommandLink.h"
#include "app/setup/AutomationSetupInstallerSkillWrites.h"
#include "app/setup/AutomationSetupInstallerSnapshots.h"
#include "app/setup/tests/AppBundleTrees.h"
#include "app/setup/tests/SetupAccountLookups.h"
#include "app/setup/tests/SetupFolderEntries.h"
#include "app/setup/tests/InterposingFileSystem.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrovane::automationSetupInstallerCommandLinkTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;
using Channel = DistributionConfiguration::Channel;

constexpr std::string_view identifier = "com.kestrovane.app";

// A home folder with the running application's movable tree in it and a command folder beside it.
struct LinkScene {
    test::AgentHome agent;
    fs::path running = test::makeAppBundle(agent.home / "Applications" / "Kestrovane.app");
    fs::path program = running / "share/kestrovane/kestrovane";
    fs::path folder = test::AgentHome::makeFolder(agent.home / ".local" / "bin");
    fs::path command = folder / "kestrovane-mcp";
    RunningApplicationEdition edition { .bundleIdentifier = std::string(identifier), .channel = Channel::production };
    // The signature checks asked, as "<bundle below the home folder> <identifier>".
    std::vector<std::string> checked;

    void link(const fs::path& destination) const { fs::create_symlink(destination, command); }
    // A copy of the running tree elsewhere, manifest and all.
    fs::path copy(const std::string& name) const
    {
        const auto to = agent.home / "Copies" / name;
        fs::create_directories(to.parent_path());
        fs::copy(running, to, fs::copy_options::recursive);
        return to;
    }
    // A tree of another edition, its dictionary as given.
    fs::path otherEdition(const std::string& name, std::string_view dictionary) const
    {
        const auto tree = test::makeAppBundle(agent.home / "Other" / name);
        test::writeBundleDictionary(tree, dictionary);
        return tree;
    }
    void record(const fs::path& bundle, std::string_view bundleIdentifier)
    {
        checked.push_back(bundle.lexically_relative(agent.home).native() + " " + std::string(bundleIdentifier));
    }
    BundleSignatureCheck answering(bool passes)
    {
        return [this, passes](const fs::path& bundle, std::string_view bundleIdentifier) {
            record(bundle, bundleIdentifier);
            return passes;
        };
    }
    // The tree check that production runs, with the running process named the running tree's
    // application: keyless, as a default build is.
    BundleSignatureCheck treeCheck()
    {
        return [this](const fs::path& bundle, std::string_view bundleIdentifier) {
            record(bundle, bundleIdentifier);
            const AutomationPeerAuthorizer::CodeIdentityContext context { .tree = running, .ownExecutable = running / "bin/kestrovane",
                .publicKeyPem = "" };
            return AutomationPeerAuthorizer::staticBundleMatchesRunningApplication(bundle, bundleIdentifier, context);
        };
    }
    LinkState judge(const BundleSignatureCheck& check) const { return linkState(setupEntrySnapshot(command), program, check, edition); }
};

std::string described(const LinkState& state)
{
    const std::string kind(rawValue(state.kind));
    return state.kind == LinkState::Kind::foreign ? kind + "(" + state.foreignDisplayName + ")" : kind;
}

TEST(AutomationSetupInstallerCommandLink, JudgesWhatStandsAtTheCommandPath)
{
    using Arrange = std::function<BundleSignatureCheck(LinkScene&)>;
    // A link to the command program of a tree, with a check that passes.
    auto linkInto = [](std::function<fs::path(LinkScene&)> tree, bool passes = true) -> Arrange {
        return [=](LinkScene& scene) {
            scene.link(tree(scene) / "share/kestrovane/kestrovane");
            return scene.answering(passes);
        };
    };
    auto ofEdition = [](std::string name, std::string dictionary) {
        return [=](LinkScene& scene) { return scene.otherEdition(name, dictionary); };
    };
    struct Case {
        const char* name;
        Arrange arrange;
        std::string state;
        // The signature checks asked.
        std::vector<std::string> checked = {};
    };
    const std::vector<Case> cases = {
        { "nothing", [](LinkScene& scene) { return scene.answering(true); }, "missing" },
        { "a file",
            [](LinkScene& scene) {
                test::writeFileAt(scene.command, "#!/bin/sh\n");
                return scene.answering(true);
            },
            "occupied" },
        { "a folder",
            [](LinkScene& scene) {
                fs::create_directory(scene.command);
                return scene.answering(true);
            },
            "occupied" },
        { "a link to the program", linkInto([](LinkScene& scene) { return scene.running; }), "current" },
        { "a relative link to the program",
            [](LinkScene& scene) {
                scene.link("../../Applications/Kestrovane.app/share/kestrovane/kestrovane");
                return scene.answering(true);
            },
            "current" },
        { "a link to the program through a linked folder",
            linkInto([](LinkScene& scene) {
                fs::create_directory_symlink(scene.running, scene.agent.home / "Linked.app");
                return scene.agent.home / "Linked.app";
            }),
            "current" },
        { "a link of another user to the program",
            [](LinkScene& scene) {
                scene.link(scene.program);
                EXPECT_EQ(::lchown(scene.command.c_str(), test::unusedUserID(), ::getgid()), 0);
                return scene.answering(true);
            },
            "occupied" },
        { "a link to the program with a second name",
            [](LinkScene& scene) {
                scene.link(scene.program);
                EXPECT_EQ(::linkat(AT_FDCWD, scene.command.c_str(), AT_FDCWD, (scene.folder / "second").c_str(), 0), 0);
                return scene.answering(true);
            },
            "occupied" },
        { "a link into a copy that passes the check", linkInto([](LinkScene& scene) { return scene.copy("Kestrovane.app"); }), "stale",
            { "Copies/Kestrovane.app com.kestrovane.app" } },
        { "a link into a copy that fails the check", linkInto([](LinkScene& scene) { return scene.copy("Kestrovane.app"); }, false),
            "occupied", { "Copies/Kestrovane.app com.kestrovane.app" } },
        { "a link into an unsigned copy, by the tree check",
            [](LinkScene& scene) {
                scene.link(scene.copy("Kestrovane.app") / "share/kestrovane/kestrovane");
                return scene.treeCheck();
            },
            "stale", { "Copies/Kestrovane.app com.kestrovane.app" } },
        { "a link into a copy with a changed program, by the tree check",
            [](LinkScene& scene) {
                const auto copy = scene.copy("Kestrovane.app");
                test::replaceFileContents(copy / "bin/kestrovane", "#!/bin/sh\nexit 1\n");
                scene.link(copy / "share/kestrovane/kestrovane");
                return scene.treeCheck();
            },
            "occupied", { "Copies/Kestrovane.app com.kestrovane.app" } },
        { "a link into an earlier install in a prefix, by the tree check",
            [](LinkScene& scene) {
                scene.link(scene.copy("usr-local") / "share/kestrovane/kestrovane");
                return scene.treeCheck();
            },
            "stale", { "Copies/usr-local com.kestrovane.app" } },
        { "a link into a prefix install of the beta edition",
            linkInto(ofEdition("local",
                R"({"CFBundleIdentifier": "com.kestrovane.app", "KestrovaneDistributionChannel": "beta", "CFBundleDisplayName": "Kestrovane Beta"})")),
            "foreign(Kestrovane Beta)" },
        { "a link to another program of a prefix install",
            [](LinkScene& scene) {
                scene.link(scene.copy("usr-local") / "bin/kestrovane-mcp");
                return scene.answering(true);
            },
            "occupied" },
        { "a link into the beta edition, its channel written loosely",
            linkInto(ofEdition("Kestrovane Beta.app",
                R"({"CFBundleIdentifier": "com.kestrovane.app", "KestrovaneDistributionChannel": " Beta\n", "CFBundleDisplayName": " Kestrovane Beta "})")),
            "foreign(Kestrovane Beta)" },
        { "a link into an edition whose display name is blank",
            linkInto(ofEdition("Kestrovane Beta.app",
                R"({"CFBundleIdentifier": "com.kestrovane.app", "KestrovaneDistributionChannel": "beta", "CFBundleDisplayName": "  ", "CFBundleName": "Kestrovane β"})")),
            "foreign(Kestrovane β)" },
        { "a link into an edition without names",
            linkInto(ofEdition("Kestrovane Preview.app",
                R"({"CFBundleIdentifier": "com.kestrovane.app", "KestrovaneDistributionChannel": "dev", "CFBundleName": "\t"})")),
            "foreign(Kestrovane Preview)" },
        { "a link into an application of another identifier",
            linkInto(ofEdition("Studio.app", R"({"CFBundleIdentifier": "com.example.studio", "KestrovaneDistributionChannel": "production", "CFBundleName": "Studio"})")),
            "foreign(Studio)" },
        { "a link into an application of an unknown channel",
            linkInto(ofEdition("Nightly.app", R"({"CFBundleIdentifier": "com.kestrovane.app", "KestrovaneDistributionChannel": "nightly", "CFBundleName": "Nightly"})")),
            "foreign(Nightly)" },
        { "a link into an application without a channel",
            linkInto(ofEdition("Plain.app", R"({"CFBundleIdentifier": "com.kestrovane.app", "CFBundleName": "Plain"})")), "occupied" },
        { "a link into an application whose channel is not a string",
            linkInto(ofEdition("Odd.app", R"({"CFBundleIdentifier": "com.kestrovane.app", "KestrovaneDistributionChannel": 2, "CFBundleName": "Odd"})")),
            "occupied" },
        { "a link into an application without an identifier",
            linkInto(ofEdition("Anonymous.app", R"({"KestrovaneDistributionChannel": "beta", "CFBundleName": "Anonymous"})")), "occupied" },
        { "a link to a program outside any application",
            [](LinkScene& scene) {
                scene.link(test::writeFileAt(scene.agent.home / "tools" / "kestrovane", "#!/bin/sh\n"));
                return scene.answering(true);
            },
            "occupied" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LinkScene scene;
        const auto check = testCase.arrange(scene);
        EXPECT_EQ(described(scene.judge(check)), testCase.state);
        EXPECT_EQ(scene.checked, testCase.checked);
    }
}

TEST(AutomationSetupInstallerCommandLink, TheEnclosingTreeIsThePrefixOfItsCommandProgramOrTheInnermostFolderOfExactlyThatExtension)
{
    struct Case {
        const char* path;
        std::optional<fs::path> bundle;
    };
    const std::vector<Case> cases = {
        { "/opt/Kestrovane.app/share/kestrovane/kestrovane", fs::path("/opt/Kestrovane.app") },
        { "/opt/Outer.app/Inner.app/share/kestrovane/kestrovane", fs::path("/opt/Outer.app/Inner.app") },
        { "/opt/Kestrovane.app", fs::path("/opt/Kestrovane.app") },
        { "/Kestrovane.app", fs::path("/Kestrovane.app") },
        { "/opt/./Kestrovane.app/bin/../share", fs::path("/opt/Kestrovane.app") },
        { "/opt/Kestrovane.APP/share/kestrovane/bundle-info.json", std::nullopt },
        { "/opt/Kestrovane.APP/share/kestrovane/kestrovane", fs::path("/opt/Kestrovane.APP") },
        { "/opt/Kestrovane.app.old/share", std::nullopt },
        { "/opt/.app/share", std::nullopt },
        { "/usr/local/bin/kestrovane", std::nullopt },
        { "/usr/share/kestrovane/kestrovane", fs::path("/usr") },
        { "/usr/local/share/kestrovane/kestrovane", fs::path("/usr/local") },
        { "/opt/kestrovane/share/kestrovane/kestrovane", fs::path("/opt/kestrovane") },
        { "/home/someone/.local/share/kestrovane/../kestrovane/kestrovane", fs::path("/home/someone/.local") },
        { "/opt/Outer.app/prefix/share/kestrovane/kestrovane", fs::path("/opt/Outer.app/prefix") },
        { "/usr/share/kestrovane/kestrovane-mcp", std::nullopt },
        { "/usr/share/kestrovane", std::nullopt },
        { "/usr/lib/kestrovane/kestrovane", std::nullopt },
        { "/share/kestrovane/kestrovane", std::nullopt },
        { "/", std::nullopt },
        { "Kestrovane.app/share", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        EXPECT_EQ(enclosingInstallTree(testCase.path), testCase.bundle);
    }
}

// A command folder of the test's own, opened validated through a file system that can act between two
// calls, with the running application's command program as the target.
struct PublishScene : LinkScene {
    test::InterposingFileSystem fileSystem;
    SetupFileAccess access = test::strictAccounts(fileSystem);
    ValidatedSetupDirectory directory = openValidatedSetupDirectory(folder, ::getuid(), access);

    std::map<std::string, std::string> entries() const { return test::setupFolderEntries(folder); }
    std::string linked() const { return "-> " + program.native(); }
};

TEST(AutomationSetupInstallerCommandLink, PublishesTheLinkWhereTheCommandPathIsStillWhatWasObserved)
{
    struct Case {
        const char* name;
        std::function<void(PublishScene&)> arrange;
    };
    const std::vector<Case> cases = {
        { "nothing there", [](PublishScene&) {} },
        { "a link into another copy", [](PublishScene& scene) { scene.link(scene.copy("Kestrovane.app") / "share/kestrovane/kestrovane"); } },
        { "a link into a missing application", [](PublishScene& scene) { scene.link("/opt/Gone.app/share/kestrovane/kestrovane"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PublishScene scene;
        testCase.arrange(scene);
        const auto observed = setupEntrySnapshot(scene.command);
        EXPECT_EQ(test::setupOutcomeOf([&] { linkCommand(scene.directory, scene.command, scene.program, observed); }), "");
        EXPECT_EQ(scene.entries(), (std::map<std::string, std::string> { { "kestrovane-mcp", scene.linked() } }));
        EXPECT_EQ(described(scene.judge(scene.answering(false))), "current");
    }
}

TEST(AutomationSetupInstallerCommandLink, LeavesACommandPathThatIsNotWhatWasObservedAsItIs)
{
    const std::string users = "#!/bin/sh\necho mine\n";
    struct Case {
        const char* name;
        // Changes the scene, possibly while the link is being published; answers the command path given.
        std::function<fs::path(PublishScene&)> arrange;
        std::string outcome;
        std::string left;
    };
    const std::vector<Case> cases = {
        { "a file put there after the look",
            [&](PublishScene& scene) {
                test::writeFileAt(scene.command, users);
                return scene.command;
            },
            "stateChanged", users },
        { "a file put there while the link is staged",
            [&](PublishScene& scene) {
                scene.fileSystem.before(FileCall::symbolicLink, ".kestrovane-setup-", 0, [&] { test::writeFileAt(scene.command, users); });
                return scene.command;
            },
            "stateChanged", users },
        { "the folder swapped while the link is staged",
            [&](PublishScene& scene) {
                scene.fileSystem.before(FileCall::symbolicLink, ".kestrovane-setup-", 0, [&] {
                    fs::rename(scene.folder, scene.folder.native() + "-away");
                    test::AgentHome::makeFolder(scene.folder);
                    test::writeFileAt(scene.command, users);
                });
                return scene.command;
            },
            "stateChanged", users },
        { "the staged link not made", [](PublishScene& scene) {
             scene.fileSystem.fail(FileCall::symbolicLink, EACCES);
             return scene.command;
         },
            "writeFailed: Permission denied", "" },
        { "another name in the folder", [](PublishScene& scene) { return scene.folder / "kestrovane-beta"; },
            "writeFailed: command destination changed during setup", "" },
        { "the name in another folder", [](PublishScene& scene) { return scene.agent.home / "kestrovane-mcp"; },
            "writeFailed: command destination changed during setup", "" },
        { "the application's own name in the folder", [](PublishScene& scene) { return scene.folder / "kestrovane"; },
            "writeFailed: command destination changed during setup", "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PublishScene scene;
        const auto observed = setupEntrySnapshot(scene.command);
        const auto command = testCase.arrange(scene);
        EXPECT_EQ(test::setupOutcomeOf([&] { linkCommand(scene.directory, command, scene.program, observed); }), testCase.outcome);
        std::map<std::string, std::string> left;
        if (!testCase.left.empty())
            left.emplace("kestrovane-mcp", testCase.left);
        EXPECT_EQ(scene.entries(), left) << "no staged link stays, and nothing of the user's is touched";
    }
}

TEST(AutomationSetupInstallerCommandLink, TheTerminalCheckPublishesNoLinkOnceAFileOfTheInstallChanged)
{
    struct Case {
        const char* name;
        bool shouldReplaceCommand;
        // Acts between the install's writes and the terminal check.
        std::function<void(PublishScene&, const fs::path& written, const fs::path& removed)> change;
        std::string outcome;
        bool linked;
    };
    const auto nothing = [](PublishScene&, const fs::path&, const fs::path&) {};
    const std::vector<Case> cases = {
        { "everything as the install left it", true, nothing, "", true },
        { "an instruction file rewritten",
            true,
            [](PublishScene&, const fs::path& written, const fs::path&) {
                test::writeFileAt(written.native() + ".new", "# Someone else's\n");
                fs::rename(written.native() + ".new", written);
                fs::permissions(written, fs::perms(0600));
            },
            "stateChanged", false },
        { "an instruction file made readable to others", true,
            [](PublishScene&, const fs::path& written, const fs::path&) { fs::permissions(written, fs::perms(0644)); }, "stateChanged", false },
        { "a removed file back", true, [](PublishScene&, const fs::path&, const fs::path& removed) { test::writeFileAt(removed, "# Old\n"); },
            "stateChanged", false },
        { "a removed file back as a link", true,
            [](PublishScene&, const fs::path&, const fs::path& removed) {
                fs::create_directories(removed.parent_path());
                fs::create_symlink("nowhere", removed);
            },
            "stateChanged", false },
        { "the command path taken since the plan", true,
            [](PublishScene& scene, const fs::path&, const fs::path&) { test::writeFileAt(scene.command, "#!/bin/sh\n"); }, "stateChanged",
            false },
        { "no replacement, and no current link", false, nothing, "stateChanged", false },
        { "no replacement, with the current link", false,
            [](PublishScene& scene, const fs::path&, const fs::path&) { scene.link(scene.program); }, "", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PublishScene scene;
        const auto skillFolder = scene.agent.home / ".claude" / "skills" / "kestrovane-automation";
        const auto written = skillFolder / "SKILL.md";
        const auto removed = skillFolder / "references" / "legacy.md";
        const auto text = std::string("# Kestrovane\n");
        writeSkill(text, written, { SetupEntrySnapshot::Missing {} }, std::nullopt, test::strictAccounts());
        const CommandCommit commit {
            .commandURL = scene.command,
            .target = scene.program,
            .expectedCommandSnapshot = setupEntrySnapshot(scene.command),
            .shouldReplaceCommand = testCase.shouldReplaceCommand,
            .skillFiles = { SkillFileInstallation::text(written, text) },
            .requiredMissingSkillURLs = { removed },
            .expectedOwnerUID = ::getuid(),
        };
        testCase.change(scene, written, removed);
        EXPECT_EQ(test::setupOutcomeOf([&] { commitCommandAtTransactionEnd(scene.directory, commit); }), testCase.outcome);
        const auto entries = scene.entries();
        EXPECT_EQ(entries.contains("kestrovane-mcp") && entries.at("kestrovane-mcp") == scene.linked(), testCase.linked);
        for (const auto& [name, held] : entries)
            EXPECT_FALSE(name.starts_with(".kestrovane-setup-")) << "a staged link stays: " << name;
    }
}

}
}
