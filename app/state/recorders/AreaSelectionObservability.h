#pragma once

#include "platform/log/Log.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace kestrovane {

// Traces the area-screenshot flow in the log: where each request for an area selection came from, and
// how each attempt to complete one went. Callable from any thread; nothing reaches the crash reporter.
class AreaSelectionObservability {
public:
    enum class EntrySource { menu, hotkey, ui };
    // Which event monitor saw the completing mouse-up: the application's own windows or another's.
    enum class MonitorSource { local, global };

    struct Snapshot {
        std::int64_t requestsReceived = 0;
        std::int64_t requestMenuCount = 0;
        std::int64_t requestHotkeyCount = 0;
        std::int64_t requestUICount = 0;
        std::int64_t completeAttempts = 0;
        std::int64_t completeRuns = 0;
        std::int64_t attemptsLocal = 0;
        std::int64_t attemptsGlobal = 0;
        bool operator==(const Snapshot&) const = default;
    };

    // The logger's subsystem and category.
    static constexpr std::string_view logSubsystem = Log::defaultSubsystem;
    static constexpr std::string_view logCategory = "AreaScreenshot";

    static std::string_view name(EntrySource);
    static std::string_view name(MonitorSource);

    // Counts the request and logs "request.received source=<menu|hotkey|ui>" at info level.
    void recordRequest(EntrySource);
    // Counts the attempt and logs "complete.attempt monitor=<local|global> willRun=<true|false>" at info
    // level; willRun tells whether the selection's completion runs.
    void recordCompleteAttempt(MonitorSource, bool willRun);

    // The counters as they stand, read under the lock.
    Snapshot snapshot() const;
    std::size_t requestCount(EntrySource) const;
    std::size_t completeAttemptCount() const;

private:
    // Logging happens outside it, so a slow log never holds up another thread's count.
    mutable std::mutex m_lock;
    Snapshot m_state;
};

}
