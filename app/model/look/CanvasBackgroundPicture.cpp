#include "app/model/look/CanvasBackgroundPicture.h"

#include "platform/image/ImageResource.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::CanvasBackgroundPicture {

std::string resourceName(CanvasBackgroundPreset preset)
{
    return "preset_bg_" + std::string(rawValue(preset));
}

std::optional<QImage> cgImage(CanvasBackgroundPreset preset)
{
    return ImageResource::load(resourceName(preset));
}

std::optional<AspectFill> aspectFill(Size imageSize, const Rect& rect)
{
    if (!(imageSize.width > 0) || !(imageSize.height > 0) || rect.isEmpty())
        return std::nullopt;
    double scale = std::max(rect.width / imageSize.width, rect.height / imageSize.height);
    if (!std::isfinite(scale) || !(scale > 0))
        return std::nullopt;
    return AspectFill { scale, rect.midX() - imageSize.width * scale / 2, rect.midY() - imageSize.height * scale / 2 };
}

std::optional<ExtentImage> aspectFilled(const QImage& picture, const Rect& rect)
{
    ExtentImage image(picture);
    if (image.isNull())
        return std::nullopt;
    auto fill = aspectFill(image.extent().size(), rect);
    if (!fill)
        return std::nullopt;
    ExtentImage filled = image.transformedInto(fill->scale, fill->dx, fill->dy, rect);
    if (filled.isNull())
        return std::nullopt;
    return filled;
}

std::optional<ExtentImage> makeCIImage(CanvasBackgroundPreset preset, const Rect& rect)
{
    auto picture = cgImage(preset);
    if (!picture)
        return std::nullopt;
    return aspectFilled(*picture, rect);
}

}
