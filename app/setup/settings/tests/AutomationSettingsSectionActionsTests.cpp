#include "app/setup/settings/AutomationSettingsSectionModel.h"
#include "app/setup/settings/tests/AutomationSettingsSectionScene.h"
#include "app/setup/settings/AutomationSettingsSectionMessages.h"

#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/OperationLockLease.h"
#include "platform/exec/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrovane::AutomationSettingsSection {
namespace {

using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::ProbeStatus;
using AutomationMCPRegistration::RegistrationStatus;
using AutomationSetupInstaller::ReplacementPrompt;
using scene::installed;
using scene::Scripted;

AutomationMCPRegistration::Summary connectedClaude()
{
    return { { { Agent::claudeCode, std::nullopt, { RegistrationStatus::NewlyConnected {} } },
        { Agent::codex, std::nullopt, { RegistrationStatus::Unavailable {} } } } };
}

TEST(AutomationSettingsSectionActions, SetUpRegistersAndEndsDoneWithTheAgentsResults)
{
    Scripted scripted;
    scripted.installAnswer = [] { return AutomationSetupInstaller::LockedInstall { installed, nullptr }; };
    auto model = Model::make(scripted.environment());
    model->runSetup();
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Registering { installed }));
    ASSERT_EQ(scripted.connects.size(), 1u);
    scripted.connects[0](connectedClaude());
    scripted.executor.runUntilIdle();
    const std::vector<AgentRegistration> expected { { Agent::claudeCode, { AgentRegistrationState::Registered {} } },
        { Agent::codex, { AgentRegistrationState::Unavailable {} } } };
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Done { { installed, expected } }));
    EXPECT_EQ(scripted.confirmations, std::vector<std::optional<ReplacementPrompt>> { std::nullopt });
}

// An agent's file that cannot be read stops set-up before it writes anything (no install, so no
// plugin in the marketplace and no registration), and the pane keeps naming the file and what is wrong
// with it; once the file reads again, set-up goes on.
TEST(AutomationSettingsSectionActions, AnUnreadableAgentFileStopsSetUpBeforeAnythingIsWrittenAndStaysNamed)
{
    using Reason = AutomationMCPRegistration::UnreadableAgentFile::Reason;
    Paths::ScopedOverrides paths({ .home = "/home/ann" });
    struct Case {
        const char* name;
        std::vector<AutomationMCPRegistration::UnreadableAgentFile> files;
        std::vector<std::string> attention;
    };
    const std::vector<Case> cases {
        { "invalid JSON", { { .path = "/home/ann/.claude/settings.json", .reason = Reason::invalidContents } },
            { "Kestrovane couldn’t read ~/.claude/settings.json: it isn’t valid JSON. It left that file unchanged. Fix or move it, then choose Set up." } },
        { "a mode that lets nobody read it", { { .path = "/home/ann/.claude.json", .reason = Reason::notReadable } },
            { "Kestrovane couldn’t read ~/.claude.json: it can’t be read. It left that file unchanged. Fix or move it, then choose Set up." } },
        { "both agents' files",
            { { .path = "/home/ann/.claude/settings.json", .reason = Reason::invalidContents },
                { .path = "/home/ann/.codex/config.toml", .reason = Reason::unreadableLine, .line = 3 } },
            { "Kestrovane couldn’t read ~/.claude/settings.json: it isn’t valid JSON. It left that file unchanged. Fix or move it, then choose Set up.",
                "Kestrovane couldn’t read ~/.codex/config.toml: line 3 can’t be read. It left that file unchanged. Fix or move it, then choose Set up." } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Scripted scripted;
        scripted.installAnswer = [] { return AutomationSetupInstaller::LockedInstall { installed, nullptr }; };
        auto unreadable = testCase.files;
        int looks = 0;
        auto environment = scripted.environment();
        environment.unreadableAgentFiles = [&] {
            ++looks;
            return unreadable;
        };
        auto model = Model::make(std::move(environment));
        model->runSetup();
        scripted.executor.runUntilIdle();
        EXPECT_EQ(looks, 1);
        EXPECT_EQ(scripted.installs, 0) << "set-up wrote the plugin";
        EXPECT_TRUE(scripted.connects.empty()) << "set-up registered the plugin";
        EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Idle { testCase.files }));
        EXPECT_EQ(statusMessages(model->status().get()), (StatusMessages { testCase.attention, {} }));

        unreadable.clear();
        model->runSetup();
        EXPECT_EQ(scripted.installs, 1);
        EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Registering { installed }));
    }
}

TEST(AutomationSettingsSectionActions, SetUpClickWhileBusyCallsNothing)
{
    for (const SetupStatus& busy : { SetupStatus(SetupCase::Registering { installed }), SetupStatus(SetupCase::Checking {}) }) {
        SCOPED_TRACE(rowStateTitle(busy));
        Scripted scripted;
        scripted.installAnswer = [] { return AutomationSetupInstaller::LockedInstall { installed, nullptr }; };
        scripted.current = installed;
        auto model = Model::make(scripted.environment());
        if (std::holds_alternative<SetupCase::Checking>(busy))
            model->refreshInitialSetupStatus();
        else
            model->runSetup();
        const int installsBefore = scripted.installs;
        model->runSetup();
        EXPECT_EQ(scripted.installs, installsBefore);
        EXPECT_EQ(model->status().get(), busy);
    }
}

TEST(AutomationSettingsSectionActions, SecondClickPassesExactlyThePromptAndFailuresBecomeTheirTexts)
{
    Scripted scripted;
    const ReplacementPrompt prompt { .skillPath = "~/.claude/skills/kestrovane/SKILL.md" };
    scripted.installAnswer = [&]() -> AutomationSetupInstaller::LockedInstall {
        if (scripted.installs == 1)
            throw AutomationSetupInstaller::Failure::needsReplacementConfirmation(prompt);
        if (scripted.installs == 2)
            throw AutomationSetupInstaller::Failure::writeFailed("");
        throw std::runtime_error("foreign");
    };
    auto model = Model::make(scripted.environment());
    model->runSetup();
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::NeedsConfirmation { prompt }));
    model->runSetup();
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Failed { "Setup couldn’t finish: " }));
    model->runSetup();
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Failed { "foreign" }));
    EXPECT_EQ(scripted.confirmations, (std::vector<std::optional<ReplacementPrompt>> { std::nullopt, prompt, std::nullopt }));
    EXPECT_TRUE(scripted.connects.empty());
}

TEST(AutomationSettingsSectionActions, RegistrationAfterTheSectionWentAwayStillReleasesTheLock)
{
    test::TemporaryDirectory home;
    Scripted scripted;
    scripted.installAnswer = [&] {
        return AutomationSetupInstaller::LockedInstall { installed, AutomationSetupInstaller::acquireOperationLock(home.path(), 0, 0.005) };
    };
    auto model = Model::make(scripted.environment());
    std::weak_ptr<Model> weakModel = model;
    model->runSetup();
    model.reset();
    EXPECT_FALSE(weakModel.expired());
    EXPECT_THROW(AutomationSetupInstaller::acquireOperationLock(home.path(), 0, 0.005), AutomationSetupInstaller::OperationLockFailure);
    scripted.connects[0](connectedClaude());
    scripted.executor.runUntilIdle();
    scripted.connects.clear();
    EXPECT_TRUE(weakModel.expired());
    EXPECT_NO_THROW(AutomationSetupInstaller::acquireOperationLock(home.path(), 0, 0.005));
}

TEST(AutomationSettingsSectionActions, StartUpCheckProbesACurrentSetupAndNeverChecksResidue)
{
    Scripted scripted;
    scripted.current = installed;
    auto model = Model::make(scripted.environment());
    model->refreshInitialSetupStatus();
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Checking {}));
    ASSERT_EQ(scripted.probes.size(), 1u);
    scripted.probes[0]({ { { Agent::claudeCode, std::nullopt, { ProbeStatus::Missing {} } } } });
    scripted.executor.runUntilIdle();
    EXPECT_EQ(model->status().get(),
        SetupStatus(SetupCase::Done { { installed, { { Agent::claudeCode, { AgentRegistrationState::NotRegistered {} } } } } }));
    EXPECT_EQ(scripted.pluginResidueCalls, 0);
    EXPECT_TRUE(scripted.residueProbes.empty());
    model->refreshInitialSetupStatus();
    EXPECT_EQ(scripted.currentCalls, 1);
}

struct ResidueCase {
    std::string name;
    std::vector<std::filesystem::path> expected;
    bool pluginResidue;
    std::optional<ProbeStatus> directEntry;
    bool residue;
};

TEST(AutomationSettingsSectionActions, StartUpCheckGathersEveryResidueSignalBeforeDeciding)
{
    const std::vector<ResidueCase> cases {
        { "nothing, no commands", {}, false, std::nullopt, false },
        { "plugin residue, no commands", {}, true, std::nullopt, true },
        { "direct entry connected", { "/opt/bin/kestrovane" }, false, ProbeStatus { ProbeStatus::ExactlyConnected {} }, true },
        { "direct entry failed", { "/opt/bin/kestrovane" }, false,
            ProbeStatus { ProbeStatus::Failed { AutomationMCPRegistration::Failure::registrationFailed(1) } }, true },
        { "direct entry conflicting", { "/opt/bin/kestrovane" }, false, ProbeStatus { ProbeStatus::ConflictingExisting {} }, false },
        { "direct entry missing, plugin residue", { "/opt/bin/kestrovane" }, true, ProbeStatus { ProbeStatus::Missing {} }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted scripted;
        scripted.prompt.expectedCommandURLs = c.expected;
        scripted.prompt.preservedPaths = { "~/.codex/config.toml" };
        auto model = Model::make(scripted.environment());
        model->refreshInitialSetupStatus();
        ASSERT_EQ(scripted.pluginResidue.size(), 1u);
        scripted.pluginResidue[0]({ .found = c.pluginResidue });
        scripted.executor.runUntilIdle();
        if (c.directEntry) {
            ASSERT_EQ(scripted.residueProbes.size(), 1u);
            EXPECT_EQ(scripted.residueProbeCommands[0], c.expected);
            EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Checking {}));
            scripted.residueProbes[0]({ { { Agent::codex, std::nullopt, *c.directEntry } } });
            scripted.executor.runUntilIdle();
        } else {
            EXPECT_TRUE(scripted.residueProbes.empty());
        }
        EXPECT_EQ(model->status().get(),
            c.residue ? SetupStatus(SetupCase::Residue { { "~/.codex/config.toml" } }) : SetupStatus(SetupCase::Idle {}));
    }
}

TEST(AutomationSettingsSectionActions, StoppedStartUpCheckWritesNothing)
{
    Scripted scripted;
    scripted.current = installed;
    auto model = Model::make(scripted.environment());
    std::stop_source stop;
    model->refreshInitialSetupStatus(stop.get_token());
    stop.request_stop();
    scripted.probes[0]({ { { Agent::claudeCode, std::nullopt, { ProbeStatus::ExactlyConnected {} } } } });
    scripted.executor.runUntilIdle();
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Checking {}));
}

}
}

namespace kestrovane::AutomationSettingsSection {
namespace {

using AutomationMCPRegistration::DisconnectionStatus;
using AutomationSetupInstaller::RemovalOutcome;
using scene::RemovalScene;

std::shared_ptr<Model> removableModel(RemovalScene& scene)
{
    scene.current = installed;
    auto model = Model::make(scene.removalEnvironment());
    model->refreshInitialSetupStatus();
    scene.probes[0]({});
    scene.executor.runUntilIdle();
    return model;
}

TEST(AutomationSettingsSectionActions, ConfirmedRemovalEndsDoneWithTheResidueCheck)
{
    RemovalScene scene;
    scene.prompt.expectedCommandURLs = { "/opt/bin/kestrovane" };
    auto model = removableModel(scene);
    model->confirmRemoval();
    EXPECT_EQ(scene.starts, 0) << "nothing pending";
    model->prepareRemoval();
    EXPECT_TRUE(model->isShowingRemovalConfirmation().get());
    model->confirmRemoval();
    model->confirmRemoval();
    EXPECT_EQ(scene.starts, 1);
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::Removing { scene.prompt }));
    EXPECT_EQ(scene.defaults.boolValue(AutomationCodingAgentSetupRemoval::serverEnabledKey), false);
    scene.executor.runUntilIdle();
    EXPECT_EQ(scene.events, (std::vector<std::string> { "off", "disconnect", "artifacts" }));
    ASSERT_EQ(scene.pluginResidue.size(), 1u);
    scene.pluginResidue[0]({});
    scene.executor.runUntilIdle();
    ASSERT_EQ(scene.residueProbes.size(), 1u);
    scene.residueProbes[0]({ { { Agent::codex, std::nullopt, { ProbeStatus::ExactlyConnected {} } } } });
    scene.executor.runUntilIdle();
    const auto* done = std::get_if<SetupCase::RemovalDone>(&model->status().get());
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->hasResidue);
    EXPECT_EQ(done->summary.presentationState(), AutomationCodingAgentSetupRemoval::Summary::PresentationState::allRemoved);
    EXPECT_NO_THROW(AutomationSetupInstaller::acquireOperationLock(scene.home.path(), 0, 0.005));
}

TEST(AutomationSettingsSectionActions, RemovalKeepsFilesWhenAConnectionStaysAndSaysWhenTheLockIsBusy)
{
    RemovalScene scene;
    scene.disconnection = { { { Agent::codex, { DisconnectionStatus::ConflictingExisting {} } } } };
    auto model = removableModel(scene);
    model->prepareRemoval();
    model->confirmRemoval();
    scene.executor.runUntilIdle();
    scene.pluginResidue.at(0)({});
    scene.executor.runUntilIdle();
    auto* done = std::get_if<SetupCase::RemovalDone>(&model->status().get());
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->summary.artifacts);
    EXPECT_FALSE(done->hasResidue);
    EXPECT_EQ(scene.events, (std::vector<std::string> { "off", "disconnect" }));

    RemovalScene busy;
    auto held = AutomationSetupInstaller::acquireOperationLock(busy.home.path(), 0, 0.005);
    auto busyModel = removableModel(busy);
    busyModel->prepareRemoval();
    busyModel->confirmRemoval();
    busy.executor.runUntilIdle();
    busy.pluginResidue.at(0)({ .found = true });
    busy.executor.runUntilIdle();
    done = std::get_if<SetupCase::RemovalDone>(&busyModel->status().get());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->summary.operationLockFailure, AutomationSetupInstaller::OperationLockFailure::busy());
    EXPECT_TRUE(done->hasResidue);
    EXPECT_EQ(busy.events, std::vector<std::string> { "off" });
}

TEST(AutomationSettingsSectionActions, PreparingARemovalThatCannotStartFails)
{
    RemovalScene scene;
    auto model = removableModel(scene);
    Environment environment = scene.removalEnvironment();
    int calls = 0;
    environment.removalPrompt = [&]() -> AutomationSetupInstaller::RemovalPrompt {
        if (++calls == 1)
            throw AutomationSetupInstaller::Failure::payloadMissing();
        throw std::runtime_error("other");
    };
    scene.current = installed;
    model = Model::make(environment);
    model->prepareRemoval();
    EXPECT_EQ(calls, 0) << "idle offers no removal";
    model->refreshInitialSetupStatus();
    scene.probes.back()({});
    scene.executor.runUntilIdle();
    model->prepareRemoval();
    EXPECT_EQ(model->status().get(),
        SetupStatus(SetupCase::RemovalFailed { "This copy of Kestrovane is missing its automation files. Reinstall the app and try again." }));
    model->prepareRemoval();
    EXPECT_EQ(model->status().get(), SetupStatus(SetupCase::RemovalFailed { "Removal couldn’t start safely." }));
    EXPECT_FALSE(model->isShowingRemovalConfirmation().get());
}

}
}
