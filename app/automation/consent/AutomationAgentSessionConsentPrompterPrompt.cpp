#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"

#include "app/automation/peer/identity/AutomationLauncherDisplaySanitizer.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

using Prompt = AutomationAgentSessionConsentPrompt;
using HostKind = AutomationAgentHostKind;

constexpr int maximumPathScalars = 240;
constexpr int maximumIdentifierScalars = 80;
constexpr std::string_view unknownPath = "Unknown launcher path";
constexpr std::string_view missingIdentifier = "\u2014";

std::string_view agentDisplayName(AutomationAgentKind agent)
{
    return agent == AutomationAgentKind::codex ? "Codex" : "Claude Code";
}

// Paths and identifiers come from other processes' files: they are shown only sanitised.
std::string launcherPath(std::string_view path)
{
    auto sanitized = AutomationLauncherDisplaySanitizer::sanitized(path, maximumPathScalars);
    return sanitized.empty() ? std::string(unknownPath) : sanitized;
}

std::string launcherIdentifier(const std::optional<std::string>& identifier)
{
    return AutomationLauncherDisplaySanitizer::label(identifier.value_or(""), missingIdentifier, maximumIdentifierScalars);
}

}

Prompt AutomationAgentSessionConsentPrompter::makePrompt(const AutomationAgentSessionIdentity& identity, const Localizer& localizer)
{
    const auto agentName = std::string(agentDisplayName(identity.agent));
    return Prompt {
        .messageText = fillPlaceholders(localizer.localizedString("Allow %@ to control Kestrovane?"), { agentName }),
        .buttonTitles = { localizer.localizedString(Prompt::denyButtonText), localizer.localizedString(Prompt::allowButtonText) },
        .agentName = agentName,
        .launcher = launcherPresentation(identity),
    };
}

Prompt::Launcher AutomationAgentSessionConsentPrompter::launcherPresentation(const AutomationAgentSessionIdentity& identity)
{
    const auto& host = identity.host;
    switch (host.kind) {
    case HostKind::unverifiedLauncher:
        return Prompt::Unverified { host.displayName, launcherPath(host.executablePath) };
    case HostKind::verifiedApplication:
        return Prompt::UnrecognizedSigned { host.displayName, launcherIdentifier(host.signingIdentifier),
            launcherIdentifier(host.teamIdentifier), launcherPath(host.bundlePath.value_or(host.executablePath)) };
    case HostKind::claudeDesktop:
    case HostKind::codexDesktop:
    case HostKind::ghostty:
    case HostKind::terminal:
        break;
    }
    return Prompt::Verified { host.displayName };
}

}
