#include "app/ui/kit/Utilities/SnapEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::snapEngineTests {
namespace {

TEST(SnapEngine, SnapsToTheNearestTargetStrictlyWithinTheThreshold)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        double time;
        std::vector<double> targets;
        double threshold;
        std::optional<double> snapped;
    };
    const std::vector<Case> cases {
        { "no targets", 10, {}, 1, std::nullopt },
        { "equal distances, the first wins", 10, { 9.5, 10.5 }, 1, 9.5 },
        { "equal distances the other way round", 10, { 10.5, 9.5 }, 1, 10.5 },
        { "exactly at the threshold", 10, { 10.25 }, 0.25, std::nullopt },
        { "the nearest within, after farther ones", 10, { 12, 10.05, 9.98 }, 0.1, 9.98 },
        { "a time that is no number", nan, { 1, 2 }, 5, std::nullopt },
        { "a threshold of 0", 10, { 10 }, 0, std::nullopt },
        { "a negative threshold", 10, { 10 }, -1, std::nullopt },
        { "a threshold that is no number", 10, { 10 }, nan, std::nullopt },
        { "duplicate targets", 3, { 3.2, 3.2, 2.7 }, 0.5, 3.2 },
        { "on the target itself", 4, { 3.9, 4 }, 0.5, 4 },
        { "targets that are not finite", 10, { inf, nan, -inf }, inf, std::nullopt },
        { "an infinite threshold snaps to any finite target", 10, { 1e300, 20 }, inf, 20 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const SnapEngine::Result result = SnapEngine::snap(test.time, test.targets, test.threshold);
        EXPECT_EQ(result.snappedTarget, test.snapped);
        if (test.snapped)
            EXPECT_EQ(result.time, *test.snapped);
        else if (std::isnan(test.time))
            EXPECT_TRUE(std::isnan(result.time));
        else
            EXPECT_EQ(result.time, test.time);
    }
}

}
}
