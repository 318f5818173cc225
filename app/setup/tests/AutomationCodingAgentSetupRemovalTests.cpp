#include "app/setup/AutomationCodingAgentSetupRemoval.h"
#include "app/setup/AutomationSetupInstallerInstall.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerOwnedRemoval.h"
#include "app/setup/AutomationSetupInstallerPluginPayload.h"
#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"
#include "app/setup/tests/InstallScene.h"
#include "app/setup/tests/ScriptedRegistrationServices.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::automationCodingAgentSetupRemovalTests {
namespace {

namespace fs = std::filesystem;
namespace MCP = AutomationMCPRegistration;
using namespace AutomationSetupInstaller;
using AutomationCodingAgentSetupRemoval::Summary;
using Agent = MCP::Agent;
using Disconnection = MCP::DisconnectionStatus;
using Plugin = AutomationPluginRegistration::Status;
using State = Summary::PresentationState;

const std::string lockDisplayPath = "~/.local/state/Kestrovane/.kestrovane-automation-setup-lock-v1";

std::shared_ptr<OperationLockLease> acquireForTest()
{
    return acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
}

// An installed setup, the prompt the user confirmed, the preferences with local automation on, and the
// agents' registration scripted on the test's executor.
struct RemovalRun {
    RemovalRun()
    {
        installRetainingOperationLock(std::nullopt, scene.environment).operationLock->release();
        prompt = removalPrompt(scene.environment);
        defaults.set(std::string(AutomationCodingAgentSetupRemoval::serverEnabledKey), true);
    }

    // The steps as the settings pass them, bound to the scene's folders.
    AutomationCodingAgentSetupRemoval::Steps steps() const
    {
        return { .acquireOperationLock = acquireForTest,
            .validateConfirmedPrompt = [this](const RemovalPrompt& confirmed,
                                           const OperationLockLease& lease) { return confirmedRemovalStateIsCurrent(confirmed, lease, scene.environment); },
            .removeArtifacts = [this](const RemovalPrompt& confirmed, const OperationLockLease& lease) {
                return removeOwnedSetup(confirmed, lease, scene.agent.home, scene.environment.commandDirectories.inOrder(), {}, scene.environment.access);
            } };
    }

    Summary run(AutomationCodingAgentSetupRemoval::Steps withSteps)
    {
        const auto task = AutomationCodingAgentSetupRemoval::start(
            prompt, defaults,
            [this](bool enabled) {
                // What a second reader of the preferences finds at this moment.
                UserDefaults stored(defaults.file(), executor);
                const auto onDisk = stored.boolValue(AutomationCodingAgentSetupRemoval::serverEnabledKey);
                events.push_back(std::string("runtime ") + (enabled ? "on" : "off") + ", stored " + (onDisk && !*onDisk ? "off" : "on"));
            },
            AutomationCodingAgentSetupRemoval::disconnectingAll(services), std::move(withSteps), executor);
        EXPECT_EQ(events, std::vector<std::string> { "runtime off, stored off" }) << "before the task first runs";
        EXPECT_FALSE(task->value());
        int deliveries = 0;
        task->whenFinished([&](const Summary&) {
            ++deliveries;
            lockFileAtTheEnd = fs::exists(fs::symlink_status(operationLockURL(scene.agent.home)));
        });
        executor.runUntilIdle();
        EXPECT_EQ(deliveries, 1);
        EXPECT_TRUE(acquireForTest()->isActive(scene.agent.home)) << "the lease was released";
        return task->value().value_or(Summary {});
    }

    void scriptCleanDisconnection()
    {
        services.pluginDisconnects.push_back(
            { { { .agent = Agent::claudeCode, .status = { Plugin::Missing {} } }, { .agent = Agent::codex, .status = { Plugin::Unavailable {} } } } });
        services.mcpDisconnects.push_back(
            { { { .agent = Agent::claudeCode, .status = { Disconnection::Removed {} } }, { .agent = Agent::codex, .status = { Disconnection::NotConnected {} } } } });
    }

    test::InstallScene scene;
    RemovalPrompt prompt;
    test::TemporaryDirectory preferencesFolder;
    ManualClock clock;
    MainExecutor executor { clock };
    UserDefaults defaults { preferencesFolder.path() / "standard.json", executor };
    test::ScriptedRegistrationServices services { executor };
    std::vector<std::string> events;
    // Whether the setup lock file was there when the removal's summary came.
    bool lockFileAtTheEnd = true;
};

TEST(AutomationCodingAgentSetupRemoval, AConfirmedRemovalSwitchesAutomationOffDisconnectsAndRemovesTheFiles)
{
    RemovalRun removal;
    removal.scriptCleanDisconnection();
    const auto summary = removal.run(removal.steps());
    EXPECT_EQ(summary.presentationState(), State::allRemoved);
    EXPECT_TRUE(summary.runtimeRevoked);
    EXPECT_EQ(summary.disconnections,
        (MCP::DisconnectionSummary { { { .agent = Agent::claudeCode, .status = { Disconnection::Removed {} } },
            { .agent = Agent::codex, .status = { Disconnection::NotConnected {} } } } }));
    ASSERT_TRUE(summary.artifacts);
    EXPECT_EQ(summary.artifacts->outcome, RemovalOutcome::removed());
    EXPECT_FALSE(summary.operationLockFailure);
    std::string commands;
    for (const auto& url : removal.prompt.expectedCommandURLs)
        commands += " " + url.native();
    EXPECT_EQ(removal.services.calls,
        (std::vector<std::string> { "pluginDisconnect " + pluginMarketplaceURL().native() + " claudeCode codex",
            "mcpDisconnect" + commands + " for claudeCode codex" }));
    EXPECT_FALSE(fs::exists(fs::symlink_status(removal.scene.command)));
    EXPECT_FALSE(fs::exists(removal.scene.skill));
    EXPECT_FALSE(removal.lockFileAtTheEnd) << "setup's lock file stayed in the home";
}

TEST(AutomationCodingAgentSetupRemoval, ALockNotTakenStopsEverythingButSwitchingAutomationOff)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<OperationLockLease>()> acquire;
        OperationLockFailure failure;
        State state;
    };
    const std::vector<Case> cases {
        { "another holder", AutomationCodingAgentSetupRemoval::Steps {}.acquireOperationLock, OperationLockFailure::busy(), State::lockBusy },
        { "a failure of another kind", []() -> std::shared_ptr<OperationLockLease> { throw std::runtime_error("no lock"); },
            OperationLockFailure::unsafe(lockDisplayPath), State::lockUnsafe },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RemovalRun removal;
        const auto before = removal.scene.homeEntries();
        auto summary = Summary {};
        {
            const auto holder = acquireForTest();
            auto steps = removal.steps();
            steps.acquireOperationLock = testCase.acquire;
            const auto task = AutomationCodingAgentSetupRemoval::start(
                removal.prompt, removal.defaults, [&](bool enabled) { removal.events.push_back(enabled ? "on" : "off"); },
                AutomationCodingAgentSetupRemoval::disconnectingAll(removal.services), steps, removal.executor);
            removal.executor.runUntilIdle();
            summary = task->value().value_or(Summary {});
        }
        EXPECT_EQ(summary,
            (Summary { .runtimeRevoked = true, .disconnections = {}, .artifacts = std::nullopt, .operationLockFailure = testCase.failure }));
        EXPECT_EQ(summary.presentationState(), testCase.state);
        EXPECT_EQ(removal.events, std::vector<std::string> { "off" });
        EXPECT_EQ(removal.defaults.boolValue(AutomationCodingAgentSetupRemoval::serverEnabledKey), false);
        EXPECT_EQ(removal.services.calls, std::vector<std::string> {}) << "no agent is disconnected";
        EXPECT_EQ(removal.scene.homeEntries(), before);
    }
}

TEST(AutomationCodingAgentSetupRemoval, AChangedSetupOrAnUncleanDisconnectionKeepsEveryFile)
{
    struct Case {
        const char* name;
        std::function<void(RemovalRun&)> arrange;
        State state;
        bool disconnects;
    };
    const std::vector<Case> cases {
        { "a prompt that no longer matches", [](RemovalRun& removal) { test::InstallScene::rewrite(removal.scene.skill); }, State::setupChanged,
            false },
        { "a direct entry that is not the application's",
            [](RemovalRun& removal) {
                removal.services.pluginDisconnects.push_back({ { { .agent = Agent::claudeCode, .status = { Plugin::Missing {} } } } });
                removal.services.mcpDisconnects.push_back({ { { .agent = Agent::claudeCode, .status = { Disconnection::Removed {} } },
                    { .agent = Agent::codex, .status = { Disconnection::ConflictingExisting {} } } } });
            },
            State::connectionsKept, true },
        { "a plugin registration still current",
            [](RemovalRun& removal) {
                removal.services.pluginDisconnects.push_back({ { { .agent = Agent::codex, .status = { Plugin::Current {} } } } });
            },
            State::connectionsKept, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RemovalRun removal;
        testCase.arrange(removal);
        const auto before = removal.scene.homeEntries();
        const auto summary = removal.run(removal.steps());
        EXPECT_EQ(summary.presentationState(), testCase.state);
        EXPECT_EQ(removal.scene.homeEntries(), before);
        EXPECT_EQ(!removal.services.calls.empty(), testCase.disconnects);
        if (testCase.disconnects) {
            EXPECT_FALSE(summary.artifacts);
            EXPECT_FALSE(summary.disconnections.results.empty());
        } else {
            EXPECT_EQ(summary.artifacts, stateChangedRemovalSummary(removal.prompt));
            EXPECT_TRUE(summary.disconnections.results.empty());
        }
    }
}

TEST(AutomationCodingAgentSetupRemoval, ThePresentationFollowsTheLockFailureFirstThenTheFilesOutcome)
{
    const auto artifacts = [](RemovalOutcome outcome) { return RemovalSummary { .outcome = std::move(outcome) }; };
    struct Case {
        const char* name;
        std::optional<RemovalSummary> artifacts;
        std::optional<OperationLockFailure> lockFailure;
        State state;
    };
    const std::vector<Case> cases {
        { "removed", artifacts(RemovalOutcome::removed()), std::nullopt, State::allRemoved },
        { "no files step", std::nullopt, std::nullopt, State::connectionsKept },
        { "conflicts", artifacts(RemovalOutcome::preservedConflicts()), std::nullopt, State::conflictsPreserved },
        { "changed", artifacts(RemovalOutcome::stateChanged()), std::nullopt, State::setupChanged },
        { "incomplete", artifacts(RemovalOutcome::incomplete()), std::nullopt, State::removalIncomplete },
        { "busy", std::nullopt, OperationLockFailure::busy(), State::lockBusy },
        { "unsafe", std::nullopt, OperationLockFailure::unsafe(lockDisplayPath), State::lockUnsafe },
        { "the lease lost while removing", artifacts(RemovalOutcome::operationLock(OperationLockFailure::unsafe(lockDisplayPath))), std::nullopt,
            State::lockUnsafe },
        { "a held lock reported by the files step", artifacts(RemovalOutcome::operationLock(OperationLockFailure::busy())), std::nullopt,
            State::lockBusy },
        { "a lock failure together with artifacts", artifacts(RemovalOutcome::removed()), OperationLockFailure::busy(), State::lockBusy },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Summary summary { .runtimeRevoked = true, .disconnections = {}, .artifacts = testCase.artifacts, .operationLockFailure = testCase.lockFailure };
        EXPECT_EQ(summary.presentationState(), testCase.state);
    }
}

}
}
