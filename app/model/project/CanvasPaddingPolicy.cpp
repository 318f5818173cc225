#include "app/model/project/CanvasPaddingPolicy.h"

#include "app/model/project/Project.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double borderOutwardExtent(const ProjectLook& look)
{
    return ContentBorderRecipe::make(look.contentBorderStyle, look.contentBorderWidth, look.contentBorderColor, look.contentBorderEnabled)
        .outwardExtent;
}

bool hasVisibleShadow(const ProjectLook& look)
{
    return look.contentShadowEnabled && look.contentShadowOpacity > 0 && look.contentShadowRadius > 0;
}

double shadowPad(const ProjectLook& look)
{
    return std::min(look.contentShadowRadius, 60.0) * 1.5 + std::fabs(std::clamp(look.contentShadowOffsetY, -40.0, 40.0));
}

}

bool Project::hasActiveFrame() const
{
    return look.deviceFrameStyle != DeviceFrameStyle::none || borderOutwardExtent(look) > 0;
}

bool Project::hasVisibleCanvasDecoration() const
{
    return hasActiveFrame() || hasVisibleShadow(look);
}

double CanvasPaddingPolicy::decorationSafeCanvasScale(const Project& project)
{
    const ProjectLook& look = project.look;
    double pad = 0;
    if (look.deviceFrameStyle != DeviceFrameStyle::none) {
        if (!hasVisibleShadow(look))
            return 1.0;
        pad = shadowPad(look);
    } else {
        pad = borderOutwardExtent(look);
        if (hasVisibleShadow(look))
            pad += shadowPad(look);
    }
    if (pad > 0)
        return std::max(0.5, 1 / (1 + 2 * pad / 300));
    return 1.0;
}

double CanvasPaddingPolicy::maximumCanvasScale(const Project& project)
{
    return project.look.deviceFrameStyle != DeviceFrameStyle::none || borderOutwardExtent(project.look) > 0 ? 0.99 : 1.0;
}

bool Project::ensureFramePadding(CanvasPaddingPolicy::RevealTrigger trigger)
{
    using Trigger = CanvasPaddingPolicy::RevealTrigger;
    bool qualifies = trigger == Trigger::frame ? hasActiveFrame() : hasVisibleCanvasDecoration();
    if (!qualifies || look.canvasScale < 0.999)
        return false;
    look.canvasScale = std::min(CanvasPaddingPolicy::decorationSafeCanvasScale(*this), 0.92);
    return true;
}

}
