#include "app/editor/tests/EditorTestSupport.h"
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
    editor.selectedVideoAnnotationChipMemberIDs.set(annotated.chips());
    EXPECT_FALSE(editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());

    editor.timeline().selectedClipId().set(annotated.clip);
    EXPECT_TRUE(editor.selectedVideoAnnotationChipMemberIDs->empty());

    editor.selectedVideoAnnotationChipMemberIDs.set(annotated.chips());
    editor.zoom().selectedZoomSpanId().set(annotated.zoomSpan);
    EXPECT_TRUE(editor.selectedVideoAnnotationChipMemberIDs->empty());
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());

    // Clearing a selection clears nothing else.
    editor.selectedVideoAnnotationChipMemberIDs.set(annotated.chips());
    editor.selectedVideoAnnotationChipMemberIDs.set({});
    editor.timeline().selectedClipId().set(annotated.clip);
    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    editor.selectedVideoAnnotationChipMemberIDs.set({});
    EXPECT_EQ(editor.timeline().selectedClipId().get(), annotated.clip);
}

TEST(EditorViewModelSelection, AZoomSpanTakesThePlaceOfTheAnnotationButAClipDoesNot)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;

    editor.selectAnnotation(annotated.arrow.id, AnnotationSelectionOrigin::canvas);
    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    EXPECT_EQ(editor.selectedAnnotationId.get(), annotated.arrow.id);

    editor.timeline().selectedClipId().set(annotated.clip);
    EXPECT_EQ(editor.selectedAnnotationId.get(), annotated.arrow.id);

    editor.zoom().selectedZoomSpanId().set(annotated.zoomSpan);
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_FALSE(editor.editSnapshot.has_value());
    EXPECT_EQ(editor.zoom().selectedZoomSpanId().get(), annotated.zoomSpan);
}

TEST(EditorViewModelSelection, SelectingAnAnnotationClearsTheOtherSelectionsAndStartsFromPlaced)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.timeline().selectedClipId().set(annotated.clip);
    editor.selectedAnnotationId.set(annotated.rectangle.id);
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());

    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    editor.selectedAnnotationId.set(std::nullopt);
    editor.selectedVideoAnnotationChipMemberIDs.set(annotated.chips());
    editor.zoom().selectedZoomSpanId().set(std::nullopt);
    editor.selectedAnnotationId.set(annotated.arrow.id);
    EXPECT_TRUE(editor.selectedVideoAnnotationChipMemberIDs->empty());

    // The same value again changes nothing, not even the origin.
    editor.selectedAnnotationOrigin.set(AnnotationSelectionOrigin::canvas);
    editor.selectedAnnotationId.set(annotated.arrow.id);
    EXPECT_EQ(*editor.selectedAnnotationOrigin, AnnotationSelectionOrigin::canvas);

    // Deselecting resets the origin and leaves the rest.
    editor.activeDrawTool.set(DrawTool::arrow);
    editor.timeline().selectedClipId().set(annotated.clip);
    editor.selectedAnnotationId.set(std::nullopt);
    EXPECT_EQ(*editor.selectedAnnotationOrigin, AnnotationSelectionOrigin::placed);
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

        editor.selectedAnnotationId.set(testCase.selectsArrow ? annotated.arrow.id : annotated.rectangle.id);

        EXPECT_EQ(editor.activeDrawTool.get(), testCase.expected);
    }
}

TEST(EditorViewModelSelection, SelectAnnotationIgnoresUnknownIdentifiersAndKeepsTheEditSnapshot)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.activeDrawTool.set(DrawTool::crop);

    editor.selectAnnotation(annotated.arrow.id, AnnotationSelectionOrigin::canvas);
    EXPECT_EQ(editor.selectedAnnotationId.get(), annotated.arrow.id);
    EXPECT_EQ(*editor.selectedAnnotationOrigin, AnnotationSelectionOrigin::canvas);
    EXPECT_EQ(editor.editSnapshot, annotated.arrow);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);

    editor.selectAnnotation(Uuid::random(), AnnotationSelectionOrigin::canvas);
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_EQ(*editor.selectedAnnotationOrigin, AnnotationSelectionOrigin::placed);
    EXPECT_FALSE(editor.editSnapshot.has_value());

    // An annotation deleted under the selection takes the selection with it.
    editor.selectAnnotation(annotated.rectangle.id, std::nullopt);
    Project withoutRectangle = *editor.project;
    withoutRectangle.annotations.pop_back();
    editor.project.set(withoutRectangle);
    editor.syncEditSnapshotToSelection();
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_FALSE(editor.editSnapshot.has_value());
}

TEST(EditorViewModelSelection, FinishingTextInputRunsTheInstalledCommitOnce)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.finishAnnotationTextInput();

    int commits = 0;
    editor.commitAnnotationTextInput = [&] {
        ++commits;
        editor.commitAnnotationTextInput = nullptr;
    };
    editor.finishAnnotationTextInput();
    editor.finishAnnotationTextInput();
    EXPECT_EQ(commits, 1);
}

}
