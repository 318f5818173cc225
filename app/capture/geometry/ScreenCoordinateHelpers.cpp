#include "app/capture/geometry/ScreenCoordinateHelpers.h"

#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Screen = ScreenCoordinateHelpers::Screen;

double atLeastOne(double scale)
{
    return scale >= 1 && std::isfinite(scale) ? scale : 1;
}

std::string screencaptureCoordinate(double value)
{
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) < 0.001 && std::fabs(nearest) < 1e15)
        return trimmedFixedPointText(nearest, 0);
    return trimmedFixedPointText(value, 2);
}

}

std::vector<Screen> ScreenCoordinateHelpers::screens(const std::vector<X11Monitor>& monitors, double backingScaleFactor)
{
    // The candidates carry both frames, flipped against the primary monitor, in the listing's order.
    const auto candidates = CursorReferenceDisplayResolver::candidates(monitors);
    std::vector<Screen> list;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const auto& candidate = candidates[index];
        list.push_back({ candidate.displayID, candidate.cocoaFrame, candidate.quartzFrame, atLeastOne(backingScaleFactor), monitors[index].primary });
    }
    return list;
}

std::vector<Screen> ScreenCoordinateHelpers::currentScreens(double backingScaleFactor)
{
    return screens(X11MonitorList::read(), backingScaleFactor);
}

std::vector<CursorReferenceDisplayCandidate> ScreenCoordinateHelpers::cursorReferenceCandidates(const std::vector<Screen>& screens)
{
    std::vector<CursorReferenceDisplayCandidate> candidates;
    for (const auto& screen : screens)
        candidates.push_back({ screen.displayID, screen.frame, screen.displayBounds, screen.frame.standardized().height });
    return candidates;
}

double ScreenCoordinateHelpers::primaryScreenHeight(const std::vector<Screen>& screens)
{
    const auto primary = mainScreen(screens);
    return primary ? primary->frame.standardized().height : 0;
}

Rect ScreenCoordinateHelpers::mainScreenFrameInGlobalNS(const std::vector<Screen>& screens)
{
    // The main display's screen is the system's main screen here: both are the primary output.
    if (const auto main = mainScreen(screens))
        return main->frame;
    return desktopFrameInGlobalNS(screens);
}

Rect ScreenCoordinateHelpers::desktopFrameInGlobalNS(const std::vector<Screen>& screens)
{
    Rect desktop = Rect::null();
    for (const auto& screen : screens)
        desktop = desktop.united(screen.frame);
    if (!desktop.isEmpty())
        return desktop;
    const auto main = mainScreen(screens);
    return main ? main->frame : Rect {};
}

std::optional<Screen> ScreenCoordinateHelpers::mainScreen(const std::vector<Screen>& screens)
{
    auto main = std::find_if(screens.begin(), screens.end(), [](const Screen& screen) { return screen.isMain; });
    if (main != screens.end())
        return *main;
    return screens.empty() ? std::nullopt : std::optional(screens.front());
}

std::optional<ScreenCoordinateHelpers::DisplayID> ScreenCoordinateHelpers::displayID(const std::optional<Screen>& screen)
{
    return screen ? std::optional(screen->displayID) : std::nullopt;
}

std::optional<Screen> ScreenCoordinateHelpers::screenContaining(const Point& point, const std::vector<Screen>& screens)
{
    auto found = std::find_if(screens.begin(), screens.end(), [&](const Screen& screen) {
        // Frames hold their minimum edges and not their maximum ones, so that a point on the seam of
        // two screens belongs to exactly one.
        return screen.frame.contains(point);
    });
    return found != screens.end() ? std::optional(*found) : mainScreen(screens);
}

std::optional<Screen> ScreenCoordinateHelpers::screen(DisplayID displayID, const std::vector<Screen>& screens)
{
    auto found = std::find_if(screens.begin(), screens.end(), [&](const Screen& screen) { return screen.displayID == displayID; });
    return found != screens.end() ? std::optional(*found) : std::nullopt;
}

std::optional<Screen> ScreenCoordinateHelpers::screenForSelectionRect(const Rect& rect, std::optional<DisplayID> preferredDisplayID,
    const std::vector<Screen>& screens)
{
    const Rect standardized = rect.standardized();
    const Screen* best = nullptr;
    double bestArea = 0;
    std::optional<double> preferredArea;
    for (const auto& screen : screens) {
        const double area = CursorReferenceDisplayResolver::overlapArea(standardized, screen.frame);
        if (!best || area > bestArea) {
            best = &screen;
            bestArea = area;
        }
        if (preferredDisplayID == screen.displayID && !preferredArea)
            preferredArea = area;
    }
    if (bestArea > 0) {
        if (preferredArea == bestArea)
            return screen(*preferredDisplayID, screens);
        return *best;
    }
    return screenContaining({ standardized.midX(), standardized.midY() }, screens);
}

Rect ScreenCoordinateHelpers::pixelAlignedRect(const Rect& rect, double scale)
{
    const Rect standardized = rect.standardized();
    if (!std::isfinite(scale) || !(scale > 0))
        return standardized;
    const double left = std::floor(standardized.minX() * scale) / scale;
    const double top = std::floor(standardized.minY() * scale) / scale;
    const double right = std::ceil(standardized.maxX() * scale) / scale;
    const double bottom = std::ceil(standardized.maxY() * scale) / scale;
    return { left, top, right - left, bottom - top };
}

std::optional<ScreenCoordinateHelpers::ResolvedAreaCaptureRect> ScreenCoordinateHelpers::resolvedAreaCaptureRect(const Rect& rect,
    std::optional<DisplayID> preferredDisplayID, const std::vector<Screen>& screens)
{
    const Rect standardized = rect.standardized();
    const auto screen = screenForSelectionRect(standardized, preferredDisplayID, screens);
    const auto displayID = ScreenCoordinateHelpers::displayID(screen);
    if (!screen || !displayID)
        return std::nullopt;
    const Rect aligned = pixelAlignedRect(standardized, atLeastOne(screen->backingScaleFactor));
    const Rect& frame = screen->frame;
    const Rect local { aligned.minX() - frame.minX(), frame.maxY() - aligned.maxY(), aligned.width, aligned.height };
    const Rect quartz = local.offsetBy(screen->displayBounds.minX(), screen->displayBounds.minY());
    return ResolvedAreaCaptureRect { *screen, *displayID, { aligned, local, quartz } };
}

std::optional<std::string> ScreenCoordinateHelpers::screencaptureRectArgument(const Rect& quartzRect)
{
    if (!std::isfinite(quartzRect.x) || !std::isfinite(quartzRect.y) || !std::isfinite(quartzRect.width) || !std::isfinite(quartzRect.height))
        return std::nullopt;
    const Rect standardized = quartzRect.standardized();
    return screencaptureCoordinate(standardized.minX()) + "," + screencaptureCoordinate(standardized.minY()) + ","
        + screencaptureCoordinate(standardized.width) + "," + screencaptureCoordinate(standardized.height);
}

}
