#pragma once

#include "platform/json/EnumRawValues.h"

namespace kestrovane {

// The registration of this system's automation server with the coding agents: their programs, found
// and trusted before any of them is run, and their configuration files. Stateless operations and the
// vocabulary they share.
namespace AutomationMCPRegistration {

// The coding agents, in the order of every per-agent loop and result list. The raw value is what
// stored records hold.
enum class Agent {
    claudeCode,
    codex,
};

}

template<>
struct EnumRawValues<AutomationMCPRegistration::Agent> {
    static constexpr std::string_view typeName = "Agent";
    static constexpr RawValueCase<AutomationMCPRegistration::Agent> cases[] = {
        { AutomationMCPRegistration::Agent::claudeCode, "claudeCode" },
        { AutomationMCPRegistration::Agent::codex, "codex" },
    };
};

}
