#include "app/model/project/Project.h"

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameSourceGeometry.h"
#include "app/model/look/WindowScreenshotGeometry.h"

namespace kestrovane {

ContentBorderRecipe Project::contentBorderRecipe(double scale) const
{
    bool enabled = look.contentBorderEnabled && look.deviceFrameStyle == DeviceFrameStyle::none;
    return ContentBorderRecipe::make(look.contentBorderStyle, look.contentBorderWidth, look.contentBorderColor, enabled).scaled(scale);
}

bool Project::usesWindowCaptureSurfaceForDeviceFrameFill() const
{
    if (mediaKind != MediaKind::screenshot || !isWindowCapture || look.deviceFrameStyle == DeviceFrameStyle::none)
        return false;
    return isWindowFrame(look.deviceFrameStyle) || look.deviceFrameContentFit == DeviceFrameContentFit::fill;
}

Size Project::deviceFrameLayoutSourceSize(Size fullSourceSize) const
{
    if (!usesWindowCaptureSurfaceForDeviceFrameFill() || !windowCaptureSurface.isResolved || !windowCaptureSurface.rect)
        return fullSourceSize;
    const CodableRect& stored = *windowCaptureSurface.rect;
    auto visible = DeviceFrameSourceGeometry::sanitized(
        WindowScreenshotGeometry::sanitizedSurfaceRect(Rect { stored.x, stored.y, stored.width, stored.height }));
    if (!visible)
        return fullSourceSize;
    return { fullSourceSize.width * visible->width, fullSourceSize.height * visible->height };
}

}
