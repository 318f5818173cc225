#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

#include <limits>

namespace editorAnnotationsEditingTests {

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

TEST(EditorAnnotationsEditing, TheModesFollowTheToolTheSelectionAndTheMediaKind)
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
            editor.annotations().selectAnnotation(arrow.id, std::nullopt);
        editor.activeDrawTool.set(testCase.tool);
        EXPECT_EQ(editor.annotations().isAnnotationModeActive(), testCase.annotationMode);
        EXPECT_EQ(editor.annotations().isVideoAnnotationModeActive(), testCase.annotationMode && testCase.mediaKind == MediaKind::video);
        EXPECT_EQ(editor.annotations().isVideoAnnotationCanvasEditing(), testCase.canvasEditing);
        EXPECT_EQ(editor.annotations().showsVideoDrawToolbar(), testCase.videoToolbar);
    }
}

TEST(EditorAnnotationsEditing, AFocusedStyleControlOwnsReturnAndOnScreenshotsSpace)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::uint16_t keyCode;
        bool owned;
    };
    const std::vector<Case> cases {
        { "Return on a screenshot", MediaKind::screenshot, EditorAnnotations::returnKeyCode, true },
        { "Space on a screenshot", MediaKind::screenshot, EditorAnnotations::spaceKeyCode, true },
        { "Return on a video", MediaKind::video, EditorAnnotations::returnKeyCode, true },
        { "Space on a video", MediaKind::video, EditorAnnotations::spaceKeyCode, false },
        { "another key", MediaKind::screenshot, 0, false },
        { "Escape long after a popover", MediaKind::screenshot, EditorAnnotations::escapeKeyCode, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditingEditor editing(testCase.mediaKind);
        auto& editor = *editing.editor;
        EXPECT_FALSE(editor.annotations().annotationControlsOwnKeyboardEvent(testCase.keyCode, 100));
        editor.annotations().setAnnotationControlKeyboardFocus(Uuid::random(), true);
        EXPECT_EQ(editor.annotations().annotationControlsOwnKeyboardEvent(testCase.keyCode, 100), testCase.owned);
        editor.annotations().isAnnotationControlPopoverPresented() = true;
        EXPECT_TRUE(editor.annotations().annotationControlsOwnKeyboardEvent(testCase.keyCode, 100));
    }
}

TEST(EditorAnnotationsEditing, OnlyTheEscapeThatClosedAPopoverIsOwned)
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
                editor.annotations().setAnnotationControlKeyboardFocus(Uuid::random(), true);
            editor.annotations().annotationControlPopoverDismissedAt() = 50;
            EXPECT_EQ(editor.annotations().annotationControlsOwnKeyboardEvent(EditorAnnotations::escapeKeyCode, 50 + testCase.sinceDismissal),
                testCase.owned);
            EXPECT_FALSE(editor.annotations().annotationControlsOwnKeyboardEvent(EditorAnnotations::spaceKeyCode + 1, 50));
        }
    }
}

TEST(EditorAnnotationsEditing, ALateFocusLossKeepsTheControlThatGainedFocus)
{
    EditingEditor editing;
    auto& editor = *editing.editor;
    const Uuid x = Uuid::random();
    const Uuid y = Uuid::random();
    editor.annotations().setAnnotationControlKeyboardFocus(x, true);
    editor.annotations().setAnnotationControlKeyboardFocus(y, true);
    editor.annotations().setAnnotationControlKeyboardFocus(x, false);
    EXPECT_EQ(editor.annotations().annotationControlKeyboardFocusID(), y);
    editor.annotations().setAnnotationControlKeyboardFocus(y, false);
    EXPECT_FALSE(editor.annotations().annotationControlKeyboardFocusID().has_value());
}

TEST(EditorAnnotationsEditing, NumberBadgesCountEveryBadgeAndNeverWrap)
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
    editor.playback().currentTime().set(10);
    editor.annotations().addNumberAnnotation({ 0.5, 0.5 });
    editor.playback().currentTime().set(0);
    EXPECT_TRUE(editor.annotations().annotations().empty());
    EXPECT_EQ(editor.annotations().nextAnnotationNumber(), 2);
}

TEST(EditorAnnotationsEditing, ANumberBadgeTakesTheBadgeDefaultsAndIsOneSelectedStep)
{
    EditingEditor editing(MediaKind::screenshot, { badge(4) });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::number);
    editor.toolDefaults().annotationNumberSize().set(0.06);
    editor.toolDefaults().numberColor().set({ 0, 0, 1, 1 });
    editor.toolDefaults().arrowLineWidth().set(0.012);
    editor.toolDefaults().annotationTextBackground().set(false);

    editor.annotations().addNumberAnnotation({ 0.25, 0.75 });
    ASSERT_EQ(editor.project->annotations.size(), 2u);
    const Annotation& added = editor.project->annotations.back();
    EXPECT_EQ(added.kind, (Annotation::Kind { Annotation::Number { .value = 5, .position = { 0.25, 0.75 }, .size = 0.06 } }));
    EXPECT_EQ(added.color, (RGBAColor { 0, 0, 1, 1 }));
    EXPECT_EQ(added.lineWidth, 0.012);
    EXPECT_TRUE(added.textBackground);
    EXPECT_FALSE(added.videoTiming.has_value());
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), added.id);
    EXPECT_EQ(editing.undoNames(), (std::vector<std::string> { "Annotation" }));
}

TEST(EditorAnnotationsEditing, InsertsAreNamedAfterTheirKindAndUndoRestoresWholeLists)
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
        editor.annotations().addDrawnAnnotation(testCase.annotation);
        EXPECT_EQ(editor.project->annotations, (std::vector { existing, testCase.annotation }));
        EXPECT_EQ(editor.undoManager().undoActionName(), testCase.actionName);
        editor.performUndo();
        EXPECT_EQ(editor.project->annotations, std::vector { existing });
        editor.performRedo();
        EXPECT_EQ(editor.project->annotations, (std::vector { existing, testCase.annotation }));
    }
}

TEST(EditorAnnotationsEditing, ADrawnAnnotationOnAVideoGetsATimeAroundThePlayheadAndIsRevealed)
{
    EditingEditor editing(MediaKind::video);
    auto& editor = *editing.editor;
    editor.playback().currentTime().set(4);
    const Annotation arrow = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } });
    editor.annotations().addDrawnAnnotation(arrow);
    ASSERT_EQ(editor.project->annotations.size(), 1u);
    const auto& timing = editor.project->annotations.front().videoTiming;
    ASSERT_TRUE(timing.has_value());
    EXPECT_EQ(timing->displayRange(editor.project->clips), (VideoAnnotationTiming::DisplayRange { 4, 7 }));
    EXPECT_EQ(timing->entrance, editor.annotations().defaultVideoAnnotationEntrance().get());
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), arrow.id);

    // Near the end of the timeline the annotation takes its last half second, and the playhead moves into it.
    editor.playback().currentTime().set(12.5);
    const Annotation late = annotationOf(Annotation::Line { { 0.1, 0.1 }, { 0.4, 0.4 } });
    editor.annotations().addDrawnAnnotation(late);
    ASSERT_EQ(editor.project->annotations.size(), 2u);
    EXPECT_EQ(editor.project->annotations.back().videoTiming->displayRange(editor.project->clips),
        (VideoAnnotationTiming::DisplayRange { 12, 12.5 }));
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 12.005);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), late.id);
}

TEST(EditorAnnotationsEditing, AnAnnotationThatCannotBeStoredOrPlacedInsertsNothing)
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
        editor->annotations().selectAnnotation(kept.id, std::nullopt);
        const auto updatedAt = editor->project->updatedAt;
        editor->annotations().addDrawnAnnotation(testCase.annotation);
        EXPECT_EQ(editor->project->annotations, std::vector { kept });
        EXPECT_EQ(editor->project->updatedAt, updatedAt);
        EXPECT_EQ(editor->annotations().selectedAnnotationId().get(), kept.id);
        EXPECT_FALSE(editor->undoManager().canUndo());
    }
}

TEST(EditorAnnotationsEditing, AMoveIsRecordedOnlyWhenTheAnnotationEndedElsewhere)
{
    const Annotation number = badge(1);
    EditingEditor editing(MediaKind::screenshot, { number });
    auto& editor = *editing.editor;

    editor.annotations().replaceAnnotationSilently(changed(number, [](Annotation& a) { std::get<Annotation::Number>(a.kind).position = { 0.6, 0.6 }; }));
    editor.annotations().replaceAnnotationSilently(number);
    editor.annotations().commitAnnotationMove(number.id, number);
    EXPECT_FALSE(editor.undoManager().canUndo());

    const Annotation moved = changed(number, [](Annotation& a) { std::get<Annotation::Number>(a.kind).position = { 0.6, 0.6 }; });
    editor.annotations().replaceAnnotationSilently(moved);
    editor.annotations().commitAnnotationMove(number.id, number);
    editor.annotations().commitAnnotationMove(Uuid::random(), number);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Move");
    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, std::vector { number });
    EXPECT_FALSE(editor.undoManager().canUndo());
    editor.performRedo();
    EXPECT_EQ(editor.project->annotations, std::vector { moved });
}

TEST(EditorAnnotationsEditing, AResizeOfABadgeOrTextSetsItsSizeDefault)
{
    const Annotation note = text(0.05);
    const Annotation number = badge(1);
    const Annotation box = rectangle();
    EditingEditor editing(MediaKind::screenshot, { note, number, box });
    auto& editor = *editing.editor;
    const double rectangleWidth = *editor.toolDefaults().rectangleLineWidth();

    editor.annotations().replaceAnnotationSilently(changed(note, [](Annotation& a) { std::get<Annotation::Text>(a.kind).fontSize = 0.08; }));
    editor.annotations().commitAnnotationResize(note.id, note);
    EXPECT_EQ(*editor.toolDefaults().annotationFontSize(), 0.08);

    editor.annotations().replaceAnnotationSilently(changed(number, [](Annotation& a) { std::get<Annotation::Number>(a.kind).size = 0.07; }));
    editor.annotations().commitAnnotationResize(number.id, number);
    EXPECT_EQ(*editor.toolDefaults().annotationNumberSize(), 0.07);

    editor.annotations().replaceAnnotationSilently(changed(box, [](Annotation& a) {
        a.lineWidth = 0.03;
        std::get<Annotation::Rectangle>(a.kind).end = { 1, 1 };
    }));
    editor.annotations().commitAnnotationResize(box.id, box);
    EXPECT_EQ(*editor.toolDefaults().rectangleLineWidth(), rectangleWidth);
    editor.annotations().commitAnnotationResize(Uuid::random(), changed(note, [](Annotation& a) { std::get<Annotation::Text>(a.kind).fontSize = 0.2; }));
    EXPECT_EQ(*editor.toolDefaults().annotationFontSize(), 0.08);
    EXPECT_EQ(*editor.toolDefaults().arrowLineWidth(), 0.007);

    // Each resize is one "Move", and the defaults it set make no step of their own.
    editing.advance(1);
    EXPECT_EQ(editing.undoNames(), (std::vector<std::string> { "Move", "Move", "Move" }));
}

TEST(EditorAnnotationsEditing, DeletingTheSelectedAnnotationTakesTheSelectionAndUndoBringsItBack)
{
    const Annotation kept = badge(1);
    const Annotation deleted = rectangle();
    EditingEditor editing(MediaKind::screenshot, { kept, deleted });
    auto& editor = *editing.editor;
    editor.annotations().selectAnnotation(deleted.id, std::nullopt);

    editor.annotations().removeAnnotation(Uuid::random());
    EXPECT_FALSE(editor.undoManager().canUndo());

    editor.annotations().removeAnnotation(deleted.id);
    EXPECT_EQ(editor.project->annotations, std::vector { kept });
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_FALSE(editor.annotations().editSnapshot().has_value());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Delete Annotation");

    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, (std::vector { kept, deleted }));
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), deleted.id);
    EXPECT_EQ(editor.annotations().editSnapshot(), deleted);

    editor.performRedo();
    EXPECT_EQ(editor.project->annotations, std::vector { kept });
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_FALSE(editor.annotations().editSnapshot().has_value());
}

TEST(EditorAnnotationsEditing, DeletingFilesThePendingEditFirstAndLeavesAnotherSelectionAlone)
{
    const Annotation selected = badge(1);
    const Annotation deleted = rectangle();
    EditingEditor editing(MediaKind::screenshot, { selected, deleted });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::select);
    editor.annotations().selectAnnotation(selected.id, std::nullopt);
    editor.annotations().setEffectiveAnnotationColor({ 0, 1, 0, 1 });

    editor.annotations().removeAnnotation(deleted.id);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), selected.id);
    EXPECT_EQ(editor.annotations().editSnapshot(), editor.project->annotations.front());
    EXPECT_EQ(editing.undoNames(), (std::vector<std::string> { "Delete Annotation", "Edit Annotation" }));
}

TEST(EditorAnnotationsEditing, ClearingIsOneStepWhoseUndoRestoresEveryAnnotationAndTheSelection)
{
    const std::vector annotations { badge(1), rectangle(), text(0.05) };
    EditingEditor editing(MediaKind::screenshot, annotations);
    auto& editor = *editing.editor;
    editor.annotations().selectAnnotation(annotations[1].id, std::nullopt);

    editor.annotations().clearAnnotations();
    EXPECT_TRUE(editor.project->annotations.empty());
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Clear Annotations");

    editor.annotations().clearAnnotations();
    editor.performUndo();
    EXPECT_EQ(editor.project->annotations, annotations);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), annotations[1].id);
    EXPECT_EQ(editor.annotations().editSnapshot(), annotations[1]);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsEditing, EscapeStepsBackOneLevelAtATime)
{
    const Annotation number = badge(1);
    EditingEditor editing(MediaKind::screenshot, { number });
    auto& editor = *editing.editor;

    // A zoom span goes first, and alone.
    editor.activeDrawTool.set(DrawTool::arrow);
    editor.zoom().selectedZoomSpanId().set(Uuid::random());
    editor.annotations().stepBackAnnotationEditing();
    EXPECT_FALSE(editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::arrow);

    // Then the tool, then annotation editing itself.
    editor.annotations().stepBackAnnotationEditing();
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);
    EXPECT_TRUE(editor.annotations().isAnnotationModeActive());
    editor.annotations().stepBackAnnotationEditing();
    EXPECT_FALSE(editor.activeDrawTool->has_value());
    EXPECT_FALSE(editor.annotations().isAnnotationModeActive());

    // With the select tool, a selection is only deselected.
    editor.activeDrawTool.set(DrawTool::select);
    editor.annotations().selectAnnotation(number.id, std::nullopt);
    editor.annotations().stepBackAnnotationEditing();
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::select);
}

TEST(EditorAnnotationsEditing, FinishingEditingCommitsTypedTextAndLeavesNothingBehind)
{
    EditingEditor editing(MediaKind::video);
    auto& editor = *editing.editor;
    const Annotation typed = text(0.05);
    editor.activeDrawTool.set(DrawTool::text);
    editor.annotations().videoAnnotationEditingID().set(typed.id);
    editor.annotations().isVideoAnnotationMotionScopeShown().set(true);
    editor.annotations().commitAnnotationTextInput() = [&] {
        editor.updateProject([&](Project& project) { project.annotations.push_back(typed); });
        editor.annotations().commitAnnotationTextInput() = nullptr;
    };

    editor.annotations().finishAnnotationEditing();
    EXPECT_EQ(editor.project->annotations, std::vector { typed });
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_FALSE(editor.activeDrawTool->has_value());
    EXPECT_FALSE(editor.annotations().videoAnnotationEditingID()->has_value());
    EXPECT_FALSE(*editor.annotations().isVideoAnnotationMotionScopeShown());
}

TEST(EditorAnnotationsEditing, FinishingTextInputSelectsOnlyATextItAdded)
{
    const Annotation existing = text(0.05);
    EditingEditor editing(MediaKind::screenshot, { existing, rectangle() });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::text);

    editor.annotations().commitAnnotationTextInput() = [&] {
        editor.annotations().replaceAnnotationSilently(changed(existing, [](Annotation& a) { std::get<Annotation::Text>(a.kind).content = "Edited"; }));
    };
    editor.annotations().finishAnnotationTextInput();
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());

    const Annotation typed = text(0.06);
    editor.annotations().commitAnnotationTextInput() = [&] { editor.updateProject([&](Project& project) { project.annotations.push_back(typed); }); };
    editor.annotations().finishAnnotationTextInput();
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), typed.id);
}

TEST(EditorAnnotationsEditing, ActivatingAToolOnAScreenshotCommitsAndDeselectsFirst)
{
    const Annotation number = badge(1);
    EditingEditor editing(MediaKind::screenshot, { number });
    auto& editor = *editing.editor;
    editor.activeDrawTool.set(DrawTool::select);
    editor.annotations().selectAnnotation(number.id, std::nullopt);
    editor.annotations().setEffectiveAnnotationSize(0.09);
    int commits = 0;
    editor.annotations().commitAnnotationTextInput() = [&] { ++commits; };

    editor.annotations().activateAnnotationTool(DrawTool::ellipse);
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::ellipse);
    EXPECT_EQ(editor.toolDefaults().lastShapeTool(), DrawTool::ellipse);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
}

TEST(EditorAnnotationsEditing, OnAVideoCropStartsOnceAndOtherToolsGoToVideoActivation)
{
    EditingEditor editing(MediaKind::video);
    auto& editor = *editing.editor;
    int commits = 0;
    editor.annotations().commitAnnotationTextInput() = [&] { ++commits; };
    editor.timeline().isSplitModeEnabled().set(true);

    editor.annotations().activateAnnotationTool(DrawTool::crop);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::crop);
    EXPECT_EQ(editor.crop().cropRect().get(), Rect::unit());
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
    EXPECT_EQ(commits, 1);
    editor.crop().cropRect().set(Rect { 0.1, 0.1, 0.5, 0.5 });
    editor.annotations().activateAnnotationTool(DrawTool::crop);
    EXPECT_EQ(editor.crop().cropRect().get(), (Rect { 0.1, 0.1, 0.5, 0.5 }));
    EXPECT_EQ(commits, 1);

    editor.timeline().selectedClipId().set(editor.project->clips.front().id);
    editor.annotations().activateAnnotationTool(DrawTool::freehand);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::freehand);
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());
    EXPECT_FALSE(editor.crop().cropRect()->has_value());
}

}
