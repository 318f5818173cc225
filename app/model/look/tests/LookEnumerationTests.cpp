#include "app/model/export/ExportSettings.h"
#include "app/model/look/CanvasBackground.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/tests/ModelTestSupport.h"

#include <cmath>
#include <limits>

namespace lookEnumerationTests {

using namespace kestrovane;

TEST(LookEnumerations, RawStringsAndCaseOrder)
{
    EXPECT_EQ(rawValue(CanvasBackgroundMode::meshGradient), "mesh");
    EXPECT_EQ(allCases<CanvasBackgroundPreset>().size(), 15u);
    EXPECT_EQ(allCases<CanvasBackgroundPreset>().front(), CanvasBackgroundPreset::shadow6);
    EXPECT_EQ(allCases<DeviceFrameStyle>().size(), 11u);
    EXPECT_EQ(allCases<DeviceFrameColorway>().size(), 15u);
    EXPECT_EQ(rawValue(ExportPreset::automatic), "auto");
    EXPECT_EQ(rawValue(ImageExportScalePreset::half), "0.5x");
    EXPECT_EQ(rawValue(ExportResolution::twoThirds), "twoThirds");
    EXPECT_EQ(enumFromRawValue<ExportFormat>("JPEG"), std::nullopt);
}

TEST(LookEnumerations, LegacyBackgroundNamesMapToTheirReplacements)
{
    struct Case {
        const char* stored;
        std::optional<CanvasBackgroundPreset> preset;
    };
    const Case cases[] = {
        { "chromatic0", CanvasBackgroundPreset::chromatic4 },
        { "streak3", CanvasBackgroundPreset::streak0 },
        { "gloss2", CanvasBackgroundPreset::gloss0 },
        { "aqua0", CanvasBackgroundPreset::aqua4 },
        { "slash1", CanvasBackgroundPreset::slash0 },
        { "shadow3", CanvasBackgroundPreset::shadow0 },
        { "shadow5", CanvasBackgroundPreset::shadow5 },
        { "shadow7", std::nullopt },
        { "Aqua0", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        EXPECT_EQ(canvasBackgroundPresetPersistedValue(testCase.stored), testCase.preset);
    }
}

TEST(LookEnumerations, StoredResolutionLabelsFollowTheOldMeaning)
{
    struct Case {
        const char* stored;
        std::optional<ExportResolution> resolution;
    };
    const Case cases[] = {
        { "1x", ExportResolution::half },
        { "original", ExportResolution::half },
        { "0.5x", ExportResolution::half },
        { "2x", ExportResolution::one },
        { "retina", ExportResolution::one },
        { "0.67x", ExportResolution::twoThirds },
        { "two", ExportResolution::two },
        { "4x", std::nullopt },
        { "Half", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        EXPECT_EQ(exportResolutionPersistedValue(testCase.stored), testCase.resolution);
    }
}

TEST(ContentBorderRecipe, OutwardExtentFollowsStyleEnablementAndAlpha)
{
    RGBAColor white { 1, 1, 1, 1 };
    struct Case {
        const char* name;
        ContentBorderStyle style;
        double width;
        RGBAColor color;
        bool enabled;
        double extent;
        std::size_t layers;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "outline", ContentBorderStyle::outline, 4, white, true, 4, 1 },
        { "narrow widens to 1", ContentBorderStyle::outline, 0.3, white, true, 1, 1 },
        { "wide narrows to 20", ContentBorderStyle::matte, 25, white, true, 20, 3 },
        { "non-finite width", ContentBorderStyle::glass, nan, white, true, 1.5, 1 },
        { "inset stays inside", ContentBorderStyle::inset, 4, white, true, 0, 3 },
        { "disabled", ContentBorderStyle::outline, 4, white, false, 0, 0 },
        { "transparent", ContentBorderStyle::outline, 4, { 1, 1, 1, 0 }, true, 0, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto recipe = ContentBorderRecipe::make(testCase.style, testCase.width, testCase.color, testCase.enabled);
        EXPECT_EQ(recipe.outwardExtent, testCase.extent);
        EXPECT_EQ(recipe.layers.size(), testCase.layers);
    }
    auto disabled = ContentBorderRecipe::make(ContentBorderStyle::outline, 25, { 1.4, -0.2, nan, nan }, false);
    EXPECT_EQ(disabled.width, 20);
    EXPECT_EQ(disabled.baseColor, (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ(disabled.blend, 1);
}

TEST(ContentBorderRecipe, AccentWidthAndDerivedColours)
{
    auto inset = ContentBorderRecipe::make(ContentBorderStyle::inset, 4, { 0.5, 0.5, 0.5, 1 }, true);
    ASSERT_EQ(inset.layers.size(), 3u);
    EXPECT_DOUBLE_EQ(inset.layers[1].lineWidth, 0.72);
    EXPECT_DOUBLE_EQ(inset.layers[1].color.r, 0.775);
    EXPECT_DOUBLE_EQ(inset.layers[1].color.a, 0.45);
    EXPECT_DOUBLE_EQ(inset.layers[2].color.r, 0.2);
    EXPECT_TRUE(inset.layers[0].isFlushWithContentEdge);
    EXPECT_DOUBLE_EQ(inset.layers[2].rectOutset, 0.36 - 4);
    EXPECT_EQ(ContentBorderRecipe::make(ContentBorderStyle::matte, 1, { 1, 1, 1, 1 }, true).layers[1].lineWidth, 0.5);
    EXPECT_EQ(ContentBorderRecipe::make(ContentBorderStyle::matte, 10, { 1, 1, 1, 1 }, true).layers[1].lineWidth, 1.0);
}

}
