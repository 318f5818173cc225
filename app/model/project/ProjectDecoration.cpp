#include "app/model/project/Project.h"

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameSourceGeometry.h"
#include "app/model/look/ProjectLook.h"
#include "app/model/look/WindowScreenshotGeometry.h"

#include <algorithm>

namespace kestrovane {

ProjectLook Project::look() const
{
    ProjectLook look;
    look.canvasScale = canvasScale;
    look.canvasBackground = canvasBackground;
    look.canvasBackgroundMode = canvasBackgroundMode;
    look.canvasGradientPreset = canvasGradientPreset;
    look.canvasGradientColors = canvasGradientColors;
    look.canvasGradientAngle = canvasGradientAngle;
    look.canvasMeshGradient = canvasMeshGradient;
    look.canvasBackgroundPreset = canvasBackgroundPreset;
    look.canvasCustomBackgroundURL = canvasCustomBackgroundURL;
    look.canvasCustomBackgroundURLs = canvasCustomBackgroundURLs;
    look.canvasBackgroundBlurRadius = canvasBackgroundBlurRadius;
    look.contentShadowEnabled = contentShadowEnabled;
    look.contentShadowOpacity = contentShadowOpacity;
    look.contentShadowRadius = contentShadowRadius;
    look.contentShadowOffsetY = contentShadowOffsetY;
    look.contentCornerRadius = contentCornerRadius;
    look.contentBorderEnabled = contentBorderEnabled;
    look.contentBorderStyle = contentBorderStyle;
    look.contentBorderWidth = contentBorderWidth;
    look.contentBorderColor = contentBorderColor;
    look.deviceFrameStyle = deviceFrameStyle;
    look.deviceFrameContentFit = deviceFrameContentFit;
    look.deviceFrameOrientation = deviceFrameOrientation;
    look.deviceFrameColorway = deviceFrameColorway;
    look.deviceFrameContentOffsetX = deviceFrameContentOffsetX;
    look.deviceFrameContentOffsetY = deviceFrameContentOffsetY;
    look.deviceFrameTilt = deviceFrameTilt;
    for (const auto& [key, value] : unknownFields.rawValues) {
        if (ProjectLook::isPersistedRawKey(key))
            look.unknownRawValues.emplace(key, value);
    }
    return look;
}

void Project::setLook(const ProjectLook& look)
{
    canvasScale = look.canvasScale;
    canvasBackground = look.canvasBackground;
    canvasBackgroundMode = look.canvasBackgroundMode;
    canvasGradientPreset = look.canvasGradientPreset;
    canvasGradientColors = look.canvasGradientColors;
    canvasGradientAngle = look.canvasGradientAngle;
    canvasMeshGradient = look.canvasMeshGradient;
    canvasBackgroundPreset = look.canvasBackgroundPreset;
    canvasCustomBackgroundURL = look.canvasCustomBackgroundURL;
    canvasCustomBackgroundURLs = look.canvasCustomBackgroundURLs;
    canvasBackgroundBlurRadius = look.canvasBackgroundBlurRadius;
    contentShadowEnabled = look.contentShadowEnabled;
    contentShadowOpacity = look.contentShadowOpacity;
    contentShadowRadius = look.contentShadowRadius;
    contentShadowOffsetY = look.contentShadowOffsetY;
    contentCornerRadius = look.contentCornerRadius;
    contentBorderEnabled = look.contentBorderEnabled;
    contentBorderStyle = look.contentBorderStyle;
    contentBorderWidth = look.contentBorderWidth;
    contentBorderColor = look.contentBorderColor;
    deviceFrameStyle = look.deviceFrameStyle;
    deviceFrameContentFit = look.deviceFrameContentFit;
    deviceFrameOrientation = look.deviceFrameOrientation;
    deviceFrameColorway = look.deviceFrameColorway;
    deviceFrameContentOffsetX = look.deviceFrameContentOffsetX;
    deviceFrameContentOffsetY = look.deviceFrameContentOffsetY;
    deviceFrameTilt = look.deviceFrameTilt;
    std::erase_if(unknownFields.rawValues, [](const auto& entry) { return ProjectLook::isPersistedRawKey(entry.first); });
    for (const auto& [key, value] : look.unknownRawValues) {
        if (ProjectLook::isPersistedRawKey(key))
            unknownFields.rawValues.insert_or_assign(key, value);
    }
}

ContentBorderRecipe Project::contentBorderRecipe(double scale) const
{
    bool enabled = contentBorderEnabled && deviceFrameStyle == DeviceFrameStyle::none;
    return ContentBorderRecipe::make(contentBorderStyle, contentBorderWidth, contentBorderColor, enabled).scaled(scale);
}

bool Project::usesWindowCaptureSurfaceForDeviceFrameFill() const
{
    if (mediaKind != MediaKind::screenshot || !isWindowCapture || deviceFrameStyle == DeviceFrameStyle::none)
        return false;
    return isWindowFrame(deviceFrameStyle) || deviceFrameContentFit == DeviceFrameContentFit::fill;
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
