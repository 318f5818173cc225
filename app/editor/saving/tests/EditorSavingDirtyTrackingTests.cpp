#include "app/editor/saving/EditorSaving.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/drafts/EditDraftTimer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <limits>

namespace editorSavingDirtyTrackingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Assignment = std::function<void(EditorViewModel&)>;

struct AssignmentCase {
    const char* name;
    Assignment assign;
};

// Each tracked property assigned the value it already holds.
std::vector<AssignmentCase> trackedAssignments()
{
    return {
        { "project", [](EditorViewModel& editor) { editor.project.set(*editor.project); } },
        { "mosaicRegions", [](EditorViewModel& editor) { editor.annotations().mosaicRegions().set(*editor.annotations().mosaicRegions()); } },
        { "mosaicBlockSize", [](EditorViewModel& editor) { editor.annotations().mosaicBlockSize().set(*editor.annotations().mosaicBlockSize()); } },
        { "mosaicStyle", [](EditorViewModel& editor) { editor.annotations().mosaicStyle().set(*editor.annotations().mosaicStyle()); } },
        { "textColor", [](EditorViewModel& editor) { editor.toolDefaults().textColor().set(*editor.toolDefaults().textColor()); } },
        { "numberColor", [](EditorViewModel& editor) { editor.toolDefaults().numberColor().set(*editor.toolDefaults().numberColor()); } },
        { "arrowColor", [](EditorViewModel& editor) { editor.toolDefaults().arrowColor().set(*editor.toolDefaults().arrowColor()); } },
        { "rectangleColor", [](EditorViewModel& editor) { editor.toolDefaults().rectangleColor().set(*editor.toolDefaults().rectangleColor()); } },
        { "ellipseColor", [](EditorViewModel& editor) { editor.toolDefaults().ellipseColor().set(*editor.toolDefaults().ellipseColor()); } },
        { "lineColor", [](EditorViewModel& editor) { editor.toolDefaults().lineColor().set(*editor.toolDefaults().lineColor()); } },
        { "freehandColor", [](EditorViewModel& editor) { editor.toolDefaults().freehandColor().set(*editor.toolDefaults().freehandColor()); } },
        { "arrowLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().arrowLineWidth().set(*editor.toolDefaults().arrowLineWidth()); } },
        { "rectangleLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().rectangleLineWidth().set(*editor.toolDefaults().rectangleLineWidth()); } },
        { "ellipseLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().ellipseLineWidth().set(*editor.toolDefaults().ellipseLineWidth()); } },
        { "lineLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().lineLineWidth().set(*editor.toolDefaults().lineLineWidth()); } },
        { "freehandLineWidth", [](EditorViewModel& editor) { editor.toolDefaults().freehandLineWidth().set(*editor.toolDefaults().freehandLineWidth()); } },
        { "annotationFontSize", [](EditorViewModel& editor) { editor.toolDefaults().annotationFontSize().set(*editor.toolDefaults().annotationFontSize()); } },
        { "annotationNumberSize", [](EditorViewModel& editor) { editor.toolDefaults().annotationNumberSize().set(*editor.toolDefaults().annotationNumberSize()); } },
        { "annotationTextBackground",
            [](EditorViewModel& editor) { editor.toolDefaults().annotationTextBackground().set(*editor.toolDefaults().annotationTextBackground()); } },
        { "exportFilename", [](EditorViewModel& editor) { editor.exports().exportFilename().set(*editor.exports().exportFilename()); } },
    };
}

const RGBAColor green { 0, 1, 0, 1 };

}

TEST(EditorSavingDirtyTracking, NothingBeforeTheNextTurnOfTheMainLoopCounts)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    for (const auto& assignment : trackedAssignments())
        assignment.assign(*editor);
    EXPECT_FALSE(*editor->saving().needsSave());
    EXPECT_EQ(editor->saving().dirtyGeneration(), 0u);

    surroundings.executor.runUntilIdle();
    EXPECT_FALSE(*editor->saving().needsSave());
    editor->toolDefaults().textColor().set(green);
    EXPECT_TRUE(*editor->saving().needsSave());
    EXPECT_EQ(editor->saving().dirtyGeneration(), 1u);
}

TEST(EditorSavingDirtyTracking, EveryTrackedAssignmentCountsEvenOfAnEqualValue)
{
    for (const auto& assignment : trackedAssignments()) {
        SCOPED_TRACE(assignment.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.openSettled();

        assignment.assign(*editor);

        EXPECT_TRUE(*editor->saving().needsSave());
        EXPECT_GE(editor->saving().dirtyGeneration(), 1u);
        const auto before = editor->saving().dirtyGeneration();
        assignment.assign(*editor);
        EXPECT_GT(editor->saving().dirtyGeneration(), before);
    }
}

TEST(EditorSavingDirtyTracking, TheMarkIsMadeInsideTheAssignment)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.openSettled();
    // A subscriber that comes after the editor's own sees the mark already made.
    std::optional<bool> dirtyWhenObserved;
    const auto laterSubscriber
        = editor->exports().exportFilename().changes().connect([&](const std::string&) { dirtyWhenObserved = *editor->saving().needsSave(); });

    editor->exports().exportFilename().set("Quarterly");

    EXPECT_EQ(dirtyWhenObserved, true);
}

TEST(EditorSavingDirtyTracking, UntrackedStateLeavesTheEditorClean)
{
    const std::vector<AssignmentCase> cases {
        { "source image", [](EditorViewModel& editor) { editor.sourceImage.set(std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32_Premultiplied)); } },
        { "annotation selection", [](EditorViewModel& editor) { editor.annotations().selectedAnnotationId().set(Uuid::random()); } },
        { "clip selection", [](EditorViewModel& editor) { editor.timeline().selectedClipId().set(Uuid::random()); } },
        { "playhead", [](EditorViewModel& editor) { editor.playback().currentTime().set(3); } },
        { "playing", [](EditorViewModel& editor) { editor.playback().isPlaying().set(true); } },
        { "tool", [](EditorViewModel& editor) { editor.activeDrawTool.set(DrawTool::arrow); } },
        { "export format", [](EditorViewModel& editor) { editor.exports().exportFormat().set(ExportFormat::gif); } },
        { "package location", [](EditorViewModel& editor) { editor.projectFileURL.set(Url::fileUrl("/tmp/Demo.kestrovane")); } },
        { "edited screenshot flag", [](EditorViewModel& editor) { editor.screenshot().setScreenshotImageModified(true); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.openSettled();
        testCase.assign(*editor);
        EXPECT_FALSE(*editor->saving().needsSave());
        EXPECT_EQ(editor->saving().dirtyGeneration(), 0u);
    }
}

TEST(EditorSavingDirtyTracking, SuppressedChangesDoNotCountButAMarkAlwaysDoes)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.openSettled();
    editor->saving().setDirtyTrackingSuppressed(true);
    editor->toolDefaults().textColor().set(green);
    EXPECT_FALSE(*editor->saving().needsSave());
    EXPECT_EQ(editor->saving().dirtyGeneration(), 0u);

    editor->saving().markDirty();
    EXPECT_TRUE(*editor->saving().needsSave());
    EXPECT_EQ(editor->saving().dirtyGeneration(), 1u);
}

TEST(EditorSavingDirtyTracking, TheGenerationWraps)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.openSettled();
    editor->saving().dirtyGeneration() = std::numeric_limits<std::uint64_t>::max();
    editor->saving().markDirty();
    EXPECT_EQ(editor->saving().dirtyGeneration(), 0u);
    EXPECT_TRUE(editor->editDraftHasUnsavedEdits());
}

TEST(EditorSavingDirtyTracking, TheDraftAutosaverFollowsThisEditor)
{
    EditorSurroundings surroundings;
    const Uuid session = Uuid::random();
    const auto editor = surroundings.open(makeProject(*surroundings.preferences.defaults), true, false, session);
    EXPECT_EQ(editor->editDraftAutosaver()->sessionID(), session);
    EXPECT_EQ(editor->editDraftSessionID(), session);
}

TEST(EditorSavingDirtyTracking, ATrackedChangeArmsTheDraftTimer)
{
    EditorSurroundings surroundings;
    TemporaryDirectory drafts;
    const EditDraftAutosaver::Environment environment {
        [&] { return surroundings.clock.wallNow(); },
        [&](double delay, std::function<void()> action) { return EditDraftTimer::after(surroundings.executor, delay, std::move(action)); },
        [] { return true; },
        [&] { return EditDraftStore(drafts / "Drafts", EditDraftLimits::production(), nullptr, surroundings.preferences.defaults); },
        [](const Url&) { return false; },
        [](std::vector<std::string>) { },
        [](const Url&, const EditDraftOpenedBundleStamp&) { return std::optional<EditDraftAutosaver::Snapshot> {}; },
    };
    auto services = surroundings.services();
    services.makeDraftAutosaver = [&] {
        return EditDraftAutosaver::create(environment, { &surroundings.executor, [](std::function<void()>) { } });
    };
    const auto editor = EditorViewModel::make(makeProject(*surroundings.preferences.defaults), surroundings.saveQueueID,
        std::nullopt, false, false, true, services);
    editor->exports().exportFilename().set("Before tracking");
    surroundings.executor.runUntilIdle();
    EXPECT_FALSE(editor->editDraftAutosaver()->timerFireAt());

    editor->exports().exportFilename().set("Tracked");

    EXPECT_TRUE(editor->editDraftAutosaver()->timerFireAt());
    EditDraftAutosaver::discard(editor->editorSessionID, environment);
}

}
