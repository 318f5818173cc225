#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"

#include <cmath>
#include <limits>

namespace contentBorderTests {

using namespace kestrovane;
using Shape = ContentBorderLayerShape;

namespace {

const RGBAColor white { 1, 1, 1, 1 };
const Rect content { 10, 20, 100, 60 };

}

TEST(ContentBorderRecipe, LayersSplitByPlacementInOrder)
{
    auto matte = ContentBorderRecipe::make(ContentBorderStyle::matte, 4, white, true);
    ASSERT_EQ(matte.underlayLayers().size(), 1u);
    EXPECT_EQ(matte.underlayLayers()[0], matte.layers[0]);
    ASSERT_EQ(matte.overlayLayers().size(), 2u);
    EXPECT_EQ(matte.overlayLayers()[1], matte.layers[2]);
    EXPECT_TRUE(ContentBorderRecipe::make(ContentBorderStyle::inset, 4, white, true).underlayLayers().empty());
}

TEST(ContentBorderRecipe, ScalingMultipliesLengthsOnly)
{
    auto recipe = ContentBorderRecipe::make(ContentBorderStyle::matte, 4, { 0.2, 0.4, 0.6, 0.8 }, true);
    auto doubled = recipe.scaled(2);
    EXPECT_EQ(doubled.width, 8);
    EXPECT_EQ(doubled.outwardExtent, 8);
    EXPECT_EQ(doubled.shadowCornerRadiusOffset, 8);
    EXPECT_DOUBLE_EQ(doubled.layers[2].lineWidth, 2 * recipe.layers[2].lineWidth);
    EXPECT_DOUBLE_EQ(doubled.layers[1].rectOutset, 2 * recipe.layers[1].rectOutset);
    EXPECT_EQ(doubled.layers[1].color, recipe.layers[1].color);
    EXPECT_EQ(doubled.blend, recipe.blend);
    for (double factor : { -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(factor);
        auto collapsed = recipe.scaled(factor);
        EXPECT_EQ(collapsed.width, 0);
        EXPECT_EQ(collapsed.outwardExtent, 0);
        for (const auto& layer : collapsed.layers) {
            EXPECT_EQ(layer.rectOutset, 0);
            EXPECT_EQ(layer.cornerRadiusOffset, 0);
            EXPECT_EQ(layer.lineWidth, 0);
        }
    }
}

TEST(ContentBorderRecipe, AProjectWithADeviceFrameHasNoBorderLayers)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults);
    project.look.contentBorderEnabled = true;
    project.look.contentBorderStyle = ContentBorderStyle::outline;
    project.look.contentBorderWidth = 4;
    project.look.contentBorderColor = white;
    auto recipe = project.contentBorderRecipe(2);
    ASSERT_EQ(recipe.layers.size(), 1u);
    EXPECT_EQ(recipe.layers[0].lineWidth, 8);
    project.look.deviceFrameStyle = DeviceFrameStyle::iPhone;
    EXPECT_TRUE(project.contentBorderRecipe(2).layers.empty());
    EXPECT_EQ(project.contentBorderRecipe(2).width, 8);
}

TEST(ContentBorderLayerShape, LayersResolveToFilledStrokedOrRing)
{
    auto outline = ContentBorderRecipe::make(ContentBorderStyle::outline, 4, white, true).layers[0];
    auto stroked = Shape::resolve(outline, content, 12);
    ASSERT_TRUE(stroked);
    const auto& line = std::get<Shape::Stroked>(stroked->shape);
    EXPECT_EQ(line.shape.rect, Rect(8, 18, 104, 64));
    EXPECT_EQ(line.shape.cornerRadius, 14);
    EXPECT_EQ(line.lineWidth, 4);

    auto insetEdge = ContentBorderRecipe::make(ContentBorderStyle::inset, 4, white, true).layers[0];
    auto ring = Shape::resolve(insetEdge, content, 1);
    ASSERT_TRUE(ring);
    const auto& band = std::get<Shape::Ring>(ring->shape);
    EXPECT_EQ(band.outer.rect, content);
    EXPECT_EQ(band.outer.cornerRadius, 1);
    ASSERT_TRUE(band.inner);
    EXPECT_EQ(band.inner->rect, Rect(14, 24, 92, 52));
    EXPECT_EQ(band.inner->cornerRadius, 0);
    auto square = Shape::resolve(insetEdge, content, 0);
    ASSERT_TRUE(square);
    EXPECT_TRUE(std::holds_alternative<Shape::Stroked>(square->shape));

    auto glass = ContentBorderRecipe::make(ContentBorderStyle::glass, 4, white, true).layers[0];
    auto filled = Shape::resolve(glass, content, 500);
    ASSERT_TRUE(filled);
    EXPECT_EQ(std::get<Shape::Filled>(filled->shape).shape, (Shape::RoundedRect { { 6, 16, 108, 68 }, 34 }));
}

TEST(ContentBorderLayerShape, LayersWithoutAreaOrWidthResolveToNothing)
{
    auto outline = ContentBorderRecipe::make(ContentBorderStyle::outline, 4, white, true).layers[0];
    auto thin = outline;
    thin.lineWidth = 0;
    EXPECT_FALSE(Shape::resolve(thin, content, 4));
    auto inward = outline;
    inward.rectOutset = -40;
    EXPECT_FALSE(Shape::resolve(inward, content, 4));
    EXPECT_FALSE(Shape::resolve(outline, { 0, 0, std::numeric_limits<double>::quiet_NaN(), 5 }, 4));
    auto stroked = Shape::resolve(outline, content, std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(stroked);
    EXPECT_EQ(std::get<Shape::Stroked>(stroked->shape).shape.cornerRadius, 0);
}

}
