#include "app/automation/peer/approval/AgentProgramApprovalReader.h"

#include "app/setup/registration/AgentProgramPlaces.h"
#include "app/setup/registration/AgentProgramTrust.h"
#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"

#include <chrono>
#include <vector>

namespace kestrovane {

namespace {

using Agent = AutomationMCPRegistration::Agent;

// The two enumerations name the same agents by the same raw values.
std::optional<Agent> agentOf(AutomationAgentKind kind)
{
    return enumFromRawValue<Agent>(rawValue(kind));
}

// What a fresh judgement checks of the read before any file: it is of this process, run as the user alone.
bool isUsersLiveRead(const ProcessHandle& process, const ProcessFacts& facts)
{
    const auto user = AutomationMCPRegistration::TrustedPathRules::standard().ownerOnlyWrite.user();
    return facts.pid == process.pid() && facts.realUserID == user && facts.effectiveUserID == user && !process.hasExited();
}

}

AgentProgramApprovalReader::AgentProgramApprovalReader()
    : AgentProgramApprovalReader(Clocks {})
{
}

AgentProgramApprovalReader::AgentProgramApprovalReader(Clocks clocks)
    : AgentProgramApprovalReader(std::make_shared<Remembered>(std::move(clocks)))
{
}

AgentProgramApprovalReader::AgentProgramApprovalReader(std::shared_ptr<Remembered> remembered)
    : AutomationAgentApprovalReader(runsAgentProgram,
          [remembered](const ProcessHandle& process, const ProcessFacts* read) { return rememberedOrRun(*remembered, process, read); })
{
}

std::int64_t AgentProgramApprovalReader::fileClockNanoseconds()
{
    return FileContentIdentity::coarseRealTime();
}

std::uint64_t AgentProgramApprovalReader::uptimeNanoseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

bool AgentProgramApprovalReader::runsAgentProgram(const ProcessHandle& process, AutomationAgentKind kind)
{
    auto agent = agentOf(kind);
    return agent && AutomationMCPRegistration::isTrustedDynamicCLI(process, *agent);
}

std::optional<AutomationAgentKind> AgentProgramApprovalReader::agentProgramRun(const ProcessHandle& process, const ProcessFacts* read)
{
    std::vector<Agent> agents;
    for (auto kind : allCases<AutomationAgentKind>()) {
        if (auto agent = agentOf(kind))
            agents.push_back(*agent);
    }
    auto agent = read ? AutomationMCPRegistration::trustedDynamicCLIAgent(process, *read, agents)
                      : AutomationMCPRegistration::trustedDynamicCLIAgent(process, agents);
    if (!agent)
        return std::nullopt;
    return enumFromRawValue<AutomationAgentKind>(rawValue(*agent));
}

std::optional<AutomationAgentKind> AgentProgramApprovalReader::rememberedOrRun(Remembered& remembered, const ProcessHandle& process,
    const ProcessFacts* read)
{
    // Only the caller's read through the pin names the running file a remembered answer is kept by.
    if (!read)
        return agentProgramRun(process, nullptr);
    auto key = AgentProgramApprovalCache::keyOf(*read, AutomationMCPRegistration::AgentProgramPlaces::userHomeDirectory(), remembered.clocks.fileNow());
    if (key) {
        if (auto answer = remembered.cache.find(*key, remembered.clocks.uptime()))
            return *answer && isUsersLiveRead(process, *read) ? *answer : std::nullopt;
    }
    auto agent = agentProgramRun(process, read);
    // A refusal is always safe to keep; an approval only of a process still live and the user's at the end.
    if (key && (!agent || isUsersLiveRead(process, *read)))
        remembered.cache.insert(*key, agent, remembered.clocks.uptime());
    return agent;
}

}
