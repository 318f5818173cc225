#pragma once

#include "app/setup/LockedInstall.h"
#include "app/setup/registration/RemovalResidue.h"
#include "app/setup/settings/AutomationSettingsSection.h"
#include "platform/exec/MainExecutor.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/signal/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// The section's operations: set up, the start-up check, and (later) removal. The model is shared by
// its completions, so a set-up that outlives the window still ends and lets the setup lock go.
namespace kestrovane::AutomationSettingsSection {

template<typename Value>
using Completion = std::function<void(Value)>;

// The collaborators the operations use; production values by default.
struct Environment {
    std::function<AutomationSetupInstaller::LockedInstall(const std::optional<AutomationSetupInstaller::ReplacementPrompt>&)> install;
    std::function<std::optional<AutomationSetupInstaller::Summary>()> currentSummary;
    std::function<AutomationSetupInstaller::RemovalPrompt()> removalPrompt;
    std::function<void(const std::filesystem::path& commandURL, std::shared_ptr<const AutomationSetupInstaller::OperationLockLease>,
        Completion<AutomationMCPRegistration::Summary>)>
        connect;
    std::function<void(const std::filesystem::path& commandURL, Completion<AutomationMCPRegistration::ProbeSummary>)> probe;
    // Whether plugin registrations or caches are left in the marketplace folder, and the agents' files
    // that could not be read.
    std::function<void(Completion<AutomationPluginRegistration::RemovalResidue>)> hasPluginRemovalResidue;
    std::function<void(const std::vector<std::filesystem::path>& expectedCommandURLs, Completion<AutomationMCPRegistration::ProbeSummary>)>
        probeRemovalResidue;
    // The agents' files set-up would read and write that cannot be read, looked at before set-up writes
    // anything: while one is listed, set-up stops and names it. None are looked for when not given.
    std::function<std::vector<AutomationMCPRegistration::UnreadableAgentFile>()> unreadableAgentFiles;
    // The confirmed removal; the live one switches automation off through setEnabled first.
    std::function<std::shared_ptr<AutomationCodingAgentSetupRemoval::Task>(const AutomationSetupInstaller::RemovalPrompt&,
        const std::function<void(bool)>& setEnabled)>
        startRemoval;
    // The automation server's switch; the view binds the shared server.
    std::function<void(bool)> setEnabled;
    MainExecutor* executor = &MainExecutor::shared();

    static Environment live();
};

std::vector<AgentRegistration> registrations(const AutomationMCPRegistration::Summary&);
std::vector<AgentRegistration> registrations(const AutomationMCPRegistration::ProbeSummary&);

class Model : public std::enable_shared_from_this<Model> {
public:
    static std::shared_ptr<Model> make(Environment = Environment::live());

    Signal<>& willChange() { return m_willChange; }
    const PublishedProperty<SetupStatus>& status() const { return m_status; }

    // A click on the set-up button under any of its titles.
    void runSetup();
    // Once, when the section is shown; a stopped token makes the check write nothing.
    void refreshInitialSetupStatus(std::stop_token = {});
    // The first Remove click: the prompt is kept and the confirmation shown, or the removal fails.
    void prepareRemoval();
    // The confirmation: the kept prompt is taken, once, and its removal started.
    void confirmRemoval();

    const PublishedProperty<std::optional<AutomationSetupInstaller::RemovalPrompt>>& pendingRemovalPrompt() const { return m_pendingRemovalPrompt; }
    const PublishedProperty<bool>& isShowingRemovalConfirmation() const { return m_isShowingRemovalConfirmation; }
    // The dialog closed without confirming.
    void dismissRemovalConfirmation() { m_isShowingRemovalConfirmation.set(false); }
    // Cancel in the dialog: the kept prompt is dropped, so only a new Remove click can start a removal.
    void cancelRemoval();

private:
    explicit Model(Environment);
    // What is left after a removal, the first true answer ending the check.
    void removalResidueRemains(Completion<AutomationPluginRegistration::RemovalResidue>);

    Environment m_environment;
    Signal<> m_willChange;
    PublishedProperty<SetupStatus> m_status { m_willChange, SetupCase::Idle {} };
    PublishedProperty<std::optional<AutomationSetupInstaller::RemovalPrompt>> m_pendingRemovalPrompt { m_willChange };
    PublishedProperty<bool> m_isShowingRemovalConfirmation { m_willChange, false };
    std::shared_ptr<AutomationCodingAgentSetupRemoval::Task> m_removalTask;
};

}
