#include "app/render/backgrounds/BackgroundHarmony.h"
#include "app/render/backgrounds/BackgroundRecommendationProvider.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace kestrovane::backgroundRecommendationTests {
namespace {

RGBAColor fromLCh(double l, double c, double hueDegrees)
{
    const double radians = hueDegrees * std::numbers::pi / 180;
    return RGBAColor::fromOKLab({ l, c * std::cos(radians), c * std::sin(radians) }, 1);
}

TEST(BackgroundRecommendationTests, KeysComeFromTheHeaviestChromaticColours)
{
    struct Case {
        std::string name;
        std::vector<RGBAColor> palette;
        double key;
        double contrast;
    };
    const std::vector<Case> cases {
        { "no colours", {}, 250, 50 },
        { "greys only", { { 0.5, 0.5, 0.5, 1 }, { 0.1, 0.1, 0.1, 1 } }, 250, 50 },
        { "one hue", { fromLCh(0.6, 0.1, 30) }, 30, 190 },
        { "an earlier colour weighs more", { fromLCh(0.6, 0.1, 140), fromLCh(0.6, 0.1, 30) }, 140, 30 },
        { "a near hue is no contrast", { fromLCh(0.6, 0.1, 140), fromLCh(0.6, 0.1, 180) }, 140, 300 },
        { "contrast across zero", { fromLCh(0.6, 0.1, 350), fromLCh(0.6, 0.1, 20), fromLCh(0.6, 0.1, 200) }, 350, 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto keys = BackgroundHarmony::selectKeys(c.palette);
        EXPECT_NEAR(keys.keyHue, c.key, 1e-4);
        EXPECT_NEAR(keys.contrastHue, c.contrast, 1e-4);
    }
}

TEST(BackgroundRecommendationTests, LightnessIsPushedAwayFromTheContent)
{
    struct Case {
        double lightness;
        double source;
        double expected;
    };
    const std::vector<Case> cases {
        { 0.95, 0.9, 0.77 }, // up stops at 0.96, too close, so down wins
        { 0.5, 0.5, 0.37 },
        { 0.4, 0.45, 0.32 },
        { 0.4, 0.3, 0.43 }, // pushed up to source + 0.13
        { 0.2, 0.6, 0.2 },
        { 0.99, 0.5, 0.96 },
        { 0.01, 0.5, 0.08 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lightness) + " from " + std::to_string(c.source));
        EXPECT_NEAR(BackgroundHarmony::separatedLightness(c.lightness, c.source), c.expected, 1e-12);
    }
}

TEST(BackgroundRecommendationTests, CountsAndFallbacks)
{
    const std::vector<RGBAColor> palette { fromLCh(0.6, 0.1, 30) };
    EXPECT_EQ(BackgroundRecommendationProvider::makeRecommendations(palette, std::nullopt, 20).size(), 8u);
    EXPECT_EQ(BackgroundRecommendationProvider::makeGradientRecommendations(palette, std::nullopt, 20).size(), 8u);
    EXPECT_EQ(BackgroundRecommendationProvider::makeRecommendations(palette, std::nullopt, 3).size(), 3u);
    EXPECT_TRUE(BackgroundRecommendationProvider::makeRecommendations(palette, std::nullopt, 0).empty());
    EXPECT_TRUE(BackgroundRecommendationProvider::makeGradientRecommendations(palette, std::nullopt, 0).empty());
    EXPECT_TRUE(BackgroundRecommendationProvider::makeRecommendations({}, std::nullopt, 8).empty());

    // The fallback alone serves as the palette: its hue leads the first solid.
    auto solids = BackgroundRecommendationProvider::makeRecommendations({}, fromLCh(0.6, 0.1, 140), 8);
    ASSERT_EQ(solids.size(), 8u);
    auto first = solids.front().oklab();
    EXPECT_NEAR(std::atan2(first.b, first.a) * 180 / std::numbers::pi, 140, 0.5);
    EXPECT_NEAR(first.L, 0.30, 1e-3);
    // Slot 6 is a fixed warm grey whatever the content.
    auto fixed = solids[5].oklab();
    EXPECT_NEAR(std::atan2(fixed.b, fixed.a) * 180 / std::numbers::pi, 70, 1);
}

TEST(BackgroundRecommendationTests, GradientPushedPastTheTopKeepsItsDarkerEnd)
{
    // Content lightness 0.8: the second gradient (0.92 to 0.75, middle 0.835) moves up by 0.095.
    const RGBAColor content = RGBAColor::fromOKLab({ 0.8, 0, 0 }, 1);
    auto gradients = BackgroundRecommendationProvider::makeGradientRecommendations({}, content, 2);
    ASSERT_EQ(gradients.size(), 2u);
    EXPECT_NEAR(gradients[1][0].oklab().L, 0.96, 0.01);
    EXPECT_NEAR(gradients[1][1].oklab().L, 0.845, 0.005);
}

}
}
