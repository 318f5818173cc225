#pragma once

#include <cstdint>
#include <memory>

namespace kestrovane {

namespace detail {

// What a connection needs of the signal it came from, whatever the signal's argument types are.
class SlotRegistry {
public:
    virtual ~SlotRegistry() = default;
    virtual void disconnect(std::uint64_t slotID) = 0;
    virtual bool isConnected(std::uint64_t slotID) const = 0;
};

}

// The link between a signal and one of its slots, returned by Signal::connect(). It owns the link:
// destroying the connection (or assigning another one to it) disconnects the slot, so an observer that
// keeps its connections as members stops being called when it goes away. A default-constructed
// connection is empty. A connection may outlive its signal; it then refers to nothing and disconnecting
// it does nothing.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The slot is not called again, also not later in an emit that is running now. Leaves the
    // connection empty.
    void disconnect();
    // False when empty, disconnected, or when the signal is gone.
    bool isConnected() const;

private:
    template<typename... Args>
    friend class Signal;
    Connection(std::weak_ptr<detail::SlotRegistry>, std::uint64_t slotID);

    std::weak_ptr<detail::SlotRegistry> m_registry;
    std::uint64_t m_slotID = 0;
};

}
