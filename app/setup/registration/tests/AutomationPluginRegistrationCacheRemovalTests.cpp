#include "app/setup/registration/AutomationPluginRegistrationCacheRemoval.h"
#include "app/setup/registration/tests/PluginCacheFixture.h"
#include "app/setup/registration/tests/PluginRegistrationOutcome.h"
#include "app/setup/registration/tests/RegistrationFailureCapture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::automationPluginRegistrationCacheRemovalTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationPluginRegistration;
using AutomationMCPRegistration::Agent;
using test::changed;
using test::conflicting;
using test::invalidPackage;
using test::pluginOutcomeOf;
using test::PluginCacheHome;
using test::agentName;
using test::bothAgents;

void removeCaches(PluginCacheHome& scene, Agent agent, const std::optional<std::string>& keeping)
{
    removeOwnedCaches(agent, scene.home, keeping, scene.fileRemoval, scene.cacheAccess);
}

// The entries of the cache parent whose names begin with the quarantine prefix.
std::vector<fs::path> quarantinesIn(const fs::path& parent)
{
    std::vector<fs::path> found;
    for (const auto& name : PluginCacheHome::entriesOf(parent)) {
        if (name.starts_with(cacheQuarantinePrefix))
            found.push_back(parent / name);
    }
    return found;
}

TEST(AutomationPluginRegistrationCacheRemoval, DisconnectingRemovesTheOwnedVersionAndTheFoldersOfTheMarketplaceNameItEmptied)
{
    for (const auto agent : bothAgents) {
        SCOPED_TRACE(agentName(agent));
        PluginCacheHome scene;
        scene.install(agent);
        scene.write(scene.folder(agent) / ".orphaned_at", "1767225600000");
        EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, agent, std::nullopt); }), "returned");
        EXPECT_FALSE(fs::exists(scene.parent(agent))) << "the emptied version parent stays";
        EXPECT_FALSE(fs::exists(scene.parent(agent).parent_path())) << "the emptied marketplace folder stays";
        EXPECT_TRUE(fs::is_directory(scene.parent(agent).parent_path().parent_path())) << "the agent's own cache folder goes";
        // Nothing there is nothing to do.
        fs::remove_all(scene.home / (agent == Agent::claudeCode ? ".claude" : ".codex"));
        EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, agent, std::nullopt); }), "returned");
    }
}

TEST(AutomationPluginRegistrationCacheRemoval, ConnectingANewerVersionRemovesTheOlderOne)
{
    for (const auto agent : bothAgents) {
        SCOPED_TRACE(agentName(agent));
        PluginCacheHome scene;
        scene.install(agent);
        const auto newer = scene.packageOf("2.0.0+1");
        scene.install(agent, newer);
        EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, agent, newer.version); }), "returned");
        EXPECT_EQ(PluginCacheHome::entriesOf(scene.parent(agent)), std::vector { scene.folder(agent, newer.version).filename().string() });
        EXPECT_TRUE(cacheMatches(newer, agent, scene.home, true, scene.access));
        EXPECT_TRUE(cacheVersionsAreReady(newer, agent, scene.home, scene.access));
    }
}

TEST(AutomationPluginRegistrationCacheRemoval, AVersionALiveClientUsesStaysOnlyWhileANewerOneIsKept)
{
    test::MarkerProcesses processes;
    PluginCacheHome scene;
    scene.install(Agent::claudeCode);
    const auto older = scene.folder(Agent::claudeCode);
    scene.write(older / ".in_use" / processes.livePID(), R"({"pid": )" + processes.livePID() + "}");
    const auto tree = PluginCacheHome::treeOf(older);
    const auto newer = scene.packageOf("2.0.0");
    scene.install(Agent::claudeCode, newer);

    EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, Agent::claudeCode, newer.version); }), "returned");
    EXPECT_EQ(PluginCacheHome::treeOf(older), tree);

    const auto failure = test::registrationFailureOf([&] { removeCaches(scene, Agent::claudeCode, std::nullopt); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), AutomationMCPRegistration::Failure::Kind::cleanupIncomplete);
    EXPECT_EQ(failure->path(), older.string());
    EXPECT_EQ(PluginCacheHome::treeOf(older), tree);

    // Once the client has gone, so does the version.
    processes.endLive();
    scene.install(Agent::claudeCode, newer);
    EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, Agent::claudeCode, newer.version); }), "returned");
    EXPECT_EQ(PluginCacheHome::entriesOf(scene.parent(Agent::claudeCode)), std::vector<std::string> { "2.0.0" });
}

TEST(AutomationPluginRegistrationCacheRemoval, WhatIsNotProvablyTheSystemsStopsThePassUntouched)
{
    struct Case {
        const char* name;
        std::function<void(PluginCacheHome&, const fs::path& folder)> change;
        std::string outcome;
    };
    const std::vector<Case> cases {
        { "an edited payload file", [](PluginCacheHome& scene, const fs::path& folder) { scene.write(folder / "plugin.json", "{}"); },
            conflicting },
        { "a folder without a receipt", [](PluginCacheHome&, const fs::path& folder) { fs::remove(folder / cacheReceiptName); }, conflicting },
        { "a foreign hidden file in the folder", [](PluginCacheHome& scene, const fs::path& folder) { scene.write(folder / ".DS_Store", ""); },
            conflicting },
        { "a stray file in the parent",
            [](PluginCacheHome& scene, const fs::path& folder) {
                fs::remove_all(folder);
                scene.write(folder.parent_path() / ".DS_Store", "");
            },
            conflicting },
        { "a folder name with a space",
            [](PluginCacheHome&, const fs::path& folder) { fs::rename(folder, folder.parent_path() / "1.0 copy"); }, conflicting },
        { "a link named as a version",
            [](PluginCacheHome&, const fs::path& folder) {
                fs::rename(folder, folder.parent_path().parent_path() / "elsewhere");
                fs::create_directory_symlink("../elsewhere", folder);
            },
            invalidPackage },
        { "a stopped installation's staging folder",
            [](PluginCacheHome& scene, const fs::path& folder) {
                fs::remove_all(folder);
                scene.makeFolder(folder.parent_path() / (std::string(cacheInstallationPrefix) + "5C1E7A2B-8D3F-4E6A-9B0C-1D2E3F4A5B6C"));
            },
            conflicting },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PluginCacheHome scene;
        scene.install(Agent::claudeCode);
        testCase.change(scene, scene.folder(Agent::claudeCode));
        const auto cache = scene.parent(Agent::claudeCode).parent_path();
        const auto tree = PluginCacheHome::treeOf(cache);
        EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, Agent::claudeCode, std::nullopt); }), testCase.outcome);
        EXPECT_EQ(PluginCacheHome::treeOf(cache), tree);
    }
}

// Where the call works, relative to the quarantine being emptied.
std::string insideQuarantine(std::string_view name)
{
    const auto quarantine = name.find(cacheQuarantinePrefix);
    if (quarantine == std::string_view::npos)
        return "elsewhere " + std::string(name);
    const auto below = name.find('/', quarantine);
    return below == std::string_view::npos ? "the working folder" : std::string(name.substr(below + 1));
}

TEST(AutomationPluginRegistrationCacheRemoval, TheClientsBookkeepingGoesFirstAndItsFolderAfterThePayload)
{
    test::MarkerProcesses processes;
    PluginCacheHome scene;
    scene.install(Agent::claudeCode);
    const auto folder = scene.folder(Agent::claudeCode);
    scene.write(folder / ".orphaned_at", "1767225600000");
    scene.write(folder / ".in_use" / processes.endedPID(), "");

    std::vector<std::string> steps;
    scene.afterRemoving = [&](const std::string& path) { steps.push_back("file " + path); };
    scene.fileSystem.observe = [&](FileCall call, std::string_view name) {
        if (call == FileCall::unlink)
            steps.push_back("folder " + insideQuarantine(name));
    };
    EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, Agent::claudeCode, std::nullopt); }), "returned");

    std::vector<std::string> expected { "file .in_use/" + processes.endedPID(), "file .orphaned_at" };
    std::vector<std::string> payload(packageFileNames.begin(), packageFileNames.end());
    std::ranges::sort(payload);
    for (const auto& path : payload)
        expected.push_back("file " + path);
    for (const auto* step : { "file .kestrovane-cache-ownership.json", "folder skills/kestrovane/references", "folder skills/kestrovane",
             "folder .claude-plugin", "folder .codex-plugin", "folder .in_use", "folder runtime", "folder assets", "folder skills", "folder bin",
             "folder the working folder" })
        expected.emplace_back(step);
    expected.push_back("folder elsewhere " + scene.parent(Agent::claudeCode).string());
    expected.push_back("folder elsewhere " + scene.parent(Agent::claudeCode).parent_path().string());
    EXPECT_EQ(steps, expected);
    EXPECT_FALSE(fs::exists(scene.parent(Agent::claudeCode)));
}

TEST(AutomationPluginRegistrationCacheRemoval, AMarkerAddedDuringTheRemovalKeepsTheReceiptForTheNextPass)
{
    const std::map<std::string, std::string> emptyPayloadFolders {
        { ".claude-plugin", "<folder> mode 448" }, { ".codex-plugin", "<folder> mode 448" }, { "assets", "<folder> mode 448" },
        { "bin", "<folder> mode 448" }, { "runtime", "<folder> mode 448" }, { "skills", "<folder> mode 448" },
        { "skills/kestrovane", "<folder> mode 448" }, { "skills/kestrovane/references", "<folder> mode 448" },
    };
    struct Case {
        const char* name;
        // The file after whose deletion the client adds its marker.
        std::string after;
        // Besides the receipt and the new marker, what the quarantine holds then.
        std::map<std::string, std::string> left;
    };
    const std::vector<Case> cases {
        // The receipt then is not the one file left, and stays.
        { "before the receipt's turn", "plugin.json", emptyPayloadFolders },
        // The usage folder then is not empty, nor is the working folder; the receipt is put back.
        { "after the receipt", std::string(cacheReceiptName), {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::MarkerProcesses processes;
        test::MarkerProcesses latecomer;
        PluginCacheHome scene;
        scene.install(Agent::claudeCode);
        const auto folder = scene.folder(Agent::claudeCode);
        const auto receipt = test::readFile(folder / cacheReceiptName);
        scene.write(folder / ".in_use" / processes.endedPID(), "");

        scene.afterRemoving = [&](const std::string& path) {
            if (path == testCase.after)
                scene.write(quarantinesIn(folder.parent_path()).at(0) / ".in_use" / latecomer.endedPID(), "");
        };
        const auto failure = test::registrationFailureOf([&] { removeCaches(scene, Agent::claudeCode, std::nullopt); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), AutomationMCPRegistration::Failure::Kind::cleanupIncomplete);
        const auto quarantines = quarantinesIn(folder.parent_path());
        ASSERT_EQ(quarantines.size(), 1u);
        EXPECT_EQ(failure->path(), quarantines[0].string());
        auto left = testCase.left;
        left.insert({ { std::string(cacheReceiptName), receipt + " mode 384" }, { ".in_use", "<folder> mode 448" },
            { ".in_use/" + latecomer.endedPID(), " mode 384" } });
        EXPECT_EQ(PluginCacheHome::treeOf(quarantines[0]), left);

        // The next pass claims what is left by the receipt in part, and finishes.
        scene.afterRemoving = [](const std::string&) {};
        EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, Agent::claudeCode, std::nullopt); }), "returned");
        EXPECT_FALSE(fs::exists(folder.parent_path()));
    }
}

TEST(AutomationPluginRegistrationCacheRemoval, AFolderThatChangesOnItsWayToQuarantineIsMovedBack)
{
    PluginCacheHome scene;
    scene.install(Agent::codex);
    const auto folder = scene.folder(Agent::codex);
    scene.fileSystem.actAt(FileCall::renameNoReplace, folder.string(), [&](std::string_view) {
        scene.write(folder / "skills/kestrovane/NOTES.md", "added");
        return 0;
    });
    EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, Agent::codex, std::nullopt); }), changed);
    EXPECT_EQ(PluginCacheHome::entriesOf(folder.parent_path()), std::vector<std::string> { "1.0.0" });
    EXPECT_EQ(test::readFile(folder / "skills/kestrovane/NOTES.md"), "added");
    EXPECT_EQ(test::readFile(folder / "plugin.json"), scene.package.files.at("plugin.json"));
}

TEST(AutomationPluginRegistrationCacheRemoval, WithoutTheInstallersRemovalNothingIsDeleted)
{
    PluginCacheHome scene;
    scene.install(Agent::claudeCode);
    const auto folder = scene.folder(Agent::claudeCode);
    const auto tree = PluginCacheHome::treeOf(folder);
    const auto failure = test::registrationFailureOf(
        [&] { removeOwnedCaches(Agent::claudeCode, scene.home, std::nullopt, AutomationMCPRegistration::SetupFileRemoval {}, scene.cacheAccess); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), AutomationMCPRegistration::Failure::Kind::cleanupIncomplete);
    const auto quarantines = quarantinesIn(folder.parent_path());
    ASSERT_EQ(quarantines.size(), 1u);
    EXPECT_EQ(failure->path(), quarantines[0].string());
    EXPECT_EQ(PluginCacheHome::treeOf(quarantines[0]), tree);

    EXPECT_EQ(pluginOutcomeOf([&] { removeCaches(scene, Agent::claudeCode, std::nullopt); }), "returned");
    EXPECT_FALSE(fs::exists(folder.parent_path()));
}

}
}
