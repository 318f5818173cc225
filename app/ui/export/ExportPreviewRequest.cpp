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

}
