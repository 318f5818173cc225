#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace editorAnnotationsSelectionTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr RGBAColor blue { 0, 0, 1, 1 };
constexpr RGBAColor green { 0, 1, 0, 1 };
constexpr RGBAColor yellow { 1, 1, 0, 1 };

Annotation annotationOf(Annotation::Kind kind)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

Annotation recoloured(Annotation annotation, RGBAColor color)
{
    annotation.color = color;
    return annotation;
}

std::optional<Annotation> annotationIn(const Project& project, const Uuid& id)
{
    for (const auto& annotation : project.annotations) {
        if (annotation.id == id)
            return annotation;
    }
    return std::nullopt;
}

// An editor with an arrow and a rectangle, the style controls in the hands of the selection tool.
struct AnnotatedEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    Annotation arrow = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } });
    Annotation rectangle = annotationOf(Annotation::Rectangle { { 0.5, 0.5 }, { 0.9, 0.8 } });

    AnnotatedEditor()
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.annotations = { arrow, rectangle };
        editor = surroundings.open(project);
        editor->activeDrawTool.set(DrawTool::select);
    }

    void advance(double seconds)
    {
        surroundings.clock.advance(seconds);
        surroundings.executor.runUntilIdle();
    }

    std::optional<Annotation> current(const Annotation& annotation) const { return annotationIn(*editor->project, annotation.id); }

    // Undoes every step, answering their names, newest first.
    std::vector<std::string> undoAll()
    {
        std::vector<std::string> names;
        while (editor->undoManager().canUndo()) {
            names.push_back(editor->undoManager().undoActionName());
            editor->performUndo();
            editor->annotations().syncEditSnapshotToSelection();
        }
        return names;
    }
};

}

TEST(EditorAnnotationsSelection, ABurstOfLiveChangesIsOneEditStepAfterTheLastChange)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.annotations().selectAnnotation(annotated.arrow.id, AnnotationSelectionOrigin::canvas);
    const auto updatedAt = editor.project->updatedAt;

    for (const auto color : { blue, green, yellow }) {
        editor.annotations().setEffectiveAnnotationColor(color);
        annotated.advance(0.5);
    }
    // Live changes are in the project at once, without a step and without touching the project's date.
    EXPECT_EQ(annotated.current(annotated.arrow)->color, yellow);
    EXPECT_EQ(editor.project->updatedAt, updatedAt);
    EXPECT_FALSE(editor.undoManager().canUndo());
    annotated.advance(0.29);
    EXPECT_FALSE(editor.undoManager().canUndo());
    annotated.advance(0.01);

    ASSERT_TRUE(editor.undoManager().canUndo());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
    EXPECT_FALSE(editor.annotations().editCommitWorkItem().has_value());
    EXPECT_EQ(editor.annotations().editSnapshot(), annotated.current(annotated.arrow));
    EXPECT_NE(editor.project->updatedAt, updatedAt);

    EXPECT_TRUE(editor.performUndo());
    editor.annotations().syncEditSnapshotToSelection();
    EXPECT_EQ(annotated.current(annotated.arrow), annotated.arrow);
    EXPECT_EQ(editor.annotations().editSnapshot(), annotated.arrow);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), annotated.arrow.id);
    EXPECT_TRUE(editor.performRedo());
    EXPECT_EQ(annotated.current(annotated.arrow)->color, yellow);
}

TEST(EditorAnnotationsSelection, AChangeAndItsReversalFileNothingAndKeepTheBaseline)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.annotations().selectAnnotation(annotated.arrow.id, std::nullopt);

    editor.annotations().setEffectiveAnnotationColor(blue);
    editor.annotations().setEffectiveAnnotationColor(annotated.arrow.color);
    annotated.advance(1);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_EQ(editor.annotations().editSnapshot(), annotated.arrow);

    editor.annotations().setEffectiveAnnotationColor(green);
    annotated.advance(0.8);
    EXPECT_EQ(annotated.undoAll(), std::vector<std::string> { "Edit Annotation" });
    EXPECT_EQ(annotated.current(annotated.arrow), annotated.arrow);
}

TEST(EditorAnnotationsSelection, ChangingTheSelectionCommitsThePendingEditFirst)
{
    struct Case {
        const char* name;
        bool selectsUnknown;
    };
    for (const auto& testCase : { Case { "another annotation", false }, Case { "an unknown identifier", true } }) {
        SCOPED_TRACE(testCase.name);
        AnnotatedEditor annotated;
        auto& editor = *annotated.editor;
        editor.annotations().selectAnnotation(annotated.arrow.id, std::nullopt);
        editor.annotations().setEffectiveAnnotationColor(blue);

        editor.annotations().selectAnnotation(testCase.selectsUnknown ? Uuid::random() : annotated.rectangle.id, AnnotationSelectionOrigin::canvas);

        ASSERT_TRUE(editor.undoManager().canUndo());
        EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
        EXPECT_FALSE(editor.annotations().editCommitWorkItem().has_value());
        if (testCase.selectsUnknown) {
            EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
            EXPECT_FALSE(editor.annotations().editSnapshot().has_value());
            EXPECT_EQ(*editor.annotations().selectedAnnotationOrigin(), AnnotationSelectionOrigin::placed);
        } else {
            EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), annotated.rectangle.id);
            EXPECT_EQ(editor.annotations().editSnapshot(), annotated.rectangle);
            EXPECT_EQ(*editor.annotations().selectedAnnotationOrigin(), AnnotationSelectionOrigin::canvas);
        }
        // The cancelled timer files nothing more.
        annotated.advance(2);
        EXPECT_EQ(annotated.undoAll(), std::vector<std::string> { "Edit Annotation" });
        EXPECT_EQ(annotated.current(annotated.arrow), annotated.arrow);
    }
}

TEST(EditorAnnotationsSelection, ReselectingTakesTheCurrentValueAsBaselineUnlessACommitIsScheduled)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.annotations().selectAnnotation(annotated.arrow.id, std::nullopt);

    // A drag writes live without scheduling a commit; it files its own move step.
    Annotation moved = annotated.arrow;
    moved.kind = Annotation::Arrow { { 0.2, 0.2 }, { 0.5, 0.5 } };
    editor.annotations().replaceAnnotationSilently(moved);
    editor.annotations().selectAnnotation(annotated.arrow.id, std::nullopt);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_EQ(editor.annotations().editSnapshot(), moved);

    // The next style edit measures from the moved position.
    editor.annotations().setEffectiveAnnotationColor(blue);
    editor.annotations().selectAnnotation(annotated.arrow.id, std::nullopt);
    ASSERT_TRUE(editor.undoManager().canUndo());
    EXPECT_TRUE(editor.performUndo());
    EXPECT_EQ(annotated.current(annotated.arrow), moved);
}

TEST(EditorAnnotationsSelection, SelectingSwitchesToTheSelectionToolUnlessTheToolDrawsThatKind)
{
    struct Case {
        const char* name;
        std::optional<DrawTool> tool;
        std::optional<DrawTool> expected;
    };
    const Case cases[] = {
        { "no tool", std::nullopt, DrawTool::select },
        { "the arrow tool", DrawTool::arrow, DrawTool::select },
        { "the rectangle tool", DrawTool::rectangle, DrawTool::rectangle },
        { "the crop tool", DrawTool::crop, DrawTool::select },
        { "the selection tool", DrawTool::select, DrawTool::select },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AnnotatedEditor annotated;
        auto& editor = *annotated.editor;
        editor.activeDrawTool.set(testCase.tool);
        editor.annotations().selectAnnotation(annotated.rectangle.id, std::nullopt);
        EXPECT_EQ(editor.activeDrawTool.get(), testCase.expected);
    }
}

TEST(EditorAnnotationsSelection, UndoingTheInsertOfTheSelectedAnnotationClearsTheSelection)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    const Annotation inserted = annotationOf(Annotation::Ellipse { { 0.2, 0.6 }, { 0.3, 0.7 } });
    editor.updateProject([&](Project& changed) { changed.annotations.push_back(inserted); });
    editor.registerUndoRedo(
        "Add Annotation",
        [id = inserted.id](EditorViewModel& target) {
            target.updateProject([&](Project& changed) { std::erase_if(changed.annotations, [&](const Annotation& a) { return a.id == id; }); });
        },
        [inserted](EditorViewModel& target) { target.updateProject([&](Project& changed) { changed.annotations.push_back(inserted); }); });
    editor.annotations().selectAnnotation(inserted.id, std::nullopt);

    EXPECT_TRUE(editor.performUndo());
    editor.annotations().syncEditSnapshotToSelection();

    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_FALSE(editor.annotations().editSnapshot().has_value());
    // With no baseline a commit files nothing.
    editor.annotations().commitSelectionEdit(inserted.id);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsSelection, FlushingCommitsAScheduledEditAtOnce)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    editor.annotations().selectAnnotation(annotated.rectangle.id, std::nullopt);
    editor.annotations().flushPendingAnnotationEdit();
    EXPECT_FALSE(editor.undoManager().canUndo());

    editor.annotations().setEffectiveAnnotationSize(0.02);
    editor.annotations().flushPendingAnnotationEdit();
    EXPECT_EQ(editor.undoManager().undoActionName(), "Edit Annotation");
    EXPECT_FALSE(editor.annotations().editCommitWorkItem().has_value());
    annotated.advance(1);
    EXPECT_EQ(annotated.undoAll().size(), 1u);
}

TEST(EditorAnnotationsSelection, AScheduledCommitDoesNotKeepAClosedEditorAlive)
{
    AnnotatedEditor annotated;
    std::weak_ptr<EditorViewModel> weakEditor = annotated.editor;
    annotated.editor->annotations().selectAnnotation(annotated.arrow.id, std::nullopt);
    annotated.editor->annotations().setEffectiveAnnotationColor(blue);
    annotated.editor.reset();
    EXPECT_TRUE(weakEditor.expired());
    annotated.advance(1);
}

TEST(EditorAnnotationsSelection, ALiveReplacementOfAnUnknownOrUnchangedAnnotationLeavesTheProjectAlone)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    int writes = 0;
    const auto counting = editor.project.changes().connect([&](const Project&) { ++writes; });

    editor.annotations().replaceAnnotationSilently(annotationOf(Annotation::Arrow {}));
    editor.annotations().replaceAnnotationSilently(annotated.rectangle);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(editor.project->annotations, (std::vector { annotated.arrow, annotated.rectangle }));

    editor.annotations().replaceAnnotationSilently(recoloured(annotated.rectangle, blue));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(editor.project->annotations, (std::vector { annotated.arrow, recoloured(annotated.rectangle, blue) }));
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsSelection, NonFiniteGeometryIsRefused)
{
    const Annotation text = annotationOf(Annotation::Text { "Hi", { 0.5, 0.5 }, 0.05 });
    const Annotation number = annotationOf(Annotation::Number { 1, { 0.5, 0.5 }, 0.034 });
    const Annotation loupe = annotationOf(Annotation::Loupe { { 0.1, 0.1 }, { 0.3, 0.3 }, 2 });
    const Annotation freehand = annotationOf(Annotation::Freehand { { { 0.1, 0.1 }, { 0.2, 0.2 } } });
    const Annotation arrow = annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.4, 0.4 } });
    const auto with = [](Annotation annotation, Annotation::Kind kind) {
        annotation.kind = std::move(kind);
        return annotation;
    };
    Annotation wideArrow = arrow;
    wideArrow.lineWidth = infinity;
    const std::pair<const char*, Annotation> cases[] = {
        { "a dragged text at NaN", with(text, Annotation::Text { "Hi", { notANumber, 0.5 }, 0.05 }) },
        { "an infinite font size", with(text, Annotation::Text { "Hi", { 0.5, 0.5 }, infinity }) },
        { "an infinite badge size", with(number, Annotation::Number { 1, { 0.5, 0.5 }, infinity }) },
        { "an arrow end at NaN", with(arrow, Annotation::Arrow { { 0.1, 0.1 }, { 0.4, notANumber } }) },
        { "an infinite line width", wideArrow },
        { "an infinite magnification", with(loupe, Annotation::Loupe { { 0.1, 0.1 }, { 0.3, 0.3 }, infinity }) },
        { "a freehand point at minus infinity", with(freehand, Annotation::Freehand { { { 0.1, 0.1 }, { -infinity, 0.2 } } }) },
    };
    for (const auto& [name, refused] : cases) {
        SCOPED_TRACE(name);
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        project.annotations = { text, number, loupe, freehand, arrow };
        const auto editor = surroundings.open(project);
        editor->annotations().selectAnnotation(refused.id, std::nullopt);
        const auto before = editor->project->annotations;
        const auto updatedAt = editor->project->updatedAt;

        editor->annotations().replaceAnnotationSilently(refused);
        editor->annotations().scheduleEditCommit();
        surroundings.clock.advance(1);
        surroundings.executor.runUntilIdle();

        EXPECT_EQ(editor->project->annotations, before);
        EXPECT_EQ(editor->project->updatedAt, updatedAt);
        EXPECT_FALSE(editor->undoManager().canUndo());
    }
}

TEST(EditorAnnotationsSelection, AVideoShowsTheTimedAnnotationsThatCoverThePlayhead)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    const Uuid clip = project.clips.front().id;
    const auto timed = [&](double start, double end) {
        Annotation annotation = annotationOf(Annotation::Arrow {});
        annotation.videoTiming = VideoAnnotationTiming { .clipID = clip, .sourceStart = start, .sourceEnd = end };
        return annotation;
    };
    const Annotation startsAtPlayhead = timed(4, 6);
    const Annotation endsAtPlayhead = timed(2, 4);
    const Annotation untimed = annotationOf(Annotation::Arrow {});
    const Annotation covering = timed(1, 9);
    project.annotations = { startsAtPlayhead, endsAtPlayhead, untimed, covering };

    const auto video = surroundings.open(project);
    video->playback().currentTime().set(4);
    std::vector<Uuid> shown;
    for (const auto& annotation : video->annotations().annotations())
        shown.push_back(annotation.id);
    EXPECT_EQ(shown, (std::vector { startsAtPlayhead.id, covering.id }));

    // The selection is not limited to what is shown.
    video->annotations().selectAnnotation(untimed.id, std::nullopt);
    EXPECT_EQ(video->annotations().selectedAnnotation(), untimed);

    project.mediaKind = MediaKind::screenshot;
    const auto screenshot = surroundings.open(project);
    screenshot->playback().currentTime().set(4);
    EXPECT_EQ(screenshot->annotations().annotations(), project.annotations);
}

TEST(EditorAnnotationsSelection, WithNothingSelectedEditsAndCommitsDoNothing)
{
    AnnotatedEditor annotated;
    auto& editor = *annotated.editor;
    int writes = 0;
    const auto counting = editor.project.changes().connect([&](const Project&) { ++writes; });

    editor.annotations().scheduleEditCommit();
    EXPECT_FALSE(editor.annotations().editCommitWorkItem().has_value());
    editor.annotations().commitSelectionEdit(annotated.arrow.id);
    editor.annotations().commitSelectionEdit(Uuid::random());
    editor.annotations().flushPendingAnnotationEdit();
    editor.annotations().setEffectiveAnnotationColor(blue);
    editor.annotations().setEffectiveAnnotationSize(0.02);
    annotated.advance(1);

    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
}

}
