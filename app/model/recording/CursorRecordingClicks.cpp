// Clicks and the click animation of a recorded track.

#include "app/model/recording/CursorRecording.h"

#include "app/model/recording/CursorMotionMath.h"

#include <algorithm>
#include <limits>

namespace kestrovane {

using namespace cursorMotion;

namespace {

constexpr double pressRampSeconds = 0.11;
constexpr double releaseFadeSeconds = 0.18;
constexpr double velocityWindowSeconds = 0.05;

double speedFade(double speed)
{
    return 1 - smoothstep(clamp01((speed - 420) / 980));
}

bool isPressEdge(const std::vector<CursorSample>& samples, std::size_t index)
{
    return samples[index].isPressed && !samples[index - 1].isPressed;
}

}

std::optional<CursorPosition> CursorRecording::shownPosition(double time) const
{
    auto raw = rawPosition(time);
    if (!raw || isInUnitSquare(*raw))
        return interpolatedTrackPosition(time, m_smoothedSamples);
    return raw;
}

std::optional<CursorRecording::Edge> CursorRecording::latestEdge(bool pressed, std::ptrdiff_t endingAt, double notBefore) const
{
    if (endingAt <= 0 || m_samples.empty())
        return std::nullopt;
    const std::size_t last = std::min(static_cast<std::size_t>(endingAt), m_samples.size() - 1);
    for (std::size_t index = last; index >= 1; --index) {
        const CursorSample& sample = m_samples[index];
        if (!(sample.timestamp >= notBefore))
            return std::nullopt;
        if (sample.isPressed == pressed && m_samples[index - 1].isPressed != pressed)
            return Edge { index, sample.timestamp };
    }
    return std::nullopt;
}

std::optional<CursorRecording::Edge> CursorRecording::latestPressEdge(std::ptrdiff_t endingAt, double notBefore) const
{
    return latestEdge(true, endingAt, notBefore);
}

std::optional<CursorRecording::Edge> CursorRecording::latestReleaseEdge(std::ptrdiff_t endingAt, double notBefore) const
{
    return latestEdge(false, endingAt, notBefore);
}

std::vector<ClickEvent> CursorRecording::clickEvents() const
{
    std::vector<ClickEvent> events;
    for (std::size_t index = 1; index < m_samples.size(); ++index) {
        if (isPressEdge(m_samples, index))
            events.push_back({ m_samples[index].timestamp, m_samples[index].x, m_samples[index].y });
    }
    return events;
}

std::vector<ClickEvent> CursorRecording::visualClickEvents(bool motionSmoothingEnabled) const
{
    if (!motionSmoothingEnabled)
        return clickEvents();
    std::vector<ClickEvent> events;
    for (std::size_t index = 1; index < m_samples.size(); ++index) {
        if (!isPressEdge(m_samples, index))
            continue;
        const CursorSample& sample = m_samples[index];
        auto shown = shownPosition(sample.timestamp);
        if (shown && isInUnitSquare(*shown))
            events.push_back({ sample.timestamp, shown->x, shown->y });
        else
            events.push_back({ sample.timestamp, sample.x, sample.y });
    }
    return events;
}

double CursorRecording::renderedVelocity(double time, double window) const
{
    const double halfWindow = window > 0.008 ? window : 0.008;
    auto before = shownPosition(time - halfWindow);
    auto after = shownPosition(time + halfWindow);
    if (!before || !after)
        return 0;
    const double distance = scaledDistance(after->x - before->x, after->y - before->y, m_motionReferenceSize.width, m_motionReferenceSize.height);
    return distance / std::max(0.001, 2 * halfWindow);
}

double CursorRecording::clickVisualAlignmentAttenuation(double time) const
{
    auto raw = rawPosition(time);
    auto shown = shownPosition(time);
    if (!raw || !shown)
        return 1;
    const double distance = scaledDistance(shown->x - raw->x, shown->y - raw->y, m_motionReferenceSize.width, m_motionReferenceSize.height);
    return 1 - smoothstep(clamp01((distance - 6) / 22));
}

double CursorRecording::clickInteractionDepth(double time) const
{
    if (m_samples.empty())
        return 0;
    const std::size_t index = lastIndexAtOrBefore(m_samples, time);
    const auto signedIndex = static_cast<std::ptrdiff_t>(index);
    const double noLimit = std::numeric_limits<double>::lowest();
    auto weight = [this](double at) { return clickVisualAlignmentAttenuation(at) * speedFade(renderedVelocity(at, velocityWindowSeconds)); };

    if (m_samples[index].isPressed) {
        auto press = latestPressEdge(signedIndex, noLimit);
        // Held since the first sample: there is no press to ramp up from.
        if (!press)
            return weight(time);
        return smootherstep(clamp01((time - press->timestamp) / pressRampSeconds)) * weight(press->timestamp);
    }

    auto release = latestReleaseEdge(signedIndex, time - releaseFadeSeconds);
    if (!release)
        return 0;
    auto press = latestPressEdge(static_cast<std::ptrdiff_t>(release->index), noLimit);
    // A short press fades out from the level its ramp had reached.
    const double level = press ? smootherstep(clamp01((release->timestamp - press->timestamp) / pressRampSeconds)) : 1;
    const double weightedAt = press ? press->timestamp : release->timestamp;
    const double fade = 1 - smootherstep(clamp01((time - release->timestamp) / releaseFadeSeconds));
    return level * fade * weight(weightedAt);
}

}
