#include "app/setup/registration/AutomationMCPRegistrationLiveRuntime.h"
#include "app/setup/registration/AutomationPluginRegistrationCLIValidation.h"
#include "app/setup/registration/AutomationPluginRegistrationNames.h"
#include "app/setup/registration/tests/PluginConnectionFixture.h"
#include "app/setup/registration/tests/PluginRegistrationOutcome.h"
#include "app/setup/registration/tests/RegistrationFailureCapture.h"

#include <gtest/gtest.h>

namespace kestrovane::automationPluginRegistrationCLIValidationTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationPluginRegistration;
using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::CommandResult;
using test::pluginOutcomeOf;

const std::string invalidClientOutput = "AutomationPluginRegistration.Failure.invalidClientOutput";
const std::string programFailed = "AutomationMCPRegistration.Failure.registrationFailed";

TEST(AutomationPluginRegistrationCLIValidation, RunsTheAgentsTwoCommandsInTheirStagingHomeAndLeavesNothingBehind)
{
    for (const auto agent : test::bothAgents) {
        SCOPED_TRACE(test::agentName(agent));
        test::PluginConnectionHome fixture;
        const auto program = fixture.program(agent);
        EXPECT_EQ(pluginOutcomeOf([&] { validateWithOfficialCLI(agent, program, fixture.package, fixture.runtime()); }), "returned");

        const auto& runs = fixture.agents->runs;
        ASSERT_EQ(runs.size(), 2u);
        const auto folder = fixture.marketplace.string();
        const std::vector<std::vector<std::string>> expected = agent == Agent::claudeCode
            ? std::vector<std::vector<std::string>> { { "plugin", "marketplace", "add", folder },
                  { "plugin", "install", "kestrovane@kestrovane-local", "--scope", "user" } }
            : std::vector<std::vector<std::string>> { { "-c", "analytics.enabled=false", "plugin", "marketplace", "add", folder, "--json" },
                  { "-c", "analytics.enabled=false", "plugin", "add", "kestrovane@kestrovane-local", "--json" } };
        EXPECT_EQ(runs[0].arguments, expected[0]);
        EXPECT_EQ(runs[1].arguments, expected[1]);
        EXPECT_EQ(runs[0].home, runs[1].home);
        EXPECT_EQ(runs[0].home.parent_path(), fs::path("/tmp"));
        EXPECT_TRUE(runs[0].home.filename().string().starts_with("kestrovane-mcp-stage-")) << runs[0].home;
        EXPECT_FALSE(fs::exists(fs::symlink_status(runs[0].home))) << "the staging home is left behind";
        EXPECT_FALSE(fs::exists(fixture.home / ".claude")) << "the user's files are touched";
        EXPECT_FALSE(fs::exists(fixture.home / ".codex")) << "the user's files are touched";
    }
}

TEST(AutomationPluginRegistrationCLIValidation, RefusesWhatTheProgramDoesNotAcceptOrLeavesInAnotherForm)
{
    struct Case {
        const char* name;
        std::vector<Agent> agents;
        std::function<void(test::PlayedAgents&)> change;
        std::string outcome;
        std::size_t runs;
    };
    const std::vector<Case> cases {
        { "exit 1 on the first command", test::bothAgents, [](test::PlayedAgents& played) { played.firstResult = { .exitCode = 1 }; },
            programFailed, 1 },
        { "a first command that timed out", test::bothAgents,
            [](test::PlayedAgents& played) { played.firstResult = { .exitCode = 0, .timedOut = true }; },
            "AutomationMCPRegistration.Failure.registrationTimedOut", 1 },
        { "a first command over the output limit", test::bothAgents,
            [](test::PlayedAgents& played) { played.firstResult = { .exitCode = 0, .outputLimitExceeded = true }; },
            "AutomationMCPRegistration.Failure.registrationOutputLimitExceeded", 1 },
        { "a first command that did not exit", test::bothAgents, [](test::PlayedAgents& played) { played.firstResult = CommandResult::empty(); },
            programFailed, 1 },
        { "no cache folder", test::bothAgents, [](test::PlayedAgents& played) { played.writesCache = false; }, invalidClientOutput, 2 },
        { "an extra file in the cache", test::bothAgents,
            [](test::PlayedAgents& played) { played.addsToCache("notes.txt", "extra\n"); },
            test::conflicting, 2 },
        { "the receipt left in the cache", test::bothAgents,
            [](test::PlayedAgents& played) { played.addsToCache(std::string(cacheReceiptName), "{}"); },
            test::conflicting, 2 },
        { "Claude Code's enablement false", { Agent::claudeCode },
            [](test::PlayedAgents& played) { played.afterInstall = [](Agent, const fs::path& stagingHome) { test::setClaudeEnablement(stagingHome, false); }; },
            test::conflicting, 2 },
        { "Codex's marketplace with an update time", { Agent::codex },
            [](test::PlayedAgents& played) { played.afterInstall = [](Agent, const fs::path& stagingHome) { test::addCodexUpdateTime(stagingHome); }; },
            "returned", 2 },
        { "a configuration the system would still change", test::bothAgents,
            [](test::PlayedAgents& played) {
                played.afterInstall = [](Agent agent, const fs::path& stagingHome) {
                    fs::remove(stagingHome / (agent == Agent::codex ? codexConfigurationFile : claudeKnownMarketplacesFile));
                };
            },
            invalidClientOutput, 2 },
    };
    for (const auto& testCase : cases) {
        for (const auto agent : testCase.agents) {
            SCOPED_TRACE(std::string(testCase.name) + " for " + test::agentName(agent));
            test::PluginConnectionHome fixture;
            testCase.change(*fixture.agents);
            EXPECT_EQ(pluginOutcomeOf([&] { validateWithOfficialCLI(agent, fixture.program(agent), fixture.package, fixture.runtime()); }),
                testCase.outcome);
            ASSERT_EQ(fixture.agents->runs.size(), testCase.runs);
            EXPECT_FALSE(fs::exists(fs::symlink_status(fixture.agents->runs.front().home))) << "the staging home is left behind";
        }
    }
}

TEST(AutomationPluginRegistrationCLIValidation, AStagingHomeReplacedDuringTheRunFailsItsRemovalEvenAfterAValidRegistration)
{
    test::PluginConnectionHome fixture;
    fs::path moved;
    fixture.agents->afterInstall = [&](Agent, const fs::path& stagingHome) { moved = test::replaceWithCopy(stagingHome); };
    const auto failure = test::registrationFailureOf(
        [&] { validateWithOfficialCLI(Agent::codex, fixture.program(Agent::codex), fixture.package, fixture.runtime()); });
    const auto stagingHome = fixture.agents->runs.front().home;
    EXPECT_EQ(failure, AutomationMCPRegistration::Failure::cleanupIncomplete(stagingHome.string()));
    EXPECT_TRUE(fs::exists(stagingHome / codexConfigurationFile)) << "what took the staging home's place is left as it is";
    fs::remove_all(stagingHome);
    fs::remove_all(moved);
}

// The agent's program run for real, through the held start: it is given the staging home as its home
// and working folder, and its refusal ends the validation before the second command.
TEST(AutomationPluginRegistrationCLIValidation, TheRealRunnerGivesTheProgramTheStagingHomeAndJudgesItsExitStatus)
{
    const char* fakeAgent = std::getenv("KV_FAKE_AGENT");
    ASSERT_NE(fakeAgent, nullptr);
    test::PluginConnectionHome fixture;
    fixture.placeProgram(Agent::codex, fakeAgent);
    const auto record = fixture.home / "record";
    fs::create_directory(record);
    test::writeFile(fixture.program(Agent::codex).string() + ".behaviour",
        "record " + record.string() + "\nsay   \nsay error: unrecognized subcommand 'plugin'  \nsay Usage: codex [OPTIONS]\nexit 2\n");
    auto runtime = AutomationMCPRegistration::liveRuntime({ { "PATH", "/usr/bin:/bin" } }, fixture.home);

    // The program's failure is told as its own: which program, its exit status and the first line it wrote.
    EXPECT_EQ(test::registrationFailureOf([&] { validateWithOfficialCLI(Agent::codex, fixture.program(Agent::codex), fixture.package, runtime); }),
        AutomationMCPRegistration::Failure::registrationFailed(2, fixture.program(Agent::codex).string(), "error: unrecognized subcommand 'plugin'"));
    EXPECT_EQ(test::readFile(record / "arguments"),
        "-c\nanalytics.enabled=false\nplugin\nmarketplace\nadd\n" + fixture.marketplace.string() + "\n--json\n");
    const fs::path stagingHome = test::readFile(record / "home");
    EXPECT_EQ(stagingHome.parent_path(), fs::path("/tmp"));
    EXPECT_EQ(test::readFile(record / "directory"), stagingHome.string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(stagingHome))) << "the staging home is left behind";
}

}
}
