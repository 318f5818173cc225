#include "app/setup/settings/AutomationSettingsSectionMessages.h"

#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane::AutomationSettingsSection {

namespace {

using AutomationMCPRegistration::Agent;
using FailureKind = AutomationMCPRegistration::Failure::Kind;
using InstallerKind = AutomationSetupInstaller::Failure::Kind;

std::string text(std::string_view english) { return Localizer::shared().localizedString(english); }

std::string filled(std::string_view english, std::initializer_list<std::string_view> values)
{
    return fillPlaceholders(text(english), values);
}

template<class PathList>
std::string displayedPaths(const PathList& paths)
{
    std::string joined;
    for (const auto& path : paths) {
        if (!joined.empty())
            joined += ", ";
        joined += Paths::abbreviatedWithTilde(std::string(path));
    }
    return joined;
}

std::string joined(const std::vector<std::string>& values)
{
    std::string result;
    for (const auto& value : values) {
        if (!result.empty())
            result += ", ";
        result += value;
    }
    return result;
}

// The plugin cache an agent's client session may still be using, as against a journal or staging path.
bool isUnderPluginCache(std::string_view path)
{
    constexpr std::string_view cacheFolder = "/plugins/cache/kestrovane-local/kestrovane";
    for (auto at = path.find(cacheFolder); at != std::string_view::npos; at = path.find(cacheFolder, at + 1)) {
        const auto end = at + cacheFolder.size();
        if (end == path.size() || path[end] == '/')
            return true;
    }
    return false;
}

// The agent's own program failed: which program, how it ended and what it said come first, since
// nothing of Kestrovane's can be judged until it runs.
std::string programFailureFragment(const AutomationMCPRegistration::Failure& failure)
{
    const auto program = Paths::abbreviatedWithTilde(failure.path());
    const auto ending = failure.exitCode() ? filled("failed with exit status %@", { std::to_string(*failure.exitCode()) })
                                           : text("ended without an exit status");
    if (failure.firstOutputLine().empty())
        return filled(": the coding agent’s program %@ %@ and wrote nothing. Run it in a terminal to see what it needs, such as an update or a sign-in, then choose Check again.",
            { program, ending });
    return filled(": the coding agent’s program %@ %@ and wrote “%@”. Run it in a terminal to see what it needs, such as an update or a sign-in, then choose Check again.",
        { program, ending, failure.firstOutputLine() });
}

std::string registrationFailureFragment(const AutomationMCPRegistration::Failure& failure)
{
    const auto& path = failure.path();
    switch (failure.kind()) {
    case FailureKind::registrationFailed:
        if (!path.empty())
            return programFailureFragment(failure);
        break;
    case FailureKind::unsupportedConfigurationMetadata:
        return filled(": Kestrovane left MCP settings unchanged because %@ has access rules or file metadata it cannot safely preserve.", { path });
    case FailureKind::unreadableConfiguration:
        return filled(": Kestrovane couldn’t read line %@ of %@, so it left that file unchanged. This is a reading limit, not a conflict with your Kestrovane settings. Kestrovane can’t read multi-line arrays or multi-line strings, so rewrite that value on one line, then choose Check again.",
            { std::to_string(failure.line()), path });
    case FailureKind::configurationIsSymbolicLink:
        return filled(": Kestrovane left %@ unchanged because it is a symbolic link. Kestrovane only edits a regular file. Replace it with a regular file, then choose Check again.", { path });
    case FailureKind::configurationTooLarge:
        return filled(": Kestrovane left %@ unchanged because it is too large to edit safely. Shrink that file below 4 MB, then choose Check again.", { path });
    case FailureKind::configurationNotReadable:
        return filled(": Kestrovane left %@ unchanged because it can’t be read. Give yourself permission to read and write that file, then choose Check again.", { path });
    case FailureKind::rollbackIncomplete:
        return filled(": Kestrovane preserved displaced MCP settings at %@ because automatic recovery could not finish. Close coding agents, then click Check again. If this message returns, review and move that preserved file before trying again.", { path });
    case FailureKind::cleanupIncomplete:
        return filled(": Kestrovane could not finish cleaning up a Setup artifact at %@. Your current MCP settings were not identified as a preserved file at this path. Close coding agents, then click Check again. If this message returns, review this path before deleting anything.", { path });
    case FailureKind::mergedConfigurationInvalid:
        return text(": The coding agent rejected the complete merged MCP settings, so Kestrovane left your current settings unchanged.");
    case FailureKind::configurationChanged:
        return text(": MCP settings changed during Setup. Kestrovane kept the newer settings and did not add the registration.");
    default:
        break;
    }
    return text(": Kestrovane couldn’t verify the plugin setup. Close the coding agent, then choose Check again.");
}

std::string lockBusyLine()
{
    return text("Local automation is off. Another Kestrovane copy is changing coding-agent setup. Wait for it to finish, then click Remove again.");
}

std::string lockUnsafeLine(std::string_view path)
{
    return filled("Local automation is off. Kestrovane couldn’t safely lock coding-agent setup at %@. Review that file’s ownership, permissions, and metadata, then click Remove again.", { path });
}

std::string removalMainLine(const AutomationCodingAgentSetupRemoval::Summary& summary)
{
    using State = AutomationCodingAgentSetupRemoval::Summary::PresentationState;
    const auto lockPath = [&]() -> std::string {
        if (summary.operationLockFailure)
            return summary.operationLockFailure->path();
        if (summary.artifacts && summary.artifacts->outcome.failure())
            return summary.artifacts->outcome.failure()->path();
        return {};
    };
    switch (summary.presentationState()) {
    case State::lockBusy:
        return lockBusyLine();
    case State::lockUnsafe:
        return lockUnsafeLine(lockPath());
    case State::connectionsKept:
        return text("Local automation is off and current agent sessions no longer have access. Some connections could not be removed safely, so their setup files were kept.");
    case State::allRemoved:
        return text("Kestrovane’s plugin and setup files were removed. Local automation is off and current agent sessions no longer have access.");
    case State::conflictsPreserved:
        return text("Local automation is off and current agent sessions were revoked. Modified or conflicting setup files were kept, along with any command they may still use.");
    case State::setupChanged:
        return text("Local automation is off and current agent sessions were revoked. Setup files changed during removal, so Kestrovane kept the newer files and stopped.");
    case State::removalIncomplete:
        return text("Local automation is off and current agent sessions were revoked. Removal could not finish safely.");
    }
    return text("Local automation is off and current agent sessions were revoked. Removal could not finish safely.");
}

StatusMessages completedSetupMessages(const CompletedSetup& setup)
{
    StatusMessages messages;
    const auto& installer = setup.installer;
    for (const auto& registration : setup.registrations) {
        if (registration.state.needsAttention())
            messages.attention.push_back(automationRegistrationMessage(registration.agent, registration.state));
    }
    messages.details.push_back(filled(installer.wasAlreadySetUp ? "Already installed. Command: %@. Plugin instructions: %@."
                                                                : "Installed. Command: %@. Plugin instructions: %@.",
        { Paths::abbreviatedWithTilde(installer.commandURL.string()), displayedPaths(installer.skillURLs) }));
    for (const auto& registration : setup.registrations) {
        if (!registration.state.needsAttention())
            messages.details.push_back(automationRegistrationMessage(registration.agent, registration.state));
    }
    if (!installer.preservedSkillURLs.empty())
        messages.details.push_back(filled("Preserved the previous agent instructions at %@.", { displayedPaths(installer.preservedSkillURLs) }));
    const auto isRegistered = [](const AgentRegistration& r) { return std::holds_alternative<AgentRegistrationState::Registered>(r.state.value); };
    if (std::ranges::any_of(setup.registrations, isRegistered))
        messages.details.push_back(text("Restart your coding agent and start a new session. Select Kestrovane from its plugin or skill picker, then ask it to check the connection. Project-specific settings can affect which tools are available."));
    if (std::ranges::any_of(setup.registrations, [&](const AgentRegistration& r) { return r.agent == Agent::claudeCode && isRegistered(r); }))
        messages.details.push_back(text("Claude Code won’t ask before each Kestrovane tool; they’re pre-approved in your user settings. Kestrovane still asks once per agent session."));
    if (installer.applicationAtCommandPath)
        messages.details.push_back(filled("%@ is the Kestrovane application itself, so setup links no command there: the plugin runs Kestrovane’s command by its full path. No shell changes are needed.",
            { Paths::abbreviatedWithTilde(installer.applicationAtCommandPath->string()) }));
    else if (!installer.commandIsOnPath)
        messages.details.push_back(text("The plugin uses the full command path. No shell changes are needed."));
    messages.details.push_back(text("Setup does not turn on local automation. Use the switch above when you want agents to connect."));
    return messages;
}

}

std::string agentDisplayName(Agent agent) { return agent == Agent::claudeCode ? "Claude Code" : "Codex"; }

StatusMessages statusMessages(const SetupStatus& status)
{
    using namespace SetupCase;
    if (const auto* done = std::get_if<Done>(&status))
        return completedSetupMessages(done->setup);
    if (std::holds_alternative<Registering>(status))
        return { { text("Setting up the Kestrovane plugin and updating earlier connections…") }, {} };
    if (const auto* residue = std::get_if<Residue>(&status))
        return { automationSetupResidueStatusMessages(residue->reviewPaths), {} };
    if (std::holds_alternative<Removing>(status))
        return { { text("Turning off local automation and removing Kestrovane’s plugin and setup files…") }, {} };
    if (const auto* removed = std::get_if<RemovalDone>(&status))
        return { automationRemovalStatusMessages(removed->summary), {} };
    if (const auto* failed = std::get_if<RemovalFailed>(&status))
        return { { failed->message }, {} };
    if (const auto* confirmation = std::get_if<NeedsConfirmation>(&status))
        return { { automationSetupConfirmationMessage(confirmation->prompt) }, {} };
    if (const auto* failed = std::get_if<Failed>(&status))
        return { { failed->message }, {} };
    if (std::holds_alternative<Checking>(status))
        return { { text("Checking plugin setup…") }, {} };
    if (const auto* idle = std::get_if<Idle>(&status)) {
        StatusMessages messages;
        for (const auto& file : idle->unreadable)
            messages.attention.push_back(unreadableAgentFileMessage(file));
        return messages;
    }
    return {};
}

std::string unreadableAgentFileMessage(const AutomationMCPRegistration::UnreadableAgentFile& file)
{
    using Reason = AutomationMCPRegistration::UnreadableAgentFile::Reason;
    const auto reason = [&]() -> std::string {
        switch (file.reason) {
        case Reason::symbolicLink:
            return text("it is a symbolic link, which Kestrovane doesn’t follow");
        case Reason::notRegularFile:
            return text("it isn’t a regular file Kestrovane may open");
        case Reason::tooLarge:
            return text("it is larger than 4 MB");
        case Reason::notReadable:
            return text("it can’t be read");
        case Reason::invalidContents:
            return std::filesystem::path(file.path).extension() == ".toml" ? text("it isn’t valid TOML") : text("it isn’t valid JSON");
        case Reason::unreadableLine:
            return filled("line %@ can’t be read", { std::to_string(file.line) });
        case Reason::unsupportedMetadata:
            return text("it has access rules or file metadata Kestrovane can’t keep");
        }
        return text("it can’t be read");
    }();
    return filled("Kestrovane couldn’t read %@: %@. It left that file unchanged. Fix or move it, then choose Set up.",
        { Paths::abbreviatedWithTilde(file.path), reason });
}

std::optional<std::string> successfulSetupSummary(const SetupStatus& status)
{
    const auto* done = std::get_if<SetupCase::Done>(&status);
    if (!done)
        return std::nullopt;
    const auto& registrations = done->setup.registrations;
    if (std::ranges::any_of(registrations, [](const AgentRegistration& r) { return r.state.needsAttention(); }))
        return std::nullopt;
    if (std::ranges::any_of(registrations, [](const AgentRegistration& r) { return std::holds_alternative<AgentRegistrationState::Registered>(r.state.value); }))
        return text("The Kestrovane plugin is set up. Restart Claude Code or Codex, then start a new session to use it.");
    return text("The Kestrovane plugin is ready. Install Claude Code or Codex, then choose Check again.");
}

std::vector<std::string> automationRemovalStatusMessages(const AutomationCodingAgentSetupRemoval::Summary& summary)
{
    std::vector<std::string> lines { removalMainLine(summary) };
    for (const auto& result : summary.disconnections.results)
        lines.push_back(automationDisconnectionStatusMessage(result));
    if (summary.artifacts) {
        if (!summary.artifacts->preservedURLs.empty())
            lines.push_back(text("Preserved: ") + displayedPaths(summary.artifacts->preservedURLs));
        if (!summary.artifacts->recoveryURLs.empty())
            lines.push_back(text("Recovery files: ") + displayedPaths(summary.artifacts->recoveryURLs));
    }
    return lines;
}

std::string automationDisconnectionStatusMessage(const AutomationMCPRegistration::DisconnectionResult& result)
{
    using Status = AutomationMCPRegistration::DisconnectionStatus;
    const auto name = agentDisplayName(result.agent);
    if (std::holds_alternative<Status::Removed>(result.status.value))
        return name + text(": Kestrovane connections were removed from your user settings.");
    if (std::holds_alternative<Status::NotConnected>(result.status.value))
        return name + text(": No Kestrovane connection remains in your user settings.");
    const auto* failed = std::get_if<AutomationMCPRegistration::StatusCase::Failed>(&result.status.value);
    if (!failed)
        return name + text(": Modified or conflicting connection settings were kept.");
    const auto& failure = failed->failure;
    if (failure.kind() == FailureKind::cleanupIncomplete) {
        if (isUnderPluginCache(failure.path()))
            return name + filled(": Kestrovane kept the plugin cache at %@ because a client session is still using it. Quit that coding agent or wait for the session to end, then click Remove again.", { failure.path() });
        return name + registrationFailureFragment(failure);
    }
    if (failure.kind() == FailureKind::configurationChanged)
        return name + text(": MCP settings changed during removal. Kestrovane kept the newer settings.");
    return name + text(": Kestrovane couldn’t safely remove the connection from your user settings.");
}

std::vector<std::string> automationSetupResidueStatusMessages(const std::vector<std::string>& reviewPaths)
{
    if (reviewPaths.empty())
        return { text("Kestrovane found an earlier setup. Choose Set up to update it, or Remove to disconnect it.") };
    return { filled("Review required. Kestrovane found modified, conflicting, or unsafe coding-agent setup at %@ and left it unchanged. Review those paths before setting up again or removing Kestrovane’s exact files.",
        { joined(reviewPaths) }) };
}

std::string automationSetupConfirmationMessage(const AutomationSetupInstaller::ReplacementPrompt& prompt)
{
    const bool command = prompt.commandFromApp && prompt.commandToApp;
    if (command && prompt.skillPath)
        return filled("This will point the kestrovane-mcp command at %@ instead of %@, preserve a backup of the agent instructions already at %@, and replace them. Click again to continue.",
            { *prompt.commandToApp, *prompt.commandFromApp, *prompt.skillPath });
    if (command)
        return filled("This will point the kestrovane-mcp command at %@ instead of %@. Click again to continue.", { *prompt.commandToApp, *prompt.commandFromApp });
    if (prompt.skillPath)
        return filled("Different agent instructions are already at %@. Click again to preserve a backup and replace them.", { *prompt.skillPath });
    return {};
}

std::string automationRegistrationMessage(Agent agent, const AgentRegistrationState& state)
{
    const auto name = agentDisplayName(agent);
    if (const auto* failed = std::get_if<AgentRegistrationState::Failed>(&state.value))
        return name + registrationFailureFragment(failed->failure);
    if (std::holds_alternative<AgentRegistrationState::Registered>(state.value))
        return name + text(": Kestrovane plugin is enabled in your user settings.");
    if (std::holds_alternative<AgentRegistrationState::Unavailable>(state.value))
        return name + text(": Not installed. Click Check again after installing it.");
    if (std::holds_alternative<AgentRegistrationState::NotRegistered>(state.value))
        return name + text(": Plugin setup is incomplete. Choose Check again to finish it.");
    return name + text(": Existing Kestrovane settings or instructions need review. Modified items were kept. Review them, then choose Check again.");
}

std::string failureMessage(const AutomationSetupInstaller::Failure& failure)
{
    const auto& path = failure.displayPath();
    switch (failure.kind()) {
    case InstallerKind::unsafeSkillPath:
        return filled("Kestrovane can’t safely use the agent instructions folder at %@. Replace any linked folder in that path with a folder you own, then try again.", { path });
    case InstallerKind::legacySkillConflict:
        return filled("Kestrovane left the legacy Codex Skill at %@ unchanged because it is modified or cannot be verified as Kestrovane’s exact file. Move or remove it, then run Setup again.", { path });
    case InstallerKind::commandPathOccupied:
        return filled("Something else is already at %@. Move it aside and try again.", { path });
    case InstallerKind::needsReplacementConfirmation:
        return failure.replacementPrompt() ? automationSetupConfirmationMessage(*failure.replacementPrompt()) : std::string();
    case InstallerKind::operationLock:
        if (failure.operationLockFailure() && failure.operationLockFailure()->kind() == AutomationSetupInstaller::OperationLockFailure::Kind::unsafe)
            return filled("Kestrovane couldn’t safely lock coding-agent setup at %@. Review that file’s ownership, permissions, and metadata, then try again.", { failure.operationLockFailure()->path() });
        return text("Another Kestrovane copy is changing coding-agent setup. Wait for it to finish, then try again.");
    case InstallerKind::writeFailed:
        return text("Setup couldn’t finish: ") + failure.writeFailureMessage();
    case InstallerKind::payloadMissing:
        return text("This copy of Kestrovane is missing its automation files. Reinstall the app and try again.");
    case InstallerKind::appLocationNotStable:
        return text("Install Kestrovane in /usr, /usr/local, /opt/<name> or ~/.local, where only root or you can change it, open it from there, then choose Set up again.");
    case InstallerKind::noWritableDirectory:
        return text("Couldn’t find a folder to install the command into. Create ~/.local/bin and try again.");
    case InstallerKind::dataFolderOutsideHome:
        return filled("Kestrovane’s data folder, %@, is outside your home folder, and setup writes the agent plugin only inside your home folder. Set XDG_DATA_HOME to a folder in your home folder, or unset it to use ~/.local/share, then choose Set up again.", { path });
    }
    return text("Removal couldn’t start safely.");
}

std::string failureRemovalMessage(const AutomationSetupInstaller::Failure& failure)
{
    if (failure.kind() == InstallerKind::payloadMissing)
        return text("This copy of Kestrovane is missing its automation files. Reinstall the app and try again.");
    return text("Removal couldn’t start safely.");
}

}
