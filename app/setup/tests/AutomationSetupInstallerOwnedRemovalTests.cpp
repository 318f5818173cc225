#include "app/setup/AutomationSetupInstallerInstall.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerOwnedRemoval.h"
#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"
#include "app/setup/AutomationSetupInstallerSkillLedger.h"
#include "app/setup/registration/CreatedEntriesRecord.h"
#include "app/setup/tests/InstallScene.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrovane::automationSetupInstallerOwnedRemovalTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;
using URLs = std::vector<fs::path>;

const std::string usersOwnNotes = "My own notes on the recorder.\n";
const std::string lockDisplayPath = "~/.local/state/Kestrovane/.kestrovane-automation-setup-lock-v1";

// A home with the setup installed, the prompt the user confirmed and the lease the removal holds.
struct RemovalScene {
    explicit RemovalScene(const std::function<void(const test::InstallScene&)>& beforePrompt = {}, bool installed = true)
    {
        if (installed)
            installRetainingOperationLock(std::nullopt, scene.environment).operationLock->release();
        if (beforePrompt)
            beforePrompt(scene);
        prompt = removalPrompt(scene.environment);
        lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
    }

    RemovalSummary remove(const OwnedRemovalHooks& hooks = {}) const
    {
        return removeOwnedSetup(prompt, *lease, scene.agent.home, scene.environment.commandDirectories.inOrder(), hooks, scene.environment.access);
    }

    URLs urls(const std::vector<RemovalConfirmationToken::Entry>& entries, bool (*included)(const RemovalConfirmationToken::Entry&)) const
    {
        URLs found;
        for (const auto& entry : entries) {
            if (included(entry))
                found.emplace_back(entry.path);
        }
        return found;
    }
    URLs removableSkills() const { return urls(prompt.confirmationToken.skills, [](const auto& entry) { return entry.isRemovable; }); }
    URLs commandURLs() const { return urls(prompt.confirmationToken.commands, [](const auto&) { return true; }); }
    // Every entry of the token, skill files first.
    URLs everyEntry() const
    {
        auto all = urls(prompt.confirmationToken.skills, [](const auto&) { return true; });
        const auto commands = commandURLs();
        all.insert(all.end(), commands.begin(), commands.end());
        return all;
    }
    bool ledgerExists() const { return fs::exists(skillOwnershipLedgerURL(scene.agent.home)); }

    test::InstallScene scene;
    RemovalPrompt prompt;
    std::shared_ptr<OperationLockLease> lease;
};

// The hidden names of the entries below the home folder.
std::vector<std::string> hiddenEntries(const test::InstallScene& scene)
{
    std::vector<std::string> hidden;
    for (const auto& [path, held] : scene.homeEntries()) {
        if (fs::path(path).filename().native().starts_with(".kestrovane-remove-") || fs::path(path).filename().native().starts_with(".setup-"))
            hidden.push_back(path);
    }
    return hidden;
}

TEST(AutomationSetupInstallerOwnedRemoval, NothingPresentQuarantinesNothingAndCountsAnAbsentRecordAsRemoved)
{
    RemovalScene removal({}, false);
    std::vector<fs::path> quarantining;
    const auto summary = removal.remove({ .beforeQuarantining = [&](const fs::path& url) { quarantining.push_back(url); } });
    EXPECT_EQ(summary,
        (RemovalSummary { .outcome = RemovalOutcome::removed(),
            .commandURLs = removal.commandURLs(),
            .removedURLs = {},
            .preservedURLs = {},
            .recoveryURLs = {} }));
    EXPECT_TRUE(quarantining.empty());
}

TEST(AutomationSetupInstallerOwnedRemoval, EverythingRemovableGoesLinkFirstAndTheRecordWithIt)
{
    RemovalScene removal;
    ASSERT_TRUE(removal.ledgerExists());
    std::vector<fs::path> quarantining;
    std::vector<fs::path> cleaning;
    const auto summary = removal.remove({ .beforeQuarantining = [&](const fs::path& url) { quarantining.push_back(url); },
        .beforeCleaningQuarantine = [&](const fs::path& url) { cleaning.push_back(url); } });

    auto skillsThenLink = removal.removableSkills();
    ASSERT_FALSE(skillsThenLink.empty());
    skillsThenLink.push_back(removal.scene.command);
    EXPECT_EQ(summary,
        (RemovalSummary { .outcome = RemovalOutcome::removed(),
            .commandURLs = removal.commandURLs(),
            .removedURLs = skillsThenLink,
            .preservedURLs = {},
            .recoveryURLs = {} }));
    EXPECT_EQ(quarantining, skillsThenLink) << "skill files in path order, then the link";
    ASSERT_EQ(cleaning.size(), skillsThenLink.size());
    for (std::size_t index = 0; index < cleaning.size(); ++index) {
        SCOPED_TRACE(index);
        const auto& original = skillsThenLink[skillsThenLink.size() - 1 - index];
        EXPECT_EQ(cleaning[index].parent_path(), original.parent_path()) << "the link first, then the skill files in reverse";
        EXPECT_EQ(test::shapedSetupName(cleaning[index].filename()), ".kestrovane-remove-<UUID>");
    }
    for (const auto& url : skillsThenLink)
        EXPECT_FALSE(fs::exists(fs::symlink_status(url))) << url;
    EXPECT_FALSE(removal.ledgerExists());
    EXPECT_FALSE(fs::exists(removal.scene.agent.home / ".kestrovane-automation")) << "the record's emptied folder stays";
    EXPECT_FALSE(fs::exists(removal.scene.agent.home / ".local/share/Kestrovane/AgentPlugins")) << "the emptied marketplace stays";
    EXPECT_EQ(hiddenEntries(removal.scene), std::vector<std::string> {});
}

TEST(AutomationSetupInstallerOwnedRemoval, AnEditedSkillFileKeepsItselfTheLinkAndTheRecord)
{
    RemovalScene removal([](const test::InstallScene& scene) { test::InstallScene::write(scene.skill, usersOwnNotes); });
    const auto summary = removal.remove();
    EXPECT_EQ(summary.outcome, RemovalOutcome::preservedConflicts());
    EXPECT_EQ(summary.preservedURLs, (URLs { removal.scene.command, removal.scene.skill })) << "the link, then the file";
    EXPECT_EQ(summary.removedURLs, removal.removableSkills());
    EXPECT_EQ(summary.recoveryURLs, URLs {});
    EXPECT_EQ(test::readFile(removal.scene.skill), usersOwnNotes);
    EXPECT_TRUE(fs::is_symlink(removal.scene.command));
    EXPECT_TRUE(removal.ledgerExists());
    for (const auto& url : summary.removedURLs)
        EXPECT_FALSE(fs::exists(fs::symlink_status(url))) << url;
}

TEST(AutomationSetupInstallerOwnedRemoval, StoppedBeforeAnythingMovedKeepsEveryEntryAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(RemovalScene&)> afterConfirmation;
        RemovalOutcome outcome;
    };
    const std::vector<Case> cases {
        { "the lease released before the call", [](RemovalScene& removal) { removal.lease->release(); },
            RemovalOutcome::operationLock(OperationLockFailure::unsafe(lockDisplayPath)) },
        { "a removable skill file replaced after confirmation",
            [](RemovalScene& removal) { test::InstallScene::rewrite(removal.scene.skill); }, RemovalOutcome::stateChanged() },
        { "the link replaced after confirmation",
            [](RemovalScene& removal) {
                const auto target = fs::read_symlink(removal.scene.command);
                fs::remove(removal.scene.command);
                fs::create_symlink(target, removal.scene.command);
            },
            RemovalOutcome::stateChanged() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RemovalScene removal;
        testCase.afterConfirmation(removal);
        const auto before = removal.scene.homeEntries();
        const auto summary = removal.remove();
        EXPECT_EQ(summary,
            (RemovalSummary { .outcome = testCase.outcome,
                .commandURLs = removal.commandURLs(),
                .removedURLs = {},
                .preservedURLs = removal.everyEntry(),
                .recoveryURLs = {} }));
        EXPECT_EQ(removal.scene.homeEntries(), before);
    }
}

TEST(AutomationSetupInstallerOwnedRemoval, AFailedQuarantinePutsBackWhatWentBeforeOrListsWhatCannotGoBack)
{
    struct Case {
        const char* name;
        // Acts before the second skill file is quarantined, given the first one's path.
        std::function<void(const fs::path& first, const fs::path& second)> act;
        bool firstGoesBack;
    };
    const std::vector<Case> cases {
        { "the next file replaced just before its quarantine", [](const fs::path&, const fs::path& second) { test::InstallScene::rewrite(second); },
            true },
        { "a hook that fails", [](const fs::path&, const fs::path&) { throw std::runtime_error("stopped"); }, true },
        { "the former name of a quarantined file taken",
            [](const fs::path& first, const fs::path&) {
                test::InstallScene::write(first, usersOwnNotes);
                throw std::runtime_error("stopped");
            },
            false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RemovalScene removal;
        const auto skills = removal.removableSkills();
        ASSERT_GE(skills.size(), 2u);
        const auto before = removal.scene.homeEntries();
        const auto firstBytes = test::readFile(skills[0]);
        std::size_t calls = 0;
        const auto summary = removal.remove({ .beforeQuarantining = [&](const fs::path&) {
            if (++calls == 2)
                testCase.act(skills[0], skills[1]);
        } });
        EXPECT_EQ(summary.removedURLs, URLs {});
        EXPECT_EQ(summary.preservedURLs, removal.everyEntry());
        EXPECT_TRUE(fs::is_symlink(removal.scene.command));
        if (testCase.firstGoesBack) {
            EXPECT_EQ(summary.outcome, RemovalOutcome::stateChanged());
            EXPECT_EQ(summary.recoveryURLs, URLs {});
            EXPECT_EQ(removal.scene.homeEntries(), before) << "everything under its own name again";
            continue;
        }
        EXPECT_EQ(summary.outcome, RemovalOutcome::incomplete());
        ASSERT_EQ(summary.recoveryURLs.size(), 1u);
        EXPECT_EQ(summary.recoveryURLs[0].parent_path(), skills[0].parent_path());
        EXPECT_EQ(test::shapedSetupName(summary.recoveryURLs[0].filename()), ".kestrovane-remove-<UUID>");
        EXPECT_EQ(test::readFile(summary.recoveryURLs[0]), firstBytes) << "the quarantined file waits under its hidden name";
        EXPECT_EQ(test::readFile(skills[0]), usersOwnNotes) << "the newcomer keeps the name";
        EXPECT_TRUE(fs::exists(skills[1]));
    }
}

TEST(AutomationSetupInstallerOwnedRemoval, AQuarantinedFileReplacedBeforeCleanupIsMovedAsideAndListed)
{
    RemovalScene removal;
    const auto skills = removal.removableSkills();
    std::size_t calls = 0;
    std::vector<fs::path> movedAside;
    const auto summary = removal.remove({ .beforeCleaningQuarantine =
                                              [&](const fs::path& quarantined) {
                                                  // The link comes first; the next one is the last skill file.
                                                  if (++calls == 2)
                                                      test::InstallScene::rewrite(quarantined);
                                              },
        .afterUnexpectedCleanupQuarantine = [&](const fs::path& url) { movedAside.push_back(url); } });
    EXPECT_EQ(summary.outcome, RemovalOutcome::incomplete());
    ASSERT_EQ(summary.recoveryURLs.size(), 1u);
    EXPECT_EQ(summary.recoveryURLs[0].parent_path(), skills.back().parent_path());
    EXPECT_TRUE(fs::exists(summary.recoveryURLs[0])) << "the changed file is where the summary says";
    EXPECT_TRUE(removal.ledgerExists()) << "the record stays while something needs recovery";
    for (std::size_t index = 0; index + 1 < skills.size(); ++index)
        EXPECT_FALSE(fs::exists(fs::symlink_status(skills[index]))) << "the others are still removed: " << skills[index];
    EXPECT_FALSE(fs::exists(fs::symlink_status(removal.scene.command)));
}

TEST(AutomationSetupInstallerOwnedRemoval, ALeaseLostDuringCleanupRestoresTheRestAndListsWhatWasAlreadyRemoved)
{
    RemovalScene removal;
    const auto skills = removal.removableSkills();
    const auto before = removal.scene.homeEntries();
    std::vector<fs::path> cleaning;
    const auto summary = removal.remove({ .beforeCleaningQuarantine = [&](const fs::path& quarantined) {
        cleaning.push_back(quarantined);
        if (cleaning.size() == 2)
            removal.lease->release();
    } });
    ASSERT_EQ(cleaning.size(), 2u);
    EXPECT_EQ(summary,
        (RemovalSummary { .outcome = RemovalOutcome::operationLock(OperationLockFailure::unsafe(lockDisplayPath)),
            .commandURLs = removal.commandURLs(),
            .removedURLs = {},
            .preservedURLs = removal.everyEntry(),
            .recoveryURLs = { cleaning[0] } }))
        << "the link went already, and is listed by its hidden name";
    EXPECT_FALSE(fs::exists(fs::symlink_status(removal.scene.command)));
    auto expected = before;
    expected.erase(removal.scene.command.lexically_relative(removal.scene.agent.home).native());
    EXPECT_EQ(removal.scene.homeEntries(), expected) << "every skill file back under its name";
}

TEST(AutomationSetupInstallerOwnedRemoval, RemoveLeavesTheHomeAsItWasBeforeSetup)
{
    struct Case {
        const char* name;
        std::function<void(const test::InstallScene&)> before;
    };
    const std::vector<Case> cases = {
        // Setup makes the command folder, the support folder and every folder above them itself.
        { "a bare home", [](const test::InstallScene&) {} },
        // The folder for the user's programs as the distributions' profiles expect it, and the support
        // folder the application makes when it starts: nothing of setup's or of the agents'.
        { "a home that never saw setup",
            [](const test::InstallScene& scene) {
                test::AgentHome::makeFolder(scene.agent.home / ".local/bin");
                test::AgentHome::makeFolder(scene.agent.home / ".local/share/Kestrovane");
            } },
        { "a home with the user's own agent files",
            [](const test::InstallScene& scene) {
                const auto& home = scene.agent.home;
                test::InstallScene::write(home / ".claude/settings.json", R"({"model": "opus"})");
                test::InstallScene::write(home / ".claude/skills/notes/SKILL.md", usersOwnNotes);
                test::InstallScene::write(home / ".codex/config.toml", "model = \"o3\"\n");
                test::InstallScene::write(home / ".local/bin/other", "#!/bin/sh\n", 0755);
                test::InstallScene::write(home / ".local/share/Kestrovane/notes.txt", usersOwnNotes);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        testCase.before(scene);
        const auto before = scene.homeEntries();
        installRetainingOperationLock(std::nullopt, scene.environment).operationLock->release();
        ASSERT_NE(scene.homeEntries(), before);
        const auto prompt = removalPrompt(scene.environment);
        const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
        const auto summary = removeOwnedSetup(prompt, *lease, scene.agent.home, scene.environment.commandDirectories.inOrder(), {},
            scene.environment.access);
        EXPECT_EQ(summary.outcome, RemovalOutcome::removed());
        EXPECT_EQ(scene.homeEntries(), before);
    }
}

// The system command folder of an ordinary user's machine belongs to another account (root's
// /usr/local/bin): setup never links there for this user, so what another installation keeps there, or
// changes while the removal runs, is none of this removal's business.
TEST(AutomationSetupInstallerOwnedRemoval, AnotherInstallationsCommandInAFolderSetupMayNotChangeNeitherStaysNorStopsRemove)
{
    struct Case {
        const char* name;
        // What the folder holds before setup, the path of another installation's command program or none.
        std::optional<fs::path> before;
        // What it holds once the user confirmed the removal.
        std::optional<fs::path> confirmed;
    };
    // Where another person's installation in their own ~/.local keeps its command program.
    const fs::path anotherInstallation = "/home/another/.local/share/kestrovane/kestrovane";
    const std::vector<Case> cases = {
        { "a link there all along", anotherInstallation, anotherInstallation },
        { "a link made there after the prompt", std::nullopt, anotherInstallation },
        { "a link taken away after the prompt", anotherInstallation, std::nullopt },
        { "a link made anew to another program after the prompt", anotherInstallation, fs::path("/usr/bin/true") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        const auto folder = test::AgentHome::makeFolder(scene.systemFolder);
        const auto link = folder / "kestrovane-mcp";
        const auto place = [&](const std::optional<fs::path>& target) {
            fs::remove(link);
            if (target)
                fs::create_symlink(*target, link);
        };
        place(testCase.before);
        ASSERT_EQ(::lchown(folder.c_str(), test::unusedUserID(), ::getgid()), 0);
        const auto before = scene.homeEntries();
        installRetainingOperationLock(std::nullopt, scene.environment).operationLock->release();
        const auto prompt = removalPrompt(scene.environment);
        EXPECT_EQ(prompt.preservedPaths, std::vector<std::string> {});
        place(testCase.confirmed);
        const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
        const auto summary = removeOwnedSetup(prompt, *lease, scene.agent.home, scene.environment.commandDirectories.inOrder(), {},
            scene.environment.access);
        EXPECT_EQ(summary.outcome, RemovalOutcome::removed());
        EXPECT_EQ(scene.homeEntries(), before);
        EXPECT_FALSE(removalPrompt(scene.environment).hasSetupResidue()) << "the settings would still ask for attention";
        EXPECT_EQ(fs::exists(fs::symlink_status(link)) ? std::optional(fs::read_symlink(link)) : std::nullopt, testCase.confirmed)
            << "Remove touched another installation's command";
    }
}

TEST(AutomationSetupInstallerOwnedRemoval, AFolderSetupMadeStaysWhenTheUserPutSomethingInItOrItsRecordCannotBeRead)
{
    const auto removeAll = [](const test::InstallScene& scene) {
        const auto prompt = removalPrompt(scene.environment);
        const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
        return removeOwnedSetup(prompt, *lease, scene.agent.home, scene.environment.commandDirectories.inOrder(), {}, scene.environment.access);
    };
    {
        SCOPED_TRACE("the user's program in the command folder setup made");
        test::InstallScene scene;
        installRetainingOperationLock(std::nullopt, scene.environment).operationLock->release();
        test::InstallScene::write(scene.commandFolder / "other", "#!/bin/sh\n", 0755);
        EXPECT_EQ(removeAll(scene).outcome, RemovalOutcome::removed());
        EXPECT_EQ(test::readFile(scene.commandFolder / "other"), "#!/bin/sh\n");
        EXPECT_FALSE(std::filesystem::exists(scene.agent.home / ".local/share")) << "the emptied support folders stay";
    }
    {
        SCOPED_TRACE("a record that cannot be read");
        test::InstallScene scene;
        installRetainingOperationLock(std::nullopt, scene.environment).operationLock->release();
        const auto record = AutomationMCPRegistration::createdEntriesRecordURL("setup", scene.agent.home);
        ASSERT_TRUE(std::filesystem::exists(record));
        test::InstallScene::write(record, "{\"version\": 1, \"folders\": 7}");
        EXPECT_EQ(removeAll(scene).outcome, RemovalOutcome::removed());
        EXPECT_TRUE(std::filesystem::is_directory(scene.commandFolder)) << "a folder no record vouches for went";
        EXPECT_TRUE(std::filesystem::exists(record));
    }
}

}
}
