#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string_view>

namespace kestrovane {

// Breadcrumbs: short notes of what the application was doing (a category, a message and a JSON object
// of details), kept by the crash reporter for the next report. Components of any layer leave them here;
// the application connects the crash reporter as the sink, and decides there whether reporting is on.
using BreadcrumbSink = std::function<void(std::string_view category, std::string_view message, const nlohmann::json& data)>;

// How much a handled message matters to whoever reads the crash reports.
enum class CrashReportLevel { debug, info, warning, error, fatal };

// Handled messages: failures the application recovered from but wants counted, sent as events of their
// own rather than kept for the next report.
using HandledMessageSink = std::function<void(std::string_view message, CrashReportLevel level)>;

// Hands the breadcrumb to the connected sink; nothing is recorded while none is connected. Callable from
// any thread; the sink is called under a lock, one breadcrumb at a time.
void addBreadcrumb(std::string_view category, std::string_view message, const nlohmann::json& data);

// Hands the message to the connected message sink, as addBreadcrumb does with breadcrumbs.
void captureMessage(std::string_view message, CrashReportLevel level);

// Connects the sinks for its lifetime; an inner connection replaces both of an outer one until it
// ends, so a connection without a message sink records no handled message.
class ScopedBreadcrumbSink {
public:
    explicit ScopedBreadcrumbSink(BreadcrumbSink, HandledMessageSink = {});
    ~ScopedBreadcrumbSink();
    ScopedBreadcrumbSink(const ScopedBreadcrumbSink&) = delete;
    ScopedBreadcrumbSink& operator=(const ScopedBreadcrumbSink&) = delete;

private:
    BreadcrumbSink m_previous;
    HandledMessageSink m_previousMessageSink;
};

}
