#include "app/capture/geometry/WindowCaptureGeometry.h"

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "platform/text/FixedPointText.h"

#include <cmath>

namespace kestrovane {

namespace {

// Whole numbers as integers, anything else with two decimals, so "200x200" reads naturally and 28.5
// is not rounded into a height that would have passed.
std::string numberText(double value)
{
    const double integer = std::round(value);
    if (std::fabs(value - integer) < 0.01 && std::fabs(integer) < 1e15)
        return std::to_string(static_cast<long long>(integer));
    return fixedPointText(value, 2);
}

bool isUsable(const Rect& rect)
{
    return !rect.isNull() && !rect.isInfinite() && std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width)
        && std::isfinite(rect.height) && rect.width > 0 && rect.height > 0;
}

Rect requestedRect(const WindowCaptureCrop& crop, const Rect& window)
{
    if (crop.kind == WindowCaptureCrop::Kind::excludeTitleBar) {
        if (!(window.height >= WindowCaptureGeometry::minimumWindowHeightBelowTitleBar))
            throw WindowCaptureGeometry::Failure::windowShorterThanTitleBar(window.height);
        return { window.minX(), window.minY() + WindowCaptureGeometry::titleBarHeight, window.width,
            window.height - WindowCaptureGeometry::titleBarHeight };
    }
    const Rect area = crop.area.standardized();
    if (!isUsable(area))
        throw WindowCaptureGeometry::Failure::unusableRect();
    constexpr double tolerance = WindowCaptureGeometry::windowEdgeTolerance;
    const bool inside = area.minX() >= window.minX() - tolerance && area.minY() >= window.minY() - tolerance
        && area.maxX() <= window.maxX() + tolerance && area.maxY() <= window.maxY() + tolerance;
    if (!inside)
        throw WindowCaptureGeometry::Failure::rectOutsideWindow(area, window.size());
    return area;
}

}

WindowCaptureGeometry::Failure::Failure(Kind kind, std::string message, Rect requested, Size windowSize, double windowHeight)
    : Error("WindowCaptureGeometry.Failure." + std::to_string(static_cast<int>(kind)), std::move(message))
    , m_kind(kind)
    , m_requested(requested)
    , m_windowSize(windowSize)
    , m_windowHeight(windowHeight)
{
}

WindowCaptureGeometry::Failure WindowCaptureGeometry::Failure::rectOutsideWindow(const Rect& requested, const Size& windowSize)
{
    return Failure(Kind::rectOutsideWindow,
        "windowArea must lie inside the window's frame from list_capture_targets (record targets): the window is " + numberText(windowSize.width)
            + "x" + numberText(windowSize.height) + " points and the requested rect is x=" + numberText(requested.minX())
            + " y=" + numberText(requested.minY()) + " w=" + numberText(requested.width) + " h=" + numberText(requested.height),
        requested, windowSize);
}

WindowCaptureGeometry::Failure WindowCaptureGeometry::Failure::windowShorterThanTitleBar(double windowHeight)
{
    return Failure(Kind::windowShorterThanTitleBar,
        "excludeTitleBar needs a window taller than the " + numberText(titleBarHeight) + "-point title bar; this window is "
            + numberText(windowHeight) + " points tall",
        {}, {}, windowHeight);
}

WindowCaptureGeometry::Failure WindowCaptureGeometry::Failure::unusableRect()
{
    return Failure(Kind::unusableRect, "windowArea must be a finite rect with width and height greater than 0");
}

WindowCaptureGeometry::Failure WindowCaptureGeometry::Failure::windowSizeUnavailable()
{
    return Failure(Kind::windowSizeUnavailable, "the window's size could not be measured, so a window crop cannot be applied");
}

Rect WindowCaptureGeometry::sourceRect(const WindowCaptureCrop& crop, const Size& windowSize, double pixelScale)
{
    const Rect window = Rect { 0, 0, windowSize.width, windowSize.height }.standardized();
    if (!std::isfinite(window.width) || !std::isfinite(window.height) || !(window.width >= 1) || !(window.height >= 1))
        throw Failure::windowSizeUnavailable();
    const Rect requested = requestedRect(crop, window);
    const Rect visible = requested.intersection(window);
    if (!isUsable(visible))
        throw Failure::rectOutsideWindow(requested, window.size());
    const double scale = std::isfinite(pixelScale) && pixelScale > 0 ? pixelScale : 1;
    const Rect aligned = ScreenCoordinateHelpers::pixelAlignedRect(visible, scale)
                             .intersection(ScreenCoordinateHelpers::pixelAlignedRect(window, scale));
    if (!isUsable(aligned))
        throw Failure::rectOutsideWindow(requested, window.size());
    return aligned;
}

}
