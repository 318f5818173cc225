#include "services/transcription/engine/TranscriptionSpeechBounds.h"

#include "platform/error/CancellationError.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace transcriptionSpeechBoundsTests {

using namespace kestrovane;
using Range = TranscriptionSpeechBounds::Range;

namespace {

// Audio of `frames` frames of 320 samples, each frame at a constant level (so its energy is that
// level), quiet except where `levels` says.
std::vector<float> framesAt(std::size_t frames, float quiet, const std::vector<std::pair<std::pair<std::size_t, std::size_t>, float>>& levels = {})
{
    std::vector<float> samples(frames * 320, quiet);
    for (const auto& [span, level] : levels) {
        for (std::size_t frame = span.first; frame < span.second; ++frame)
            std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(frame * 320), 320, frame % 2 ? level : -level);
    }
    return samples;
}

TranscriptionSpeechBounds bounds(const std::vector<float>& samples)
{
    TranscriptionCancellation cancellation;
    return { samples, cancellation };
}

// Zero samples that cost no memory: an anonymous mapping reads as the shared zero page.
class ZeroSamples {
public:
    explicit ZeroSamples(std::size_t count)
        : m_count(count)
        , m_bytes(count * sizeof(float))
        , m_address(::mmap(nullptr, m_bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0))
    {
    }
    ~ZeroSamples() { ::munmap(m_address, m_bytes); }

    std::span<const float> samples() const { return { static_cast<const float*>(m_address), m_count }; }

private:
    std::size_t m_count;
    std::size_t m_bytes;
    void* m_address;
};

std::optional<TranscriptionEngineFailure::Kind> constructionFailure(std::span<const float> samples)
{
    TranscriptionCancellation cancellation;
    try {
        TranscriptionSpeechBounds made(samples, cancellation);
    } catch (const TranscriptionEngineFailure& failure) {
        return failure.kind();
    }
    return std::nullopt;
}

}

TEST(TranscriptionSpeechBoundsTests, OneEnergyPerFrameTheLastFromItsOwnSamples)
{
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<double> energies;
    };
    std::vector<float> oneAndOne(321, 0.5f);
    oneAndOne.back() = -0.25f;
    std::vector<float> alternating(640);
    for (std::size_t index = 0; index < alternating.size(); ++index)
        alternating[index] = index < 320 ? (index % 2 ? 0.3f : -0.3f) : (index % 2 ? 0.4f : 0.0f);
    const Case cases[] = {
        { "one full frame", std::vector<float>(320, 0.5f), { 0.5 } },
        { "a frame and one sample", oneAndOne, { 0.5, 0.25 } },
        { "two frames", alternating, { std::sqrt(320.0 * 0.3f * 0.3f / 320), std::sqrt(160.0 * 0.4f * 0.4f / 320) } },
        { "under one frame", { 0.6f, -0.8f }, { std::sqrt((double(0.6f) * double(0.6f) + double(0.8f) * double(0.8f)) / 2) } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto made = bounds(entry.samples);
        ASSERT_EQ(made.frameEnergies().size(), entry.energies.size());
        for (std::size_t index = 0; index < entry.energies.size(); ++index)
            EXPECT_NEAR(made.frameEnergies()[index], entry.energies[index], 1e-12);
        EXPECT_DOUBLE_EQ(made.duration(), static_cast<double>(entry.samples.size()) / 16000);
    }
}

TEST(TranscriptionSpeechBoundsTests, NoiseFloorIsTheTwentiethPercentileRoundedDown)
{
    // Frames at 0.6, 0.5, ... falling: the smallest is last.
    for (std::size_t frames = 1; frames <= 6; ++frames) {
        SCOPED_TRACE(frames);
        std::vector<float> samples;
        for (std::size_t frame = 0; frame < frames; ++frame)
            samples.insert(samples.end(), 320, 0.1f * static_cast<float>(6 - frame));
        const double smallest = 0.1f * static_cast<float>(7 - frames);
        const double secondSmallest = 0.1f * static_cast<float>(8 - frames);
        EXPECT_NEAR(bounds(samples).noiseFloor(), frames < 6 ? smallest : secondSmallest, 1e-12);
    }
}

TEST(TranscriptionSpeechBoundsTests, SampleCountsOutsideOneHourAndNonFiniteSamplesAreInvalid)
{
    ZeroSamples oneHourAndOne(57'600'001);
    EXPECT_EQ(constructionFailure(oneHourAndOne.samples()), TranscriptionEngineFailure::Kind::invalidAudio);
    EXPECT_EQ(constructionFailure({}), TranscriptionEngineFailure::Kind::invalidAudio);
    EXPECT_EQ(constructionFailure(oneHourAndOne.samples().first(57'600'000)), std::nullopt);
    for (std::size_t at : { 0, 700, 959 }) {
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }) {
            SCOPED_TRACE(at);
            std::vector<float> samples(960, 0.1f);
            samples[at] = bad;
            EXPECT_EQ(constructionFailure(samples), TranscriptionEngineFailure::Kind::invalidAudio);
        }
    }
}

TEST(TranscriptionSpeechBoundsTests, CancellationIsSeenBeforeTheFirstFrame)
{
    TranscriptionCancellation cancellation;
    cancellation.markCancelled();
    std::vector<float> samples(3200, 0.1f);
    EXPECT_THROW(TranscriptionSpeechBounds(samples, cancellation), CancellationError);
}

TEST(TranscriptionSpeechBoundsTests, DenseWindowStartsOnAWholeSecondWithTheMostSpeech)
{
    struct Case {
        const char* name;
        std::vector<float> samples;
        double seconds;
        double start;
    };
    const float quiet = 0.001f;
    const float loud = 0.1f;
    const Case cases[] = {
        { "30 s of audio", framesAt(1500, quiet, { { { 1400, 1500 }, loud } }), 30, 0 },
        { "shorter than the window", framesAt(1000, quiet, { { { 900, 1000 }, loud } }), 30, 0 },
        // Longer than the window by a few samples, yet no more frames than it.
        { "no more frames than the window", std::vector<float>(480'161, quiet), 30.01, 0 },
        { "no window", framesAt(4000, quiet, { { { 3000, 4000 }, loud } }), 0.009, 0 },
        // 4760 frames: starts run 0, 50, ... 3250; 3260 is never tried, though it would hold more.
        { "the last start on the stepping", framesAt(4760, quiet, { { { 3260, 4760 }, loud } }), 30, 65 },
        // 4750 frames: the last possible start, 3250, is reached by the stepping.
        { "the last possible start", framesAt(4750, quiet, { { { 3250, 4750 }, loud } }), 30, 65 },
        // Equal bursts: the earlier window wins; a larger later one takes the first window holding it all.
        { "a tie", framesAt(5000, quiet, { { { 100, 200 }, loud }, { { 3000, 3100 }, loud } }), 30, 0 },
        { "no tie", framesAt(5000, quiet, { { { 100, 200 }, loud }, { { 3000, 3101 }, loud } }), 30, 33 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_DOUBLE_EQ(bounds(entry.samples).mostSpeechDenseWindowStart(entry.seconds), entry.start);
    }
}

TEST(TranscriptionSpeechBoundsTests, PeakEnergyTakesEveryFrameTheRangeTouches)
{
    // Frame energies 0.1, 0.2, 0.3, 0.4, 0.5.
    std::vector<float> samples;
    for (int frame = 1; frame <= 5; ++frame)
        samples.insert(samples.end(), 320, 0.1f * static_cast<float>(frame));
    auto made = bounds(samples);
    struct Case {
        const char* name;
        Range range;
        double peak;
    };
    const Case cases[] = {
        { "part of frames 1 and 2", { 0.03, 0.05 }, 0.3f },
        { "exactly frame 0", { 0, 0.02 }, 0.1f },
        { "all", { 0, 0.1 }, 0.5f },
        { "from before the start", { -1, 0.01 }, 0.1f },
        { "on past the end", { 0.09, 0.9 }, 0.5f },
        { "wholly after the last frame", { 0.1, 0.2 }, -1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_NEAR(made.peakEnergy(entry.range), entry.peak, 1e-9);
    }
}

TEST(TranscriptionSpeechBoundsTests, LongQuietEdgesAreTrimmedToTheSpeechAndItsMargin)
{
    const float background = 0.01f;
    // Clear of the factor of sixteen that decides, either way.
    const float sixteenTimes = 0.17f;
    struct Case {
        const char* name;
        std::vector<float> samples;
        Range range;
        Range trimmed;
    };
    const Case cases[] = {
        // Speech from 4.0 s to 6.0 s in 12 s of uniform background.
        { "both edges", framesAt(600, background, { { { 200, 300 }, sixteenTimes } }), { 0, 10 }, { 3.5, 6.5 } },
        { "just under the shortest segment", framesAt(600, background, { { { 200, 300 }, sixteenTimes } }), { 4.0, 5.99 }, { 4.0, 5.99 } },
        { "too little dynamic range", framesAt(600, background, { { { 200, 300 }, 0.15f } }), { 0, 10 }, { 0, 10 } },
        // The margin would move the start by 0.7 s only: it stays.
        { "an edge that would hardly move", framesAt(600, background, { { { 60, 300 }, sixteenTimes } }), { 0, 10 }, { 0, 6.5 } },
        // Three frames above the quiet level, below the loud one, carry the speech to their end.
        { "three quiet frames in a row", framesAt(600, background, { { { 200, 300 }, sixteenTimes }, { { 400, 403 }, 0.05f } }), { 0, 10 },
            { 3.5, 0.02 * 403 + 0.5 } },
        { "two are not enough", framesAt(600, background, { { { 200, 300 }, sixteenTimes }, { { 400, 402 }, 0.05f } }), { 0, 10 }, { 3.5, 6.5 } },
        { "a range past the audio", framesAt(600, background, { { { 200, 300 }, sixteenTimes } }), { 0, 12.1 }, { 0, 12.1 } },
        { "no speech at all", framesAt(600, background), { 0, 10 }, { 0, 10 } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto trimmed = bounds(entry.samples).trimmingLongQuietEdges(entry.range);
        EXPECT_NEAR(trimmed.lower, entry.trimmed.lower, 1e-9);
        EXPECT_NEAR(trimmed.upper, entry.trimmed.upper, 1e-9);
    }
}

}
