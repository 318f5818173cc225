#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorTaskStore.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// A video editor whose playback backend keeps the builds it was asked for without finishing them.
struct RebuildingEditor {
    EditorSurroundings surroundings;
    std::vector<PreviewItemBuild> builds;
    std::shared_ptr<EditorViewModel> editor;

    RebuildingEditor()
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.clips = { clipOver(0, 4), clipOver(6, 9, 2) };
        auto services = surroundings.services();
        services.buildPreviewItem = [this](EditorViewModel&, PreviewItemBuild build) { builds.push_back(std::move(build)); };
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, services);
        surroundings.executor.runUntilIdle();
    }

    void advance(double seconds)
    {
        surroundings.clock.advance(seconds);
        surroundings.executor.runUntilIdle();
    }

    // Installs what the last build was asked to build.
    void installLastBuild()
    {
        auto& build = builds.back();
        build.completion(PreviewStructureSignature(build.project));
    }

    void changeClipEnd(double sourceEnd)
    {
        Project project = *editor->project;
        project.clips.back().sourceEnd = sourceEnd;
        editor->project.set(project);
    }
};

}

TEST(EditorPreviewCoordinator, ANewEditorHasNoActivePreviewInteractionsAndNoPreviewStructure)
{
    RebuildingEditor rebuilding;
    EXPECT_TRUE(rebuilding.editor->previewCoordinator().activePreviewInteractions.empty());
    EXPECT_FALSE(rebuilding.editor->previewStructureSignature.has_value());
    EXPECT_EQ(rebuilding.editor->previewItemGeneration, 0);
}

TEST(EditorPreviewCoordinator, TheSignatureFollowsSourceRangesSpeedsAndTheSourceFileOnly)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.clips = { clipOver(0, 4), clipOver(6, 9, 2) };
    const PreviewStructureSignature original(project);

    Project moved = project;
    moved.clips[1].startTime = 40;
    moved.clips[1].endTime = 43;
    moved.clips[1].availableStart = 1;
    moved.clips[1].id = Uuid::random();
    moved.speedMultiplier = 3;
    EXPECT_EQ(PreviewStructureSignature(moved), original);

    struct Case {
        const char* name;
        std::function<void(Project&)> change;
    };
    const Case cases[] = {
        { "a source start", [](Project& changed) { changed.clips[0].sourceStart = 0.5; } },
        { "a source end", [](Project& changed) { changed.clips[1].sourceEnd = 8; } },
        { "a speed", [](Project& changed) { changed.clips[1].speedMultiplier = 4; } },
        { "a clip removed", [](Project& changed) { changed.clips.pop_back(); } },
        { "the clips reordered", [](Project& changed) { std::swap(changed.clips[0], changed.clips[1]); } },
        { "the source file", [](Project& changed) { changed.sourceVideoURL = Url::fileUrl("/tmp/other.mov"); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Project changed = project;
        testCase.change(changed);
        EXPECT_NE(PreviewStructureSignature(changed), original);
    }
}

TEST(EditorPreviewCoordinator, SchedulesInQuickSuccessionRebuildOnceTheDebounceAfterTheLast)
{
    RebuildingEditor rebuilding;
    auto& editor = *rebuilding.editor;

    editor.previewCoordinator().schedulePreviewRebuild(editor);
    rebuilding.advance(0.1);
    rebuilding.changeClipEnd(8);
    editor.previewCoordinator().schedulePreviewRebuild(editor);
    rebuilding.advance(0.149);
    EXPECT_TRUE(rebuilding.builds.empty());

    rebuilding.advance(0.002);
    ASSERT_EQ(rebuilding.builds.size(), 1u);
    EXPECT_TRUE(rebuilding.builds[0].preservePlayback);
    EXPECT_EQ(rebuilding.builds[0].sourceMedia, nullptr);
    EXPECT_EQ(rebuilding.builds[0].project.clips.back().sourceEnd, 8);

    rebuilding.advance(1);
    EXPECT_EQ(rebuilding.builds.size(), 1u);
}

TEST(EditorPreviewCoordinator, ADebounceOfAReleasedEditorRebuildsNothing)
{
    RebuildingEditor rebuilding;
    rebuilding.editor->previewCoordinator().schedulePreviewRebuild(*rebuilding.editor);
    rebuilding.editor.reset();

    rebuilding.advance(1);
    EXPECT_TRUE(rebuilding.builds.empty());
}

TEST(EditorPreviewCoordinator, ACancelledDebounceRebuildsNothing)
{
    RebuildingEditor rebuilding;
    auto& editor = *rebuilding.editor;
    editor.previewCoordinator().schedulePreviewRebuild(editor);
    EXPECT_TRUE(editor.backgroundTaskStore().holdsTask(EditorTaskStore::Slot::previewRebuild));

    editor.backgroundTaskStore().cancel(EditorTaskStore::Slot::previewRebuild);
    rebuilding.advance(1);
    EXPECT_TRUE(rebuilding.builds.empty());
}

TEST(EditorPreviewCoordinator, AnUnchangedStructureSkipsTheScheduledRebuild)
{
    RebuildingEditor rebuilding;
    auto& editor = *rebuilding.editor;
    editor.previewCoordinator().rebuildPreviewItem(editor, false, nullptr);
    rebuilding.installLastBuild();
    ASSERT_EQ(rebuilding.builds.size(), 1u);

    // Moving the playhead or changing the look keeps the structure.
    editor.currentTime.set(2);
    Project restyled = *editor.project;
    restyled.speedMultiplier = 2;
    editor.project.set(restyled);
    editor.previewCoordinator().schedulePreviewRebuild(editor);
    EXPECT_FALSE(editor.backgroundTaskStore().holdsTask(EditorTaskStore::Slot::previewRebuild));
    rebuilding.advance(1);
    EXPECT_EQ(rebuilding.builds.size(), 1u);

    rebuilding.changeClipEnd(7.5);
    editor.previewCoordinator().schedulePreviewRebuild(editor);
    rebuilding.advance(0.2);
    EXPECT_EQ(rebuilding.builds.size(), 2u);
}

TEST(EditorPreviewCoordinator, ADebounceFindingItsStructureAlreadyInstalledSkips)
{
    RebuildingEditor rebuilding;
    auto& editor = *rebuilding.editor;
    editor.previewCoordinator().schedulePreviewRebuild(editor);
    editor.previewCoordinator().rebuildPreviewItem(editor, true, nullptr);
    rebuilding.installLastBuild();

    rebuilding.advance(1);
    EXPECT_EQ(rebuilding.builds.size(), 1u);
    EXPECT_FALSE(editor.backgroundTaskStore().holdsTask(EditorTaskStore::Slot::previewRebuild));
}

TEST(EditorPreviewCoordinator, ARebuildReplacesTheBuildInFlightAndCountsOnlyInstalledItems)
{
    RebuildingEditor rebuilding;
    auto& editor = *rebuilding.editor;
    const auto inner = EditorTaskStore::Slot::previewRebuildInner;

    editor.previewCoordinator().rebuildPreviewItem(editor, true, nullptr);
    rebuilding.changeClipEnd(8);
    editor.previewCoordinator().rebuildPreviewItem(editor, false, nullptr);
    ASSERT_EQ(rebuilding.builds.size(), 2u);
    EXPECT_TRUE(rebuilding.builds[0].stopToken.stop_requested());
    EXPECT_FALSE(rebuilding.builds[1].stopToken.stop_requested());
    EXPECT_FALSE(rebuilding.builds[1].preservePlayback);

    // The replaced build ends without an item and leaves its successor's slot alone.
    rebuilding.builds[0].completion(std::nullopt);
    EXPECT_EQ(editor.previewItemGeneration, 0);
    EXPECT_TRUE(editor.backgroundTaskStore().holdsTask(inner));

    rebuilding.installLastBuild();
    EXPECT_EQ(editor.previewItemGeneration, 1);
    EXPECT_EQ(editor.previewStructureSignature, PreviewStructureSignature(*editor.project));
    EXPECT_FALSE(editor.backgroundTaskStore().holdsTask(inner));
}

TEST(EditorPreviewCoordinator, AnEditorWithoutAPlaybackBackendBuildsNothing)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    editor->previewCoordinator().rebuildPreviewItem(*editor, true, nullptr);
    EXPECT_FALSE(editor->backgroundTaskStore().holdsTask(EditorTaskStore::Slot::previewRebuildInner));
    EXPECT_EQ(editor->previewItemGeneration, 0);
}
