#include "app/model/annotations/MosaicFilter.h"
#include "app/render/export/ScreenshotRenderSteps.h"

#include <cmath>

namespace kestrovane::ScreenshotRender {

namespace {

bool isFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

}

ExtentImage mosaicked(const ExtentImage& source, const std::vector<Rect>& mosaicRegions, double mosaicBlockSize, MosaicStyle mosaicStyle, Size referenceSize,
    const MosaicFiltering& filter)
{
    const Rect extent = source.extent();
    std::vector<Rect> retained;
    for (const Rect& region : mosaicRegions) {
        if (!isFinite(region))
            continue;
        const Rect inside = mappedUnitRect(region.standardized(), extent).intersection(extent);
        if (!inside.isNull() && !inside.isEmpty())
            retained.push_back(inside);
    }
    // The filter covers the whole picture, so it runs only when some region is left to show it.
    if (retained.empty())
        return source;
    const auto filtered = filter ? filter(source, mosaicStyle, mosaicBlockSize, referenceSize)
                                 : MosaicFilter::filteredImage(source, mosaicStyle, mosaicBlockSize, referenceSize);
    if (!filtered || filtered->isNull())
        return source;
    ExtentImage blended = blendedWithMask(*filtered, source, ImageMask::ofRects(extent, retained));
    return blended.isNull() ? ExtentImage() : blended;
}

}
