#include "app/model/recording/CursorTrackReader.h"

#include "app/model/tests/CursorTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace cursorTrackReaderTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

// A track sampled at a steady rate with repeated times here and there, as a stalled clock leaves them.
std::vector<CursorSample> steadyTrack(std::size_t count)
{
    std::vector<CursorSample> samples;
    double time = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (index % 17 != 0)
            time += 1.0 / 120;
        samples.push_back(sampleAt(time, 0.5 + 0.4 * std::sin(time), 0.5 + 0.4 * std::cos(1.3 * time), index % 40 < 5));
    }
    return samples;
}

CursorRecording recordingOf(std::vector<CursorSample> samples)
{
    return CursorRecording(120, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
}

// Lookup times as the planners ask them: mostly forward in small steps, with look-aheads that jump on
// and come back, exact sample times, and times before and after the track.
std::vector<double> scanTimes(double end)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    std::vector<double> times { -1.0, 0.0, end + 1 };
    for (double time = -0.1; time < end + 0.1; time += 1.0 / 60) {
        times.push_back(time);
        times.push_back(time + 1.1 + jitter(random));
        times.push_back(time - 1.0 / 60);
        times.push_back(std::round(time * 120) / 120);
    }
    times.push_back(test::notANumber);
    times.push_back(0.5);
    return times;
}

void expectSameAnswers(const CursorRecording& recording)
{
    CursorTrackReader reader(recording);
    const double end = recording.samples().empty() ? 1 : recording.samples().back().timestamp;
    for (double time : scanTimes(end)) {
        auto raw = reader.rawPosition(time);
        auto expectedRaw = CursorRecording::interpolatedRawPosition(recording.samples(), time);
        ASSERT_EQ(raw.has_value(), expectedRaw.has_value()) << time;
        if (raw) {
            // Bit for bit: the same sample pair and the same arithmetic.
            EXPECT_EQ(std::memcmp(&*raw, &*expectedRaw, sizeof(double) * 2), 0) << time;
            EXPECT_EQ(raw->isPressed, expectedRaw->isPressed) << time;
        }
        auto smoothed = reader.smoothedPosition(time);
        auto expectedSmoothed = CursorRecording::interpolatedTrackPosition(time, recording.smoothedSamples());
        ASSERT_EQ(smoothed.has_value(), expectedSmoothed.has_value()) << time;
        if (smoothed) {
            EXPECT_EQ(std::memcmp(&*smoothed, &*expectedSmoothed, sizeof(double) * 2), 0) << time;
            EXPECT_EQ(smoothed->isPressed, expectedSmoothed->isPressed) << time;
        }
    }
}

}

TEST(CursorTrackReader, AnswersAsTheWholeTrackSearchesDoForEveryKindOfScan)
{
    struct Case {
        const char* name;
        std::vector<CursorSample> samples;
    };
    std::vector<CursorSample> outOfOrder = steadyTrack(200);
    std::swap(outOfOrder[50], outOfOrder[120]);
    std::vector<CursorSample> withNaN = steadyTrack(200);
    withNaN[80].timestamp = test::notANumber;
    const std::vector<Case> cases {
        { "long steady track", steadyTrack(3000) },
        { "one sample", { sampleAt(0.25, 0.3, 0.4, true) } },
        { "two samples", { sampleAt(0.25, 0.3, 0.4, true), sampleAt(0.75, 0.6, 0.2) } },
        { "empty", {} },
        { "out of order", outOfOrder },
        { "a NaN time", withNaN },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        expectSameAnswers(recordingOf(item.samples));
    }
}

TEST(CursorTrackReader, TimeOrderIsKnownPerTrack)
{
    EXPECT_TRUE(recordingOf(steadyTrack(50)).samplesInTimeOrder());
    EXPECT_TRUE(CursorRecording().samplesInTimeOrder());
    std::vector<CursorSample> backwards = steadyTrack(50);
    backwards[10].timestamp = -5;
    EXPECT_FALSE(recordingOf(backwards).samplesInTimeOrder());
    std::vector<CursorSample> withNaN = steadyTrack(50);
    withNaN[49].timestamp = test::notANumber;
    EXPECT_FALSE(recordingOf(withNaN).samplesInTimeOrder());
}

}
