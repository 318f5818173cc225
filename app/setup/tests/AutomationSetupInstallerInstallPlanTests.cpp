#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerInstall.h"
#include "app/setup/AutomationSetupInstallerInstallPlan.h"
#include "app/setup/AutomationSetupInstallerReplacementToken.h"
#include "app/setup/tests/InstallScene.h"
#include "app/storage/bundle/DistributionConfiguration.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrovane::automationSetupInstallerInstallPlanTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationSetupInstaller;

const std::string payloadText = "The plugin's instructions.\n";

// Two payload files and one of an earlier payload, in the plugin folder of an install scene.
struct PlanScene {
    test::InstallScene install;
    fs::path first = install.plugin / "first.md";
    fs::path second = install.plugin / "second.md";
    fs::path earlier = install.plugin / "earlier.md";
    std::vector<SkillFileInstallation> files { SkillFileInstallation::text(first, payloadText), SkillFileInstallation::text(second, payloadText) };
    std::vector<SkillFileInstallation> legacy { { .url = earlier, .contents = "", .isExecutable = false, .requiresOwnershipProof = true } };

    PlanScene() { test::AgentHome::makeFolder(install.commandFolder); }

    InstallPlan plan(const std::function<void()>& afterObservation = {}) const
    {
        return installPlan(install.command, install.program, files, legacy, std::nullopt, ::getuid(), afterObservation, install.environment);
    }
    // "" for a plan, else the failure's code and display path.
    std::string outcome() const
    {
        try {
            plan();
            return "";
        } catch (const Failure& failure) {
            return std::string(rawValue(failure.kind())) + " " + failure.displayPath();
        }
    }
    std::vector<SkillState> states() const
    {
        const auto planned = plan();
        std::vector<SkillState> states;
        for (const auto& skill : planned.skills)
            states.push_back(skill.state);
        for (const auto& skill : planned.legacySkills)
            states.push_back(skill.state);
        return states;
    }
};

TEST(AutomationSetupInstallerInstallPlan, EachFileIsJudgedFromTheTokenAndConflictingOnesAreListedPayloadFirst)
{
    using enum SkillState;
    struct Case {
        const char* name;
        std::function<void(PlanScene&)> arrange;
        std::vector<SkillState> states;
        std::optional<std::string> skillPath;
    };
    const std::vector<Case> cases {
        { "nothing there", [](PlanScene&) {}, { missing, missing, missing }, std::nullopt },
        { "the right bytes, private",
            [](PlanScene& scene) {
                test::InstallScene::write(scene.first, payloadText);
                test::InstallScene::write(scene.second, payloadText);
            },
            { current, current, missing }, std::nullopt },
        { "the right bytes readable by others",
            [](PlanScene& scene) { test::InstallScene::write(scene.second, payloadText, 0644); },
            { missing, conflicting, missing }, "~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/second.md" },
        { "an earlier file whose digest the record holds",
            [](PlanScene& scene) {
                test::InstallScene::write(scene.earlier, "earlier");
                scene.install.recordEarlierFile(scene.earlier, "earlier");
            },
            { missing, missing, knownInstalled }, std::nullopt },
        { "an earlier file the record does not hold, and a payload file of other bytes",
            [](PlanScene& scene) {
                test::InstallScene::write(scene.earlier, "earlier");
                test::InstallScene::write(scene.second, "someone's own");
            },
            { missing, conflicting, conflicting },
            "~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/second.md, ~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/earlier.md" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlanScene scene;
        testCase.arrange(scene);
        const auto token = replacementConfirmationToken(scene.install.command, { scene.first, scene.second, scene.earlier });
        const auto plan = scene.plan();
        EXPECT_EQ(scene.states(), testCase.states);
        EXPECT_EQ(plan.link, LinkState::missing());
        EXPECT_EQ(plan.prompt, (ReplacementPrompt { .skillPath = testCase.skillPath, .confirmationToken = token }));
        EXPECT_EQ(plan.skills[0], (SkillInstallPlan { .url = scene.first, .contents = payloadText, .state = testCase.states[0], .isExecutable = false }));
    }
}

TEST(AutomationSetupInstallerInstallPlan, AnOccupiedCommandPathWinsOverUnsafeFilesWhichWinOverUnsafeEarlierOnes)
{
    struct Case {
        const char* name;
        std::function<void(PlanScene&)> arrange;
        std::string outcome;
    };
    const auto hardLinked = [](const fs::path& path) {
        test::InstallScene::write(path, payloadText);
        fs::create_hard_link(path, path.parent_path() / "second-name");
    };
    const std::vector<Case> cases {
        { "a hard-linked payload file", [&](PlanScene& scene) { hardLinked(scene.second); },
            "unsafeSkillPath ~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/second.md" },
        { "a payload file that is a folder", [&](PlanScene& scene) { test::AgentHome::makeFolder(scene.first); },
            "unsafeSkillPath ~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/first.md" },
        { "a hard-linked earlier file", [&](PlanScene& scene) { hardLinked(scene.earlier); },
            "legacySkillConflict ~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/earlier.md" },
        { "unsafe files of both kinds",
            [&](PlanScene& scene) {
                hardLinked(scene.earlier);
                test::AgentHome::makeFolder(scene.second);
            },
            "unsafeSkillPath ~/.local/share/Kestrovane/AgentPlugins/plugins/kestrovane/second.md" },
        { "a regular file at the command path, and an unsafe file",
            [&](PlanScene& scene) {
                test::InstallScene::write(scene.install.command, "#!/bin/sh\n", 0755);
                hardLinked(scene.second);
            },
            "commandPathOccupied ~/.local/bin/kestrovane-mcp" },
        { "another user's link at the command path",
            [&](PlanScene& scene) {
                fs::create_symlink(scene.install.program, scene.install.command);
                ASSERT_EQ(::lchown(scene.install.command.c_str(), test::unusedUserID(), static_cast<gid_t>(-1)), 0);
                test::AgentHome::makeFolder(scene.first);
            },
            "commandPathOccupied ~/.local/bin/kestrovane-mcp" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (std::string(testCase.name).starts_with("another user") && ::geteuid() != 0)
            continue;
        PlanScene scene;
        testCase.arrange(scene);
        EXPECT_EQ(scene.outcome(), testCase.outcome);
    }
}

TEST(AutomationSetupInstallerInstallPlan, OnlyALinkOfAnotherApplicationNamesBothApplications)
{
    struct Case {
        const char* name;
        // Answers the link's destination.
        std::function<fs::path(PlanScene&)> arrange;
        LinkState link;
        bool namesApplications;
    };
    const std::vector<Case> cases {
        { "the running application's command", [](PlanScene& scene) { return scene.install.program; }, LinkState::current(), false },
        { "another copy of this application",
            [](PlanScene& scene) {
                const auto copy = scene.install.agent.root / "copies/Kestrovane.app";
                fs::create_directories(copy.parent_path());
                fs::copy(scene.install.tree, copy, fs::copy_options::recursive);
                return copy / "share/kestrovane/kestrovane";
            },
            LinkState::stale(), false },
        { "another edition",
            [](PlanScene& scene) {
                const auto other = test::makeAppBundle(scene.install.agent.root / "other/Kestrovane Beta.app");
                test::writeBundleDictionary(other,
                    R"({"CFBundleIdentifier": "com.kestrovane.app", "CFBundleDisplayName": "Kestrovane Beta", "KestrovaneDistributionChannel": "beta"})");
                return other / "share/kestrovane/kestrovane";
            },
            LinkState::foreign("Kestrovane Beta"), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlanScene scene;
        scene.install.environment.judgeLink = scene.install.judgeAsRunningTree();
        fs::create_symlink(testCase.arrange(scene), scene.install.command);
        const auto plan = scene.plan();
        EXPECT_EQ(plan.link, testCase.link);
        EXPECT_EQ(plan.prompt.commandFromApp, testCase.namesApplications ? std::optional<std::string>("Kestrovane Beta") : std::nullopt);
        EXPECT_EQ(plan.prompt.commandToApp, testCase.namesApplications ? std::optional(DistributionConfiguration::displayName()) : std::nullopt);
        EXPECT_EQ(plan.prompt.skillPath, std::nullopt);
        EXPECT_EQ(plan.prompt.asksForConfirmation(), testCase.namesApplications);
    }
}

TEST(AutomationSetupInstallerInstallPlan, WhatChangesAfterTheObservationIsNotJudged)
{
    PlanScene scene;
    const auto plan = scene.plan([&] {
        test::InstallScene::write(scene.first, "someone's own", 0644);
        fs::create_hard_link(scene.first, scene.install.plugin / "second-name");
    });
    EXPECT_EQ(plan.skills[0].state, SkillState::missing);
    EXPECT_TRUE(plan.prompt.confirmationToken.skills[0].snapshot.isMissing());
    EXPECT_EQ(test::setupOutcomeOf([&] { scene.plan([] { throw Failure::writeFailed("hook"); }); }), "writeFailed: hook");
}


// Installs into the scene and lets the lock go.
Summary installedInto(const test::InstallScene& scene)
{
    auto installed = installRetainingOperationLock(std::nullopt, scene.environment);
    installed.operationLock->release();
    return installed.summary;
}

TEST(AutomationSetupInstallerCurrentSummary, ACompleteSetupIsFoundInTheFirstFolderThatHoldsOne)
{
    test::InstallScene scene;
    auto expected = installedInto(scene);
    expected.wasAlreadySetUp = true;
    // A system folder made after the install holds nothing: the home's folder is asked next.
    test::AgentHome::makeFolder(scene.systemFolder);
    EXPECT_EQ(currentSummary(scene.environment), expected);
    EXPECT_EQ(expected.skillURLs, std::vector { scene.skill });
    EXPECT_EQ(expected.preservedSkillURLs, std::vector<fs::path> {});

    scene.environment.loginPath.environmentPATH = "/usr/bin:" + scene.commandFolder.native() + "/";
    expected.commandIsOnPath = true;
    EXPECT_EQ(currentSummary(scene.environment), expected);
}

TEST(AutomationSetupInstallerCurrentSummary, AnythingShortOfACompleteCurrentSetupGivesNoSummary)
{
    struct Case {
        const char* name;
        std::function<void(test::InstallScene&)> change;
    };
    const std::vector<Case> cases {
        { "one earlier file left",
            [](test::InstallScene& scene) {
                const auto earlier = scene.plugin / "skills/kestrovane/references/retired.md";
                test::InstallScene::write(earlier, "retired");
                scene.recordEarlierFile(earlier, "retired");
            } },
        { "a payload file readable by others", [](test::InstallScene& scene) { fs::permissions(scene.skill, fs::perms(0644)); } },
        { "a payload file gone", [](test::InstallScene& scene) { fs::remove(scene.plugin / "mcp.json"); } },
        { "the link gone", [](test::InstallScene& scene) { fs::remove(scene.command); } },
        { "the link to another program",
            [](test::InstallScene& scene) {
                fs::remove(scene.command);
                fs::create_symlink("/usr/bin/true", scene.command);
            } },
        { "the command folder writable by its group", [](test::InstallScene& scene) { fs::permissions(scene.commandFolder, fs::perms(0770)); } },
        { "an earlier set-up's link under the application's name beside it",
            [](test::InstallScene& scene) { fs::create_symlink(scene.program, scene.commandFolder / "kestrovane"); } },
        { "the application away from its stable place",
            [](test::InstallScene& scene) { scene.environment.places.systemRoot = scene.agent.root / "elsewhere"; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::InstallScene scene;
        installedInto(scene);
        ASSERT_TRUE(currentSummary(scene.environment));
        testCase.change(scene);
        EXPECT_EQ(currentSummary(scene.environment), std::nullopt);
    }
}

}
}
