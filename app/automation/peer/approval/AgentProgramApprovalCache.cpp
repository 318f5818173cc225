#include "app/automation/peer/approval/AgentProgramApprovalCache.h"

#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/process/ProcessTable.h"

#include <algorithm>

namespace kestrovane {

std::optional<AgentProgramApprovalCache::Key> AgentProgramApprovalCache::keyOf(const ProcessFacts& facts, const std::filesystem::path& home,
    std::int64_t fileClockNowNanoseconds)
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
    return Key { .pid = facts.pid,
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
        .changedNanoseconds = running.changedNanoseconds,
        .home = home };
}

std::optional<AgentProgramApprovalCache::Answer> AgentProgramApprovalCache::find(const Key& key, std::uint64_t uptimeNanoseconds)
{
    std::lock_guard guard(m_lock);
    removeExpired(uptimeNanoseconds);
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second.answer;
}

void AgentProgramApprovalCache::insert(const Key& key, Answer answer, std::uint64_t uptimeNanoseconds)
{
    std::lock_guard guard(m_lock);
    removeExpired(uptimeNanoseconds);
    m_entries.insert_or_assign(key, Entry { .answer = answer, .insertedAtNanoseconds = uptimeNanoseconds });
    if (m_entries.size() > capacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
            [](const auto& a, const auto& b) { return a.second.insertedAtNanoseconds < b.second.insertedAtNanoseconds; });
        m_entries.erase(oldest);
    }
}

void AgentProgramApprovalCache::removeExpired(std::uint64_t now)
{
    // One inserted "in the future" (a clock that went back) goes too.
    std::erase_if(m_entries, [now](const auto& item) {
        const auto inserted = item.second.insertedAtNanoseconds;
        const auto lifetime = item.second.answer ? approvalLifetimeNanoseconds : refusalLifetimeNanoseconds;
        return now < inserted || now - inserted >= lifetime;
    });
}

}
