#pragma once

#include "app/setup/AutomationSetupInstallerFailure.h"
#include "app/setup/settings/AutomationSettingsSection.h"

#include <optional>
#include <string>
#include <vector>

// The texts shown below the plugin row, localized with the English text as key.
namespace kestrovane::AutomationSettingsSection {

struct StatusMessages {
    // What the user must act on, shown first and tinted.
    std::vector<std::string> attention;
    std::vector<std::string> details;
    bool operator==(const StatusMessages&) const = default;
};

std::string agentDisplayName(AutomationMCPRegistration::Agent);
StatusMessages statusMessages(const SetupStatus&);
// Only for a done setup in which no agent needs attention.
std::optional<std::string> successfulSetupSummary(const SetupStatus&);
std::vector<std::string> automationRemovalStatusMessages(const AutomationCodingAgentSetupRemoval::Summary&);
std::string automationDisconnectionStatusMessage(const AutomationMCPRegistration::DisconnectionResult&);
std::vector<std::string> automationSetupResidueStatusMessages(const std::vector<std::string>& reviewPaths);
std::string automationSetupConfirmationMessage(const AutomationSetupInstaller::ReplacementPrompt&);
std::string automationRegistrationMessage(AutomationMCPRegistration::Agent, const AgentRegistrationState&);
// Which agent file could not be read and why, said as no sign of an earlier setup.
std::string unreadableAgentFileMessage(const AutomationMCPRegistration::UnreadableAgentFile&);
// The installer's failure worded for a set-up click, and for a removal click.
std::string failureMessage(const AutomationSetupInstaller::Failure&);
std::string failureRemovalMessage(const AutomationSetupInstaller::Failure&);

}
