#include "app/model/look/CanvasBackground.h"
#include "app/model/look/CanvasBackgroundPicture.h"
#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/tests/ModelTestSupport.h"
#include "platform/image/ImageFormat.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <fstream>

namespace canvasBackgroundTests {

using namespace kestrovane;
using Preset = CanvasBackgroundPreset;

namespace {

// An install tree of its own whose pictures the test writes.
struct PictureTree {
    test::TemporaryDirectory tree;
    Paths::ScopedOverrides overrides { Paths::Overrides { .installTree = tree.path() } };

    std::filesystem::path imagesFolder() const
    {
        auto folder = tree / "share" / "kestrovane" / "images";
        std::filesystem::create_directories(folder);
        return folder;
    }
};

// Each row its own red value, top row 0.
QImage rowCodedPicture(int width, int height)
{
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(y * 255 / (height - 1), 40, 90, 255));
    return image;
}

}

TEST(CanvasBackground, EachEnumerationKeepsItsOwnRuleWhenReadAlone)
{
    EXPECT_EQ(decodeEnum<CanvasBackgroundMode>(parseJson(R"("mesh")"), {}), CanvasBackgroundMode::meshGradient);
    EXPECT_EQ(encodeEnum(CanvasBackgroundMode::meshGradient), parseJson(R"("mesh")"));
    EXPECT_EQ(decodeEnum<CanvasBackgroundMode>(parseJson(R"("meshGradient")"), {}), CanvasBackgroundMode::solid);
    EXPECT_EQ(decodeEnum<CanvasBackgroundMode>(parseJson(R"("Gradient")"), {}), CanvasBackgroundMode::solid);

    EXPECT_EQ(decodeEnum<Preset>(parseJson(R"("chromatic2")"), {}), Preset::chromatic4);
    EXPECT_EQ(encodeEnum(decodeEnum<Preset>(parseJson(R"("chromatic2")"), {})), parseJson(R"("chromatic4")"));
    EXPECT_EQ(decodeEnum<Preset>(parseJson(R"("shadow7")"), {}), Preset::shadow6);
    EXPECT_EQ(canvasBackgroundPresetPersistedValue("shadow7"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<Preset>("chromatic0"), std::nullopt);

    for (const char* text : { R"("sunset")", "3", R"("Midnight")" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(codingFailure([&] { decodeEnum<CanvasGradientPreset>(parseJson(text), { "canvasGradientPreset" }); }));
    }
    for (const char* text : { "3", "null", "{}" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(codingFailure([&] { decodeEnum<CanvasBackgroundMode>(parseJson(text), {}); }));
        EXPECT_TRUE(codingFailure([&] { decodeEnum<Preset>(parseJson(text), {}); }));
    }
}

TEST(CanvasBackground, LegacyPictureNamesReadAsTheirReplacements)
{
    struct Case {
        const char* stored;
        Preset preset;
    };
    const Case cases[] = {
        { "chromatic2", Preset::chromatic4 }, { "shadow3", Preset::shadow0 }, { "aqua0", Preset::aqua4 },
        { "streak1", Preset::streak0 }, { "gloss3", Preset::gloss0 }, { "slash2", Preset::slash0 }, { "aqua6", Preset::aqua6 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        EXPECT_EQ(canvasBackgroundPresetPersistedValue(testCase.stored), testCase.preset);
    }
    EXPECT_EQ(std::size(EnumRawValues<Preset>::olderRawValues), 20u);
}

TEST(CanvasBackground, GradientPresetsHaveTwoOpaqueStopsAndThePickerShowsEveryPicture)
{
    for (auto preset : allCases<CanvasGradientPreset>()) {
        SCOPED_TRACE(std::string(rawValue(preset)));
        auto colors = canvasGradientPresetColors(preset);
        ASSERT_EQ(colors.size(), 2u);
        EXPECT_EQ(colors[0].a, 1);
        EXPECT_EQ(colors[1].a, 1);
    }
    EXPECT_EQ(canvasGradientPresetColors(CanvasGradientPreset::ocean)[1], (RGBAColor { 0.20, 0.32, 0.50, 1.0 }));
    auto picker = canvasBackgroundPickerPresets();
    ASSERT_EQ(picker.size(), 15u);
    EXPECT_EQ(picker.front(), Preset::shadow6);
    EXPECT_EQ(picker.back(), Preset::shadow0);
}

TEST(CanvasBackgroundPicture, AspectFillScalesByTheLargerRatioAndCentres)
{
    auto fill = CanvasBackgroundPicture::aspectFill({ 1000, 1000 }, { 0, 0, 1920, 1080 });
    ASSERT_TRUE(fill);
    EXPECT_DOUBLE_EQ(fill->scale, 1.92);
    EXPECT_DOUBLE_EQ(fill->dx, 0);
    // 1920 high, so 420 overflow above and below the 1080 rectangle.
    EXPECT_DOUBLE_EQ(fill->dy, -420);
    EXPECT_FALSE(CanvasBackgroundPicture::aspectFill({ 0, 1000 }, { 0, 0, 10, 10 }));
    EXPECT_FALSE(CanvasBackgroundPicture::aspectFill({ 10, 10 }, { 0, 0, 0, 10 }));
}

TEST(CanvasBackgroundPicture, PresetPictureFillsTheRectangleFromTheResources)
{
    PictureTree resources;
    auto folder = resources.imagesFolder();
    ASSERT_TRUE(rowCodedPicture(1000, 1000).save(QString::fromStdString((folder / "preset_bg_gloss0.png").string())));
    auto image = CanvasBackgroundPicture::makeCIImage(Preset::gloss0, { 0, 0, 1920, 1080 });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->extent(), Rect(0, 0, 1920, 1080));
    // The top row shows source row 420 / 1.92 ≈ 219 of 1000, the bottom row source row ≈ 781.
    EXPECT_NEAR(qRed(image->pixels().pixel(960, 0)), 219 * 255 / 999, 2);
    EXPECT_NEAR(qRed(image->pixels().pixel(960, 1079)), 781 * 255 / 999, 2);

    EXPECT_FALSE(CanvasBackgroundPicture::makeCIImage(Preset::aqua5, { 0, 0, 1920, 1080 }));
    std::ofstream(folder / "preset_bg_aqua5.png") << "not a picture";
    EXPECT_FALSE(CanvasBackgroundPicture::cgImage(Preset::aqua5));
    EXPECT_EQ(CanvasBackgroundPicture::resourceName(Preset::aqua5), "preset_bg_aqua5");
}

TEST(CanvasBackgroundPicture, EveryPresetShipsAPicture)
{
    // The build tree mirrors the install tree, so the pictures copied there by the build are found.
    for (auto preset : allCases<Preset>()) {
        SCOPED_TRACE(std::string(rawValue(preset)));
        auto picture = CanvasBackgroundPicture::cgImage(preset);
        ASSERT_TRUE(picture);
        EXPECT_GT(picture->width(), 0);
    }
}

TEST(CanvasPolishPreset, DisplayNamesAreTheDefaultTextsWithoutTranslations)
{
    const std::pair<CanvasPolishPreset, const char*> names[] = {
        { CanvasPolishPreset::original, "Original" }, { CanvasPolishPreset::clean, "Clean" }, { CanvasPolishPreset::soft, "Soft" },
        { CanvasPolishPreset::focus, "Focus" }, { CanvasPolishPreset::docs, "Docs" }, { CanvasPolishPreset::launch, "Launch" },
    };
    ASSERT_EQ(allCases<CanvasPolishPreset>().size(), std::size(names));
    for (std::size_t index = 0; index < std::size(names); ++index) {
        EXPECT_EQ(allCases<CanvasPolishPreset>()[index], names[index].first);
        EXPECT_EQ(displayName(names[index].first), names[index].second);
    }
    EXPECT_EQ(displayNameLabel(CanvasPolishPreset::original).key, "OriginalPolishPreset");
    EXPECT_EQ(displayNameLabel(CanvasPolishPreset::focus).key, "FocusPolishPreset");
    EXPECT_EQ(enumFromRawValue<CanvasPolishPreset>("Original"), std::nullopt);
}

}
