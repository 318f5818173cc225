#include "app/model/timeline/SourceDisplayMap.h"

#include "app/model/tests/ModelTestSupport.h"
#include "app/model/timeline/TimeMapping.h"
#include "tests/support/NonFiniteNumbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sourceDisplayMapTests {

using namespace kestrovane;

namespace {

using test::infinity;
using test::notANumber;

// A long timeline whose clips alternately leave a gap and overlap the previous one, at varied speeds.
std::vector<Clip> longTimeline()
{
    std::vector<Clip> clips;
    double start = 0;
    for (int index = 0; index < 200; ++index) {
        const double length = 1 + index % 7 * 0.37;
        clips.push_back(testClip(start, start + length, 0.25 + index % 5 * 0.75));
        start += index % 2 ? length + 0.6 : length - 0.3;
    }
    return clips;
}

// Every edge, a hair either side of it, halfway to the next edge, and the times beyond every clip.
std::vector<double> probeTimes(const std::vector<Clip>& clips)
{
    std::vector<double> times { -100, -0.0, 0, 1e9, -infinity, infinity, notANumber };
    for (const Clip& clip : clips) {
        for (double edge : { clip.sourceStart, clip.sourceEnd }) {
            times.insert(times.end(), { edge, std::nextafter(edge, -infinity), std::nextafter(edge, infinity), edge - 0.5, edge + 0.5 });
        }
        times.push_back((clip.sourceStart + clip.sourceEnd) / 2);
    }
    return times;
}

bool sameDouble(double lhs, double rhs)
{
    return std::bit_cast<std::uint64_t>(lhs) == std::bit_cast<std::uint64_t>(rhs) || (std::isnan(lhs) && std::isnan(rhs));
}

}

TEST(SourceDisplayMap, GivesExactlyTheWalksAnswerForEveryTime)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
    };
    const std::vector<Case> cases {
        { "no clips", {} },
        { "one clip", { testClip(3, 8, 2) } },
        { "end to end with gaps and speeds", { testClip(0, 10), testClip(20, 30, 2), testClip(30, 31, 0.5), testClip(40, 45, 0), testClip(50, 52, -1) } },
        { "overlapping in order", { testClip(0, 10), testClip(5, 15, 2), testClip(12, 20, 3), testClip(12, 25) } },
        { "sharing a boundary", { testClip(0, 10, 4), testClip(10, 20, 2), testClip(20, 20), testClip(20, 30) } },
        { "empty clips on one instant", { testClip(5, 5), testClip(5, 5, 2), testClip(5, 10) } },
        { "a clip running backwards", { testClip(10, 5), testClip(12, 20, 2) } },
        { "out of order", { testClip(20, 30, 2), testClip(0, 10), testClip(40, 50) } },
        { "one clip inside another", { testClip(0, 20), testClip(5, 10, 2), testClip(30, 40) } },
        { "a NaN edge", { testClip(0, notANumber), testClip(1, 2) } },
        { "a NaN start", { testClip(notANumber, 4), testClip(5, 6) } },
        { "unbounded", { testClip(-infinity, 0), testClip(0, 10, 2), testClip(10, infinity) } },
        { "a long timeline", longTimeline() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const SourceDisplayMap map(testCase.clips);
        for (double time : probeTimes(testCase.clips)) {
            SCOPED_TRACE(time);
            const double expected = TimeMapping::sourceToDisplay(time, testCase.clips);
            const double found = map.displayTime(time);
            EXPECT_TRUE(sameDouble(found, expected)) << found << " instead of " << expected;
        }
    }
}

TEST(SourceDisplayMap, JumpsCutsAndEndsAtTheTotalLength)
{
    const std::vector<Clip> clips { testClip(0, 10, 1, 0), testClip(20, 30, 2, 10) };
    const SourceDisplayMap map(clips);
    struct Case {
        double source;
        double display;
    };
    for (const Case& testCase : std::initializer_list<Case> { { 0, 0 }, { 5, 5 }, { 10, 10 }, { 15, 10 }, { 24, 12 }, { 30, 15 }, { 40, 15 }, { -3, 0 } }) {
        SCOPED_TRACE(testCase.source);
        EXPECT_DOUBLE_EQ(map.displayTime(testCase.source), testCase.display);
    }
}

}
