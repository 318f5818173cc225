#include "app/model/tracks/VideoMosaicTrack.h"

#include "app/model/annotations/MosaicFilter.h"
#include "app/model/project/Project.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

std::optional<VideoMosaicTrack::Region> regionOf(const Annotation& annotation, const std::vector<Clip>& clips)
{
    const auto* mosaic = std::get_if<Annotation::Mosaic>(&annotation.kind);
    if (!mosaic || !annotation.videoTiming)
        return std::nullopt;
    auto range = annotation.videoTiming->displayRange(clips);
    if (!range || !(range->lowerBound < range->upperBound))
        return std::nullopt;
    Rect rect { std::min(mosaic->start.x, mosaic->end.x), std::min(mosaic->start.y, mosaic->end.y),
        std::fabs(mosaic->end.x - mosaic->start.x), std::fabs(mosaic->end.y - mosaic->start.y) };
    if (!(rect.width > 0) || !(rect.height > 0))
        return std::nullopt;
    return VideoMosaicTrack::Region { rect, range->lowerBound, range->upperBound };
}

}

VideoMosaicTrack::VideoMosaicTrack(const Project& project)
    : style(project.videoMosaicStyle)
    , blockSize(project.videoMosaicBlockSize)
{
    for (const auto& annotation : project.annotations) {
        if (auto region = regionOf(annotation, project.clips))
            regions.push_back(*region);
    }
}

VideoMosaicTrack::VideoMosaicTrack(std::vector<Region> regions, MosaicStyle style, double blockSize)
    : regions(std::move(regions))
    , style(style)
    , blockSize(blockSize)
{
}

std::vector<Rect> VideoMosaicTrack::rects(const std::vector<double>& displayTimes) const
{
    std::vector<Rect> active;
    for (const auto& region : regions) {
        bool shown = std::any_of(displayTimes.begin(), displayTimes.end(),
            [&](double time) { return region.lowerBound <= time && time < region.upperBound; });
        if (shown)
            active.push_back(region.rect);
    }
    return active;
}

ExtentImage VideoMosaicTrack::applying(const ExtentImage& frame, std::optional<double> displayTime, std::optional<double> frameTime) const
{
    std::vector<double> times;
    for (const auto& time : { displayTime, frameTime }) {
        if (time)
            times.push_back(*time);
    }
    if (times.empty())
        return frame;
    return applyingRects(frame, rects(times));
}

ExtentImage VideoMosaicTrack::applyingAllRegions(const ExtentImage& frame) const
{
    std::vector<Rect> all;
    all.reserve(regions.size());
    for (const auto& region : regions)
        all.push_back(region.rect);
    return applyingRects(frame, all);
}

Rect VideoMosaicTrack::workRect(const Rect& unionRect, MosaicStyle style, double e)
{
    if (style == MosaicStyle::blur) {
        double pad = e >= 4 ? std::ceil(3 * std::max(0.5 * e, 1.0)) + 2 : 8;
        return unionRect.insetBy(-pad, -pad).integral();
    }
    double b = MosaicFilter::pixelateBlockSide(e);
    double left = std::floor(unionRect.minX() / b) * b - b;
    double bottom = std::floor(unionRect.minY() / b) * b - b;
    double right = std::ceil(unionRect.maxX() / b) * b + b;
    double top = std::ceil(unionRect.maxY() / b) * b + b;
    return { left, bottom, right - left, top - bottom };
}

ExtentImage VideoMosaicTrack::applyingRects(const ExtentImage& frame, const std::vector<Rect>& normalizedRects) const
{
    if (normalizedRects.empty() || frame.isNull())
        return frame;
    const Rect extent = frame.extent();
    const double W = extent.width;
    const double H = extent.height;
    std::vector<Rect> pixelRects;
    Rect unionRect = Rect::null();
    for (const Rect& r : normalizedRects) {
        Rect pixels = Rect { extent.x + r.minX() * W, extent.y + (1 - r.maxY()) * H, r.width * W, r.height * H }.intersection(extent);
        if (pixels.isNull() || pixels.isEmpty())
            continue;
        pixelRects.push_back(pixels);
        unionRect = unionRect.united(pixels);
    }
    if (pixelRects.empty())
        return frame;
    const Size reference { W, H };
    const double e = MosaicFilter::effectiveBlockSize(blockSize, reference);
    ExtentImage work = frame.cropped(workRect(unionRect, style, e));
    if (work.isNull())
        return frame;
    auto filtered = MosaicFilter::filteredImage(work, style, blockSize, reference);
    if (!filtered)
        return frame;
    ExtentImage blended = blendedWithMask(*filtered, frame, ImageMask::ofRects(extent, pixelRects));
    return blended.isNull() ? frame : blended;
}

}
