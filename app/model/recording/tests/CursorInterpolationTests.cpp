#include "app/model/recording/CursorRecording.h"

#include "app/model/tests/CursorTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace cursorInterpolationTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

using test::notANumber;

}

TEST(CursorInterpolation, RawAndTrackLookupsBlendBetweenSamplesWithTheirOwnPressedRule)
{
    const std::vector<CursorSample> samples = { sampleAt(1.0, 0.2, 0.6, true), sampleAt(2.0, 0.4, 0.8, false) };
    auto raw = CursorRecording::interpolatedRawPosition(samples, 1.5);
    ASSERT_TRUE(raw);
    EXPECT_NEAR(raw->x, 0.3, 1e-12);
    EXPECT_NEAR(raw->y, 0.7, 1e-12);
    EXPECT_TRUE(raw->isPressed);

    auto track = CursorRecording::interpolatedTrackPosition(1.5, samples);
    ASSERT_TRUE(track);
    EXPECT_NEAR(track->x, 0.3, 1e-12);
    EXPECT_FALSE(track->isPressed);
    EXPECT_TRUE(CursorRecording::interpolatedTrackPosition(1.49, samples)->isPressed);
}

TEST(CursorInterpolation, LookupsHoldTheEndsOutsideTheTrack)
{
    const std::vector<CursorSample> samples = { sampleAt(1.0, 0.2, 0.6, true), sampleAt(2.0, 0.4, 0.8, false) };
    using Lookup = std::optional<CursorPosition> (*)(const std::vector<CursorSample>&, double);
    const Lookup raw = CursorRecording::interpolatedRawPosition;
    const Lookup track = [](const std::vector<CursorSample>& list, double time) { return CursorRecording::interpolatedTrackPosition(time, list); };
    for (Lookup lookup : { raw, track }) {
        EXPECT_EQ(lookup(samples, 0.0), (CursorPosition { 0.2, 0.6, true }));
        EXPECT_EQ(lookup(samples, 1.0), (CursorPosition { 0.2, 0.6, true }));
        EXPECT_EQ(lookup(samples, 9.0), (CursorPosition { 0.4, 0.8, false }));
        EXPECT_FALSE(lookup({}, 1.0));
    }
}

TEST(CursorInterpolation, TrackLookupDividesByAtLeastOneTwoHundredFortiethOfASecond)
{
    const std::vector<CursorSample> samples = { sampleAt(1.0, 0.0, 0.0), sampleAt(1.001, 1.0, 0.0) };
    // u = 0.0005 / (1/240) = 0.12, where the true spacing would give 0.5.
    EXPECT_NEAR(CursorRecording::interpolatedTrackPosition(1.0005, samples)->x, 0.12, 1e-9);
    EXPECT_NEAR(CursorRecording::interpolatedRawPosition(samples, 1.0005)->x, 0.5, 1e-9);
}

TEST(CursorInterpolation, BrokenTimestampsStillGiveAnAnswer)
{
    const std::vector<CursorSample> unsorted = { sampleAt(3, 0.1, 0.1), sampleAt(1, 0.9, 0.9), sampleAt(notANumber, 0.5, 0.5), sampleAt(2, 0.3, 0.3) };
    for (double time : { -1.0, 0.5, 1.5, 2.5, 4.0, notANumber }) {
        SCOPED_TRACE(time);
        EXPECT_TRUE(CursorRecording::interpolatedRawPosition(unsorted, time));
        EXPECT_TRUE(CursorRecording::interpolatedTrackPosition(time, unsorted));
    }
    const std::vector<CursorSample> duplicates = { sampleAt(1, 0.1, 0.1, true), sampleAt(1, 0.9, 0.9), sampleAt(1, 0.5, 0.5) };
    EXPECT_EQ(CursorRecording::interpolatedRawPosition(duplicates, 1), (CursorPosition { 0.5, 0.5, false }));
    EXPECT_EQ(CursorRecording::interpolatedRawPosition(duplicates, notANumber), (CursorPosition { 0.1, 0.1, true }));
}

TEST(CursorInterpolation, RenderablePositionAllowsTwoReferenceUnitsBeyondTheEdge)
{
    struct Case {
        const char* name;
        Size size;
        double x;
        std::optional<double> drawnX;
    };
    const std::vector<Case> cases = {
        { "inside", { 500, 500 }, 0.25, 0.25 },
        { "within the margin of 2/500", { 500, 500 }, -0.004, 0.0 },
        { "beyond the margin of 2/500", { 500, 500 }, -0.0041, std::nullopt },
        { "right margin", { 500, 500 }, 1.004, 1.0 },
        { "margin never below 0.2 %", { 1920, 1080 }, -0.002, 0.0 },
        { "beyond 0.2 %", { 1920, 1080 }, -0.0021, std::nullopt },
        { "size 1 gives a margin of 2", { 1, 1 }, -2.0, 0.0 },
        { "size 1, far right", { 1, 1 }, 3.0, 1.0 },
        { "size 1, beyond", { 1, 1 }, 3.01, std::nullopt },
        { "size 0", { 0, 0 }, -2.0, 0.0 },
        { "negative size", { -50, -50 }, -2.0, 0.0 },
        { "NaN size", { notANumber, notANumber }, -2.0, 0.0 },
        { "NaN position", { 500, 500 }, notANumber, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto drawn = CursorRecording::renderablePosition(CursorPosition { testCase.x, 0.5, true }, testCase.size);
        EXPECT_EQ(drawn.has_value(), testCase.drawnX.has_value());
        if (drawn && testCase.drawnX) {
            EXPECT_EQ(drawn->x, *testCase.drawnX);
            EXPECT_EQ(drawn->y, 0.5);
            EXPECT_TRUE(drawn->isPressed);
        }
    }
    EXPECT_FALSE(CursorRecording::renderablePosition(std::nullopt, { 500, 500 }));
}

TEST(CursorInterpolation, CursorKindIsTheLastOneAtOrBeforeTheTime)
{
    std::vector<CursorSample> samples = { sampleAt(1, 0.5, 0.5), sampleAt(1.01, 0.5, 0.5), sampleAt(1.02, 0.5, 0.5) };
    samples[0].kind = CursorKind::text;
    samples[2].kind = CursorKind::text;
    CursorRecording recording(60, { 100, 100 }, { 100, 100 }, std::nullopt, samples);
    EXPECT_EQ(recording.cursorKind(0), CursorKind::text);
    EXPECT_EQ(recording.cursorKind(notANumber), CursorKind::text);
    EXPECT_EQ(recording.cursorKind(1.015), CursorKind::pointer);
    EXPECT_EQ(recording.cursorKind(1.02), CursorKind::text);
    EXPECT_EQ(recording.cursorKind(5), CursorKind::text);
    EXPECT_EQ(CursorRecording().cursorKind(1), CursorKind::pointer);
}

TEST(CursorInterpolation, AnEmptyTrackGivesNoPositionsAndNoEffects)
{
    CursorRecording empty;
    EXPECT_FALSE(empty.cursorDisplayRenderablePosition(1, true));
    EXPECT_FALSE(empty.cursorDisplayRenderablePosition(1, false));
    EXPECT_FALSE(empty.dragAlignedDisplayPosition(1, { 0.5, 0.5 }));
    EXPECT_EQ(empty.clickInteractionDepth(1), 0);
    EXPECT_EQ(empty.renderedVelocity(1, 0.05), 0);
    EXPECT_EQ(empty.clickVisualAlignmentAttenuation(1), 1);
    EXPECT_TRUE(empty.clickEvents().empty());
    EXPECT_TRUE(empty.visualClickEvents(true).empty());
    EXPECT_TRUE(empty.displayDragSegments().empty());
}

}
