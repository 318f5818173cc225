#include "app/render/CameraMotionBlur.h"

#include "platform/image/DirectionalBlur.h"
#include "platform/image/ZoomBlur.h"

namespace kestrovane::CameraMotionBlur {

ExtentImage apply(const ExtentImage& image, const Parameters& parameters, const Rect& clampRect)
{
    if ((!parameters.appliesMotionBlur && !parameters.appliesZoomBlur) || image.isNull())
        return image;
    const Rect extent = image.extent();
    QImage pixels = image.pixels();
    if (parameters.appliesMotionBlur)
        pixels = directionallyBlurred(pixels, parameters.motionRadius, parameters.motionAngle);
    if (parameters.appliesZoomBlur && !pixels.isNull()) {
        // The centre in the pixels' own coordinates: rows run downwards from the extent's top edge.
        const QPointF centre(parameters.zoomCenter.x - extent.x, extent.maxY() - parameters.zoomCenter.y);
        pixels = zoomBlurred(pixels, centre, parameters.zoomAmount);
    }
    if (pixels.isNull())
        return {};
    return ExtentImage(pixels, extent.origin()).cropped(clampRect);
}

}
