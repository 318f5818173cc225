#pragma once

#include "app/automation/peer/approval/AgentProgramApprovalCache.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace kestrovane {

// The production approval of coding agents: a running process is an approved agent of a kind when it
// runs that agent's own program (AutomationMCPRegistration::isTrustedDynamicCLI). A process judged on a
// read through its pin is remembered, approved or refused, while a later read shows it still runs that
// very, unchanged file (AgentProgramApprovalCache); anything else, a program replaced since the last
// question included, is judged afresh.
class AgentProgramApprovalReader final : public AutomationAgentApprovalReader {
public:
    // The clocks the remembered answers are judged on: the one file times are stamped from, and uptime.
    struct Clocks {
        std::function<std::int64_t()> fileNow = fileClockNanoseconds;
        std::function<std::uint64_t()> uptime = uptimeNanoseconds;
    };

    AgentProgramApprovalReader();
    explicit AgentProgramApprovalReader(Clocks);

    static bool runsAgentProgram(const ProcessHandle&, AutomationAgentKind);
    // The first kind, in declaration order, whose program the process runs, judged afresh on one read of
    // it: the caller's read through the pin when given, else one made here.
    static std::optional<AutomationAgentKind> agentProgramRun(const ProcessHandle&, const ProcessFacts* read);

    static std::int64_t fileClockNanoseconds();
    static std::uint64_t uptimeNanoseconds();

private:
    struct Remembered {
        explicit Remembered(Clocks given)
            : clocks(std::move(given))
        {
        }
        Clocks clocks;
        AgentProgramApprovalCache cache;
    };
    AgentProgramApprovalReader(std::shared_ptr<Remembered>);
    static std::optional<AutomationAgentKind> rememberedOrRun(Remembered&, const ProcessHandle&, const ProcessFacts* read);
};

}
