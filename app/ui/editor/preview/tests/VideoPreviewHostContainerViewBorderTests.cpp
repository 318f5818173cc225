#include "app/ui/editor/preview/PreviewShapeLayer.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"

#include <cmath>
#include <limits>

namespace kestrovane::VideoPreviewHostContainerViewBorderTests {

using namespace kestrovane::test;

struct BorderTest : HostContainerTest {
    static std::vector<const PreviewShapeLayer*> shapes(const PreviewLayer& view)
    {
        std::vector<const PreviewShapeLayer*> found;
        for (const auto& layer : view.sublayers())
            found.push_back(dynamic_cast<const PreviewShapeLayer*>(layer.get()));
        return found;
    }
    const PreviewShapeLayer& borderLayer() { return *shapes(container->borderOverlayView()).at(0); }
    // The index of a layer among its parent's sublayers.
    static std::size_t place(const PreviewLayer& layer)
    {
        const auto& siblings = layer.superlayer()->sublayers();
        return static_cast<std::size_t>(std::find_if(siblings.begin(), siblings.end(), [&](const auto& sibling) { return sibling.get() == &layer; })
            - siblings.begin());
    }
    void expectEveryBorderLayerHidden()
    {
        EXPECT_TRUE(container->borderUnderlayView().isHidden());
        EXPECT_TRUE(container->borderOverlayView().isHidden());
        for (const PreviewLayer* view : { &container->borderUnderlayView(), &container->borderOverlayView() })
            for (const PreviewShapeLayer* shape : shapes(*view)) {
                EXPECT_TRUE(shape->isHidden());
                EXPECT_TRUE(shape->path().isEmpty());
            }
    }
    static ContentBorderLayer layer(ContentBorderLayer::Placement placement, ContentBorderLayer::Drawing drawing, double outset, double lineWidth,
        RGBAColor color, bool flush = false)
    {
        return { .placement = placement, .drawing = drawing, .rectOutset = outset, .lineWidth = lineWidth, .color = color, .isFlushWithContentEdge = flush };
    }
};

TEST_F(BorderTest, ASingleStrokeFollowsTheWidthAndColourOrHidesTheBorder)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double width;
        RGBAColor color;
        DeviceFrameStyle frame;
        std::optional<double> drawnWidth;
    };
    const RGBAColor white { 1, 1, 1, 1 };
    const std::vector<Case> cases {
        { "no width", 0, white, DeviceFrameStyle::none, std::nullopt },
        { "a tiny width draws one point", 0.4, white, DeviceFrameStyle::none, 1 },
        { "an oversized width draws twenty", 35, white, DeviceFrameStyle::none, 20 },
        { "an infinite width draws one and a half", infinity, white, DeviceFrameStyle::none, 1.5 },
        { "a width that is no number", nan, white, DeviceFrameStyle::none, std::nullopt },
        { "a transparent colour", 4, RGBAColor { 1, 1, 1, 0 }, DeviceFrameStyle::none, std::nullopt },
        { "a device frame", 4, white, DeviceFrameStyle::macBook, std::nullopt },
        { "a plain stroke", 4, RGBAColor { 0, 0, 1, 1 }, DeviceFrameStyle::none, 4 },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Shown first, so that each case must also hide what the one before showed.
        auto shown = configuration({ 400, 300 }, { 200, 100 });
        shown.borderWidth = 2;
        shown.borderColor = white;
        container->update(rig.editor, shown);
        ASSERT_FALSE(borderLayer().isHidden());

        auto configured = configuration({ 400, 300 }, { 200, 100 });
        configured.borderWidth = testCase.width;
        configured.borderColor = testCase.color;
        configured.deviceFrameStyle = testCase.frame;
        configured.deviceFrameOrientation = DeviceFrameOrientation::landscape;
        container->update(rig.editor, configured);
        if (!testCase.drawnWidth) {
            expectEveryBorderLayerHidden();
            continue;
        }
        EXPECT_FALSE(container->borderOverlayView().isHidden());
        EXPECT_TRUE(container->borderUnderlayView().isHidden());
        const PreviewShapeLayer& stroke = borderLayer();
        EXPECT_FALSE(stroke.isHidden());
        EXPECT_EQ(stroke.lineWidth(), *testCase.drawnWidth);
        EXPECT_EQ(stroke.strokeColor(), QColor::fromRgbF(testCase.color.r, testCase.color.g, testCase.color.b, testCase.color.a));
        EXPECT_FALSE(stroke.fillColor());
        // Centred on a line half the width outside the 200 × 100 card.
        const double w = *testCase.drawnWidth;
        EXPECT_EQ(stroke.path().boundingRect(), QRectF(w - w / 2, w - w / 2, 200 + w, 100 + w));
        EXPECT_TRUE(shapes(container->borderOverlayView())[1]->isHidden());
        EXPECT_TRUE(shapes(container->borderOverlayView())[2]->isHidden());
    }
}

TEST_F(BorderTest, AnInsetBorderLiesInsideTheClipUnderTheOverlaysAndComesBackOverTheEdge)
{
    const RGBAColor blue { 0, 0, 1, 1 };
    const auto recipeOf = [&](ContentBorderStyle style) {
        ContentBorderRecipe recipe = ContentBorderRecipe::make(ContentBorderStyle::outline, 4, blue, true);
        recipe.style = style;
        return recipe;
    };
    auto configured = configuration({ 400, 300 }, { 200, 100 });
    configured.borderRecipe = recipeOf(ContentBorderStyle::inset);
    container->update(rig.editor, configured);
    ASSERT_EQ(container->borderOverlayView().superlayer(), &container->contentClipView());
    EXPECT_EQ(place(container->borderOverlayView()) + 1, place(container->overlayHostView()));

    for (const ContentBorderStyle style : { ContentBorderStyle::outline, ContentBorderStyle::glass, ContentBorderStyle::matte }) {
        configured.borderRecipe = recipeOf(style);
        container->update(rig.editor, configured);
        ASSERT_EQ(container->borderOverlayView().superlayer(), &container->shadowHostView());
        EXPECT_EQ(place(container->borderOverlayView()), place(container->contentClipView()) + 1);
        EXPECT_EQ(container->shadowHostView().sublayers().size(), 4u);
    }
    configured.borderRecipe = recipeOf(ContentBorderStyle::inset);
    container->update(rig.editor, configured);
    EXPECT_EQ(container->borderOverlayView().superlayer(), &container->contentClipView());
    EXPECT_EQ(container->shadowHostView().sublayers().size(), 3u);
}

TEST_F(BorderTest, OnlyTheLayersOfTheRecipeShowAndTheFourthOfASideIsDropped)
{
    const RGBAColor red { 1, 0, 0, 1 };
    ContentBorderRecipe recipe;
    recipe.blend = 1;
    recipe.outwardExtent = 6;
    recipe.layers = { layer(ContentBorderLayer::Placement::overlay, ContentBorderLayer::Drawing::stroke, 1, 2, red) };
    auto configured = configuration({ 400, 300 }, { 200, 100 });
    configured.borderRecipe = recipe;
    container->update(rig.editor, configured);
    EXPECT_TRUE(container->borderUnderlayView().isHidden());
    EXPECT_FALSE(container->borderOverlayView().isHidden());
    const auto overlay = shapes(container->borderOverlayView());
    EXPECT_FALSE(overlay[0]->isHidden());
    EXPECT_TRUE(overlay[1]->isHidden());
    EXPECT_TRUE(overlay[2]->isHidden());
    // The card lies 6 points inside the border views; the stroke 1 point outside the card.
    EXPECT_EQ(overlay[0]->path().boundingRect(), QRectF(5, 5, 202, 102));

    // Four underlay fills with colours that are no number: three drawn, each opaque black where no
    // component is a number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    recipe.layers.assign(4, layer(ContentBorderLayer::Placement::underlay, ContentBorderLayer::Drawing::fill, 2, 0, RGBAColor { nan, nan, nan, nan }));
    configured.borderRecipe = recipe;
    container->update(rig.editor, configured);
    EXPECT_FALSE(container->borderUnderlayView().isHidden());
    EXPECT_TRUE(container->borderOverlayView().isHidden());
    for (const PreviewShapeLayer* fill : shapes(container->borderUnderlayView())) {
        EXPECT_FALSE(fill->isHidden());
        EXPECT_EQ(fill->fillColor(), QColor(Qt::black));
        EXPECT_FALSE(fill->strokeColor());
    }
    EXPECT_EQ(shapes(container->borderUnderlayView()).size(), 3u);

    // A layer that collapses is hidden; the others still draw.
    recipe.layers = { layer(ContentBorderLayer::Placement::overlay, ContentBorderLayer::Drawing::fill, -60, 0, red),
        layer(ContentBorderLayer::Placement::overlay, ContentBorderLayer::Drawing::stroke, 0, 2, red) };
    configured.borderRecipe = recipe;
    container->update(rig.editor, configured);
    EXPECT_TRUE(shapes(container->borderOverlayView())[0]->isHidden());
    EXPECT_FALSE(shapes(container->borderOverlayView())[1]->isHidden());
}

TEST_F(BorderTest, ARingLeavesAHoleOverTheContent)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 1, 0, 0, 1 });
    ContentBorderRecipe recipe;
    recipe.style = ContentBorderStyle::inset;
    recipe.blend = 1;
    // A flush 8-point band starting 10 points inside the square card's edge: a ring with a hole.
    recipe.layers = { layer(ContentBorderLayer::Placement::overlay, ContentBorderLayer::Drawing::stroke, -14, 8, RGBAColor { 0, 0, 1, 1 }, true) };
    auto configured = configuration({ 400, 300 }, { 200, 100 });
    configured.borderRecipe = recipe;
    container->update(rig.editor, configured);
    QImage green(200, 100, QImage::Format_ARGB32_Premultiplied);
    green.fill(Qt::green);
    container->videoSurface().setContents(green);
    const QImage shown = screenshot("host-border-ring.png");
    ASSERT_FALSE(shapes(container->borderOverlayView())[0]->isHidden());
    EXPECT_EQ(shapes(container->borderOverlayView())[0]->fillRule(), Qt::OddEvenFill);
    // The card spans x 100…300 and y 100…200 of the view.
    EXPECT_EQ(shown.pixelColor(105, 150), QColor(Qt::green)) << "outside the ring";
    EXPECT_EQ(shown.pixelColor(114, 150), QColor(Qt::blue)) << "on the band";
    EXPECT_EQ(shown.pixelColor(200, 114), QColor(Qt::blue)) << "on the band";
    EXPECT_EQ(shown.pixelColor(200, 150), QColor(Qt::green)) << "in the hole";
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::red));
}

}
