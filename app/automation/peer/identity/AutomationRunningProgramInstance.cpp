#include "app/automation/peer/identity/AutomationRunningProgramInstance.h"

#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/process/ProcessTable.h"

namespace kestrovane {

std::optional<AutomationRunningProgramInstance> AutomationRunningProgramInstance::of(const ProcessFacts& facts, std::int64_t fileClockNowNanoseconds)
{
    if (!facts.executable || !facts.executableLink || facts.pid <= 0)
        return std::nullopt;
    const auto& running = *facts.executable;
    const FileContentIdentity file { .device = running.device,
        .inode = running.inode,
        .size = running.size,
        .modifiedNanoseconds = running.modifiedNanoseconds,
        .changedNanoseconds = running.changedNanoseconds };
    if (fileClockNowNanoseconds <= 0 || !file.settledAt(fileClockNowNanoseconds))
        return std::nullopt;
    return AutomationRunningProgramInstance { .pid = facts.pid,
        .startSeconds = facts.startSeconds,
        .startMicroseconds = facts.startMicroseconds,
        .realUserID = facts.realUserID,
        .effectiveUserID = facts.effectiveUserID,
        .executableLink = *facts.executableLink,
        .device = running.device,
        .inode = running.inode,
        .owner = running.owner,
        .size = running.size,
        .modifiedNanoseconds = running.modifiedNanoseconds,
        .changedNanoseconds = running.changedNanoseconds };
}

}
