#include "app/setup/AutomationSetupInstallerInstall.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"
#include "app/setup/tests/InstallScene.h"
#include "app/setup/tests/SkillHomeScene.h"
#include "platform/text/TextOrder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrovane::automationSetupInstallerRemovalPromptTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;
using Strings = std::vector<std::string>;

const std::string usersOwnNotes = "My own notes on the recorder.\n";

void install(const test::InstallScene& scene)
{
    installRetainingOperationLock(std::nullopt, scene.environment).operationLock->release();
}

// The display paths of the plugin's files as installed for the scene's command, in path order, but
// for those named.
Strings pluginDisplayPaths(const test::InstallScene& scene, const std::vector<fs::path>& except = {})
{
    Strings paths;
    for (const auto& file : test::InstallScene::payloadFiles(scene.command)) {
        if (std::ranges::find(except, file.url) == except.end())
            paths.push_back(file.url.native());
    }
    sortInTextOrder(paths);
    for (auto& path : paths)
        path = scene.display(path);
    return paths;
}

void relink(const fs::path& link, const fs::path& target)
{
    fs::remove(link);
    fs::create_symlink(target, link);
}

TEST(AutomationSetupInstallerRemovalPrompt, NothingInstalledIsNoResidueAndStillNamesTheSafeCommandLocations)
{
    struct Case {
        const char* name;
        std::function<void(const test::InstallScene&)> arrange;
        std::function<std::vector<fs::path>(const test::InstallScene&)> safe;
    };
    const std::vector<Case> cases {
        { "no system folder, no ~/.local/bin yet", [](const test::InstallScene&) {},
            [](const test::InstallScene& scene) { return std::vector<fs::path> { scene.command, scene.commandFolder / "kestrovane" }; } },
        { "a system folder of the user's", [](const test::InstallScene& scene) { test::AgentHome::makeFolder(scene.systemFolder); },
            [](const test::InstallScene& scene) { return std::vector<fs::path> { scene.systemFolder / "kestrovane-mcp", scene.command, scene.systemFolder / "kestrovane", scene.commandFolder / "kestrovane" }; } },
        { "a system folder others may write",
            [](const test::InstallScene& scene) { fs::permissions(test::AgentHome::makeFolder(scene.systemFolder), fs::perms(0777)); },
            [](const test::InstallScene& scene) { return std::vector<fs::path> { scene.command, scene.commandFolder / "kestrovane" }; } },
        { "a ~/.local others may write, below which no private folder can be made",
            [](const test::InstallScene& scene) { fs::permissions(test::AgentHome::makeFolder(scene.agent.home / ".local"), fs::perms(0777)); },
            [](const test::InstallScene&) { return std::vector<fs::path> {}; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        testCase.arrange(scene);
        const auto prompt = removalPrompt(scene.environment);
        EXPECT_EQ(prompt.expectedCommandURLs, testCase.safe(scene));
        EXPECT_EQ(prompt.commandPaths, Strings {});
        EXPECT_EQ(prompt.skillPaths, Strings {});
        EXPECT_EQ(prompt.preservedPaths, Strings {});
        EXPECT_FALSE(prompt.hasSetupResidue());
        const auto& token = prompt.confirmationToken;
        // One entry per candidate, and one for the link earlier set-ups named after the application.
        std::vector<std::string> commands { scene.command.native(), (scene.systemFolder / "kestrovane-mcp").native(),
            (scene.commandFolder / "kestrovane").native(), (scene.systemFolder / "kestrovane").native() };
        std::ranges::stable_sort(commands, textOrderLess);
        std::vector<std::string> listed;
        for (const auto& entry : token.commands)
            listed.push_back(entry.path);
        EXPECT_EQ(listed, commands) << "sorted by path";
        EXPECT_FALSE(token.skills.empty());
        for (const auto& entry : token.skills) {
            EXPECT_TRUE(entry.snapshot.isMissing()) << entry.path;
            EXPECT_FALSE(entry.isRemovable) << entry.path;
        }
        EXPECT_TRUE(std::ranges::is_sorted(token.skills, textOrderLess, &RemovalConfirmationToken::Entry::path));
    }
}

TEST(AutomationSetupInstallerRemovalPrompt, AfterAnInstallTheLinkAndEveryFileAreRemovableAndStillAsConfirmed)
{
    test::InstallScene scene;
    install(scene);
    const auto prompt = removalPrompt(scene.environment);
    // The agents' entries an earlier set-up made for its link under the application's name go too.
    EXPECT_EQ(prompt.expectedCommandURLs, (std::vector<fs::path> { scene.command, scene.commandFolder / "kestrovane" }));
    EXPECT_EQ(prompt.commandPaths, Strings { "~/.local/bin/kestrovane-mcp" });
    EXPECT_EQ(prompt.skillPaths, pluginDisplayPaths(scene));
    EXPECT_EQ(prompt.preservedPaths, Strings {});
    EXPECT_TRUE(prompt.hasSetupResidue());
    EXPECT_TRUE(removalStateMatches(prompt.confirmationToken, scene.agent.home, scene.environment.access));
    const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
    EXPECT_TRUE(confirmedRemovalStateIsCurrent(prompt, *lease, scene.environment));
    EXPECT_EQ(removalPrompt(scene.environment), prompt) << "a second look at the same state is the same prompt";
}

TEST(AutomationSetupInstallerRemovalPrompt, WhatSetupCannotProveItsOwnIsPreservedAndKeepsTheLink)
{
    struct Case {
        const char* name;
        std::function<void(const test::InstallScene&)> arrange;
        Strings commandPaths;
        std::function<Strings(const test::InstallScene&)> skillPaths;
        std::function<Strings(const test::InstallScene&)> preservedPaths;
    };
    const auto everyFile = [](const test::InstallScene& scene) { return pluginDisplayPaths(scene); };
    const auto allButSkill = [](const test::InstallScene& scene) { return pluginDisplayPaths(scene, { scene.skill }); };
    const auto linkAndSkill = [](const test::InstallScene& scene) { return Strings { "~/.local/bin/kestrovane-mcp", scene.display(scene.skill) }; };
    const auto link = [](const test::InstallScene&) { return Strings { "~/.local/bin/kestrovane-mcp" }; };
    const std::vector<Case> cases {
        { "a skill file the user edited", [](const test::InstallScene& scene) { test::InstallScene::write(scene.skill, usersOwnNotes); }, {},
            allButSkill, linkAndSkill },
        { "a skill file too large to read",
            [](const test::InstallScene& scene) { test::InstallScene::write(scene.skill, std::string(2'097'153, 'x')); }, {}, allButSkill,
            linkAndSkill },
        { "a skill file others may write", [](const test::InstallScene& scene) { fs::permissions(scene.skill, fs::perms(0666)); }, {}, allButSkill,
            linkAndSkill },
        { "a link to another copy of the application",
            [](const test::InstallScene& scene) {
                const auto other = test::makeInstallableAppBundle(scene.stableRoot / "Other.app");
                relink(scene.command, other / "share/kestrovane/kestrovane");
            },
            {}, everyFile, link },
        { "a link to another program", [](const test::InstallScene& scene) { relink(scene.command, "/usr/bin/true"); }, {}, everyFile, link },
        { "a file at the command path",
            [](const test::InstallScene& scene) {
                fs::remove(scene.command);
                test::InstallScene::write(scene.command, "#!/bin/sh\n", 0755);
            },
            {}, everyFile, link },
        { "a current link in a system folder others may write",
            [](const test::InstallScene& scene) {
                fs::permissions(test::AgentHome::makeFolder(scene.systemFolder), fs::perms(0777));
                fs::create_symlink(scene.program, scene.systemFolder / "kestrovane-mcp");
            },
            { "~/.local/bin/kestrovane-mcp" }, everyFile,
            [](const test::InstallScene& scene) { return Strings { (scene.systemFolder / "kestrovane-mcp").native() }; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        install(scene);
        testCase.arrange(scene);
        const auto prompt = removalPrompt(scene.environment);
        EXPECT_EQ(prompt.commandPaths, testCase.commandPaths);
        EXPECT_EQ(prompt.skillPaths, testCase.skillPaths(scene));
        EXPECT_EQ(prompt.preservedPaths, testCase.preservedPaths(scene));
        EXPECT_TRUE(prompt.hasSetupResidue());
    }
}

TEST(AutomationSetupInstallerRemovalPrompt, AFileIsRemovableWhenItsBytesTheEarlierInstructionsOrTheRecordProveIt)
{
    struct Case {
        const char* name;
        // Writes the file and answers its path.
        std::function<fs::path(const test::InstallScene&)> arrange;
        bool removable;
    };
    const auto claudeSkill = [](const test::InstallScene& scene) { return scene.agent.home / ".claude/skills/kestrovane-automation/SKILL.md"; };
    const auto codexSkill = [](const test::InstallScene& scene) { return scene.agent.home / ".codex/skills/kestrovane-automation/SKILL.md"; };
    const auto retired = [](const test::InstallScene& scene) { return scene.plugin / "skills/kestrovane/references/retired.md"; };
    const auto boundFor = [](const fs::path& command, const fs::path& path) {
        const auto payload = bundledPayload(false);
        for (const auto& file : skillFileInstallations(payload.skillFiles, command, { path.parent_path() })) {
            if (file.url == path)
                return file.contents;
        }
        throw std::logic_error("no such file");
    };
    const std::vector<Case> cases {
        { "a standalone file as setup wrote it for ~/.local/bin",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(claudeSkill(scene), boundFor(scene.command, claudeSkill(scene)));
                return claudeSkill(scene);
            },
            true },
        { "a standalone file as setup wrote it for the system folder",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(claudeSkill(scene), boundFor(scene.systemFolder / "kestrovane-mcp", claudeSkill(scene)));
                return claudeSkill(scene);
            },
            true },
        { "a standalone file as an earlier set-up wrote it for its link under the application's name",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(claudeSkill(scene), boundFor(scene.systemFolder / "kestrovane", claudeSkill(scene)));
                return claudeSkill(scene);
            },
            true },
        { "a file only the record proves",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(claudeSkill(scene), "instructions an earlier setup wrote");
                scene.recordEarlierFile(claudeSkill(scene), "instructions an earlier setup wrote");
                return claudeSkill(scene);
            },
            true },
        { "a file only the record proves, others may read",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(claudeSkill(scene), "instructions an earlier setup wrote", 0644);
                scene.recordEarlierFile(claudeSkill(scene), "instructions an earlier setup wrote");
                return claudeSkill(scene);
            },
            false },
        { "the earlier instructions for /usr/local/bin",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(codexSkill(scene), test::legacySkillBoundTo("/usr/local/bin/kestrovane"));
                return codexSkill(scene);
            },
            true },
        { "the earlier instructions for ~/.local/bin",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(codexSkill(scene), test::legacySkillBoundTo((scene.commandFolder / "kestrovane").native()));
                return codexSkill(scene);
            },
            true },
        { "the earlier instructions, others may read",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(codexSkill(scene), test::legacySkillBoundTo("/usr/local/bin/kestrovane"), 0644);
                return codexSkill(scene);
            },
            false },
        { "a file of an earlier plugin the record names",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(retired(scene), "retired");
                scene.recordEarlierFile(retired(scene), "retired");
                return retired(scene);
            },
            true },
        { "a file of an earlier plugin changed since",
            [&](const test::InstallScene& scene) {
                test::InstallScene::write(retired(scene), "retired, then edited");
                scene.recordEarlierFile(retired(scene), "retired");
                return retired(scene);
            },
            false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        const auto path = testCase.arrange(scene);
        const auto prompt = removalPrompt(scene.environment);
        const Strings shown { scene.display(path) };
        EXPECT_EQ(prompt.skillPaths, testCase.removable ? shown : Strings {});
        EXPECT_EQ(prompt.preservedPaths, testCase.removable ? Strings {} : shown);
        EXPECT_EQ(prompt.commandPaths, Strings {});
        EXPECT_TRUE(prompt.hasSetupResidue());
    }
}

TEST(AutomationSetupInstallerRemovalPrompt, AnyChangeAfterThePromptFailsTheCheckOfTheConfirmedState)
{
    struct Case {
        const char* name;
        std::function<void(const test::InstallScene&)> change;
    };
    const std::vector<Case> cases {
        { "a skill file put anew with the same bytes", [](const test::InstallScene& scene) { test::InstallScene::rewrite(scene.skill); } },
        { "the link made anew to the same command", [](const test::InstallScene& scene) { relink(scene.command, scene.program); } },
        { "a file where none was",
            [](const test::InstallScene& scene) {
                test::InstallScene::write(scene.agent.home / ".claude/skills/kestrovane-automation/SKILL.md", usersOwnNotes);
            } },
        { "the folder of a removable file opened to others",
            [](const test::InstallScene& scene) { fs::permissions(scene.skill.parent_path(), fs::perms(0777)); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        install(scene);
        const auto prompt = removalPrompt(scene.environment);
        testCase.change(scene);
        EXPECT_FALSE(removalStateMatches(prompt.confirmationToken, scene.agent.home, scene.environment.access));
        const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
        EXPECT_FALSE(confirmedRemovalStateIsCurrent(prompt, *lease, scene.environment));
    }
}

TEST(AutomationSetupInstallerRemovalPrompt, AStaleOrForeignPromptNeverPassesTheConfirmedCheck)
{
    struct Case {
        const char* name;
        std::function<void(const test::InstallScene&, RemovalPrompt&, OperationLockLease&)> alter;
        bool passes;
    };
    const std::vector<Case> cases {
        { "the prompt as shown, the lock held", [](const test::InstallScene&, RemovalPrompt&, OperationLockLease&) {}, true },
        { "a command entry outside the candidate folders",
            [](const test::InstallScene& scene, RemovalPrompt& prompt, OperationLockLease&) {
                prompt.confirmationToken.commands.push_back(
                    { .path = (scene.agent.root / "elsewhere/kestrovane").native(), .snapshot = { SetupEntrySnapshot::Missing {} } });
            },
            false },
        { "a command entry of another name in a candidate folder",
            [](const test::InstallScene& scene, RemovalPrompt& prompt, OperationLockLease&) {
                prompt.confirmationToken.commands.push_back(
                    { .path = (scene.commandFolder / "kestrovane-old").native(), .snapshot = { SetupEntrySnapshot::Missing {} } });
            },
            false },
        { "a lease that no longer holds the lock",
            [](const test::InstallScene&, RemovalPrompt&, OperationLockLease& lease) { lease.release(); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        install(scene);
        auto prompt = removalPrompt(scene.environment);
        const auto lease = acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
        testCase.alter(scene, prompt, *lease);
        const auto looksBefore = scene.fileSystem.calls(FileCall::status);
        EXPECT_EQ(confirmedRemovalStateIsCurrent(prompt, *lease, scene.environment), testCase.passes);
        if (!lease->isActive(scene.agent.home)) {
            EXPECT_EQ(scene.fileSystem.calls(FileCall::status), looksBefore) << "an entry was looked at without the lock";
        }
    }
}

}
}
