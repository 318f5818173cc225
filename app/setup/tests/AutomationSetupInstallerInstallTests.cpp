#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerInstall.h"
#include "app/setup/AutomationSetupInstallerInstallPlan.h"
#include "app/setup/AutomationSetupInstallerLegacySkills.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerOwnedRemoval.h"
#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"
#include "app/setup/AutomationSetupInstallerReplacementToken.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/tests/InstallScene.h"
#include "tests/support/FileLockHoldingChild.h"
#include "tests/support/FileModes.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::automationSetupInstallerInstallTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;

const std::string usersOwnNotes = "My own notes on the recorder.\n";

// An install's result or its failure.
struct Attempt {
    std::optional<LockedInstall> installed;
    std::optional<Failure> failure;

    // The prompt a failure asks to confirm, and that it is one.
    ReplacementPrompt prompt() const
    {
        if (!failure || !failure->replacementPrompt()) {
            ADD_FAILURE() << "no prompt: " << (failure ? failure->code() : "installed");
            return {};
        }
        return *failure->replacementPrompt();
    }
    std::string failureText() const
    {
        if (!failure)
            return "";
        return failure->code() + (failure->writeFailureMessage().empty() ? "" : ": " + failure->writeFailureMessage());
    }
};

Attempt attempt(const test::InstallScene& scene, const std::optional<ReplacementPrompt>& confirming = std::nullopt)
{
    try {
        auto installed = installRetainingOperationLock(confirming, scene.environment);
        return { .installed = std::move(installed), .failure = std::nullopt };
    } catch (const Failure& failure) {
        return { .installed = std::nullopt, .failure = failure };
    }
}

// Installs and lets the lock go, as the settings do once the agents are connected.
Summary installed(const test::InstallScene& scene, const std::optional<ReplacementPrompt>& confirming = std::nullopt)
{
    auto result = attempt(scene, confirming);
    if (!result.installed) {
        ADD_FAILURE() << result.failureText();
        return {};
    }
    EXPECT_TRUE(result.installed->operationLock->isActive(scene.agent.home)) << "the lock was not held on return";
    result.installed->operationLock->release();
    return result.installed->summary;
}

// What a failed install may leave that was not there before: folders, folders it made private, the
// ownership record and preserved copies. Anything else that differs is named.
std::vector<std::string> changesBeyondLeftovers(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changes;
    const auto isFolder = [](const std::string& held) { return held.starts_with("<folder>"); };
    const auto isRecord = [](const std::string& path) { return path == ".kestrovane-automation/skill-ownership-v1.json"; };
    for (const auto& [path, held] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            changes.push_back("lost " + path);
        else if (found->second != held && !isRecord(path) && !(isFolder(held) && found->second == "<folder> 448"))
            changes.push_back("changed " + path + ": " + found->second);
    }
    for (const auto& [path, held] : after) {
        const bool leftover = isFolder(held) || isRecord(path) || path.find(preservedSkillBackupInfix) != std::string::npos;
        if (!before.contains(path) && !leftover)
            changes.push_back("added " + path);
    }
    return changes;
}

const SkillFileInstallation& payloadFile(const std::vector<SkillFileInstallation>& files, const fs::path& url)
{
    return *std::ranges::find(files, url, &SkillFileInstallation::url);
}

TEST(AutomationSetupInstallerInstall, AFirstInstallWritesEveryFileRecordsItAndLinksTheCommandLast)
{
    test::InstallScene scene;
    scene.environment.loginPath.environmentPATH = scene.commandFolder.native();
    const auto summary = installed(scene);
    EXPECT_EQ(summary, (Summary { .commandURL = scene.command, .commandIsOnPath = true, .skillURLs = { scene.skill },
                           .preservedSkillURLs = {}, .wasAlreadySetUp = false }));
    EXPECT_EQ(fs::read_symlink(scene.command), scene.program);
    const auto files = test::InstallScene::payloadFiles(scene.command);
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.url.native());
        EXPECT_EQ(test::readFile(file.url), file.contents);
        EXPECT_EQ(test::modeOf(file.url), file.isExecutable ? 0700u : 0600u);
        EXPECT_TRUE(previouslyInstalledSkillDigests(file.url, scene.agent.home, test::strictAccounts()).contains(sha256(file.contents)));
    }
    EXPECT_TRUE(payloadFile(files, scene.plugin / "bin/kestrovane").isExecutable);
    EXPECT_TRUE(test::anotherProcessCanLock(operationLockURL(scene.agent.home))) << "the released lock is still held";
}

// Installed into a prefix, the tree's bin/kestrovane is the application itself. Where that bin/ is the
// command folder (~/.local for an ordinary user, /usr/local for root) setup never links over it: the
// agents run the tree's own command program by its full path, and Remove leaves the application be.
// In a prefix whose bin/ is not the command folder (/opt/<name>), the command is linked as ever.
TEST(AutomationSetupInstallerInstall, ATreeInAPrefixWhoseBinIsTheCommandFolderKeepsItsApplicationAndIsRunByItsCommandProgram)
{
    struct Case {
        const char* name;
        test::InstallScene::TreePlace place;
        // The command folders of the scene, given its tree: the system one, then the user's.
        std::function<CommandDirectoryCandidates(const test::InstallScene&)> folders;
        bool linked;
    };
    const std::vector<Case> cases = {
        { "~/.local for an ordinary user", [](const test::AgentHome& agent) { return agent.home / ".local"; },
            [](const test::InstallScene& scene) { return CommandDirectoryCandidates { .system = scene.systemFolder, .user = scene.tree / "bin" }; },
            false },
        { "/usr/local for root",
            [](const test::AgentHome& agent) {
                test::AgentHome::makeFolder(agent.root / "usr");
                return agent.root / "usr/local";
            },
            [](const test::InstallScene& scene) { return CommandDirectoryCandidates { .system = scene.tree / "bin", .user = scene.commandFolder }; },
            false },
        { "/opt/<name>, linked from /usr/local/bin", [](const test::AgentHome& agent) { return agent.root / "opt/kestrovane"; },
            [](const test::InstallScene& scene) {
                test::AgentHome::makeFolder(scene.systemFolder);
                return CommandDirectoryCandidates { .system = scene.systemFolder, .user = scene.commandFolder };
            },
            true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene(testCase.place);
        scene.environment.commandDirectories = testCase.folders(scene);
        const auto application = scene.tree / "bin/kestrovane";
        const auto applicationBefore = setupEntrySnapshot(application);
        const auto command = testCase.linked ? scene.systemFolder / "kestrovane-mcp" : scene.program;

        const auto summary = installed(scene);
        EXPECT_EQ(summary, (Summary { .commandURL = command, .commandIsOnPath = false, .skillURLs = { scene.skill },
                               .preservedSkillURLs = {}, .wasAlreadySetUp = false,
                               .applicationAtCommandPath = testCase.linked ? std::nullopt : std::optional(application) }));
        EXPECT_EQ(setupEntrySnapshot(application), applicationBefore) << "the application was replaced";
        EXPECT_EQ(fs::is_symlink(command), testCase.linked);
        EXPECT_EQ(fs::canonical(command), scene.program);
        for (const auto& folder : scene.environment.commandDirectories.inOrder()) {
            SCOPED_TRACE(folder.native());
            const auto named = folder / "kestrovane";
            EXPECT_TRUE(named == application || !fs::exists(fs::symlink_status(named))) << "a command hides the application";
        }
        for (const auto& file : test::InstallScene::payloadFiles(command)) {
            SCOPED_TRACE(file.url.native());
            EXPECT_EQ(test::readFile(file.url), file.contents) << "the plugin does not run the command the agents are given";
        }
        auto current = summary;
        current.wasAlreadySetUp = true;
        EXPECT_EQ(currentSummary(scene.environment), current);
        EXPECT_EQ(installed(scene), current);

        const auto prompt = removalPrompt(scene.environment);
        EXPECT_FALSE(std::ranges::any_of(prompt.confirmationToken.commands, [&](const auto& entry) { return entry.path == application.native(); }))
            << "Remove would judge the application";
        EXPECT_NE(std::ranges::find(prompt.expectedCommandURLs, command), prompt.expectedCommandURLs.end()) << "the agents' entries would stay";
        const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
        const auto removal = removeOwnedSetup(prompt, *lease, scene.agent.home, scene.environment.commandDirectories.inOrder(), {},
            scene.environment.access);
        EXPECT_EQ(removal.outcome, RemovalOutcome::removed());
        EXPECT_EQ(setupEntrySnapshot(application), applicationBefore) << "Remove touched the application";
        EXPECT_TRUE(fs::is_regular_file(scene.program));
        EXPECT_FALSE(fs::exists(fs::symlink_status(scene.systemFolder / "kestrovane-mcp")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(scene.systemFolder / "kestrovane")));
        EXPECT_FALSE(fs::exists(scene.skill));
    }
}

// Earlier set-ups named their link after the application, `kestrovane`, which hid the application of
// that name wherever the link's folder comes first on the search path. The next set-up takes away such a
// link of its own (into this tree or another copy of the application) and leaves anything else there
// be; Remove takes it away with the rest when it leads into this tree, as it does the current link.
TEST(AutomationSetupInstallerInstall, AnEarlierLinkUnderTheApplicationsNameIsTakenAwayByTheNextSetUpAndByRemove)
{
    struct Case {
        const char* name;
        // Places the entry under the application's name and answers its path.
        std::function<fs::path(const test::InstallScene&)> arrange;
        bool retired;
        bool removedByRemove;
    };
    const std::vector<Case> cases = {
        { "setup's link in ~/.local/bin",
            [](const test::InstallScene& scene) {
                test::AgentHome::makeFolder(scene.commandFolder);
                fs::create_symlink(scene.program, scene.commandFolder / "kestrovane");
                return scene.commandFolder / "kestrovane";
            },
            true, true },
        { "setup's link in the system folder",
            [](const test::InstallScene& scene) {
                fs::create_symlink(scene.program, test::AgentHome::makeFolder(scene.systemFolder) / "kestrovane");
                return scene.systemFolder / "kestrovane";
            },
            true, true },
        { "setup's link into another copy of the application",
            [](const test::InstallScene& scene) {
                const auto other = test::makeInstallableAppBundle(scene.stableRoot / "Other.app");
                test::AgentHome::makeFolder(scene.commandFolder);
                fs::create_symlink(other / "share/kestrovane/kestrovane", scene.commandFolder / "kestrovane");
                return scene.commandFolder / "kestrovane";
            },
            true, false },
        { "a link to another program",
            [](const test::InstallScene& scene) {
                test::AgentHome::makeFolder(scene.commandFolder);
                fs::create_symlink("/usr/bin/true", scene.commandFolder / "kestrovane");
                return scene.commandFolder / "kestrovane";
            },
            false, false },
        { "a program of the user's",
            [](const test::InstallScene& scene) {
                test::AgentHome::makeFolder(scene.commandFolder);
                test::InstallScene::write(scene.commandFolder / "kestrovane", "#!/bin/sh\n", 0755);
                return scene.commandFolder / "kestrovane";
            },
            false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        scene.environment.judgeLink = scene.judgeAsRunningTree();
        const auto earlier = testCase.arrange(scene);
        const auto before = setupEntrySnapshot(earlier);
        const auto target = testCase.retired ? fs::read_symlink(earlier) : fs::path();
        // A system folder of the user's is where the link goes.
        const auto command = fs::exists(scene.systemFolder) ? scene.systemFolder / "kestrovane-mcp" : scene.command;
        const auto summary = installed(scene);
        EXPECT_EQ(summary.commandURL, command);
        EXPECT_EQ(fs::read_symlink(command), scene.program);
        EXPECT_EQ(fs::exists(fs::symlink_status(earlier)), !testCase.retired);
        if (!testCase.retired) {
            EXPECT_EQ(setupEntrySnapshot(earlier), before) << "set-up touched what is not its own";
            EXPECT_TRUE(currentSummary(scene.environment)) << "what is not setup's keeps the set-up from being current";
        }

        // Remove, with the earlier link put back as an older set-up would have left it.
        if (testCase.retired)
            fs::create_symlink(target, earlier);
        const auto beforeRemove = setupEntrySnapshot(earlier);
        const auto prompt = removalPrompt(scene.environment);
        const auto listed = [&](const fs::path& url) { return std::ranges::find(prompt.commandPaths, Paths::abbreviatedWithTilde(url.native())) != prompt.commandPaths.end(); };
        EXPECT_TRUE(listed(command));
        EXPECT_EQ(listed(earlier), testCase.removedByRemove);
        EXPECT_EQ(prompt.preservedPaths, std::vector<std::string> {}) << "what is not setup's is no residue of it";
        const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
        const auto removal = removeOwnedSetup(prompt, *lease, scene.agent.home, scene.environment.commandDirectories.inOrder(), {},
            scene.environment.access);
        EXPECT_EQ(removal.outcome, RemovalOutcome::removed());
        EXPECT_FALSE(fs::exists(fs::symlink_status(command)));
        EXPECT_EQ(fs::exists(fs::symlink_status(earlier)), !testCase.removedByRemove);
        if (!testCase.removedByRemove) {
            EXPECT_EQ(setupEntrySnapshot(earlier), beforeRemove) << "Remove touched what is not its own";
        }
    }
}

// Setup proves the plugin's files its own from the home folder down: with the data folder set outside
// the home, it says so, naming the folder, before it writes anything anywhere.
TEST(AutomationSetupInstallerInstall, ADataFolderOutsideTheHomeIsNamedAndNothingIsWritten)
{
    test::InstallScene scene;
    const auto data = test::AgentHome::makeFolder(scene.agent.root / "data");
    const Paths::ScopedOverrides outside { Paths::Overrides { .home = scene.agent.home, .dataHome = data, .installTree = scene.tree } };
    const auto before = scene.homeEntries();
    const auto result = attempt(scene, std::nullopt);
    ASSERT_FALSE(result.installed);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind(), Failure::Kind::dataFolderOutsideHome);
    EXPECT_EQ(result.failure->displayPath(), Paths::supportDirectory().native());
    EXPECT_EQ(Paths::supportDirectory().parent_path(), data);
    EXPECT_EQ(scene.homeEntries(), before);
    EXPECT_EQ(test::setupTreeEntries(data), (std::map<std::string, std::string> {}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(scene.command)));
}

TEST(AutomationSetupInstallerInstall, InstallingOverACurrentSetupWritesNothingAndSaysSo)
{
    test::InstallScene scene;
    const auto first = installed(scene);
    // An earlier file the record names that is gone already: nothing to back up or remove.
    const auto earlier = scene.plugin / "skills/kestrovane/references/retired.md";
    scene.recordEarlierFile(earlier, "retired");
    std::map<fs::path, SetupEntrySnapshot> snapshots { { scene.command, setupEntrySnapshot(scene.command) } };
    for (const auto& file : test::InstallScene::payloadFiles(scene.command))
        snapshots.emplace(file.url, setupEntrySnapshot(file.url));

    auto second = first;
    second.wasAlreadySetUp = true;
    EXPECT_EQ(installed(scene), second);
    for (const auto& [url, snapshot] : snapshots)
        EXPECT_EQ(setupEntrySnapshot(url), snapshot) << url << " was written again";
    EXPECT_FALSE(fs::exists(fs::symlink_status(earlier)));
    for (const auto& file : test::InstallScene::payloadFiles(scene.command))
        EXPECT_TRUE(previouslyInstalledSkillDigests(file.url, scene.agent.home, test::strictAccounts()).contains(sha256(file.contents)));
}

TEST(AutomationSetupInstallerInstall, AConflictingFileIsReplacedOnlyWithTheSamePromptAndKeepsACopy)
{
    test::InstallScene scene;
    test::InstallScene::write(scene.skill, usersOwnNotes);
    const auto before = scene.homeEntries();
    const auto asked = attempt(scene);
    const auto prompt = asked.prompt();
    EXPECT_EQ(prompt.skillPath, scene.display(scene.skill));
    EXPECT_EQ(prompt.commandFromApp, std::nullopt);
    EXPECT_FALSE(fs::exists(operationLockURL(scene.agent.home))) << "the lock was taken before the confirmation";
    EXPECT_EQ(scene.homeEntries(), before);

    const auto copy = scene.skill.parent_path() / ("SKILL.md" + std::string(preservedSkillBackupInfix) + sha256(usersOwnNotes));
    const auto summary = installed(scene, prompt);
    EXPECT_EQ(summary.preservedSkillURLs, std::vector { copy });
    EXPECT_FALSE(summary.wasAlreadySetUp);
    EXPECT_EQ(test::readFile(copy), usersOwnNotes);
    EXPECT_EQ(test::modeOf(copy), 0600u);
    EXPECT_EQ(test::readFile(scene.skill), payloadFile(test::InstallScene::payloadFiles(scene.command), scene.skill).contents);
}

TEST(AutomationSetupInstallerInstall, AFileTouchedBetweenThePromptAndTheConfirmationIsAskedAboutAgain)
{
    test::InstallScene scene;
    test::InstallScene::write(scene.skill, usersOwnNotes);
    const auto shown = attempt(scene).prompt();
    test::InstallScene::rewrite(scene.skill);
    const auto before = scene.homeEntries();

    const auto again = attempt(scene, shown).prompt();
    EXPECT_EQ(again.skillPath, shown.skillPath);
    EXPECT_NE(again.confirmationToken, shown.confirmationToken);
    EXPECT_EQ(scene.homeEntries(), before);
    EXPECT_EQ(installed(scene, again).preservedSkillURLs.size(), 1u);
}

TEST(AutomationSetupInstallerInstall, ALockHeldByAnotherProcessStopsTheInstallAtOnce)
{
    test::InstallScene scene;
    const auto before = scene.homeEntries();
    AutomationMCPRegistration::prepareLockFolder(scene.agent.home);
    test::FileLockHoldingChild holder(operationLockURL(scene.agent.home));
    ASSERT_TRUE(holder.holds());
    const auto busy = attempt(scene);
    ASSERT_TRUE(busy.failure);
    EXPECT_EQ(busy.failure->kind(), Failure::Kind::operationLock);
    EXPECT_EQ(busy.failure->operationLockFailure(), OperationLockFailure::busy());
    EXPECT_EQ(scene.homeEntries(), before);
    holder.letGo();
    EXPECT_FALSE(installed(scene).wasAlreadySetUp);
}

TEST(AutomationSetupInstallerInstall, AChangeCaughtDuringTheTransactionRollsBackAndAsksAgainEvenWhenNothingElseWould)
{
    test::InstallScene scene;
    const auto contents = payloadFile(test::InstallScene::payloadFiles(scene.command), scene.skill).contents;
    // The right bytes, readable by others: replaced only once confirmed.
    test::InstallScene::write(scene.skill, contents, 0644);
    const auto shown = attempt(scene).prompt();
    // Made private by someone else once the copy is kept, while the command folder is made: the file is
    // now exactly what setup would write, which alone would need no confirmation.
    scene.fileSystem.before(FileCall::makeDirectory, "bin", 0, [&] { fs::permissions(scene.skill, fs::perms(0600)); });
    const auto before = scene.homeEntries();

    const auto again = attempt(scene, shown).prompt();
    EXPECT_EQ(again.skillPath, shown.skillPath);
    EXPECT_EQ(again.confirmationToken,
        installPlan(scene.command, scene.program, test::InstallScene::payloadFiles(scene.command), {}, std::nullopt, ::getuid(), {}, scene.environment)
            .prompt.confirmationToken);
    EXPECT_NE(again.confirmationToken, shown.confirmationToken);
    auto expected = before;
    expected[".local/share/Kestrovane/AgentPlugins/plugins/kestrovane/skills/kestrovane/SKILL.md"] = contents + " 384";
    EXPECT_EQ(changesBeyondLeftovers(expected, scene.homeEntries()), std::vector<std::string> {});
    EXPECT_FALSE(fs::exists(fs::symlink_status(scene.command)));

    const auto summary = installed(scene, again);
    EXPECT_EQ(summary.preservedSkillURLs, std::vector<fs::path> {}) << "the file was no longer a conflict";
}

TEST(AutomationSetupInstallerInstall, AFailureWhileLinkingUndoesEveryWriteAndRemovalOfTheRun)
{
    test::InstallScene scene;
    const auto earlier = scene.plugin / "skills/kestrovane/references/retired.md";
    test::InstallScene::write(earlier, "retired");
    scene.recordEarlierFile(earlier, "retired");
    const auto before = scene.homeEntries();
    scene.fileSystem.fail(FileCall::symbolicLink, EIO, 1, ".kestrovane-setup-");

    EXPECT_EQ(attempt(scene).failureText(), "AutomationSetupInstaller.Failure.writeFailed: Input/output error");
    EXPECT_EQ(changesBeyondLeftovers(before, scene.homeEntries()), std::vector<std::string> {});
    EXPECT_EQ(test::readFile(earlier), "retired");
    EXPECT_FALSE(fs::exists(fs::symlink_status(scene.command)));
    EXPECT_TRUE(test::anotherProcessCanLock(operationLockURL(scene.agent.home))) << "the lock was kept after the failure";
}

TEST(AutomationSetupInstallerInstall, ARollbackThatCannotUndoAFileSaysWhichAndWhy)
{
    const std::string untouched = "~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/mcp.json changed after setup; left it untouched";
    struct Case {
        const char* name;
        // Where someone else rewrites a file the install wrote; whether the link then fails.
        FileCall call;
        std::string nameContains;
        bool linkFails;
        std::string outcome;
    };
    const std::vector<Case> cases {
        { "caught by the check before the link", FileCall::renameNoReplace, "retired.md", false,
            "AutomationSetupInstaller.Failure.writeFailed: setup state changed; rollback failed: " + untouched },
        { "after a failure of the link", FileCall::symbolicLink, ".kestrovane-setup-", true,
            "AutomationSetupInstaller.Failure.writeFailed: writeFailed; setup rollback failed: " + untouched },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        const auto earlier = scene.plugin / "skills/kestrovane/references/retired.md";
        test::InstallScene::write(earlier, "retired");
        scene.recordEarlierFile(earlier, "retired");
        const auto tampered = scene.plugin / "mcp.json";
        scene.fileSystem.before(testCase.call, testCase.nameContains, 0, [&] { test::InstallScene::write(tampered, "someone else's"); });
        if (testCase.linkFails)
            scene.fileSystem.fail(FileCall::symbolicLink, EIO, 1, ".kestrovane-setup-");
        EXPECT_EQ(attempt(scene).failureText(), testCase.outcome);
        EXPECT_EQ(test::readFile(tampered), "someone else's");
        EXPECT_EQ(test::readFile(earlier), "retired") << "the removal was not undone";
        EXPECT_FALSE(fs::exists(scene.skill)) << "a write was not undone";
        EXPECT_FALSE(fs::exists(fs::symlink_status(scene.command)));
    }
}

TEST(AutomationSetupInstallerInstall, AnOrdinaryUserWithAGroupWritableHomeGetsOnlyPrivateFilesAndFolders)
{
    if (::geteuid() != 0 && ::getegid() != static_cast<gid_t>(::getuid()))
        GTEST_SKIP() << "the user's group is not numbered as the user, so no folder of it can be of a private group";
    test::InstallScene scene;
    fs::permissions(scene.agent.root, fs::perms(0755));
    ASSERT_EQ(::chmod(scene.agent.home.c_str(), 0775), 0);
    const auto failures = test::runAsOrdinaryUser(scene.agent.root, [&](test::ChildChecks& checks) {
        checks.expect(::getuid() != 0, "runs as root");
        ::umask(002);
        const InstallEnvironment environment { .places = scene.environment.places,
            .commandDirectories = scene.environment.commandDirectories,
            .loginPath = scene.environment.loginPath,
            .judgeLink = scene.environment.judgeLink,
            .access = test::agentAccounts({}) };
        try {
            installRetainingOperationLock(std::nullopt, environment).operationLock->release();
        } catch (const Failure& failure) {
            checks.expect(false, "the install failed: " + failure.code() + " " + failure.writeFailureMessage());
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(scene.agent.home)) {
            if (entry.is_symlink())
                continue;
            // Files are 0600 but for the plugin's launcher, which is 0700.
            const auto mode = test::modeOf(entry.path());
            const auto expected = entry.is_directory() || entry.path() == scene.plugin / "bin/kestrovane" ? 0700u : 0600u;
            checks.expect(mode == expected, entry.path().lexically_relative(scene.agent.home).native() + " has mode " + std::to_string(mode));
        }
        checks.expect(test::modeOf(scene.agent.home) == 0775u, "the home folder was re-permissioned");
    }, [&](uid_t) {
        // The system's folders and the application installed in them stay root's, as on a machine.
        ASSERT_EQ(::lchown(scene.agent.root.c_str(), 0, 0), 0);
        ASSERT_EQ(::lchown(scene.stableRoot.c_str(), 0, 0), 0);
        for (const auto& entry : fs::recursive_directory_iterator(scene.stableRoot))
            ASSERT_EQ(::lchown(entry.path().c_str(), 0, 0), 0);
    });
    EXPECT_EQ(failures, "");
}

}
}
