#pragma once

#include "app/setup/AutomationCodingAgentSetupRemoval.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/settings/AutomationSettingsSectionModel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "tests/support/TemporaryDirectory.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The settings section's collaborators for tests: the installer and the agents scripted, and a removal
// through the real start with its steps at the machine's edge.
namespace kestrovane::AutomationSettingsSection::scene {

using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::DisconnectionStatus;
using AutomationSetupInstaller::RemovalOutcome;
using AutomationSetupInstaller::ReplacementPrompt;

// The installer and the agents scripted: every call counted, answers held until the test releases them.
struct Scripted {
    ManualClock clock;
    MainExecutor executor { clock };
    int installs = 0;
    std::vector<std::optional<ReplacementPrompt>> confirmations;
    std::function<AutomationSetupInstaller::LockedInstall()> installAnswer;
    std::vector<Completion<AutomationMCPRegistration::Summary>> connects;
    std::optional<AutomationSetupInstaller::Summary> current;
    int currentCalls = 0;
    std::vector<Completion<AutomationMCPRegistration::ProbeSummary>> probes;
    AutomationSetupInstaller::RemovalPrompt prompt;
    int pluginResidueCalls = 0;
    std::vector<Completion<AutomationPluginRegistration::RemovalResidue>> pluginResidue;
    std::vector<std::vector<std::filesystem::path>> residueProbeCommands;
    std::vector<Completion<AutomationMCPRegistration::ProbeSummary>> residueProbes;

    Environment environment()
    {
        Environment environment;
        environment.install = [this](const auto& confirming) {
            ++installs;
            confirmations.push_back(confirming);
            return installAnswer();
        };
        environment.connect = [this](const auto&, auto, auto completion) { connects.push_back(std::move(completion)); };
        environment.currentSummary = [this] {
            ++currentCalls;
            return current;
        };
        environment.probe = [this](const auto&, auto completion) { probes.push_back(std::move(completion)); };
        environment.removalPrompt = [this] { return prompt; };
        environment.hasPluginRemovalResidue = [this](auto completion) {
            ++pluginResidueCalls;
            pluginResidue.push_back(std::move(completion));
        };
        environment.probeRemovalResidue = [this](const auto& commands, auto completion) {
            residueProbeCommands.push_back(commands);
            residueProbes.push_back(std::move(completion));
        };
        environment.executor = &executor;
        return environment;
    }
};

inline const AutomationSetupInstaller::Summary installed { .commandURL = "/opt/bin/kestrovane", .skillURLs = { "/opt/s.md" } };


// A removal through the real start, its steps at the machine's edge: the lock in a temporary home,
// the state check and the file removal answered by the test, the disconnection scripted.
struct RemovalScene : Scripted {
    kestrovane::test::TemporaryDirectory home;
    kestrovane::test::TemporaryDirectory preferences;
    UserDefaults defaults { preferences.path() / "standard.json", executor };
    std::vector<std::string> events;
    bool confirmedStateIsCurrent = true;
    int starts = 0;
    AutomationMCPRegistration::DisconnectionSummary disconnection { { { Agent::claudeCode, { DisconnectionStatus::Removed {} } } } };

    Environment removalEnvironment()
    {
        auto environment = Scripted::environment();
        environment.setEnabled = [this](bool enabled) { events.push_back(enabled ? "on" : "off"); };
        environment.startRemoval = [this](const auto& confirmed, const auto& setEnabled) {
            ++starts;
            AutomationCodingAgentSetupRemoval::Steps steps {
                .acquireOperationLock = [this] { return AutomationSetupInstaller::acquireOperationLock(home.path(), 0, 0.005); },
                .validateConfirmedPrompt = [this](const auto&, const auto&) { return confirmedStateIsCurrent; },
                .removeArtifacts = [this](const auto&, const auto&) {
                    events.push_back("artifacts");
                    return AutomationSetupInstaller::RemovalSummary { .outcome = RemovalOutcome::removed() };
                },
            };
            return AutomationCodingAgentSetupRemoval::start(confirmed, defaults, setEnabled,
                [this](const auto&, auto completion) {
                    events.push_back("disconnect");
                    completion(disconnection);
                },
                std::move(steps), executor);
        };
        return environment;
    }
};

}
