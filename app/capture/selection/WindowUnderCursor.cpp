#include "app/capture/selection/WindowUnderCursor.h"

#include "platform/capture/WindowListEntry.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace kestrovane {

namespace {

constexpr const char* applicationName = "Kestrovane";

bool isPickable(const WindowListEntry& window, std::int64_t ownProcessID, const std::set<std::uint32_t>& ownWindowIDs)
{
    if (!window.number || !window.bounds || window.belongsTo(ownProcessID, ownWindowIDs))
        return false;
    if (window.ownerName == applicationName)
        return false;
    return !window.layer || *window.layer == 0;
}

}

std::optional<WindowUnderCursor> WindowUnderCursor::find(const Point& quartzPoint, const std::vector<nlohmann::json>& windowList, std::int64_t ownProcessID,
    const std::set<std::uint32_t>& ownWindowIDs)
{
    if (!quartzPoint.isFinite())
        return std::nullopt;
    for (const auto& entry : windowList) {
        auto window = WindowListEntry::read(entry);
        if (!isPickable(window, ownProcessID, ownWindowIDs) || !window.bounds->contains(quartzPoint))
            continue;
        return WindowUnderCursor { *window.number, *window.bounds, std::move(window.title), std::move(window.ownerName), window.ownerProcessID };
    }
    return std::nullopt;
}

std::optional<WindowUnderCursor> WindowUnderCursor::find(const Point& quartzPoint, double pointScale)
{
    return find(quartzPoint, WindowListEntry::onScreenWindows(pointScale), getpid());
}

}
