#include "app/storage/durable/DurableJournalProcessLockRegistry.h"

namespace kestrovane {

DurableJournalProcessLockRegistry& DurableJournalProcessLockRegistry::shared()
{
    static DurableJournalProcessLockRegistry registry;
    return registry;
}

std::shared_ptr<DurableJournalProcessLockBox> DurableJournalProcessLockRegistry::box(const std::string& path)
{
    std::lock_guard guard(m_guardLock);
    std::erase_if(m_boxes, [](const auto& entry) { return entry.second.expired(); });
    if (auto existing = m_boxes[path].lock())
        return existing;
    auto box = std::make_shared<DurableJournalProcessLockBox>();
    m_boxes[path] = box;
    return box;
}

}
