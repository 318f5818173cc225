#pragma once

#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"

#include <string>

namespace kestrovane::test {

// A known terminal: verified, with an entry and a signature but no publisher.
inline AutomationAgentHostIdentity terminalHost()
{
    AutomationAgentHostIdentity host { .kind = AutomationAgentHostKind::ghostty, .displayName = "Ghostty", .executablePath = "/usr/bin/ghostty" };
    host.bundlePath = "/usr/share/applications/com.mitchellh.ghostty.desktop";
    host.signingIdentifier = "com.mitchellh.ghostty";
    host.cdHash = std::vector<std::uint8_t> { 4, 5, 6 };
    return host;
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

}
