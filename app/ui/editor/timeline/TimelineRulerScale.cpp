#include "app/ui/editor/timeline/TimelineRulerScale.h"

#include "app/model/coding/TimeFormatting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace kestrovane {

namespace {

constexpr std::int64_t largestCount = std::numeric_limits<std::int64_t>::max();
// 2^63: the first double that no longer fits a signed 64-bit integer.
constexpr double countLimit = 9223372036854775808.0;

bool isUsable(double value) { return std::isfinite(value) && value > 0; }

double intervalFloor(const TimelineRulerScale::Configuration& configuration)
{
    return std::max(configuration.minimumInterval, std::numeric_limits<double>::denorm_min());
}

// The least of 1, 2, 5 or 10 times a power of ten that is at least the value, never below the floor
// and never infinite.
double guardedCeiling(double value, double floor)
{
    if (!isUsable(value))
        return floor;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    const double mantissa = value / power;
    const double step = mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
    double ceiling = step * power;
    if (std::isinf(ceiling))
        ceiling = std::numeric_limits<double>::max();
    return std::max(floor, ceiling);
}

// Each step at least doubles the interval, so a search that takes the next step ends quickly.
double nextStepAbove(double value, double floor) { return guardedCeiling(value * 1.0000001, floor); }

std::int64_t seriesCount(double visibleSeconds, double interval)
{
    if (!std::isfinite(visibleSeconds) || visibleSeconds < 0 || !isUsable(interval))
        return 0;
    const double steps = std::floor(visibleSeconds / interval);
    if (!(steps < countLimit - 1))
        return largestCount;
    return static_cast<std::int64_t>(steps) + 1;
}

std::int64_t saturatingSum(std::int64_t a, std::int64_t b) { return a > largestCount - b ? largestCount : a + b; }

std::optional<std::string> label(double time)
{
    const double seconds = std::max(std::floor(time), 0.0);
    if (!(seconds < countLimit))
        return std::nullopt;
    return TimeFormatting::playbackTime(seconds);
}

double tickX(double time, double pixelsPerSecond, double duration, double width)
{
    const double x = pixelsPerSecond * time;
    if (std::isfinite(x))
        return std::clamp(x, 0.0, width);
    const double proportional = time / duration * width;
    return std::isfinite(proportional) ? std::clamp(proportional, 0.0, width) : 0.0;
}

struct TickWalk {
    double duration;
    double width;
    double pixelsPerSecond;
    double lo;
    double hi;
    std::size_t cap;
    std::vector<TimelineRulerTick>& ticks;

    void list(double cursor, TimelineRulerTick::Kind kind) const
    {
        const double time = std::clamp(cursor, 0.0, duration);
        if (time < lo || time > hi)
            return;
        ticks.push_back({ time, tickX(time, pixelsPerSecond, duration, width), kind,
            kind == TimelineRulerTick::Kind::major ? label(time) : std::nullopt });
    }
};

// Two cursors walk the minor and the major series by repeated addition, so series whose intervals are
// not multiples of each other interleave. For extreme but finite inputs an addition may not move a
// cursor; the walk then stops, and the passes are bounded in any case.
void walkTicks(const TickWalk& walk, double minor, double major, double epsilon)
{
    double minorCursor = std::floor(walk.lo / minor) * minor;
    double majorCursor = std::floor(walk.lo / major) * major;
    const std::size_t passLimit = walk.cap * 4 + 8;
    for (std::size_t pass = 0; pass == 0 || (walk.ticks.size() < walk.cap && pass < passLimit); ++pass) {
        if (std::min(minorCursor, majorCursor) > walk.hi)
            return;
        const double minorBefore = minorCursor;
        const double majorBefore = majorCursor;
        if (std::abs(minorCursor - majorCursor) <= epsilon) {
            walk.list(majorCursor, TimelineRulerTick::Kind::major);
            minorCursor += minor;
            majorCursor += major;
            if (minorCursor == minorBefore || majorCursor == majorBefore)
                return;
        } else if (majorCursor < minorCursor) {
            walk.list(majorCursor, TimelineRulerTick::Kind::major);
            majorCursor += major;
            if (majorCursor == majorBefore)
                return;
        } else {
            walk.list(minorCursor, TimelineRulerTick::Kind::minor);
            minorCursor += minor;
            if (minorCursor == minorBefore)
                return;
        }
    }
}

}

std::int64_t TimelineRulerScale::estimatedTickCount(double visibleSeconds, double minorInterval, double majorInterval)
{
    return saturatingSum(seriesCount(visibleSeconds, minorInterval), seriesCount(visibleSeconds, majorInterval));
}

double TimelineRulerScale::resolvedMajorInterval(double targetMajor, double minimumMajor, double visibleSeconds,
    const Configuration& configuration)
{
    const double floor = intervalFloor(configuration);
    double major = guardedCeiling(std::max({ 1.0, targetMajor, minimumMajor }), floor);
    if (!std::isfinite(visibleSeconds) || visibleSeconds < 0)
        return major;
    const std::int64_t limit = std::max<std::int64_t>(configuration.maximumMajorTickCount, 1);
    while (isUsable(major) && seriesCount(visibleSeconds, major) > limit) {
        const double next = nextStepAbove(major, floor);
        if (!(next > major))
            break;
        major = next;
    }
    return major;
}

std::pair<double, double> TimelineRulerScale::resolvedIntervals(double visibleSeconds, double availableWidth,
    const Configuration& configuration)
{
    const double floor = intervalFloor(configuration);
    const double width = std::max(availableWidth, 1.0);
    const double minorSlots = width / std::max(configuration.minimumMinorSpacing, 1.0);
    const double majorSlots = width / std::max(configuration.minimumMajorSpacing, 1.0);
    const double rawMinor = std::max(floor, visibleSeconds / std::max(minorSlots, 1.0));
    const double rawMajor = std::max(floor, visibleSeconds / std::max(majorSlots, 1.0));

    double minor = guardedCeiling(rawMinor, floor);
    double major = resolvedMajorInterval(rawMajor, minor, visibleSeconds, configuration);
    const std::int64_t limit = std::max<std::int64_t>(configuration.maximumTickCount, 1);
    while (estimatedTickCount(visibleSeconds, minor, major) > limit) {
        const double next = nextStepAbove(minor, floor);
        if (!(next > minor))
            break;
        minor = next;
        major = resolvedMajorInterval(rawMajor, minor, visibleSeconds, configuration);
    }
    return { minor, major };
}

TimelineRulerScale TimelineRulerScale::make(double duration, double pixelsPerSecond, double width, double contentOffsetX,
    std::optional<double> viewportWidth, const Configuration& configuration)
{
    if (!isUsable(duration) || !isUsable(width) || !isUsable(pixelsPerSecond))
        return {};

    TimelineRulerScale scale;
    scale.duration = duration;
    scale.width = width;
    scale.pixelsPerSecond = pixelsPerSecond;

    const double viewport = viewportWidth && isUsable(*viewportWidth) ? std::min(*viewportWidth, width) : width;
    const double offset = std::isfinite(contentOffsetX) ? std::clamp(contentOffsetX, 0.0, std::max(width - viewport, 0.0)) : 0.0;
    scale.visibleStart = std::clamp(offset / pixelsPerSecond, 0.0, duration);
    scale.visibleEnd = std::clamp((offset + viewport) / pixelsPerSecond, 0.0, duration);
    const double visibleSeconds = std::max(scale.visibleEnd - scale.visibleStart, 0.0);

    std::tie(scale.minorInterval, scale.majorInterval) = resolvedIntervals(visibleSeconds, viewport, configuration);
    if (!(scale.minorInterval > 0) || !(scale.majorInterval > 0))
        return scale;

    const auto cap = static_cast<std::size_t>(std::max<std::int64_t>(configuration.maximumTickCount, 1));
    const auto estimate = static_cast<std::uint64_t>(estimatedTickCount(visibleSeconds, scale.minorInterval, scale.majorInterval));
    scale.ticks.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(estimate, cap)) + 1);
    const double epsilon = std::max(scale.minorInterval, scale.majorInterval) * 1e-7;
    const double lo = std::max(scale.visibleStart - epsilon, 0.0);
    const double hi = std::min(scale.visibleEnd + epsilon, duration);
    walkTicks({ duration, width, pixelsPerSecond, lo, hi, cap, scale.ticks }, scale.minorInterval, scale.majorInterval, epsilon);

    // A tick already at the end stands in for the endpoint; at the cap the endpoint takes the last place.
    const bool endIsVisible = scale.visibleStart - epsilon <= duration && duration <= scale.visibleEnd + epsilon;
    if (endIsVisible && (scale.ticks.empty() || std::abs(scale.ticks.back().time - duration) > epsilon)) {
        if (scale.ticks.size() >= cap)
            scale.ticks.pop_back();
        scale.ticks.push_back({ duration, width, TimelineRulerTick::Kind::endpoint, std::nullopt });
    }
    return scale;
}

}
