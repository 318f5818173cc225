#pragma once

#include "platform/signal/Connection.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kestrovane {

// A stream of events that observers subscribe to: the models publish their state through signals, and
// views connect to them, so the models need no UI toolkit. emit() calls the connected slots in the order
// they were connected.
//
// Slots may connect and disconnect slots (themselves included) while an emit is running: a slot
// disconnected during an emit is not called later in it, and a slot connected during an emit is first
// called by the next emit (a nested emit from inside a slot counts as the next one). A slot may even
// destroy the signal; the slots after it are then not called.
//
// Signals belong to the main thread: connect, disconnect, emit and destruction all happen there, so
// there are no locks. connect() is const because subscribing does not change what the owner publishes:
// an owner hands out `const Signal&` and keeps emitting to itself.
template<typename... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    // Every slot is disconnected; their connections become empty.
    ~Signal() { m_slots->disconnectAll(); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Keep the answer: the slot stays connected only as long as the connection lives.
    [[nodiscard]] Connection connect(Slot slot) const
    {
        return Connection(m_slots, m_slots->add(std::move(slot)));
    }

    void emit(Args... args)
    {
        // The slots are called from a copy of the list taken now, which also keeps each slot's function
        // alive while it runs, even if that slot disconnects itself or destroys this signal. The loop
        // touches only the copy.
        const auto entries = m_slots->entries();
        for (const auto& entry : entries) {
            if (entry->connected)
                entry->slot(args...);
        }
    }

private:
    struct Entry {
        std::uint64_t id = 0;
        Slot slot;
        bool connected = true;
    };

    class SlotList final : public detail::SlotRegistry {
    public:
        std::uint64_t add(Slot slot)
        {
            const auto id = ++m_lastID;
            m_entries.push_back(std::make_shared<Entry>(Entry { .id = id, .slot = std::move(slot) }));
            return id;
        }

        const std::vector<std::shared_ptr<Entry>>& entries() const { return m_entries; }

        void disconnect(std::uint64_t slotID) override
        {
            const auto found = find(slotID);
            if (found == m_entries.end() || !(*found)->connected)
                return;
            // A running emit may still hold the entry; the flag keeps it from being called there. The
            // entry leaves the list once disconnected ones are the larger part: erasing each at once
            // made a signal that thousands of views observe (one per timeline clip, say) take time
            // quadratic in their number to let them all go.
            (*found)->connected = false;
            if (++m_disconnectedCount * 2 > m_entries.size()) {
                std::erase_if(m_entries, [](const std::shared_ptr<Entry>& entry) { return !entry->connected; });
                m_disconnectedCount = 0;
            }
        }

        bool isConnected(std::uint64_t slotID) const override
        {
            const auto found = find(slotID);
            return found != m_entries.end() && (*found)->connected;
        }

        void disconnectAll()
        {
            for (const auto& entry : m_entries)
                entry->connected = false;
            m_entries.clear();
            m_disconnectedCount = 0;
        }

    private:
        // Entries are appended with growing ids, so the list stays sorted by id.
        typename std::vector<std::shared_ptr<Entry>>::const_iterator find(std::uint64_t slotID) const
        {
            const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), slotID,
                [](const std::shared_ptr<Entry>& entry, std::uint64_t id) { return entry->id < id; });
            return found != m_entries.end() && (*found)->id == slotID ? found : m_entries.end();
        }

        // Sorted by id; disconnected entries stay until they are the larger part.
        std::vector<std::shared_ptr<Entry>> m_entries;
        std::size_t m_disconnectedCount = 0;
        std::uint64_t m_lastID = 0;
    };

    // Shared with the connections (weakly), so a connection can tell that its signal is gone.
    std::shared_ptr<SlotList> m_slots = std::make_shared<SlotList>();
};

}
