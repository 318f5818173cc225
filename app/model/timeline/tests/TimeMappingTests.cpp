#include "app/model/timeline/TimeMapping.h"

#include "app/model/tests/ModelTestSupport.h"

#include <limits>

namespace timeMappingTests {

using namespace kestrovane;

namespace {

// A: source 0-10 at composition 0-10, speed 1; B: source 20-30 at composition 10-20, speed 2.
const std::vector<Clip>& twoClips()
{
    static const std::vector<Clip> clips { testClip(0, 10, 1, 0), testClip(20, 30, 2, 10) };
    return clips;
}

struct Case {
    double input;
    double expected;
};

void expectAll(double (*operation)(double, const std::vector<Clip>&), const std::vector<Clip>& clips, std::initializer_list<Case> cases)
{
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_DOUBLE_EQ(operation(testCase.input, clips), testCase.expected);
    }
}

}

TEST(TimeMapping, SourceToDisplayJumpsCutsAndEndsAtTheTotalLength)
{
    expectAll(TimeMapping::sourceToDisplay, twoClips(), { { 0, 0 }, { 5, 5 }, { 10, 10 }, { 15, 10 }, { 24, 12 }, { 30, 15 }, { 40, 15 }, { -3, 0 } });
}

TEST(TimeMapping, CompositionToDisplayAppliesEachClipsSpeed)
{
    expectAll(TimeMapping::compositionToDisplay, twoClips(), { { 14, 12 }, { 10, 10 }, { 20, 15 }, { 25, 15 }, { 3, 3 } });
}

TEST(TimeMapping, DisplayToCompositionClampsBelowZeroAndPastTheEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectAll(TimeMapping::displayToComposition, twoClips(), { { 12, 14 }, { 99, 20 }, { -3, 0 }, { nan, 0 }, { 10, 10 }, { 15, 20 } });
}

TEST(TimeMapping, CompositionToSourcePrefersTheLaterClipAtABoundary)
{
    expectAll(TimeMapping::compositionToSource, twoClips(), { { 14, 24 }, { 20, 30 }, { 25, 25 }, { 10, 20 }, { -1, -1 }, { 0, 0 } });
}

TEST(TimeMapping, EmptyClipListsGiveZeroOrPassThrough)
{
    const std::vector<Clip> none;
    EXPECT_EQ(TimeMapping::sourceToDisplay(7, none), 0);
    EXPECT_EQ(TimeMapping::compositionToDisplay(7, none), 0);
    EXPECT_EQ(TimeMapping::displayToComposition(7, none), 7);
    EXPECT_EQ(TimeMapping::displayToComposition(-7, none), 0);
    EXPECT_EQ(TimeMapping::compositionToSource(7, none), 7);
}

TEST(TimeMapping, ASpeedOfZeroCountsAsTheSmallestSpeed)
{
    const std::vector<Clip> stalled { testClip(0, 1, 0, 0), testClip(1, 3, 1, 1) };
    EXPECT_DOUBLE_EQ(TimeMapping::sourceToDisplay(0.5, stalled), 5000);
    EXPECT_DOUBLE_EQ(TimeMapping::sourceToDisplay(2, stalled), 10001);
    EXPECT_DOUBLE_EQ(TimeMapping::compositionToDisplay(1, stalled), 10000);
    EXPECT_DOUBLE_EQ(TimeMapping::displayToComposition(5000, stalled), 0.5);
    EXPECT_DOUBLE_EQ(TimeMapping::displayToComposition(10002, stalled), 3);

    const std::vector<Clip> backwards { testClip(0, 2, -4) };
    EXPECT_DOUBLE_EQ(TimeMapping::sourceToDisplay(1, backwards), 10000);
}

}
