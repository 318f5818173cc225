#include "app/state/automation/project/AutomationStyleOptions.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane::automationStyleOptionsCodingTests {

using namespace kestrovane;
using json = nlohmann::json;

namespace {

using StylePreset = AutomationStyleOptions::StylePreset;

StylePreset savedPreset()
{
    return { "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", "Launch day", "wide16x9",
        StylePreset::Settings { { "gradient", "ocean" }, "Matte", 0.08, { true, 0.4, 18, 10 }, 12 } };
}

AutomationStyleOptions fullOptions()
{
    AutomationStyleOptions options;
    options.builtInStylePresets = { { "clean", "Clean", std::nullopt, std::nullopt } };
    options.savedStylePresets = { savedPreset() };
    options.borderPresets = { "None", "Hairline", "Fine", "Matte", "Bold" };
    options.recommendedMeshCount = 3;
    options.recommendedGradientCount = 0;
    return options;
}

}

TEST(AutomationStyleOptionsCoding, WritesTheFieldNamesAndLeavesAbsentOptionalsOut)
{
    const json expected = {
        { "builtInStylePresets", { { { "id", "clean" }, { "name", "Clean" } } } },
        { "savedStylePresets",
            { { { "id", "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9" }, { "name", "Launch day" }, { "aspect", "wide16x9" },
                { "settings",
                    { { "background", { { "kind", "gradient" }, { "value", "ocean" } } }, { "border", "Matte" }, { "padding", 0.08 },
                        { "shadow", { { "enabled", true }, { "opacity", 0.4 }, { "radius", 18 }, { "offsetY", 10 } } }, { "cornerRadius", 12 } } } } } },
        { "borderPresets", { "None", "Hairline", "Fine", "Matte", "Bold" } },
        { "recommendedMeshCount", 3 },
        { "recommendedGradientCount", 0 },
    };
    EXPECT_EQ(AutomationStyleOptions::encode(fullOptions()), expected);

    AutomationStyleOptions sparse;
    sparse.savedStylePresets = { savedPreset() };
    sparse.savedStylePresets[0].settings->background = { "mesh", std::nullopt };
    const auto encoded = AutomationStyleOptions::encode(sparse);
    EXPECT_EQ(encoded["builtInStylePresets"], json::array());
    EXPECT_EQ(encoded["borderPresets"], json::array());
    EXPECT_FALSE(encoded.contains("recommendedMeshCount"));
    EXPECT_FALSE(encoded.contains("recommendedGradientCount"));
    EXPECT_EQ(encoded["savedStylePresets"][0]["settings"]["background"], (json { { "kind", "mesh" } }));
}

TEST(AutomationStyleOptionsCoding, EveryRecordDecodesFromItsOwnEncoding)
{
    const auto options = fullOptions();
    EXPECT_EQ(AutomationStyleOptions::decode(AutomationStyleOptions::encode(options)), options);
    const AutomationStyleOptions empty;
    EXPECT_EQ(AutomationStyleOptions::decode(AutomationStyleOptions::encode(empty)), empty);
    const auto preset = savedPreset();
    EXPECT_EQ(StylePreset::decode(StylePreset::encode(preset)), preset);
    EXPECT_EQ(StylePreset::Settings::decode(StylePreset::Settings::encode(*preset.settings)), *preset.settings);
}

TEST(AutomationStyleOptionsCoding, RefusesMissingKeysAndNumbersJSONCannotCarry)
{
    auto missingBorders = AutomationStyleOptions::encode(fullOptions());
    missingBorders.erase("borderPresets");
    EXPECT_THROW(AutomationStyleOptions::decode(missingBorders), CodingError);
    auto mistypedCount = AutomationStyleOptions::encode(fullOptions());
    mistypedCount["recommendedMeshCount"] = "3";
    EXPECT_THROW(AutomationStyleOptions::decode(mistypedCount), CodingError);
    auto missingShadowKey = StylePreset::Settings::encode(*savedPreset().settings);
    missingShadowKey["shadow"].erase("offsetY");
    EXPECT_THROW(StylePreset::Settings::decode(missingShadowKey), CodingError);

    auto unwritable = fullOptions();
    unwritable.savedStylePresets[0].settings->padding = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(AutomationStyleOptions::encode(unwritable), CodingError);
}

}
