#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorSessionCoordinator.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/PreviewPlaybackTestSupport.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace editorSessionCoordinatorTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Slot = EditorTaskStore::Slot;

// Builds and installs an item as a rebuild does, and waits for the player to have it ready.
void installItem(PlaybackRig& rig)
{
    rig->previewCoordinator().rebuildPreviewItem(*rig, false, std::nullopt);
    rig.runBackground();
    rig.settle();
    ASSERT_TRUE(rig.waitFor([&] { return *rig->isPlayerReady; }));
}

void setClipEnds(EditorViewModel& editor, const std::vector<double>& ends)
{
    Project project = *editor.project;
    for (std::size_t index = 0; index < ends.size() && index < project.clips.size(); ++index)
        project.clips[index].endTime = ends[index];
    editor.project.set(project);
}

}

TEST(EditorSessionCoordinator, TheClipEdgesAreTheEndsOfEveryClipButTheLastThatAreFiniteAndPositive)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::vector<double> ends;
        std::vector<double> edges;
    };
    const std::vector<Case> cases {
        { "no clip", {}, {}, {} },
        { "one clip", { clipOver(0, 6) }, {}, {} },
        { "three clips", { clipOver(0, 2), clipOver(2, 3), clipOver(3, 6) }, {}, { 2, 3 } },
        { "ends that are no edges", { clipOver(0, 1), clipOver(1, 2), clipOver(2, 3), clipOver(3, 4), clipOver(4, 6) }, { 0, -1, nan, infinity, 6 },
            {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig(testCase.clips);
        setClipEnds(*rig, testCase.ends);
        EXPECT_EQ(rig->sessionCoordinator().clipBoundaryTimes(), testCase.edges);
        rig->sessionCoordinator().configurePlaybackObservers(rig.item());
        EXPECT_EQ(rig.player->boundaryTimes,
            testCase.edges.empty() ? std::vector<std::vector<double>> {} : std::vector<std::vector<double>> { testCase.edges })
            << "no observer without edges";
    }
}

TEST(EditorSessionCoordinator, AnItemAlreadyReadyMarksThePlayerReadyAtOnce)
{
    PlaybackRig rig;
    installItem(rig);
    rig->isPlayerReady.set(false);
    rig->hasCompletedInitialPreviewBootstrap.set(false);
    std::vector<std::string> told;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "EditorViewModel")
            told.push_back(record.message);
    });
    rig->sessionCoordinator().configurePlaybackObservers(rig->previewCoordinator().playerItem());
    rig.surroundings.executor.runUntilIdle();
    EXPECT_TRUE(*rig->isPlayerReady);
    EXPECT_TRUE(*rig->hasCompletedInitialPreviewBootstrap) << "the host was ready";
    EXPECT_EQ(told, std::vector<std::string> { "Player item ready to play (editor init → ready: 0.000s)" });
}

TEST(EditorSessionCoordinator, TheEndOfTheItemStartsOverOnlyWhilePlayingWithoutALooper)
{
    struct Case {
        const char* name;
        bool playing;
        bool looped;
        bool startsOver;
    };
    const std::vector<Case> cases {
        { "playing, queued once: from the start", true, false, true },
        { "paused: stays", false, false, false },
        { "looped: the looper goes on", true, true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig;
        const auto item = rig.item();
        rig->previewCoordinator().installPreviewItem(*rig, item, PreviewStructureSignature(*rig->project));
        rig->playback().installLoopingPlaybackItem(item, testCase.looped ? std::optional(MediaTime::makeWithSeconds(6, 600)) : std::nullopt);
        rig->sessionCoordinator().configurePlaybackObservers(rig.player->queue().currentItem());
        ASSERT_TRUE(rig.waitFor([&] { return *rig->isPlayerReady; }));
        rig->playback().currentTime().set(5.5);
        if (testCase.playing) {
            rig->playback().play();
            ASSERT_TRUE(rig.waitFor([&] { return *rig->playback().isPlaying(); }));
        } else {
            // The player alone runs to the end.
            rig.player->engine.play();
        }
        const auto starts = rig->playback().playbackStartSeekSequence();
        rig.playOn(0.6);
        rig.settle();
        EXPECT_EQ(rig->playback().playbackStartSeekSequence() > starts, testCase.startsOver);
        if (testCase.startsOver) {
            EXPECT_TRUE(*rig->playback().isPlaying());
            EXPECT_LT(rig.player->currentTime(), 0.5);
        }
    }
}

TEST(EditorSessionCoordinator, TheApplicationGoingInactivePausesAVideoOnly)
{
    for (const auto kind : { MediaKind::video, MediaKind::screenshot }) {
        SCOPED_TRACE(kind == MediaKind::video ? "a video" : "a screenshot");
        Signal<> resignActive;
        PlaybackRig rig({ .mediaKind = kind, .applicationDidResignActive = &resignActive });
        rig->playback().setPlaybackIntent(PlaybackIntent::playing);
        rig->playback().isPlaying().set(true);
        resignActive.emit();
        rig.surroundings.executor.runUntilIdle();
        EXPECT_EQ(rig->playback().playbackIntent(), kind == MediaKind::video ? PlaybackIntent::paused : PlaybackIntent::playing);
        EXPECT_EQ(*rig->playback().isPlaying(), kind != MediaKind::video);
    }
}

TEST(EditorSessionCoordinator, PeriodicTicksMoveThePausedPlayheadUnlessTheUserScrubs)
{
    PlaybackRig rig;
    installItem(rig);
    rig.player->engine.seek(2, 0, 0);
    rig.settle();
    rig.waitFor([&] { return *rig->playback().currentTime() == 2; });
    EXPECT_EQ(*rig->playback().currentTime(), 2);

    rig->playback().beginPreviewScrub();
    rig->playback().currentTime().set(1);
    rig.player->engine.seek(4, 0, 0);
    rig.waitFor([&] { return std::abs(rig.player->currentTime() - 4) < 1e-9; });
    rig.surroundings.executor.runUntilIdle();
    EXPECT_EQ(*rig->playback().currentTime(), 1) << "the scrub holds the playhead";
}

TEST(EditorSessionCoordinator, TeardownRemovesEveryObserverAndCancelsEverySlot)
{
    Signal<> resignActive;
    PlaybackRig rig({ .applicationDidResignActive = &resignActive });
    installItem(rig);
    rig->previewCoordinator().scheduleAssetRetry(*rig);
    ASSERT_TRUE(rig->backgroundTaskStore().holdsTask(Slot::assetRetry));
    const auto item = rig->previewCoordinator().playerItem();

    rig->sessionCoordinator().tearDown(rig.player.get(), rig->backgroundTaskStore());
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::assetRetry));
    EXPECT_FALSE(rig.player->hasItem());
    EXPECT_FALSE(rig->sessionCoordinator().editor());

    // Nothing the player or the application tells reaches the editor any more.
    rig.player->insert(item, nullptr);
    rig->playback().currentTime().set(1);
    rig->isPlayerReady.set(false);
    rig->playback().setPlaybackIntent(PlaybackIntent::playing);
    rig.player->engine.seek(3, 0, 0);
    rig.waitFor([&] { return std::abs(rig.player->currentTime() - 3) < 1e-9; });
    resignActive.emit();
    rig.advance(2);
    EXPECT_EQ(*rig->playback().currentTime(), 1);
    EXPECT_FALSE(*rig->isPlayerReady);
    EXPECT_EQ(rig->playback().playbackIntent(), PlaybackIntent::playing);
}

}
