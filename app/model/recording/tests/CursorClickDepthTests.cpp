#include "app/model/recording/CursorRecording.h"

#include "app/model/tests/CursorTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace cursorClickDepthTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

using test::referenceSize;

// A pointer at rest at the centre, sampled at 120 Hz over three seconds, pressed where `pressed` says.
CursorRecording stillTrack(const std::function<bool(double)>& pressed)
{
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 360; ++index) {
        const double time = index / 120.0;
        samples.push_back(sampleAt(time, 0.5, 0.5, pressed(time)));
    }
    return CursorRecording(120, referenceSize, referenceSize, std::nullopt, samples);
}

}

TEST(CursorClickDepth, RisesAfterAPressAndFadesAfterTheRelease)
{
    auto recording = stillTrack([](double time) { return time >= 1.0 && time < 2.0; });
    struct Case {
        double time;
        double depth;
    };
    const std::vector<Case> cases = {
        { 0.5, 0 },
        { 1.0, 0 },
        { 1.055, 0.5 },
        { 1.11, 1 },
        { 1.5, 1 },
        { 2.09, 0.5 },
        { 2.18, 0 },
        { 2.5, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.time);
        EXPECT_NEAR(recording.clickInteractionDepth(testCase.time), testCase.depth, 1e-9);
    }
    EXPECT_EQ(recording.clickEvents(), (std::vector<ClickEvent> { { 1.0, 0.5, 0.5 } }));
}

TEST(CursorClickDepth, AShortPressFadesFromTheLevelItReached)
{
    CursorRecording recording(120, referenceSize, referenceSize, std::nullopt,
        { sampleAt(0, 0.5, 0.5), sampleAt(1.0, 0.5, 0.5, true), sampleAt(1.055, 0.5, 0.5), sampleAt(1.5, 0.5, 0.5) });
    EXPECT_LT(recording.clickInteractionDepth(1.054), 0.5);
    EXPECT_NEAR(recording.clickInteractionDepth(1.055), 0.5, 1e-9);
    EXPECT_NEAR(recording.clickInteractionDepth(1.055 + 0.09), 0.25, 1e-9);
    EXPECT_NEAR(recording.clickInteractionDepth(1.055 + 0.18), 0, 1e-9);
    EXPECT_EQ(recording.clickInteractionDepth(1.055 + 0.2), 0);
}

TEST(CursorClickDepth, APressHeldFromTheFirstSampleHasNoClickAndNoRamp)
{
    auto recording = stillTrack([](double time) { return time < 2.0; });
    EXPECT_TRUE(recording.clickEvents().empty());
    EXPECT_TRUE(recording.visualClickEvents(true).empty());
    EXPECT_NEAR(recording.clickInteractionDepth(0.0), 1, 1e-9);
    EXPECT_NEAR(recording.clickInteractionDepth(0.01), 1, 1e-9);
    // Released without a press edge: the fade starts from full depth.
    EXPECT_NEAR(recording.clickInteractionDepth(2.09), 0.5, 1e-9);
}

TEST(CursorClickDepth, FastPointerMovementFadesTheClick)
{
    struct Case {
        double speed;
        double depth;
    };
    const std::vector<Case> cases = { { 0, 1 }, { 420, 1 }, { 910, 0.5 }, { 1400, 0 }, { 3000, 0 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.speed);
        // Held throughout, and below the recorded area, where the drawn cursor is the raw pointer: the
        // alignment is perfect and the speed is exactly the raw speed.
        std::vector<CursorSample> samples;
        for (int index = 0; index <= 120; ++index) {
            const double time = index / 120.0;
            samples.push_back(sampleAt(time, 0.1 + testCase.speed * time / referenceSize.width, 2.0, true));
        }
        CursorRecording recording(120, referenceSize, referenceSize, std::nullopt, samples);
        EXPECT_NEAR(recording.renderedVelocity(0.5, 0.05), testCase.speed, 1e-6);
        EXPECT_NEAR(recording.clickInteractionDepth(0.5), testCase.depth, 1e-9);
    }
}

TEST(CursorClickDepth, ADrawnCursorAwayFromTheRealClickWeakensIt)
{
    // Two samples 0.04 s apart: the smoothed track ends short of the raw one by a fixed normalised gap,
    // and the referenceSize width turns that gap into the distance we want.
    const std::vector<CursorSample> samples = { sampleAt(0, 0.5, 0.5), sampleAt(0.04, 0.6, 0.5) };
    const double gap = 0.6 - CursorRecording(60, { 1, 1 }, { 1, 1 }, std::nullopt, samples).smoothedSamples().back().x;
    ASSERT_GT(gap, 0.01);
    struct Case {
        double distance;
        double attenuation;
    };
    const std::vector<Case> cases = { { 3, 1 }, { 6, 1 }, { 17, 0.5 }, { 28, 0 }, { 40, 0 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.distance);
        const Size size { testCase.distance / gap, 1000 };
        CursorRecording recording(60, size, size, std::nullopt, samples);
        EXPECT_NEAR(recording.clickVisualAlignmentAttenuation(0.04), testCase.attenuation, 1e-9);
    }
}

TEST(CursorClickDepth, VisualClicksSitWhereTheCursorIsDrawn)
{
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 60; ++index) {
        const double time = index / 120.0;
        samples.push_back(sampleAt(time, 0.2 + time * 0.5, 0.5, index == 30));
    }
    CursorRecording recording(120, referenceSize, referenceSize, std::nullopt, samples);
    ASSERT_EQ(recording.clickEvents().size(), 1u);
    EXPECT_EQ(recording.clickEvents()[0], (ClickEvent { 0.25, samples[30].x, 0.5 }));
    EXPECT_EQ(recording.visualClickEvents(false), recording.clickEvents());
    auto visual = recording.visualClickEvents(true);
    ASSERT_EQ(visual.size(), 1u);
    EXPECT_EQ(visual[0].timestamp, 0.25);
    EXPECT_EQ(visual[0].x, recording.smoothedSamples()[30].x);
    EXPECT_LT(visual[0].x, samples[30].x);
}

TEST(CursorClickDepth, EdgesAreFoundWalkingBackWithinTheTimeLimit)
{
    auto recording = stillTrack([](double time) { return (time >= 1.0 && time < 2.0) || time >= 2.5; });
    const auto pressAt = [&](double time) { return static_cast<std::ptrdiff_t>(time * 120 + 0.5); };
    EXPECT_EQ(recording.latestPressEdge(pressAt(1.5), -1e300), (CursorRecording::Edge { std::size_t(pressAt(1.0)), 1.0 }));
    EXPECT_EQ(recording.latestPressEdge(pressAt(2.9), -1e300), (CursorRecording::Edge { std::size_t(pressAt(2.5)), 2.5 }));
    EXPECT_FALSE(recording.latestPressEdge(pressAt(1.5), 1.2));
    EXPECT_EQ(recording.latestReleaseEdge(pressAt(2.2), 1.9), (CursorRecording::Edge { std::size_t(pressAt(2.0)), 2.0 }));
    EXPECT_FALSE(recording.latestPressEdge(0, -1e300));
    EXPECT_FALSE(recording.latestPressEdge(-4, -1e300));
    EXPECT_EQ(recording.latestPressEdge(1'000'000, -1e300)->timestamp, 2.5);
}

}
