#include "app/model/recording/OneEuroCursorFilter.h"

#include "app/model/tests/CursorTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace oneEuroCursorFilterTests {

using namespace kestrovane;
using test::sampleAt;

TEST(OneEuroCursorFilter, FewerThanTwoSamplesComeBackUnchanged)
{
    EXPECT_TRUE(OneEuroCursorFilter::smooth({}).empty());
    const std::vector<CursorSample> one = { sampleAt(3, 0.25, 0.75, true) };
    EXPECT_EQ(OneEuroCursorFilter::smooth(one), one);
}

TEST(OneEuroCursorFilter, KeepsTimesStatesAndKindsAndPassesTheFirstSampleThrough)
{
    std::vector<CursorSample> samples = { sampleAt(0, 0.1, 0.9), sampleAt(0.1, 0.8, 0.2, true), sampleAt(0.2, 0.5, 0.5) };
    samples[1].kind = CursorKind::text;
    samples[2].unknownKindRawValue = "resizeCursor";
    auto smoothed = OneEuroCursorFilter::smooth(samples);
    ASSERT_EQ(smoothed.size(), samples.size());
    EXPECT_EQ(smoothed[0], samples[0]);
    for (std::size_t index = 0; index < samples.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(smoothed[index].timestamp, samples[index].timestamp);
        EXPECT_EQ(smoothed[index].isPressed, samples[index].isPressed);
        EXPECT_EQ(smoothed[index].kind, samples[index].kind);
        EXPECT_EQ(smoothed[index].unknownKindRawValue, samples[index].unknownKindRawValue);
    }
    EXPECT_NE(smoothed[1].x, samples[1].x);
}

TEST(OneEuroCursorFilter, AStepIsLowPassedWithASpeedDependentCutoff)
{
    // One step of 0.1 s from 0 to 1: the speed estimate 3.8587 lifts the cutoff to 1.027 Hz.
    auto smoothed = OneEuroCursorFilter::smooth({ sampleAt(0, 0, 0.5), sampleAt(0.1, 1, 0.5) });
    EXPECT_NEAR(smoothed[1].x, 0.3922043989283745, 1e-12);
    EXPECT_NEAR(smoothed[1].y, 0.5, 1e-15);
}

TEST(OneEuroCursorFilter, EqualOrBrokenTimestampsStepByOneTwoHundredFortieth)
{
    const double expected = 0.026576426651424734;
    for (double second : { 0.0, -1.0, 1.0 / 240, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(second);
        auto smoothed = OneEuroCursorFilter::smooth({ sampleAt(0, 0, 0), sampleAt(second, 1, 0) });
        EXPECT_NEAR(smoothed[1].x, expected, 1e-12);
    }
}

TEST(OneEuroCursorFilter, AConstantPositionStaysConstant)
{
    std::vector<CursorSample> samples;
    for (int index = 0; index < 50; ++index)
        samples.push_back(sampleAt(index / 60.0, 0.3, 0.7));
    for (const auto& sample : OneEuroCursorFilter::smooth(samples)) {
        EXPECT_EQ(sample.x, 0.3);
        EXPECT_EQ(sample.y, 0.7);
    }
}

}
