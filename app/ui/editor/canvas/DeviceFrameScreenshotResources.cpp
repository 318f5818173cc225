#include "app/ui/editor/canvas/DeviceFrameScreenshotResources.h"

#include "app/model/look/DeviceFrameSourceGeometry.h"

#include <cmath>

namespace kestrovane {

bool isDeviceFrameFit(DeviceFrameStyle projectStyle, DeviceFrameContentFit fit)
{
    return !isWindowFrame(projectStyle) && projectStyle != DeviceFrameStyle::none && fit == DeviceFrameContentFit::fit;
}

std::optional<DeviceFrameScreenshotResources> makeDeviceFrameResources(const DeviceFrameResourceInputs& inputs, const DeviceFrameChromeSource& chromeSource)
{
    if (inputs.mediaKind != MediaKind::screenshot || !inputs.picturePixelSize || !inputs.picturePixelSize->hasArea()
        || inputs.style == DeviceFrameStyle::none)
        return std::nullopt;
    const Size picture = *inputs.picturePixelSize;
    const bool fit = isDeviceFrameFit(inputs.projectStyle, inputs.contentFit);
    const auto laidOut = deviceFrameLayoutOnCanvas(inputs.style, inputs.contentSize, inputs.orientation, inputs.canvasScale, inputs.canvasSize);
    if (!laidOut)
        return std::nullopt;
    DeviceFramePreviewGeometry geometry;
    geometry.layout = *laidOut;
    const DeviceFrameLayout& layout = geometry.layout;
    const Size frame { layout.frameRect.width, layout.frameRect.height };

    if (fit) {
        geometry.contentRect = DeviceFrameLayout::contentFitRect(picture, layout.screenRect);
        geometry.visibleContentRect = geometry.contentRect;
    } else {
        const DeviceFrameSourceGeometry source { picture, DeviceFrameSourceGeometry::sanitized(inputs.visibleSourceRect) };
        const auto placement = source.fillPlacement(layout.screenRect, inputs.contentOffsetX, inputs.contentOffsetY);
        geometry.contentRect = placement.contentRect;
        geometry.visibleContentRect = placement.visibleContentRect;
        geometry.usesVisibleSourceRect = placement.usesVisibleSourceRect;
    }

    if (!chromeSource || !std::isfinite(inputs.displayScale) || inputs.displayScale <= 0)
        return std::nullopt;
    const auto chrome = chromeSource(inputs.style, inputs.colorway, { frame.width * inputs.displayScale, frame.height * inputs.displayScale });
    if (!chrome || chrome->isNull())
        return std::nullopt;
    return DeviceFrameScreenshotResources { geometry, *chrome };
}

}
