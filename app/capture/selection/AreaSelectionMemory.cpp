#include "app/capture/selection/AreaSelectionMemory.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

using Memory = AreaSelectionMemory;
using Screen = ScreenCoordinateHelpers::Screen;

std::optional<double> finiteValue(const DefaultsReading& defaults, const char* key)
{
    const auto value = defaults.doubleValue(key);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

std::optional<Rect> rememberedRect(const DefaultsReading& defaults)
{
    const auto x = finiteValue(defaults, Memory::minXKey);
    const auto y = finiteValue(defaults, Memory::minYKey);
    const auto width = finiteValue(defaults, Memory::widthKey);
    const auto height = finiteValue(defaults, Memory::heightKey);
    if (!x || !y || !width || !height)
        return std::nullopt;
    const Rect rect = Rect { *x, *y, *width, *height }.standardized();
    if (rect.width < Memory::smallestRememberedSide || rect.height < Memory::smallestRememberedSide)
        return std::nullopt;
    return rect;
}

std::optional<Screen> rememberedScreen(const DefaultsReading& defaults, const std::vector<Screen>& screens)
{
    const auto displayID = defaults.integerValue(Memory::displayIDKey);
    if (!displayID || *displayID < 0 || *displayID > std::numeric_limits<ScreenCoordinateHelpers::DisplayID>::max())
        return std::nullopt;
    return ScreenCoordinateHelpers::screen(static_cast<ScreenCoordinateHelpers::DisplayID>(*displayID), screens);
}

// Moved back inside the bounds with its size limited to theirs.
Rect clamped(const Rect& area, const Rect& bounds)
{
    const double width = std::min(bounds.width, std::max(Memory::smallestRememberedSide, area.width));
    const double height = std::min(bounds.height, std::max(Memory::smallestRememberedSide, area.height));
    const double x = std::min(std::max(area.minX(), bounds.minX()), bounds.maxX() - width);
    const double y = std::min(std::max(area.minY(), bounds.minY()), bounds.maxY() - height);
    return { x, y, width, height };
}

std::optional<Memory::Selection> restoredSelection(const std::optional<Screen>& preferredScreen, const DefaultsReading& defaults,
    const std::vector<Screen>& screens)
{
    const auto rect = rememberedRect(defaults);
    if (!rect)
        return std::nullopt;
    // The centre's screen falls back to the main screen and then the first, so the preferred screen
    // only counts when the desktop lists none.
    auto screen = rememberedScreen(defaults, screens);
    if (!screen)
        screen = ScreenCoordinateHelpers::screenContaining({ rect->midX(), rect->midY() }, screens);
    if (!screen)
        screen = preferredScreen;
    if (!screen)
        return std::nullopt;
    return Memory::Selection { clamped(*rect, screen->frame.standardized()), *screen };
}

}

std::optional<AreaSelectionMemory::Selection> AreaSelectionMemory::initialSelection(const std::optional<Screen>& preferredScreen,
    const DefaultsReading& defaults, const std::vector<Screen>& screens)
{
    if (auto restored = restoredSelection(preferredScreen, defaults, screens))
        return restored;
    const auto screen = preferredScreen ? preferredScreen : ScreenCoordinateHelpers::mainScreen(screens);
    if (!screen)
        return std::nullopt;
    return Selection { defaultRect(screen->frame), *screen };
}

void AreaSelectionMemory::save(const Rect& rect, const std::optional<Screen>& screen, UserDefaults& defaults)
{
    const Rect area = rect.standardized();
    if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) || !std::isfinite(area.height))
        return;
    if (area.width < smallestRememberedSide || area.height < smallestRememberedSide)
        return;
    defaults.set(minXKey, area.minX());
    defaults.set(minYKey, area.minY());
    defaults.set(widthKey, area.width);
    defaults.set(heightKey, area.height);
    if (const auto displayID = ScreenCoordinateHelpers::displayID(screen))
        defaults.set(displayIDKey, static_cast<std::int64_t>(*displayID));
}

Rect AreaSelectionMemory::defaultRect(const Rect& screenFrame)
{
    const Rect frame = screenFrame.standardized();
    const double horizontalInset = std::min(0.08 * frame.width, 120.0);
    const double verticalInset = std::min(0.08 * frame.height, 100.0);
    const double width = std::min(frame.width - 2 * horizontalInset, std::max(520.0, 0.62 * frame.width));
    const double height = std::min(frame.height - 2 * verticalInset, std::max(360.0, 0.56 * frame.height));
    return { frame.midX() - width / 2, frame.midY() - height / 2, width, height };
}

}
