#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

namespace editorViewModelSelectionTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

Annotation annotationOf(Annotation::Kind kind)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

// A video editor with an arrow and a rectangle drawn on it.
struct AnnotatedEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    Annotation arrow = annotationOf(Annotation::Arrow {});
    Annotation rectangle = annotationOf(Annotation::Rectangle {});
    Uuid clip = Uuid::random();
    Uuid zoomSpan = Uuid::random();

    AnnotatedEditor()
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.annotations = { arrow, rectangle };
        editor = surroundings.open(project);
    }

    std::unordered_set<Uuid> chips() const { return { arrow.id, rectangle.id }; }
};

}

TEST(EditorViewModelSelection, AClipAZoomSpanAndAChipSelectionExcludeEachOther)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;

    editor.timeline().selectedClipId().set(annotated.clip);
    editor.zoom().selectedZoomSpanId().set(annotated.zoomSpan);
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set(annotated.chips());
    EXPECT_FALSE(editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());

    editor.timeline().selectedClipId().set(annotated.clip);
    EXPECT_TRUE(editor.annotations().selectedVideoAnnotationChipMemberIDs()->empty());

    editor.annotations().selectedVideoAnnotationChipMemberIDs().set(annotated.chips());
    editor.zoom().selectedZoomSpanId().set(annotated.zoomSpan);
    EXPECT_TRUE(editor.annotations().selectedVideoAnnotationChipMemberIDs()->empty());
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());

    // Clearing a selection clears nothing else.
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set(annotated.chips());
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set({});
    editor.timeline().selectedClipId().set(annotated.clip);
    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set({});
    EXPECT_EQ(editor.timeline().selectedClipId().get(), annotated.clip);
}

TEST(EditorViewModelSelection, AZoomSpanTakesThePlaceOfTheAnnotationButAClipDoesNot)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;

    editor.annotations().selectAnnotation(annotated.arrow.id, AnnotationSelectionOrigin::canvas);
    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), annotated.arrow.id);

    editor.timeline().selectedClipId().set(annotated.clip);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), annotated.arrow.id);

    editor.zoom().selectedZoomSpanId().set(annotated.zoomSpan);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_FALSE(editor.annotations().editSnapshot().has_value());
    EXPECT_EQ(editor.zoom().selectedZoomSpanId().get(), annotated.zoomSpan);
}

TEST(EditorViewModelSelection, SelectingAnAnnotationClearsTheOtherSelectionsAndStartsFromPlaced)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.timeline().selectedClipId().set(annotated.clip);
    editor.annotations().selectedAnnotationId().set(annotated.rectangle.id);
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());

    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    editor.annotations().selectedAnnotationId().set(std::nullopt);
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set(annotated.chips());
    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    editor.annotations().selectedAnnotationId().set(annotated.arrow.id);
    EXPECT_TRUE(editor.annotations().selectedVideoAnnotationChipMemberIDs()->empty());

    // The same value again changes nothing, not even the origin.
    editor.annotations().selectedAnnotationOrigin().set(AnnotationSelectionOrigin::canvas);
    editor.annotations().selectedAnnotationId().set(annotated.arrow.id);
    EXPECT_EQ(*editor.annotations().selectedAnnotationOrigin(), AnnotationSelectionOrigin::canvas);

    // Deselecting resets the origin and leaves the rest.
    editor.activeDrawTool.set(DrawTool::arrow);
    editor.timeline().selectedClipId().set(annotated.clip);
    editor.annotations().selectedAnnotationId().set(std::nullopt);
    EXPECT_EQ(*editor.annotations().selectedAnnotationOrigin(), AnnotationSelectionOrigin::placed);
    EXPECT_EQ(editor.timeline().selectedClipId().get(), annotated.clip);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::arrow);
}

TEST(EditorViewModelSelection, TheToolFollowsTheKindOfTheSelectedAnnotation)
{
    struct Case {
        const char* name;
        std::optional<DrawTool> tool;
        bool selectsArrow;
        std::optional<DrawTool> expected;
    };
    const Case cases[] = {
        { "rectangle tool, arrow selected", DrawTool::rectangle, true, DrawTool::select },
        { "rectangle tool, rectangle selected", DrawTool::rectangle, false, DrawTool::rectangle },
        { "arrow tool, arrow selected", DrawTool::arrow, true, DrawTool::arrow },
        { "crop tool", DrawTool::crop, true, DrawTool::crop },
        { "text recognition tool", DrawTool::ocrText, true, DrawTool::ocrText },
        { "no tool", std::nullopt, true, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AnnotatedEditor annotated;
        auto& editor = *annotated.editor;
        editor.activeDrawTool.set(testCase.tool);

        editor.annotations().selectedAnnotationId().set(testCase.selectsArrow ? annotated.arrow.id : annotated.rectangle.id);

        EXPECT_EQ(editor.activeDrawTool.get(), testCase.expected);
    }
}

TEST(EditorViewModelSelection, SelectAnnotationIgnoresUnknownIdentifiersAndKeepsTheEditSnapshot)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.activeDrawTool.set(DrawTool::crop);

    editor.annotations().selectAnnotation(annotated.arrow.id, AnnotationSelectionOrigin::canvas);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), annotated.arrow.id);
    EXPECT_EQ(*editor.annotations().selectedAnnotationOrigin(), AnnotationSelectionOrigin::canvas);
    EXPECT_EQ(editor.annotations().editSnapshot(), annotated.arrow);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);

    editor.annotations().selectAnnotation(Uuid::random(), AnnotationSelectionOrigin::canvas);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(*editor.annotations().selectedAnnotationOrigin(), AnnotationSelectionOrigin::placed);
    EXPECT_FALSE(editor.annotations().editSnapshot().has_value());

    // An annotation deleted under the selection takes the selection with it.
    editor.annotations().selectAnnotation(annotated.rectangle.id, std::nullopt);
    Project withoutRectangle = *editor.project;
    withoutRectangle.annotations.pop_back();
    editor.project.set(withoutRectangle);
    editor.annotations().syncEditSnapshotToSelection();
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_FALSE(editor.annotations().editSnapshot().has_value());
}

TEST(EditorViewModelSelection, FinishingTextInputRunsTheInstalledCommitOnce)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.annotations().finishAnnotationTextInput();

    int commits = 0;
    editor.annotations().commitAnnotationTextInput() = [&] {
        ++commits;
        editor.annotations().commitAnnotationTextInput() = nullptr;
    };
    editor.annotations().finishAnnotationTextInput();
    editor.annotations().finishAnnotationTextInput();
    EXPECT_EQ(commits, 1);
}

}
