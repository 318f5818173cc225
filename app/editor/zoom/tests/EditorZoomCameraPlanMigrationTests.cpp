#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

namespace editorZoomCameraPlanMigrationTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Slot = EditorTaskStore::Slot;

// An automatic span whose generated follow path an older planner made.
ZoomSpan staleSpan(double start, double end)
{
    ZoomSpan span = generatedFollowSpan(start, end);
    span.cameraPlanVersion = 29;
    return span;
}

struct MigrationEditor {
    AutoZoomHarness harness;
    std::vector<std::string> migrationLines;
    ScopedLogCapture migrationLog { [this](const LogRecord& record) {
        if (record.category == "EditorViewModel" && record.message.starts_with("cameraPlan"))
            migrationLines.push_back(record.renderedText());
    } };

    EditorViewModel& open(std::vector<ZoomSpan> spans) { return openWithZoomSpans(harness, std::move(spans)); }

    bool holdsMigration() const { return harness.holds(Slot::autoZoomPlanMigration); }
};

}

TEST(EditorZoomCameraPlanMigration, NothingIsScheduledWithoutAStaleFollowPath)
{
    ZoomSpan authored = staleSpan(1, 3);
    authored.setCameraPlanSource(CameraPlanSource::authored);
    ZoomSpan manual = staleSpan(4, 6);
    manual.mode = ZoomMode::manual;
    struct Case {
        const char* name;
        std::vector<ZoomSpan> spans;
        bool followCamera;
    };
    const std::vector<Case> cases = {
        { "current plans", { generatedFollowSpan(1, 3), generatedFollowSpan(4, 6) }, true },
        { "authored and manual older plans", { authored, manual }, true },
        { "follow camera off", { staleSpan(1, 3) }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MigrationEditor fixture;
        fixture.harness.surroundings.preferences.defaults->set("FollowCameraZoomEnabled", testCase.followCamera);

        auto& editor = fixture.open(testCase.spans);

        EXPECT_FALSE(fixture.holdsMigration());
        EXPECT_TRUE(fixture.harness.surroundings.backgroundWork.empty());
        EXPECT_EQ(editor.project->zoomSpans, testCase.spans);
    }
}

TEST(EditorZoomCameraPlanMigration, AnAppliedResultLeavesTheEditorCleanWithoutAStep)
{
    MigrationEditor fixture;
    const std::vector<ZoomSpan> spans { staleSpan(1, 3), generatedFollowSpan(4, 6), staleSpan(7, 9) };
    auto& editor = fixture.open(spans);
    ASSERT_TRUE(fixture.holdsMigration());
    const auto revision = editor.previewCoordinator().previewRenderRevision();
    const auto generation = editor.saving().dirtyGeneration();

    fixture.harness.surroundings.clock.advance(0.25);
    fixture.harness.finishAnalyses();

    const auto& migrated = editor.project->zoomSpans;
    ASSERT_EQ(idsOf(migrated), idsOf(spans));
    EXPECT_EQ(migrated[0].cameraPlanVersion, 30);
    EXPECT_EQ(migrated[2].cameraPlanVersion, 30);
    EXPECT_FALSE(*editor.saving().needsSave());
    EXPECT_EQ(editor.saving().dirtyGeneration(), generation);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), revision + 1);
    EXPECT_FALSE(fixture.holdsMigration());
    EXPECT_EQ(fixture.migrationLines, (std::vector<std::string> { "cameraPlan migration applied spans=2 of=3 elapsed=0.250s" }));
}

TEST(EditorZoomCameraPlanMigration, AResultForChangedSpansIsDroppedAndStartedAgainWhileStaleSpansRemain)
{
    MigrationEditor fixture;
    const std::vector<ZoomSpan> spans { staleSpan(1, 3), staleSpan(4, 6) };
    auto& editor = fixture.open(spans);

    editor.zoom().setZoomManualCenter(spans[1].id, { 0.3, 0.3 });
    const auto edited = editor.project->zoomSpans;
    fixture.harness.finishAnalyses();

    EXPECT_EQ(editor.project->zoomSpans, edited);
    EXPECT_TRUE(fixture.migrationLines.empty());
    EXPECT_TRUE(fixture.holdsMigration());

    fixture.harness.finishAnalyses();
    EXPECT_EQ(editor.project->zoomSpans[0].cameraPlanVersion, 30);
    EXPECT_EQ(editor.project->zoomSpans[1].manualCenter, (Point { 0.3, 0.3 }));
    EXPECT_EQ(fixture.migrationLines.size(), 1u);
}

TEST(EditorZoomCameraPlanMigration, AResultIsDroppedWhenTheOnlyStaleSpanWasMadeManual)
{
    MigrationEditor fixture;
    const std::vector<ZoomSpan> spans { staleSpan(1, 3), generatedFollowSpan(4, 6) };
    auto& editor = fixture.open(spans);

    editor.zoom().setZoomMode(spans[0].id, ZoomMode::manual);
    const auto edited = editor.project->zoomSpans;
    fixture.harness.finishAnalyses();

    EXPECT_EQ(editor.project->zoomSpans, edited);
    EXPECT_FALSE(fixture.holdsMigration());
    EXPECT_TRUE(fixture.harness.surroundings.backgroundWork.empty());
    EXPECT_TRUE(fixture.migrationLines.empty());
}

TEST(EditorZoomCameraPlanMigration, AResultForAnotherClipStructureIsDropped)
{
    MigrationEditor fixture;
    const std::vector<ZoomSpan> spans { staleSpan(1, 3) };
    auto& editor = fixture.open(spans);

    editor.updateProject([](Project& project) { project.clips = { clipOver(0, 6) }; });
    fixture.harness.finishAnalyses();

    EXPECT_EQ(editor.project->zoomSpans, spans);
    EXPECT_FALSE(fixture.holdsMigration());
    EXPECT_TRUE(fixture.migrationLines.empty());
}

TEST(EditorZoomCameraPlanMigration, AReplanningThatChangesNothingAssignsAndLogsNothing)
{
    MigrationEditor fixture;
    // A span that does not magnify has no follow path to plan.
    ZoomSpan unmagnified = staleSpan(1, 3);
    unmagnified.zoomLevel = 1;
    const std::vector<ZoomSpan> spans { unmagnified };
    auto& editor = fixture.open(spans);
    ASSERT_TRUE(fixture.holdsMigration());
    const auto revision = editor.previewCoordinator().previewRenderRevision();
    const auto updatedAt = editor.project->updatedAt;

    fixture.harness.finishAnalyses();

    EXPECT_EQ(editor.project->zoomSpans, spans);
    EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), revision);
    EXPECT_EQ(editor.project->updatedAt, updatedAt);
    EXPECT_TRUE(fixture.migrationLines.empty());
    EXPECT_FALSE(fixture.holdsMigration());
}

TEST(EditorZoomCameraPlanMigration, AClosedEditorTakesNoResult)
{
    MigrationEditor fixture;
    fixture.open({ staleSpan(1, 3) });
    std::weak_ptr<EditorViewModel> weakEditor = fixture.harness.editor;

    fixture.harness.editor.reset();
    fixture.harness.finishAnalyses();

    EXPECT_TRUE(weakEditor.expired());
    EXPECT_TRUE(fixture.migrationLines.empty());
}

}
