#include "app/model/recording/CursorRecording.h"

#include "app/model/recording/CursorMotionMath.h"
#include "app/model/recording/OneEuroCursorFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

using namespace cursorMotion;

CursorRecording::CursorRecording(double sampleRate, Size recordingSize, Size motionReferenceSize, std::optional<double> referenceDisplayHeight,
    std::vector<CursorSample> samples, std::optional<double> timelineEndTime)
    : m_sampleRate(sampleRate)
    , m_recordingSize(recordingSize)
    , m_motionReferenceSize(motionReferenceSize)
    , m_referenceDisplayHeight(referenceDisplayHeight)
{
    if (auto filled = withHeldCopies(samples, m_sampleRate, m_motionReferenceSize, timelineEndTime)) {
        m_samples = std::move(*filled);
        m_recordedSamples = std::move(samples);
    } else {
        m_samples = std::move(samples);
    }
    deriveTracks();
}

void CursorRecording::deriveTracks()
{
    m_smoothedSamples = OneEuroCursorFilter::smooth(m_samples);
    m_samplesInTimeOrder = cursorMotion::samplesInTimeOrder(m_samples);
    m_smoothedSamplesInTimeOrder = cursorMotion::samplesInTimeOrder(m_smoothedSamples);
    m_displayDragSegments = makeDisplayDragSegments(m_samples, m_motionReferenceSize);
}

void CursorRecording::fillStationaryGaps(std::optional<double> timelineEndTime)
{
    auto filled = withHeldCopies(recordedSamples(), m_sampleRate, m_motionReferenceSize, timelineEndTime);
    // Held copies only ever come in addition to the recorded samples, so more samples is more held.
    if (!filled || filled->size() <= m_samples.size())
        return;
    if (!m_recordedSamples)
        m_recordedSamples = std::move(m_samples);
    m_samples = std::move(*filled);
    deriveTracks();
}

std::optional<std::vector<CursorSample>> CursorRecording::withHeldCopies(const std::vector<CursorSample>& recorded, double sampleRate,
    Size motionReferenceSize, std::optional<double> timelineEndTime)
{
    std::optional<std::vector<CursorSample>> filled;
    // Most recordings sample the pointer without pauses, and then there is nothing to copy.
    if (stationaryGapFillCount(recorded, sampleRate, motionReferenceSize, std::nullopt) > 0)
        filled = stationaryGapFilledSamples(recorded, sampleRate, motionReferenceSize, std::nullopt);
    const std::vector<CursorSample>& paused = filled ? *filled : recorded;
    if (stationaryGapFillCount(paused, sampleRate, motionReferenceSize, timelineEndTime) == 0)
        return filled;
    // The held samples then go through the filling once more, as a new recording's would.
    std::vector<CursorSample> held = stationaryGapFilledSamples(paused, sampleRate, motionReferenceSize, timelineEndTime);
    filled = stationaryGapFilledSamples(held, sampleRate, motionReferenceSize, std::nullopt);
    return filled;
}

namespace {

constexpr double holdLimitSeconds = 2;
constexpr double stationaryDistance = 8;

double fillStep(double sampleRate)
{
    // NaN counts as a slow rate: the coarsest step is the cheapest.
    if (!(sampleRate > 60))
        return 1.0 / 60;
    return 1 / std::min(sampleRate, 120.0);
}

bool isStationary(const CursorSample& first, const CursorSample& second, Size size)
{
    return scaledDistance(second.x - first.x, second.y - first.y, atLeastOne(size.width), atLeastOne(size.height)) <= stationaryDistance;
}

// Takes the recorded samples and held copies of them, in order, into an output, or only counts the
// copies when there is none; the number of copies is capped.
class HeldSampleWriter {
public:
    HeldSampleWriter(std::vector<CursorSample>* output, double step, std::size_t budget)
        : m_output(output)
        , m_step(step)
        , m_budget(budget)
    {
    }

    void keep(const CursorSample& sample)
    {
        if (m_output)
            m_output->push_back(sample);
        m_lastTimestamp = sample.timestamp;
    }

    // Copies at t + e, t + 2e, ... while strictly before the limit.
    void holdUntil(const CursorSample& sample, double limit)
    {
        const std::size_t bound = CursorRecording::stationaryFillIterationBound(limit - sample.timestamp, m_step);
        double time = sample.timestamp + m_step;
        for (std::size_t count = 0; count < bound && time < limit; ++count, time += m_step)
            holdAt(sample, time);
    }

    void holdAt(const CursorSample& sample, double time)
    {
        if (m_budget == 0)
            return;
        --m_budget;
        ++m_heldCount;
        m_lastTimestamp = time;
        if (m_output) {
            m_output->push_back(sample);
            m_output->back().timestamp = time;
        }
    }

    double lastTimestamp() const { return m_lastTimestamp; }
    std::size_t heldCount() const { return m_heldCount; }

private:
    std::vector<CursorSample>* m_output;
    double m_step;
    std::size_t m_budget;
    std::size_t m_heldCount = 0;
    double m_lastTimestamp = 0;
};

// The one walk over the samples that filling and counting share.
std::size_t walkStationaryGaps(const std::vector<CursorSample>& samples, double sampleRate, Size motionReferenceSize,
    std::optional<double> timelineEndTime, std::size_t sampleLimit, std::vector<CursorSample>* output)
{
    if (samples.empty())
        return 0;
    const double step = fillStep(sampleRate);
    const double minimumGap = std::max(2 * step, 0.05);
    // Recorded samples are always kept; only the held copies count against the limit.
    HeldSampleWriter writer(output, step, sampleLimit > samples.size() ? sampleLimit - samples.size() : 0);
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const CursorSample& sample = samples[index];
        writer.keep(sample);
        const double time = sample.timestamp;
        if (index + 1 < samples.size()) {
            const CursorSample& next = samples[index + 1];
            const double limit = std::min(next.timestamp, time + holdLimitSeconds);
            if (next.timestamp - time > minimumGap && isStationary(sample, next, motionReferenceSize) && limit - time > minimumGap)
                writer.holdUntil(sample, limit);
        } else if (timelineEndTime && std::isfinite(*timelineEndTime)) {
            const double limit = std::min(*timelineEndTime, time + holdLimitSeconds);
            if (limit - time > minimumGap) {
                writer.holdUntil(sample, limit);
                // Only this last copy may fall exactly on the limit, so the track reaches the timeline's end.
                if (time < limit && writer.lastTimestamp() != limit)
                    writer.holdAt(sample, limit);
            }
        }
    }
    return writer.heldCount();
}

}

std::vector<CursorSample> CursorRecording::stationaryGapFilledSamples(const std::vector<CursorSample>& samples, double sampleRate,
    Size motionReferenceSize, std::optional<double> timelineEndTime, std::size_t sampleLimit)
{
    std::vector<CursorSample> output;
    output.reserve(samples.size());
    walkStationaryGaps(samples, sampleRate, motionReferenceSize, timelineEndTime, sampleLimit, &output);
    return output;
}

std::size_t CursorRecording::stationaryGapFillCount(const std::vector<CursorSample>& samples, double sampleRate,
    Size motionReferenceSize, std::optional<double> timelineEndTime, std::size_t sampleLimit)
{
    return walkStationaryGaps(samples, sampleRate, motionReferenceSize, timelineEndTime, sampleLimit, nullptr);
}

std::size_t CursorRecording::stationaryFillIterationBound(double gapSeconds, double fillStep)
{
    if (!std::isfinite(gapSeconds) || !(fillStep > 0) || !std::isfinite(fillStep))
        return 0;
    const double bound = std::ceil(gapSeconds / fillStep) + 1;
    const double limit = double(stationaryFillIterationLimit);
    if (!std::isfinite(bound))
        return stationaryFillIterationLimit;
    return static_cast<std::size_t>(std::clamp(bound, 0.0, limit));
}

std::optional<CursorPosition> CursorRecording::interpolatedRawPosition(const std::vector<CursorSample>& samples, double time)
{
    if (samples.empty())
        return std::nullopt;
    return rawPositionFrom(samples, lastIndexAtOrBefore(samples, time), time);
}

CursorPosition CursorRecording::rawPositionFrom(const std::vector<CursorSample>& samples, std::size_t index, double time)
{
    const CursorSample& sample = samples[index];
    CursorPosition position { sample.x, sample.y, sample.isPressed };
    if (index + 1 < samples.size() && samples[index + 1].timestamp > sample.timestamp) {
        const CursorSample& next = samples[index + 1];
        const double progress = clamp01((time - sample.timestamp) / (next.timestamp - sample.timestamp));
        position.x += progress * (next.x - sample.x);
        position.y += progress * (next.y - sample.y);
    }
    return position;
}

std::optional<CursorPosition> CursorRecording::interpolatedTrackPosition(double time, const std::vector<CursorSample>& track)
{
    if (track.empty())
        return std::nullopt;
    if (auto end = trackEndPosition(track, time))
        return end;
    std::size_t low = 0;
    std::size_t high = track.size() - 1;
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (time >= track[middle].timestamp)
            low = middle;
        else
            high = middle;
    }
    return trackPositionBetween(track[low], track[high], time);
}

std::optional<CursorPosition> CursorRecording::trackEndPosition(const std::vector<CursorSample>& track, double time)
{
    const CursorSample& first = track.front();
    const CursorSample& last = track.back();
    if (time <= first.timestamp)
        return CursorPosition { first.x, first.y, first.isPressed };
    if (time >= last.timestamp)
        return CursorPosition { last.x, last.y, last.isPressed };
    return std::nullopt;
}

CursorPosition CursorRecording::trackPositionBetween(const CursorSample& before, const CursorSample& after, double time)
{
    // Samples closer than the fastest sampling step would make the blend overshoot wildly.
    const double progress = (time - before.timestamp) / std::max(1.0 / 240, after.timestamp - before.timestamp);
    return CursorPosition {
        before.x + progress * (after.x - before.x),
        before.y + progress * (after.y - before.y),
        progress < 0.5 ? before.isPressed : after.isPressed,
    };
}

std::optional<CursorPosition> CursorRecording::renderablePosition(const std::optional<CursorPosition>& position, Size motionReferenceSize)
{
    if (!position)
        return std::nullopt;
    // Two reference units beyond the edge, but never less than 0.2 % of the size.
    const double marginX = std::max(2 / atLeastOne(motionReferenceSize.width), 0.002);
    const double marginY = std::max(2 / atLeastOne(motionReferenceSize.height), 0.002);
    const bool drawable = position->x >= -marginX && position->x <= 1 + marginX && position->y >= -marginY && position->y <= 1 + marginY;
    if (!drawable)
        return std::nullopt;
    return CursorPosition { std::clamp(position->x, 0.0, 1.0), std::clamp(position->y, 0.0, 1.0), position->isPressed };
}

CursorKind CursorRecording::cursorKind(double time) const
{
    if (m_samples.empty())
        return CursorKind::pointer;
    if (!(time > m_samples.front().timestamp))
        return m_samples.front().kind;
    return m_samples[lastIndexAtOrBefore(m_samples, time)].kind;
}

}
