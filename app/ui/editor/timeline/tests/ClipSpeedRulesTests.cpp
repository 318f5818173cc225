#include "app/ui/editor/timeline/ClipSpeedRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::ClipSpeedRulesTests {

using namespace ClipSpeedRules;

TEST(ClipSpeedRules, NormalisesOntoTheGridFromOneToEight)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double speed;
        double expected;
    };
    const std::vector<Case> cases {
        { "below one", 0.5, 1 },
        { "one", 1, 1 },
        { "zero", 0, 1 },
        { "negative", -3, 1 },
        { "not a number", nan, 1 },
        { "infinite", inf, 1 },
        { "negative infinity", -inf, 1 },
        { "rounds down", 1.24, 1.2 },
        { "half rounds away from zero", 1.25, 1.3 },
        { "just above a grid value", 2.04, 2.0 },
        { "above eight", 9, 8 },
        { "eight", 8, 8 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(normalisedSpeed(item.speed), item.expected);
    }
}

TEST(ClipSpeedRules, ReturnsEveryGridValueBitIdentical)
{
    for (int tenths = 10; tenths <= 80; ++tenths) {
        // The double a project or an agent would store for 1.1, 2.3, ...: parsed from its text.
        const double grid = std::stod(std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
        SCOPED_TRACE(grid);
        const double normalised = normalisedSpeed(grid);
        EXPECT_EQ(std::memcmp(&normalised, &grid, sizeof grid), 0) << normalised;
    }
}

TEST(ClipSpeedRules, WritesTheSpeedWithOneDecimal)
{
    struct Case {
        double speed;
        const char* text;
    };
    for (const auto& item : std::vector<Case> { { 1, "1.0x" }, { 1.5, "1.5x" }, { 8, "8.0x" }, { 1.25, "1.2x" }, { 2.96, "3.0x" } }) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(speedText(item.speed), item.text);
    }
    // Shown without a crash.
    EXPECT_FALSE(speedText(std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST(ClipSpeedRules, OffersThePresetsAndTheClipsOwnSpeedWhenNoneIsClose)
{
    const std::vector<double> presetList { 1, 1.5, 2, 3, 4, 6, 8 };
    struct Case {
        const char* name;
        double speed;
        MenuChoices expected;
    };
    const std::vector<Case> cases {
        { "a preset", 1.5, { presetList, 1.5 } },
        { "within 0.05 of a preset", 1.52, { presetList, 1.5 } },
        { "just under 0.05 below a preset", 2.951, { presetList, 3 } },
        { "far from every preset", 1.25, { { 1, 1.25, 1.5, 2, 3, 4, 6, 8 }, 1.25 } },
        { "beyond the last preset", 9, { { 1, 1.5, 2, 3, 4, 6, 8, 9 }, 9 } },
    };
    EXPECT_EQ(presets(), presetList);
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(menuChoices(item.speed), item.expected);
    }
}

}
