#include "app/editor/tools/DrawTool.h"

#include <gtest/gtest.h>
#include <string>

using namespace kestrovane;

TEST(DrawTool, TextsAreLookedUpUnderTheirOwnEnglishTexts)
{
    // A partial table: whatever it leaves out stays English, and the help label is a key of its own,
    // not the translated name with the letter added.
    Localizer german(Localizer::Table {
        { "Circle", "Kreis" },
        { "Circle (O)", "Kreis (K)" },
        { "Spotlight", "Scheinwerfer" },
        { "Rounded Rectangle", "Abgerundetes Rechteck" },
        { "Text (T): click on the canvas, type, then press Return.", "Text (T): Klicken, tippen, Eingabe." },
    });
    struct Case {
        const char* name;
        DrawTool tool;
        std::string accessibilityName;
        std::string helpLabel;
    };
    const Case cases[] = {
        { "ellipse is a circle in both texts", DrawTool::ellipse, "Kreis", "Kreis (K)" },
        { "highlight keeps its untranslated help label", DrawTool::highlight, "Scheinwerfer", "Spotlight (H)" },
        { "a tool without a letter shares one key for both texts", DrawTool::roundedRectangle,
            "Abgerundetes Rechteck", "Abgerundetes Rechteck" },
        { "the text tool's help is a sentence of its own", DrawTool::text, "Text", "Text (T): Klicken, tippen, Eingabe." },
        { "an untranslated tool reads in English", DrawTool::number, "Number", "Number (N)" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(accessibilityName(testCase.tool, german), testCase.accessibilityName);
        EXPECT_EQ(helpLabel(testCase.tool, german), testCase.helpLabel);
    }
}

TEST(DrawTool, OnlyTheSixShapesAreShapeTools)
{
    struct Case {
        const char* name;
        DrawTool tool;
        bool isShape;
    };
    const Case cases[] = {
        { "rectangle", DrawTool::rectangle, true },
        { "rounded rectangle", DrawTool::roundedRectangle, true },
        { "ellipse", DrawTool::ellipse, true },
        { "line", DrawTool::line, true },
        { "highlight", DrawTool::highlight, true },
        { "loupe", DrawTool::loupe, true },
        { "arrow draws from two corners but has its own button", DrawTool::arrow, false },
        { "number", DrawTool::number, false },
        { "text", DrawTool::text, false },
        { "freehand", DrawTool::freehand, false },
        { "mosaic", DrawTool::mosaic, false },
        { "select", DrawTool::select, false },
        { "crop", DrawTool::crop, false },
        { "text recognition", DrawTool::ocrText, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isShapeTool(testCase.tool), testCase.isShape);
    }
}

TEST(DrawTool, EachAnnotationKindIsDrawnByTheToolOfItsName)
{
    const std::pair<Annotation::Kind, DrawTool> cases[] = {
        { Annotation::Text {}, DrawTool::text },
        { Annotation::Number {}, DrawTool::number },
        { Annotation::Arrow {}, DrawTool::arrow },
        { Annotation::Rectangle {}, DrawTool::rectangle },
        { Annotation::RoundedRectangle {}, DrawTool::roundedRectangle },
        { Annotation::Ellipse {}, DrawTool::ellipse },
        { Annotation::Line {}, DrawTool::line },
        { Annotation::Highlight {}, DrawTool::highlight },
        { Annotation::Loupe {}, DrawTool::loupe },
        { Annotation::Freehand {}, DrawTool::freehand },
        { Annotation::Mosaic {}, DrawTool::mosaic },
    };
    for (const auto& [kind, tool] : cases) {
        SCOPED_TRACE(kind.index());
        EXPECT_EQ(drawToolFor(kind), tool);
    }
}
