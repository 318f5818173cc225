#pragma once

#include "app/automation/server/AutomationAuthorizationGate.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace kestrovane {

// The authenticated connections the server serves. Touched only on the server's queue.
class AutomationConnectionRegistry {
public:
    struct Connection {
        std::uint64_t id = 0;
        int fd = -1;
        AutomationAuthorizationGate::Lease lease;
        bool operator==(const Connection&) const = default;
    };

    // Registers the descriptor under the next id; the first connection has id 1.
    Connection add(int fd, AutomationAuthorizationGate::Lease);
    void remove(std::uint64_t id);
    std::size_t count() const { return m_connections.size(); }
    // Empties the registry and answers what it held.
    std::vector<Connection> removeAll();

private:
    std::uint64_t m_nextID = 0;
    std::map<std::uint64_t, Connection> m_connections;
};

}
