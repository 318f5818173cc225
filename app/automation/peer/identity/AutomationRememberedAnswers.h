#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace kestrovane {

// Answers of the peer check kept by a key that names what they were found of. An answer that holds a
// value and one that holds none (a refusal, nothing found) each live their own time of uptime; one
// inserted "in the future" (a clock that went back) goes. When full, the answer kept longest goes. The
// lock is held for single operations only; the checks themselves run outside it.
template<typename Key, typename Answer>
class AutomationRememberedAnswers {
public:
    AutomationRememberedAnswers(std::size_t capacity, std::uint64_t valueLifetimeNanoseconds, std::uint64_t noneLifetimeNanoseconds)
        : m_capacity(capacity)
        , m_valueLifetime(valueLifetimeNanoseconds)
        , m_noneLifetime(noneLifetimeNanoseconds)
    {
    }

    // The answer kept for the key; nothing when none is.
    std::optional<Answer> find(const Key& key, std::uint64_t uptimeNanoseconds)
    {
        std::lock_guard guard(m_lock);
        removeExpired(uptimeNanoseconds);
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            return std::nullopt;
        return found->second.answer;
    }

    void insert(const Key& key, Answer answer, std::uint64_t uptimeNanoseconds)
    {
        std::lock_guard guard(m_lock);
        removeExpired(uptimeNanoseconds);
        m_entries.insert_or_assign(key, Entry { .answer = std::move(answer), .insertedAtNanoseconds = uptimeNanoseconds });
        if (m_entries.size() > m_capacity) {
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                [](const auto& a, const auto& b) { return a.second.insertedAtNanoseconds < b.second.insertedAtNanoseconds; });
            m_entries.erase(oldest);
        }
    }

private:
    struct Entry {
        Answer answer;
        std::uint64_t insertedAtNanoseconds = 0;
    };

    void removeExpired(std::uint64_t now)
    {
        std::erase_if(m_entries, [this, now](const auto& item) {
            const auto inserted = item.second.insertedAtNanoseconds;
            const auto lifetime = item.second.answer ? m_valueLifetime : m_noneLifetime;
            return now < inserted || now - inserted >= lifetime;
        });
    }

    const std::size_t m_capacity;
    const std::uint64_t m_valueLifetime;
    const std::uint64_t m_noneLifetime;
    std::mutex m_lock;
    std::map<Key, Entry> m_entries;
};

}
