#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrovane {

// The in-process lock of one journal path. Not re-entrant.
struct DurableJournalProcessLockBox {
    std::mutex lock;
};

// Hands every live journal instance of a path the same lock box, without keeping boxes alive: once
// the last instance holding a box is gone, the next instance for that path gets a new one.
class DurableJournalProcessLockRegistry {
public:
    static DurableJournalProcessLockRegistry& shared();

    std::shared_ptr<DurableJournalProcessLockBox> box(const std::string& path);

private:
    std::mutex m_guardLock;
    std::map<std::string, std::weak_ptr<DurableJournalProcessLockBox>> m_boxes;
};

}
