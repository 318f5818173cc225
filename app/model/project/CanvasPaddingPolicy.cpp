#include "app/model/project/CanvasPaddingPolicy.h"

#include "app/model/project/Project.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double borderOutwardExtent(const Project& project)
{
    return ContentBorderRecipe::make(project.contentBorderStyle, project.contentBorderWidth, project.contentBorderColor,
        project.contentBorderEnabled)
        .outwardExtent;
}

bool hasVisibleShadow(const Project& project)
{
    return project.contentShadowEnabled && project.contentShadowOpacity > 0 && project.contentShadowRadius > 0;
}

double shadowPad(const Project& project)
{
    return std::min(project.contentShadowRadius, 60.0) * 1.5 + std::fabs(std::clamp(project.contentShadowOffsetY, -40.0, 40.0));
}

}

bool Project::hasActiveFrame() const
{
    return deviceFrameStyle != DeviceFrameStyle::none || borderOutwardExtent(*this) > 0;
}

bool Project::hasVisibleCanvasDecoration() const
{
    return hasActiveFrame() || hasVisibleShadow(*this);
}

double CanvasPaddingPolicy::decorationSafeCanvasScale(const Project& project)
{
    double pad = 0;
    if (project.deviceFrameStyle != DeviceFrameStyle::none) {
        if (!hasVisibleShadow(project))
            return 1.0;
        pad = shadowPad(project);
    } else {
        pad = borderOutwardExtent(project);
        if (hasVisibleShadow(project))
            pad += shadowPad(project);
    }
    if (pad > 0)
        return std::max(0.5, 1 / (1 + 2 * pad / 300));
    return 1.0;
}

double CanvasPaddingPolicy::maximumCanvasScale(const Project& project)
{
    return project.deviceFrameStyle != DeviceFrameStyle::none || borderOutwardExtent(project) > 0 ? 0.99 : 1.0;
}

bool Project::ensureFramePadding(CanvasPaddingPolicy::RevealTrigger trigger)
{
    using Trigger = CanvasPaddingPolicy::RevealTrigger;
    bool qualifies = trigger == Trigger::frame ? hasActiveFrame() : hasVisibleCanvasDecoration();
    if (!qualifies || canvasScale < 0.999)
        return false;
    canvasScale = std::min(CanvasPaddingPolicy::decorationSafeCanvasScale(*this), 0.92);
    return true;
}

}
