#include "app/ui/editor/timeline/TimelineRulerScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::TimelineRulerScaleTests {

const TimelineRulerScale::Configuration ruler {};
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

std::vector<std::string> labels(const TimelineRulerScale& scale)
{
    std::vector<std::string> texts;
    for (const auto& tick : scale.ticks)
        if (tick.label)
            texts.push_back(*tick.label);
    return texts;
}

int count(const TimelineRulerScale& scale, TimelineRulerTick::Kind kind)
{
    int total = 0;
    for (const auto& tick : scale.ticks)
        total += tick.kind == kind;
    return total;
}

using Kind = TimelineRulerTick::Kind;

TEST(TimelineRulerScale, IntervalsFollowTheVisibleSpanAndTheWidth)
{
    struct Case {
        double seconds;
        double width;
        double minor;
        double major;
    };
    const std::vector<Case> cases {
        { 0.5, 1000, 0.01, 1 }, { 2, 1000, 0.05, 1 }, { 10, 300, 1, 5 }, { 30, 1200, 0.5, 5 }, { 60, 1000, 2, 10 },
        { 600, 1000, 20, 100 }, { 3600, 1000, 100, 500 }, { 7200, 800, 200, 1000 },
        // Narrow and wide viewports, and a width below a point counts as one point.
        { 10, 40, 5, 10 }, { 10, 3000, 0.1, 1 }, { 36000, 1600, 500, 2000 }, { 1, 0.2, 1, 1 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::to_string(item.seconds) + " s over " + std::to_string(item.width));
        const auto [minor, major] = TimelineRulerScale::resolvedIntervals(item.seconds, item.width, ruler);
        EXPECT_DOUBLE_EQ(minor, item.minor);
        EXPECT_DOUBLE_EQ(major, item.major);
        EXPECT_GE(major, minor);
    }
}

TEST(TimelineRulerScale, MajorIntervalGrowsUntilTheMajorsFitAndCountsSaturate)
{
    TimelineRulerScale::Configuration fewMajors = ruler;
    fewMajors.maximumMajorTickCount = 3;
    // 100 s at a 10 s target would need 11 majors: 20 (6), 50 (3).
    EXPECT_DOUBLE_EQ(TimelineRulerScale::resolvedMajorInterval(10, 1, 100, fewMajors), 50);
    EXPECT_DOUBLE_EQ(TimelineRulerScale::resolvedMajorInterval(0.2, 0.01, 100, ruler), 1);
    EXPECT_EQ(TimelineRulerScale::estimatedTickCount(10, 1, 5), 11 + 3);
    EXPECT_EQ(TimelineRulerScale::estimatedTickCount(1e300, 1e-300, 1), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(TimelineRulerScale::estimatedTickCount(nan, 1, 5), 0);
    EXPECT_EQ(TimelineRulerScale::estimatedTickCount(-1, 1, 5), 0);
}

TEST(TimelineRulerScale, UnusableInputsGiveTheEmptyScale)
{
    struct Case {
        const char* name;
        double duration;
        double pixelsPerSecond;
        double width;
    };
    const std::vector<Case> cases {
        { "zero duration", 0, 100, 1000 }, { "negative duration", -5, 100, 1000 }, { "NaN duration", nan, 100, 1000 },
        { "infinite duration", inf, 100, 1000 }, { "zero zoom", 10, 0, 1000 }, { "NaN zoom", 10, nan, 1000 },
        { "zero width", 10, 100, 0 }, { "infinite width", 10, 100, inf }, { "negative width", 10, 100, -3 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto scale = TimelineRulerScale::make(item.duration, item.pixelsPerSecond, item.width, 0, 500, ruler);
        EXPECT_EQ(scale, TimelineRulerScale {});
        EXPECT_EQ(scale.minorInterval, 1);
        EXPECT_EQ(scale.majorInterval, 5);
        EXPECT_TRUE(scale.ticks.empty());
    }
}

TEST(TimelineRulerScale, WorkedExampleAtTheStartAndAtAClampedOffset)
{
    const auto start = TimelineRulerScale::make(12.3, 100, 1230, 0, 800, ruler);
    EXPECT_DOUBLE_EQ(start.visibleStart, 0);
    EXPECT_DOUBLE_EQ(start.visibleEnd, 8);
    EXPECT_DOUBLE_EQ(start.minorInterval, 0.2);
    EXPECT_DOUBLE_EQ(start.majorInterval, 1);
    ASSERT_EQ(start.ticks.size(), 41u);
    EXPECT_EQ(labels(start), (std::vector<std::string> { "00:00", "00:01", "00:02", "00:03", "00:04", "00:05", "00:06", "00:07", "00:08" }));
    EXPECT_EQ(count(start, Kind::endpoint), 0);
    EXPECT_NEAR(start.ticks[1].x, 20, 1e-9);

    const auto end = TimelineRulerScale::make(12.3, 100, 1230, 600, 800, ruler);
    EXPECT_DOUBLE_EQ(end.visibleStart, 4.3);
    EXPECT_DOUBLE_EQ(end.visibleEnd, 12.3);
    ASSERT_EQ(end.ticks.size(), 41u);
    EXPECT_EQ(end.ticks.front().kind, Kind::minor);
    EXPECT_NEAR(end.ticks.front().time, 4.4, 1e-9);
    EXPECT_EQ(labels(end).front(), "00:05");
    EXPECT_EQ(labels(end).back(), "00:12");
    EXPECT_EQ(count(end, Kind::major), 8);
    EXPECT_EQ(end.ticks.back(), (TimelineRulerTick { 12.3, 1230, Kind::endpoint, std::nullopt }));
}

TEST(TimelineRulerScale, ViewportAndOffsetAreClamped)
{
    const auto whole = TimelineRulerScale::make(30, 40, 1200, 0, std::nullopt, ruler);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, 0, 1200, ruler), whole);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, 0, 5000, ruler), whole);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, 0, nan, ruler), whole);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, 0, -10, ruler), whole);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, 0, 0, ruler), whole);

    const auto startShown = TimelineRulerScale::make(30, 40, 1200, 0, 400, ruler);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, -250, 400, ruler), startShown);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, nan, 400, ruler), startShown);
    const auto endShown = TimelineRulerScale::make(30, 40, 1200, 800, 400, ruler);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, 5000, 400, ruler), endShown);
    EXPECT_EQ(TimelineRulerScale::make(30, 40, 1200, inf, 400, ruler), startShown);
    EXPECT_DOUBLE_EQ(endShown.visibleStart, 20);
    EXPECT_DOUBLE_EQ(endShown.visibleEnd, 30);
}

TEST(TimelineRulerScale, EndpointOnlyWhenTheEndIsVisibleAndNoTickSitsThere)
{
    // 30 s with a 5 s major: the major at 30 stands in for the endpoint.
    const auto onMajor = TimelineRulerScale::make(30, 40, 1200, 0, std::nullopt, ruler);
    EXPECT_EQ(count(onMajor, Kind::endpoint), 0);
    EXPECT_DOUBLE_EQ(onMajor.ticks.back().time, 30);
    EXPECT_EQ(onMajor.ticks.back().kind, Kind::major);
    // Within ε of the end still counts as a tick at the end.
    const auto nearEnd = TimelineRulerScale::make(30.0000000001, 40, 1200, 0, std::nullopt, ruler);
    EXPECT_EQ(count(nearEnd, Kind::endpoint), 0);
    // Scrolled away from the end: none.
    EXPECT_EQ(count(TimelineRulerScale::make(12.3, 100, 1230, 0, 800, ruler), Kind::endpoint), 0);
    // An end between ticks: the endpoint at x = W, even where P × D differs from W.
    const auto between = TimelineRulerScale::make(12.3, 100, 1240, 0, std::nullopt, ruler);
    ASSERT_EQ(between.ticks.back().kind, Kind::endpoint);
    EXPECT_DOUBLE_EQ(between.ticks.back().x, 1240);
    EXPECT_FALSE(between.ticks.back().label);
}

TEST(TimelineRulerScale, TheEndpointReplacesTheLastTickAtTheCap)
{
    // 12 to 16.9 s over 49 points: minor 2 and major 5 list 12, 14, 15 and 16, as many as estimated.
    auto walked = [](std::int64_t cap) {
        TimelineRulerScale::Configuration configuration = ruler;
        configuration.minimumMajorSpacing = 36;
        configuration.maximumTickCount = cap;
        std::vector<std::pair<double, Kind>> ticks;
        for (const auto& tick : TimelineRulerScale::make(16.9, 10, 169, 120, 49, configuration).ticks)
            ticks.emplace_back(tick.time, tick.kind);
        return ticks;
    };
    EXPECT_EQ(walked(5), (std::vector<std::pair<double, Kind>> { { 12, Kind::minor }, { 14, Kind::minor }, { 15, Kind::major },
                             { 16, Kind::minor }, { 16.9, Kind::endpoint } }));
    EXPECT_EQ(walked(4), (std::vector<std::pair<double, Kind>> { { 12, Kind::minor }, { 14, Kind::minor }, { 15, Kind::major },
                             { 16.9, Kind::endpoint } }));
}

TEST(TimelineRulerScale, LabelsAtMinuteAndHourBoundariesRoundDown)
{
    struct Case {
        double start;
        const char* label;
    };
    // A one-second window at each time: the major at its start carries the label.
    const std::vector<Case> cases {
        { 0, "00:00" }, { 59, "00:59" }, { 61, "01:01" }, { 3599, "59:59" }, { 3600, "1:00:00" }, { 36061, "10:01:01" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.label);
        const double pixelsPerSecond = 100;
        const auto scale = TimelineRulerScale::make(40000, pixelsPerSecond, 40000 * pixelsPerSecond, item.start * pixelsPerSecond, 1000, ruler);
        ASSERT_FALSE(labels(scale).empty());
        EXPECT_EQ(labels(scale).front(), item.label);
        for (const auto& tick : scale.ticks)
            EXPECT_EQ(tick.label.has_value(), tick.kind == Kind::major);
    }
}

TEST(TimelineRulerScale, ShortWindowsShowOnlyMinorTicksAndCursorsThatMeetGiveOneMajor)
{
    const auto shortWindow = TimelineRulerScale::make(10, 1000, 10000, 2200, 500, ruler);
    EXPECT_EQ(count(shortWindow, Kind::major), 0);
    EXPECT_GT(count(shortWindow, Kind::minor), 0);

    // Minor 0.1 added many times drifts from the major cursor, yet each whole second is one major tick.
    const auto drift = TimelineRulerScale::make(100, 10, 1000 * 10, 0, 10000, ruler);
    for (std::size_t index = 1; index < drift.ticks.size(); ++index)
        EXPECT_GT(drift.ticks[index].time - drift.ticks[index - 1].time, 1e-6);
    std::vector<std::string> expected;
    for (int second = 0; second <= 100; second += static_cast<int>(drift.majorInterval))
        expected.push_back(second < 60 ? (second < 10 ? "00:0" : "00:") + std::to_string(second)
                                       : "01:" + std::string(second - 60 < 10 ? "0" : "") + std::to_string(second - 60));
    EXPECT_EQ(labels(drift), expected);
}

TEST(TimelineRulerScale, InterleavingSeriesWhereMajorIsNoMultipleOfMinor)
{
    TimelineRulerScale::Configuration configuration = ruler;
    // Ten seconds over 90 points with spacings that give minor 2 and major 5.
    configuration.minimumMinorSpacing = 15;
    configuration.minimumMajorSpacing = 36;
    const auto scale = TimelineRulerScale::make(10, 9, 90, 0, std::nullopt, configuration);
    ASSERT_DOUBLE_EQ(scale.minorInterval, 2);
    ASSERT_DOUBLE_EQ(scale.majorInterval, 5);
    std::vector<std::pair<double, Kind>> walked;
    for (const auto& tick : scale.ticks)
        walked.emplace_back(tick.time, tick.kind);
    EXPECT_EQ(walked, (std::vector<std::pair<double, Kind>> { { 0, Kind::major }, { 2, Kind::minor }, { 4, Kind::minor },
                          { 5, Kind::major }, { 6, Kind::minor }, { 8, Kind::minor }, { 10, Kind::major } }));
}

TEST(TimelineRulerScale, ExtremeFiniteInputsReturnPromptly)
{
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        double duration;
        double pixelsPerSecond;
        double width;
        double offset;
    };
    const std::vector<Case> cases {
        { "huge duration", 1e300, 1e-297, 1000, 0 }, { "huge width", 10, largest / 20, largest / 2, largest / 4 },
        { "largest everything", largest, largest, largest, largest }, { "tiny zoom", 1e-300, 1e300, 1, 0 },
        { "far offset", 1e18, 1e-3, 1e15, 9.99e14 }, { "cursor no addition moves", 1e30, 1, 1e30, 1e20 }, { "denormal", 4.9e-324, 1, 4.9e-324, 0 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto began = std::chrono::steady_clock::now();
        const auto scale = TimelineRulerScale::make(item.duration, item.pixelsPerSecond, item.width, item.offset, 800, ruler);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
        EXPECT_LE(scale.ticks.size(), 900u);
        for (const auto& tick : scale.ticks) {
            EXPECT_TRUE(std::isfinite(tick.x));
            EXPECT_GE(tick.x, 0);
            EXPECT_LE(tick.x, scale.width);
        }
    }
}

}
