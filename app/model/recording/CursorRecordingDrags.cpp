// Drags: the drawn cursor snaps onto the real pointer while a drag is under way, and leans toward the
// release point for a moment afterwards while the smoothed track catches up.

#include "app/model/recording/CursorRecording.h"

#include "app/model/recording/CursorMotionMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

using namespace cursorMotion;

namespace {

constexpr double dragActivationDistance = 6;
constexpr double dragBlendSeconds = 0.1;
constexpr double releaseHoldSeconds = 0.7;
constexpr double dragReleaseFadeSeconds = 0.15;
constexpr double profileStep = 1.0 / 240;
constexpr double infinity = std::numeric_limits<double>::infinity();

double dragBlend(double time, double activation)
{
    if (time >= activation + dragBlendSeconds)
        return 1;
    return smoothstep(clamp01((time - activation) / dragBlendSeconds));
}

// The moment the distance from the press point, interpolated between two samples, reaches the threshold.
double activationCrossing(double previousTime, double previousDistance, double time, double distance)
{
    const double fraction = clamp01((dragActivationDistance - previousDistance) / std::max(1e-6, distance - previousDistance));
    return previousTime + (time - previousTime) * fraction;
}

}

std::vector<double> CursorRecording::makeReleaseProximityProfile(const std::vector<CursorSample>& samples, double releaseTime, Size motionReferenceSize)
{
    auto release = renderablePosition(interpolatedRawPosition(samples, releaseTime), motionReferenceSize);
    if (!release)
        return {};
    const double scaleX = atLeastOne(motionReferenceSize.width);
    const double scaleY = atLeastOne(motionReferenceSize.height);
    std::vector<double> profile;
    profile.reserve(releaseProximityProfileLength);
    double maximum = 0;
    for (std::size_t step = 0; step < releaseProximityProfileLength; ++step) {
        auto position = interpolatedRawPosition(samples, releaseTime + double(step) * profileStep);
        // Once the pointer has left the drawable area the correction is over for good: infinity stays.
        if (renderablePosition(position, motionReferenceSize))
            maximum = std::max(maximum, scaledDistance(clamp01(position->x) - release->x, clamp01(position->y) - release->y, scaleX, scaleY));
        else
            maximum = infinity;
        profile.push_back(maximum);
    }
    return profile;
}

std::vector<CursorRecording::DisplayDragSegment> CursorRecording::makeDisplayDragSegments(const std::vector<CursorSample>& samples, Size motionReferenceSize)
{
    std::vector<DisplayDragSegment> segments;
    const double scaleX = atLeastOne(motionReferenceSize.width);
    const double scaleY = atLeastOne(motionReferenceSize.height);
    std::size_t index = 0;
    while (index < samples.size()) {
        const CursorSample& press = samples[index];
        if (!press.isPressed) {
            ++index;
            continue;
        }
        if (index + 1 == samples.size())
            break;
        double previousTime = press.timestamp;
        double previousDistance = 0;
        std::optional<double> activation;
        std::size_t next = index + 1;
        for (; next < samples.size(); ++next) {
            const CursorSample& sample = samples[next];
            const double distance = scaledDistance(sample.x - press.x, sample.y - press.y, scaleX, scaleY);
            if (!sample.isPressed) {
                // A press that never moved far is a plain click, not a drag.
                if (!activation && distance <= dragActivationDistance)
                    break;
                if (!activation)
                    activation = activationCrossing(previousTime, previousDistance, sample.timestamp, distance);
                segments.push_back({ index, press.timestamp, sample.timestamp, *activation,
                    makeReleaseProximityProfile(samples, sample.timestamp, motionReferenceSize) });
                break;
            }
            if (!activation && distance > dragActivationDistance)
                activation = activationCrossing(previousTime, previousDistance, sample.timestamp, distance);
            previousTime = sample.timestamp;
            previousDistance = distance;
        }
        if (next == samples.size()) {
            // The track ended with the button still held.
            if (activation)
                segments.push_back({ index, press.timestamp, std::nullopt, *activation, {} });
            break;
        }
        index = next;
    }
    return segments;
}

double CursorRecording::dragReleaseTimeGate(double time, double release, double nextStart)
{
    const double holdEnd = std::min(nextStart, release + releaseHoldSeconds);
    if (time <= holdEnd)
        return 1;
    const double fadeEnd = std::min(nextStart, release + releaseHoldSeconds + dragReleaseFadeSeconds);
    if (time >= fadeEnd)
        return 0;
    return 1 - smoothstep(clamp01((time - holdEnd) / std::max(fadeEnd - holdEnd, 1e-9)));
}

double CursorRecording::dragReleaseProximityGate(const DisplayDragSegment& segment, double release, double upTo)
{
    const auto& profile = segment.releaseProximityMaxDistance;
    if (profile.empty())
        return 1;
    const double distance = profile[clampedIndex((upTo + 1e-9 - release) / profileStep, profile.size())];
    if (distance <= 20)
        return 1;
    if (distance >= 50)
        return 0;
    return 1 - smoothstep(clamp01((distance - 20) / 30));
}

std::optional<Point> CursorRecording::releaseAlignedPosition(const DisplayDragSegment& segment, double time, Point smoothed, double nextStart) const
{
    const double release = *segment.releaseTime;
    auto releasePoint = renderablePosition(rawPosition(release), m_motionReferenceSize);
    if (!releasePoint)
        return std::nullopt;
    auto shownAtRelease = shownPosition(release);
    if (!shownAtRelease)
        return std::nullopt;
    auto drawnAtRelease = renderablePosition(shownAtRelease, m_motionReferenceSize);
    if (!drawnAtRelease)
        drawnAtRelease = releasePoint;

    const double scaleX = atLeastOne(m_motionReferenceSize.width);
    const double scaleY = atLeastOne(m_motionReferenceSize.height);
    const double gapX = (releasePoint->x - drawnAtRelease->x) * scaleX;
    const double gapY = (releasePoint->y - drawnAtRelease->y) * scaleY;
    const double gap = std::hypot(gapX, gapY);
    if (!(gap > 1))
        return std::nullopt;
    const double directionX = gapX / gap;
    const double directionY = gapY / gap;
    // How far the smoothed position still lags behind where the cursor was shown at the release.
    const double lag = directionX * (releasePoint->x - smoothed.x) * scaleX + directionY * (releasePoint->y - smoothed.y) * scaleY
        - gap * (1 - dragBlend(release, segment.activationTime));
    if (!(lag > 0))
        return std::nullopt;
    const double gate = dragReleaseProximityGate(segment, release, time) * dragReleaseTimeGate(time, release, nextStart);
    if (!(gate > 0))
        return std::nullopt;
    return Point { smoothed.x + directionX * lag * gate / scaleX, smoothed.y + directionY * lag * gate / scaleY };
}

std::optional<Point> CursorRecording::dragAlignedDisplayPosition(double time, Point smoothed) const
{
    // Over a track in time order, the segments are in order too and each one's effect ends where the next
    // begins (its activation and release come no earlier than its press): only the last segment begun by
    // the time can apply, found by bisection. Elsewhere every segment is tried, first match wins.
    std::size_t index = 0;
    std::size_t end = m_displayDragSegments.size();
    if (m_samplesInTimeOrder && end > 0) {
        auto after = std::upper_bound(m_displayDragSegments.begin(), m_displayDragSegments.end(), time,
            [](double value, const DisplayDragSegment& segment) { return value < segment.startTime; });
        if (after == m_displayDragSegments.begin())
            return std::nullopt;
        end = static_cast<std::size_t>(after - m_displayDragSegments.begin());
        index = end - 1;
    }
    for (; index < end; ++index) {
        const auto& segment = m_displayDragSegments[index];
        const double activation = segment.activationTime;
        const double release = segment.releaseTime.value_or(infinity);
        const double nextStart = index + 1 < m_displayDragSegments.size() ? m_displayDragSegments[index + 1].startTime : infinity;
        if (activation <= time && time <= release && time < nextStart) {
            auto real = renderablePosition(rawPosition(time), m_motionReferenceSize);
            if (!real)
                return std::nullopt;
            const double blend = dragBlend(time, activation);
            return Point { smoothed.x + blend * (real->x - smoothed.x), smoothed.y + blend * (real->y - smoothed.y) };
        }
        if (segment.releaseTime && time > release && time < std::min(nextStart, release + releaseHoldSeconds + dragReleaseFadeSeconds))
            return releaseAlignedPosition(segment, time, smoothed, nextStart);
    }
    return std::nullopt;
}

std::optional<CursorPosition> CursorRecording::cursorDisplayRenderablePosition(double time, bool motionSmoothingEnabled) const
{
    if (!motionSmoothingEnabled)
        return m_samples.empty() ? std::nullopt : renderablePosition(rawPosition(time), m_motionReferenceSize);
    auto shown = shownPosition(time);
    if (!shown)
        return std::nullopt;
    auto drawable = renderablePosition(shown, m_motionReferenceSize);
    if (!drawable)
        drawable = renderablePosition(rawPosition(time), m_motionReferenceSize);
    if (!drawable)
        return std::nullopt;
    if (auto aligned = dragAlignedDisplayPosition(time, { drawable->x, drawable->y }))
        return CursorPosition { aligned->x, aligned->y, drawable->isPressed };
    return drawable;
}

CursorRecording CursorRecording::suppressingTerminalClick(const TerminalCursorClickSuppressionTarget& target) const
{
    const bool usable = m_samples.size() >= 2 && std::isfinite(target.timestamp) && std::isfinite(target.normalizedLocation.x)
        && std::isfinite(target.normalizedLocation.y) && std::isfinite(target.timeTolerance) && target.timeTolerance >= 0
        && std::isfinite(target.pointTolerance) && target.pointTolerance >= 0 && m_recordingSize.width > 0 && m_recordingSize.height > 0;
    if (!usable)
        return *this;
    std::optional<std::size_t> lastPress;
    for (std::size_t index = m_samples.size() - 1; index >= 1 && !lastPress; --index) {
        if (m_samples[index].isPressed && !m_samples[index - 1].isPressed)
            lastPress = index;
    }
    if (!lastPress)
        return *this;
    const CursorSample& press = m_samples[*lastPress];
    const bool matches = std::abs(press.timestamp - target.timestamp) <= target.timeTolerance
        && scaledDistance(press.x - target.normalizedLocation.x, press.y - target.normalizedLocation.y, m_recordingSize.width, m_recordingSize.height)
            <= target.pointTolerance;
    if (!matches)
        return *this;
    auto samples = m_samples;
    for (std::size_t index = *lastPress; index < samples.size(); ++index)
        samples[index].isPressed = false;
    return CursorRecording(m_sampleRate, m_recordingSize, m_motionReferenceSize, m_referenceDisplayHeight, std::move(samples));
}

}
