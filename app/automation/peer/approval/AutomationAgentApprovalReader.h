#pragma once

#include "app/automation/peer/identity/AutomationAgentKind.h"

#include <functional>

namespace kestrovane {

class ProcessHandle;

// Decides whether a running process is an approved coding agent of one kind. It is asked about the
// pinned process, so it must also decide agents whose executable cannot be read (programs that make
// themselves non-dumpable).
class AutomationAgentApprovalReader {
public:
    using Check = std::function<bool(const ProcessHandle&, AutomationAgentKind)>;

    explicit AutomationAgentApprovalReader(Check check)
        : m_check(std::move(check))
    {
    }

    // The production reader: the agent's own program, judged where it is and by who can change it
    // (AgentProgramApprovalReader).
    static const AutomationAgentApprovalReader& production();

    bool approves(const ProcessHandle& process, AutomationAgentKind kind) const { return m_check && m_check(process, kind); }

private:
    Check m_check;
};

}
