#include "app/state/recorders/AreaSelectionObservability.h"

#include "platform/log/Log.h"

#include <string>

namespace kestrovane {

namespace {

const Log& areaScreenshotLog()
{
    static const Log log { std::string(AreaSelectionObservability::logCategory), std::string(AreaSelectionObservability::logSubsystem) };
    return log;
}

}

std::string_view AreaSelectionObservability::name(EntrySource source)
{
    switch (source) {
    case EntrySource::menu:
        return "menu";
    case EntrySource::hotkey:
        return "hotkey";
    case EntrySource::ui:
        return "ui";
    }
    return "ui";
}

std::string_view AreaSelectionObservability::name(MonitorSource source)
{
    return source == MonitorSource::local ? "local" : "global";
}

void AreaSelectionObservability::recordRequest(EntrySource source)
{
    {
        std::lock_guard lock(m_lock);
        ++m_state.requestsReceived;
        switch (source) {
        case EntrySource::menu:
            ++m_state.requestMenuCount;
            break;
        case EntrySource::hotkey:
            ++m_state.requestHotkeyCount;
            break;
        case EntrySource::ui:
            ++m_state.requestUICount;
            break;
        }
    }
    areaScreenshotLog().info("request.received source=%{public}s", { publicField("source", name(source)) });
}

void AreaSelectionObservability::recordCompleteAttempt(MonitorSource monitor, bool willRun)
{
    {
        std::lock_guard lock(m_lock);
        ++m_state.completeAttempts;
        if (willRun)
            ++m_state.completeRuns;
        ++(monitor == MonitorSource::local ? m_state.attemptsLocal : m_state.attemptsGlobal);
    }
    areaScreenshotLog().info("complete.attempt monitor=%{public}s willRun=%{bool,public}d",
        { publicField("monitor", name(monitor)), publicField("willRun", willRun) });
}

AreaSelectionObservability::Snapshot AreaSelectionObservability::snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_state;
}

std::size_t AreaSelectionObservability::requestCount(EntrySource source) const
{
    const Snapshot counters = snapshot();
    switch (source) {
    case EntrySource::menu:
        return static_cast<std::size_t>(counters.requestMenuCount);
    case EntrySource::hotkey:
        return static_cast<std::size_t>(counters.requestHotkeyCount);
    case EntrySource::ui:
        return static_cast<std::size_t>(counters.requestUICount);
    }
    return 0;
}

std::size_t AreaSelectionObservability::completeAttemptCount() const
{
    return static_cast<std::size_t>(snapshot().completeAttempts);
}

}
