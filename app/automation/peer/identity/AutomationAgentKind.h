#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

// The coding agents that may drive the application, recognised by the program they run.
enum class AutomationAgentKind {
    claudeCode,
    codex,
};

template<>
struct EnumRawValues<AutomationAgentKind> {
    static constexpr std::string_view typeName = "AutomationAgentKind";
    static constexpr RawValueCase<AutomationAgentKind> cases[] = {
        { AutomationAgentKind::claudeCode, "claudeCode" },
        { AutomationAgentKind::codex, "codex" },
    };
};

}
