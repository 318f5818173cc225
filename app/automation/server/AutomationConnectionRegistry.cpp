#include "app/automation/server/AutomationConnectionRegistry.h"

namespace kestrovane {

AutomationConnectionRegistry::Connection AutomationConnectionRegistry::add(int fd, AutomationAuthorizationGate::Lease lease)
{
    Connection connection { ++m_nextID, fd, lease };
    m_connections.emplace(connection.id, connection);
    return connection;
}

void AutomationConnectionRegistry::remove(std::uint64_t id)
{
    m_connections.erase(id);
}

std::vector<AutomationConnectionRegistry::Connection> AutomationConnectionRegistry::removeAll()
{
    std::vector<Connection> removed;
    for (auto& [id, connection] : m_connections)
        removed.push_back(connection);
    m_connections.clear();
    return removed;
}

}
