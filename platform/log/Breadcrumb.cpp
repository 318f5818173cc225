#include "platform/log/Breadcrumb.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <utility>

namespace kestrovane {

namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

BreadcrumbSink& connectedSink()
{
    static BreadcrumbSink sink;
    return sink;
}

}

void addBreadcrumb(std::string_view category, std::string_view message, const nlohmann::json& data)
{
    std::lock_guard lock(sinkMutex());
    if (connectedSink())
        connectedSink()(category, message, data);
}

ScopedBreadcrumbSink::ScopedBreadcrumbSink(BreadcrumbSink sink)
{
    std::lock_guard lock(sinkMutex());
    m_previous = std::exchange(connectedSink(), std::move(sink));
}

ScopedBreadcrumbSink::~ScopedBreadcrumbSink()
{
    std::lock_guard lock(sinkMutex());
    connectedSink() = std::move(m_previous);
}

}
