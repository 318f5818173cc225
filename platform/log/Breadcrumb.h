#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string_view>

namespace kestrovane {

// Breadcrumbs: short notes of what the application was doing (a category, a message and a JSON object
// of details), kept by the crash reporter for the next report. Components of any layer leave them here;
// the application connects the crash reporter as the sink, and decides there whether reporting is on.
using BreadcrumbSink = std::function<void(std::string_view category, std::string_view message, const nlohmann::json& data)>;

// Hands the breadcrumb to the connected sink; nothing is recorded while none is connected. Callable from
// any thread; the sink is called under a lock, one breadcrumb at a time.
void addBreadcrumb(std::string_view category, std::string_view message, const nlohmann::json& data);

// Connects a sink for its lifetime; an inner connection replaces an outer one until it ends.
class ScopedBreadcrumbSink {
public:
    explicit ScopedBreadcrumbSink(BreadcrumbSink);
    ~ScopedBreadcrumbSink();
    ScopedBreadcrumbSink(const ScopedBreadcrumbSink&) = delete;
    ScopedBreadcrumbSink& operator=(const ScopedBreadcrumbSink&) = delete;

private:
    BreadcrumbSink m_previous;
};

}
