#include "platform/log/Breadcrumb.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <utility>

namespace kestrovane {

namespace {

std::mutex& breadcrumbSinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

BreadcrumbSink& connectedSink()
{
    static BreadcrumbSink sink;
    return sink;
}

HandledMessageSink& connectedMessageSink()
{
    static HandledMessageSink sink;
    return sink;
}

}

void addBreadcrumb(std::string_view category, std::string_view message, const nlohmann::json& data)
{
    std::lock_guard lock(breadcrumbSinkMutex());
    if (connectedSink())
        connectedSink()(category, message, data);
}

void captureMessage(std::string_view message, CrashReportLevel level)
{
    std::lock_guard lock(breadcrumbSinkMutex());
    if (connectedMessageSink())
        connectedMessageSink()(message, level);
}

ScopedBreadcrumbSink::ScopedBreadcrumbSink(BreadcrumbSink sink, HandledMessageSink messageSink)
{
    std::lock_guard lock(breadcrumbSinkMutex());
    m_previous = std::exchange(connectedSink(), std::move(sink));
    m_previousMessageSink = std::exchange(connectedMessageSink(), std::move(messageSink));
}

ScopedBreadcrumbSink::~ScopedBreadcrumbSink()
{
    std::lock_guard lock(breadcrumbSinkMutex());
    connectedSink() = std::move(m_previous);
    connectedMessageSink() = std::move(m_previousMessageSink);
}

}
