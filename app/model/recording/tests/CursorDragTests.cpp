#include "app/model/recording/CursorRecording.h"

#include "app/model/tests/CursorTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace cursorDragTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

using test::referenceSize;
using test::infinity;
using test::notANumber;

// At 120 Hz: pressed at 0.2 s at x 0.3, dragged to x 0.5 by 0.4 s, held there, released at 0.8 s, and
// left at rest until 1.5 s.
std::vector<CursorSample> dragSamples()
{
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 180; ++index) {
        const double time = index / 120.0;
        const double x = time < 0.2 ? 0.3 : time < 0.4 ? 0.3 + (time - 0.2) : 0.5;
        samples.push_back(sampleAt(time, x, 0.5, time >= 0.2 && time < 0.8));
    }
    return samples;
}

CursorRecording dragRecording()
{
    return CursorRecording(120, referenceSize, referenceSize, std::nullopt, dragSamples());
}

CursorRecording::DisplayDragSegment segmentWithRisingProfile()
{
    CursorRecording::DisplayDragSegment segment;
    segment.releaseTime = 5.0;
    for (int index = 0; index < 205; ++index)
        segment.releaseProximityMaxDistance.push_back(index);
    return segment;
}

}

TEST(CursorDrag, ActivationIsInterpolatedToWhereTheDistanceReachesSix)
{
    auto segments = CursorRecording::makeDisplayDragSegments(
        { sampleAt(0.9, 0.5, 0.5, true), sampleAt(1.0, 0.504, 0.5, true), sampleAt(1.1, 0.508, 0.5, true), sampleAt(1.2, 0.508, 0.5) }, referenceSize);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(segments[0].activationTime, 1.05, 1e-9);
    EXPECT_EQ(segments[0].pressStartIndex, 0u);
    EXPECT_EQ(segments[0].startTime, 0.9);
    EXPECT_EQ(segments[0].releaseTime, 1.2);
    EXPECT_EQ(segments[0].releaseProximityMaxDistance.size(), 205u);
}

TEST(CursorDrag, APressThatBarelyMovesIsAClick)
{
    struct Case {
        double moved;
        std::size_t segments;
    };
    for (Case testCase : { Case { 5, 0 }, Case { 10, 1 } }) {
        SCOPED_TRACE(testCase.moved);
        auto segments = CursorRecording::makeDisplayDragSegments(
            { sampleAt(0, 0.5, 0.5), sampleAt(0.01, 0.5, 0.5, true), sampleAt(0.02, 0.5 + testCase.moved / 1000, 0.5, true),
                sampleAt(0.03, 0.5 + testCase.moved / 1000, 0.5) },
            referenceSize);
        EXPECT_EQ(segments.size(), testCase.segments);
    }
}

TEST(CursorDrag, ATrackEndingPressedKeepsItsDragToTheEnd)
{
    auto samples = dragSamples();
    samples.resize(60); // ends at 0.49 s, still held
    CursorRecording recording(120, referenceSize, referenceSize, std::nullopt, samples);
    ASSERT_EQ(recording.displayDragSegments().size(), 1u);
    const auto& segment = recording.displayDragSegments()[0];
    EXPECT_FALSE(segment.releaseTime);
    EXPECT_TRUE(segment.releaseProximityMaxDistance.empty());
    const double end = samples.back().timestamp;
    auto aligned = recording.dragAlignedDisplayPosition(end, { 0.1, 0.1 });
    ASSERT_TRUE(aligned);
    EXPECT_NEAR(aligned->x, 0.5, 1e-12);
    EXPECT_NEAR(aligned->y, 0.5, 1e-12);
    EXPECT_TRUE(recording.dragAlignedDisplayPosition(end + 10, { 0.1, 0.1 }));
}

TEST(CursorDrag, TheDrawnCursorBlendsOntoTheRealPointerOverATenthOfASecond)
{
    auto recording = dragRecording();
    ASSERT_EQ(recording.displayDragSegments().size(), 1u);
    const double activation = recording.displayDragSegments()[0].activationTime;
    EXPECT_NEAR(activation, 0.206, 1e-9);
    const Point smoothed { 0.2, 0.9 };
    struct Case {
        double after;
        double blend;
    };
    for (Case testCase : { Case { 0, 0 }, Case { 0.05, 0.5 }, Case { 0.1, 1 }, Case { 0.3, 1 } }) {
        SCOPED_TRACE(testCase.after);
        const double time = activation + testCase.after;
        auto real = CursorRecording::interpolatedRawPosition(recording.samples(), time);
        auto aligned = recording.dragAlignedDisplayPosition(time, smoothed);
        ASSERT_TRUE(aligned);
        EXPECT_NEAR(aligned->x, smoothed.x + testCase.blend * (real->x - smoothed.x), 1e-12);
        EXPECT_NEAR(aligned->y, smoothed.y + testCase.blend * (real->y - smoothed.y), 1e-12);
    }
    EXPECT_FALSE(recording.dragAlignedDisplayPosition(activation - 0.001, smoothed));
}

TEST(CursorDrag, AfterTheReleaseTheCursorLeansTowardTheReleasePoint)
{
    auto recording = dragRecording();
    const double release = 0.8;
    auto releasePoint = CursorRecording::interpolatedRawPosition(recording.samples(), release);
    auto drawnAtRelease = CursorRecording::interpolatedTrackPosition(release, recording.smoothedSamples());
    ASSERT_GT((releasePoint->x - drawnAtRelease->x) * referenceSize.width, 1);

    // The smoothed cursor where it was at the release is carried right onto the release point.
    auto aligned = recording.dragAlignedDisplayPosition(release + 0.1, { drawnAtRelease->x, drawnAtRelease->y });
    ASSERT_TRUE(aligned);
    EXPECT_NEAR(aligned->x, releasePoint->x, 1e-9);
    EXPECT_NEAR(aligned->y, releasePoint->y, 1e-9);

    // A smoothed cursor already past the release point needs no correction; nor does a time after the fade.
    EXPECT_FALSE(recording.dragAlignedDisplayPosition(release + 0.1, { releasePoint->x + 0.01, 0.5 }));
    EXPECT_FALSE(recording.dragAlignedDisplayPosition(release + 0.86, { drawnAtRelease->x, 0.5 }));

    auto drawn = recording.cursorDisplayRenderablePosition(release + 0.05, true);
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(drawn->isPressed);
}

TEST(CursorDrag, TheTimeGateHoldsThenFadesOrStopsAtTheNextDrag)
{
    struct Case {
        double time;
        double nextStart;
        double gate;
    };
    const std::vector<Case> cases = {
        { 5.1, infinity, 1 },
        { 5.7, infinity, 1 },
        { 5.775, infinity, 0.5 },
        { 5.85, infinity, 0 },
        { 7.0, infinity, 0 },
        { 5.3, 5.3, 1 },
        { 5.301, 5.3, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.time);
        EXPECT_NEAR(CursorRecording::dragReleaseTimeGate(testCase.time, 5.0, testCase.nextStart), testCase.gate, 1e-9);
    }
}

TEST(CursorDrag, TheProximityGateReadsTheProfileAtTheElapsedStep)
{
    const auto segment = segmentWithRisingProfile();
    struct Case {
        double time;
        double gate;
    };
    const std::vector<Case> cases = {
        { 5.0 + 20 / 240.0, 1 },
        { 5.0 + 35 / 240.0, 0.5 },
        { 5.0 + 50 / 240.0, 0 },
        { 4.0, 1 },     // before the release: the first value
        { 100.0, 0 },   // long after: the last value
        { notANumber, 1 },
        { infinity, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.time);
        EXPECT_NEAR(CursorRecording::dragReleaseProximityGate(segment, 5.0, testCase.time), testCase.gate, 1e-9);
    }
    EXPECT_EQ(CursorRecording::dragReleaseProximityGate({}, 5.0, 5.5), 1);
}

TEST(CursorDrag, TheReleaseProfileIsARunningMaximumThatEndsWhenThePointerLeaves)
{
    // After a release at 1.0 the pointer drifts right and leaves the drawable area at 1.5 s.
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 480; ++index) {
        const double time = index / 240.0;
        const double x = time <= 1.0 ? 0.9 : std::min(0.9 + (time - 1.0) * 0.2, 1.0) + (time >= 1.5 ? 1.0 : 0.0);
        samples.push_back(sampleAt(time, x, 0.5));
    }
    auto profile = CursorRecording::makeReleaseProximityProfile(samples, 1.0, referenceSize);
    ASSERT_EQ(profile.size(), 205u);
    EXPECT_EQ(profile[0], 0);
    for (std::size_t index = 1; index < profile.size(); ++index)
        ASSERT_GE(profile[index], profile[index - 1]);
    EXPECT_NEAR(profile[24], 20, 1e-6);
    EXPECT_LT(profile[119], infinity);
    EXPECT_EQ(profile[120], infinity);
    EXPECT_EQ(profile.back(), infinity);

    EXPECT_TRUE(CursorRecording::makeReleaseProximityProfile({ sampleAt(1, 5, 5) }, 1, referenceSize).empty());
    EXPECT_TRUE(CursorRecording::makeReleaseProximityProfile({}, 1, referenceSize).empty());
}

TEST(CursorDrag, DrawnPositionFollowsTheRawPointerWithSmoothingOffAndTheDragWithItOn)
{
    auto recording = dragRecording();
    auto raw = recording.cursorDisplayRenderablePosition(0.3, false);
    ASSERT_TRUE(raw);
    EXPECT_NEAR(raw->x, 0.4, 1e-9);
    EXPECT_TRUE(raw->isPressed);

    // Well into the drag the drawn cursor is on the real pointer even though the smoothed track lags.
    auto drawn = recording.cursorDisplayRenderablePosition(0.35, true);
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(drawn->x, 0.45, 1e-9);
    EXPECT_LT(CursorRecording::interpolatedTrackPosition(0.35, recording.smoothedSamples())->x, 0.44);
}

TEST(CursorDrag, EachDragOfALongTrackAlignsOnlyWithinItsOwnStretch)
{
    // The one-drag track five times over, each copy 1.5 s after the one before; then the same track with
    // two samples of the last copy's rest swapped, so that its times are out of order.
    constexpr double period = 1.5;
    std::vector<CursorSample> repeated;
    for (int copy = 0; copy < 5; ++copy)
        for (CursorSample sample : dragSamples())
            if (sample.timestamp < period) {
                sample.timestamp += copy * period;
                repeated.push_back(sample);
            }
    std::vector<CursorSample> swapped = repeated;
    std::swap(swapped[swapped.size() - 2], swapped[swapped.size() - 3]);
    const CursorRecording single = dragRecording();
    const CursorRecording ordered(120, referenceSize, referenceSize, std::nullopt, repeated);
    const CursorRecording unordered(120, referenceSize, referenceSize, std::nullopt, swapped);
    ASSERT_EQ(ordered.displayDragSegments().size(), 5u);
    ASSERT_TRUE(ordered.samplesInTimeOrder());
    ASSERT_FALSE(unordered.samplesInTimeOrder());
    const Point smoothed { 0.42, 0.5 };
    int alignedCount = 0;
    for (int copy = 0; copy < 5; ++copy) {
        for (double offset : { 0.1, 0.25, 0.3, 0.6, 0.79, 0.85, 1.0, 1.4 }) {
            SCOPED_TRACE(testing::Message() << "copy " << copy << " at " << offset);
            const double time = copy * period + offset;
            auto expected = single.dragAlignedDisplayPosition(offset, smoothed);
            alignedCount += expected.has_value();
            for (const CursorRecording* recording : { &ordered, &unordered }) {
                auto aligned = recording->dragAlignedDisplayPosition(time, smoothed);
                ASSERT_EQ(aligned.has_value(), expected.has_value());
                if (aligned) {
                    EXPECT_NEAR(aligned->x, expected->x, 1e-9);
                    EXPECT_NEAR(aligned->y, expected->y, 1e-9);
                }
            }
        }
    }
    // Every offset but the one before each press.
    EXPECT_EQ(alignedCount, 5 * 7);
    EXPECT_FALSE(ordered.dragAlignedDisplayPosition(-1, smoothed));
    EXPECT_FALSE(ordered.dragAlignedDisplayPosition(notANumber, smoothed));
}

}
