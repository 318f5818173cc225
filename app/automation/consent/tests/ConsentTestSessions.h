#pragma once

#include "app/automation/consent/AutomationLauncherTextSanitizer.h"
#include "app/automation/peer/AutomationAgentSessionIdentity.h"

#include <string>

namespace kestrovane::test {

inline AutomationAgentHostIdentity terminalHost()
{
    return { .kind = AutomationAgentHostKind::terminal,
        .displayName = "GNOME Terminal",
        .executablePath = "/usr/bin/gnome-terminal-server",
        .bundlePath = "/usr/share/applications/org.gnome.Terminal.desktop",
        .signingIdentifier = "org.gnome.Terminal",
        .teamIdentifier = std::nullopt,
        .cdHash = std::vector<std::uint8_t> { 1, 2, 3 } };
}

// An agent session from a terminal; clientPID tells sessions apart.
inline AutomationAgentSessionIdentity agentSession(std::int32_t clientPID = 300, AutomationAgentKind agent = AutomationAgentKind::claudeCode)
{
    return { .agent = agent,
        .auditSessionID = 7,
        .clientPID = clientPID,
        .clientStartSeconds = 40,
        .clientStartMicroseconds = 12,
        .clientExecutablePath = "/usr/bin/claude",
        .host = terminalHost(),
        .hostPID = 200,
        .hostStartSeconds = 20,
        .hostStartMicroseconds = 5,
        .ancestorChain = { { .pid = clientPID, .parentPID = 200, .startSeconds = 40, .executablePath = "/usr/bin/claude" },
            { .pid = 200, .parentPID = 1, .startSeconds = 20, .executablePath = "/usr/bin/gnome-terminal-server" },
            { .pid = 1, .parentPID = 0, .executablePath = "/usr/lib/systemd/systemd" } } };
}

// Stands in for the launcher display sanitiser: drops bytes below 0x20, trims blanks and cuts to the
// maximum (ASCII is all the tests give it).
inline AutomationLauncherTextSanitizer testSanitizer()
{
    auto sanitized = [](std::string_view text, int maximum) {
        std::string kept;
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x20)
                kept += c;
        }
        const auto first = kept.find_first_not_of(' ');
        if (first == std::string::npos)
            return std::string();
        kept = kept.substr(first, kept.find_last_not_of(' ') - first + 1);
        return kept.size() > static_cast<std::size_t>(maximum) ? kept.substr(0, maximum - 1) + "\u2026" : kept;
    };
    return { .sanitized = sanitized,
        .label = [sanitized](std::string_view primary, std::string_view fallback, int maximum) {
            auto label = sanitized(primary, maximum);
            if (label.empty())
                label = sanitized(fallback, maximum);
            return label.empty() ? std::string("Unknown launcher") : label;
        } };
}

}
