#include "app/setup/registration/AutomationPluginRegistrationEntryPoints.h"
#include "app/setup/registration/AutomationPluginRegistrationNames.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/CreatedEntriesRecord.h"
#include "app/setup/registration/tests/DirectEntryHomeFixture.h"
#include "app/setup/registration/tests/PluginConnectionFixture.h"
#include "app/setup/registration/tests/PluginSummaryText.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/exec/Clock.h"
#include "tests/support/ConfigFileOracle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace kestrovane::automationPluginRegistrationEntryPointsTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationPluginRegistration;
using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::RegistrationTimings;
using test::shown;

const std::string foreignCodexMarketplace = "[marketplaces.kestrovane-local]\nsource_type = \"local\"\nsource = \"/srv/elsewhere\"\n";

// The home's contents with every file's digest, the lock files left out: "unchanged" is an equal map.
std::map<std::string, std::string> digests(const fs::path& home)
{
    auto contents = test::homeContents(home, false);
    for (auto& [name, bytes] : contents)
        bytes = AutomationMCPRegistration::sha256Hex(bytes);
    return contents;
}

struct EntryHome : test::PluginConnectionHome {
    Summary probe() const { return probeSync(marketplace, runtime()); }
    Summary connect(const Agents& agents = test::bothAgents) const { return connectSync(marketplace, runtime(), agents); }
    Summary disconnect(const Agents& agents = test::bothAgents) const { return disconnectSync(marketplace, runtime(), agents); }
    bool residue() const { return hasRemovalResidueSync(marketplace, runtime()); }
    void expectNoStagingLeft() const
    {
        for (const auto& run : agents->runs)
            EXPECT_FALSE(fs::exists(fs::symlink_status(run.home))) << "left behind: " << run.home;
    }
};

TEST(AutomationPluginRegistrationEntryPoints, ReadsThePayloadFirstThenLooksForEachAgentsProgramInAgentOrder)
{
    EntryHome fixture;
    fixture.removePrograms();
    EXPECT_EQ(shown(fixture.probe()), "claudeCode unavailable, codex unavailable");
    EXPECT_EQ(shown(fixture.connect({ Agent::codex, Agent::claudeCode })), "codex unavailable, claudeCode unavailable");
    EXPECT_EQ(fixture.connect({}), Summary {});
    EXPECT_EQ(fixture.disconnect({}), Summary {});

    fixture.write(fixture.source / "plugin.json", R"({"name": "kestrovane"})");
    EXPECT_EQ(shown(fixture.probe()), "claudeCode failed(invalidPackage), codex failed(invalidPackage)");
    EXPECT_TRUE(fixture.agents->runs.empty());
}

TEST(AutomationPluginRegistrationEntryPoints, ConnectingAFreshHomeMakesBothAgentsCurrentAndASecondConnectionChangesNothing)
{
    EntryHome fixture;
    EXPECT_EQ(shown(fixture.probe()), "claudeCode missing, codex missing");
    EXPECT_EQ(shown(fixture.connect()), "claudeCode current, codex current");
    EXPECT_EQ(fixture.agents->runs.size(), 4u);
    fixture.expectNoStagingLeft();

    for (const auto file : { claudeKnownMarketplacesFile, claudeInstalledPluginsFile, claudeSettingsFile }) {
        const auto reading = test::ConfigFileOracle::readStrictJSON(test::readFile(fixture.home / file));
        EXPECT_TRUE(reading.value) << file << ": " << reading.error;
    }
    const auto codex = test::ConfigFileOracle::readTOML(test::readFile(fixture.home / codexConfigurationFile));
    EXPECT_TRUE(codex.value) << codex.error;
    for (const auto agent : test::bothAgents) {
        SCOPED_TRACE(test::agentName(agent));
        EXPECT_TRUE(cacheMatches(fixture.package, agent, fixture.home, true));
        EXPECT_TRUE(fs::exists(fixture.folder(agent) / std::string(cacheReceiptName)));
        EXPECT_EQ(test::PluginCacheHome::entriesOf(fixture.parent(agent)), std::vector<std::string> { fixture.folder(agent).filename().string() });
    }
    EXPECT_EQ(shown(fixture.probe()), "claudeCode current, codex current");

    const auto before = digests(fixture.home);
    EXPECT_EQ(shown(fixture.connect({ Agent::codex, Agent::claudeCode })), "codex current, claudeCode current");
    EXPECT_EQ(fixture.agents->runs.size(), 4u) << "an agent's program ran for a current registration";
    EXPECT_EQ(digests(fixture.home), before);
}

TEST(AutomationPluginRegistrationEntryPoints, WritesNothingOfTheUsersWhenTheAgentsProgramRefusesOrDiffers)
{
    struct Case {
        const char* name;
        std::vector<Agent> agents;
        std::function<void(test::PlayedAgents&)> change;
        std::string status;
        std::size_t runsPerAgent;
    };
    const std::vector<Case> cases {
        // The program's own failure, told with the program (filled in below).
        { "exit 1 on the first command", test::bothAgents, [](test::PlayedAgents& played) { played.firstResult = { .exitCode = 1 }; },
            "registrationFailed(AutomationMCPRegistration.Failure.registrationFailed %program)", 1 },
        { "no cache folder", test::bothAgents, [](test::PlayedAgents& played) { played.writesCache = false; }, "failed(invalidClientOutput)", 2 },
        { "an extra file in the cache", test::bothAgents,
            [](test::PlayedAgents& played) { played.addsToCache("notes.txt", "extra\n"); },
            "conflicting", 2 },
        { "Claude Code's enablement false", { Agent::claudeCode },
            [](test::PlayedAgents& played) {
                played.afterInstall = [](Agent, const fs::path& stagingHome) { test::setClaudeEnablement(stagingHome, false); };
            },
            "conflicting", 2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EntryHome fixture;
        fixture.write(fixture.home / claudeSettingsFile, R"({"theme": "dark"})");
        fixture.write(fixture.home / codexConfigurationFile, "model = \"o3\"\n");
        testCase.change(*fixture.agents);
        const auto before = digests(fixture.home);

        std::string expected;
        for (const auto agent : testCase.agents) {
            auto status = testCase.status;
            if (const auto at = status.find("%program"); at != std::string::npos)
                status.replace(at, 8, fixture.program(agent).string());
            expected += (expected.empty() ? "" : ", ") + std::string(rawValue(agent)) + " " + status;
        }
        EXPECT_EQ(shown(fixture.connect(testCase.agents)), expected);
        EXPECT_EQ(fixture.agents->runs.size(), testCase.runsPerAgent * testCase.agents.size());
        EXPECT_EQ(digests(fixture.home), before);
        fixture.expectNoStagingLeft();
    }
}

TEST(AutomationPluginRegistrationEntryPoints, AcceptsCodexsUpdateTimeAndReportsAStagingHomeChangedDuringTheRun)
{
    {
        EntryHome fixture;
        fixture.agents->afterInstall = [](Agent, const fs::path& stagingHome) { test::addCodexUpdateTime(stagingHome); };
        EXPECT_EQ(shown(fixture.connect({ Agent::codex })), "codex current");
    }
    EntryHome fixture;
    fs::path moved;
    fixture.agents->afterInstall = [&](Agent, const fs::path& stagingHome) { moved = test::replaceWithCopy(stagingHome); };
    const auto summary = fixture.connect({ Agent::claudeCode });
    const auto stagingHome = fixture.agents->runs.front().home;
    EXPECT_EQ(shown(summary), "claudeCode registrationFailed(AutomationMCPRegistration.Failure.cleanupIncomplete " + stagingHome.string() + ")");
    EXPECT_FALSE(fs::exists(fixture.home / ".claude")) << "the user's files were written";
    fs::remove_all(stagingHome);
    fs::remove_all(moved);
}

TEST(AutomationPluginRegistrationEntryPoints, ACodexMarketplaceOfAnotherFolderIsAConflictEverywhere)
{
    EntryHome fixture;
    fixture.write(fixture.home / codexConfigurationFile, foreignCodexMarketplace);
    EXPECT_EQ(shown(fixture.probe()), "claudeCode missing, codex conflicting");
    EXPECT_EQ(shown(fixture.connect({ Agent::codex })), "codex conflicting");
    EXPECT_TRUE(fixture.agents->runs.empty());
    EXPECT_TRUE(fixture.residue());
    fixture.removePrograms();
    EXPECT_EQ(shown(fixture.disconnect({ Agent::codex })), "codex conflicting");
    EXPECT_EQ(test::readFile(fixture.home / codexConfigurationFile), foreignCodexMarketplace);
}

TEST(AutomationPluginRegistrationEntryPoints, OneAgentsLockHeldElsewhereFailsThatAgentAlone)
{
    EntryHome fixture;
    const auto held = AutomationMCPRegistration::ConfigurationLock::acquire(Agent::codex, fixture.home, 1, 0.005);
    const RegistrationTimings shortWait { .lockTimeout = 0.05, .lockInitialRetryInterval = 0.005 };
    EXPECT_EQ(shown(connectSync(fixture.marketplace, fixture.runtime(), { Agent::codex, Agent::claudeCode }, shortWait)),
        "codex registrationFailed(AutomationMCPRegistration.Failure.registrationLockFailed), claudeCode current");
    EXPECT_EQ(shown(probeSync(fixture.marketplace, fixture.runtime(), shortWait)),
        "claudeCode current, codex registrationFailed(AutomationMCPRegistration.Failure.registrationLockFailed)");
}

TEST(AutomationPluginRegistrationEntryPoints, DisconnectingTakesEverythingOfTheSystemsAwayAndLeavesNoResidue)
{
    EntryHome fixture;
    fixture.write(fixture.home / claudeSettingsFile, R"({"theme": "dark"})");
    const auto untouched = digests(fixture.home);
    EXPECT_EQ(shown(fixture.disconnect()), "claudeCode missing, codex missing");
    EXPECT_EQ(digests(fixture.home), untouched);
    EXPECT_FALSE(fixture.residue());

    EXPECT_EQ(shown(fixture.connect()), "claudeCode current, codex current");
    EXPECT_TRUE(fixture.residue());
    fixture.removePrograms();
    EXPECT_EQ(shown(fixture.disconnect({ Agent::codex, Agent::claudeCode })), "codex missing, claudeCode missing");
    EXPECT_FALSE(fixture.residue());
    EXPECT_EQ(shown(fixture.probe()), "claudeCode unavailable, codex unavailable");
    for (const auto agent : test::bothAgents)
        EXPECT_FALSE(fs::exists(fixture.parent(agent).parent_path())) << test::agentName(agent);
}

TEST(AutomationPluginRegistrationEntryPoints, DisconnectingLeavesTheHomeAsItWasBeforeTheConnection)
{
    struct Case {
        const char* name;
        std::function<void(const EntryHome&)> before;
    };
    const std::vector<Case> cases {
        { "a home without the agents' folders", [](const EntryHome&) {} },
        { "the agents' folders without their files",
            [](const EntryHome& home) {
                home.makeFolder(home.home / ".claude/plugins/cache");
                home.makeFolder(home.home / ".codex");
            } },
        { "the user's own files of both agents, in the layout the edits write",
            [](const EntryHome& home) {
                home.write(home.home / claudeSettingsFile, "{\n  \"permissions\": {\n    \"deny\": [\n      \"Bash(rm:*)\"\n    ]\n  },\n  \"theme\": \"dark\"\n}\n");
                home.write(home.home / claudeKnownMarketplacesFile, "{\n  \"other\": {\n    \"installLocation\": \"/home/ann/p\"\n  }\n}\n");
                home.write(home.home / claudeInstalledPluginsFile, "{\n  \"plugins\": {},\n  \"version\": 2\n}\n");
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EntryHome fixture;
        testCase.before(fixture);
        const auto before = test::homeContents(fixture.home, false);
        EXPECT_EQ(shown(fixture.connect()), "claudeCode current, codex current");
        EXPECT_EQ(shown(fixture.disconnect()), "claudeCode missing, codex missing");
        EXPECT_EQ(test::homeContents(fixture.home, false), before);
        for (const auto agent : test::bothAgents)
            EXPECT_FALSE(fs::exists(AutomationMCPRegistration::createdEntriesRecordURL(rawValue(agent), fixture.home))) << "the record stays";
    }
}

TEST(AutomationPluginRegistrationEntryPoints, AFileSetupCreatedStaysWhenTheUserWroteInItOrItsRecordCannotBeRead)
{
    {
        SCOPED_TRACE("the user's own setting added after setup");
        EntryHome fixture;
        EXPECT_EQ(shown(fixture.connect()), "claudeCode current, codex current");
        const auto settings = fixture.home / claudeSettingsFile;
        auto edited = nlohmann::json::parse(test::readFile(settings));
        edited["theme"] = "dark";
        fixture.write(settings, edited.dump());
        EXPECT_EQ(shown(fixture.disconnect()), "claudeCode missing, codex missing");
        EXPECT_EQ(nlohmann::json::parse(test::readFile(settings)), nlohmann::json::parse(R"({"theme": "dark"})"))
            << "setup's members go, the user's setting stays";
        EXPECT_FALSE(fs::exists(fixture.home / claudeInstalledPluginsFile));
        EXPECT_FALSE(fs::exists(fixture.home / claudeKnownMarketplacesFile));
        EXPECT_FALSE(fs::exists(fixture.home / ".claude/plugins"));
    }
    {
        SCOPED_TRACE("a record that cannot be read");
        EntryHome fixture;
        EXPECT_EQ(shown(fixture.connect({ Agent::claudeCode })), "claudeCode current");
        fixture.write(AutomationMCPRegistration::createdEntriesRecordURL("claudeCode", fixture.home), "{\"version\": 1, \"folders\": [\"relative\"]");
        EXPECT_EQ(shown(fixture.disconnect({ Agent::claudeCode })), "claudeCode missing");
        EXPECT_EQ(test::readFile(fixture.home / claudeKnownMarketplacesFile), "{}\n");
        EXPECT_TRUE(fs::exists(fixture.home / claudeInstalledPluginsFile));
        EXPECT_TRUE(fs::exists(fixture.home / claudeSettingsFile));
        EXPECT_TRUE(fs::is_directory(fixture.home / ".claude/plugins/cache"));
        EXPECT_TRUE(fs::exists(AutomationMCPRegistration::createdEntriesRecordURL("claudeCode", fixture.home))) << "the unreadable record is kept";
    }
}

TEST(AutomationPluginRegistrationEntryPoints, TheResidueCheckAnswersTrueForAnyEntryInACacheParentAndAnyDoubt)
{
    struct Case {
        const char* name;
        std::function<void(const EntryHome&)> prepare;
        bool residue;
    };
    const std::vector<Case> cases {
        { "nothing at all", [](const EntryHome&) {}, false },
        { "an empty version parent", [](const EntryHome& home) { home.makeFolder(home.parent(Agent::codex)); }, false },
        { "a hidden file in Claude Code's version parent",
            [](const EntryHome& home) { home.write(home.parent(Agent::claudeCode) / ".DS_Store", ""); }, true },
        { "a folder in Codex's version parent", [](const EntryHome& home) { home.makeFolder(home.parent(Agent::codex) / "0.9.0"); }, true },
        { "an unsafe folder on Claude Code's chain",
            [](const EntryHome& home) {
                home.makeFolder(home.home / ".claude");
                ::chmod((home.home / ".claude").c_str(), 0777);
            },
            true },
        { "an unreadable settings file", [](const EntryHome& home) { home.write(home.home / claudeSettingsFile, "[1,"); }, true },
        { "the user's own Codex settings", [](const EntryHome& home) { home.write(home.home / codexConfigurationFile, "model = \"o3\"\n"); }, false },
        { "the marketplace folder removed with the setup", [](const EntryHome& home) { fs::remove_all(home.marketplace); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EntryHome fixture;
        testCase.prepare(fixture);
        EXPECT_EQ(fixture.residue(), testCase.residue);
    }
    EntryHome fixture;
    EXPECT_TRUE(hasRemovalResidueSync(fixture.home / ".local/share/Kestrovane", fixture.runtime())) << "another marketplace folder";
    EXPECT_TRUE(hasRemovalResidueSync("Kestrovane/AgentPlugins", fixture.runtime())) << "a relative marketplace folder";
}

TEST(AutomationPluginRegistrationEntryPoints, TheAsynchronousFormsWorkOnThePoolAndAnswerOnceOnTheExecutor)
{
    EntryHome fixture;
    ManualClock clock;
    MainExecutor main(clock);
    const auto runtime = fixture.runtime();
    std::vector<std::string> answers;
    std::vector<bool> onExecutor;
    const auto note = [&](std::string answer) {
        answers.push_back(std::move(answer));
        onExecutor.push_back(main.isCurrent());
    };
    {
        WorkerPool workers(1, "plugin-entry-test");
        connectAfterExplicitSetup(fixture.marketplace, { Agent::codex }, [&](Summary summary) { note(shown(summary)); }, runtime, {}, workers, main);
        probe(fixture.marketplace, [&](Summary summary) { note(shown(summary)); }, runtime, {}, workers, main);
        disconnectAfterExplicitRemoval(fixture.marketplace, { Agent::codex }, [&](Summary summary) { note(shown(summary)); }, runtime, {}, workers,
            main);
        removalResidue(fixture.marketplace, [&](RemovalResidue residue) { note(residue.found ? "residue" : "none"); }, runtime, workers, main);
        EXPECT_TRUE(answers.empty()) << "a completion ran before the executor did";
        ASSERT_TRUE(main.runUntil([&] { return answers.size() == 4; }, 60));
    }
    main.runUntilIdle();
    // One worker: in the order asked.
    EXPECT_EQ(answers, (std::vector<std::string> { "codex current", "claudeCode missing, codex current", "codex missing", "none" }));
    EXPECT_EQ(onExecutor, (std::vector<bool> { true, true, true, true }));
}

}
}
