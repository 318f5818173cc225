#include "app/setup/settings/AutomationSettingsSection.h"

#include <gtest/gtest.h>

namespace kestrovane::AutomationSettingsSection {
namespace {

using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::DisconnectionResult;
using AutomationMCPRegistration::DisconnectionStatus;
using AutomationSetupInstaller::RemovalOutcome;
using AutomationSetupInstaller::RemovalSummary;


AgentRegistration registered(Agent agent) { return { agent, { AgentRegistrationState::Registered {} } }; }
AgentRegistration unavailable(Agent agent) { return { agent, { AgentRegistrationState::Unavailable {} } }; }
AgentRegistration notRegistered(Agent agent) { return { agent, { AgentRegistrationState::NotRegistered {} } }; }
AgentRegistration conflicting(Agent agent) { return { agent, { AgentRegistrationState::ConflictingExisting {} } }; }
AgentRegistration failedRegistration(Agent agent)
{
    return { agent, { AgentRegistrationState::Failed { AutomationMCPRegistration::Failure::registrationFailed(1) } } };
}

SetupStatus done(std::vector<AgentRegistration> registrations)
{
    return SetupCase::Done { { AutomationSetupInstaller::Summary { .commandURL = "/home/u/.local/bin/kestrovane" }, std::move(registrations) } };
}

AutomationCodingAgentSetupRemoval::Summary cleanRemoval()
{
    AutomationCodingAgentSetupRemoval::Summary summary;
    summary.disconnections.results = { { Agent::claudeCode, { DisconnectionStatus::Removed {} } },
        { Agent::codex, { DisconnectionStatus::NotConnected {} } } };
    summary.artifacts = RemovalSummary { .outcome = RemovalOutcome::removed() };
    return summary;
}

struct DerivedCase {
    std::string name;
    SetupStatus status;
    std::string title;
    StatusTint tint;
    std::string button;
    bool inProgress;
    bool offersRemoval;
};

TEST(AutomationSettingsSectionState, EveryCaseDerivesItsTitleTintButtonProgressAndRemovalOffer)
{
    const std::vector<DerivedCase> cases {
        { "registering", SetupCase::Registering {}, "Registering…", StatusTint::secondaryLabel, "Working…", true, false },
        { "done registered", done({ registered(Agent::claudeCode), unavailable(Agent::codex) }), "Registered",
            StatusTint::secondaryLabel, "Check again", false, true },
        { "done empty", done({}), "Installed", StatusTint::secondaryLabel, "Check again", false, true },
        { "residue empty", SetupCase::Residue {}, "Partially set up", StatusTint::orange, "Set up", false, true },
        { "residue paths", SetupCase::Residue { { "~/.codex/config.toml" } }, "Review required", StatusTint::orange, "Set up",
            false, true },
        { "removing", SetupCase::Removing {}, "Removing…", StatusTint::secondaryLabel, "Working…", true, false },
        { "removal done clean", SetupCase::RemovalDone { cleanRemoval(), false }, "Not set up", StatusTint::secondaryLabel,
            "Set up", false, false },
        { "removal done residue", SetupCase::RemovalDone { cleanRemoval(), true }, "Not set up", StatusTint::secondaryLabel,
            "Set up", false, true },
        { "removal failed", SetupCase::RemovalFailed { "x" }, "Couldn’t remove", StatusTint::red, "Set up", false, true },
        { "needs confirmation", SetupCase::NeedsConfirmation {}, "Needs confirmation", StatusTint::orange, "Replace and set up",
            false, false },
        { "failed", SetupCase::Failed { "x" }, "Couldn’t set up", StatusTint::red, "Set up", false, false },
        { "idle", SetupCase::Idle {}, "Not set up", StatusTint::tertiaryLabel, "Set up", false, false },
        { "idle with a file that could not be read",
            SetupCase::Idle { { { .path = "/home/a/.claude.json", .reason = AutomationMCPRegistration::UnreadableAgentFile::Reason::tooLarge } } },
            "Not set up", StatusTint::orange, "Set up", false, false },
        { "checking", SetupCase::Checking {}, "Checking…", StatusTint::secondaryLabel, "Working…", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowStateTitle(c.status), c.title);
        EXPECT_EQ(statusTint(c.status), c.tint);
        EXPECT_EQ(buttonTitle(c.status), c.button);
        EXPECT_EQ(isSetupInProgress(c.status), c.inProgress);
        EXPECT_EQ(canOfferRemoval(c.status), c.offersRemoval);
    }
}

struct DoneCase {
    std::string name;
    std::vector<AgentRegistration> registrations;
    std::string title;
    StatusTint tint;
    bool checkMark;
};

TEST(AutomationSettingsSectionState, CompletedSetupTitleTintAndCheckMarkFollowTheRegistrations)
{
    const std::vector<DoneCase> cases {
        { "none", {}, "Installed", StatusTint::secondaryLabel, false },
        { "all unavailable", { unavailable(Agent::claudeCode), unavailable(Agent::codex) }, "Installed", StatusTint::secondaryLabel,
            false },
        { "registered and unavailable", { registered(Agent::claudeCode), unavailable(Agent::codex) }, "Registered",
            StatusTint::secondaryLabel, true },
        { "both registered", { registered(Agent::claudeCode), registered(Agent::codex) }, "Registered", StatusTint::secondaryLabel,
            true },
        { "one not registered", { registered(Agent::claudeCode), notRegistered(Agent::codex) }, "Needs attention",
            StatusTint::orange, false },
        { "one conflicting", { conflicting(Agent::claudeCode), registered(Agent::codex) }, "Needs attention", StatusTint::orange,
            false },
        { "one failed", { unavailable(Agent::claudeCode), failedRegistration(Agent::codex) }, "Needs attention", StatusTint::orange,
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto status = done(c.registrations);
        EXPECT_EQ(rowStateTitle(status), c.title);
        EXPECT_EQ(statusTint(status), c.tint);
        EXPECT_EQ(showsCompletedCheckMark(status), c.checkMark);
    }
    EXPECT_FALSE(showsCompletedCheckMark(SetupCase::RemovalDone { cleanRemoval(), false }));
}

struct RemovalCase {
    std::string name;
    std::function<void(AutomationCodingAgentSetupRemoval::Summary&)> change;
    bool clean;
};

TEST(AutomationSettingsSectionState, RemovalCountsAsCleanOnlyWhenRevokedDisconnectedAndRemoved)
{
    const std::vector<RemovalCase> cases {
        { "clean", [](auto&) {}, true },
        { "no disconnections", [](auto& s) { s.disconnections.results.clear(); }, true },
        { "lock failure and residue play no part",
            [](auto& s) { s.operationLockFailure = AutomationSetupInstaller::OperationLockFailure::busy(); }, true },
        { "not revoked", [](auto& s) { s.runtimeRevoked = false; }, false },
        { "conflicting connection",
            [](auto& s) { s.disconnections.results[1].status = { DisconnectionStatus::ConflictingExisting {} }; }, false },
        { "failed connection",
            [](auto& s) {
                s.disconnections.results[0].status = { AutomationMCPRegistration::StatusCase::Failed {
                    AutomationMCPRegistration::Failure::registrationFailed(2) } };
            },
            false },
        { "no artifacts", [](auto& s) { s.artifacts.reset(); }, false },
        { "preserved conflicts", [](auto& s) { s.artifacts->outcome = RemovalOutcome::preservedConflicts(); }, false },
        { "state changed", [](auto& s) { s.artifacts->outcome = RemovalOutcome::stateChanged(); }, false },
        { "incomplete", [](auto& s) { s.artifacts->outcome = RemovalOutcome::incomplete(); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto summary = cleanRemoval();
        c.change(summary);
        for (const bool hasResidue : { false, true }) {
            const SetupStatus status = SetupCase::RemovalDone { summary, hasResidue };
            EXPECT_EQ(rowStateTitle(status), c.clean ? "Not set up" : "Needs attention");
            EXPECT_EQ(statusTint(status), c.clean ? StatusTint::secondaryLabel : StatusTint::orange);
            EXPECT_EQ(canOfferRemoval(status), hasResidue);
        }
    }
}

TEST(AutomationSettingsSectionState, StatusesAreEqualByCaseAndPayload)
{
    EXPECT_NE(SetupStatus(SetupCase::RemovalDone { cleanRemoval(), false }), SetupStatus(SetupCase::RemovalDone { cleanRemoval(), true }));
    EXPECT_EQ(SetupStatus(SetupCase::RemovalDone { cleanRemoval(), true }), SetupStatus(SetupCase::RemovalDone { cleanRemoval(), true }));
    EXPECT_NE(done({ failedRegistration(Agent::codex) }),
        done({ { Agent::codex, { AgentRegistrationState::Failed { AutomationMCPRegistration::Failure::registrationFailed(2) } } } }));
    EXPECT_EQ(done({ failedRegistration(Agent::codex) }), done({ failedRegistration(Agent::codex) }));
    EXPECT_NE(done({ registered(Agent::codex) }), done({ registered(Agent::claudeCode) }));
    EXPECT_NE(SetupStatus(SetupCase::Failed { "a" }), SetupStatus(SetupCase::RemovalFailed { "a" }));
    EXPECT_NE(SetupStatus(SetupCase::Residue {}), SetupStatus(SetupCase::Residue { { "p" } }));
}

}
}
