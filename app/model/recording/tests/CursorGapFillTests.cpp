#include "app/model/recording/CursorRecording.h"

#include "app/model/tests/CursorTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace cursorGapFillTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

using test::referenceSize;
using test::notANumber;
using test::infinity;

std::vector<CursorSample> filled(const std::vector<CursorSample>& samples, double rate = 60, std::optional<double> end = std::nullopt)
{
    return CursorRecording::stationaryGapFilledSamples(samples, rate, referenceSize, end);
}

}

TEST(CursorGapFill, NearlyStillSamplesGetHeldCopiesAtTheFillStep)
{
    // 3 referenceSize units apart is still; 0.51 s at rate 60 gives copies at 1/60 ... 30/60.
    auto output = filled({ sampleAt(0, 0.5, 0.5, true), sampleAt(0.51, 0.503, 0.5) });
    ASSERT_EQ(output.size(), 32u);
    for (std::size_t index = 1; index <= 30; ++index) {
        SCOPED_TRACE(index);
        EXPECT_NEAR(output[index].timestamp, index / 60.0, 1e-9);
        EXPECT_EQ(output[index].x, 0.5);
        EXPECT_TRUE(output[index].isPressed);
    }
    EXPECT_EQ(output.back(), sampleAt(0.51, 0.503, 0.5));
}

TEST(CursorGapFill, MovingOrCloseSamplesGetNothing)
{
    struct Case {
        const char* name;
        std::vector<CursorSample> samples;
    };
    const std::vector<Case> cases = {
        { "20 reference units apart", { sampleAt(0, 0.5, 0.5), sampleAt(0.51, 0.52, 0.5) } },
        { "gap at the minimum", { sampleAt(0, 0.5, 0.5), sampleAt(0.05, 0.5, 0.5) } },
        { "decreasing times", { sampleAt(3, 0.5, 0.5), sampleAt(1, 0.5, 0.5) } },
        { "NaN time", { sampleAt(notANumber, 0.5, 0.5), sampleAt(1, 0.5, 0.5) } },
        { "NaN position", { sampleAt(0, notANumber, 0.5), sampleAt(1, 0.5, 0.5) } },
        { "one sample without an end", { sampleAt(0, 0.5, 0.5) } },
        { "empty", {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // NaN fields make samples unequal to themselves: compare counts.
        EXPECT_EQ(filled(testCase.samples).size(), testCase.samples.size());
    }
}

TEST(CursorGapFill, HoldsNoLongerThanTwoSecondsPerFill)
{
    const std::vector<CursorSample> samples = { sampleAt(0, 0.5, 0.5), sampleAt(5, 0.5, 0.5) };
    auto once = filled(samples);
    ASSERT_GT(once.size(), 2u);
    const double lastHeld = once[once.size() - 2].timestamp;
    EXPECT_LT(lastHeld, 2.0);
    EXPECT_GT(lastHeld, 2.0 - 1.0 / 60);

    auto twice = filled(once);
    const double lastHeldAgain = twice[twice.size() - 2].timestamp;
    EXPECT_GT(lastHeldAgain, 2.0 + 2.0 - 2.0 / 60);
    EXPECT_LT(lastHeldAgain, lastHeld + 2.0);
    for (std::size_t index = 1; index < twice.size(); ++index)
        ASSERT_LE(twice[index - 1].timestamp, twice[index].timestamp);
}

TEST(CursorGapFill, TheLastSampleIsHeldToTheTimelineEnd)
{
    auto output = filled({ sampleAt(9, 0.2, 0.2), sampleAt(10, 0.9, 0.9) }, 60, 10.5);
    ASSERT_GT(output.size(), 3u);
    EXPECT_EQ(output.back().timestamp, 10.5);
    EXPECT_LT(output[output.size() - 2].timestamp, 10.5);
    EXPECT_EQ(output.back().x, 0.9);

    // 0.03 s is below the minimum gap.
    EXPECT_EQ(filled({ sampleAt(10, 0.9, 0.9) }, 60, 10.03).size(), 1u);
    // Never past two seconds after the sample, and only a finite end counts.
    EXPECT_EQ(filled({ sampleAt(10, 0.9, 0.9) }, 60, 30).back().timestamp, 12.0);
    EXPECT_EQ(filled({ sampleAt(10, 0.9, 0.9) }, 60, infinity).size(), 1u);
    EXPECT_EQ(filled({ sampleAt(10, 0.9, 0.9) }, 60, notANumber).size(), 1u);
}

TEST(CursorGapFill, TheRateSetsTheStepAndTheMinimumGapStaysAtFiftyMilliseconds)
{
    struct Case {
        double rate;
        double step;
    };
    const std::vector<Case> cases = { { 240, 1.0 / 120 }, { 120, 1.0 / 120 }, { 90, 1.0 / 90 }, { 60, 1.0 / 60 }, { 30, 1.0 / 60 }, { 0, 1.0 / 60 }, { notANumber, 1.0 / 60 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.rate);
        EXPECT_EQ(filled({ sampleAt(0, 0.5, 0.5), sampleAt(0.05, 0.5, 0.5) }, testCase.rate).size(), 2u);
        auto output = filled({ sampleAt(0, 0.5, 0.5), sampleAt(0.0501, 0.5, 0.5) }, testCase.rate);
        ASSERT_GT(output.size(), 2u);
        EXPECT_NEAR(output[1].timestamp, testCase.step, 1e-12);
        EXPECT_LT(output[output.size() - 2].timestamp, 0.0501);
    }
}

TEST(CursorGapFill, IterationBoundCoversTheGapAndIsClamped)
{
    struct Case {
        double gap;
        double step;
        std::size_t bound;
    };
    const std::vector<Case> cases = {
        { 1, 0.1, 11 },
        { 0.5, 1.0 / 60, 31 },
        { -5, 0.1, 0 },
        { notANumber, 0.1, 0 },
        { infinity, 0.1, 0 },
        { 1, 0, 0 },
        { 1, -1, 0 },
        { 1, infinity, 0 },
        { 1, notANumber, 0 },
        { 1e9, 1e-9, 5'184'000 },
        { 1e300, 1e-300, 5'184'000 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.gap << " / " << testCase.step);
        EXPECT_EQ(CursorRecording::stationaryFillIterationBound(testCase.gap, testCase.step), testCase.bound);
    }
}

TEST(CursorGapFill, HeldCopiesStopAtTheSampleLimitButRecordedSamplesStay)
{
    std::vector<CursorSample> samples = { sampleAt(0, 0.5, 0.5), sampleAt(1, 0.5, 0.5), sampleAt(2, 0.5, 0.5) };
    auto output = CursorRecording::stationaryGapFilledSamples(samples, 60, referenceSize, std::nullopt, 10);
    ASSERT_EQ(output.size(), 10u);
    EXPECT_EQ(output.front(), samples[0]);
    EXPECT_EQ(output[output.size() - 2], samples[1]);
    EXPECT_EQ(output.back(), samples[2]);

    EXPECT_EQ(CursorRecording::stationaryGapFilledSamples(samples, 60, referenceSize, 3.0, 2), samples);
}

TEST(CursorGapFill, FillingThatAddsNothingChangesNothing)
{
    CursorRecording recording(60, referenceSize, referenceSize, std::nullopt,
        { sampleAt(0, 0.1, 0.1), sampleAt(0.02, 0.3, 0.1, true), sampleAt(0.04, 0.5, 0.1, true), sampleAt(0.06, 0.5, 0.1) });
    const CursorRecording before = recording;
    recording.fillStationaryGaps(0.07);
    EXPECT_EQ(recording, before);
    recording.fillStationaryGaps(std::nullopt);
    EXPECT_EQ(recording, before);
}

TEST(CursorGapFill, FillingHoldsFromTheRecordedSamplesOnly)
{
    const std::vector<CursorSample> recorded = { sampleAt(0, 0.2, 0.2), sampleAt(2, 0.5, 0.5) };
    CursorRecording recording(60, referenceSize, referenceSize, std::nullopt, recorded);
    recording.fillStationaryGaps(3.0);
    EXPECT_EQ(recording.samples().back().timestamp, 3.0);

    // A later end holds on from the last recorded sample, not from the last held copy.
    recording.fillStationaryGaps(10.0);
    EXPECT_EQ(recording.samples().back().timestamp, 4.0);
    EXPECT_EQ(recording.recordedSamples(), recorded);
    EXPECT_EQ(recording.smoothedSamples().back().timestamp, 4.0);
    const CursorRecording held = recording;
    for (std::optional<double> end : { std::optional<double> { 10.0 }, std::optional<double> { 30.0 }, std::optional<double> { 3.0 },
             std::optional<double> {} }) {
        SCOPED_TRACE(end.value_or(-1));
        recording.fillStationaryGaps(end);
        EXPECT_EQ(recording, held);
    }
    EXPECT_EQ(recording, CursorRecording(60, referenceSize, referenceSize, std::nullopt, recorded, 10.0));
}

TEST(CursorGapFill, ATrackWithoutPausesIsItsOwnRecordedTrack)
{
    const std::vector<CursorSample> recorded = { sampleAt(0, 0.2, 0.2), sampleAt(0.02, 0.3, 0.2), sampleAt(0.04, 0.4, 0.2) };
    CursorRecording recording(60, referenceSize, referenceSize, std::nullopt, recorded, 0.05);
    EXPECT_EQ(recording.samples(), recorded);
    EXPECT_EQ(recording.recordedSamples(), recorded);
    recording.fillStationaryGaps(1.0);
    EXPECT_EQ(recording.samples().back().timestamp, 1.0);
    EXPECT_EQ(recording.recordedSamples(), recorded);
}

TEST(CursorGapFill, FillingToTheEndRederivesTheTracks)
{
    CursorRecording recording(60, referenceSize, referenceSize, std::nullopt, { sampleAt(0, 0.5, 0.5), sampleAt(0.02, 0.5, 0.5) });
    ASSERT_EQ(recording.samples().size(), 2u);
    recording.fillStationaryGaps(1.0);
    EXPECT_EQ(recording.samples().back().timestamp, 1.0);
    EXPECT_EQ(recording.smoothedSamples().size(), recording.samples().size());
    EXPECT_EQ(recording.smoothedSamples().back().timestamp, 1.0);
}

TEST(CursorGapFill, BuildingFillsWithoutAnEndTime)
{
    CursorRecording recording(60, referenceSize, referenceSize, 1080.0, { sampleAt(0, 0.5, 0.5), sampleAt(1, 0.5, 0.5) });
    EXPECT_EQ(recording.samples(), filled({ sampleAt(0, 0.5, 0.5), sampleAt(1, 0.5, 0.5) }));
    EXPECT_EQ(recording.smoothedSamples().size(), recording.samples().size());
    EXPECT_EQ(recording.referenceDisplayHeight(), 1080.0);
}

TEST(CursorGapFill, BuildingWithAnEndTimeIsBuildingThenFillingToIt)
{
    struct Case {
        const char* name;
        std::vector<CursorSample> samples;
        std::optional<double> end;
    };
    const std::vector<CursorSample> paused = { sampleAt(0, 0.5, 0.5), sampleAt(5, 0.5, 0.5), sampleAt(5.02, 0.6, 0.5, true), sampleAt(5.5, 0.6, 0.5) };
    const Case cases[] = {
        { "no end", paused, std::nullopt },
        { "an end the last sample already reaches", paused, 5.52 },
        { "an end past the last sample", paused, 9.0 },
        { "an end that is no number", paused, notANumber },
        { "a single sample", { sampleAt(1, 0.2, 0.2) }, 1.5 },
        { "no samples", {}, 3.0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CursorRecording stepwise(60, referenceSize, referenceSize, std::nullopt, testCase.samples);
        stepwise.fillStationaryGaps(testCase.end);
        EXPECT_EQ(CursorRecording(60, referenceSize, referenceSize, std::nullopt, testCase.samples, testCase.end), stepwise);
    }
}

TEST(CursorGapFill, TheFillCountIsWhatTheFillAdds)
{
    const std::vector<CursorSample> samples = { sampleAt(0, 0.5, 0.5), sampleAt(5, 0.5, 0.5), sampleAt(5.02, 0.9, 0.5), sampleAt(5.5, 0.9, 0.5) };
    for (std::optional<double> end : { std::optional<double> {}, std::optional<double> { 7.0 } }) {
        for (std::size_t limit : { std::size_t(2), std::size_t(10), CursorRecording::stationaryFillSampleLimit }) {
            SCOPED_TRACE(testing::Message() << end.value_or(-1) << " / " << limit);
            auto output = CursorRecording::stationaryGapFilledSamples(samples, 60, referenceSize, end, limit);
            EXPECT_EQ(CursorRecording::stationaryGapFillCount(samples, 60, referenceSize, end, limit), output.size() - samples.size());
        }
    }
    EXPECT_EQ(CursorRecording::stationaryGapFillCount({ sampleAt(0, 0.1, 0.1), sampleAt(0.01, 0.9, 0.9) }, 60, referenceSize, std::nullopt), 0u);
}

}
