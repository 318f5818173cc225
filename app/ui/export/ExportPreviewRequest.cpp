#include "app/ui/export/ExportPreviewRequest.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

double ExportPreviewRequest::previewScale(std::optional<double> screenScale)
{
    if (!screenScale || !std::isfinite(*screenScale))
        return 2;
    return std::clamp(*screenScale, 1.0, 3.0);
}

Size ExportPreviewRequest::maximumPixelSize(std::optional<double> screenScale)
{
    const double scale = previewScale(screenScale);
    return { previewPointSize.width * scale, previewPointSize.height * scale };
}

double ExportPreviewRequest::previewAspect(std::optional<Size> pictureSize, ExportPreset preset, std::optional<Size> sourcePixelSize)
{
    if (const auto fixed = aspectRatio(preset))
        return *fixed;
    if (pictureSize) {
        const double ratio = pictureSize->width / std::max(pictureSize->height, 1.0);
        if (std::isfinite(ratio) && ratio > 0)
            return ratio;
    }
    if (sourcePixelSize && sourcePixelSize->height > 0 && std::isfinite(sourcePixelSize->width / sourcePixelSize->height)
        && sourcePixelSize->width > 0)
        return sourcePixelSize->width / sourcePixelSize->height;
    return 16.0 / 9.0;
}

Size ExportPreviewRequest::previewBoxSize(double aspect)
{
    return { std::min(previewPointSize.width, aspect * previewPointSize.height), previewPointSize.height };
}

}
