#include "app/automation/tests/AppStateAutomationEditingFixture.h"

#include "app/editor/look/EditorLook.h"
#include "app/model/look/CanvasMeshGradient.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/state/automation/project/AutomationStyleOptions.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace kestrovane::appStateAutomationStyleOptionsTests {

using namespace kestrovane;
using namespace kestrovane::test;
using json = nlohmann::json;

namespace {

using Background = AutomationStyleOptions::StylePreset::Settings::Background;

UserStylePreset savedStyle(const char* id, std::string name, const std::function<void(StylePresetSnapshot&)>& set = {})
{
    UserStylePreset preset;
    preset.id = *Uuid::fromString(id);
    preset.name = std::move(name);
    preset.snapshot.look = ProjectLook::plain();
    if (set)
        set(preset.snapshot);
    return preset;
}

}

TEST(AppStateAutomationStyleOptions, ListsTheBuiltInsTheSavedStylesAndTheBorderNames)
{
    AutomationEditingFixture fixture;
    const auto saved = savedStyle("5a000000-0000-4000-8000-0000000000e1", "Launch day", [](StylePresetSnapshot& snapshot) {
        snapshot.exportPreset = ExportPreset::vertical9x16;
        ProjectLook& look = snapshot.look;
        look.canvasScale = 0.75;
        look.canvasBackgroundMode = CanvasBackgroundMode::solid;
        look.canvasBackground = { 1, 0, 0, 0.5 };
        look.contentBorderEnabled = true;
        look.contentBorderWidth = 4;
        look.contentBorderColor = { 0, 0, 0, 0.12 };
        look.contentShadowEnabled = true;
        look.contentShadowOpacity = 0.3;
        look.contentShadowRadius = 24;
        look.contentShadowOffsetY = 6;
        look.contentCornerRadius = 14;
    });
    const auto options = fixture.state->automationStyleOptions({ saved, savedStyle("5A000000-0000-4000-8000-0000000000E2", "Plain") }, nullptr);
    const json expected = {
        { "builtInStylePresets",
            { { { "id", "original" }, { "name", "Original" } }, { { "id", "clean" }, { "name", "Clean" } }, { { "id", "soft" }, { "name", "Soft" } },
                { { "id", "focus" }, { "name", "Focus" } }, { { "id", "docs" }, { "name", "Docs" } }, { { "id", "launch" }, { "name", "Launch" } } } },
        { "savedStylePresets",
            { { { "id", "5A000000-0000-4000-8000-0000000000E1" }, { "name", "Launch day" }, { "aspect", "vertical9x16" },
                  { "settings",
                      { { "background", { { "kind", "color" }, { "value", "#FF000080" } } }, { "border", "Matte" }, { "padding", 0.25 },
                          { "shadow", { { "enabled", true }, { "opacity", 0.3 }, { "radius", 24 }, { "offsetY", 6 } } }, { "cornerRadius", 14 } } } },
                { { "id", "5A000000-0000-4000-8000-0000000000E2" }, { "name", "Plain" }, { "aspect", "auto" },
                    { "settings",
                        { { "background", { { "kind", "color" }, { "value", "#000000" } } }, { "border", "None" }, { "padding", 0.0 },
                            { "shadow", { { "enabled", false }, { "opacity", 0 }, { "radius", 0 }, { "offsetY", 0 } } }, { "cornerRadius", 0 } } } } } },
        { "borderPresets", { "None", "Hairline", "Fine", "Matte", "Bold" } },
    };
    EXPECT_EQ(AutomationStyleOptions::encode(options), expected);
    EXPECT_EQ(AutomationStyleOptions::decode(AutomationStyleOptions::encode(options)), options);
}

TEST(AppStateAutomationStyleOptions, RecommendedCountsComeOnlyWithAnEditor)
{
    AutomationEditingFixture fixture({ .mediaKind = MediaKind::screenshot });
    const auto withoutEditor = fixture.state->automationStyleOptions({}, nullptr);
    EXPECT_EQ(withoutEditor.recommendedMeshCount, std::nullopt);
    EXPECT_EQ(withoutEditor.recommendedGradientCount, std::nullopt);
    EXPECT_EQ(AutomationStyleOptions::encode(withoutEditor)["savedStylePresets"], json::array());

    const auto unsampled = fixture.state->automationStyleOptions({}, fixture.editor.get());
    EXPECT_EQ(unsampled.recommendedMeshCount, 0);
    EXPECT_EQ(unsampled.recommendedGradientCount, 0);

    fixture.editor->look().recommendedMeshGradients().set({ CanvasMeshGradient {}, CanvasMeshGradient {}, CanvasMeshGradient {} });
    fixture.editor->look().recommendedGradients().set({ { { 1, 0, 0, 1 }, { 0, 0, 1, 1 } } });
    const auto sampled = fixture.state->automationStyleOptions({}, fixture.editor.get());
    EXPECT_EQ(sampled.recommendedMeshCount, 3);
    EXPECT_EQ(sampled.recommendedGradientCount, 1);
    const auto encoded = AutomationStyleOptions::encode(sampled);
    EXPECT_EQ(encoded["recommendedMeshCount"], 3);
    EXPECT_EQ(encoded["recommendedGradientCount"], 1);
}

TEST(AppStateAutomationStyleOptions, ASavedStylesBackgroundByMode)
{
    struct Case {
        const char* name;
        std::function<void(ProjectLook&)> set;
        Background expected;
    };
    const std::vector<Case> cases = {
        { "image", [](ProjectLook& look) { look.canvasBackgroundMode = CanvasBackgroundMode::image; }, { "image", std::nullopt } },
        { "gradient with its own colours",
            [](ProjectLook& look) {
                look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
                look.canvasGradientPreset = CanvasGradientPreset::ember;
                look.canvasGradientColors = std::vector<RGBAColor> { { 1, 0, 0, 1 }, { 0, 1, 0, 1 } };
            },
            { "gradient", std::nullopt } },
        { "gradient that only names its preset",
            [](ProjectLook& look) {
                look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
                look.canvasGradientPreset = CanvasGradientPreset::ocean;
                look.canvasGradientColors.reset();
            },
            { "gradient", "ocean" } },
        { "opaque solid", [](ProjectLook& look) { look.canvasBackgroundMode = CanvasBackgroundMode::solid; look.canvasBackground = { 0, 0.5, 1, 1 }; },
            { "color", "#0080FF" } },
        { "translucent solid", [](ProjectLook& look) { look.canvasBackgroundMode = CanvasBackgroundMode::solid; look.canvasBackground = { 0, 0, 0, 0 }; },
            { "color", "#00000000" } },
        { "mesh", [](ProjectLook& look) { look.canvasBackgroundMode = CanvasBackgroundMode::meshGradient; look.canvasMeshGradient = CanvasMeshGradient {}; },
            { "mesh", std::nullopt } },
        { "preset picture",
            [](ProjectLook& look) {
                look.canvasBackgroundMode = CanvasBackgroundMode::preset;
                look.canvasBackgroundPreset = CanvasBackgroundPreset::gloss4;
            },
            { "preset", "gloss4" } },
        { "preset with a custom picture",
            [](ProjectLook& look) {
                look.canvasBackgroundMode = CanvasBackgroundMode::preset;
                look.canvasBackgroundPreset = CanvasBackgroundPreset::gloss4;
                look.canvasCustomBackgroundURL = Url::fileUrl("/home/me/Pictures/bg.png");
            },
            { "preset", std::nullopt } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StylePresetSnapshot snapshot;
        snapshot.look = ProjectLook::plain();
        testCase.set(snapshot.look);
        EXPECT_EQ(AppStateAutomation::automationStyleBackground(snapshot), testCase.expected);
    }
}

TEST(AppStateAutomationStyleOptions, ASavedBorderReadsAsAPresetOnlyWhenItIsExactlyOne)
{
    struct Case {
        const char* name;
        bool enabled;
        double width;
        RGBAColor color;
        const char* expected;
    };
    const Case cases[] = {
        { "off, whatever its values", false, 1, { 1, 1, 1, 0.7 }, "None" },
        { "1-point white at 0.7", true, 1, { 1, 1, 1, 0.7 }, "Hairline" },
        { "2-point white at 0.7", true, 2, { 1, 1, 1, 0.7 }, "Fine" },
        { "1-point white just off 0.7", true, 1, { 1, 1, 1, 0.7000001 }, "Fine" },
        { "4-point black at 0.12", true, 4, { 0, 0, 0, 0.12 }, "Matte" },
        { "4-point white at 0.55", true, 4, { 1, 1, 1, 0.55 }, "Bold" },
        { "4-point white at 0.5", true, 4, { 1, 1, 1, 0.5 }, "Fine" },
        { "4-point nearly black at 0.12", true, 4, { 0.001, 0, 0, 0.12 }, "Fine" },
        { "just over 4 points, white at 0.55", true, 4.0000001, { 1, 1, 1, 0.55 }, "Fine" },
    };
    for (const auto& [name, enabled, width, color, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AppStateAutomation::automationBorderPresetID(enabled, width, color), expected);
    }
}

}
