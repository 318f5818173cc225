#include "app/model/look/CropRatioPreset.h"

#include <charconv>
#include <gtest/gtest.h>
#include <string>

namespace cropRatioPresetTests {

using namespace kestrovane;

TEST(CropRatioPreset, EveryRawValueReadsBackAsItsOwnCase)
{
    const auto presets = allCases<CropRatioPreset>();
    ASSERT_EQ(presets.size(), 7u);
    EXPECT_EQ(presets.front(), CropRatioPreset::free);
    for (auto preset : presets) {
        std::string text(rawValue(preset));
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(enumFromRawValue<CropRatioPreset>(text), preset);
    }
}

TEST(CropRatioPreset, OnlyTheExactRawValuesAreRecognised)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        { "lower-case free", "free" },
        { "upper-case free", "FREE" },
        { "the display name", "Freeform" },
        { "a ratio written with an x", "16x9" },
        { "a ratio with spaces", "16 : 9" },
        { "a leading space", " 1:1" },
        { "a trailing space", "4:3 " },
        { "a ratio not offered", "21:9" },
        { "a ratio as a number", "1.5" },
        { "the case name", "r16_9" },
        { "empty", "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(enumFromRawValue<CropRatioPreset>(testCase.text), std::nullopt);
    }
}

// A ratio's raw value is "W:H"; its ratio is W divided by H, exactly as a 64-bit float divides them.
TEST(CropRatioPreset, EachRatioIsWidthOverHeightOfItsRawValue)
{
    for (auto preset : allCases<CropRatioPreset>()) {
        std::string_view text = rawValue(preset);
        SCOPED_TRACE(std::string(text));
        if (preset == CropRatioPreset::free) {
            EXPECT_EQ(aspectRatio(preset), std::nullopt);
            continue;
        }
        auto colon = text.find(':');
        ASSERT_NE(colon, std::string_view::npos);
        int width = 0;
        int height = 0;
        std::from_chars(text.data(), text.data() + colon, width);
        std::from_chars(text.data() + colon + 1, text.data() + text.size(), height);
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        EXPECT_EQ(aspectRatio(preset), double(width) / double(height));
    }
}

TEST(CropRatioPreset, RatiosAreWidthDividedByHeight)
{
    struct Case {
        const char* name;
        CropRatioPreset preset;
        std::optional<double> ratio;
    };
    const Case cases[] = {
        { "free leaves the crop unconstrained", CropRatioPreset::free, std::nullopt },
        { "9:16 is tall, not 16/9", CropRatioPreset::r9_16, 0.5625 },
        { "16:9 is wide", CropRatioPreset::r16_9, 1.7777777777777777 },
        { "4:3 as a 64-bit float", CropRatioPreset::r4_3, 1.3333333333333333 },
        { "3:4 is tall", CropRatioPreset::r3_4, 0.75 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(aspectRatio(testCase.preset), testCase.ratio);
    }
}

TEST(CropRatioPreset, OnlyFreeformIsTranslated)
{
    // The table also holds "16:9", as a careless translation might; ratios still show their raw value.
    Localizer german(Localizer::Table { { "Freeform", "Freie Form" }, { "16:9", "16 zu 9" }, { "Free", "Frei" } });
    struct Case {
        const char* name;
        CropRatioPreset preset;
        std::string displayName;
    };
    const Case cases[] = {
        { "free shows the translated Freeform", CropRatioPreset::free, "Freie Form" },
        { "16:9 shows its raw value", CropRatioPreset::r16_9, "16:9" },
        { "1:1 shows its raw value", CropRatioPreset::r1_1, "1:1" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(displayName(testCase.preset, german), testCase.displayName);
    }
    EXPECT_EQ(displayName(CropRatioPreset::free, Localizer()), "Freeform");
}

}
