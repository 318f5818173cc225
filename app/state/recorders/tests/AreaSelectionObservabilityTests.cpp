#include "app/state/recorders/AreaSelectionObservability.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace areaSelectionObservabilityTests {

using namespace kestrovane;
using Observability = AreaSelectionObservability;

namespace {

// Every line of the area-screenshot logger, in order.
class LoggedLines {
public:
    LoggedLines()
        : m_capture([this](const LogRecord& record) {
            if (record.category != Observability::logCategory)
                return;
            std::lock_guard lock(m_lock);
            m_records.push_back(record);
        })
    {
    }
    std::vector<LogRecord> records() const
    {
        std::lock_guard lock(m_lock);
        return m_records;
    }

private:
    mutable std::mutex m_lock;
    std::vector<LogRecord> m_records;
    ScopedLogCapture m_capture;
};

}

TEST(AreaSelectionObservabilityTests, EachCallRaisesItsCountersAndLogsOneLine)
{
    struct Case {
        const char* name;
        std::function<void(Observability&)> record;
        Observability::Snapshot counters;
        std::string line;
    };
    const std::vector<Case> cases {
        { "menu request", [](Observability& o) { o.recordRequest(Observability::EntrySource::menu); },
            { .requestsReceived = 1, .requestMenuCount = 1 }, "request.received source=menu" },
        { "hot-key request", [](Observability& o) { o.recordRequest(Observability::EntrySource::hotkey); },
            { .requestsReceived = 1, .requestHotkeyCount = 1 }, "request.received source=hotkey" },
        { "toolbar request", [](Observability& o) { o.recordRequest(Observability::EntrySource::ui); },
            { .requestsReceived = 1, .requestUICount = 1 }, "request.received source=ui" },
        { "local attempt that runs", [](Observability& o) { o.recordCompleteAttempt(Observability::MonitorSource::local, true); },
            { .completeAttempts = 1, .completeRuns = 1, .attemptsLocal = 1 }, "complete.attempt monitor=local willRun=true" },
        { "global attempt that does not run", [](Observability& o) { o.recordCompleteAttempt(Observability::MonitorSource::global, false); },
            { .completeAttempts = 1, .attemptsGlobal = 1 }, "complete.attempt monitor=global willRun=false" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        LoggedLines lines;
        Observability observability;
        entry.record(observability);
        EXPECT_EQ(observability.snapshot(), entry.counters);
        const auto records = lines.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, entry.line);
        EXPECT_EQ(records[0].subsystem, "com.kestrovane");
        EXPECT_EQ(records[0].level, LogLevel::info);
    }
}

TEST(AreaSelectionObservabilityTests, CountsFromManyThreadsEndWithExactTotals)
{
    LoggedLines lines;
    Observability observability;
    constexpr int threadCount = 6;
    constexpr int callsPerThread = 300;
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        threads.emplace_back([&observability, index] {
            for (int call = 0; call < callsPerThread; ++call) {
                observability.recordRequest(static_cast<Observability::EntrySource>(index % 3));
                observability.recordCompleteAttempt(index % 2 ? Observability::MonitorSource::global : Observability::MonitorSource::local,
                    call % 3 == 0);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const Observability::Snapshot expected {
        .requestsReceived = threadCount * callsPerThread,
        .requestMenuCount = 2 * callsPerThread,
        .requestHotkeyCount = 2 * callsPerThread,
        .requestUICount = 2 * callsPerThread,
        .completeAttempts = threadCount * callsPerThread,
        .completeRuns = threadCount * (callsPerThread / 3),
        .attemptsLocal = 3 * callsPerThread,
        .attemptsGlobal = 3 * callsPerThread,
    };
    EXPECT_EQ(observability.snapshot(), expected);
    EXPECT_EQ(lines.records().size(), std::size_t(2 * threadCount * callsPerThread));
}

}
