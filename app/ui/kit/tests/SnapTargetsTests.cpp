#include "app/ui/kit/Utilities/SnapTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kestrovane::snapTargetsTests {
namespace {

// What a pass over the targets in order gives, without the skipped ones.
SnapEngine::Result inOrder(const std::vector<double>& targets, double time, double threshold, SnapTargets::Skip skip)
{
    std::vector<double> kept;
    for (std::size_t position = 0; position < targets.size(); ++position)
        if (position < skip.first || position >= skip.first + skip.count)
            kept.push_back(targets[position]);
    return SnapEngine::snap(time, kept, threshold);
}

void expectSameAnswer(const std::vector<double>& targets, double time, double threshold, SnapTargets::Skip skip)
{
    const auto expected = inOrder(targets, time, threshold, skip);
    const auto searched = SnapTargets(targets).snap(time, threshold, skip);
    EXPECT_EQ(searched.snappedTarget, expected.snappedTarget);
    if (std::isnan(expected.time))
        EXPECT_TRUE(std::isnan(searched.time));
    else
        EXPECT_EQ(searched.time, expected.time);
}

TEST(SnapTargets, AnswersAsAPassOverTheTargetsInOrder)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::vector<double> targets;
        double time;
        double threshold;
        SnapTargets::Skip skip;
    };
    const std::vector<Case> cases {
        { "no targets", {}, 10, 1, {} },
        { "equal distances, the first given wins", { 10.5, 9.5 }, 10, 1, {} },
        { "equal distances, the lower given first", { 9.5, 10.5 }, 10, 1, {} },
        { "exactly at the threshold", { 10.25 }, 10, 0.25, {} },
        { "a time that is no number", { 1, 2 }, nan, 5, {} },
        { "a threshold of 0 and one that is no number", { 10 }, 10, 0, {} },
        { "targets that are not finite", { inf, nan, -inf }, 10, inf, {} },
        { "an infinite threshold", { 1e300, 20 }, 10, inf, {} },
        { "the nearest skipped, the next one taken", { 10.1, 10.3, 9.6 }, 10, 1, { 0, 1 } },
        { "every target of the nearest value skipped", { 3, 3, 5, 3.4 }, 3, 1, { 0, 2 } },
        { "one of a duplicated value skipped", { 2, 4, 2 }, 2.1, 1, { 0, 1 } },
        { "the playhead first, then a clip's own ends skipped", { 12, 0, 10, 20, 40 }, 10.2, 0.5, { 1, 2 } },
        { "a skip past the end", { 1, 2 }, 1.2, 1, { 5, 2 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expectSameAnswer(test.targets, test.time, test.threshold, test.skip);
    }
}

TEST(SnapTargets, AgreesWithThePassOverManyDrawnSets)
{
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> step(0, 12);
    for (int round = 0; round < 2000; ++round) {
        // Few distinct values on a coarse grid, so duplicates and exact ties come up often.
        std::vector<double> targets(std::uniform_int_distribution<std::size_t>(0, 12)(random));
        for (double& target : targets)
            target = step(random) * 0.5;
        const double time = step(random) * 0.25;
        const double threshold = std::uniform_int_distribution<int>(0, 8)(random) * 0.25;
        const SnapTargets::Skip skip { std::uniform_int_distribution<std::size_t>(0, 13)(random),
            std::uniform_int_distribution<std::size_t>(0, 3)(random) };
        SCOPED_TRACE(round);
        expectSameAnswer(targets, time, threshold, skip);
        if (HasFailure())
            return;
    }
}

}
}
