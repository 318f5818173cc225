#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/model/coding/DefaultsJsonRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace editorAnnotationsStyleTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Slot = AppPreferences::AnnotationColorSlot;

constexpr RGBAColor blue { 0, 0, 1, 1 };
constexpr RGBAColor red = AnnotationToolDefaults::startingAnnotationColor;
constexpr const char* colorKeys[] = { "annotation.color.text", "annotation.color.number", "annotation.color.arrow",
    "annotation.color.rectangle", "annotation.color.ellipse", "annotation.color.line", "annotation.color.freehand" };
constexpr DrawTool allTools[] = { DrawTool::select, DrawTool::crop, DrawTool::ocrText, DrawTool::mosaic, DrawTool::text,
    DrawTool::arrow, DrawTool::rectangle, DrawTool::roundedRectangle, DrawTool::ellipse, DrawTool::line,
    DrawTool::highlight, DrawTool::loupe, DrawTool::freehand, DrawTool::number };

Annotation annotationOf(Annotation::Kind kind)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 0.5, 0.5, 0.5, 1 }, .lineWidth = 0.01 };
}

std::optional<RGBAColor> storedColor(const DefaultsReading& defaults, const char* key)
{
    const auto json = DefaultsJsonRecord::read(defaults, key);
    return json ? std::optional(RGBAColor::decode(*json)) : std::nullopt;
}

std::vector<std::string> storedColorKeys(const DefaultsReading& defaults)
{
    std::vector<std::string> keys;
    for (const auto* key : colorKeys) {
        if (defaults.dataValue(key))
            keys.emplace_back(key);
    }
    return keys;
}

std::string toolName(std::optional<DrawTool> tool) { return tool ? accessibilityName(*tool) : "no tool"; }

// An editor whose project holds the given annotations, driven by its own clock.
struct StyledEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit StyledEditor(std::vector<Annotation> annotations = {})
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.annotations = std::move(annotations);
        editor = surroundings.open(project);
    }

    UserDefaults& defaults() { return *surroundings.preferences.defaults; }

    void advance(double seconds)
    {
        surroundings.clock.advance(seconds);
        surroundings.executor.runUntilIdle();
    }

    Annotation current(const Annotation& annotation) const
    {
        for (const auto& stored : editor->project->annotations) {
            if (stored.id == annotation.id)
                return stored;
        }
        throw std::logic_error("annotation gone");
    }
};

}

TEST(EditorAnnotationsStyle, ANewEditorStartsRedWithTheStartingSizesForEveryTool)
{
    StyledEditor styled;
    auto& editor = *styled.editor;
    EXPECT_TRUE(storedColorKeys(styled.defaults()).empty());
    std::vector<std::optional<DrawTool>> tools(std::begin(allTools), std::end(allTools));
    tools.push_back(std::nullopt);
    for (const auto tool : tools) {
        SCOPED_TRACE(toolName(tool));
        editor.activeDrawTool.set(tool);
        const double size = tool == DrawTool::text ? 0.05 : tool == DrawTool::number ? 0.034 : 0.007;
        EXPECT_EQ(editor.annotations().effectiveAnnotationColor(), red);
        EXPECT_EQ(editor.annotations().effectiveAnnotationSizeRatio(), size);
        EXPECT_TRUE(editor.annotations().effectiveAnnotationTextBackground());
        EXPECT_EQ(editor.annotations().effectiveAnnotationIsText(), tool == DrawTool::text);
        EXPECT_EQ(editor.annotations().effectiveAnnotationIsNumber(), tool == DrawTool::number);
    }
}

TEST(EditorAnnotationsStyle, AnUnreadableStoredColourLoadsRedWhileTheOthersLoadAsStored)
{
    EditorSurroundings surroundings;
    auto& defaults = *surroundings.preferences.defaults;
    const auto stored = [](std::size_t index) { return RGBAColor { index / 10.0, 0.5, 1 - index / 10.0, 1 }; };
    for (std::size_t index = 0; index < std::size(colorKeys); ++index) {
        DefaultsJsonRecord::write(defaults, colorKeys[index], [&] { return RGBAColor::encode(stored(index)); },
            [](const DefaultsReading&) { return true; });
    }
    defaults.set("annotation.color.line", DefaultsData { 'r', 'e', 'd' });

    const auto editor = surroundings.open();

    const auto colors = editor->toolDefaults().annotationColorsBySlot();
    const Slot slots[] = { Slot::text, Slot::number, Slot::arrow, Slot::rectangle, Slot::ellipse, Slot::line, Slot::freehand };
    for (std::size_t index = 0; index < std::size(slots); ++index) {
        SCOPED_TRACE(colorKeys[index]);
        EXPECT_EQ(colors.at(slots[index]), slots[index] == Slot::line ? red : stored(index));
    }
    // Reading removes nothing.
    EXPECT_EQ(defaults.dataValue("annotation.color.line"), (DefaultsData { 'r', 'e', 'd' }));
}

TEST(EditorAnnotationsStyle, EachToolReadsAndWritesItsOwnDefault)
{
    struct Case {
        DrawTool tool;
        std::optional<const char*> key;
        PublishedProperty<RGBAColor>& (AnnotationToolDefaults::*color)();
        PublishedProperty<double>& (AnnotationToolDefaults::*size)();
    };
    using E = AnnotationToolDefaults;
    const Case cases[] = {
        { DrawTool::text, "annotation.color.text", &E::textColor, &E::annotationFontSize },
        { DrawTool::number, "annotation.color.number", &E::numberColor, &E::annotationNumberSize },
        { DrawTool::arrow, "annotation.color.arrow", &E::arrowColor, &E::arrowLineWidth },
        { DrawTool::rectangle, "annotation.color.rectangle", &E::rectangleColor, &E::rectangleLineWidth },
        { DrawTool::roundedRectangle, "annotation.color.rectangle", &E::rectangleColor, &E::rectangleLineWidth },
        { DrawTool::ellipse, "annotation.color.ellipse", &E::ellipseColor, &E::ellipseLineWidth },
        { DrawTool::line, "annotation.color.line", &E::lineColor, &E::lineLineWidth },
        { DrawTool::freehand, "annotation.color.freehand", &E::freehandColor, &E::freehandLineWidth },
        { DrawTool::highlight, std::nullopt, &E::arrowColor, &E::arrowLineWidth },
        { DrawTool::loupe, std::nullopt, &E::arrowColor, &E::arrowLineWidth },
        { DrawTool::mosaic, std::nullopt, &E::arrowColor, &E::arrowLineWidth },
        { DrawTool::select, std::nullopt, &E::arrowColor, &E::arrowLineWidth },
        { DrawTool::crop, std::nullopt, &E::arrowColor, &E::arrowLineWidth },
        { DrawTool::ocrText, std::nullopt, &E::arrowColor, &E::arrowLineWidth },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(toolName(testCase.tool));
        StyledEditor styled;
        auto& editor = *styled.editor;
        (editor.toolDefaults().*testCase.color)().set({ 0.1, 0.2, 0.3, 1 });
        (editor.toolDefaults().*testCase.size)().set(0.02);
        EXPECT_EQ(editor.toolDefaults().defaultAnnotationColor(testCase.tool), (RGBAColor { 0.1, 0.2, 0.3, 1 }));
        EXPECT_EQ(editor.toolDefaults().defaultAnnotationSizeRatio(testCase.tool), 0.02);

        const auto before = editor.toolDefaults().annotationColorsBySlot();
        editor.toolDefaults().setDefaultAnnotationColor(blue, testCase.tool);
        if (testCase.key) {
            EXPECT_EQ(*(editor.toolDefaults().*testCase.color)(), blue);
            EXPECT_EQ(storedColorKeys(styled.defaults()), std::vector<std::string> { *testCase.key });
            EXPECT_EQ(storedColor(styled.defaults(), *testCase.key), blue);
        } else {
            EXPECT_EQ(editor.toolDefaults().annotationColorsBySlot(), before);
            EXPECT_TRUE(storedColorKeys(styled.defaults()).empty());
        }
    }
}

TEST(EditorAnnotationsStyle, AColourIsStoredOnEverySetAndOnlyChangedColoursArePersisted)
{
    StyledEditor styled;
    auto& editor = *styled.editor;
    editor.toolDefaults().persistStoredAnnotationColors(editor.toolDefaults().annotationColorsBySlot());
    EXPECT_TRUE(storedColorKeys(styled.defaults()).empty());

    // The same colour again is still written.
    editor.toolDefaults().setDefaultAnnotationColor(red, DrawTool::ellipse);
    EXPECT_EQ(storedColor(styled.defaults(), "annotation.color.ellipse"), red);
}

TEST(EditorAnnotationsStyle, TheStyleSourceFollowsTheToolAndTheSelection)
{
    const auto rectangle = annotationOf(Annotation::Rectangle {});
    const auto source = AnnotationStyleSource::selection();
    const auto tool = [](DrawTool drawTool) { return AnnotationStyleSource::tool(drawTool); };
    struct Case {
        std::optional<DrawTool> tool;
        bool selected;
        std::optional<AnnotationStyleSource> expected;
    };
    const Case cases[] = {
        { DrawTool::arrow, true, tool(DrawTool::arrow) },
        { DrawTool::rectangle, true, source },
        { DrawTool::roundedRectangle, true, tool(DrawTool::roundedRectangle) },
        { DrawTool::text, false, tool(DrawTool::text) },
        { DrawTool::number, false, tool(DrawTool::number) },
        { DrawTool::select, true, source },
        { DrawTool::crop, true, source },
        { DrawTool::ocrText, true, source },
        { std::nullopt, true, source },
        { DrawTool::select, false, std::nullopt },
        { std::nullopt, false, std::nullopt },
        { DrawTool::highlight, true, std::nullopt },
        { DrawTool::loupe, false, std::nullopt },
        { DrawTool::mosaic, true, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(toolName(testCase.tool) + (testCase.selected ? ", rectangle selected" : ""));
        EXPECT_EQ(EditorAnnotations::annotationStyleSource(testCase.tool, testCase.selected ? std::optional(rectangle) : std::nullopt),
            testCase.expected);
    }
}

TEST(EditorAnnotationsStyle, AnotherToolEditsItsDefaultsInOneStyleStepNotTheSelection)
{
    const auto rectangle = annotationOf(Annotation::Rectangle {});
    StyledEditor styled({ rectangle });
    auto& editor = *styled.editor;
    editor.annotations().selectAnnotation(rectangle.id, std::nullopt);
    editor.activeDrawTool.set(DrawTool::arrow);
    EXPECT_EQ(editor.annotations().effectiveAnnotationColor(), red);

    editor.annotations().setEffectiveAnnotationColor(blue);
    EXPECT_EQ(*editor.toolDefaults().arrowColor(), blue);
    EXPECT_EQ(storedColor(styled.defaults(), "annotation.color.arrow"), blue);
    EXPECT_EQ(styled.current(rectangle), rectangle);
    EXPECT_EQ(*editor.toolDefaults().rectangleColor(), red);
    styled.advance(0.35);
    ASSERT_TRUE(editor.undoManager().canUndo());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Style");

    // Undoing puts the stored colour back as well.
    EXPECT_TRUE(editor.performUndo());
    EXPECT_EQ(*editor.toolDefaults().arrowColor(), red);
    EXPECT_EQ(storedColor(styled.defaults(), "annotation.color.arrow"), red);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsStyle, ATextBackgroundIsTheOnlyDefaultOfAToolWithoutStyle)
{
    StyledEditor styled;
    auto& editor = *styled.editor;
    editor.activeDrawTool.set(DrawTool::highlight);
    const auto colors = editor.toolDefaults().annotationColorsBySlot();

    editor.annotations().setEffectiveAnnotationColor(blue);
    editor.annotations().setEffectiveAnnotationSize(0.03);
    styled.advance(0.35);
    EXPECT_EQ(editor.toolDefaults().annotationColorsBySlot(), colors);
    EXPECT_EQ(*editor.toolDefaults().arrowLineWidth(), 0.007);
    EXPECT_TRUE(storedColorKeys(styled.defaults()).empty());
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());

    editor.annotations().setEffectiveAnnotationTextBackground(false);
    EXPECT_FALSE(*editor.toolDefaults().annotationTextBackground());
    styled.advance(0.35);
    ASSERT_TRUE(editor.undoManager().canUndo());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Style");
    EXPECT_TRUE(editor.performUndo());
    EXPECT_TRUE(*editor.toolDefaults().annotationTextBackground());
}

TEST(EditorAnnotationsStyle, TheSelectedAnnotationsColourIsALiveEditAndTheDefaultOfItsKind)
{
    const auto arrow = annotationOf(Annotation::Arrow {});
    const auto highlight = annotationOf(Annotation::Highlight {});
    StyledEditor styled({ arrow, highlight });
    auto& editor = *styled.editor;

    editor.annotations().selectAnnotation(arrow.id, std::nullopt);
    editor.annotations().setEffectiveAnnotationColor(blue);
    EXPECT_EQ(styled.current(arrow).color, blue);
    EXPECT_EQ(*editor.toolDefaults().arrowColor(), blue);
    EXPECT_EQ(storedColor(styled.defaults(), "annotation.color.arrow"), blue);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
    styled.advance(0.8);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
    EXPECT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.undoManager().canUndo());

    editor.annotations().selectAnnotation(highlight.id, std::nullopt);
    const auto colors = editor.toolDefaults().annotationColorsBySlot();
    editor.annotations().setEffectiveAnnotationColor({ 0, 1, 0, 1 });
    EXPECT_EQ(styled.current(highlight).color, (RGBAColor { 0, 1, 0, 1 }));
    EXPECT_EQ(editor.toolDefaults().annotationColorsBySlot(), colors);
    EXPECT_EQ(editor.annotations().effectiveAnnotationColor(), (RGBAColor { 0, 1, 0, 1 }));
}

TEST(EditorAnnotationsStyle, TheSizeOfTheSelectionIsItsFontBadgeOrStrokeAndTheDefaultOfItsKind)
{
    using Size = PublishedProperty<double>& (AnnotationToolDefaults::*)();
    struct Case {
        const char* name;
        Annotation annotation;
        // None for a kind without a size default.
        Size defaultSize;
        std::function<double(const Annotation&)> size;
    };
    const Case cases[] = {
        { "text", annotationOf(Annotation::Text { "Hi", { 0.5, 0.5 }, 0.04 }), &AnnotationToolDefaults::annotationFontSize,
            [](const Annotation& a) { return std::get<Annotation::Text>(a.kind).fontSize; } },
        { "number", annotationOf(Annotation::Number { 3, { 0.5, 0.5 }, 0.03 }), &AnnotationToolDefaults::annotationNumberSize,
            [](const Annotation& a) { return std::get<Annotation::Number>(a.kind).size; } },
        { "rounded rectangle", annotationOf(Annotation::RoundedRectangle {}), &AnnotationToolDefaults::rectangleLineWidth,
            [](const Annotation& a) { return a.lineWidth; } },
        { "loupe", annotationOf(Annotation::Loupe { {}, {}, 2 }), nullptr, [](const Annotation& a) { return a.lineWidth; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StyledEditor styled({ testCase.annotation });
        auto& editor = *styled.editor;
        editor.annotations().selectAnnotation(testCase.annotation.id, std::nullopt);
        EXPECT_EQ(editor.annotations().effectiveAnnotationSizeRatio(), testCase.size(testCase.annotation));
        EXPECT_EQ(editor.annotations().effectiveAnnotationIsText(), std::string(testCase.name) == "text");
        EXPECT_EQ(editor.annotations().effectiveAnnotationIsNumber(), std::string(testCase.name) == "number");
        const EditorAnnotationDefaultsUndoSnapshot before(editor);

        editor.annotations().setEffectiveAnnotationSize(0.09);

        EXPECT_EQ(testCase.size(styled.current(testCase.annotation)), 0.09);
        EXPECT_EQ(editor.annotations().effectiveAnnotationSizeRatio(), 0.09);
        if (testCase.defaultSize)
            EXPECT_EQ(*(editor.toolDefaults().*testCase.defaultSize)(), 0.09);
        else
            EXPECT_EQ(EditorAnnotationDefaultsUndoSnapshot(editor), before);
        styled.advance(0.8);
        EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
    }
}

TEST(EditorAnnotationsStyle, TheTextBackgroundOfTheSelectionChangesOnlyText)
{
    const auto text = annotationOf(Annotation::Text { "Hi", { 0.5, 0.5 }, 0.04 });
    const auto arrow = annotationOf(Annotation::Arrow {});
    StyledEditor styled({ text, arrow });
    auto& editor = *styled.editor;

    editor.annotations().selectAnnotation(arrow.id, std::nullopt);
    editor.annotations().setEffectiveAnnotationTextBackground(false);
    EXPECT_FALSE(*editor.toolDefaults().annotationTextBackground());
    EXPECT_EQ(styled.current(arrow), arrow);
    EXPECT_FALSE(editor.annotations().editCommitWorkItem().has_value());

    editor.annotations().selectAnnotation(text.id, std::nullopt);
    EXPECT_TRUE(editor.annotations().effectiveAnnotationTextBackground());
    editor.annotations().setEffectiveAnnotationTextBackground(false);
    EXPECT_FALSE(styled.current(text).textBackground);
    EXPECT_FALSE(editor.annotations().effectiveAnnotationTextBackground());
    styled.advance(0.8);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
    EXPECT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsStyle, DefaultSizeChangesCloseTogetherAreOneStyleStep)
{
    StyledEditor styled;
    auto& editor = *styled.editor;
    editor.activeDrawTool.set(DrawTool::ellipse);

    editor.annotations().setEffectiveAnnotationSize(0.01);
    styled.advance(0.3);
    editor.annotations().setEffectiveAnnotationSize(0.02);
    styled.advance(0.34);
    EXPECT_FALSE(editor.undoManager().canUndo());
    styled.advance(0.01);

    EXPECT_EQ(editor.undoManager().undoActionName(), "Style");
    EXPECT_TRUE(editor.performUndo());
    EXPECT_EQ(*editor.toolDefaults().ellipseLineWidth(), 0.007);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_TRUE(editor.performRedo());
    EXPECT_EQ(*editor.toolDefaults().ellipseLineWidth(), 0.02);
}

TEST(EditorAnnotationsStyle, WhileAnUndoAppliesDefaultsChangeWithoutAStep)
{
    StyledEditor styled;
    auto& editor = *styled.editor;
    editor.activeDrawTool.set(DrawTool::line);
    {
        const auto applying = editor.coalescedUndo().applyingUndo();
        editor.annotations().setEffectiveAnnotationColor(blue);
        editor.annotations().setEffectiveAnnotationSize(0.02);
        editor.annotations().setEffectiveAnnotationTextBackground(false);
    }

    EXPECT_EQ(*editor.toolDefaults().lineColor(), blue);
    EXPECT_EQ(*editor.toolDefaults().lineLineWidth(), 0.02);
    EXPECT_FALSE(*editor.toolDefaults().annotationTextBackground());
    EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
    styled.advance(1);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsStyle, ANonFiniteSizeChangesNothing)
{
    const auto arrow = annotationOf(Annotation::Arrow {});
    for (const double size : { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
        for (const bool selected : { true, false }) {
            SCOPED_TRACE(std::to_string(size) + (selected ? ", arrow selected" : ", arrow tool"));
            StyledEditor styled({ arrow });
            auto& editor = *styled.editor;
            if (selected)
                editor.annotations().selectAnnotation(arrow.id, std::nullopt);
            else
                editor.activeDrawTool.set(DrawTool::arrow);
            const auto annotations = editor.project->annotations;
            const EditorAnnotationDefaultsUndoSnapshot defaults(editor);

            editor.annotations().setEffectiveAnnotationSize(size);

            EXPECT_EQ(editor.project->annotations, annotations);
            EXPECT_EQ(EditorAnnotationDefaultsUndoSnapshot(editor), defaults);
            EXPECT_FALSE(editor.annotations().editCommitWorkItem().has_value());
            EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
            styled.advance(1);
            EXPECT_FALSE(editor.undoManager().canUndo());
        }
    }
}

TEST(EditorAnnotationsStyle, TheColourOfASelectedChipGoesToItsMembers)
{
    const auto mosaic = annotationOf(Annotation::Mosaic {});
    const auto arrow = annotationOf(Annotation::Arrow {});
    const auto selectedRectangle = annotationOf(Annotation::Rectangle {});
    StyledEditor styled({ mosaic, arrow, selectedRectangle });
    auto& editor = *styled.editor;
    editor.annotations().selectAnnotation(selectedRectangle.id, std::nullopt);
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set({ arrow.id, mosaic.id });
    EXPECT_EQ(editor.annotations().effectiveAnnotationColor(), arrow.color);

    editor.annotations().setEffectiveAnnotationColor(blue);

    EXPECT_EQ(styled.current(arrow).color, blue);
    EXPECT_EQ(styled.current(mosaic), mosaic);
    EXPECT_EQ(styled.current(selectedRectangle), selectedRectangle);
    EXPECT_EQ(*editor.toolDefaults().arrowColor(), blue);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Change Annotation Color");
    EXPECT_TRUE(editor.performUndo());
    EXPECT_EQ(styled.current(arrow), arrow);
}

}
