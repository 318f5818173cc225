#include "platform/signal/Connection.h"

#include <utility>

namespace kestrovane {

Connection::Connection(std::weak_ptr<detail::SlotRegistry> registry, std::uint64_t slotID)
    : m_registry(std::move(registry))
    , m_slotID(slotID)
{
}

Connection::~Connection()
{
    disconnect();
}

Connection::Connection(Connection&& other) noexcept
    : m_registry(std::move(other.m_registry))
    , m_slotID(std::exchange(other.m_slotID, 0))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        disconnect();
        m_registry = std::move(other.m_registry);
        m_slotID = std::exchange(other.m_slotID, 0);
    }
    return *this;
}

void Connection::disconnect()
{
    // The registry is gone with its signal when the lock fails; there is then nothing to undo.
    if (auto registry = m_registry.lock())
        registry->disconnect(m_slotID);
    m_registry.reset();
    m_slotID = 0;
}

bool Connection::isConnected() const
{
    auto registry = m_registry.lock();
    return registry && registry->isConnected(m_slotID);
}

}
