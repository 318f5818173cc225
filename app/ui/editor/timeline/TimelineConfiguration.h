#pragma once

namespace kestrovane {

// The timeline's constants, as its host gives them: row heights, paddings and the zoom limits.
struct TimelineConfiguration {
    double rulerHeight = 38;
    double trackHeight = 60;
    double sidePadding = 12;
    double topContentPadding = 10;
    double bottomContentPadding = 0;
    double sectionSpacing = 8;
    double scrubTooltipHeight = 24;
    double scrubTooltipBottomGap = 4;
    double scrubTooltipSafeHalfWidth = 40;
    double minimumTimelineZoomScale = 1;
    double maximumTimelineZoomScale = 4;
    double timelineZoomSensitivity = 1.6;
    double timelineZoomStepFactor = 1.25;

    // Rows of fixed height: the zoom track, and the caption track shown in caption mode.
    static constexpr double zoomTrackHeight = 32;
    static constexpr double captionTrackHeight = 44;
    // The playhead's head at the bottom of the ruler row.
    static constexpr double playheadHeadHeight = 14;

    bool operator==(const TimelineConfiguration&) const = default;
};

}
