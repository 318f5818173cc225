#include "app/automation/peer/approval/AgentProgramApprovalCache.h"

#include <utility>

namespace kestrovane {

std::optional<AgentProgramApprovalCache::Key> AgentProgramApprovalCache::keyOf(const ProcessFacts& facts, const std::filesystem::path& home,
    std::int64_t fileClockNowNanoseconds)
{
    auto instance = AutomationRunningProgramInstance::of(facts, fileClockNowNanoseconds);
    if (!instance)
        return std::nullopt;
    return Key { .instance = std::move(*instance), .home = home };
}

}
