#pragma once

#include "app/ui/editor/timeline/TimelineConfiguration.h"

#include <optional>

namespace kestrovane {

// What the timeline's layout depends on, read once per update from the view, its bindings and the
// editor.
struct TimelineLayoutInputs {
    double viewWidth = 0;
    double viewHeight = 0;
    double displayScale = 1;
    // The bound zoom factor and content offset, as the host holds them; the layout never writes them.
    double zoomScale = 1;
    double contentOffsetX = 0;
    double timelineDuration = 0;
    // The playhead's timeline (display) time.
    double playheadTime = 0;
    bool isPlaying = false;
    bool isPreviewScrubbing = false;
    bool isSplitModeEnabled = false;
    bool isAnnotationLaneVisible = false;
    bool isCaptionMode = false;
    bool isDraggingPlayhead = false;
};

// One set of layout numbers that every row of the timeline uses, so that all rows share the same width,
// scale and offset.
struct TimelineLayoutMetrics {
    double playheadTime = 0;      // T
    double viewportWidth = 1;     // V
    double zoomScale = 1;         // Z
    double contentWidth = 1;      // W
    double maxContentOffsetX = 0; // M
    double contentOffsetX = 0;    // O
    double duration = 0.1;        // D
    double pixelsPerSecond = 10;  // P
    double playheadX = 0;         // X
    double playheadTop = 0;       // Y0
    double playheadHeight = 0;    // H
    double grabbableHeight = 0;   // Hh
    double handleCenterY = 0;     // Yc
    double devicePixel = 1;       // px
    bool shouldAutoScroll = false; // A
    bool isPlayheadVisible = false;

    bool operator==(const TimelineLayoutMetrics&) const = default;

    static TimelineLayoutMetrics make(const TimelineLayoutInputs&, const TimelineConfiguration&);

    // Where the scrub bubble is centred, in the view's coordinates, for a content x.
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };
    Point scrubBubbleCenter(double timelineX, double viewWidth, const TimelineConfiguration&) const;
};

// The height the host gives the timeline: the fixed rows, plus the lane (when shown, with its spacing)
// and the caption track in caption mode. The lane takes max(rows − 1, 0) × 26 + 32, without overflow for
// any row count.
double timelineHostHeight(const TimelineConfiguration&, std::optional<int> laneRowCount, bool isCaptionMode);

}
