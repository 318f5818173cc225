#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

#include <limits>

namespace editorViewModelAnnotationEditingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t largestNumber = std::numeric_limits<std::int64_t>::max();

Annotation annotationOf(Annotation::Kind kind)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

Annotation badge(std::int64_t value, Point position = { 0.2, 0.2 })
{
    return annotationOf(Annotation::Number { .value = value, .position = position, .size = 0.04 });
}

Annotation text(double fontSize)
{
    return annotationOf(Annotation::Text { .content = "Note", .position = { 0.3, 0.3 }, .fontSize = fontSize });
}

Annotation rectangle()
{
    return annotationOf(Annotation::Rectangle { { 0.5, 0.5 }, { 0.9, 0.8 } });
}

template<typename Change>
Annotation changed(Annotation annotation, Change change)
{
    change(annotation);
    return annotation;
}

// An editor on a project of one media kind, with a clock and main queue the test turns.
struct EditingEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit EditingEditor(MediaKind mediaKind = MediaKind::screenshot, std::vector<Annotation> annotations = {})
    {
        editor = surroundings.open(annotatedProject(*surroundings.preferences.defaults, mediaKind, std::move(annotations)));
    }

    void advance(double seconds)
    {
        surroundings.clock.advance(seconds);
        surroundings.executor.runUntilIdle();
    }

    // Undoes every step, answering their names, newest first.
    std::vector<std::string> undoNames()
    {
        std::vector<std::string> names;
        while (editor->undoManager().canUndo()) {
            names.push_back(editor->undoManager().undoActionName());
            editor->undoManager().undo();
        }
        return names;
    }
};

}

TEST(EditorViewModelAnnotationEditing, TheModesFollowTheToolTheSelectionAndTheMediaKind)
{
    const Annotation arrow = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } });
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::optional<DrawTool> tool;
        bool selectsArrow;
        bool annotationMode;
        bool canvasEditing;
        bool videoToolbar;
    };
    const std::vector<Case> cases {
        { "no tool, nothing selected", MediaKind::screenshot, std::nullopt, false, false, false, false },
        { "the select tool", MediaKind::screenshot, DrawTool::select, false, true, false, false },
        { "a selection without a tool", MediaKind::screenshot, std::nullopt, true, true, false, false },
        { "crop on a screenshot", MediaKind::screenshot, DrawTool::crop, true, false, false, false },
        { "an arrow on a video", MediaKind::video, DrawTool::arrow, false, true, true, true },
        { "mosaic on a video", MediaKind::video, DrawTool::mosaic, false, false, true, true },
        { "text recognition on a video", MediaKind::video, DrawTool::ocrText, false, false, false, true },
        { "nothing on a video", MediaKind::video, std::nullopt, false, false, false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditingEditor editing(testCase.mediaKind, { arrow });
        auto& editor = *editing.editor;
        if (testCase.selectsArrow)
            editor.selectAnnotation(arrow.id, std::nullopt);
        editor.activeDrawTool.set(testCase.tool);
        EXPECT_EQ(editor.isAnnotationModeActive(), testCase.annotationMode);
        EXPECT_EQ(editor.isVideoAnnotationModeActive(), testCase.annotationMode && testCase.mediaKind == MediaKind::video);
        EXPECT_EQ(editor.isVideoAnnotationCanvasEditing(), testCase.canvasEditing);
        EXPECT_EQ(editor.showsVideoDrawToolbar(), testCase.videoToolbar);
    }
}

TEST(EditorViewModelAnnotationEditing, AFocusedStyleControlOwnsReturnAndOnScreenshotsSpace)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::uint16_t keyCode;
        bool owned;
    };
    const std::vector<Case> cases {
        { "Return on a screenshot", MediaKind::screenshot, EditorViewModel::returnKeyCode, true },
        { "Space on a screenshot", MediaKind::screenshot, EditorViewModel::spaceKeyCode, true },
        { "Return on a video", MediaKind::video, EditorViewModel::returnKeyCode, true },
        { "Space on a video", MediaKind::video, EditorViewModel::spaceKeyCode, false },
        { "another key", MediaKind::screenshot, 0, false },
        { "Escape long after a popover", MediaKind::screenshot, EditorViewModel::escapeKeyCode, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditingEditor editing(testCase.mediaKind);
        auto& editor = *editing.editor;
        EXPECT_FALSE(editor.annotationControlsOwnKeyboardEvent(testCase.keyCode, 100));
        editor.setAnnotationControlKeyboardFocus(Uuid::random(), true);
        EXPECT_EQ(editor.annotationControlsOwnKeyboardEvent(testCase.keyCode, 100), testCase.owned);
        editor.isAnnotationControlPopoverPresented = true;
        EXPECT_TRUE(editor.annotationControlsOwnKeyboardEvent(testCase.keyCode, 100));
    }
}

TEST(EditorViewModelAnnotationEditing, OnlyTheEscapeThatClosedAPopoverIsOwned)
{
    struct Case {
        const char* name;
        double sinceDismissal;
        bool owned;
    };
    const std::vector<Case> cases { { "0.1 s after", 0.1, true }, { "0.1 s before", -0.1, true }, { "0.3 s after", 0.3, false } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (const bool focused : { false, true }) {
            EditingEditor editing;
            auto& editor = *editing.editor;
            if (focused)
                editor.setAnnotationControlKeyboardFocus(Uuid::random(), true);
            editor.annotationControlPopoverDismissedAt = 50;
            EXPECT_EQ(editor.annotationControlsOwnKeyboardEvent(EditorViewModel::escapeKeyCode, 50 + testCase.sinceDismissal),
                testCase.owned);
            EXPECT_FALSE(editor.annotationControlsOwnKeyboardEvent(EditorViewModel::spaceKeyCode + 1, 50));
        }
    }
}

TEST(EditorViewModelAnnotationEditing, ALateFocusLossKeepsTheControlThatGainedFocus)
{
    EditingEditor editing;
    auto& editor = *editing.editor;
    const Uuid x = Uuid::random();
    const Uuid y = Uuid::random();
    editor.setAnnotationControlKeyboardFocus(x, true);
    editor.setAnnotationControlKeyboardFocus(y, true);
    editor.setAnnotationControlKeyboardFocus(x, false);
    EXPECT_EQ(editor.annotationControlKeyboardFocusID, y);
    editor.setAnnotationControlKeyboardFocus(y, false);
    EXPECT_FALSE(editor.annotationControlKeyboardFocusID.has_value());
}

TEST(EditorViewModelAnnotationEditing, NumberBadgesCountEveryBadgeAndNeverWrap)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> badges;
        std::int64_t next;
    };
    const std::vector<Case> cases {
        { "none", {}, 1 },
        { "gaps are not refilled", { 1, 2, 5 }, 6 },
        { "the largest value", { 3, largestNumber }, largestNumber },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<Annotation> annotations { rectangle() };
        for (auto value : testCase.badges)
            annotations.push_back(badge(value));
        EditingEditor editing(MediaKind::screenshot, annotations);
        EXPECT_EQ(editing.editor->annotations().nextAnnotationNumber(), testCase.next);
    }

    // On a video, a badge whose time is elsewhere on the timeline still counts.
    EditingEditor video(MediaKind::video);
    auto& editor = *video.editor;
    editor.currentTime.set(10);
    editor.addNumberAnnotation({ 0.5, 0.5 });
    editor.currentTime.set(0);
    EXPECT_TRUE(editor.annotations().annotations().empty());
    EXPECT_EQ(editor.annotations().nextAnnotationNumber(), 2);
}

TEST(EditorViewModelAnnotationEditing, ANumberBadgeTakesTheBadgeDefaultsAndIsOneSelectedStep)
{
    EditingEditor editing(MediaKind::screenshot, { badge(4) });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::number);
    editor.toolDefaults().annotationNumberSize().set(0.06);
    editor.toolDefaults().numberColor().set({ 0, 0, 1, 1 });
    editor.toolDefaults().arrowLineWidth().set(0.012);
    editor.toolDefaults().annotationTextBackground().set(false);

    editor.addNumberAnnotation({ 0.25, 0.75 });
    ASSERT_EQ(editor.project->annotations.size(), 2u);
    const Annotation& added = editor.project->annotations.back();
    EXPECT_EQ(added.kind, (Annotation::Kind { Annotation::Number { .value = 5, .position = { 0.25, 0.75 }, .size = 0.06 } }));
    EXPECT_EQ(added.color, (RGBAColor { 0, 0, 1, 1 }));
    EXPECT_EQ(added.lineWidth, 0.012);
    EXPECT_TRUE(added.textBackground);
    EXPECT_FALSE(added.videoTiming.has_value());
    EXPECT_EQ(editor.selectedAnnotationId.get(), added.id);
    EXPECT_EQ(editing.undoNames(), (std::vector<std::string> { "Annotation" }));
}

TEST(EditorViewModelAnnotationEditing, InsertsAreNamedAfterTheirKindAndUndoRestoresWholeLists)
{
    struct Case {
        const char* name;
        Annotation annotation;
        MosaicStyle style;
        std::string actionName;
    };
    const std::vector<Case> cases {
        { "a rectangle", rectangle(), MosaicStyle::blur, "Annotation" },
        { "a pixelated mosaic", annotationOf(Annotation::Mosaic { { 0.1, 0.1 }, { 0.3, 0.3 } }), MosaicStyle::pixelate, "Pixelate" },
        { "a blurred mosaic", annotationOf(Annotation::Mosaic { { 0.1, 0.1 }, { 0.3, 0.3 } }), MosaicStyle::blur, "Blur" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Annotation existing = badge(1);
        EditingEditor editing(MediaKind::screenshot, { existing });
        auto& editor = *editing.editor;
        editor.annotations().mosaicStyle().set(testCase.style);
        editor.addDrawnAnnotation(testCase.annotation);
        EXPECT_EQ(editor.project->annotations, (std::vector { existing, testCase.annotation }));
        EXPECT_EQ(editor.undoManager().undoActionName(), testCase.actionName);
        editor.performUndo();
        EXPECT_EQ(editor.project->annotations, std::vector { existing });
        editor.performRedo();
        EXPECT_EQ(editor.project->annotations, (std::vector { existing, testCase.annotation }));
    }
}

TEST(EditorViewModelAnnotationEditing, ADrawnAnnotationOnAVideoGetsATimeAroundThePlayheadAndIsRevealed)
{
    EditingEditor editing(MediaKind::video);
    auto& editor = *editing.editor;
    editor.currentTime.set(4);
    const Annotation arrow = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } });
    editor.addDrawnAnnotation(arrow);
    ASSERT_EQ(editor.project->annotations.size(), 1u);
    const auto& timing = editor.project->annotations.front().videoTiming;
    ASSERT_TRUE(timing.has_value());
    EXPECT_EQ(timing->displayRange(editor.project->clips), (VideoAnnotationTiming::DisplayRange { 4, 7 }));
    EXPECT_EQ(timing->entrance, editor.defaultVideoAnnotationEntrance.get());
    EXPECT_EQ(editor.selectedAnnotationId.get(), arrow.id);

    // Near the end of the timeline the annotation takes its last half second, and the playhead moves into it.
    editor.currentTime.set(12.5);
    const Annotation late = annotationOf(Annotation::Line { { 0.1, 0.1 }, { 0.4, 0.4 } });
    editor.addDrawnAnnotation(late);
    ASSERT_EQ(editor.project->annotations.size(), 2u);
    EXPECT_EQ(editor.project->annotations.back().videoTiming->displayRange(editor.project->clips),
        (VideoAnnotationTiming::DisplayRange { 12, 12.5 }));
    EXPECT_DOUBLE_EQ(*editor.currentTime, 12.005);
    EXPECT_EQ(editor.selectedAnnotationId.get(), late.id);
}

TEST(EditorViewModelAnnotationEditing, AnAnnotationThatCannotBeStoredOrPlacedInsertsNothing)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        bool hasClips;
        Annotation annotation;
    };
    const std::vector<Case> cases {
        { "an infinite size", MediaKind::screenshot, true, changed(rectangle(), [](Annotation& a) { a.lineWidth = infinity; }) },
        { "an infinite badge", MediaKind::screenshot, true, annotationOf(Annotation::Number { 2, { 0.1, 0.1 }, infinity }) },
        { "a video without duration", MediaKind::video, false, rectangle() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const Annotation kept = badge(1);
        const auto editor = surroundings.open(annotatedProject(*surroundings.preferences.defaults, testCase.mediaKind, { kept }, testCase.hasClips));
        editor->selectAnnotation(kept.id, std::nullopt);
        const auto updatedAt = editor->project->updatedAt;
        editor->addDrawnAnnotation(testCase.annotation);
        EXPECT_EQ(editor->project->annotations, std::vector { kept });
        EXPECT_EQ(editor->project->updatedAt, updatedAt);
        EXPECT_EQ(editor->selectedAnnotationId.get(), kept.id);
        EXPECT_FALSE(editor->undoManager().canUndo());
    }
}

TEST(EditorViewModelAnnotationEditing, AMoveIsRecordedOnlyWhenTheAnnotationEndedElsewhere)
{
    const Annotation number = badge(1);
    EditingEditor editing(MediaKind::screenshot, { number });
    auto& editor = *editing.editor;

    editor.replaceAnnotationSilently(changed(number, [](Annotation& a) { std::get<Annotation::Number>(a.kind).position = { 0.6, 0.6 }; }));
    editor.replaceAnnotationSilently(number);
    editor.commitAnnotationMove(number.id, number);
    EXPECT_FALSE(editor.undoManager().canUndo());

    const Annotation moved = changed(number, [](Annotation& a) { std::get<Annotation::Number>(a.kind).position = { 0.6, 0.6 }; });
    editor.replaceAnnotationSilently(moved);
    editor.commitAnnotationMove(number.id, number);
    editor.commitAnnotationMove(Uuid::random(), number);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Move");
    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, std::vector { number });
    EXPECT_FALSE(editor.undoManager().canUndo());
    editor.performRedo();
    EXPECT_EQ(editor.project->annotations, std::vector { moved });
}

TEST(EditorViewModelAnnotationEditing, AResizeOfABadgeOrTextSetsItsSizeDefault)
{
    const Annotation note = text(0.05);
    const Annotation number = badge(1);
    const Annotation box = rectangle();
    EditingEditor editing(MediaKind::screenshot, { note, number, box });
    auto& editor = *editing.editor;
    const double rectangleWidth = *editor.toolDefaults().rectangleLineWidth();

    editor.replaceAnnotationSilently(changed(note, [](Annotation& a) { std::get<Annotation::Text>(a.kind).fontSize = 0.08; }));
    editor.commitAnnotationResize(note.id, note);
    EXPECT_EQ(*editor.toolDefaults().annotationFontSize(), 0.08);

    editor.replaceAnnotationSilently(changed(number, [](Annotation& a) { std::get<Annotation::Number>(a.kind).size = 0.07; }));
    editor.commitAnnotationResize(number.id, number);
    EXPECT_EQ(*editor.toolDefaults().annotationNumberSize(), 0.07);

    editor.replaceAnnotationSilently(changed(box, [](Annotation& a) {
        a.lineWidth = 0.03;
        std::get<Annotation::Rectangle>(a.kind).end = { 1, 1 };
    }));
    editor.commitAnnotationResize(box.id, box);
    EXPECT_EQ(*editor.toolDefaults().rectangleLineWidth(), rectangleWidth);
    editor.commitAnnotationResize(Uuid::random(), changed(note, [](Annotation& a) { std::get<Annotation::Text>(a.kind).fontSize = 0.2; }));
    EXPECT_EQ(*editor.toolDefaults().annotationFontSize(), 0.08);
    EXPECT_EQ(*editor.toolDefaults().arrowLineWidth(), 0.007);

    // Each resize is one "Move", and the defaults it set make no step of their own.
    editing.advance(1);
    EXPECT_EQ(editing.undoNames(), (std::vector<std::string> { "Move", "Move", "Move" }));
}

TEST(EditorViewModelAnnotationEditing, DeletingTheSelectedAnnotationTakesTheSelectionAndUndoBringsItBack)
{
    const Annotation kept = badge(1);
    const Annotation deleted = rectangle();
    EditingEditor editing(MediaKind::screenshot, { kept, deleted });
    auto& editor = *editing.editor;
    editor.selectAnnotation(deleted.id, std::nullopt);

    editor.removeAnnotation(Uuid::random());
    EXPECT_FALSE(editor.undoManager().canUndo());

    editor.removeAnnotation(deleted.id);
    EXPECT_EQ(editor.project->annotations, std::vector { kept });
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_FALSE(editor.editSnapshot.has_value());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Delete Annotation");

    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, (std::vector { kept, deleted }));
    EXPECT_EQ(editor.selectedAnnotationId.get(), deleted.id);
    EXPECT_EQ(editor.editSnapshot, deleted);

    editor.performRedo();
    EXPECT_EQ(editor.project->annotations, std::vector { kept });
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_FALSE(editor.editSnapshot.has_value());
}

TEST(EditorViewModelAnnotationEditing, DeletingFilesThePendingEditFirstAndLeavesAnotherSelectionAlone)
{
    const Annotation selected = badge(1);
    const Annotation deleted = rectangle();
    EditingEditor editing(MediaKind::screenshot, { selected, deleted });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::select);
    editor.selectAnnotation(selected.id, std::nullopt);
    editor.setEffectiveAnnotationColor({ 0, 1, 0, 1 });

    editor.removeAnnotation(deleted.id);
    EXPECT_EQ(editor.selectedAnnotationId.get(), selected.id);
    EXPECT_EQ(editor.editSnapshot, editor.project->annotations.front());
    EXPECT_EQ(editing.undoNames(), (std::vector<std::string> { "Delete Annotation", "Edit Annotation" }));
}

TEST(EditorViewModelAnnotationEditing, ClearingIsOneStepWhoseUndoRestoresEveryAnnotationAndTheSelection)
{
    const std::vector annotations { badge(1), rectangle(), text(0.05) };
    EditingEditor editing(MediaKind::screenshot, annotations);
    auto& editor = *editing.editor;
    editor.selectAnnotation(annotations[1].id, std::nullopt);

    editor.clearAnnotations();
    EXPECT_TRUE(editor.project->annotations.empty());
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Clear Annotations");

    editor.clearAnnotations();
    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, annotations);
    EXPECT_EQ(editor.selectedAnnotationId.get(), annotations[1].id);
    EXPECT_EQ(editor.editSnapshot, annotations[1]);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelAnnotationEditing, EscapeStepsBackOneLevelAtATime)
{
    const Annotation number = badge(1);
    EditingEditor editing(MediaKind::screenshot, { number });
    auto& editor = *editing.editor;

    // A zoom span goes first, and alone.
    editor.activeDrawTool.set(DrawTool::arrow);
    editor.zoom().selectedZoomSpanId().set(Uuid::random());
    editor.stepBackAnnotationEditing();
    EXPECT_FALSE(editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::arrow);

    // Then the tool, then annotation editing itself.
    editor.stepBackAnnotationEditing();
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);
    EXPECT_TRUE(editor.isAnnotationModeActive());
    editor.stepBackAnnotationEditing();
    EXPECT_FALSE(editor.activeDrawTool->has_value());
    EXPECT_FALSE(editor.isAnnotationModeActive());

    // With the select tool, a selection is only deselected.
    editor.activeDrawTool.set(DrawTool::select);
    editor.selectAnnotation(number.id, std::nullopt);
    editor.stepBackAnnotationEditing();
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);
}

TEST(EditorViewModelAnnotationEditing, FinishingEditingCommitsTypedTextAndLeavesNothingBehind)
{
    EditingEditor editing(MediaKind::video);
    auto& editor = *editing.editor;
    const Annotation typed = text(0.05);
    editor.activeDrawTool.set(DrawTool::text);
    editor.videoAnnotationEditingID.set(typed.id);
    editor.isVideoAnnotationMotionScopeShown.set(true);
    editor.commitAnnotationTextInput = [&] {
        editor.updateProject([&](Project& project) { project.annotations.push_back(typed); });
        editor.commitAnnotationTextInput = nullptr;
    };

    editor.finishAnnotationEditing();
    EXPECT_EQ(editor.project->annotations, std::vector { typed });
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_FALSE(editor.activeDrawTool->has_value());
    EXPECT_FALSE(editor.videoAnnotationEditingID->has_value());
    EXPECT_FALSE(*editor.isVideoAnnotationMotionScopeShown);
}

TEST(EditorViewModelAnnotationEditing, FinishingTextInputSelectsOnlyATextItAdded)
{
    const Annotation existing = text(0.05);
    EditingEditor editing(MediaKind::screenshot, { existing, rectangle() });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::text);

    editor.commitAnnotationTextInput = [&] {
        editor.replaceAnnotationSilently(changed(existing, [](Annotation& a) { std::get<Annotation::Text>(a.kind).content = "Edited"; }));
    };
    editor.finishAnnotationTextInput();
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());

    const Annotation typed = text(0.06);
    editor.commitAnnotationTextInput = [&] { editor.updateProject([&](Project& project) { project.annotations.push_back(typed); }); };
    editor.finishAnnotationTextInput();
    EXPECT_EQ(editor.selectedAnnotationId.get(), typed.id);
}

TEST(EditorViewModelAnnotationEditing, ActivatingAToolOnAScreenshotCommitsAndDeselectsFirst)
{
    const Annotation number = badge(1);
    EditingEditor editing(MediaKind::screenshot, { number });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::select);
    editor.selectAnnotation(number.id, std::nullopt);
    editor.setEffectiveAnnotationSize(0.09);
    int commits = 0;
    editor.commitAnnotationTextInput = [&] { ++commits; };

    editor.activateAnnotationTool(DrawTool::ellipse);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(editor.selectedAnnotationId->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::ellipse);
    EXPECT_EQ(editor.lastShapeTool, DrawTool::ellipse);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
}

TEST(EditorViewModelAnnotationEditing, OnAVideoCropStartsOnceAndOtherToolsGoToVideoActivation)
{
    EditingEditor editing(MediaKind::video);
    auto& editor = *editing.editor;
    int commits = 0;
    editor.commitAnnotationTextInput = [&] { ++commits; };
    editor.timeline().isSplitModeEnabled().set(true);

    editor.activateAnnotationTool(DrawTool::crop);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::crop);
    EXPECT_EQ(editor.crop().cropRect().get(), Rect::unit());
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
    EXPECT_EQ(commits, 1);
    editor.crop().cropRect().set(Rect { 0.1, 0.1, 0.5, 0.5 });
    editor.activateAnnotationTool(DrawTool::crop);
    EXPECT_EQ(editor.crop().cropRect().get(), (Rect { 0.1, 0.1, 0.5, 0.5 }));
    EXPECT_EQ(commits, 1);

    editor.timeline().selectedClipId().set(editor.project->clips.front().id);
    editor.activateAnnotationTool(DrawTool::freehand);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::freehand);
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());
    EXPECT_FALSE(editor.crop().cropRect()->has_value());
}

}
