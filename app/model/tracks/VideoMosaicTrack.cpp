#include "app/model/tracks/VideoMosaicTrack.h"

#include "app/model/annotations/MosaicFilter.h"
#include "app/model/project/Project.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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

void VideoMosaicTrack::activeRects(std::optional<double> displayTime, std::optional<double> frameTime, std::vector<Rect>& active) const
{
    active.clear();
    auto at = [](std::optional<double> time, const Region& region) { return time && region.lowerBound <= *time && *time < region.upperBound; };
    for (const auto& region : regions) {
        if (at(displayTime, region) || at(frameTime, region))
            active.push_back(region.rect);
    }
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

namespace {

// The regions' pixel rectangles inside the frame (y-up), empty ones left out, and their union.
Rect framePixelRects(const Rect& extent, const std::vector<Rect>& normalizedRects, std::vector<Rect>& pixelRects)
{
    pixelRects.clear();
    Rect unionRect = Rect::null();
    for (const Rect& r : normalizedRects) {
        Rect pixels = Rect { extent.x + r.minX() * extent.width, extent.y + (1 - r.maxY()) * extent.height, r.width * extent.width,
            r.height * extent.height }.intersection(extent);
        if (pixels.isNull() || pixels.isEmpty())
            continue;
        pixelRects.push_back(pixels);
        unionRect = unionRect.united(pixels);
    }
    return unionRect;
}

}

ExtentImage VideoMosaicTrack::applyingRects(const ExtentImage& frame, const std::vector<Rect>& normalizedRects) const
{
    if (normalizedRects.empty() || frame.isNull())
        return frame;
    const Rect extent = frame.extent();
    const double W = extent.width;
    const double H = extent.height;
    std::vector<Rect> pixelRects;
    const Rect unionRect = framePixelRects(extent, normalizedRects, pixelRects);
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
    // A mask over the union alone covers each of its pixels exactly as one over the whole frame.
    ExtentImage blended = blendedWithMask(*filtered, frame, ImageMask::ofRects(unionRect.integral().intersection(extent), pixelRects));
    return blended.isNull() ? frame : blended;
}

}

namespace kestrovane {

namespace {

int wholePixel(double value)
{
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

}

void VideoMosaicTrack::applyRectsInto(const ExtentImage& frame, const std::vector<Rect>& normalizedRects, QImage& target, const QRect& area,
    Scratch& scratch) const
{
    if (normalizedRects.empty() || frame.isNull() || target.isNull() || target.format() != imagePixelFormat)
        return;
    // The same pixel rectangles, filter and blend as `applyingRects`, on the target's part of the frame.
    const Rect extent = frame.extent();
    std::vector<Rect>& pixelRects = scratch.pixelRects;
    const Rect unionRect = framePixelRects(extent, normalizedRects, pixelRects);
    if (pixelRects.empty())
        return;
    // Pixelated regions far apart are filtered and blended each group on a piece of its own: a block
    // that meets a region lies wholly inside its group's piece as inside the union's, and no pixel is
    // covered by regions of two groups, so the pixels are those of one filter over the union, without
    // working on all the frame between the regions.
    const double e = MosaicFilter::effectiveBlockSize(blockSize, { extent.width, extent.height });
    if (style != MosaicStyle::pixelate || pixelRects.size() < 2 || !groupApart(pixelRects, e, scratch)) {
        applyPixelRectsInto(frame, pixelRects, unionRect, target, area, scratch);
        return;
    }
    for (std::size_t group = 0; group < scratch.groupUnions.size(); ++group) {
        scratch.groupRects.clear();
        for (std::size_t index = 0; index < pixelRects.size(); ++index)
            if (scratch.groupOf[index] == group)
                scratch.groupRects.push_back(pixelRects[index]);
        applyPixelRectsInto(frame, scratch.groupRects, scratch.groupUnions[group], target, area, scratch);
    }
}

bool VideoMosaicTrack::groupApart(const std::vector<Rect>& pixelRects, double e, Scratch& scratch) const
{
    std::vector<Rect>& unions = scratch.groupUnions;
    std::vector<std::size_t>& groupOf = scratch.groupOf;
    unions.assign(pixelRects.begin(), pixelRects.end());
    groupOf.resize(pixelRects.size());
    for (std::size_t index = 0; index < groupOf.size(); ++index)
        groupOf[index] = index;
    const auto piece = [&](const Rect& rect) { return workRect(rect, style, e).integral(); };
    // Groups whose pieces share pixels merge, until none do; a merged group's piece may reach another.
    for (bool merged = true; merged && unions.size() > 1;) {
        merged = false;
        for (std::size_t first = 0; first < unions.size() && !merged; ++first)
            for (std::size_t second = first + 1; second < unions.size() && !merged; ++second) {
                const Rect shared = piece(unions[first]).intersection(piece(unions[second]));
                if (shared.isNull() || shared.isEmpty())
                    continue;
                unions[first] = unions[first].united(unions[second]);
                unions.erase(unions.begin() + static_cast<std::ptrdiff_t>(second));
                for (std::size_t& group : groupOf)
                    group = group == second ? first : group > second ? group - 1 : group;
                merged = true;
            }
    }
    return unions.size() > 1;
}

void VideoMosaicTrack::applyPixelRectsInto(const ExtentImage& frame, const std::vector<Rect>& pixelRects, const Rect& unionRect, QImage& target,
    const QRect& area, Scratch& scratch) const
{
    const Rect extent = frame.extent();
    const Size reference { extent.width, extent.height };
    const double e = MosaicFilter::effectiveBlockSize(blockSize, reference);
    // What `ExtentImage::cropped` keeps of the frame.
    const Rect work = workRect(unionRect, style, e).integral().intersection(extent);
    if (work.isEmpty())
        return;
    const int column = wholePixel(work.minX() - extent.x);
    const int row = wholePixel(extent.maxY() - work.maxY());
    const int width = wholePixel(work.width);
    const int height = wholePixel(work.height);
    const QImage& source = frame.pixels();
    if (column < 0 || row < 0 || width <= 0 || height <= 0 || column + width > source.width() || row + height > source.height())
        return;
    try {
        const std::size_t rowBytes = std::size_t(width) * 4;
        if (scratch.workStorage.size() < rowBytes * std::size_t(height))
            scratch.workStorage.resize(rowBytes * std::size_t(height));
        // The piece over memory this thread keeps; it never leaves this call.
        QImage piece(scratch.workStorage.data(), width, height, static_cast<qsizetype>(rowBytes), imagePixelFormat);
        if (piece.isNull())
            return;
        for (int line = 0; line < height; ++line)
            std::memcpy(piece.scanLine(line), source.constScanLine(row + line) + std::size_t(column) * 4, rowBytes);
        if (!MosaicFilter::filterPieceInPlace(piece, work.origin(), style, blockSize, reference, scratch.filter))
            return;
        // A mask over the union alone covers each of its pixels exactly as one over the whole frame.
        scratch.mask.setRects(unionRect.integral().intersection(extent), pixelRects);
        const Point origin { extent.x + area.left(), extent.maxY() - area.top() - target.height() };
        blendWithMaskInPlace(target, origin, ExtentImage(piece, work.origin()), scratch.mask);
    } catch (const std::bad_alloc&) {
    }
}

}
