#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/model/coding/DefaultsJsonRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kestrovane;
using namespace kestrovane::test;

namespace kestrovane::annotationToolDefaultsTests {

using ColorProperty = PublishedProperty<RGBAColor>& (AnnotationToolDefaults::*)();
using WidthProperty = PublishedProperty<double>& (AnnotationToolDefaults::*)();
using Slot = AppPreferences::AnnotationColorSlot;

const std::vector<ColorProperty> allColors = { &AnnotationToolDefaults::textColor, &AnnotationToolDefaults::numberColor,
    &AnnotationToolDefaults::arrowColor, &AnnotationToolDefaults::rectangleColor, &AnnotationToolDefaults::ellipseColor,
    &AnnotationToolDefaults::lineColor, &AnnotationToolDefaults::freehandColor };
const std::vector<WidthProperty> allWidths = { &AnnotationToolDefaults::arrowLineWidth, &AnnotationToolDefaults::rectangleLineWidth,
    &AnnotationToolDefaults::ellipseLineWidth, &AnnotationToolDefaults::lineLineWidth, &AnnotationToolDefaults::freehandLineWidth,
    &AnnotationToolDefaults::annotationFontSize, &AnnotationToolDefaults::annotationNumberSize };

std::optional<RGBAColor> storedColor(const DefaultsReading& defaults, const char* key)
{
    const auto json = DefaultsJsonRecord::read(defaults, key);
    return json ? std::optional(RGBAColor::decode(*json)) : std::nullopt;
}

}

using namespace kestrovane::annotationToolDefaultsTests;

// Each tool reads and writes its own default; a tool without one reads the arrow's and ignores writes.
TEST(EditorViewModelToolDefaults, ColourAndWidthFollowTheActiveTool)
{
    struct Case {
        std::optional<DrawTool> tool;
        // None is a tool without a default of its own.
        ColorProperty color = nullptr;
        WidthProperty width = nullptr;
    };
    const Case cases[] = {
        { std::nullopt, {}, {} },
        { DrawTool::select, {}, {} },
        { DrawTool::crop, {}, {} },
        { DrawTool::ocrText, {}, {} },
        { DrawTool::mosaic, {}, {} },
        { DrawTool::highlight, {}, {} },
        { DrawTool::loupe, {}, {} },
        { DrawTool::text, &AnnotationToolDefaults::textColor, {} },
        { DrawTool::number, &AnnotationToolDefaults::numberColor, {} },
        { DrawTool::arrow, &AnnotationToolDefaults::arrowColor, &AnnotationToolDefaults::arrowLineWidth },
        { DrawTool::rectangle, &AnnotationToolDefaults::rectangleColor, &AnnotationToolDefaults::rectangleLineWidth },
        { DrawTool::roundedRectangle, &AnnotationToolDefaults::rectangleColor, &AnnotationToolDefaults::rectangleLineWidth },
        { DrawTool::ellipse, &AnnotationToolDefaults::ellipseColor, &AnnotationToolDefaults::ellipseLineWidth },
        { DrawTool::line, &AnnotationToolDefaults::lineColor, &AnnotationToolDefaults::lineLineWidth },
        { DrawTool::freehand, &AnnotationToolDefaults::freehandColor, &AnnotationToolDefaults::freehandLineWidth },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.tool ? accessibilityName(*testCase.tool) : "no tool");
        EditorSurroundings surroundings;
        const auto editor = surroundings.open();
        editor->activeDrawTool.set(testCase.tool);
        // Distinct values everywhere, so a read shows which property it came from.
        for (std::size_t index = 0; index < allColors.size(); ++index)
            (editor->toolDefaults().*allColors[index])().set({ 0, 0, index / 10.0, 1 });
        for (std::size_t index = 0; index < allWidths.size(); ++index)
            (editor->toolDefaults().*allWidths[index])().set(0.001 * (index + 1));

        const ColorProperty arrowColor = &AnnotationToolDefaults::arrowColor;
        const WidthProperty arrowLineWidth = &AnnotationToolDefaults::arrowLineWidth;
        const ColorProperty colorRead = testCase.color ? testCase.color : arrowColor;
        const WidthProperty widthRead = testCase.width ? testCase.width : arrowLineWidth;
        EXPECT_EQ(editor->annotations().annotationColor(), (editor->toolDefaults().*colorRead)().get());
        EXPECT_EQ(editor->annotations().annotationLineWidth(), (editor->toolDefaults().*widthRead)().get());

        editor->annotations().setAnnotationColor({ 1, 1, 1, 1 });
        editor->annotations().setAnnotationLineWidth(0.5);
        for (const auto property : allColors)
            EXPECT_EQ((editor->toolDefaults().*property)().get() == (RGBAColor { 1, 1, 1, 1 }), testCase.color == property);
        for (const auto property : allWidths)
            EXPECT_EQ((editor->toolDefaults().*property)().get() == 0.5, testCase.width == property);
    }
}

TEST(EditorViewModelToolDefaults, OnlyTheSixShapeToolsBecomeTheLastShapeTool)
{
    const std::pair<std::optional<DrawTool>, DrawTool> cases[] = {
        { DrawTool::loupe, DrawTool::loupe },
        { DrawTool::highlight, DrawTool::highlight },
        { DrawTool::roundedRectangle, DrawTool::roundedRectangle },
        { DrawTool::ellipse, DrawTool::ellipse },
        { DrawTool::line, DrawTool::line },
        { DrawTool::number, DrawTool::ellipse },
        { DrawTool::arrow, DrawTool::ellipse },
        { DrawTool::freehand, DrawTool::ellipse },
        { DrawTool::text, DrawTool::ellipse },
        { DrawTool::mosaic, DrawTool::ellipse },
        { DrawTool::crop, DrawTool::ellipse },
        { DrawTool::ocrText, DrawTool::ellipse },
        { DrawTool::select, DrawTool::ellipse },
        { std::nullopt, DrawTool::ellipse },
    };
    for (const auto& [tool, expected] : cases) {
        SCOPED_TRACE(tool ? accessibilityName(*tool) : "no tool");
        EditorSurroundings surroundings;
        const auto editor = surroundings.open();
        editor->activeDrawTool.set(DrawTool::ellipse);
        editor->activeDrawTool.set(tool);
        EXPECT_EQ(editor->toolDefaults().lastShapeTool(), expected);
        EXPECT_EQ(editor->activeDrawTool.get(), tool);
    }
}

TEST(EditorViewModelToolDefaults, AChangedEntranceIsSavedOnlyByAnEditorThatUsesSavedPreferences)
{
    using Entrance = VideoAnnotationTiming::Entrance;
    EditorSurroundings surroundings;
    auto& defaults = *surroundings.preferences.defaults;
    const auto saving = surroundings.open(makeProject(defaults), true);

    saving->annotations().defaultVideoAnnotationEntrance().set(Entrance::fade);
    EXPECT_EQ(defaults.stringValue("annotation.video.entrance"), "fade");

    // The same value again writes nothing, so a value stored meanwhile stays.
    defaults.remove("annotation.video.entrance");
    saving->annotations().defaultVideoAnnotationEntrance().set(Entrance::fade);
    EXPECT_FALSE(defaults.stringValue("annotation.video.entrance").has_value());

    saving->annotations().defaultVideoAnnotationEntrance().set(Entrance::none);
    EXPECT_EQ(defaults.stringValue("annotation.video.entrance"), "none");
    EXPECT_EQ(*surroundings.open(makeProject(defaults), true)->annotations().defaultVideoAnnotationEntrance(), Entrance::none);

    defaults.remove("annotation.video.entrance");
    const auto notSaving = surroundings.open(makeProject(defaults), false);
    notSaving->annotations().defaultVideoAnnotationEntrance().set(Entrance::fade);
    EXPECT_FALSE(defaults.stringValue("annotation.video.entrance").has_value());
}

TEST(EditorViewModelToolDefaults, ColoursAreSavedAsJsonOnlyWhereTheyChangedAndReadBackByTheNextEditor)
{
    EditorSurroundings surroundings;
    auto& defaults = *surroundings.preferences.defaults;
    const auto editor = surroundings.open();
    const auto before = editor->toolDefaults().annotationColorsBySlot();
    ASSERT_EQ(before.size(), 7u);

    editor->toolDefaults().arrowColor().set({ 0, 0.5, 1, 1 });
    editor->toolDefaults().rectangleColor().set({ 0.25, 0.25, 0.25, 0.5 });
    editor->toolDefaults().persistStoredAnnotationColors(before);

    EXPECT_EQ(storedColor(defaults, "annotation.color.arrow"), (RGBAColor { 0, 0.5, 1, 1 }));
    EXPECT_EQ(storedColor(defaults, "annotation.color.rectangle"), (RGBAColor { 0.25, 0.25, 0.25, 0.5 }));
    for (const auto* unchanged : { "annotation.color.text", "annotation.color.number", "annotation.color.ellipse",
             "annotation.color.line", "annotation.color.freehand" })
        EXPECT_FALSE(defaults.dataValue(unchanged).has_value()) << unchanged;
    const auto stored = DefaultsJsonRecord::read(defaults, "annotation.color.arrow");
    EXPECT_EQ(*stored, (nlohmann::json { { "r", 0 }, { "g", 0.5 }, { "b", 1 }, { "a", 1 } }));

    // A missing map entry counts as changed.
    editor->toolDefaults().persistStoredAnnotationColors({});
    EXPECT_EQ(storedColor(defaults, "annotation.color.text"), AnnotationToolDefaults::startingAnnotationColor);

    const auto next = surroundings.open();
    EXPECT_EQ(next->toolDefaults().annotationColorsBySlot(), editor->toolDefaults().annotationColorsBySlot());
}

TEST(EditorViewModelToolDefaults, AnUnreadableSavedColourGivesTheBuiltInColour)
{
    const std::pair<const char*, DefaultsValue> cases[] = {
        { "not JSON", DefaultsData { 'r', 'e', 'd' } },
        { "JSON of another shape", DefaultsData { '[', '1', ']' } },
        { "a string instead of data", "{\"r\":0,\"g\":0,\"b\":1,\"a\":1}" },
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        EditorSurroundings surroundings;
        auto& defaults = *surroundings.preferences.defaults;
        defaults.set("annotation.color.line", value);
        const auto editor = surroundings.open();
        editor->toolDefaults().lineColor().set({ 0, 1, 0, 1 });

        editor->toolDefaults().restoreStoredAnnotationColors(defaults);

        EXPECT_EQ(*editor->toolDefaults().lineColor(), AnnotationToolDefaults::startingAnnotationColor);
    }
}
