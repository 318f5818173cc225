#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

// The kinds of application an agent session was launched from. The first four are the known hosts;
// verifiedApplication is any other application that passes the code-identity checks.
enum class AutomationAgentHostKind {
    claudeDesktop,
    codexDesktop,
    ghostty,
    terminal,
    verifiedApplication,
    unverifiedLauncher,
};

template<>
struct EnumRawValues<AutomationAgentHostKind> {
    static constexpr std::string_view typeName = "AutomationAgentHostKind";
    static constexpr RawValueCase<AutomationAgentHostKind> cases[] = {
        { AutomationAgentHostKind::claudeDesktop, "claudeDesktop" },
        { AutomationAgentHostKind::codexDesktop, "codexDesktop" },
        { AutomationAgentHostKind::ghostty, "ghostty" },
        { AutomationAgentHostKind::terminal, "terminal" },
        { AutomationAgentHostKind::verifiedApplication, "verifiedApplication" },
        { AutomationAgentHostKind::unverifiedLauncher, "unverifiedLauncher" },
    };
};

}
