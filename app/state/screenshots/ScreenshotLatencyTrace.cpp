#include "app/state/screenshots/ScreenshotLatencyTrace.h"

#include "platform/exec/Clock.h"
#include "platform/uuid/Uuid.h"

#include <array>
#include <utility>

namespace kestrovane {

namespace {

constexpr std::array<std::pair<ScreenshotLatencyKind, std::string_view>, 4> rawValues { {
    { ScreenshotLatencyKind::display, "display" },
    { ScreenshotLatencyKind::window, "window" },
    { ScreenshotLatencyKind::area, "area" },
    { ScreenshotLatencyKind::interactiveArea, "interactive_area" },
} };

}

std::string_view rawValue(ScreenshotLatencyKind kind)
{
    for (const auto& [candidate, raw] : rawValues) {
        if (candidate == kind)
            return raw;
    }
    return {};
}

std::optional<ScreenshotLatencyKind> screenshotLatencyKind(std::string_view raw)
{
    for (const auto& [kind, candidate] : rawValues) {
        if (candidate == raw)
            return kind;
    }
    return std::nullopt;
}

ScreenshotLatencyTrace ScreenshotLatencyTrace::begin(ScreenshotLatencyKind kind, const Clock& clock)
{
    return { kind, Uuid::random().string().substr(0, 8), clock.continuousNow() };
}

}
