#pragma once

#include "app/automation/peer/identity/AutomationAgentKind.h"

#include <functional>
#include <optional>

namespace kestrovane {

class ProcessHandle;
struct ProcessFacts;

// Decides whether a running process is an approved coding agent of one kind. It is asked about the
// pinned process, so it must also decide agents whose executable cannot be read (programs that make
// themselves non-dumpable).
class AutomationAgentApprovalReader {
public:
    using Check = std::function<bool(const ProcessHandle&, AutomationAgentKind)>;
    // The first kind, in declaration order, that the check approves, answered at once (on one read of
    // the process, say); it must answer what asking the check of each kind in turn would. When given
    // one, it judges on the read the caller has just made through that pin instead of reading again.
    using FirstApproved = std::function<std::optional<AutomationAgentKind>(const ProcessHandle&, const ProcessFacts* read)>;

    explicit AutomationAgentApprovalReader(Check check, FirstApproved firstApproved = {})
        : m_check(std::move(check))
        , m_firstApproved(std::move(firstApproved))
    {
    }

    // The production reader: the agent's own program, judged where it is and by who can change it
    // (AgentProgramApprovalReader).
    static const AutomationAgentApprovalReader& production();

    bool approves(const ProcessHandle& process, AutomationAgentKind kind) const { return m_check && m_check(process, kind); }
    // The first kind, in declaration order, that the reader approves the process as.
    std::optional<AutomationAgentKind> firstApproved(const ProcessHandle&) const;
    // The same, judged where the reader can on a full read of the pinned process (ProcessTable::facts)
    // the caller has just made through that pin.
    std::optional<AutomationAgentKind> firstApproved(const ProcessHandle&, const ProcessFacts& read) const;

private:
    Check m_check;
    FirstApproved m_firstApproved;
};

}
