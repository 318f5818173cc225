#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace kestrovane {

// A short-lived memory that a costly static check passed for a key of file identities. An entry lives
// 300 s of uptime; one inserted "in the future" (a clock that went back) is dropped. When full, the
// entry inserted longest ago (smallest sequence) goes. The lock is held for single operations only;
// the checks themselves run outside it.
template<typename Key, std::size_t limit>
class AutomationVerificationCache {
public:
    static constexpr std::uint64_t lifetimeNanoseconds = 300'000'000'000ull;
    static constexpr std::size_t capacity = limit;

    static AutomationVerificationCache& shared()
    {
        static AutomationVerificationCache cache;
        return cache;
    }

    bool contains(const Key& key, std::uint64_t nowNanoseconds)
    {
        std::lock_guard guard(m_lock);
        removeExpired(nowNanoseconds);
        return m_entries.contains(key);
    }

    void insert(const Key& key, std::uint64_t nowNanoseconds)
    {
        std::lock_guard guard(m_lock);
        removeExpired(nowNanoseconds);
        m_entries[key] = Entry { .insertedAtNanoseconds = nowNanoseconds, .sequence = ++m_nextSequence };
        if (m_entries.size() > limit) {
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                [](const auto& a, const auto& b) { return a.second.sequence < b.second.sequence; });
            m_entries.erase(oldest);
        }
    }

private:
    struct Entry {
        std::uint64_t insertedAtNanoseconds = 0;
        std::uint64_t sequence = 0;
    };

    void removeExpired(std::uint64_t now)
    {
        std::erase_if(m_entries, [now](const auto& item) {
            const auto inserted = item.second.insertedAtNanoseconds;
            return now < inserted || now - inserted >= lifetimeNanoseconds;
        });
    }

    std::mutex m_lock;
    std::unordered_map<Key, Entry> m_entries;
    std::uint64_t m_nextSequence = 0;
};

}
