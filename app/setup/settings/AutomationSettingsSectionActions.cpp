#include "app/setup/settings/AutomationSettingsSectionModel.h"

#include "app/setup/AutomationCodingAgentPluginSetup.h"
#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/AutomationSetupInstallerInstall.h"
#include "app/setup/AutomationSetupInstallerInstallPlan.h"
#include "app/setup/AutomationSetupInstallerRegistrationRuntime.h"
#include "app/setup/AutomationSetupInstallerRemovalPrompt.h"
#include "app/setup/LiveCodingAgentRegistrationServices.h"
#include "app/setup/registration/AgentPluginMarketplace.h"
#include "app/setup/registration/AutomationMCPRegistrationDisconnection.h"
#include "app/setup/registration/AutomationPluginRegistrationEntryPoints.h"
#include "app/setup/settings/AutomationSettingsSectionMessages.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane::AutomationSettingsSection {

namespace {

using AutomationMCPRegistration::ProbeStatus;

AgentRegistrationState stateOf(const AutomationMCPRegistration::RegistrationStatus& status)
{
    using Status = AutomationMCPRegistration::RegistrationStatus;
    if (const auto* failed = std::get_if<Status::Failed>(&status.value))
        return { AgentRegistrationState::Failed { failed->failure } };
    if (std::holds_alternative<Status::Unavailable>(status.value))
        return { AgentRegistrationState::Unavailable {} };
    if (std::holds_alternative<Status::ConflictingExisting>(status.value))
        return { AgentRegistrationState::ConflictingExisting {} };
    return { AgentRegistrationState::Registered {} };
}

AgentRegistrationState stateOf(const ProbeStatus& status)
{
    if (const auto* failed = std::get_if<ProbeStatus::Failed>(&status.value))
        return { AgentRegistrationState::Failed { failed->failure } };
    if (std::holds_alternative<ProbeStatus::Unavailable>(status.value))
        return { AgentRegistrationState::Unavailable {} };
    if (std::holds_alternative<ProbeStatus::Missing>(status.value))
        return { AgentRegistrationState::NotRegistered {} };
    if (std::holds_alternative<ProbeStatus::ConflictingExisting>(status.value))
        return { AgentRegistrationState::ConflictingExisting {} };
    return { AgentRegistrationState::Registered {} };
}

template<class Results>
std::vector<AgentRegistration> registrationsOf(const Results& results)
{
    std::vector<AgentRegistration> registrations;
    registrations.reserve(results.size());
    for (const auto& result : results)
        registrations.push_back({ result.agent, stateOf(result.status) });
    return registrations;
}

using AutomationPluginRegistration::RemovalResidue;

// A direct entry that is still exactly the system's, or whose check failed otherwise than on reading
// the agent's file, is left over; a file that could not be read is told as such and added to the
// plugin's answer.
RemovalResidue withDirectEntries(RemovalResidue residue, const AutomationMCPRegistration::ProbeSummary& summary)
{
    for (const auto& result : summary.results) {
        if (std::holds_alternative<ProbeStatus::ExactlyConnected>(result.status.value)) {
            residue.found = true;
        } else if (const auto* failed = std::get_if<ProbeStatus::Failed>(&result.status.value)) {
            const auto file = AutomationMCPRegistration::mcpConfigurationURL(result.agent, Paths::homeDirectory());
            const auto unreadable = AutomationMCPRegistration::UnreadableAgentFile::of(failed->failure, file);
            if (!unreadable)
                residue.found = true;
            else if (std::ranges::find(residue.unreadable, *unreadable) == residue.unreadable.end())
                residue.unreadable.push_back(*unreadable);
        }
    }
    return residue;
}

CodingAgentRegistrationServices& liveServices()
{
    static LiveCodingAgentRegistrationServices services;
    return services;
}

}

std::vector<AgentRegistration> registrations(const AutomationMCPRegistration::Summary& summary) { return registrationsOf(summary.results); }

std::vector<AgentRegistration> registrations(const AutomationMCPRegistration::ProbeSummary& summary) { return registrationsOf(summary.results); }

Environment Environment::live()
{
    Environment environment;
    environment.install = [](const auto& confirming) { return AutomationSetupInstaller::installRetainingOperationLock(confirming); };
    environment.currentSummary = [] { return AutomationSetupInstaller::currentSummary(); };
    environment.removalPrompt = [] { return AutomationSetupInstaller::removalPrompt(); };
    environment.connect = [](const auto& commandURL, auto lease, auto completion) {
        AutomationCodingAgentPluginSetup::connect(liveServices(), commandURL, std::move(lease), std::move(completion));
    };
    environment.probe = [](const auto& commandURL, auto completion) {
        AutomationCodingAgentPluginSetup::probe(liveServices(), commandURL, std::move(completion));
    };
    environment.hasPluginRemovalResidue = [](Completion<RemovalResidue> completion) {
        AutomationPluginRegistration::removalResidue(AgentPluginMarketplace::folder(Paths::homeDirectory()), std::move(completion));
    };
    environment.probeRemovalResidue = [](const auto& expected, auto completion) {
        // The installer's own runtime: the command places are judged with its folder checks, which the
        // registration's bare runtime lacks and so refuses every place.
        AutomationMCPRegistration::probeRemovalResidue(expected, std::move(completion), AutomationSetupInstaller::liveRegistrationRuntime());
    };
    environment.unreadableAgentFiles = [] {
        auto residue = AutomationPluginRegistration::removalResidueSync(AgentPluginMarketplace::folder(Paths::homeDirectory()),
            AutomationMCPRegistration::Runtime::live());
        try {
            const auto expected = AutomationSetupInstaller::removalPrompt().expectedCommandURLs;
            if (!expected.empty())
                residue = withDirectEntries(std::move(residue),
                    AutomationMCPRegistration::probeRemovalResidueSync(expected, AutomationSetupInstaller::liveRegistrationRuntime()));
        } catch (const std::exception&) {
            // No payload to judge commands by: the plugin's files alone are looked at.
        }
        return residue.unreadable;
    };
    environment.startRemoval = [](const auto& prompt, const auto& setEnabled) {
        return AutomationCodingAgentSetupRemoval::start(prompt, *UserDefaults::standard(), setEnabled,
            AutomationCodingAgentSetupRemoval::disconnectingAll(liveServices()));
    };
    return environment;
}

std::shared_ptr<Model> Model::make(Environment environment) { return std::shared_ptr<Model>(new Model(std::move(environment))); }

Model::Model(Environment environment)
    : m_environment(std::move(environment))
{
}

void Model::runSetup()
{
    const auto& status = m_status.get();
    if (isSetupInProgress(status))
        return;
    // An agent's file that cannot be read would stop the registration after the install wrote the
    // plugin: nothing is written while one stands, and the pane names it.
    if (m_environment.unreadableAgentFiles) {
        auto unreadable = m_environment.unreadableAgentFiles();
        if (!unreadable.empty()) {
            m_status.set(SetupCase::Idle { std::move(unreadable) });
            return;
        }
    }
    std::optional<AutomationSetupInstaller::ReplacementPrompt> confirming;
    if (const auto* waiting = std::get_if<SetupCase::NeedsConfirmation>(&status))
        confirming = waiting->prompt;
    AutomationSetupInstaller::LockedInstall install;
    try {
        install = m_environment.install(confirming);
    } catch (const AutomationSetupInstaller::Failure& failure) {
        if (failure.kind() == AutomationSetupInstaller::Failure::Kind::needsReplacementConfirmation && failure.replacementPrompt())
            m_status.set(SetupCase::NeedsConfirmation { *failure.replacementPrompt() });
        else
            m_status.set(SetupCase::Failed { failureMessage(failure) });
        return;
    } catch (const std::exception& error) {
        m_status.set(SetupCase::Failed { error.what() });
        return;
    }
    const SetupStatus registering = SetupCase::Registering { install.summary };
    m_status.set(registering);
    // The completion owns the lease and the model, so both outlive a closed window until it has run.
    auto lease = install.operationLock;
    m_environment.connect(install.summary.commandURL, lease,
        [self = shared_from_this(), lease, registering, summary = install.summary](AutomationMCPRegistration::Summary result) {
            self->m_environment.executor->post([self, lease, registering, summary, result = std::move(result)] {
                if (lease)
                    lease->release();
                if (self->m_status.get() == registering)
                    self->m_status.set(SetupCase::Done { { summary, registrations(result) } });
            });
        });
}

void Model::refreshInitialSetupStatus(std::stop_token stop)
{
    if (!std::holds_alternative<SetupCase::Idle>(m_status.get()))
        return;
    m_status.set(SetupCase::Checking {});
    auto self = shared_from_this();
    const auto stillChecking = [self, stop] { return !stop.stop_requested() && std::holds_alternative<SetupCase::Checking>(self->m_status.get()); };
    std::optional<AutomationSetupInstaller::Summary> current;
    try {
        current = m_environment.currentSummary();
    } catch (const std::exception&) {
        current.reset();
    }
    if (current) {
        m_environment.probe(current->commandURL, [self, stillChecking, summary = *current](AutomationMCPRegistration::ProbeSummary probe) {
            self->m_environment.executor->post([self, stillChecking, summary, probe = std::move(probe)] {
                if (stillChecking())
                    self->m_status.set(SetupCase::Done { { summary, registrations(probe) } });
            });
        });
        return;
    }
    std::optional<AutomationSetupInstaller::RemovalPrompt> prompt;
    try {
        prompt = m_environment.removalPrompt();
    } catch (const std::exception&) {
        m_status.set(SetupCase::Idle {});
        return;
    }
    // Both answers are gathered before deciding; the direct entries are probed only for known commands.
    const auto decide = [self, stillChecking, prompt = *prompt](const RemovalResidue& residue) {
        if (!stillChecking())
            return;
        if (residue.found || prompt.hasSetupResidue())
            self->m_status.set(SetupCase::Residue { prompt.preservedPaths });
        else
            self->m_status.set(SetupCase::Idle { residue.unreadable });
    };
    m_environment.hasPluginRemovalResidue([self, decide, expected = prompt->expectedCommandURLs](RemovalResidue pluginResidue) {
        self->m_environment.executor->post([self, decide, expected, pluginResidue] {
            if (expected.empty()) {
                decide(pluginResidue);
                return;
            }
            self->m_environment.probeRemovalResidue(expected, [self, decide, pluginResidue](AutomationMCPRegistration::ProbeSummary probe) {
                self->m_environment.executor->post(
                    [decide, pluginResidue, probe = std::move(probe)] { decide(withDirectEntries(pluginResidue, probe)); });
            });
        });
    });
}

void Model::prepareRemoval()
{
    if (!canOfferRemoval(m_status.get()))
        return;
    try {
        m_pendingRemovalPrompt.set(m_environment.removalPrompt());
    } catch (const AutomationSetupInstaller::Failure& failure) {
        m_status.set(SetupCase::RemovalFailed { failureRemovalMessage(failure) });
        return;
    } catch (const std::exception&) {
        m_status.set(SetupCase::RemovalFailed { Localizer::shared().localizedString("Removal couldn’t start safely.") });
        return;
    }
    m_isShowingRemovalConfirmation.set(true);
}

void Model::cancelRemoval()
{
    m_pendingRemovalPrompt.set(std::nullopt);
    m_isShowingRemovalConfirmation.set(false);
}

void Model::confirmRemoval()
{
    if (!m_pendingRemovalPrompt.get())
        return;
    const auto prompt = *m_pendingRemovalPrompt.get();
    m_pendingRemovalPrompt.set(std::nullopt);
    m_isShowingRemovalConfirmation.set(false);
    const SetupStatus removing = SetupCase::Removing { prompt };
    m_status.set(removing);
    // Kept until it ends, so its summary arrives even after the section went away.
    m_removalTask = m_environment.startRemoval(prompt, m_environment.setEnabled ? m_environment.setEnabled : [](bool) {});
    m_removalTask->whenFinished([self = shared_from_this(), removing](const AutomationCodingAgentSetupRemoval::Summary& summary) {
        self->m_removalTask.reset();
        if (self->m_status.get() != removing)
            return;
        self->removalResidueRemains([self, removing, summary](const RemovalResidue& residue) {
            if (self->m_status.get() == removing)
                self->m_status.set(SetupCase::RemovalDone { summary, residue.found });
        });
    });
}

void Model::removalResidueRemains(Completion<RemovalResidue> completion)
{
    std::optional<AutomationSetupInstaller::RemovalPrompt> fresh;
    try {
        fresh = m_environment.removalPrompt();
    } catch (const std::exception&) {
        completion({ .found = true });
        return;
    }
    if (fresh->hasSetupResidue()) {
        completion({ .found = true });
        return;
    }
    auto self = shared_from_this();
    m_environment.hasPluginRemovalResidue([self, completion, expected = fresh->expectedCommandURLs](RemovalResidue pluginResidue) {
        self->m_environment.executor->post([self, completion, expected, pluginResidue] {
            if (pluginResidue.found || expected.empty()) {
                completion(pluginResidue);
                return;
            }
            self->m_environment.probeRemovalResidue(expected, [self, completion, pluginResidue](AutomationMCPRegistration::ProbeSummary probe) {
                self->m_environment.executor->post(
                    [completion, pluginResidue, probe = std::move(probe)] { completion(withDirectEntries(pluginResidue, probe)); });
            });
        });
    });
}

}
