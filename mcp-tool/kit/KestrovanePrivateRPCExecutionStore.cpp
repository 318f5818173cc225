#include "mcp-tool/kit/KestrovanePrivateRPCExecutionStore.h"

#include "mcp-tool/kit/KestrovanePrivateRPCCallTask.h"

#include <vector>

namespace kestrovane::mcp {

KestrovanePrivateRPCExecutionStore::Claim KestrovanePrivateRPCExecutionStore::claim(const std::string& requestID)
{
    std::lock_guard lock(m_lock);
    if (m_shuttingDown)
        return Claim::shuttingDown;
    // A seen id is a duplicate even once no new id is left, so only a full set is searched first.
    if (m_seenRequestIDs.size() >= maximumRequestIDs)
        return m_seenRequestIDs.contains(requestID) ? Claim::duplicate : Claim::exhausted;
    return m_seenRequestIDs.insert(requestID).second ? Claim::claimed : Claim::duplicate;
}

bool KestrovanePrivateRPCExecutionStore::admitCall(const std::string& id)
{
    std::lock_guard lock(m_lock);
    if (m_shuttingDown || m_activeCallIDs.size() >= maximumActiveCalls)
        return false;
    m_activeCallIDs.insert(id);
    return true;
}

void KestrovanePrivateRPCExecutionStore::attach(std::shared_ptr<KestrovanePrivateRPCCallTask> task, const std::string& id)
{
    std::lock_guard lock(m_lock);
    if (m_shuttingDown || !m_activeCallIDs.contains(id)) {
        task->cancel();
        return;
    }
    if (m_cancelledCallIDs.contains(id))
        task->cancel();
    m_tasks[id] = std::move(task);
}

bool KestrovanePrivateRPCExecutionStore::cancel(const std::string& id)
{
    std::lock_guard lock(m_lock);
    if (!m_activeCallIDs.contains(id))
        return false;
    m_cancelledCallIDs.insert(id);
    if (const auto found = m_tasks.find(id); found != m_tasks.end())
        found->second->cancel();
    return true;
}

void KestrovanePrivateRPCExecutionStore::finishCall(const std::string& id)
{
    std::lock_guard lock(m_lock);
    m_activeCallIDs.erase(id);
    m_cancelledCallIDs.erase(id);
    m_tasks.erase(id);
}

void KestrovanePrivateRPCExecutionStore::shutdown()
{
    std::vector<std::shared_ptr<KestrovanePrivateRPCCallTask>> taken;
    bool first = false;
    {
        std::lock_guard lock(m_lock);
        first = !m_shuttingDown;
        m_shuttingDown = true;
        for (const auto& [id, task] : m_tasks)
            taken.push_back(task);
        if (first) {
            m_activeCallIDs.clear();
            m_cancelledCallIDs.clear();
        }
    }
    if (first) {
        for (const auto& task : taken)
            task->cancel();
    }
    for (const auto& task : taken)
        task->wait();
    if (first) {
        std::lock_guard lock(m_lock);
        m_tasks.clear();
    }
}

}
