#pragma once

#include "app/setup/AutomationCodingAgentSetupRemoval.h"
#include "app/setup/RemovalPrompt.h"
#include "app/setup/ReplacementPrompt.h"
#include "app/setup/Summary.h"
#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/UnreadableAgentFile.h"

#include <string>
#include <variant>
#include <vector>

// The Qt-free model of the Automation settings section: where the coding-agent plugin setup stands,
// and what the section shows for it. Every shown value is derived from the status on each read.
namespace kestrovane::AutomationSettingsSection {

// What the agent's configuration holds for the plugin after a setup or a check.
struct AgentRegistrationState {
    struct Failed {
        AutomationMCPRegistration::Failure failure;
        bool operator==(const Failed&) const = default;
    };
    struct Registered {
        bool operator==(const Registered&) const = default;
    };
    // The agent's command-line program was not found.
    using Unavailable = AutomationMCPRegistration::StatusCase::Unavailable;
    struct NotRegistered {
        bool operator==(const NotRegistered&) const = default;
    };
    // A different entry under the plugin's name, left alone.
    using ConflictingExisting = AutomationMCPRegistration::StatusCase::ConflictingExisting;

    std::variant<Failed, Registered, Unavailable, NotRegistered, ConflictingExisting> value;

    // failed, notRegistered and conflictingExisting; registered and unavailable need none.
    bool needsAttention() const;
    bool operator==(const AgentRegistrationState&) const = default;
};

struct AgentRegistration {
    AutomationMCPRegistration::Agent agent = AutomationMCPRegistration::Agent::claudeCode;
    AgentRegistrationState state;
    bool operator==(const AgentRegistration&) const = default;
};

struct CompletedSetup {
    AutomationSetupInstaller::Summary installer;
    // One per coding agent, in the order the registration results came.
    std::vector<AgentRegistration> registrations;
    bool operator==(const CompletedSetup&) const = default;
};

namespace SetupCase {

// The installer has placed the command and the skill files; the agents are being registered.
struct Registering {
    AutomationSetupInstaller::Summary installer;
    bool operator==(const Registering&) const = default;
};
struct Done {
    CompletedSetup setup;
    bool operator==(const Done&) const = default;
};
// Leftovers of an earlier setup or removal; the paths that need review, possibly none.
struct Residue {
    std::vector<std::string> reviewPaths;
    bool operator==(const Residue&) const = default;
};
struct Removing {
    AutomationSetupInstaller::RemovalPrompt prompt;
    bool operator==(const Removing&) const = default;
};
struct RemovalDone {
    AutomationCodingAgentSetupRemoval::Summary summary;
    // The check after removal still found agent entries or caches of the plugin.
    bool hasResidue = false;
    bool operator==(const RemovalDone&) const = default;
};
// Preparing the removal failed; the message is shown as is.
struct RemovalFailed {
    std::string message;
    bool operator==(const RemovalFailed&) const = default;
};
// Setup waits for a second click to repoint a command or replace agent instructions.
struct NeedsConfirmation {
    AutomationSetupInstaller::ReplacementPrompt prompt;
    bool operator==(const NeedsConfirmation&) const = default;
};
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};
// No setup found, or the start-up check has not run yet; the agents' files the check could not read,
// which may hold anything and are told as such.
struct Idle {
    std::vector<AutomationMCPRegistration::UnreadableAgentFile> unreadable;
    bool operator==(const Idle&) const = default;
};
struct Checking {
    bool operator==(const Checking&) const = default;
};

}

using SetupStatus = std::variant<SetupCase::Registering, SetupCase::Done, SetupCase::Residue, SetupCase::Removing,
    SetupCase::RemovalDone, SetupCase::RemovalFailed, SetupCase::NeedsConfirmation, SetupCase::Failed, SetupCase::Idle,
    SetupCase::Checking>;

// The colour of the state text and of the message lists; the view maps it to the kit's colours.
enum class StatusTint {
    secondaryLabel,
    tertiaryLabel,
    orange,
    red,
};

// The English text, which is also the localization key.
std::string rowStateTitle(const SetupStatus&);
StatusTint statusTint(const SetupStatus&);
std::string buttonTitle(const SetupStatus&);
// registering, removing and checking.
bool isSetupInProgress(const SetupStatus&);
// Never while an operation is in progress.
bool canOfferRemoval(const SetupStatus&);
// done, with at least one agent registered and none needing attention.
bool showsCompletedCheckMark(const SetupStatus&);

}
