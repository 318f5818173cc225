#include "app/model/recording/CursorRecording.h"

#include "app/model/tests/CursorTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace terminalClickSuppressionTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

using test::notANumber;

// An earlier click at 5 s and a last press at 12 s at the centre, held to the end of the track.
CursorRecording recordingEndingInAClick(Size recordingSize = { 1000, 800 })
{
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 12 * 60 + 30; ++index) {
        const double time = index / 60.0;
        const bool pressed = (time >= 5.0 && time < 5.1) || time >= 12.0;
        samples.push_back(sampleAt(time, 0.5, 0.5, pressed));
    }
    return CursorRecording(60, recordingSize, { 1440, 900 }, 1117.0, samples);
}

TerminalCursorClickSuppressionTarget target(double pointTolerance, double timeTolerance = 0.1)
{
    return { 12.05, { 0.505, 0.5 }, timeTolerance, pointTolerance };
}

}

TEST(TerminalClickSuppression, AMatchingLastPressIsRemovedToTheEnd)
{
    auto recording = recordingEndingInAClick();
    auto suppressed = recording.suppressingTerminalClick(target(10));
    EXPECT_EQ(recording.clickEvents().size(), 2u);
    ASSERT_EQ(suppressed.clickEvents().size(), 1u);
    EXPECT_EQ(suppressed.clickEvents()[0].timestamp, 5.0);
    for (const auto& sample : suppressed.samples()) {
        if (sample.timestamp >= 12.0) {
            ASSERT_FALSE(sample.isPressed);
        }
    }
    EXPECT_EQ(suppressed.samples().size(), recording.samples().size());
    EXPECT_EQ(suppressed.sampleRate(), 60);
    EXPECT_EQ(suppressed.recordingSize(), (Size { 1000, 800 }));
    EXPECT_EQ(suppressed.motionReferenceSize(), (Size { 1440, 900 }));
    EXPECT_EQ(suppressed.referenceDisplayHeight(), 1117.0);
    EXPECT_EQ(suppressed.smoothedSamples().back().isPressed, false);
    EXPECT_EQ(suppressed.clickInteractionDepth(12.2), 0);
}

TEST(TerminalClickSuppression, OtherwiseTheRecordingStaysAsItIs)
{
    struct Case {
        const char* name;
        Size recordingSize;
        TerminalCursorClickSuppressionTarget target;
    };
    const std::vector<Case> cases = {
        { "five units apart, four allowed", { 1000, 800 }, target(4) },
        { "too late", { 1000, 800 }, { 12.2, { 0.5, 0.5 }, 0.1, 10 } },
        { "negative time tolerance", { 1000, 800 }, target(10, -0.1) },
        { "negative point tolerance", { 1000, 800 }, target(-1) },
        { "NaN tolerance", { 1000, 800 }, target(notANumber) },
        { "NaN location", { 1000, 800 }, { 12.05, { notANumber, 0.5 }, 0.1, 10 } },
        { "infinite time", { 1000, 800 }, { std::numeric_limits<double>::infinity(), { 0.5, 0.5 }, 1e308, 10 } },
        { "zero recording width", { 0, 800 }, target(10) },
        { "NaN recording height", { 1000, notANumber }, target(10) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto recording = recordingEndingInAClick(testCase.recordingSize);
        auto result = recording.suppressingTerminalClick(testCase.target);
        EXPECT_EQ(result.samples(), recording.samples());
        EXPECT_EQ(result.clickEvents().size(), 2u);
    }
}

TEST(TerminalClickSuppression, ATrackWithoutALaterPressStaysAsItIs)
{
    CursorRecording single(60, { 1000, 1000 }, { 1000, 1000 }, std::nullopt, { sampleAt(12, 0.5, 0.5, true) });
    EXPECT_EQ(single.suppressingTerminalClick(target(10)), single);
    CursorRecording heldFromTheStart(60, { 1000, 1000 }, { 1000, 1000 }, std::nullopt, { sampleAt(12, 0.5, 0.5, true), sampleAt(12.01, 0.5, 0.5, true) });
    EXPECT_EQ(heldFromTheStart.suppressingTerminalClick(target(10)), heldFromTheStart);
}

}
