#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"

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

// Without a sanitiser no text of the launcher's own is shown: a path reads as unknown, an identifier as
// missing.
std::string launcherPath(std::string_view path, const AutomationLauncherTextSanitizer& sanitizer)
{
    auto sanitized = sanitizer.sanitized ? sanitizer.sanitized(path, maximumPathScalars) : std::string();
    return sanitized.empty() ? std::string(unknownPath) : sanitized;
}

std::string launcherIdentifier(const std::optional<std::string>& identifier, const AutomationLauncherTextSanitizer& sanitizer)
{
    if (!sanitizer.label)
        return std::string(missingIdentifier);
    return sanitizer.label(identifier.value_or(""), missingIdentifier, maximumIdentifierScalars);
}

}

Prompt AutomationAgentSessionConsentPrompter::makePrompt(const AutomationAgentSessionIdentity& identity, const Localizer& localizer,
    const AutomationLauncherTextSanitizer& sanitizer)
{
    const auto agentName = std::string(agentDisplayName(identity.agent));
    return Prompt {
        .messageText = fillPlaceholders(localizer.localizedString("Allow %@ to control Kestrovane?"), { agentName }),
        .buttonTitles = { localizer.localizedString(Prompt::denyButtonText), localizer.localizedString(Prompt::allowButtonText) },
        .agentName = agentName,
        .launcher = launcherPresentation(identity, sanitizer),
    };
}

Prompt::Launcher AutomationAgentSessionConsentPrompter::launcherPresentation(const AutomationAgentSessionIdentity& identity,
    const AutomationLauncherTextSanitizer& sanitizer)
{
    const auto& host = identity.host;
    switch (host.kind) {
    case HostKind::unverifiedLauncher:
        return Prompt::Unverified { host.displayName, launcherPath(host.executablePath, sanitizer) };
    case HostKind::verifiedApplication:
        return Prompt::UnrecognizedSigned { host.displayName, launcherIdentifier(host.signingIdentifier, sanitizer),
            launcherIdentifier(host.teamIdentifier, sanitizer), launcherPath(host.bundlePath.value_or(host.executablePath), sanitizer) };
    case HostKind::claudeDesktop:
    case HostKind::codexDesktop:
    case HostKind::ghostty:
    case HostKind::terminal:
        break;
    }
    return Prompt::Verified { host.displayName };
}

}
