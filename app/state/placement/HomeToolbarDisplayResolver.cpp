#include "app/state/placement/HomeToolbarDisplayResolver.h"

#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/WindowSystem.h"
#include "platform/capture/WindowListEntry.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace kestrovane::HomeToolbarDisplayResolver {

namespace {

bool contains(const Rect& frame, double x, double y)
{
    return x >= frame.minX() && x < frame.maxX() && y >= frame.minY() && y < frame.maxY();
}

// Whether the entry is a window of that process the user can see, in the ordinary layer; its screen
// is checked apart.
bool isQualifyingWindow(const nlohmann::json& entry, std::int32_t processID, const std::optional<Rect>& bounds)
{
    const WindowListEntry read = WindowListEntry::read(entry);
    if (read.ownerProcessID != processID)
        return false;
    // A layer that cannot be read counts as the ordinary one.
    if (read.layer.value_or(0) != 0)
        return false;
    if (!bounds || !(bounds->width > 0) || !(bounds->height > 0))
        return false;
    return !read.alpha || *read.alpha > 0;
}

}

std::optional<DisplayScreen> ownScreen(const AppWindow& window)
{
    return window.screen();
}

std::optional<DisplayScreen> screen(const HomeToolbarDisplayIntent& intent, const std::shared_ptr<AppWindow>& fallbackWindow, const WindowSystem& windows,
    const WindowScreen& windowScreen)
{
    using Kind = HomeToolbarDisplayIntent::Kind;
    auto fallbackWindowScreen = [&]() -> std::optional<DisplayScreen> { return fallbackWindow ? windowScreen(*fallbackWindow) : std::nullopt; };
    auto pointerScreen = [&] { return windows.mouseScreen(); };
    auto first = [](std::initializer_list<std::function<std::optional<DisplayScreen>()>> candidates) -> std::optional<DisplayScreen> {
        for (const auto& candidate : candidates) {
            if (auto found = candidate())
                return found;
        }
        return std::nullopt;
    };
    std::optional<DisplayScreen> chosen;
    switch (intent.kind) {
    case Kind::current:
        chosen = first({ fallbackWindowScreen, pointerScreen });
        break;
    case Kind::mouse:
        chosen = first({ pointerScreen, fallbackWindowScreen });
        break;
    case Kind::activeApplication:
        chosen = first({ [&] { return activeApplicationWindowScreen(windows); }, pointerScreen, fallbackWindowScreen });
        break;
    case Kind::window: {
        const auto window = intent.window.lock();
        auto namedWindowScreen = [&]() -> std::optional<DisplayScreen> { return window ? windowScreen(*window) : std::nullopt; };
        chosen = first({ namedWindowScreen, fallbackWindowScreen, pointerScreen });
        break;
    }
    case Kind::display: {
        auto namedDisplay = [&]() -> std::optional<DisplayScreen> { return intent.displayID ? windows.screen(*intent.displayID) : std::nullopt; };
        chosen = first({ namedDisplay, fallbackWindowScreen, pointerScreen });
        break;
    }
    }
    return chosen ? chosen : fallbackScreen(windows.mainScreen(), windows.screens());
}

std::optional<DisplayScreen> activeApplicationWindowScreen(const WindowSystem& windows)
{
    const auto frontmost = windows.frontmostApplicationPid();
    // The toolbar never follows the application itself.
    if (!frontmost || *frontmost == static_cast<std::int32_t>(::getpid()))
        return std::nullopt;
    const auto screens = windows.screens();
    for (const auto& entry : windows.onScreenWindowList()) {
        const auto bounds = windowFrame(entry);
        if (!isQualifyingWindow(entry, *frontmost, bounds))
            continue;
        if (auto found = screenForWindowListFrame(*bounds, screens))
            return found;
    }
    return std::nullopt;
}

std::optional<DisplayScreen> fallbackScreen(const std::optional<DisplayScreen>& mainScreen, const std::vector<DisplayScreen>& screens)
{
    if (mainScreen)
        return mainScreen;
    if (screens.empty())
        return std::nullopt;
    return screens.front();
}

std::optional<DisplayScreen> screen(const std::optional<DisplayScreen>& windowScreen, const std::optional<DisplayScreen>& mouseScreen,
    const std::optional<DisplayScreen>& fallbackScreen)
{
    if (windowScreen)
        return windowScreen;
    if (mouseScreen)
        return mouseScreen;
    return fallbackScreen;
}

Rect displayBounds(const DisplayScreen& screen, const std::vector<DisplayScreen>& screens)
{
    const Rect frame = screen.frame.standardized();
    const Rect primary = screens.empty() ? frame : screens.front().frame.standardized();
    return { frame.minX() - primary.minX(), primary.maxY() - frame.maxY(), frame.width, frame.height };
}

std::optional<DisplayScreen> screenForWindowListFrame(const Rect& bounds, const std::vector<DisplayScreen>& screens)
{
    const DisplayScreen* best = nullptr;
    double bestArea = 0;
    for (const auto& candidate : screens) {
        if (!candidate.displayID)
            continue;
        const Rect shared = displayBounds(candidate, screens).intersection(bounds);
        if (shared.isNull() || shared.isEmpty())
            continue;
        const double area = shared.width * shared.height;
        if (!best || area > bestArea) {
            best = &candidate;
            bestArea = area;
        }
    }
    if (best)
        return *best;
    const double centreX = bounds.midX();
    const double centreY = bounds.midY();
    for (const auto& candidate : screens) {
        if (candidate.displayID && contains(displayBounds(candidate, screens), centreX, centreY))
            return candidate;
    }
    return std::nullopt;
}

std::optional<Rect> windowFrame(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    const auto found = entry.find("bounds");
    if (found == entry.end() || !found->is_object())
        return std::nullopt;
    auto component = [&](const char* key) {
        const auto value = found->find(key);
        return cgFloatValue(value == found->end() ? nullptr : &*value);
    };
    const auto x = component("X");
    const auto y = component("Y");
    const auto width = component("Width");
    const auto height = component("Height");
    if (!x || !y || !width || !height)
        return std::nullopt;
    const Rect frame = Rect { *x, *y, *width, *height }.standardized();
    if (!HomeToolbarPlacement::isFinite(frame) || frame.isNull() || frame.isEmpty())
        return std::nullopt;
    return frame;
}

std::optional<double> cgFloatValue(const nlohmann::json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_float())
        return value->get<double>();
    if (value->is_number_unsigned())
        return static_cast<double>(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return static_cast<double>(value->get<std::int64_t>());
    return std::nullopt;
}

}
