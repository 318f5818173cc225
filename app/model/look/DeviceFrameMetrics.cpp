#include "app/model/look/DeviceFrameMetrics.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Style = DeviceFrameStyle;

// The landscape metrics of a portrait phone or tablet: the opening turned a quarter.
DeviceFrameMetrics turned(const DeviceFrameMetrics& portrait)
{
    DeviceFrameMetrics landscape = portrait;
    const Rect& screen = portrait.screenRect;
    landscape.frameSize = { portrait.frameSize.height, portrait.frameSize.width };
    landscape.screenRect = { portrait.frameSize.height - (screen.y + screen.height), screen.x, screen.height, screen.width };
    return landscape;
}

DeviceFrameMetrics portraitMetrics(Size frame, Rect screen, double screenRadius, double outerRadius)
{
    return { frame, screen, screenRadius, DeviceFrameScreenCorners::all, outerRadius };
}

std::optional<DeviceFrameMetrics> windowMetrics(Size content, double titleBarHeight)
{
    if (!content.hasArea())
        return std::nullopt;
    double screenHeight = 1000 * content.height / content.width;
    return DeviceFrameMetrics { { 1000, screenHeight + titleBarHeight }, { 0, titleBarHeight, 1000, screenHeight }, 14,
        DeviceFrameScreenCorners::bottomOnly, 14 };
}

// The rectangle of `size` scaled by `scale` and centred on the rectangle's centre.
Rect centred(Size size, double scale, const Rect& rect)
{
    double width = size.width * scale;
    double height = size.height * scale;
    return { rect.midX() - width / 2, rect.midY() - height / 2, width, height };
}

}

bool isBrowser(DeviceFrameStyle style)
{
    return style == Style::browserLight || style == Style::browserDark;
}

bool isWindowFrame(DeviceFrameStyle style)
{
    return isBrowser(style) || style == Style::desktopLight || style == Style::desktopDark;
}

bool isDarkVariant(DeviceFrameStyle style)
{
    return style == Style::browserDark || style == Style::desktopDark;
}

RGBAColor letterboxColor(DeviceFrameStyle style)
{
    switch (style) {
    case Style::browserLight:
    case Style::desktopLight:
        return { 1, 1, 1, 1 };
    case Style::browserDark:
    case Style::desktopDark:
        return { 0.12, 0.12, 0.13, 1 };
    default:
        return { 0, 0, 0, 1 };
    }
}

DeviceFrameOrientation resolvedOrientation(DeviceFrameOrientation orientation, DeviceFrameStyle style, Size content)
{
    if (orientation != DeviceFrameOrientation::automatic)
        return orientation;
    bool tablet = style == Style::iPad || style == Style::iPadFlat;
    return tablet && content.width >= content.height ? DeviceFrameOrientation::landscape : DeviceFrameOrientation::portrait;
}

std::optional<DeviceFrameMetrics> deviceFrameMetrics(DeviceFrameStyle style, Size content, DeviceFrameOrientation orientation)
{
    bool landscape = resolvedOrientation(orientation, style, content) == DeviceFrameOrientation::landscape;
    auto oriented = [landscape](const DeviceFrameMetrics& portrait) { return landscape ? turned(portrait) : portrait; };
    switch (style) {
    case Style::none:
        return std::nullopt;
    case Style::macBook:
    case Style::macBookFlat:
        return portraitMetrics({ 1008, 568 }, { 131, 18, 746, 487 }, 8, 12);
    case Style::iPad:
    case Style::iPadFlat:
        return oriented(portraitMetrics({ 1900, 2620 }, { 128, 128, 1644, 2364 }, 42, 140));
    case Style::iPhone:
        return oriented(portraitMetrics({ 437, 888 }, { 18, 15, 401, 858 }, 57, 70));
    case Style::iPhoneFlat:
        return oriented(portraitMetrics({ 425, 892 }, { 10.5, 8, 404, 876 }, 63, 70.7));
    case Style::browserLight:
    case Style::browserDark:
        return windowMetrics(content, 44);
    case Style::desktopLight:
    case Style::desktopDark:
        return windowMetrics(content, 26);
    }
    return std::nullopt;
}

std::optional<Size> nativeFrameSize(DeviceFrameStyle style, Size content, DeviceFrameOrientation orientation)
{
    auto metrics = deviceFrameMetrics(style, content, orientation);
    if (!metrics || !metrics->screenRect.size().hasArea())
        return std::nullopt;
    double scale = std::max(content.width / metrics->screenRect.width, content.height / metrics->screenRect.height);
    if (!std::isfinite(scale) || !(scale > 0))
        return std::nullopt;
    return Size { metrics->frameSize.width * scale, metrics->frameSize.height * scale };
}

Rect DeviceFrameLayout::contentFitRect(Size content, const Rect& rect)
{
    if (!content.hasArea() || !rect.size().hasArea())
        return rect;
    return centred(content, std::min(rect.height / content.height, rect.width / content.width), rect);
}

DeviceFrameOffsetAvailability DeviceFrameLayout::contentOffsetAvailability(DeviceFrameStyle style, Size content, DeviceFrameOrientation orientation)
{
    auto metrics = deviceFrameMetrics(style, content, orientation);
    if (!metrics)
        return {};
    const Rect& screen = metrics->screenRect;
    Rect filled = screen;
    if (content.hasArea() && screen.size().hasArea())
        filled = centred(content, std::max(screen.width / content.width, screen.height / content.height), screen);
    double tolerance = std::max(std::max(screen.width, screen.height) * 1e-9, 1e-4);
    return { filled.width - screen.width > tolerance, filled.height - screen.height > tolerance };
}

}
