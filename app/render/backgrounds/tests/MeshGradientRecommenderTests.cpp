#include "app/model/coding/SplitMix64.h"
#include "app/render/backgrounds/BackgroundRecommendationProvider.h"
#include "app/render/backgrounds/MeshGradientRecommender.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <QColor>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <vector>

namespace kestrovane::meshGradientRecommenderTests {
namespace {

using MeshGradientRecommender::recipes;

RGBAColor fromLCh(double l, double c, double hueDegrees)
{
    const double radians = hueDegrees * std::numbers::pi / 180;
    return RGBAColor::fromOKLab({ l, c * std::cos(radians), c * std::sin(radians) }, 1);
}

double hueOf(const RGBAColor& color)
{
    return BackgroundHarmony::hueDegrees(color.oklab());
}

TEST(MeshGradientRecommenderTests, SeparationShiftMovesTheMeshAwayFromTheContent)
{
    const auto& recipe = recipes()[0];
    const double shift = MeshGradientRecommender::separationShift(recipe, 0.6);
    EXPECT_NEAR(shift, 0.13 - (0.6742 - 0.6), 1e-4);
    EXPECT_NEAR(MeshGradientRecommender::achievedSeparation(recipe, 0.6, shift), 0.227, 1e-3);
    EXPECT_EQ(MeshGradientRecommender::separationShift(recipe, 0.3), 0);

    // The key role's lightness is drawn from the shifted range.
    const CanvasMeshGradient mesh = MeshGradientRecommender::makeMesh(recipe, 0, { 30, 190 }, 0.6);
    for (std::size_t node : { 2u, 3u }) {
        const double l = mesh.nodes[node].color.oklab().L;
        EXPECT_GE(l, 0.68 + shift - 1e-6);
        EXPECT_LE(l, 0.78 + shift + 1e-6);
    }
}

TEST(MeshGradientRecommenderTests, FifteenMeshesWithTheRecipesNodesSeedsAndFinish)
{
    const std::vector<std::size_t> nodeCounts { 5, 5, 5, 4, 5, 4, 5, 5, 5, 5, 4, 5, 4, 5, 4 };
    const auto meshes = MeshGradientRecommender::makeRecommendations({ {}, std::nullopt });
    ASSERT_EQ(meshes.size(), 15u);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(meshes[i].nodes.size(), nodeCounts[i]);
        EXPECT_EQ(meshes[i].softness, recipes()[i].softness);
        EXPECT_EQ(meshes[i].grain, recipes()[i].grain);
        // Grey content without an average: key hue 250, so the generator starts from 250.
        EXPECT_EQ(meshes[i].seed, SplitMix64(250 ^ (i * 0x9E3779B97F4A7C15ull)).next());
        EXPECT_NEAR(hueOf(meshes[i].baseColor), 250, 0.5);
        EXPECT_EQ(meshes[i], MeshGradientRecommender::makeMesh(recipes()[i], i, { 250, 50 }, 0.5));
        for (const auto& node : meshes[i].nodes) {
            EXPECT_GE(node.x, 0.05);
            EXPECT_LT(node.x, 0.95);
            EXPECT_GE(node.y, 0);
            EXPECT_LE(node.y, 1);
        }
    }
    // The first node of recipe 0 is a near-grey in the top band, the fifth a contrast-hue node.
    EXPECT_LE(meshes[0].nodes[0].y, 0.24);
    EXPECT_NEAR(hueOf(meshes[0].nodes[4].color), 50, 20.5);
}

TEST(MeshGradientRecommenderTests, OnlyTheHuesAndTheAverageLightnessMatter)
{
    const RGBAColor orange = fromLCh(0.6, 0.12, 40);
    const RGBAColor average { 0.3, 0.3, 0.3, 1 };
    const auto plain = MeshGradientRecommender::makeRecommendations({ { orange }, average });
    const auto withGreys = MeshGradientRecommender::makeRecommendations({ { orange, { 0.5, 0.5, 0.5, 1 }, { 0.9, 0.9, 0.9, 1 } }, average });
    EXPECT_EQ(plain, withGreys);
    const auto otherAverage = MeshGradientRecommender::makeRecommendations({ { orange }, RGBAColor { 0.8, 0.8, 0.8, 1 } });
    EXPECT_NE(plain, otherAverage);
}

TEST(MeshGradientRecommenderTests, CrowdedBandTakesItsThirteenthCandidate)
{
    std::vector<CanvasMeshGradient::Node> crowd;
    for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 20; ++j)
            crowd.push_back({ i * 0.05, j * 0.05, {}, 1 });
    }
    struct Case {
        const char* name;
        std::vector<CanvasMeshGradient::Node> existing;
        int draws;
    };
    for (const auto& c : { Case { "crowded", crowd, 26 }, Case { "empty", {}, 2 } }) {
        SCOPED_TRACE(c.name);
        SplitMix64 random(99);
        SplitMix64 expected(99);
        int counter = 1;
        const auto position = MeshGradientRecommender::placePoint(MeshGradientRecommender::Placement::bottom, counter, c.existing, random);
        for (int i = 0; i < c.draws; ++i)
            expected.next();
        EXPECT_EQ(random.state(), expected.state());
        EXPECT_EQ(counter, 2);
        // An odd counter places into the right half.
        EXPECT_GE(position.x, 0.55);
        EXPECT_LT(position.x, 0.95);
        EXPECT_GE(position.y, 0.74);
    }
}

QImage equalScores()
{
    // Sixteen hues of one brightness and saturation, one pixel each: sixteen equal scores.
    QImage image(16, 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 16; ++x)
        image.setPixelColor(x, 0, QColor::fromHsv(x * 22, 200, 200));
    return image;
}

TEST(MeshGradientRecommenderTests, ImageRecommendationsAreRepeatableAndFollowTheCount)
{
    const auto first = BackgroundRecommendationProvider::imageRecommendations(equalScores(), 20);
    EXPECT_EQ(first.solid.size(), 8u);
    EXPECT_EQ(first.gradients.size(), 8u);
    EXPECT_EQ(first.meshGradients.size(), 15u);
    for (int run = 0; run < 20; ++run)
        ASSERT_EQ(BackgroundRecommendationProvider::imageRecommendations(equalScores(), 20), first);

    EXPECT_EQ(BackgroundRecommendationProvider::imageRecommendations(equalScores(), 0), BackgroundRecommendationProvider::ImageRecommendations {});

    struct Case {
        int count;
        int asked;
    };
    for (const auto& c : { Case { 1, 12 }, Case { 4, 12 }, Case { 5, 15 }, Case { 20, 60 } }) {
        int asked = 0;
        auto analyzer = [&](const QImage& image, int max) {
            asked = max;
            return ContentColorAnalyzer::analyze(image, max);
        };
        auto result = BackgroundRecommendationProvider::imageRecommendations(equalScores(), c.count, analyzer);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(result.solid.size(), std::min<std::size_t>(c.count, 8));
    }
}

TEST(MeshGradientRecommenderTests, TransparentImageFallsBackToItsAverage)
{
    QImage clear(8, 8, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const auto result = BackgroundRecommendationProvider::imageRecommendations(clear, 8);
    EXPECT_EQ(result.solid.size(), 8u);
    EXPECT_EQ(result.gradients.size(), 8u);
    EXPECT_EQ(result.meshGradients.size(), 15u);
    // The average is black: the meshes are pushed well above it.
    EXPECT_GT(result.meshGradients[5].baseColor.oklab().L, 0.2);
}

TEST(MeshGradientRecommenderTests, ImageRecommendationsArriveOnTheExecutor)
{
    ManualClock clock;
    MainExecutor executor(clock);
    WorkerPool pool(1);
    std::optional<BackgroundRecommendationProvider::ImageRecommendations> delivered;
    BackgroundRecommendationProvider::makeImageRecommendations(equalScores(), 8, [&](auto result) { delivered = std::move(result); }, executor, pool);
    ASSERT_TRUE(executor.runUntil([&] { return delivered.has_value(); }, 60));
    EXPECT_EQ(*delivered, BackgroundRecommendationProvider::imageRecommendations(equalScores(), 8));
}

}
}
