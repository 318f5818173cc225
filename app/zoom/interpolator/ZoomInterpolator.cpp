#include "app/zoom/interpolator/ZoomInterpolator.h"

#include "app/model/recording/CursorMotionMath.h"
#include "app/zoom/core/TimeOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane::ZoomInterpolator {

namespace {

constexpr double nominalBoundaryDuration = 1.15;
constexpr double longestFollowPathBoundary = 2.2;
constexpr double smallestResponse = 0.001;

double nominalDuration(double springResponse)
{
    return springResponse >= smallestResponse ? std::max(nominalBoundaryDuration, springResponse) : nominalBoundaryDuration;
}

// A boundary next to a gap that is not bridged must fit into part of the gap.
double cappedByGap(double duration, double gap, bool connects)
{
    if (!(gap > 0) || connects)
        return duration;
    return std::min(duration, std::max(0.14, 0.46 * gap));
}

struct BoundaryDurations {
    double entry;
    double exit;
};

BoundaryDurations boundaryDurations(std::size_t index, const std::vector<ZoomSpan>& spans, double nominal, double assistAmount)
{
    const ZoomSpan& span = spans[index];
    BoundaryDurations durations { followPathAdjustedBoundaryDuration(span, BoundaryPhase::entry, nominal),
        followPathAdjustedBoundaryDuration(span, BoundaryPhase::exit, nominal) };
    if (index > 0) {
        const ZoomSpan& previous = spans[index - 1];
        double gap = span.startTime - previous.endTime;
        durations.entry = cappedByGap(durations.entry, gap, gap > 0 && shouldConnectAcrossGap(previous, span, assistAmount));
    }
    if (index + 1 < spans.size()) {
        const ZoomSpan& next = spans[index + 1];
        double gap = next.startTime - span.endTime;
        durations.exit = cappedByGap(durations.exit, gap, gap > 0 && shouldConnectAcrossGap(span, next, assistAmount));
    }
    return durations;
}

CameraState withRuntimeVisibility(const ZoomSpan& span, CameraState camera, double time, const CursorRecording* recording)
{
    if (!recording || !shouldApplyRuntimeCursorVisibility(span))
        return camera;
    Point center = cursorVisibilityClampedCenter(camera.center(), camera.scale, time, recording);
    return { camera.scale, center.x, center.y };
}

// Plays the spring faster when it would not settle within the window, so that it lands on time.
double springElapsed(double sinceWindowStart, double window, double settleTime)
{
    double factor = window > 1e-6 && settleTime / window >= 1 ? settleTime / window : 1;
    return sinceWindowStart * factor;
}

CameraState enteringCamera(const ZoomSpan& span, double time, double window, double assistAmount, const CursorRecording* recording)
{
    CameraState endpoint = spanCameraState(span, span.startTime, assistAmount, recording);
    CameraState state;
    if (span.instantAnimation) {
        state = boundaryInterpolatedState(CameraState::identity(), endpoint, span, 1, 1);
    } else {
        double settle = boundarySpringSettleTime(SpanBoundaryPhase::entering, endpoint, { 0, 0 });
        double elapsed = springElapsed(time - (span.startTime - window), window, settle);
        state = followPathBoundarySpringState(SpanBoundaryPhase::entering, endpoint, elapsed, { 0, 0 });
    }
    return withRuntimeVisibility(span, boundaryState(state, endpoint, span), time, recording);
}

CameraState exitingCamera(const ZoomSpan& span, double time, double window, double assistAmount, const CursorRecording* recording)
{
    CameraState endpoint = spanCameraState(span, span.endTime, assistAmount, recording);
    CameraState state;
    if (span.instantAnimation) {
        state = boundaryInterpolatedState(endpoint, CameraState::identity(), span, 1, 1);
    } else {
        Point velocity = followPathTerminalPanVelocity(span).value_or(Point { 0, 0 });
        double settle = boundarySpringSettleTime(SpanBoundaryPhase::exiting, endpoint, velocity);
        state = followPathBoundarySpringState(SpanBoundaryPhase::exiting, endpoint, springElapsed(time - span.endTime, window, settle), velocity);
    }
    return withRuntimeVisibility(span, boundaryState(state, endpoint, span), time, recording);
}

}

bool spansAreSortedByStartTime(const std::vector<ZoomSpan>& spans)
{
    return std::is_sorted(spans.begin(), spans.end(), [](const ZoomSpan& a, const ZoomSpan& b) { return precedesInTime(a.startTime, b.startTime); });
}

std::vector<ZoomSpan> preparedSpans(const std::vector<ZoomSpan>& spans)
{
    std::vector<ZoomSpan> prepared = spans;
    stableSortByTime(prepared, [](const ZoomSpan& span) { return span.startTime; });
    for (ZoomSpan& span : prepared) {
        span.cameraKeyframes = orderedCameraKeyframes(std::move(span.cameraKeyframes));
        if (hasCurrentCameraPlan(span))
            span.followPathSamples = orderedCameraKeyframes(std::move(span.followPathSamples));
        else
            span.followPathSamples.reset();
        span.focusRegions = orderedFocusRegions(std::move(span.focusRegions));
        span.clickTargets = orderedClickTargets(std::move(span.clickTargets));
    }
    return prepared;
}

namespace {

// Where the picture a clip starts with first shows without a cut: the clip's own start, or further
// back while the clip before it on the timeline ends on the very picture it starts with (a split).
double uncutSourceStart(const Clip& clip, const std::vector<Clip>& clips)
{
    constexpr double tolerance = 1e-6;
    const Clip* current = &clip;
    for (std::size_t steps = 0; steps < clips.size(); ++steps) {
        const auto previous = std::find_if(clips.begin(), clips.end(), [&](const Clip& candidate) {
            return &candidate != current && std::abs(candidate.endTime - current->startTime) < tolerance
                && std::abs(candidate.sourceEnd - current->sourceStart) < tolerance && candidate.speedMultiplier == current->speedMultiplier;
        });
        if (previous == clips.end())
            break;
        current = &*previous;
    }
    return current->sourceStart;
}

// How long before its start a span's entry may begin: back to the last cut before the latest clip
// that shows the span's start; without limit where no clip shows it (or none are given).
double entryRoomInClips(const ZoomSpan& span, const std::vector<Clip>* clips)
{
    double room = std::numeric_limits<double>::infinity();
    if (!clips)
        return room;
    for (const Clip& clip : *clips) {
        if (clip.sourceStart <= span.startTime && span.startTime < clip.sourceEnd)
            room = std::min(room, span.startTime - uncutSourceStart(clip, *clips));
    }
    return room;
}

CameraState cameraAt(double time, const std::vector<ZoomSpan>& spans, const std::vector<Clip>* clips, double springResponse, double springDamping,
    double glideAmount, double assistAmount, const CursorRecording* recording)
{
    if (auto bridged = connectedState(time, spans, springResponse, springDamping, glideAmount, assistAmount, recording))
        return *bridged;
    for (const ZoomSpan& span : spans) {
        if (!(span.startTime <= time && time <= span.endTime))
            continue;
        CameraState camera = spanCameraState(span, time, assistAmount, recording);
        camera.scale = cursorMotion::atLeastOne(camera.scale);
        if (camera.scale > zoomedScaleThreshold)
            camera = withRuntimeVisibility(span, camera, time, recording);
        return camera;
    }
    double margin = std::max(longestFollowPathBoundary, std::isnan(springResponse) ? 0 : springResponse);
    double nominal = nominalDuration(springResponse);
    for (std::size_t index = 0; index < spans.size(); ++index) {
        const ZoomSpan& span = spans[index];
        if (!(span.startTime - margin <= time && time <= span.endTime + margin))
            continue;
        double instantWindow = springResponse > smallestResponse ? springResponse : smallestResponse;
        BoundaryDurations durations = span.instantAnimation ? BoundaryDurations { instantWindow, instantWindow }
                                                            : boundaryDurations(index, spans, nominal, assistAmount);
        // An instant span cuts in whatever its window; a span from a clip's first picture shows no entry
        // at all, and keeps its whole one so that a look back from that picture (the motion blur's)
        // finds the camera already there.
        const double room = entryRoomInClips(span, clips);
        if (!span.instantAnimation && room > 0)
            durations.entry = std::min(durations.entry, room);
        if (span.startTime - durations.entry <= time && time < span.startTime)
            return enteringCamera(span, time, durations.entry, assistAmount, recording);
        if (span.endTime < time && time <= span.endTime + durations.exit)
            return exitingCamera(span, time, durations.exit, assistAmount, recording);
    }
    return CameraState::identity();
}

}

CameraState targetState(double time, const std::vector<ZoomSpan>& spans, double springResponse, double springDamping, double glideAmount,
    double assistAmount, const CursorRecording* recording)
{
    return cameraAt(time, spans, nullptr, springResponse, springDamping, glideAmount, assistAmount, recording);
}

CameraState targetStateInClips(double time, const std::vector<ZoomSpan>& spans, const std::vector<Clip>& clips, double springResponse,
    double springDamping, double glideAmount, double assistAmount, const CursorRecording* recording)
{
    return cameraAt(time, spans, &clips, springResponse, springDamping, glideAmount, assistAmount, recording);
}

CameraState boundaryCameraState(const ZoomSpan& span, BoundaryPhase phase, double, double, double, double assistAmount,
    const CursorRecording* recording)
{
    return spanCameraState(span, phase == BoundaryPhase::entry ? span.startTime : span.endTime, assistAmount, recording);
}

double followPathAdjustedBoundaryDuration(const ZoomSpan& span, BoundaryPhase phase, double nominal)
{
    if (!hasFollowPath(span))
        return nominal;
    const CameraKeyframe& sample = phase == BoundaryPhase::entry ? span.followPathSamples->front() : span.followPathSamples->back();
    Point pan = cameraPan({ span.zoomLevel, sample.centerX, sample.centerY });
    double length = std::hypot(pan.x, pan.y);
    if (!(length > 1e-6))
        return nominal;
    return std::max(nominal, std::min(longestFollowPathBoundary, length * 1.9 / 1.25));
}

double estimatedBoundaryCost(std::size_t index, const std::vector<ZoomSpan>& spans, double assistAmount)
{
    if (index >= spans.size())
        return 0;
    if (spans[index].instantAnimation)
        return followPathAdjustedBoundaryDuration(spans[index], BoundaryPhase::entry, nominalBoundaryDuration)
            + followPathAdjustedBoundaryDuration(spans[index], BoundaryPhase::exit, nominalBoundaryDuration);
    BoundaryDurations durations = boundaryDurations(index, spans, nominalBoundaryDuration, assistAmount);
    return durations.entry + durations.exit;
}

}
