#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string_view>

namespace kestrovane {

// Counts the requests for an area selection by where they came from, and the attempts to complete
// one, and logs each.
class AreaSelectionObservability {
public:
    enum class EntrySource { menu, hotkey, ui };
    // Which event monitor saw the completing key or click: the application's own or the global one.
    enum class MonitorSource { local, global };

    static std::string_view name(EntrySource);

    // Logs "request.received source=<name>" in the category "AreaSelection".
    void recordRequest(EntrySource);
    std::size_t requestCount(EntrySource source) const { return m_counts[static_cast<std::size_t>(source)]; }

    static std::string_view name(MonitorSource);
    // Counts the attempt, from any thread, and logs "complete.attempt monitor=<local|global>
    // willRun=<true|false>" at info level; willRun tells whether a drag was under way.
    void recordCompleteAttempt(MonitorSource, bool willRun);
    std::size_t completeAttemptCount() const;

private:
    std::array<std::size_t, 3> m_counts {};
    mutable std::mutex m_completeAttemptsLock;
    std::size_t m_completeAttempts = 0;
};

}
