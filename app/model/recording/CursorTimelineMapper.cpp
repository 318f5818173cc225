#include "app/model/recording/CursorTimelineMapper.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::CursorTimelineMapper {

namespace {

// The usable segments: finite, first ≤ last, duration ≥ 0, sorted by first host time, each with its
// finite, non-negative frame timings sorted by host time.
std::vector<CursorVideoSegmentTiming> prepared(const std::vector<CursorVideoSegmentTiming>& segments)
{
    std::vector<CursorVideoSegmentTiming> result;
    for (const auto& segment : segments) {
        if (!std::isfinite(segment.firstHostTimeSeconds) || !std::isfinite(segment.lastHostTimeSeconds)
            || !std::isfinite(segment.durationSeconds) || segment.firstHostTimeSeconds > segment.lastHostTimeSeconds
            || segment.durationSeconds < 0)
            continue;
        CursorVideoSegmentTiming kept = segment;
        kept.frameTimings.clear();
        for (const auto& frame : segment.frameTimings) {
            if (std::isfinite(frame.displayHostTimeSeconds) && std::isfinite(frame.timelineSeconds) && frame.timelineSeconds >= 0)
                kept.frameTimings.push_back(frame);
        }
        std::stable_sort(kept.frameTimings.begin(), kept.frameTimings.end(),
            [](const auto& a, const auto& b) { return a.displayHostTimeSeconds < b.displayHostTimeSeconds; });
        result.push_back(std::move(kept));
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.firstHostTimeSeconds < b.firstHostTimeSeconds; });
    return result;
}

// The time of a host time within one segment's movie.
double timeWithin(const CursorVideoSegmentTiming& segment, double hostTime)
{
    const auto& frames = segment.frameTimings;
    if (frames.size() == 1)
        return frames.front().timelineSeconds;
    if (!frames.empty()) {
        if (hostTime <= frames.front().displayHostTimeSeconds)
            return frames.front().timelineSeconds;
        if (hostTime >= frames.back().displayHostTimeSeconds)
            return frames.back().timelineSeconds;
        // The first frame displayed at or after the time: of frames sharing a display time, the first.
        auto atOrAfter = std::lower_bound(frames.begin() + 1, frames.end(), hostTime,
            [](const CursorVideoFrameTiming& frame, double time) { return frame.displayHostTimeSeconds < time; });
        const auto& next = *atOrAfter;
        const auto& previous = *(atOrAfter - 1);
        const double span = next.displayHostTimeSeconds - previous.displayHostTimeSeconds;
        if (span <= 0)
            return next.timelineSeconds;
        const double fraction = (hostTime - previous.displayHostTimeSeconds) / span;
        return previous.timelineSeconds + (next.timelineSeconds - previous.timelineSeconds) * fraction;
    }
    const double span = segment.lastHostTimeSeconds - segment.firstHostTimeSeconds;
    if (span <= 0)
        return 0;
    return segment.durationSeconds * std::clamp((hostTime - segment.firstHostTimeSeconds) / span, 0.0, 1.0);
}

// The segments with the running maximum of their last host times and the durations before each, so
// that the first segment whose last host time reaches a time is found by bisection.
struct SegmentIndex {
    const std::vector<CursorVideoSegmentTiming>& segments;
    std::vector<double> runningLast;
    std::vector<double> offsets;

    explicit SegmentIndex(const std::vector<CursorVideoSegmentTiming>& prepared)
        : segments(prepared)
    {
        double last = -INFINITY;
        double offset = 0;
        for (const auto& segment : prepared) {
            last = std::max(last, segment.lastHostTimeSeconds);
            runningLast.push_back(last);
            offsets.push_back(offset);
            offset += segment.durationSeconds;
        }
    }

    std::optional<double> mapped(double hostTime) const
    {
        auto found = std::lower_bound(runningLast.begin(), runningLast.end(), hostTime,
            [](double last, double time) { return last + edgeTolerance < time; });
        if (found == runningLast.end())
            return std::nullopt;
        const auto index = static_cast<std::size_t>(found - runningLast.begin());
        const auto& segment = segments[index];
        if (hostTime < segment.firstHostTimeSeconds - edgeTolerance)
            return std::nullopt;
        return offsets[index] + timeWithin(segment, hostTime);
    }
};

// Whether times from `first` to `last` lie wholly more than the slack outside the segments' span.
bool needsAlignment(const std::vector<CursorVideoSegmentTiming>& segments, double first, double last)
{
    return first > segments.back().lastHostTimeSeconds + alignmentSlack || last < segments.front().firstHostTimeSeconds - alignmentSlack;
}

std::vector<CursorSample> emitted(const std::vector<HostTimeCursorSample>& samples, const std::vector<CursorVideoSegmentTiming>& segments)
{
    std::vector<CursorSample> result;
    double offset = 0;
    std::optional<double> previousTimestamp;
    result.reserve(samples.size() + segments.size());
    auto emit = [&](const HostTimeCursorSample& sample, double timestamp) {
        if (previousTimestamp)
            timestamp = std::max(timestamp, *previousTimestamp);
        previousTimestamp = timestamp;
        result.push_back({ .timestamp = timestamp, .x = sample.x, .y = sample.y, .isPressed = sample.isPressed, .kind = sample.kind });
    };
    // The samples are sorted by host time and each is taken at most once: a single cursor walks them
    // front to back, and each segment's first sample is found by bisection from the cursor on.
    auto cursor = samples.begin();
    for (const auto& segment : segments) {
        const double start = segment.firstHostTimeSeconds;
        const auto begin = std::lower_bound(cursor, samples.end(), start - edgeTolerance,
            [](const HostTimeCursorSample& sample, double value) { return sample.hostTimeSeconds < value; });
        const bool nearStart = begin != samples.end() && begin->hostTimeSeconds <= start + edgeTolerance;
        if (begin != samples.begin() && !nearStart)
            emit(*(begin - 1), offset + timeWithin(segment, start));
        cursor = begin;
        for (; cursor != samples.end() && cursor->hostTimeSeconds <= segment.lastHostTimeSeconds + edgeTolerance; ++cursor)
            emit(*cursor, offset + timeWithin(segment, cursor->hostTimeSeconds));
        offset += segment.durationSeconds;
    }
    return result;
}

std::vector<CursorSample> relative(const std::vector<HostTimeCursorSample>& samples)
{
    std::vector<CursorSample> result;
    result.reserve(samples.size());
    const double origin = samples.front().hostTimeSeconds;
    for (const auto& sample : samples)
        result.push_back(
            { .timestamp = std::max(0.0, sample.hostTimeSeconds - origin), .x = sample.x, .y = sample.y, .isPressed = sample.isPressed, .kind = sample.kind });
    return result;
}

}

std::vector<std::optional<double>> timelineSeconds(const std::vector<double>& forHostTimes, const std::vector<CursorVideoSegmentTiming>& videoSegments)
{
    if (forHostTimes.empty())
        return {};
    const auto segments = prepared(videoSegments);
    const double origin = forHostTimes.front();
    auto offsets = [&] {
        std::vector<std::optional<double>> result;
        for (double time : forHostTimes)
            result.push_back(std::max(0.0, time - origin));
        return result;
    };
    if (segments.empty())
        return offsets();
    const bool misaligned = needsAlignment(segments, forHostTimes.front(), forHostTimes.back());
    const double shift = misaligned ? segments.front().firstHostTimeSeconds - origin : 0;
    const SegmentIndex index(segments);
    std::vector<std::optional<double>> result;
    bool any = false;
    for (double time : forHostTimes) {
        result.push_back(index.mapped(time + shift));
        any = any || result.back().has_value();
    }
    if (misaligned && !any)
        return offsets();
    return result;
}

std::vector<CursorSample> makeRenderableSamples(const std::vector<HostTimeCursorSample>& from, const std::vector<CursorVideoSegmentTiming>& videoSegments)
{
    if (from.empty())
        return {};
    const auto segments = prepared(videoSegments);
    if (segments.empty())
        return relative(from);
    if (needsAlignment(segments, from.front().hostTimeSeconds, from.back().hostTimeSeconds)) {
        const double shift = segments.front().firstHostTimeSeconds - from.front().hostTimeSeconds;
        auto shifted = from;
        for (auto& sample : shifted)
            sample.hostTimeSeconds += shift;
        auto result = emitted(shifted, segments);
        return result.empty() ? relative(from) : result;
    }
    return emitted(from, segments);
}

}
