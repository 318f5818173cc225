#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/PreviewPlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>

namespace editorPreviewCoordinatorTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Slot = EditorTaskStore::Slot;

void changeLastClipEnd(EditorViewModel& editor, double sourceEnd)
{
    Project project = *editor.project;
    project.clips.back().sourceEnd = sourceEnd;
    editor.project.set(project);
}

// Builds and installs a first item, and waits for the player to have it ready.
void installFirstItem(PlaybackRig& rig)
{
    rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
    rig.runBackground();
    rig.settle();
    ASSERT_TRUE(rig.waitFor([&] { return *rig->isPlayerReady; }));
}

}

TEST(EditorPreviewCoordinator, ANewEditorHasNoActivePreviewInteractionsAndNoPreviewStructure)
{
    PlaybackRig rig;
    EXPECT_TRUE(rig->previewCoordinator().activePreviewInteractions.empty());
    EXPECT_FALSE(rig->previewCoordinator().previewStructureSignature().has_value());
    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 0);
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
    PlaybackRig rig({ clipOver(0, 3), clipOver(3, 6, 2) });
    EditorLogLines log;
    auto& coordinator = rig->previewCoordinator();
    coordinator.schedulePreviewRebuild(*rig);
    rig.advance(0.05);
    changeLastClipEnd(*rig, 5.5);
    coordinator.schedulePreviewRebuild(*rig);
    rig.advance(0.05);
    changeLastClipEnd(*rig, 5);
    coordinator.schedulePreviewRebuild(*rig);
    rig.advance(0.149);
    EXPECT_EQ(log.count("preview rebuild requested"), 0u);
    EXPECT_EQ(log.startingWith("preview rebuild debounce cancelled"),
        (std::vector<std::string> { "preview rebuild debounce cancelled wait=50.00ms", "preview rebuild debounce cancelled wait=50.00ms" }));

    rig.advance(0.002);
    EXPECT_EQ(log.startingWith("preview rebuild debounce firing"), std::vector<std::string> { "preview rebuild debounce firing wait=151.00ms" });
    EXPECT_EQ(log.startingWith("preview rebuild requested"),
        std::vector<std::string> { "preview rebuild requested preservePlayback=true wasPlaying=false hasSourceMedia=false" });
    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 1);
    EXPECT_EQ(rig->project->clips.back().sourceEnd, 5);
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::previewRebuild));

    // An unchanged structure does nothing at all.
    log.clear();
    coordinator.schedulePreviewRebuild(*rig);
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::previewRebuild));
    rig.advance(1);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 1);
}

TEST(EditorPreviewCoordinator, ASecondRebuildCancelsTheFirstWhoseItemIsNeverApplied)
{
    PlaybackRig rig;
    EditorLogLines log;
    rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
    rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
    rig.runBackground();
    rig.settle();
    EXPECT_EQ(log.count("preview rebuild cancelled after build build="), 1u);
    EXPECT_EQ(log.count("preview rebuild applied"), 1u);
    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 1);
    EXPECT_TRUE(rig->playback().playbackLooper()) << "the item applied loops";
}

TEST(EditorPreviewCoordinator, AResultForClipsThatChangedMeanwhileIsDroppedAndBuiltAgain)
{
    struct Case {
        const char* name;
        // During the build, or while the result applies the media's real length.
        bool duringTheBuild;
        const char* reason;
    };
    const std::vector<Case> cases {
        { "clips edited during the build", true, "preview rebuild skipped reason=targetSignatureMismatch build=" },
        { "clips edited as the result applied", false, "preview rebuild skipped reason=resultSignatureMismatch build=" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Longer than the media, so the real length cuts the clip.
        PlaybackRig rig({ clipOver(0, 8) });
        EditorLogLines log;
        std::optional<Connection> edit;
        if (!testCase.duringTheBuild) {
            // A source with sound, whose news arrives before the result is checked against the clips.
            writeClip(rig.folder / "clip.mov", { .width = 16, .height = 8, .frameTimes = evenFrameTimes(PlaybackRig::clipSeconds, 10),
                .tone = GeneratedClip::Tone { .seconds = PlaybackRig::clipSeconds } });
            edit = rig->hasAudioTrack.changes().connect([&rig, &edit](const bool&) {
                edit.reset();
                Project project = *rig->project;
                project.clips.front().speedMultiplier = 2;
                rig->project.set(project);
            });
        }
        rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
        if (testCase.duringTheBuild)
            changeLastClipEnd(*rig, 4);
        rig.runBackground();
        EXPECT_EQ(log.count(testCase.reason), 1u);
        EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 0) << "nothing applied";
        EXPECT_TRUE(rig->backgroundTaskStore().holdsTask(Slot::previewRebuild)) << "a debounced rebuild follows";
    }
}

TEST(EditorPreviewCoordinator, ARebuildInstallsTheItemAtThePlayheadClampedAndPlaysOnOnlyAsPlanned)
{
    struct Case {
        const char* name;
        double playhead;
        bool playing;
        bool preserves;
        bool scrubbing;
        bool interactsDuringTheSeek;
        std::optional<double> shortensTo;
        double installedAt;
        bool playsOn;
    };
    const std::vector<Case> cases {
        { "past a shorter composition: its end", 5, false, true, false, false, 3.0, 3, false },
        { "before the start: 0", -2, false, true, false, false, std::nullopt, 0, false },
        { "not a number: 0", std::numeric_limits<double>::quiet_NaN(), false, true, false, false, std::nullopt, 0, false },
        { "playing, preserved: plays on", 2, true, true, false, false, std::nullopt, 2, true },
        { "playing, not preserved: paused", 2, true, false, false, false, std::nullopt, 2, false },
        { "scrubbing: paused", 2, false, true, true, false, std::nullopt, 2, false },
        { "an interaction during the seek: paused", 2, true, true, false, true, std::nullopt, 2, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig;
        installFirstItem(rig);
        if (testCase.playing) {
            rig->playback().currentTime().set(testCase.playhead);
            rig->playback().play();
            ASSERT_TRUE(rig.waitFor([&] { return rig.transport() == PlaybackRig::Transport::playing; }));
        } else {
            rig->playback().currentTime().set(testCase.playhead);
        }
        if (testCase.scrubbing) {
            rig->playback().beginPreviewScrub();
            rig->playback().setPlaybackIntent(PlaybackIntent::playing);
        }
        if (testCase.shortensTo)
            changeLastClipEnd(*rig, *testCase.shortensTo);
        const auto generation = rig->previewCoordinator().previewItemGeneration();
        std::vector<bool> readiness;
        const auto readinessConnection = rig->isPlayerReady.changes().connect([&](bool ready) {
            const auto current = rig.player->queue().currentItem();
            EXPECT_TRUE(!ready || (current && current->status() == PreviewPlayerItem::Status::readyToPlay)) << "ready only with the new item";
            readiness.push_back(ready);
        });
        // The player seeks on threads of its own, so the interaction goes in as the seek is asked for,
        // before it can finish.
        if (testCase.interactsDuringTheSeek)
            rig.player->whenNextSeeking = [&] { rig->playback().notePlaybackInteraction(); };
        rig->previewCoordinator().rebuildPreviewItem(*rig, testCase.preserves, std::nullopt);
        rig.runBackground();
        EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), generation + 1);
        EXPECT_TRUE(*rig->isPreviewHostReady);
        // The player decodes on threads of its own, so the new item may be ready already.
        ASSERT_FALSE(readiness.empty());
        EXPECT_FALSE(readiness.front()) << "until the new item is ready";
        EXPECT_EQ(rig->previewCoordinator().previewRenderRevision(), 0);
        ASSERT_FALSE(rig.player->seeks.empty());
        EXPECT_DOUBLE_EQ(rig.player->seeks.back().time, testCase.installedAt);
        rig.settle();
        EXPECT_DOUBLE_EQ(*rig->playback().currentTime(), testCase.installedAt);
        EXPECT_EQ(*rig->playback().isPlaying(), testCase.playsOn);
        EXPECT_EQ(rig.player->rate() > 0, testCase.playsOn);
        EXPECT_NEAR(rig.player->currentTime(), testCase.installedAt, 1e-9);
    }
}

TEST(EditorPreviewCoordinator, ASourceWithoutItsVideoYetIsRetriedUntilItHasIt)
{
    PlaybackRig rig(PlaybackRig::Options { .writesSource = false });
    EditorLogLines log;
    // Without a video track the item is the file itself, which fails.
    rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
    rig.runBackground();
    ASSERT_TRUE(rig.waitFor([&] { return rig->backgroundTaskStore().holdsTask(Slot::assetRetry); }));
    EXPECT_EQ(log.count("Player item failed: "), 1u);
    EXPECT_FALSE(*rig->isPlayerReady);
    // A file not there yet is waited for, not refused.
    EXPECT_EQ(*rig->previewMediaFailure, std::nullopt);

    rig.advance(1);
    rig.advance(1);
    EXPECT_EQ(log.startingWith("Asset retry #"),
        (std::vector<std::string> { "Asset retry #1 (1s): tracks not yet available", "Asset retry #2 (2s): tracks not yet available" }));
    // The recording's file is written at 2.5 s.
    rig.advance(0.5);
    writePlainPictureClip(rig.folder / "clip.mov", PlaybackRig::clipSeconds);
    rig.advance(0.5);
    EXPECT_EQ(log.count("Asset retry #3 (3s): tracks available, rebuilding"), 1u);
    EXPECT_EQ(log.count("preview rebuild requested preservePlayback=false wasPlaying=false hasSourceMedia=true"), 1u);
    EXPECT_TRUE(rig->sourceAspectRatio->has_value());
    EXPECT_TRUE(*rig->sourceImage) << "its first picture";
    ASSERT_TRUE(rig.waitFor([&] { return *rig->isPlayerReady; }));
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::assetRetry));
}

TEST(EditorPreviewCoordinator, AMovieThatCannotBeShownSaysWhyUntilAnItemOfItIsReady)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        std::string told;
    };
    const std::vector<Case> cases {
        { "a movie cut short", [](const std::filesystem::path& file) {
             writePlainPictureClip(file, PlaybackRig::clipSeconds);
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
         }, "“clip.mov” is a damaged movie." },
        { "a text named as a movie", [](const std::filesystem::path& file) { std::ofstream(file) << "not a movie"; },
            "“clip.mov” isn’t a movie that Kestrovane can read." },
        { "a movie whose pictures no decoder here reads", writeUndecodableVideoClip,
            "“clip.mov” is in a video format that Kestrovane doesn’t support." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig(PlaybackRig::Options { .writesSource = false });
        testCase.write(rig.folder / "clip.mov");
        rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
        rig.runBackground();
        ASSERT_TRUE(rig.waitFor([&] { return rig->previewMediaFailure->has_value(); }));
        EXPECT_EQ(*rig->previewMediaFailure, testCase.told);
        EXPECT_TRUE(rig->isPreviewMediaLoading()) << "shown where the preview waits";

        // Mended, the movie plays and the sentence goes.
        writePlainPictureClip(rig.folder / "clip.mov", PlaybackRig::clipSeconds);
        rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
        rig.runBackground();
        rig.settle();
        ASSERT_TRUE(rig.waitFor([&] { return *rig->isPlayerReady; }));
        EXPECT_EQ(*rig->previewMediaFailure, std::nullopt);
    }
}

TEST(EditorPreviewCoordinator, ARetryEndsWithinItsBudgetOrWhenTheSourceChanges)
{
    struct Case {
        const char* name;
        bool changesSource;
        std::optional<std::string> told;
    };
    const std::vector<Case> cases {
        { "a source that never gets its video", false, "Asset retry exhausted after 68 attempts (300s)" },
        { "a source replaced meanwhile", true, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig(PlaybackRig::Options { .writesSource = false });
        EditorLogLines log;
        rig->previewCoordinator().scheduleAssetRetry(*rig);
        if (testCase.changesSource) {
            rig.advance(1);
            writePlainPictureClip(rig.folder / "other.mov", 1);
            Project project = *rig->project;
            project.sourceVideoURL = Url::fileUrl((rig.folder / "other.mov").string());
            rig->project.set(project);
            writePlainPictureClip(rig.folder / "clip.mov", 1);
        }
        for (int step = 0; step < 400 && rig->backgroundTaskStore().holdsTask(Slot::assetRetry); ++step)
            rig.advance(1);
        EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::assetRetry));
        EXPECT_EQ(log.count("preview rebuild requested"), 0u);
        EXPECT_EQ(log.startingWith("Asset retry exhausted"), testCase.told ? std::vector<std::string> { *testCase.told } : std::vector<std::string> {});
    }
}

TEST(EditorPreviewCoordinator, AnItemThatAlwaysFailsStopsTheRetryingAfterThreeFailures)
{
    PlaybackRig rig;
    writeUndecodableVideoClip(rig.folder / "clip.mov");
    EditorLogLines log;
    rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
    for (int step = 0; step < 20 && log.count("Asset retry exhausted") == 0; ++step) {
        rig.runBackground();
        rig.waitFor([&] { return rig->backgroundTaskStore().holdsTask(Slot::assetRetry) || log.count("Asset retry exhausted") > 0; });
        rig.advance(1);
    }
    EXPECT_EQ(log.count("Player item failed: "), 3u);
    EXPECT_EQ(log.count("preview rebuild requested"), 3u);
    EXPECT_EQ(log.startingWith("Asset retry exhausted"), std::vector<std::string> { "Asset retry exhausted after 3 attempts (2s)" });
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::assetRetry));
    rig.advance(10);
    EXPECT_EQ(log.count("preview rebuild requested"), 3u) << "no more";
}

TEST(EditorPreviewCoordinator, ReleasingTheEditorDuringARetrySleepEndsTheLoopAndTearsTheSessionDown)
{
    PlaybackRig rig;
    EditorLogLines log;
    installFirstItem(rig);
    rig->previewCoordinator().scheduleAssetRetry(*rig);
    const std::weak_ptr<EditorViewModel> weakEditor = rig.editor;
    rig.editor.reset();
    rig.surroundings.executor.runUntilIdle();
    EXPECT_TRUE(weakEditor.expired()) << "nothing the retry holds keeps it";
    EXPECT_FALSE(rig.player->hasItem()) << "torn down";
    rig.advance(5);
    EXPECT_EQ(log.count("Asset retry #"), 0u);
}

TEST(EditorPreviewCoordinator, ALiveEditThatEndsFilesItsStepAtOnceAndABackgroundOneRedrawsThePreview)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> edit;
        std::function<void(EditorViewModel&)> commit;
        std::int64_t redraws;
    };
    const std::vector<Case> cases {
        { "the background", [](EditorViewModel& editor) { editor.look().setCanvasBackground({ 0.2, 0.3, 0.4, 1 }); },
            [](EditorViewModel& editor) { editor.look().commitBackgroundPreviewMutation(); }, 1 },
        { "the cursor", [](EditorViewModel& editor) { editor.look().setCursorScale(1.7); },
            [](EditorViewModel& editor) { editor.look().commitCursorPreviewMutation(); }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig;
        const auto revision = rig->previewCoordinator().previewRenderRevision();
        testCase.edit(*rig);
        EXPECT_FALSE(rig->undoManager().canUndo()) << "coalescing";
        testCase.commit(*rig);
        EXPECT_TRUE(rig->undoManager().canUndo()) << "filed without waiting";
        EXPECT_EQ(rig->previewCoordinator().previewRenderRevision(), revision + testCase.redraws);
    }
}

}
