#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include <gtest/gtest.h>

namespace editorZoomAutoZoomTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Slot = EditorTaskStore::Slot;

const std::vector<ZoomSpan> quickSpans { zoomSpan(1, 3), zoomSpan(5, 8) };
const std::vector<ZoomSpan> refinedSpans { zoomSpan(1, 3.5), zoomSpan(5, 8), zoomSpan(9, 11) };

// Answers the quick pass (no video) and the refinement (with the video) with the given spans.
void answerByPhase(AutoZoomHarness& harness, std::vector<ZoomSpan> quick, std::vector<ZoomSpan> refined)
{
    harness.answer = [quick, refined](const AutoZoomHarness::AnalysisCall& call) { return call.sourceVideoURL ? refined : quick; };
}

}

TEST(EditorZoomInitialAutoZoom, NothingIsScheduledWithoutAFreshVideoWithPointerSamples)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
    };
    const std::vector<Case> cases = {
        { "screenshot", [](Project& project) { project.mediaKind = MediaKind::screenshot; } },
        { "spans already", [](Project& project) { project.zoomSpans = { zoomSpan(1, 2, ZoomMode::manual) }; } },
        { "analysed before", [](Project& project) { project.hasCompletedInitialAutoZoomAnalysis = true; } },
        { "no pointer recording", [](Project& project) { project.cursorRecording.reset(); } },
        { "no pointer samples", [](Project& project) { project.cursorRecording = CursorRecording(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutoZoomHarness harness;
        Project project = harness.videoProject();
        testCase.change(project);
        harness.open(project);
        EXPECT_FALSE(harness.holds(Slot::autoZoomAnalysis));

        harness.advance(1);
        harness.finishAnalyses();
        EXPECT_TRUE(harness.calls.empty());
        EXPECT_TRUE(harness.logLines.empty());
        EXPECT_TRUE(harness.breadcrumbs.empty());
    }
}

TEST(EditorZoomInitialAutoZoom, TheQuickPassWaitsThenAppliesItsSpansAsOneStepAndStartsTheRefinement)
{
    AutoZoomHarness harness;
    answerByPhase(harness, quickSpans, refinedSpans);
    auto& editor = harness.open(harness.videoProject());
    const std::size_t sampleCount = editor.project->cursorRecording->samples().size();
    EXPECT_TRUE(harness.holds(Slot::autoZoomAnalysis));

    harness.advance(0.3);
    EXPECT_TRUE(harness.logLines.empty());
    harness.advance(0.1);
    ASSERT_EQ(harness.logLines.size(), 1u);
    EXPECT_EQ(harness.logLines[0], "autoZoom quick start samples=" + std::to_string(sampleCount) + " deferred=350ms");
    ASSERT_EQ(harness.breadcrumbs.size(), 1u);
    EXPECT_EQ(harness.breadcrumbs[0].category, "auto-zoom");
    EXPECT_EQ(harness.breadcrumbs[0].message, "analysis started");
    EXPECT_EQ(harness.breadcrumbs[0].data, (nlohmann::json { { "phase", "quick" }, { "sample_count", sampleCount } }));
    EXPECT_FALSE(*editor.saving().needsSave());

    harness.surroundings.clock.advance(1.25);
    harness.finishAnalyses();

    ASSERT_EQ(harness.calls.size(), 1u);
    EXPECT_FALSE(harness.calls[0].sourceVideoURL);
    EXPECT_EQ(harness.calls[0].sampleCount, sampleCount);
    EXPECT_EQ(harness.calls[0].config.zoomLevel, editor.project->zoomDefaultLevel);
    EXPECT_EQ(editor.project->zoomSpans, quickSpans);
    EXPECT_TRUE(editor.project->autoZoomEnabled);
    EXPECT_TRUE(editor.project->hasCompletedInitialAutoZoomAnalysis);
    EXPECT_TRUE(*editor.saving().needsSave());
    EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), 1);
    EXPECT_EQ(editor.undoActionName(), "Auto Zoom");
    ASSERT_EQ(harness.logLines.size(), 2u);
    EXPECT_EQ(harness.logLines[1], "autoZoom quick applied spans=2 elapsed=1.250s");
    ASSERT_EQ(harness.breadcrumbs.size(), 2u);
    EXPECT_EQ(harness.breadcrumbs[1].message, "analysis completed");
    EXPECT_EQ(harness.breadcrumbs[1].data["phase"], "quick");
    EXPECT_NEAR(harness.breadcrumbs[1].data["elapsed_ms"].get<double>(), 1250, 1e-6);
    EXPECT_TRUE(harness.breadcrumbs[1].data["elapsed_ms"].is_number_float());
    EXPECT_EQ(harness.breadcrumbs[1].data["span_count"], 2);
    EXPECT_FALSE(harness.holds(Slot::autoZoomAnalysis));
    EXPECT_TRUE(harness.holds(Slot::autoZoomRefinement));
}

TEST(EditorZoomInitialAutoZoom, UndoAndRedoOfTheQuickStepLeaveTheCompletionMark)
{
    AutoZoomHarness harness;
    answerByPhase(harness, quickSpans, refinedSpans);
    auto& editor = harness.open(harness.videoProject());
    harness.advance(0.35);
    harness.finishAnalyses();
    ASSERT_EQ(editor.project->zoomSpans, quickSpans);

    ASSERT_TRUE(editor.performUndo());
    EXPECT_TRUE(editor.project->zoomSpans.empty());
    EXPECT_FALSE(editor.project->autoZoomEnabled);
    EXPECT_TRUE(editor.project->hasCompletedInitialAutoZoomAnalysis);
    EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), 2);

    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(editor.project->zoomSpans, quickSpans);
    EXPECT_TRUE(editor.project->autoZoomEnabled);
    EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), 3);
    ASSERT_TRUE(editor.performUndo());

    // The refinement that arrives after the undo finds the spans gone and is refused.
    editor.isPlayerReady.set(true);
    harness.advance(0.05);
    harness.finishAnalyses();
    EXPECT_EQ(harness.calls.size(), 2u);
    EXPECT_TRUE(editor.project->zoomSpans.empty());
    EXPECT_FALSE(editor.project->autoZoomEnabled);
    EXPECT_TRUE(editor.project->hasCompletedInitialAutoZoomAnalysis);
    EXPECT_FALSE(harness.holds(Slot::autoZoomRefinement));
}

TEST(EditorZoomInitialAutoZoom, ACancelledQuickPassLeavesNoTrace)
{
    AutoZoomHarness harness;
    answerByPhase(harness, quickSpans, refinedSpans);
    auto& editor = harness.open(harness.videoProject());

    harness.advance(0.2);
    editor.backgroundTaskStore().cancel(Slot::autoZoomAnalysis);
    harness.advance(0.2);
    harness.finishAnalyses();

    EXPECT_TRUE(harness.calls.empty());
    EXPECT_TRUE(harness.logLines.empty());
    EXPECT_TRUE(harness.breadcrumbs.empty());
    EXPECT_TRUE(editor.project->zoomSpans.empty());
    EXPECT_FALSE(editor.project->autoZoomEnabled);
    EXPECT_FALSE(editor.project->hasCompletedInitialAutoZoomAnalysis);
    EXPECT_FALSE(*editor.saving().needsSave());
    EXPECT_FALSE(harness.holds(Slot::autoZoomAnalysis));
}

TEST(EditorZoomInitialAutoZoom, AQuickResultForAChangedProjectIsRefused)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> userEdit;
        std::vector<ZoomSpan> result;
        bool marksCompleted;
        std::vector<std::string> logLines;
    };
    const ZoomSpan userSpan = zoomSpan(2, 4, ZoomMode::manual);
    const std::vector<Case> cases = {
        { "user adds a span", [&](EditorViewModel& editor) { editor.updateProject([&](Project& project) { project.zoomSpans = { userSpan }; }); },
            quickSpans, true, {} },
        { "user switches automatic zoom on",
            [](EditorViewModel& editor) { editor.updateProject([](Project& project) { project.autoZoomEnabled = true; }); }, quickSpans, true,
            {} },
        { "user trims a clip",
            [](EditorViewModel& editor) { editor.updateProject([](Project& project) { project.clips[0].sourceEnd = 9; }); }, quickSpans,
            false, {} },
        { "another source", [](EditorViewModel& editor) {
             editor.updateProject([](Project& project) { project.sourceVideoURL = *Url::fromString("file:///home/me/Videos/Other.mov"); });
         }, quickSpans, false, {} },
        { "empty result", [](EditorViewModel&) { }, {}, true, { "autoZoom quick finished spans=0 elapsed=0.500s" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutoZoomHarness harness;
        answerByPhase(harness, testCase.result, refinedSpans);
        auto& editor = harness.open(harness.videoProject());
        harness.advance(0.35);
        testCase.userEdit(editor);
        const std::vector<ZoomSpan> spansBefore = editor.project->zoomSpans;
        editor.saving().needsSave().set(false);
        harness.logLines.clear();

        harness.surroundings.clock.advance(0.5);
        harness.finishAnalyses();

        EXPECT_EQ(editor.project->zoomSpans, spansBefore);
        EXPECT_EQ(editor.project->hasCompletedInitialAutoZoomAnalysis, testCase.marksCompleted);
        EXPECT_EQ(*editor.saving().needsSave(), testCase.marksCompleted);
        EXPECT_EQ(harness.logLines, testCase.logLines);
        EXPECT_FALSE(harness.holds(Slot::autoZoomRefinement));
        EXPECT_FALSE(harness.holds(Slot::autoZoomAnalysis));
        EXPECT_NE(editor.undoActionName(), "Auto Zoom");
        EXPECT_EQ(harness.breadcrumbs.back().message, "analysis completed");
    }
}

TEST(EditorZoomInitialAutoZoom, TheRefinementReplacesOnlyTheUntouchedQuickSpans)
{
    struct Case {
        const char* name;
        std::vector<ZoomSpan> refinement;
        std::function<void(EditorViewModel&)> userEdit;
        std::vector<ZoomSpan> expected;
        bool logsApplied;
    };
    const std::vector<Case> cases = {
        { "a different result", refinedSpans, [](EditorViewModel&) { }, refinedSpans, true },
        { "the same result", quickSpans, [](EditorViewModel&) { }, quickSpans, false },
        { "a span changed meanwhile", refinedSpans,
            [](EditorViewModel& editor) { editor.updateProject([](Project& project) { project.zoomSpans[0].zoomLevel = 3; }); }, {}, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutoZoomHarness harness;
        answerByPhase(harness, quickSpans, testCase.refinement);
        auto& editor = harness.open(harness.videoProject());
        editor.isPlayerReady.set(true);
        harness.advance(0.35);
        harness.finishAnalyses();
        EXPECT_EQ(harness.logLines.back(),
            "autoZoom refinement start samples=" + std::to_string(editor.project->cursorRecording->samples().size()));
        EXPECT_EQ(harness.breadcrumbMessages().back(), "analysis started refinement");
        testCase.userEdit(editor);
        const std::vector<ZoomSpan> spansBefore = editor.project->zoomSpans;
        const auto revisionBefore = editor.previewCoordinator().previewRenderRevision();

        harness.finishAnalyses();
        ASSERT_EQ(harness.calls.size(), 2u);
        EXPECT_EQ(harness.calls[1].sourceVideoURL, editor.project->sourceVideoURL);
        EXPECT_EQ(harness.calls[1].config, harness.calls[0].config);

        EXPECT_EQ(editor.project->zoomSpans, testCase.expected.empty() ? spansBefore : testCase.expected);
        EXPECT_EQ(harness.logLines.back() == "autoZoom refinement applied spans=3 elapsed=0.000s", testCase.logsApplied);
        EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), revisionBefore + (testCase.logsApplied ? 1 : 0));
        EXPECT_EQ(harness.breadcrumbs.back().message, "analysis completed");
        EXPECT_FALSE(harness.holds(Slot::autoZoomRefinement));
        if (testCase.logsApplied) {
            // Undoing the refinement brings the quick spans back and keeps automatic zoom on.
            ASSERT_TRUE(editor.performUndo());
            EXPECT_EQ(editor.project->zoomSpans, quickSpans);
            EXPECT_TRUE(editor.project->autoZoomEnabled);
        }
    }
}

TEST(EditorZoomInitialAutoZoom, TheRefinementGivesUpWhenThePlayerStaysUnreadyFor80Polls)
{
    AutoZoomHarness harness;
    answerByPhase(harness, quickSpans, refinedSpans);
    auto& editor = harness.open(harness.videoProject());
    harness.advance(0.35);
    harness.finishAnalyses();
    ASSERT_TRUE(harness.holds(Slot::autoZoomRefinement));

    for (int poll = 1; poll < 80; ++poll)
        harness.advance(0.05);
    EXPECT_TRUE(harness.holds(Slot::autoZoomRefinement));
    harness.advance(0.05);
    harness.finishAnalyses();

    EXPECT_FALSE(harness.holds(Slot::autoZoomRefinement));
    EXPECT_EQ(harness.calls.size(), 1u);
    EXPECT_EQ(editor.project->zoomSpans, quickSpans);
}

TEST(EditorZoomInitialAutoZoom, AReadyPlayerLateInTheWaitStillStartsTheRefinement)
{
    AutoZoomHarness harness;
    answerByPhase(harness, quickSpans, refinedSpans);
    auto& editor = harness.open(harness.videoProject());
    harness.advance(0.35);
    harness.finishAnalyses();
    for (int poll = 1; poll < 80; ++poll)
        harness.advance(0.05);
    editor.isPlayerReady.set(true);
    harness.advance(0.05);
    harness.finishAnalyses();

    EXPECT_EQ(harness.calls.size(), 2u);
    EXPECT_EQ(editor.project->zoomSpans, refinedSpans);
}

TEST(EditorZoomInitialAutoZoom, FittingTheClipsToTheMediaRestartsAPendingQuickPass)
{
    AutoZoomHarness harness;
    answerByPhase(harness, quickSpans, refinedSpans);
    auto& editor = harness.open(harness.videoProject());
    harness.advance(0.2);
    ASSERT_TRUE(editor.timeline().applyActualDuration(8.0));

    harness.advance(0.2);
    EXPECT_TRUE(harness.logLines.empty());
    harness.advance(0.15);
    harness.finishAnalyses();

    EXPECT_EQ(harness.calls.size(), 1u);
    EXPECT_EQ(editor.project->zoomSpans, quickSpans);
    EXPECT_TRUE(editor.project->hasCompletedInitialAutoZoomAnalysis);
}

TEST(EditorZoomInitialAutoZoom, AClosedEditorAppliesNothingAndIsReleased)
{
    AutoZoomHarness harness;
    answerByPhase(harness, quickSpans, refinedSpans);
    harness.open(harness.videoProject());
    harness.advance(0.35);
    std::weak_ptr<EditorViewModel> closed = harness.editor;
    harness.editor.reset();

    harness.finishAnalyses();

    EXPECT_TRUE(closed.expired());
    EXPECT_EQ(harness.breadcrumbs.back().message, "analysis cancelled");
    EXPECT_EQ(harness.logLines.size(), 1u);
}

}
