#include "app/ui/editor/timeline/TimelineLayoutMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::TimelineLayoutMetricsTests {

const TimelineConfiguration host {};
const double nan = std::nan("");
constexpr double inf = std::numeric_limits<double>::infinity();

TimelineLayoutInputs inputs(double width = 1024, double height = 156)
{
    TimelineLayoutInputs values;
    values.viewWidth = width;
    values.viewHeight = height;
    values.timelineDuration = 10;
    return values;
}


TEST(TimelineLayoutMetrics, ZoomIsClampedForLayoutOnly)
{
    struct Case {
        const char* name;
        double bound;
        double zoom;
    };
    const std::vector<Case> cases { { "below one", 0.5, 1 }, { "inside", 2.5, 2.5 }, { "above four", 10, 4 }, { "NaN", nan, 1 },
        { "infinite", inf, 1 }, { "minus infinity", -inf, 1 } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto values = inputs();
        values.zoomScale = item.bound;
        const auto metrics = TimelineLayoutMetrics::make(values, host);
        EXPECT_DOUBLE_EQ(metrics.viewportWidth, 1000);
        EXPECT_DOUBLE_EQ(metrics.zoomScale, item.zoom);
        EXPECT_DOUBLE_EQ(metrics.contentWidth, 1000 * item.zoom);
        EXPECT_DOUBLE_EQ(metrics.maxContentOffsetX, 1000 * (item.zoom - 1));
        EXPECT_DOUBLE_EQ(metrics.pixelsPerSecond, 100 * item.zoom);
    }
}

TEST(TimelineLayoutMetrics, OffsetDurationAndWidthAreAbsorbed)
{
    struct Case {
        const char* name;
        double width;
        double offset;
        double duration;
        double viewport;
        double expectedOffset;
        double expectedDuration;
    };
    // At zoom 2: M = V.
    const std::vector<Case> cases {
        { "negative offset", 1024, -40, 10, 1000, 0, 10 }, { "offset beyond", 1024, 5000, 10, 1000, 1000, 10 },
        { "NaN offset", 1024, nan, 10, 1000, 0, 10 }, { "infinite offset", 1024, inf, 10, 1000, 1000, 10 },
        { "empty timeline", 1024, 0, 0, 1000, 0, 0.1 }, { "NaN duration", 1024, 0, nan, 1000, 0, 0.1 },
        { "negative duration", 1024, 0, -3, 1000, 0, 0.1 }, { "infinite duration", 1024, 0, inf, 1000, 0, 0.1 },
        { "narrow view", 20, 3, 10, 1, 1, 10 }, { "NaN width", nan, 3, 10, 1, 1, 10 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto values = inputs(item.width);
        values.zoomScale = 2;
        values.contentOffsetX = item.offset;
        values.timelineDuration = item.duration;
        const auto metrics = TimelineLayoutMetrics::make(values, host);
        EXPECT_DOUBLE_EQ(metrics.viewportWidth, item.viewport);
        EXPECT_DOUBLE_EQ(metrics.contentOffsetX, item.expectedOffset);
        EXPECT_DOUBLE_EQ(metrics.duration, item.expectedDuration);
        EXPECT_DOUBLE_EQ(metrics.pixelsPerSecond, 2 * item.viewport / item.expectedDuration);
    }
}

TEST(TimelineLayoutMetrics, GrabbableHeightFollowsTheRowsShown)
{
    struct Case {
        const char* name;
        double height;
        bool split;
        bool lane;
        bool captions;
        double grabbable;
    };
    // Y0 = 10 + 38 − 14 = 34; H = height − 34.
    const std::vector<Case> cases {
        { "plain", 156, false, false, false, 122 }, { "split mode", 248, true, true, true, 14 },
        { "lane", 196, false, true, false, 130 }, { "lane and captions", 248, false, true, true, 130 },
        { "lane in a short view", 100, false, true, false, 66 }, { "captions", 208, false, false, true, 122 },
        { "captions in a short view", 60, false, false, true, 0 }, { "no height", 10, false, false, false, 0 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto values = inputs(1024, item.height);
        values.isSplitModeEnabled = item.split;
        values.isAnnotationLaneVisible = item.lane;
        values.isCaptionMode = item.captions;
        const auto metrics = TimelineLayoutMetrics::make(values, host);
        EXPECT_DOUBLE_EQ(metrics.playheadTop, 34);
        EXPECT_DOUBLE_EQ(metrics.playheadHeight, std::max(item.height - 34, 0.0));
        EXPECT_DOUBLE_EQ(metrics.grabbableHeight, item.grabbable);
        EXPECT_DOUBLE_EQ(metrics.handleCenterY, 34 + item.grabbable / 2);
    }
}

TEST(TimelineLayoutMetrics, HandleCentreSnapsToDevicePixels)
{
    struct Case {
        double scale;
        double centre;
        double pixel;
    };
    // H = 123: the centre 34 + 61.5 lies on a half point.
    const std::vector<Case> cases { { 1, 96, 1 }, { 2, 95.5, 0.5 }, { 0, 95.5, 1 }, { 0.5, 96, 1 }, { 3, 95.666666666666671, 1.0 / 3 } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.scale);
        auto values = inputs(1024, 157);
        values.displayScale = item.scale;
        const auto metrics = TimelineLayoutMetrics::make(values, host);
        EXPECT_DOUBLE_EQ(metrics.handleCenterY, item.centre);
        EXPECT_DOUBLE_EQ(metrics.devicePixel, item.pixel);
    }
}

TEST(TimelineLayoutMetrics, PlayheadPositionVisibilityAndAutoScroll)
{
    auto values = inputs();
    values.zoomScale = 2;
    values.contentOffsetX = 500;
    values.playheadTime = 4;
    values.isPlaying = true;
    auto metrics = TimelineLayoutMetrics::make(values, host);
    EXPECT_DOUBLE_EQ(metrics.playheadX, 800);
    EXPECT_TRUE(metrics.isPlayheadVisible);
    EXPECT_TRUE(metrics.shouldAutoScroll);

    values.playheadTime = 1;
    values.isPreviewScrubbing = true;
    metrics = TimelineLayoutMetrics::make(values, host);
    EXPECT_FALSE(metrics.isPlayheadVisible);
    EXPECT_FALSE(metrics.shouldAutoScroll);

    values.isPreviewScrubbing = false;
    values.zoomScale = 1.0005;
    EXPECT_FALSE(TimelineLayoutMetrics::make(values, host).shouldAutoScroll);
}

TEST(TimelineLayoutMetrics, ScrubBubbleCentreIsClampedAtBothEdges)
{
    struct Case {
        const char* name;
        double viewWidth;
        double offset;
        double timelineX;
        double x;
    };
    const std::vector<Case> cases {
        { "left edge", 1024, 0, 0, 52 }, { "inside", 1024, 0, 300, 312 }, { "scrolled", 1024, 400, 700, 312 },
        { "right edge", 1024, 0, 1000, 972 }, { "narrow view", 80, 0, 30, 28 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto values = inputs(item.viewWidth);
        values.zoomScale = 4;
        values.contentOffsetX = item.offset;
        const auto metrics = TimelineLayoutMetrics::make(values, host);
        EXPECT_EQ(metrics.scrubBubbleCenter(item.timelineX, item.viewWidth, host), (TimelineLayoutMetrics::Point { item.x, 22 }));
    }
}

TEST(TimelineLayoutMetrics, HostHeightFollowsTheLaneRowsAndCaptionMode)
{
    struct Case {
        const char* name;
        std::optional<int> rows;
        bool captions;
        double height;
    };
    const std::vector<Case> cases {
        { "plain", std::nullopt, false, 156 }, { "captions", std::nullopt, true, 208 }, { "lane of no rows", 0, false, 196 },
        { "lane of one row", 1, false, 196 }, { "lane of one row with captions", 1, true, 248 }, { "lane of three rows", 3, false, 248 },
        { "negative rows", -7, false, 196 },
        { "huge rows", std::numeric_limits<int>::max(), false, 156 + (std::numeric_limits<int>::max() - 1.0) * 26 + 32 + 8 },
        { "lowest rows", std::numeric_limits<int>::min(), true, 248 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_DOUBLE_EQ(timelineHostHeight(host, item.rows, item.captions), item.height);
    }
}

}
