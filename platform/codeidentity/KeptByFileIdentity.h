#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

// What was read of a few files, kept by a key naming each file's identity (FileContentIdentity and what
// else the reading depended on), so a check that reads the same unchanged file on every call takes what
// it found before. A file rewritten in place or replaced has another key and is read again. The oldest
// goes once there are more than the capacity; any thread may ask.
template <typename Key, typename Value, std::size_t capacity>
class KeptByFileIdentity {
public:
    std::optional<Value> find(const Key& key) const
    {
        std::lock_guard guard(m_lock);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) { return entry.first == key; });
        return found == m_entries.end() ? std::nullopt : std::optional<Value>(found->second);
    }

    void keep(Key key, Value value)
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_entries, [&](const auto& entry) { return entry.first == key; });
        if (m_entries.size() == capacity)
            m_entries.erase(m_entries.begin());
        m_entries.emplace_back(std::move(key), std::move(value));
    }

private:
    mutable std::mutex m_lock;
    // The oldest first.
    std::vector<std::pair<Key, Value>> m_entries;
};

}
