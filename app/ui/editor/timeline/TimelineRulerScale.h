#pragma once

#include "app/ui/editor/timeline/TimelineRulerTick.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

// The marks of the timeline ruler for the part of the content scrolled into view: how many seconds lie
// between minor and between major marks (on a 1-2-5 ladder, majors at least a second apart), and the
// marks themselves in ascending time. Pure and cheap: the ruler makes one on every draw.
struct TimelineRulerScale {
    struct Configuration {
        double minimumMinorSpacing = 18;
        double minimumMajorSpacing = 84;
        std::int64_t maximumTickCount = 900;
        std::int64_t maximumMajorTickCount = 220;
        double minimumInterval = 0.001;

        bool operator==(const Configuration&) const = default;
    };

    double duration = 0;
    double width = 0;
    double pixelsPerSecond = 0;
    double visibleStart = 0;
    double visibleEnd = 0;
    double minorInterval = 1;
    double majorInterval = 5;
    std::vector<TimelineRulerTick> ticks;

    bool operator==(const TimelineRulerScale&) const = default;

    // Never fails: a duration, width or zoom that is not positive and finite gives the empty scale; an
    // absent or unusable viewport width means the whole content is visible, and the offset is clamped
    // into the content.
    static TimelineRulerScale make(double duration, double pixelsPerSecond, double width, double contentOffsetX,
        std::optional<double> viewportWidth, const Configuration& configuration);

    // The steps of the search, each a pure function.
    static std::pair<double, double> resolvedIntervals(double visibleSeconds, double availableWidth, const Configuration&);
    static double resolvedMajorInterval(double targetMajor, double minimumMajor, double visibleSeconds, const Configuration&);
    static std::int64_t estimatedTickCount(double visibleSeconds, double minorInterval, double majorInterval);
};

}
