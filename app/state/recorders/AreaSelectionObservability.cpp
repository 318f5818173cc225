#include "app/state/recorders/AreaSelectionObservability.h"

#include "platform/log/Log.h"

#include <string>

namespace kestrovane {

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

namespace {

const Log& areaSelectionLog()
{
    static const Log log("AreaSelection");
    return log;
}

}

void AreaSelectionObservability::recordRequest(EntrySource source)
{
    const Log& log = areaSelectionLog();
    ++m_counts[static_cast<std::size_t>(source)];
    log.info("request.received source=" + std::string(name(source)), { publicField("source", name(source)) });
}

std::string_view AreaSelectionObservability::name(MonitorSource source)
{
    return source == MonitorSource::local ? "local" : "global";
}

void AreaSelectionObservability::recordCompleteAttempt(MonitorSource source, bool willRun)
{
    {
        std::lock_guard lock(m_completeAttemptsLock);
        ++m_completeAttempts;
    }
    const std::string_view run = willRun ? "true" : "false";
    areaSelectionLog().info("complete.attempt monitor=" + std::string(name(source)) + " willRun=" + std::string(run),
        { publicField("monitor", name(source)), publicField("willRun", run) });
}

std::size_t AreaSelectionObservability::completeAttemptCount() const
{
    std::lock_guard lock(m_completeAttemptsLock);
    return m_completeAttempts;
}

}
