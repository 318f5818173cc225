#pragma once

#include "app/model/annotations/MosaicFilter.h"
#include "app/model/annotations/MosaicStyle.h"
#include "platform/geometry/Rect.h"
#include "platform/image/ExtentImage.h"

#include <QRect>
#include <optional>
#include <vector>

namespace kestrovane {

struct Project;

// The timed regions of a video hidden by pixelation or blur, built from the project's mosaic
// annotations whenever frames are rendered; never stored.
struct VideoMosaicTrack {
    struct Region {
        // Normalised frame coordinates, origin top-left, y downwards; positive width and height.
        Rect rect;
        // Closed range of display time, lower below upper; active for lower ≤ t < upper.
        double lowerBound = 0;
        double upperBound = 0;

        bool operator==(const Region&) const = default;
    };

    std::vector<Region> regions;
    MosaicStyle style = MosaicStyle::pixelate;
    // Thousandths of the frame's shorter side.
    double blockSize = 0;

    explicit VideoMosaicTrack(const Project&);
    VideoMosaicTrack(std::vector<Region>, MosaicStyle, double blockSize);

    // The rectangles of the regions active at any of the times, in region order.
    std::vector<Rect> rects(const std::vector<double>& displayTimes) const;

    // The frame with the regions active at the display time or the frame time mosaicked; the frame
    // unchanged when neither time is given or nothing is active.
    ExtentImage applying(const ExtentImage& frame, std::optional<double> displayTime, std::optional<double> frameTime) const;
    // Every region, whatever its time.
    ExtentImage applyingAllRegions(const ExtentImage& frame) const;

    // The rectangle the filter must see around the union of the pixel rectangles, so that blocks and
    // blur at a region's edge match those of a filter over the whole frame.
    static Rect workRect(const Rect& unionRect, MosaicStyle, double effectiveBlockSize);

    // Only the pixels inside the normalised rectangles change; the result keeps the frame's extent.
    ExtentImage applyingRects(const ExtentImage& frame, const std::vector<Rect>& normalizedRects) const;

    // The working memory of mosaicking frames into a buffer, kept by a thread that does so frame after
    // frame so that only its first frames allocate.
    struct Scratch {
        std::vector<Rect> active;
        std::vector<Rect> pixelRects;
        // Regions filtered apart: the union of each group, which group each rectangle is in, and one group's rectangles.
        std::vector<Rect> groupUnions;
        std::vector<std::size_t> groupOf;
        std::vector<Rect> groupRects;
        std::vector<unsigned char> workStorage;
        MosaicFilter::Buffers filter;
        ImageMask mask;
    };
    // The rectangles of the regions active at the display time or the frame time, into `active`; empty
    // when neither time is given.
    void activeRects(std::optional<double> displayTime, std::optional<double> frameTime, std::vector<Rect>& active) const;
    // Mosaics the normalised rectangles over `target`, an image in our layout that holds the frame's
    // pixels of `area` (rows down from the frame's top): afterwards it holds exactly what
    // `applyingRects` gives there. Where memory runs out the pixels are left as they are.
    void applyRectsInto(const ExtentImage& frame, const std::vector<Rect>& normalizedRects, QImage& target, const QRect& area, Scratch&) const;

    bool operator==(const VideoMosaicTrack&) const = default;

private:
    // Mosaics the pixel rectangles, whose union is given, over the target through one piece of the frame.
    void applyPixelRectsInto(const ExtentImage& frame, const std::vector<Rect>& pixelRects, const Rect& unionRect, QImage& target, const QRect& area,
        Scratch&) const;
    // Groups the pixel rectangles whose pieces would overlap; false when they all make one group.
    bool groupApart(const std::vector<Rect>& pixelRects, double effectiveBlockSize, Scratch&) const;
};

}
