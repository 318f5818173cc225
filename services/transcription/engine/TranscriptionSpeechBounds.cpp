#include "services/transcription/engine/TranscriptionSpeechBounds.h"

#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrovane {

namespace {

constexpr std::size_t windowStep = 50; // frames: one second
constexpr double minimumSpeechEnergy = 1e-6;
constexpr double minimumTrimmedLength = 2.0;
constexpr std::size_t minimumTrimmedFrames = 100;
constexpr double speechMargin = 0.5;
constexpr double minimumEdgeMove = 1.0;
constexpr double durationTolerance = 3.125e-5;

// The element at `index` of the values as if sorted ascending; reorders them.
double orderStatistic(std::vector<double>& values, std::size_t index)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

// A frame bound from a time, kept within 0...frameCount; NaN gives 0.
std::size_t clampedFrame(double frame, std::size_t frameCount)
{
    if (!(frame > 0))
        return 0;
    return frame >= static_cast<double>(frameCount) ? frameCount : static_cast<std::size_t>(frame);
}

}

TranscriptionSpeechBounds::TranscriptionSpeechBounds(std::span<const float> samples, const TranscriptionCancellation& cancellation)
{
    if (samples.empty() || samples.size() > static_cast<std::size_t>(TranscriptionPCMLayout::maximumFrameCount))
        throw TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidAudio);
    m_frameEnergies.reserve((samples.size() + samplesPerFrame - 1) / samplesPerFrame);
    for (std::size_t start = 0; start < samples.size(); start += samplesPerFrame) {
        cancellation.throwIfCancelled();
        auto frame = samples.subspan(start, std::min(samplesPerFrame, samples.size() - start));
        double sumOfSquares = 0;
        for (float sample : frame) {
            if (!std::isfinite(sample))
                throw TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidAudio);
            sumOfSquares += static_cast<double>(sample) * static_cast<double>(sample);
        }
        m_frameEnergies.push_back(std::sqrt(sumOfSquares / static_cast<double>(frame.size())));
    }
    auto sorted = m_frameEnergies;
    m_noiseFloor = orderStatistic(sorted, (sorted.size() - 1) / 5);
    m_duration = static_cast<double>(samples.size()) / TranscriptionPCMLayout::sampleRate;
}

double TranscriptionSpeechBounds::mostSpeechDenseWindowStart(double seconds) const
{
    const double rounded = std::round(seconds / frameDuration);
    const std::size_t frameCount = m_frameEnergies.size();
    if (!(rounded > 0) || m_duration <= seconds || static_cast<double>(frameCount) <= rounded)
        return 0;
    const auto window = static_cast<std::size_t>(rounded);
    const double threshold = std::max(4 * m_noiseFloor, minimumSpeechEnergy);
    // prefix[i] counts the speech-like frames before frame i, so any window's count is one subtraction.
    std::vector<std::uint32_t> prefix(frameCount + 1, 0);
    for (std::size_t index = 0; index < frameCount; ++index)
        prefix[index + 1] = prefix[index] + (m_frameEnergies[index] > threshold ? 1 : 0);
    const std::size_t lastStart = frameCount - window;
    std::size_t best = 0;
    std::uint32_t bestCount = 0;
    auto consider = [&](std::size_t start) {
        const std::uint32_t count = prefix[start + window] - prefix[start];
        if (count > bestCount) {
            best = start;
            bestCount = count;
        }
    };
    for (std::size_t start = 0; start < lastStart; start += windowStep)
        consider(start);
    // The last possible start counts only when the whole-second stepping lands on it.
    if (lastStart % windowStep == 0)
        consider(lastStart);
    return static_cast<double>(best) * frameDuration;
}

double TranscriptionSpeechBounds::peakEnergy(Range range) const
{
    const std::size_t frameCount = m_frameEnergies.size();
    const std::size_t first = clampedFrame(std::floor(range.lower / frameDuration), frameCount);
    const std::size_t last = clampedFrame(std::ceil(range.upper / frameDuration), frameCount);
    if (first >= last)
        return -1;
    return *std::max_element(m_frameEnergies.begin() + static_cast<std::ptrdiff_t>(first), m_frameEnergies.begin() + static_cast<std::ptrdiff_t>(last));
}

TranscriptionSpeechBounds::Range TranscriptionSpeechBounds::trimmingLongQuietEdges(Range range) const
{
    if (range.upper > m_duration + durationTolerance || !(range.upper - range.lower >= minimumTrimmedLength))
        return range;
    // The frames that lie wholly inside the range.
    const std::size_t frameCount = m_frameEnergies.size();
    const std::size_t low = clampedFrame(std::ceil(range.lower / frameDuration), frameCount);
    const std::size_t high = clampedFrame(std::floor(range.upper / frameDuration), frameCount);
    if (high < low + minimumTrimmedFrames)
        return range;
    const auto& energies = m_frameEnergies;
    std::vector<double> sorted(energies.begin() + static_cast<std::ptrdiff_t>(low), energies.begin() + static_cast<std::ptrdiff_t>(high));
    const std::size_t count = sorted.size();
    const double p20 = orderStatistic(sorted, (count - 1) / 5);
    const double p98 = orderStatistic(sorted, static_cast<std::size_t>(static_cast<double>(count - 1) * 0.98));
    const double quiet = std::max(4 * p20, minimumSpeechEnergy);
    if (!(p98 >= 4 * quiet))
        return range;
    const double loud = 2 * quiet;

    std::size_t first = high;
    std::size_t last = 0;
    for (std::size_t index = low; index < high; ++index) {
        // Three quiet-but-above-floor frames in a row count as speech, through to the third.
        const bool threeAboveQuiet = index + 2 < high && energies[index] > quiet && energies[index + 1] > quiet && energies[index + 2] > quiet;
        if (!(energies[index] > loud) && !threeAboveQuiet)
            continue;
        first = std::min(first, index);
        last = std::max(last, threeAboveQuiet ? index + 2 : index);
    }
    if (first == high)
        return range;
    double start = std::max(range.lower, frameDuration * static_cast<double>(first) - speechMargin);
    if (start - range.lower < minimumEdgeMove)
        start = range.lower;
    double end = std::min(frameDuration * static_cast<double>(last + 1) + speechMargin, range.upper);
    if (range.upper - end < minimumEdgeMove)
        end = range.upper;
    if (end > start)
        return { start, end };
    return range;
}

}
